// What a failed sign-in leaves for support: the step line, the reference code's fixed values,
// the diagnostic block and the masked e-mail, and the correlated sign-in entry.

#include <gtest/gtest.h>

#include "foundation/clock.h"
#include "foundation/correlation.h"
#include "panel/board_config.h"
#include "panel/panel_http.h"
#include "panel_api/account/login_diagnostics.h"
#include "support/await.h"
#include "support/log_capture.h"

namespace vusk::panel_api {
namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

template <class E>
std::exception_ptr err(E e) {
  return std::make_exception_ptr(std::move(e));
}

// ---- reference code ----------------------------------------------------------------------------

TEST(LoginDiagnostics, HashIsFnv1aOf32Bits) {
  EXPECT_EQ(fnv1a32(QByteArray()), 0x811C9DC5u);
  EXPECT_EQ(fnv1a32("a"), 0xE40C292Cu);
  EXPECT_EQ(fnv1a32("foobar"), 0xBF9CF968u);
}

TEST(LoginDiagnostics, ReferenceCodeHasFixedValues) {
  EXPECT_EQ(errorReferenceCodeFor(u8("NoToken"), 1767225600, 1234), u8("ERR-200AE883"));
  EXPECT_EQ(errorReferenceCodeFor(u8("UserInfoFailed"), 1767225600, 0), u8("ERR-C694F29D"));
  EXPECT_EQ(errorReferenceCodeFor(u8("ApiError"), 1767225600, 87), u8("ERR-602A1AB2"));
}

TEST(LoginDiagnostics, ReferenceCodeIsStableWithinASecondAndAlwaysTwelveCharacters) {
  VirtualClock clock(QDateTime::fromMSecsSinceEpoch(1767225600000, Qt::UTC));
  const QString first = makeErrorReferenceCode(u8("NoToken"), 1234, clock);
  EXPECT_EQ(first, u8("ERR-200AE883"));
  clock.advance(Millis(999));
  EXPECT_EQ(makeErrorReferenceCode(u8("NoToken"), 1234, clock), first);
  clock.advance(Millis(1));
  EXPECT_EQ(makeErrorReferenceCode(u8("NoToken"), 1234, clock), u8("ERR-7515371E"));
  for (const char* context : {"", "x", "登录|失败", "HttpFailure"}) {
    const QString code = makeErrorReferenceCode(u8(context), -5, clock);
    EXPECT_EQ(code.size(), 12) << context;
    EXPECT_TRUE(code.startsWith(u8("ERR-")));
    EXPECT_EQ(code, code.toUpper());
  }
}

// ---- step line -------------------------------------------------------------------------------

TEST(LoginDiagnostics, StepLineCarriesTheTechnicalLineOnlyWhenThereIsOne) {
  EXPECT_EQ(formatLoginStep(u8("auth"), u8("ERR-200AE883"), 1234),
            u8("auth · 1234ms · ERR-200AE883"));
  EXPECT_EQ(
      formatLoginStep(
          u8("network"), u8("ERR-1"), 40,
          err(board::NetworkError(u8("SocketException: Connection refused (api.example.com)")))),
      u8("SocketException: Connection refused\nnetwork · 40ms · ERR-1"));
  // An error whose detail humanises to nothing adds no line.
  EXPECT_EQ(formatLoginStep(u8("unknown"), u8("ERR-2"), 5,
                            err(std::runtime_error("https://panel.example/x"))),
            u8("unknown · 5ms · ERR-2"));
  // The line is redacted as a whole.
  EXPECT_EQ(formatLoginStep(u8("server"), u8("at 10.0.0.1"), 1), u8("server · 1ms · at [ip]"));
}

// ---- masks and small helpers ----------------------------------------------------------------

TEST(LoginDiagnostics, EmailMaskKeepsTheEdgesOfTheLocalPart) {
  const std::pair<const char*, const char*> cases[] = {
      {"abcdef@x.io", "a****f@x.io"},
      {"abc@x.io", "a*c@x.io"},
      {"ab@x.io", "a*@x.io"},
      {"a@x.io", "a@x.io"},
      {"@x.io", "@x.io"},
      {"plain", "plain"},
      {"", ""},
      {"ab@c@d", "a*@c@d"},
      {"张三丰@例子.cn", "张*丰@例子.cn"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(maskEmailForDiagnostics(u8(in)), u8(out)) << in;
}

TEST(LoginDiagnostics, SmallTextHelpers) {
  EXPECT_TRUE(equalsIgnoreCase(u8(" A@B.c "), u8("a@b.C")));
  EXPECT_FALSE(equalsIgnoreCase(u8("a@b.c"), u8("a@b.cn")));
  EXPECT_TRUE(equalsIgnoreCase(QString(), u8("  ")));
}

TEST(LoginDiagnostics, ErrorTypeNamesDropTheirNamespaces) {
  EXPECT_EQ(loginErrorTypeName(nullptr), u8("(null)"));
  EXPECT_EQ(loginErrorTypeName(err(board::ApiError(u8("x"), 500))), u8("ApiError"));
  EXPECT_EQ(loginErrorTypeName(
                err(board::HttpFailure(board::HttpFailureKind::cancel, nullptr, std::nullopt))),
            u8("HttpFailure"));
  EXPECT_EQ(loginErrorTypeName(std::make_exception_ptr(42)), u8("unknown"));
}

// ---- diagnostic block ------------------------------------------------------------------------

TEST(LoginDiagnostics, DiagnosticBlockHasItsLinesInOrder) {
  LoginDiagnosticContext c{.referenceCode = u8("ERR-602A1AB2"),
                           .elapsedMs = 87,
                           .typedEmail = u8("abcdef@x.io"),
                           .baseUrl = u8("https://p.example"),
                           .osVersionLabel = u8("Windows 11 Pro")};
  const QString text = loginErrorDiagnosticText(
      c, err(board::ApiError(u8("Incorrect email or password"), 422)), u8("#0 loginFlow"));
  const QString bar(7, QChar(0x2550));
  const QStringList expected = {
      bar + u8(" ERROR DIAGNOSTIC ERR-602A1AB2 ") + bar,
      u8("email:     a****f@x.io"),
      u8("baseUrl:   https://p.example"),
      u8("kind:      ApiError"),
      u8("abstract:  api_business"),
      u8("elapsed:   87ms"),
      u8("platform:  windows Windows 11 Pro"),
      u8("--- summary ---"),
      u8("Incorrect email or password"),
      u8("--- stack ---"),
      u8("#0 loginFlow"),
      bar + u8(" END ERR-602A1AB2 ") + bar,
  };
  EXPECT_EQ(text.split(u'\n'), expected);

  c.baseUrl.reset();
  const QStringList bare = loginErrorDiagnosticText(c, nullptr, std::nullopt).split(u'\n');
  ASSERT_EQ(bare.size(), 10);
  EXPECT_EQ(bare[2], u8("baseUrl:   (uninit)"));
  EXPECT_EQ(bare[3], u8("kind:      (null)"));
  EXPECT_EQ(bare[4], u8("abstract:  unknown"));
  EXPECT_EQ(bare[8], u8("(no error object)"));
}

TEST(LoginDiagnostics, DiagnosticBlockGoesToTheAccountLogWithoutSecrets) {
  vusk::test::LogCapture log;
  buildLoginErrorDiagnostic(
      u8("ERR-1"), 12, u8("abcdef@x.io"),
      err(board::NetworkError(u8("GET https://panel.example/api/v1/user/info?token=SeCrEt123 "
                                 "from 10.2.3.4"))),
      u8("at send(password=hunter22secret)"));
  ASSERT_EQ(log.lines().size(), 1);
  const QString line = log.lines().front();
  EXPECT_TRUE(line.startsWith(u8("[board_user_provider] ")));
  EXPECT_TRUE(line.contains(u8("ERROR DIAGNOSTIC ERR-1")));
  EXPECT_TRUE(line.contains(u8("baseUrl:   (uninit)")));
  EXPECT_TRUE(line.contains(u8("abstract:  network")));
  EXPECT_TRUE(line.contains(u8("platform:  windows ")));
  EXPECT_FALSE(line.contains(u8("abcdef@")));
  EXPECT_FALSE(line.contains(u8("SeCrEt123")));
  EXPECT_FALSE(line.contains(u8("10.2.3.4")));
  EXPECT_FALSE(line.contains(u8("hunter22secret")));
}

// ---- configuration texts ----------------------------------------------------------------------

TEST(LoginDiagnostics, ChatSettingsComeFromTheLoadedConfiguration) {
  board::setProcessBoardConfig(nullptr);
  EXPECT_EQ(crispWebsiteId(), QString());
  EXPECT_EQ(chatwootBaseUrl(), QString());

  VirtualClock clock;
  board::BoardConfig config(nullptr, clock, u8("xboard"), u8("/api/v1"));
  board::setProcessBoardConfig(&config);
  EXPECT_EQ(crispWebsiteId(), QString());  // nothing applied yet
  config.applyRemoteConfigJson(
      board::Json{
          {"panelType", "xboard"},
          {"panels",
           {{"xboard",
             board::Json::array({{{"url", "https://p.example"}, {"description", "main"}}})}}},
          {"contact",
           {{"crisp_website_id", "crisp-id"}, {"chatwoot_base_url", "https://chat.example"}}}},
      u8("test"));
  EXPECT_EQ(crispWebsiteId(), u8("crisp-id"));
  EXPECT_EQ(chatwootBaseUrl(), u8("https://chat.example"));
  board::setProcessBoardConfig(nullptr);
}

// ---- correlated sign-in entry -----------------------------------------------------------------

class RecordingLogin : public LoginFlowEntry {
 public:
  explicit RecordingLogin(VirtualClock& c) : clock(c) {}
  QCoro::Task<bool> loginFlow(QString email, QString password,
                              std::optional<QString> mailToken) override {
    idAtStart = currentCorrelationId();
    seenEmail = email;
    seenPassword = password;
    seenToken = mailToken;
    co_await clock.sleep(Millis(300));
    idAfterWait = currentCorrelationId();
    co_return result;
  }
  VirtualClock& clock;
  bool result = true;
  std::optional<QString> idAtStart, idAfterWait, seenToken;
  QString seenEmail, seenPassword;
};

TEST(LoginDiagnostics, SignInRunsInItsOwnCorrelatedRun) {
  VirtualClock clock;
  RecordingLogin login(clock);
  const bool ok = vusk::test::awaitTask(runLoginInTraceZone(login, u8("a@b.c"), u8("pw"), clock),
                                        clock, std::chrono::seconds(5));
  EXPECT_TRUE(ok);
  ASSERT_TRUE(login.idAtStart);
  EXPECT_TRUE(login.idAtStart->startsWith(u8("login-"))) << login.idAtStart->toStdString();
  EXPECT_EQ(login.idAfterWait, login.idAtStart);
  EXPECT_EQ(login.seenEmail, u8("a@b.c"));
  EXPECT_EQ(login.seenPassword, u8("pw"));
  EXPECT_FALSE(login.seenToken);
  EXPECT_FALSE(currentCorrelationId());

  login.result = false;
  const bool mail =
      vusk::test::awaitTask(runMailLoginInTraceZone(login, u8("a@b.c"), u8("tok"), clock), clock,
                            std::chrono::seconds(5));
  EXPECT_FALSE(mail);
  ASSERT_TRUE(login.idAtStart);
  EXPECT_TRUE(login.idAtStart->startsWith(u8("mail-login-"))) << login.idAtStart->toStdString();
  EXPECT_EQ(login.idAfterWait, login.idAtStart);
  EXPECT_EQ(login.seenPassword, QString());
  EXPECT_EQ(login.seenToken, u8("tok"));
}

}  // namespace
}  // namespace vusk::panel_api
