// Subscription imports against the stand-in panel: one import per URL even when asked twice, a
// second URL waiting for the first, the 10 s repeat window, the logout's cancel, the rollback
// when the core refuses the content, the clean-up of older URL profiles and a subscription
// without nodes.

#include <gtest/gtest.h>

#include <fstream>

#include <yaml-cpp/yaml.h>
#include <QCoreApplication>
#include <QTcpServer>
#include <QTimer>
#include <optional>
#include <set>

#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "foundation/state/state_container.h"
#include "foundation/user_messages.h"
#include "net/download_backoff.h"
#include "platform/credential_store.h"
#include "run_fast.h"
#include "state/app_holders.h"
#include "state/global_app_state.h"
#include "subscription/download_orchestration.h"
#include "subscription/profile_files.h"
#include "subscription/profile_import_service.h"
#include "core/connect_errors.h"
#include "subscription/subscription_downloader.h"
#include "subscription/subscription_origins.h"
#include "subscription/subscription_settings.h"
#include "support/await.h"
#include "support/full_disk.h"
#include "support/log_capture.h"
#include "support/temp_root.h"
#include "testbed/panel/panel_server.h"

namespace vusk {
namespace {

using test::runFast;

template <typename A, typename B>
QCoro::Task<std::pair<A, B>> both(QCoro::Task<A> a, QCoro::Task<B> b) {
  A x = co_await std::move(a);
  B y = co_await std::move(b);
  co_return std::pair<A, B>{x, y};
}

// The core as far as an import sees it: it reads the current profile's file and refuses a
// configuration with two proxies of one name as the controller tells a failed start: the start's
// error class and its message, the core's fatal line behind the start's own words.
class StandInCore : public CoreApplyHook {
 public:
  StandInCore(state::Container& c, ProfileFileStore& f) : container(c), files(f) {}
  QCoro::Task<void> applyProfileNow(bool) override {
    ++applies;
    const auto profile = currentProfile(container.read(holders::configHolder));
    appliedIds.push_back(profile ? profile->id : std::string());
    if (!profile) co_return;
    const QString text =
        files.readProfileFileText(files.profileFilePath(QString::fromStdString(profile->id)));
    const YAML::Node root = YAML::Load(text.toStdString());
    std::set<std::string> names;
    groups = 0;
    for (const auto& p : root["proxies"]) {
      if (!names.insert(p["name"].as<std::string>()).second) {
        throw CoreStartError(
            QStringLiteral("duplicate_proxy_name"),
            QStringLiteral(R"(内核启动失败:time="2025-01-01T00:00:00Z" level=fatal )"
                           R"(msg="Parse config error: proxy %1 is the duplicate name")")
                .arg(QString::fromStdString(p["name"].as<std::string>())));
      }
    }
    groups = int(root["proxy-groups"].size());
  }
  int groupCount() override { return groups; }
  void deleteProfileData(const std::string& id) override { deleted.push_back(id); }
  QCoro::Task<void> clearSubscriptionOnLogout(const std::string& id) override {
    cleared.push_back(id);
    co_return;
  }
  QCoro::Task<void> clearCoreAfterCancelledImport() override {
    ++bootstraps;
    co_return;
  }
  state::Container& container;
  ProfileFileStore& files;
  int applies = 0;
  // The current profile at each apply.
  std::vector<std::string> appliedIds;
  int groups = 0;
  int bootstraps = 0;
  std::vector<std::string> deleted;
  std::vector<std::string> cleared;
};

class Imports : public test::TempDirFixture {
 protected:
  void SetUp() override {
    TempDirFixture::SetUp();
    globalAppState() = GlobalAppState{};
    installSubscriptionSettings({});
    panel.addHttp();
    base = panel.listener("http").baseUrl();
    for (const char* email : {"a@example.com", "b@example.com"}) {
      testbed::UserSeed seed;
      seed.email = email;
      seed.password = "pw";
      panel.addUser(seed);
    }
    urlA = QString::fromStdString(panel.subscribeUrl("a@example.com", base));
    urlB = QString::fromStdString(panel.subscribeUrl("b@example.com", base));
    resetSubscriptionOriginHooks();
    service = std::make_unique<ProfileImportService>(clock, environment());
    notifier = std::make_unique<ProfileImportNotifier>(clock, *service, container);
  }
  ImportEnvironment environment() {
    ImportEnvironment env;
    env.container = &container;
    env.files = &files;
    env.core = &core;
    env.downloadSubscription = [this](QString url) { return download(url); };
    env.reportIssue = [this](const QString& type, const QString& message) {
      issues.push_back(type + QLatin1Char(':') + message);
    };
    return env;
  }
  void TearDown() override {
    test::endDownloads(downloader);
    resetSubscriptionOriginHooks();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    panel.stop();
  }

