#include <gtest/gtest.h>

#include <QJsonDocument>
#include <filesystem>
#include <fstream>

#include "foundation/app_directories.h"
#include "foundation/error_text.h"
#include "foundation/file_log_sink.h"
#include "foundation/issue_reports.h"
#include "foundation/logger.h"
#include "foundation/task_registry.h"
#include "foundation/toasts.h"
#include "foundation/user_messages.h"
#include "qstring_printer.h"
#include "support/await.h"
#include "support/temp_root.h"

using namespace std::chrono_literals;

namespace vusk {
namespace {

namespace fs = std::filesystem;
using test::awaitTask;

// ---- error texts ----

class ChineseCatalogue : public UserMessageSource {
 public:
  explicit ChineseCatalogue(bool chinese) : chinese_(chinese) {}
  QString text(const QString& key, const QString& english, const QStringList&) const override {
    if (key == "operationFailed" && chinese_) return QStringLiteral("操作失败");
    return english;
  }
  bool isChineseUi() const override { return chinese_; }

 private:
  bool chinese_;
};

class ErrorTexts : public ::testing::Test {
 protected:
  void TearDown() override { setUserMessageSource(nullptr); }
};

struct TextCase {
  const char* name;
  QString input;
  QString expected;
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class ErrorTextTable : public ErrorTexts, public ::testing::WithParamInterface<TextCase> {};
TEST_P(ErrorTextTable, English) {
  EXPECT_EQ(errorTextForUser(GetParam().input), GetParam().expected);
}

const QString kRefused = "Server refused the connection, please try again later";
const QString kConnFailed = "Can't reach the server, please check your network and retry";

INSTANTIATE_TEST_SUITE_P(
    ErrorTexts, ErrorTextTable,
    ::testing::Values(
        TextCase{"windows_errno", "SocketError: whatever (errno = 10061)", kRefused},
        TextCase{"posix_errno", "read failed (errno=111)", kRefused},
        TextCase{"errno_1232", "OS Error: unreachable, errno = 1232", kConnFailed},
        TextCase{
            "tls_cut_off", "TlsHandshakeError: connection reset by peer",
            "The connection to the server was cut off before it could be secured. Your current "
            "network is likely blocking the server. Try another network (such as a phone "
            "hotspot), or contact support."},
        TextCase{"tls_certificate", "TlsHandshakeError: certificate verify failed",
                 "SSL handshake failed, please check system time and network"},
        TextCase{"socket_without_errno", "SocketError: something odd", kConnFailed},
        TextCase{"bad_response", "HttpClientError [badResponse]: status 502",
                 "Unexpected server response, please try again later"},
        TextCase{"payment_cancelled", "Exception: 支付已取消", "Payment cancelled"},
        TextCase{"board_exception", "BoardParseException(E42: 登录令牌为空)",
                 "Login expired, please login again"},
        TextCase{"operation_reason", "获取订单失败: 订单不存在", "Operation failed: 订单不存在"},
        TextCase{"operation_reason_plain", "Load plans失败: plan list is empty",
                 "Operation failed: plan list is empty"},
        TextCase{"operation_technical_reason", "获取订单失败: SocketError: x (errno = 1)",
                 "Can't reach the server, please check your network and retry"},
        TextCase{"code_suffix", "余额不够(错误码: 4001)", "余额不够"},
        TextCase{"short_english", QString(80, u'a'), QString(80, u'a')},
        TextCase{"long_english", QString(81, u'a'), QString(60, u'a') + QChar(0x2026)},
        TextCase{"generic_type_long", "StateError: " + QString(100, u'x'), "Operation failed"},
        TextCase{"qt_refused", transportErrorText(QNetworkReply::ConnectionRefusedError, "host"),
                 kRefused},
        TextCase{"qt_dns", transportErrorText(QNetworkReply::HostNotFoundError, "x.example"),
                 "Can't resolve the server address, please check your network"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ErrorTexts, ChineseInterfaceShowsThePanelTextAsItIs) {
  setUserMessageSource(std::make_shared<ChineseCatalogue>(true));
  EXPECT_EQ(errorTextForUser(QString("Exception: 支付已取消")), "支付已取消");
  setUserMessageSource(std::make_shared<ChineseCatalogue>(false));
  EXPECT_EQ(errorTextForUser(QString("Exception: 支付已取消")), "Payment cancelled");
}

TEST_F(ErrorTexts, HelpersAndQtKinds) {
  EXPECT_EQ(extractErrno("x errno  =  42 y"), 42);
  EXPECT_EQ(extractErrno("no number"), std::nullopt);
  EXPECT_EQ(socketErrorKind(110), SocketErrKind::timeout);
  EXPECT_EQ(socketErrorKind(11001), SocketErrKind::dns);
  EXPECT_EQ(socketErrorKind(std::nullopt), std::nullopt);
  EXPECT_EQ(networkErrorMessage(QNetworkReply::NoError), std::nullopt);
  EXPECT_EQ(networkErrorMessage(QNetworkReply::RemoteHostClosedError),
            QString("Connection was interrupted, please try again later"));
  EXPECT_TRUE(looksTechnical("Bad state: no element"));
  EXPECT_TRUE(looksTechnical("FooError happened"));
  EXPECT_FALSE(looksTechnical("Your plan has expired"));
  EXPECT_TRUE(isCoreConfigErrorClass(QString("duplicate_proxy_name")));
  EXPECT_FALSE(isCoreConfigErrorClass(std::nullopt));
  EXPECT_EQ(friendlyErrorText("fine text"), "fine text");
}

// ---- toasts and dialogs ----

class RecordingHost : public ToastHost {
 public:
  bool showToastOnHost(const ToastRequest& r) override {
    shown.push_back(r);
    return true;
  }
  std::vector<ToastRequest> shown;
};

class FakeNavigator : public RootNavigator {
 public:
  QCoro::Task<std::optional<QVariant>> pushDialog(DialogContent content,
                                                  bool dismissible) override {
    pushed.push_back(content);
    this->dismissible = dismissible;
    co_return answer;
  }
  std::vector<DialogContent> pushed;
  bool dismissible = false;
  std::optional<QVariant> answer;
};

class ToastFixture : public test::TempDirFixture {
 protected:
  void SetUp() override {
    resetFileLogSinkForTest();
    FileLogSinkEnvironment env;
    env.supportDir = [this] { return tempPath("support"); };
    setFileLogSinkEnvironment(env, &clock);
    setLogEntryConsumer([this](const AppLogEntry& e) { logged << e.payload; });
  }
  void TearDown() override {
    setToastHost(nullptr);
    GlobalNavigator::instance().mount(nullptr);
    setLogEntryConsumer(nullptr);
    resetFileLogSinkForTest();
  }
  VirtualClock clock;
  RecordingHost host;
  QStringList logged;
};

TEST(ToastDuration, Table) {
  EXPECT_EQ(toastDuration(ToastKind::info, QString(12, u'a')), 2500ms);
  EXPECT_EQ(toastDuration(ToastKind::error, QString(300, u'a')), 6000ms);
  EXPECT_EQ(toastDuration(ToastKind::success, QString(52, u'a')), 3800ms);
  EXPECT_EQ(toastDuration(ToastKind::info, QString::fromUtf8("😀😀😀😀😀😀😀😀😀😀😀😀😀")), 2545ms);
}

TEST_F(ToastFixture, BlankToastShowsNothingAndLogsNothing) {
  setToastHost(&host);
  EXPECT_FALSE(showToast("   "));
  EXPECT_TRUE(host.shown.empty());
  EXPECT_TRUE(logged.isEmpty());
}

TEST_F(ToastFixture, TechnicalTextIsLoggedAndReplaced) {
  setToastHost(&host);
  EXPECT_TRUE(showErrorToast("SocketError: Connection refused (errno = 111)"));
  ASSERT_EQ(host.shown.size(), 1u);
  EXPECT_EQ(host.shown[0].text, "Server refused the connection, please try again later");
  EXPECT_EQ(host.shown[0].kind, ToastKind::error);
  EXPECT_EQ(host.shown[0].duration, toastDuration(ToastKind::error, host.shown[0].text));
  ASSERT_EQ(logged.size(), 2);
  EXPECT_EQ(logged[0], "[Tolvi] [toast] 原文未显示: SocketError: Connection refused (errno = 111)");
}

TEST_F(ToastFixture, WithoutHostTheToastIsLoggedAndYieldsFalse) {
  EXPECT_FALSE(showSuccessToast("Saved"));
  EXPECT_EQ(logged, QStringList{"[Tolvi] Saved"});
  setToastHost(&host);
  EXPECT_TRUE(showToast("Saved", 9000ms, true));
  EXPECT_EQ(host.shown[0].duration, 9000ms);
  EXPECT_TRUE(host.shown[0].lowPriority);
}

TEST_F(ToastFixture, DialogsWithoutNavigatorYieldNone) {
  EXPECT_EQ(awaitTask(showConfirmDialog({"Delete?"}, "Tip")), std::nullopt);
  EXPECT_EQ(awaitTask(showGlobalDialog({"x", {}})), std::nullopt);
}

TEST_F(ToastFixture, ConfirmDialogButtonsAndResults) {
  FakeNavigator nav;
  GlobalNavigator::instance().mount(&nav);
  nav.answer = QVariant(true);
  EXPECT_EQ(awaitTask(showConfirmDialog({"Delete?"}, "Tip")), true);
  const auto actions = nav.pushed[0].properties["actions"].toList();
  ASSERT_EQ(actions.size(), 2);
  EXPECT_EQ(actions[0].toMap()["label"], "Cancel");
  EXPECT_EQ(actions[1].toMap()["label"], "Confirm");
  EXPECT_TRUE(nav.dismissible);
  nav.answer.reset();
  EXPECT_EQ(awaitTask(showConfirmDialog({"Delete?"}, "Tip", false, QString("Go"))), std::nullopt);
  const auto single = nav.pushed[1].properties["actions"].toList();
  ASSERT_EQ(single.size(), 1);
  EXPECT_EQ(single[0].toMap()["label"], "Go");
}

TEST_F(ToastFixture, TechnicalPlainDialogTextIsReplacedButStyledTextIsNot) {
  FakeNavigator nav;
  GlobalNavigator::instance().mount(&nav);
  awaitTask(showConfirmDialog({"SocketError: boom"}, "Tip"));
  EXPECT_EQ(nav.pushed[0].properties["content"],
            "Can't reach the server, please check your network and retry");
  EXPECT_EQ(logged.value(0), "[Tolvi] [dialog] 原文未显示: SocketError: boom");
  awaitTask(showConfirmDialog({"<b>SocketError</b>: boom", true}, "Tip"));
  EXPECT_EQ(nav.pushed[1].properties["content"], "<b>SocketError</b>: boom");
}

// ---- debounce and throttle ----

TEST(TaskRegistries, FiveCallsWithin600msRunOnce600msAfterTheLast) {
  VirtualClock clock;
  Debouncer d(clock);
  int runs = 0;
  for (int i = 0; i < 5; ++i) {
    d.debounceTask(FunctionTag::savePreferences, [&] { ++runs; });
    clock.advance(500ms);
  }
  EXPECT_EQ(runs, 0);
  clock.advance(99ms);
  EXPECT_EQ(runs, 0);
  clock.advance(1ms);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(d.hasPendingTask(FunctionTag::savePreferences));
}

TEST(TaskRegistries, LastArgumentsWin) {
  VirtualClock clock;
  Debouncer d(clock);
  QString selected;
  for (QString node : {"HK", "JP"}) {
    d.debounceTask(FunctionTag::changeProxy, [&selected, node] { selected = node; });
    clock.advance(100ms);
  }
  clock.advance(600ms);
  EXPECT_EQ(selected, "JP");
}

TEST(TaskRegistries, ThrottleRunsTheFirstAtTheEndOfTheWindow) {
  VirtualClock clock;
  Throttler t(clock);
  Debouncer d(clock);
  QStringList runs;
  EXPECT_FALSE(t.throttleTask(
      FunctionTag::logs, [&] { runs << "first"; }, 300ms));
  clock.advance(100ms);
  EXPECT_TRUE(t.throttleTask(
      FunctionTag::logs, [&] { runs << "second"; }, 300ms));
  EXPECT_TRUE(t.throttleTask(
      FunctionTag::logs, [&] { runs << "third"; }, 300ms));
  d.debounceTask(
      FunctionTag::logs, [&] { runs << "debounced"; }, 50ms);  // independent
  clock.advance(200ms);
  EXPECT_EQ(runs, QStringList({"debounced", "first"}));
  EXPECT_FALSE(t.throttleTask(
      FunctionTag::renderPause, [&] { runs << "pause"; }, 5s));
  t.cancelTask(FunctionTag::renderPause);
  EXPECT_FALSE(t.hasPendingTask(FunctionTag::renderPause));
  EXPECT_FALSE(t.throttleTask(
      FunctionTag::renderPause, [&] { runs << "pause2"; }, 5s));
  clock.advance(5s);
  EXPECT_EQ(runs.last(), "pause2");
  EXPECT_EQ(runs.count("pause"), 0);
}

TEST(TaskRegistries, KeyTable) {
  EXPECT_EQ(taskKeySpec(FunctionTag::checkIp).delay, 1200ms);
  EXPECT_EQ(taskKeySpec(FunctionTag::updateStatus).delay, 300ms);
  EXPECT_EQ(taskKeySpec(FunctionTag::renderPause).registry, TaskRegistryKind::throttle);
  EXPECT_EQ(taskKeySpec(FunctionTag::renderPause).delay, 5s);
  EXPECT_EQ(taskKeySpec(FunctionTag::logs).registry, TaskRegistryKind::throttle);
  EXPECT_EQ(taskKeySpec(FunctionTag::savePreferences).delay, 600ms);
}

// ---- folders ----

class Folders : public test::TempDirFixture {};

TEST_F(Folders, DownloadsFallbacks) {
  FolderProviders p;
  p.applicationSupport = [this] { return std::optional(tempPath("support")); };
  p.downloads = [] { return std::optional<fs::path>(); };
  p.home = [] { return std::optional<std::string>(); };
  EXPECT_EQ(downloadsDirectory(p), tempPath("support"));
  p.home = [this] { return std::optional(tempPath("home").string()); };
  fs::create_directories(tempPath("home"));
  EXPECT_EQ(downloadsDirectory(p), tempPath("home") / "Downloads");
  EXPECT_TRUE(fs::is_directory(tempPath("home") / "Downloads"));
}

TEST_F(Folders, FailedTemporaryFolderResolvesToTheCurrentFolder) {
  FolderProviders p;
  p.applicationSupport = [this] { return std::optional(tempPath("support")); };
  p.temporary = []() -> std::optional<fs::path> { throw std::runtime_error("no temp"); };
  p.downloads = [this] { return std::optional(tempPath("dl")); };
  AppDirectories dirs(p);
  EXPECT_EQ(awaitTask(dirs.temporaryDir()), fs::current_path());
  EXPECT_EQ(awaitTask(dirs.appSupportDir()), tempPath("support"));
  EXPECT_EQ(awaitTask(dirs.downloadsDir()), tempPath("dl"));
}

TEST_F(Folders, DeleteProfileFiles) {
  const fs::path file = tempPath("profiles/1.yaml");
  fs::create_directories(file.parent_path());
  std::ofstream(file) << "x";
  awaitTask(deleteProfileFiles(file, tempPath("providers/1")));
  EXPECT_FALSE(fs::exists(file));
  fs::create_directories(tempPath("providers/2/sub"));
  awaitTask(deleteProfileFiles(tempPath("profiles/2.yaml"), tempPath("providers/2")));
  EXPECT_FALSE(fs::exists(tempPath("providers/2")));
}

TEST(ProcessHolders, CreatedOnFirstUseAndKept) {
  struct Thing {
    int n = 7;
  };
  EXPECT_FALSE(ProcessHolder<Thing>::exists());
  Thing& a = ProcessHolder<Thing>::get();
  a.n = 9;
  EXPECT_EQ(ProcessHolder<Thing>::get().n, 9);
  EXPECT_EQ(&ProcessHolder<Thing>::get(), &a);
}

// ---- issue reports ----

class RecordingCrashReporter : public CrashReporter {
 public:
  struct Event {
    QString title;
    IssueEventScope scope;
  };
  QCoro::Task<void> captureMessage(QString title,
                                   std::function<void(IssueEventScope&)> configure) override {
    Event e{title, {}};
    configure(e.scope);
    events.push_back(e);
    co_return;
  }
  std::vector<Event> events;
};

class Issues : public ::testing::Test {
 protected:
  IssueReporter make(std::optional<QByteArray> tail = std::nullopt) {
    return IssueReporter(
        clock, &client, [this] { return draw; }, [tail] { return tail; });
  }
  VirtualClock clock;
  RecordingCrashReporter client;
  double draw = 0.5;
};

TEST_F(Issues, DisabledSendsNothingAndKeepsNoThrottleEntry) {
  auto r = make();
  r.reportIssue("core_start_failed", QString("x"));
  EXPECT_TRUE(client.events.empty());
  EXPECT_EQ(r.throttleEntries(), 0u);
}

TEST_F(Issues, ThrottlePerTypeAndMessage) {
  auto r = make();
  r.setEnabled(true);
  r.reportIssue("core_start_failed", QString("a"));
  clock.advance(299s);
  r.reportIssue("core_start_failed", QString("a"));
  r.reportIssue("core_start_failed", QString("b"));
  EXPECT_EQ(client.events.size(), 2u);
  clock.advance(1s);
  r.reportIssue("core_start_failed", QString("a"));
  EXPECT_EQ(client.events.size(), 3u);
}

TEST_F(Issues, Sampling) {
  auto r = make();
  r.setEnabled(true);
  draw = 0.1;
  r.reportIssue("core_dial_failures");
  EXPECT_TRUE(client.events.empty());
  draw = 0.0999;
  r.reportIssue("core_dial_failures");
  EXPECT_EQ(client.events.size(), 1u);
  draw = 0.99;
  r.reportIssue("core_start_failed");
  EXPECT_EQ(client.events.size(), 2u);
}

TEST_F(Issues, EventContent) {
  auto r = make(QByteArray("log text"));
  r.setEnabled(true);
  r.reportIssue("sysproxy_apply_failed", QString("retry 3 of 5 after 1500 ms"),
                IssueTags{{"device", "DESKTOP-ALICE at 192.168.1.9"},
                          {"exact", QString("abc ").repeated(16)},
                          {"big", QString(65, u'y')}});
  ASSERT_EQ(client.events.size(), 1u);
  const auto& e = client.events[0];
  EXPECT_EQ(e.title, "sysproxy_apply_failed: retry 3 of 5 after 1500 ms");
  EXPECT_EQ(e.scope.fingerprint, QStringList({"sysproxy_apply_failed", "retry # of # after # ms"}));
  ASSERT_EQ(e.scope.tags.size(), 5);
  EXPECT_EQ(e.scope.tags[0],
            std::make_pair(QString("issue_type"), QString("sysproxy_apply_failed")));
  EXPECT_EQ(e.scope.tags[1], std::make_pair(QString("kind"), QString("functional")));
  EXPECT_EQ(e.scope.tags[2].second, "DESKTOP-ALICE at [ip]");
  EXPECT_EQ(e.scope.tags[3].second.size(), 64);
  EXPECT_EQ(e.scope.tags[4].second, "oversized");
  EXPECT_EQ(e.scope.contexts["attachment_vusk_log"]["text"], "log text");
  EXPECT_EQ(e.scope.contexts["attachment_vusk_log"]["bytes"], 8);
}

TEST_F(Issues, NoAttachmentWithoutLogFileAndLongGroupingIsCut) {
  auto r = make(std::nullopt);
  r.setEnabled(true);
  r.reportIssue("tray_update_failed", std::nullopt, std::nullopt, QString("abc ").repeated(50));
  ASSERT_EQ(client.events.size(), 1u);
  EXPECT_TRUE(client.events[0].scope.contexts.isEmpty());
  EXPECT_EQ(client.events[0].title, "tray_update_failed");
  EXPECT_EQ(client.events[0].scope.fingerprint[1].size(), 80);
}

TEST(CertificateAuditTest, ReasonsKeysAndOncePerKey) {
  QString next = "untrusted_or_mismatch";
  QStringList handed;
  CertificateAudit audit(
      [&](const QSslCertificate&) { return next; },
      [&](const QString& key, const QString&, const QString&, bool) { handed << key; });
  QSslCertificate cert;
  EXPECT_FALSE(audit.acceptOssCertificate(cert, "oss.example", 443));
  EXPECT_TRUE(handed.isEmpty());
  next = "expired";
  audit.acceptOssCertificate(cert, "oss.example", 443);
  audit.acceptOssCertificate(cert, "oss.example", 443);
  next = "untrusted_or_mismatch";
  audit.auditAcceptedCertificate("api", cert, false);
  EXPECT_EQ(handed,
            QStringList({"tls_audit_v2_oss_expired", "tls_audit_v1_api_untrusted_or_mismatch"}));
  EXPECT_EQ(certificateFingerprintKey("oss", "expired", true), "oss|expired|leaf");
  EXPECT_EQ(certificateFingerprintKey("api", "expired", false), "api|expired");
  EXPECT_THROW(certificateValidFrom(cert), std::range_error);
}

}  // namespace
}  // namespace vusk