  // A plain download: the routes, then the body stored as a new profile's file. Each one holds
  // for a virtual second first, so that imports overlap.
  QCoro::Task<Profile> download(QString url) {
    events.push_back("start " + url.toStdString());
    co_await clock.sleep(Millis(1'000));
    DownloadResponse r = co_await downloader.downloadWithFallbackRoutes(url, std::nullopt, 0);
    Profile p = newProfileForUrl(url.toStdString(), clock);
    co_await files.writeProfileFileText(files.profileFileFor(p), r.text);
    p.label = r.fileName ? std::optional(r.fileName->toStdString()) : std::nullopt;
    events.push_back("end " + url.toStdString());
    co_return p;
  }
  const Config& config() { return container.read(holders::configHolder); }
  // The node list shows the groups of the current profile, as the core reported them.
  void listNodes() {
    Group g;
    g.name = "Proxy";
    setAppStateField(container, &AppState::groups, std::vector<Group>{g});
  }
  // The files of the profiles folder, by name.
  std::set<std::string> profileFiles() {
    std::set<std::string> names;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(files.profilesDirectory(), ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
      names.insert(it->path().filename().string());
    return names;
  }
  std::size_t subscribeRequests() { return panel.log().count("/client/subscribe"); }

  testbed::PanelServer panel;
  std::string base;
  QString urlA, urlB;
  VirtualClock clock;
  DownloadBackoff backoff{clock};
  SubscriptionDownloader downloader{clock, backoff};
  platform::MemoryCredentialStore creds;
  ProfileFileStore files{tempPath("support"), creds, clock};
  state::Container container;
  StandInCore core{container, files};
  std::vector<std::string> events;
  std::vector<QString> issues;
  std::unique_ptr<ProfileImportService> service;
  std::unique_ptr<ProfileImportNotifier> notifier;
};

TEST_F(Imports, SameUrlAskedTwiceImportsOnce) {
  auto first = notifier->importSubscription(urlA);
  auto second = notifier->importSubscription(urlA);
  const auto [x, y] = runFast(both(std::move(first), std::move(second)), clock);
  EXPECT_TRUE(x);
  EXPECT_TRUE(y);
  EXPECT_EQ(subscribeRequests(), 1u);
  ASSERT_EQ(config().profiles.size(), 1u);
  EXPECT_EQ(config().currentProfileId, config().profiles[0].id);
  EXPECT_EQ(notifier->state().status, ImportStatus::success);
  EXPECT_EQ(notifier->state().message, QStringLiteral("Import succeeded"));
  EXPECT_FALSE(notifier->state().isImporting);
}

TEST_F(Imports, SecondUrlWaitsForTheFirstAndReplacesIt) {
  auto first = notifier->importSubscription(urlA);
  auto second = notifier->importSubscription(urlB);
  const auto [x, y] = runFast(both(std::move(first), std::move(second)), clock);
  EXPECT_TRUE(x);
  EXPECT_TRUE(y);
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0], "start " + urlA.toStdString());
  EXPECT_EQ(events[1], "end " + urlA.toStdString());
  EXPECT_EQ(events[2], "start " + urlB.toStdString());
  // The older URL's profile was cleaned up.
  ASSERT_EQ(config().profiles.size(), 1u);
  EXPECT_EQ(config().profiles[0].url, urlB.toStdString());
  EXPECT_EQ(core.deleted.size(), 1u);
}

TEST_F(Imports, RepeatWithinTenSecondsIsSkippedUnlessForced) {
  EXPECT_TRUE(runFast(notifier->importSubscription(urlA), clock));
  const auto first = config().profiles.at(0).id;
  EXPECT_TRUE(test::awaitTask(notifier->importSubscription(urlA)));
  EXPECT_EQ(subscribeRequests(), 1u);  // skipped at once, no download
  EXPECT_TRUE(runFast(notifier->importSubscription(urlA, true), clock));
  EXPECT_EQ(subscribeRequests(), 2u);
  clock.advance(std::chrono::seconds(11));
  EXPECT_TRUE(runFast(notifier->importSubscription(urlA), clock));
  EXPECT_EQ(subscribeRequests(), 3u);
  ASSERT_EQ(config().profiles.size(), 1u);
  EXPECT_NE(config().profiles[0].id, first);
}

TEST_F(Imports, LogoutCancelsWithNoProfileLeft) {
  auto task = notifier->importSubscription(urlA);
  // The download is under way (held on the virtual clock): sign out now.
  EXPECT_TRUE(notifier->state().isImporting);
  notifier->cancelImport();
  EXPECT_EQ(notifier->state(), ImportProgress{});
  EXPECT_FALSE(runFast(std::move(task), clock));
  EXPECT_TRUE(config().profiles.empty());
  EXPECT_FALSE(config().currentProfileId);
  EXPECT_EQ(notifier->state(), ImportProgress{});
  EXPECT_EQ(core.applies, 0);
  // The downloaded file went with it.
  std::size_t files_left = 0;
  if (std::filesystem::exists(files.profilesDirectory())) {
    for (const auto& e : std::filesystem::directory_iterator(files.profilesDirectory())) {
      files_left += e.is_regular_file() ? 1 : 0;
    }
  }
  EXPECT_EQ(files_left, 0u);
  // A new import after the cancel runs normally.
  EXPECT_TRUE(runFast(notifier->importSubscription(urlA), clock));
  EXPECT_EQ(config().profiles.size(), 1u);
}

// The core refuses the new subscription's content: the import is undone, the core runs the
// earlier profile again, and the user hears the core's reason.
TEST_F(Imports, CoreRefusingTheContentRollsTheImportBack) {
  test::ToastCapture toasts;
  EXPECT_TRUE(runFast(notifier->importSubscription(urlA), clock));
  // The earlier profile's nodes are listed, so the toast may say they are kept.
  listNodes();
  const std::string previous = *config().currentProfileId;
  std::string yaml = testbed::PanelServer::demoSubscriptionYaml();
  const std::string dup =
      "  - name: \"Demo HK 01\"\n    type: ss\n    server: 127.0.0.1\n"
      "    port: 1\n    cipher: aes-128-gcm\n    password: x\n";
  yaml.insert(yaml.find("proxy-groups:"), dup);
  panel.setSubscriptionYaml("b@example.com", yaml);
  EXPECT_FALSE(runFast(notifier->importSubscription(urlB), clock));
  EXPECT_EQ(config().currentProfileId, previous);
  ASSERT_EQ(config().profiles.size(), 1u);
  EXPECT_EQ(config().profiles[0].id, previous);
  EXPECT_EQ(core.deleted.size(), 1u);  // the refused profile's files
  EXPECT_FALSE(core.importApplying);
  ASSERT_GE(core.appliedIds.size(), 3u);
  EXPECT_NE(core.appliedIds[core.appliedIds.size() - 2], previous);  // the refused one
  EXPECT_EQ(core.appliedIds.back(), previous);                       // the earlier one again
  EXPECT_EQ(notifier->state().status, ImportStatus::failed);
  ASSERT_TRUE(notifier->state().result.has_value());
  EXPECT_FALSE(notifier->state().result->success);
  ASSERT_EQ(toasts.texts().size(), 1) << toasts.texts().join(u'|').toStdString();
  EXPECT_EQ(toasts.texts()[0],
            QStringLiteral("The nodes could not be updated; the previous nodes are kept. Config "
                           "format error, please contact your provider (Parse config error: "
                           "proxy Demo HK 01 is the duplicate name)"));
}

TEST_F(Imports, CleanupKeepsLocalProfilesAndDropsOlderUrls) {
  Profile local;
  local.id = "local";
  local.label = "Mine";
  upsertProfile(container, local);
  for (const char* id : {"old1", "old2"}) {
    Profile p;
    p.id = id;
    p.url = std::string("https://old.example/") + id;
    upsertProfile(container, p);
  }
  EXPECT_TRUE(runFast(notifier->importSubscription(urlA), clock));
  ASSERT_EQ(config().profiles.size(), 2u);
  EXPECT_EQ(config().profiles[0].id, "local");
  EXPECT_EQ(config().profiles[1].url, urlA.toStdString());
  EXPECT_EQ(core.deleted, (std::vector<std::string>{"old1", "old2"}));
}

TEST_F(Imports, AGoodImportRemovesProfileFilesNoListedProfileOwns) {
  namespace fs = std::filesystem;
  Profile local;
  local.id = "local";
  local.label = "Mine";
  upsertProfile(container, local);
  runFast(files.writeProfileFileText(files.profileFileFor(local), "proxies: []"), clock);
  // Left by earlier runs whose entries are gone: an old import and a damaged one, with the
  // provider folder of the old one; the shared providers stay.
  const fs::path dir = files.profilesDirectory();
  fs::create_directories(dir / "providers" / "gone-old" / "proxies");
  fs::create_directories(dir / "providers" / "_shared" / "proxies");
  fs::create_directories(dir / "providers" / "local");
  std::ofstream(dir / "gone-old.yaml") << "old";
  std::ofstream(dir / "gone-damaged.yaml") << "\x01\x02 not a blob";
  std::ofstream(dir / "notes.txt") << "not a profile file";

  EXPECT_TRUE(runFast(notifier->importSubscription(urlA), clock));
  ASSERT_EQ(config().profiles.size(), 2u);
  const std::string kept = config().profiles[1].id;
  EXPECT_TRUE(fs::exists(files.profileFilePath(QString::fromStdString(kept))));
  EXPECT_TRUE(fs::exists(files.profileFilePath("local")));
  EXPECT_FALSE(fs::exists(dir / "gone-old.yaml"));
  EXPECT_FALSE(fs::exists(dir / "gone-damaged.yaml"));
  EXPECT_FALSE(fs::exists(dir / "providers" / "gone-old"));
  EXPECT_TRUE(fs::exists(dir / "providers" / "_shared" / "proxies"));
  EXPECT_TRUE(fs::exists(dir / "providers" / "local"));
  EXPECT_TRUE(fs::exists(dir / "notes.txt"));
}

TEST_F(Imports, AFailedImportRemovesNoFile) {
  namespace fs = std::filesystem;
  const fs::path dir = files.profilesDirectory();
  fs::create_directories(dir);
  std::ofstream(dir / "gone-old.yaml") << "old";
  panel.setSubscriptionYaml("a@example.com", "mixed-port: 7890\nproxies: []\nrules: []\n");
  EXPECT_FALSE(runFast(notifier->importSubscription(urlA), clock));
  EXPECT_TRUE(fs::exists(dir / "gone-old.yaml"));
}

TEST_F(Imports, SubscriptionWithoutNodesLeavesTheListUnchanged) {
  panel.setSubscriptionYaml("a@example.com", "mixed-port: 7890\nproxies: []\nrules: []\n");
  EXPECT_FALSE(runFast(notifier->importSubscription(urlA), clock));
  EXPECT_TRUE(config().profiles.empty());
  EXPECT_EQ(core.applies, 0);
  EXPECT_EQ(notifier->state().status, ImportStatus::failed);
}

// Update Nodes (a forced import) against subscriptions the client refuses: the nodes the user
// had stay, and the user hears that they could not be updated and why; a first import that
// fails has no earlier nodes to speak of.
TEST_F(Imports, ARefusedUpdateKeepsTheOldNodesAndSaysWhy) {
  test::ToastCapture toasts;
  panel.setSubscriptionYaml("a@example.com", "mixed-port: 7890\nproxies: []\nrules: []\n");
  EXPECT_FALSE(runFast(notifier->importSubscription(urlA), clock));
  EXPECT_TRUE(toasts.texts().isEmpty()) << "no earlier nodes";
  panel.setSubscriptionYaml("a@example.com", "");
  ASSERT_TRUE(runFast(notifier->importSubscription(urlA, true), clock));
  listNodes();
  const std::vector<Profile> kept = config().profiles;
  ASSERT_EQ(kept.size(), 1u);
  struct Case {
    const char* name;
    std::string body;
  };
  const Case cases[] = {
      {"no usable nodes", "mixed-port: 7890\nproxies: []\nrules: []\n"},
      {"not a configuration", "proxies: [unclosed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    toasts.toasts.clear();
    panel.setSubscriptionYaml("a@example.com", c.body);
    EXPECT_FALSE(runFast(notifier->importSubscription(urlA, true), clock));
    ASSERT_EQ(toasts.texts().size(), 1) << toasts.texts().join(u'|').toStdString();
    EXPECT_TRUE(toasts.texts()[0].startsWith(
        QStringLiteral("The nodes could not be updated; the previous nodes are kept. ")));
    EXPECT_TRUE(toasts.texts()[0].endsWith(notifier->state().message.value_or(QString())) ||
                !notifier->state().message)
        << toasts.texts()[0].toStdString();
    EXPECT_EQ(config().profiles.size(), 1u);
    EXPECT_EQ(config().profiles[0].id, kept[0].id);
  }
}

// Update Nodes through the import's own download against each way it fails: the user hears the
// true reason, "kept" only while earlier nodes are listed, and no failure leaves a new file.
TEST_F(Imports, EachFailureIsToldByItsKind) {
  DownloadOrchestrator orchestrator(clock, downloader, files, nullptr, ImportDownloadContext{});
  ImportEnvironment env = environment();
  env.downloadSubscription = [&orchestrator](QString url) {
    return orchestrator.downloadSubscription(url);
  };
  service = std::make_unique<ProfileImportService>(clock, env);
  notifier = std::make_unique<ProfileImportNotifier>(clock, *service, container);
  ASSERT_TRUE(runFast(notifier->importSubscription(urlA), clock));
  const std::vector<Profile> before = config().profiles;
  const std::set<std::string> stored = profileFiles();
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
  const QString deadUrl = QStringLiteral("http://127.0.0.1:%1/s?token=x").arg(closed.serverPort());
  closed.close();
  const QString missingUrl = QString::fromStdString(base) + QStringLiteral("/nowhere?token=x");
  std::string big = testbed::PanelServer::demoSubscriptionYaml();
  big.append(8192, '#');

  struct Case {
    const char* name;
    std::string body;  // what the panel serves (empty: its demo subscription)
    QString url;       // empty: the account's own link
    bool diskFull = false;
    std::int64_t maxBody = 0;  // the size cap, when not the usual one
    QString told;
  };
  const Case cases[] = {
      {"no space for the profile", "", "", true, 0,
       userMessage("impErrStorage", "Failed to save config, please check storage space")},
      {"no answer at the address", "", deadUrl, false, 0,
       userMessage("impErrNetwork",
                   "Network connection failed, please check your network settings")},
      {"the panel has no such link", "", missingUrl, false, 0,
       userMessage("impErrDownload", "Config download failed, please check the subscription link")},
      {"not a configuration", "proxies: [unclosed", "", false, 0,
       userMessage("impErrValidation", "Config format error, please contact your provider")},
      {"no usable nodes", "mixed-port: 7890\nproxies: []\nrules: []\n", "", false, 0,
       userMessage("impErrNoNodes",
                   "The subscription has no usable nodes. Please contact your provider.")},
      {"larger than the cap", big, "", false, 4096,
       userMessage("impErrTooLarge",
                   "The subscription is larger than this app accepts. Please contact your "
                   "provider.")},
  };
  test::ToastCapture toasts;
  for (const bool listed : {true, false}) {
    if (listed)
      listNodes();
    else
      setAppStateField(container, &AppState::groups, std::vector<Group>{});
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (listed ? ", nodes listed" : ", no node listed"));
      toasts.toasts.clear();
      panel.setSubscriptionYaml("a@example.com", c.body);
      SubscriptionSettings settings;
      if (c.maxBody > 0) settings.maxBodyBytes = c.maxBody;
      installSubscriptionSettings(settings);
      bool imported = true;
      {
        std::optional<test::FullDisk> full;
        if (c.diskFull) full.emplace(64);
        imported =
            runFast(notifier->importSubscription(c.url.isEmpty() ? urlA : c.url, true), clock);
      }
      installSubscriptionSettings({});
      EXPECT_FALSE(imported);
      EXPECT_EQ(notifier->state().message, c.told);
      const QString expected =
          listed ? userMessage("nodesNotUpdatedKept",
                               "The nodes could not be updated; the previous nodes are kept. {1}",
                               c.told)
                 : c.told;
      EXPECT_EQ(toasts.texts(), QStringList{expected});
      EXPECT_EQ(config().profiles, before);
      EXPECT_EQ(profileFiles(), stored);
    }
  }
}

// A failed core start keeps its class on the way to the import, behind whatever the failure
// gathers, and the core's own reason is read back from it without its log line's decoration.
TEST(ImportPieces, ACoreStartsRefusalKeepsItsClassAndReason) {
  struct Case {
    const char* what;
    std::exception_ptr failure;
    std::optional<QString> errClass;
    std::optional<QString> reason;
  };
  const QString logLine = QStringLiteral(
      R"(内核启动失败:time="2025-01-01T00:00:00Z" level=fatal msg="Parse config error: )"
      R"(rules[2] [DOMAIN-SUFFIX,example.com,Nowhere] error: proxy [Nowhere] not found")");
  const Case cases[] = {
      {"a content class",
       std::make_exception_ptr(CoreStartError(QStringLiteral("config_parse_error"), logLine)),
       QStringLiteral("config_parse_error"),
       QStringLiteral("Parse config error: rules[2] [DOMAIN-SUFFIX,example.com,Nowhere] error: "
                      "proxy [Nowhere] not found")},
      {"a plain line",
       std::make_exception_ptr(
           CoreStartError(QStringLiteral("duplicate_proxy_name"),
                          QStringLiteral("内核启动失败:proxy A is the duplicate name"))),
       QStringLiteral("duplicate_proxy_name"), QStringLiteral("proxy A is the duplicate name")},
      {"a quoted quote",
       std::make_exception_ptr(CoreStartError(
           QStringLiteral("unsupported_proxy_type"),
           QStringLiteral(R"(level=fatal msg="proxy \"x\" type y is not supported")"))),
       QStringLiteral("unsupported_proxy_type"),
       QStringLiteral(R"(proxy "x" type y is not supported)")},
      {"the core's own failure",
       std::make_exception_ptr(
           CoreStartError(QStringLiteral("port_bind_failed"),
                          QStringLiteral("内核启动失败:bind: address already in use"))),
       QStringLiteral("port_bind_failed"), std::nullopt},
      {"no class", std::make_exception_ptr(CoreStartError(std::nullopt, QStringLiteral("x"))),
       std::nullopt, std::nullopt},
      {"another failure", std::make_exception_ptr(std::runtime_error("boom")), std::nullopt,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString text = applyFailureText(c.failure);
    EXPECT_EQ(describeErrorClass(text), c.errClass);
    // The class and the reason survive the prefixes the import puts before the text.
    const QString wrapped =
        QStringLiteral("Exception: 添加配置失败: Exception: applyProfile 失败: ") + text;
    EXPECT_EQ(describeErrorClass(wrapped), c.errClass);
    EXPECT_EQ(coreContentRefusalReason(wrapped), c.reason);
  }
}

TEST(ImportPieces, ErrorClassOfCoreRefusals) {
  EXPECT_EQ(describeErrorClass(R"({"type":"error","errClass":"duplicate_proxy_name"})"),
            QStringLiteral("duplicate_proxy_name"));
  EXPECT_EQ(
      describeErrorClass(QStringLiteral("Exception: applyProfile 失败: "
                                        R"({"type":"error","errClass":"config_parse_error"})")),
      QStringLiteral("config_parse_error"));
  EXPECT_FALSE(describeErrorClass(R"({"type":"error","errClass":""})"));
  EXPECT_FALSE(describeErrorClass(QStringLiteral("plain text")));
}

TEST_F(Imports, AddressOnAWithdrawnOriginAsksThePanelForANewOne) {
  PreferencesStore prefs(SharedPreferences::load(tempPath("prefs.json")));
  const QString origin = *subscriptionOrigin(urlA);
  QStringList origins{origin};
  std::optional<QString> panelAnswer;
  ImportEnvironment env = environment();
  env.customOrigins = [&origins] { return origins; };
  env.prefs = &prefs;
  env.fetchSubscribeUrl = [&panelAnswer]() -> QCoro::Task<QString> {
    if (!panelAnswer) throw std::runtime_error("panel unreachable");
    co_return QString(*panelAnswer);
  };
  service = std::make_unique<ProfileImportService>(clock, env);
  auto run = [this](const QString& url) {
    return runFast(service->runSubscriptionImport(
                       url, [] { return false; }, [](ImportStatus, const QString&) {}),
                   clock);
  };
  EXPECT_TRUE(run(urlA).success);  // the origin is now known as a custom one
  ASSERT_EQ(config().profiles.size(), 1u);
  const auto kept = config().profiles;
  const std::size_t requests = subscribeRequests();

  // The remote configuration drops the origin: the address is not imported while the panel
  // gives no address elsewhere (no answer, or one on the withdrawn origin too).
  origins = {};
  const QString onLocalhost =
      QString(urlB).replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
  for (const std::optional<QString>& answer :
       {std::optional<QString>(), std::optional<QString>(urlB)}) {
    panelAnswer = answer;
    const ImportResult r = run(urlA);
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.message,
              QStringLiteral("Can't reach the server, please check your network and retry"));
    EXPECT_EQ(config().profiles, kept);
    EXPECT_EQ(subscribeRequests(), requests);
  }
  // An address on another origin is taken instead.
  panelAnswer = onLocalhost;
  EXPECT_TRUE(run(urlA).success);
  ASSERT_EQ(config().profiles.size(), 1u);
  EXPECT_EQ(config().profiles[0].url, onLocalhost.toStdString());
}

}  // namespace
}  // namespace vusk
