// The end of a session against the stand-in panel (both flavours) and the stand-in core through
// the app controller: a logout while connected with an undeletable core cache, a logout with no
// initialised SDK, an expiry that keeps the known account's connection, the deferred clean-up
// for another account, a failing step that does not stop the others, and the pieces around it
// (the wipe marker, the stored account, the chain transforms, the logout dialog's action).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "controller_import_rig.h"
#include "core/app_controller.h"
#include "core/proxy_chain_notifier.h"
#include "core/user_core_launcher.h"
#include "core_config/veltra_nodes.h"
#include "core_config/yaml_reader.h"
#include "foundation/shared_preferences.h"
#include "foundation/toasts.h"
#include "models/config_document.h"
#include "net/download_backoff.h"
#include "panel/account_holders.h"
#include "panel/board_sdk.h"
#include "panel/token_manager.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/account/controller_apply_hook.h"
#include "panel_api/account/logout_steps.h"
#include "panel_api/account/session_end.h"
#include "panel_api/account/token_expiry.h"
#include "panel_api/commerce/load_state.h"
#include "panel_api/commerce/payment_state.h"
#include "panel_api/user_centre/notices.h"
#include "panel_api/user_centre/user_centre_deps.h"
#include "platform/credential_store.h"
#include "real_core_rig.h"
#include "state/app_holders.h"
#include "subscription/download_orchestration.h"
#include "subscription/logged_out_bootstrap.h"
#include "subscription/node_change_watcher.h"
#include "subscription/profile_files.h"
#include "subscription/subscribe_url_pool.h"
#include "subscription/subscription_downloader.h"
#include "subscription/subscription_guard_service.h"
#include "subscription/subscription_origins.h"
#include "subscription/subscription_settings.h"
#include "support/await.h"
#include "support/log_capture.h"
#include "support/qml_scene.h"
#include "support/temp_root.h"
#include "testbed/panel/panel_server.h"

namespace vusk::panel_api {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testbed::Flavour;

const std::string kEmail = "ada@example.com";
// The account state and the preferences take the address as a QString, the panel and the domain
// types as a std::string.
const QString kQEmail = QString::fromStdString(kEmail);
// Shared by the chain store and the device store, and by the second device store that
// storedDevices() opens, which must read what the first one wrote.
const std::string kChainKey = "0123456789abcdef";
// Belongs to the profile without a URL. That is what sets the user's own profile apart from a
// subscription when a logout clears the list.
const std::string kLocalProfileId = "1600000000000";

// The remembered credentials of the sign-in page, which a session end leaves alone.
constexpr const char* kSavedEmail = "xboard_saved_email";
constexpr const char* kRememberPassword = "xboard_remember_password";
constexpr const char* kSavedPasswordSecure = "xboard_saved_password_v2";
constexpr const char* kPasswordCopy = "xboard_pwd_obf_v1";

// The machine's file system, except that the core holds "cache.db" open while `locked`.
class LockedCacheFiles final : public SessionFiles {
 public:
  bool exists(const fs::path& p) override { return local.exists(p); }
  void removeFile(const fs::path& p) override {
    // Matches by file name in whatever directory, and throws before the real removal, so the file
    // is still on the disk afterwards.
    if (locked && p.filename() == "cache.db") throw std::runtime_error("cache.db is in use");
    local.removeFile(p);
  }
  void removeTree(const fs::path& p) override { local.removeTree(p); }
  // Holds for the whole test. It binds the session end alone: applyPendingCoreWipe() is handed
  // just a directory and deletes without asking this object.
  bool locked = true;
  LocalSessionFiles local;
};

// An import's way to the core whose logout removal fails (the others pass on to the real hook).
class FailingLogoutHook final : public CoreApplyHook {
 public:
  // Wraps the real hook, so the one thing that differs from a normal logout is the failing
  // removal.
  explicit FailingLogoutHook(CoreApplyHook& inner) : inner_(inner) {}
  QCoro::Task<void> applyProfileNow(bool silent) override { return inner_.applyProfileNow(silent); }
  int groupCount() override { return inner_.groupCount(); }
  void deleteProfileData(const std::string& id) override { inner_.deleteProfileData(id); }
  QCoro::Task<void> clearSubscriptionOnLogout(const std::string& id) override {
    // Noted before the throw, so the list tells how many profiles the session end tried.
    asked.push_back(id);
    // The co_return after the throw makes this a coroutine. The error is therefore kept in the
    // task and raised where the session end awaits it, not at the call.
    throw std::runtime_error("profile list is locked");
    co_return;
  }
  QCoro::Task<void> clearCoreAfterCancelledImport() override {
    return inner_.clearCoreAfterCancelledImport();
  }
  std::vector<std::string> asked;

 private:
  CoreApplyHook& inner_;
};

// Runs the session end over the real app controller and a panel of the flavour given as the test
// parameter. The helpers below fill an account step by step, so a test can leave out the part it
// is about, such as the SDK or the connection.
class SessionEndTest : public ControllerImportRig, public ::testing::WithParamInterface<Flavour> {
 protected:
  void SetUp() override {
    // The flavour and the account are set before the rig starts and before a test signs in or
    // imports.
    panel.setFlavour(GetParam());
    listener = panel.addHttp("a", "127.0.0.1");
    panel.addUser({.email = kEmail, .password = "secret-pass"});

    // Comes before the parts below, which take what the rig provides: the importer here, the
    // controller, the hook and the bootstrap in makeSessionEnd().
    startImportRig();

    board::SdkProviderDeps d;
    d.sdk = board::BoardSdkDeps{&systemClock(), &creds, &prefs, &backoff};
    provider = std::make_unique<board::BoardSdkProvider>(d);
    guard = std::make_unique<SubscriptionGuardService>(clock, fakes.importer);
    pool = std::make_unique<SubscribeUrlPool>(
        clock, prefs, [this]() -> QCoro::Task<QString> { co_return subscribeUrl(); });
    chainStore = std::make_unique<ProxyChainStore>(
        support() / "proxy_chains.bin", []() -> QCoro::Task<std::string> { co_return kChainKey; });
    // Works on the store created just above, which has to outlive it; the member order sees to
    // that.
    chains = std::make_unique<ProxyChainNotifier>(*chainStore, ProxyChainNotifier::Hooks{});
    devices = std::make_unique<VeltraDeviceStore>(
        creds, support(), []() -> QCoro::Task<std::string> { co_return kChainKey; }, clock);
    // Built last, because it is handed plain pointers to the parts created above.
    sessionEnd = makeSessionEnd(hook.get());
  }

  void TearDown() override {
    // Waits for work the session end started without awaiting it, such as clearing the device
    // identity, while the stores it uses still exist. The check covers a SetUp that failed before
    // the object was made.
    if (sessionEnd) test::awaitTask(sessionEnd->startedWork().settled(), 20s);
    // The profile-file removals run on threads and report back through the event loop.
    vusk::test::settle(200);
    // Goes before the rig is stopped, since it points to the rig's controller and hook.
    sessionEnd.reset();
    // boardSdk() is shared by the whole test program. Left initialised, it would spoil the test
    // that needs a logout without an SDK.
    if (board::boardSdk().isInitialized()) board::boardSdk().releaseBoardSdkResources(false);
    stopImportRig();
    // The panel stops last, after its possible callers, the SDK and the rig, are gone.
    panel.stop();
  }

  // The hook to the core is a parameter so that a test can put in a failing one; the other parts
  // are the same in both cases. The pointers stay owned by the fixture and its rig.
  std::unique_ptr<SessionEndImpl> makeSessionEnd(CoreApplyHook* core) {
    SessionEndImpl::Parts p;
    p.container = &container;
    p.prefs = &prefs;
    p.credentials = &creds;
    p.sdk = &board::boardSdk();
    p.sdkProvider = provider.get();
    p.controller = controller.get();
    p.core = core;
    p.guard = guard.get();
    p.urlPool = pool.get();
    p.bootstrap = bootstrap.get();
    p.chains = chains.get();
    p.devices = devices.get();
    p.supportDir = support();
    p.files = &lockedFiles;
    // Counts the calls instead of clearing something, so a test can tell that the step ran exactly
    // once.
    p.clearRacingCache = [this]() -> QCoro::Task<void> {
      ++racingCacheClears;
      co_return;
    };
    // Stops the core through the rig's real handler, which is why a test can check coreRunning
    // afterwards.
    p.stopCore = [this]() -> QCoro::Task<void> { co_await handler->stopCore(); };
    return std::make_unique<SessionEndImpl>(std::move(p));
  }

  fs::path support() const { return tempPath("support"); }
  QString subscribeUrl() {
    return QString::fromStdString(panel.subscribeUrl(kEmail, listener.baseUrl()));
  }
  // Empty when the key is absent, which is not the same as a stored empty string.
  std::optional<QString> pref(const char* key) {
    return shared->getString(QString::fromLatin1(key));
  }
  bool hasPref(const char* key) { return shared->contains(QString::fromLatin1(key)); }
  std::optional<std::string> secure(const char* key) { return creds.read(key); }
  // Without arguments this is a plain logout. The wait is long because a connected session brings
  // down the core as well.
  void end(EndSessionOptions options = {}) {
    test::awaitTask(sessionEnd->endSession(options), 60s);
  }

  // The SDK on the stand-in panel with the account's token in secure storage, and a fallback
  // copy in the preferences as a failed secure write would have left it.
  void signIn() {
    board::BoardSdkDeps deps{.clock = &systemClock(), .credentials = &creds, .prefs = &prefs};
    // The flavour has to match the one the panel was given in SetUp, so both are taken from the
    // test parameter.
    test::awaitTask(board::boardSdk().initializeBoardSdk(
        QString::fromStdString(listener.baseUrl()), QStringLiteral("/api/v1"), {}, {}, {},
        GetParam() == Flavour::V2Board ? QStringLiteral("v2board") : QStringLiteral("xboard"),
        deps));
    // Initialising the SDK and storing the token are kept apart so that a test can have the token
    // without an SDK.
    storeTokenOnly();
  }
  void storeTokenOnly() {
    creds.write(board::kTokenKey, panel.issueAuth(kEmail));
    // The same key as in the credential store. A session end that cleared just one of the two
    // places would leave a token behind.
    shared->setString(QString::fromLatin1(board::kTokenKey), QStringLiteral("obf:c29tZQ=="));
  }

  // Everything a signed-in session leaves in the stores and holders.
  void fillAccount() {
    // The account is put in three places, the notifier's state, the providers and the stored keys,
    // because the session end has to empty them separately.
    notifier().publish({.isAuthenticated = true, .email = kQEmail});
    DomainUser user;
    user.email = kEmail;
    DomainSubscription subscription;
    subscription.subscribeUrl = subscribeUrl().toStdString();
    subscription.email = kEmail;
    container.holder(board::domainUserProvider).set(user);
    container.holder(board::domainSubscriptionProvider).set(subscription);
    BoardUserStore& store = notifier().userStore();
    test::awaitTask(store.saveStoreString(QString::fromLatin1(accountkey::kUserEmail), kQEmail));
    test::awaitTask(store.saveDomainUser(user));
    test::awaitTask(store.saveDomainSubscription(subscription));
    // Both lists get an entry: a key that was not set would pass the later check for its absence
    // without being cleared.
    for (const char* key : {sessionkey::kDismissedNoticeIds, sessionkey::kPopupDismissedNoticeIds})
      shared->setStringList(QString::fromLatin1(key), {QStringLiteral("7")});
    shared->setString(QString::fromLatin1(sessionkey::kNoticeAutopopupSuppressedDate),
                      QStringLiteral("2024-05-06"));
    shared->setString(QString::fromLatin1(sessionkey::kRacingCache), QStringLiteral("{}"));
    shared->setString(QString::fromLatin1(kSubscribeUrlPoolKey), QStringLiteral("{\"urls\":[]}"));
    // Fills the pool in memory too; removing the stored key alone would leave these URLs in use.
    pool->seedSubscribePool(subscribeUrl());

    // The sign-in page's four values, two of them holding the password, are set next to the
    // account's own to show that a logout tells them apart.
    shared->setString(QString::fromLatin1(kSavedEmail), kQEmail);
    shared->setBool(QString::fromLatin1(kRememberPassword), true);
    shared->setString(QString::fromLatin1(kPasswordCopy), QStringLiteral("obf:c2VjcmV0"));
    creds.write(kSavedPasswordSecure, "secret-pass");

    guard->startSubscriptionGuard();
    // A blocking status is set besides the running guard, since stopping the guard and forgetting
    // its last status are checked separately.
    guard->setLastBlockingStatus(SubscriptionStatusType::expired);
    // The commerce holders get values that differ from their defaults, so a comparison with
    // LoadState{} or CheckoutState{} proves a reset.
    container.holder(planLoadStateProvider)
        .set(LoadState{.message = QStringLiteral("old"), .loadedAt = clock.now()});
    container.holder(orderOperationStateProvider).set(LoadState{.isLoading = true});
    container.holder(pendingOrdersProvider).set({DomainOrder{.tradeNo = "T1"}});
    container.holder(paymentMethodsStateProvider).set({DomainPaymentMethod{.id = 1}});
    container.holder(checkoutStateProvider)
        .set(CheckoutState{.inFlight = true, .tradeNo = QStringLiteral("T1")});
    // A count left over from this account would otherwise be carried into the next session; the
    // logout test expects it back at 0.
    container.read(board::nodeChangeWatcher)->setNodeFailureRepullCount(2);
  }

  // The account's subscription imported through the app controller (the core runs it), and a
  // local profile of the user's own with choices and figures.
  void importSubscriptionAndAddLocal() {
    auto importer = container.read(board::profileImportProvider).notifier;
    // A failed ASSERT leaves just this helper, not the test that called it, so later failures in
    // the same test may stem from here.
    ASSERT_TRUE(test::awaitTask(importer->importSubscription(subscribeUrl()), 60s));
    ASSERT_TRUE(handler->runState().coreRunning);
    updateAppConfig(container, [](const Config& c) {
      Config next = c;
      Profile local;
      local.id = kLocalProfileId;
      local.label = "mine";
      // The node choice, the traffic figures and the update date come from a subscription and go
      // at logout; the label and the override switch are the user's own and stay.
      local.selectedMap = {{"Proxy", "n1"}};
      local.subscriptionInfo = SubscriptionInfo{.upload = 1, .download = 2, .total = 3};
      local.lastUpdateDate = QDateTime::fromSecsSinceEpoch(1'700'000'000);
      local.overrideData.enable = true;
      // Appended without changing the current id, so the imported profile is the current one and
      // the logout has to pick another.
      next.profiles.push_back(local);
      return next;
    });
  }

  void connect() {
    test::awaitTask(controller->updateStatus(true), 40s);
    ASSERT_TRUE(session->connected()) << toasts.firstText();
    // The run time is the app's own sign of a session, checked here so that its absence after the
    // end means something.
    ASSERT_TRUE(container.read(holders::runTimeProvider));
  }

  // Two chains with both ends and labels, saved.
  void chooseChains() {
    ProxyChainConfig config;
    // The second chain has an entry but no exit, so the clearing also meets a chain with one end
    // open.
    config.chains = {ProxyChainSpec{.entry = "n0", .exit = "n1", .label = "work", .seq = 1},
                     ProxyChainSpec{.entry = "n2", .label = "home", .seq = 2}};
    // Chooses the second chain. The index must stay valid after a logout, which it does because
    // chains are emptied and not removed.
    config.current = 1;
    test::awaitTask(chains->setChainStateAndSave(config));
  }

  void writeNodeAndCoreFiles() {
    // The directories come first, since an ofstream does not create missing parents and would fail
    // without a word.
    fs::create_directories(support() / "profiles" / "providers" / "_shared" / "proxies");
    fs::create_directories(support() / "proxies");
    fs::create_directories(support() / "cache");
    for (const fs::path& f :
         {support() / "veltra-profile.json", support() / "veltra-profile.json.meta",
          support() / "veltra-device.key", support() / "veltra-device.key.tmp",
          support() / "running_config.yaml", support() / "cache.db",
          support() / "profiles" / "providers" / "_shared" / "proxies" / "p.yaml",
          support() / "proxies" / "a", support() / "cache" / "b"})
      std::ofstream(f) << "x";
    // A current device, a device list and a ticket: a logout keeps the list and drops the other
    // two.
    test::awaitTask(devices->saveVeltraDevices(
        Json::parse(R"({"current": {"id": "d1"}, "devices": {"d1": {}}, "ticket": "t"})")));
  }

  // Opens a second store on the same credentials and directory, so the answer comes from what was
  // saved and not from something the first store remembers.
  std::optional<Json> storedDevices() {
    VeltraDeviceStore again(
        creds, support(), []() -> QCoro::Task<std::string> { co_return kChainKey; }, clock);
    return test::awaitTask(again.loadVeltraDevices());
  }
  // Empty both for a missing marker and for one without content; tests that care about the
  // difference ask for the file itself.
  QString wipeMarker() {
    QFile f(QString::fromStdString((support() / kPendingCoreWipeFile).string()));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
  }
  ProxyChainConfig storedChains() { return test::awaitTask(chains->loadProxyChain()); }

  testbed::PanelServer panel;
  testbed::ListenerInfo listener;
  VirtualClock clock{QDateTime::currentDateTimeUtc()};
  // Wraps the preferences held by the rig, a base class and so constructed before this member.
  // Tests read the same preferences directly through shared.
  PreferencesStore prefs{shared};
  std::unique_ptr<board::BoardSdkProvider> provider;
  std::unique_ptr<SubscriptionGuardService> guard;
  std::unique_ptr<SubscribeUrlPool> pool;
  std::unique_ptr<ProxyChainStore> chainStore;
  std::unique_ptr<ProxyChainNotifier> chains;
  std::unique_ptr<VeltraDeviceStore> devices;
  LockedCacheFiles lockedFiles;
  int racingCacheClears = 0;
  // Declared after the parts it points to, so it would be destroyed before them even without the
  // reset in TearDown.
  std::unique_ptr<SessionEndImpl> sessionEnd;

  // The session's notices notifier (built over the user centre's wiring).
  std::shared_ptr<NoticesNotifier> noticesOfSession() {
    // The dependencies are overridden before the notifier is read, because reading it builds it.
    // The stubs below return at once, so no SDK or account refresh is waited for.
    container.overrideValue(
        userCentreDepsProvider,
        UserCentreDeps{
            .sdk = &noSdkWait, .refresher = &noRefresh, .prefs = &prefs, .clock = &clock});
    return container.read(noticesNotifierProvider);
  }
  struct NoSdkWait final : SdkReadiness {
    QCoro::Task<void> ensureSdkReady(board::SdkReadyLogTexts) override { co_return; }
    QCoro::Task<void> waitForSdkReady() override { co_return; }
  } noSdkWait;
  struct NoRefresh final : AccountRefresher {
    QCoro::Task<void> refreshAccountData(RefreshFlags) override { co_return; }
  } noRefresh;
};

TEST_P(SessionEndTest, LogoutWhileConnectedLeavesNothingOfTheAccount) {
  // The order matters: the import needs the panel account, the connection needs the imported
  // profile, and the files are written last, when the core is already running.
  signIn();
  importSubscriptionAndAddLocal();
  fillAccount();
  connect();
  chooseChains();
  writeNodeAndCoreFiles();
  const std::string urlProfileId = *container.read(holders::configHolder).currentProfileId;
  // The path is taken now, since the profile is no longer in the configuration after the logout.
  const fs::path urlProfileFile = files.profileFilePath(QString::fromStdString(urlProfileId));
  ASSERT_TRUE(fs::exists(urlProfileFile));
  const std::uint64_t generation = notifier().sessionGeneration();
  const int builds = provider->buildCount();
  // Taken after the import and the connection, whose requests are in the log already; a later
  // increase would come from the logout.
  const std::size_t panelRequests = panel.log().size();
  // Holding the old notifier keeps its address in use, so a different pointer afterwards proves
  // that a new one was built.
  const std::shared_ptr<NoticesNotifier> notices = noticesOfSession();
  // Starts here so that messages from the preparation do not enter the counts.
  test::LogCapture logs;

  end();

  // The connection came down first; nothing was sent to the panel.
  EXPECT_FALSE(session->connected());
  EXPECT_FALSE(container.read(holders::runTimeProvider));
  EXPECT_EQ(logs.count(QStringLiteral("登出前断开连接")), 1);
  // Holds although the SDK is initialised: endSession() works locally, and telling the panel is
  // left to signOutAtPanel().
  EXPECT_EQ(panel.log().size(), panelRequests);

  // The token, in both places, and the SDK built for it.
  EXPECT_FALSE(secure(board::kTokenKey));
  EXPECT_FALSE(hasPref(board::kTokenKey));
  EXPECT_FALSE(board::boardSdk().isInitialized());
  // More builds than before mean that the provider was made to build again and does not hand out
  // the SDK of the ended session.
  EXPECT_GT(provider->buildCount(), builds);

  // The stored account, the URL pool, the notices, the racing cache.
  for (const char* key :
       {accountkey::kUserEmail, accountkey::kDomainUser, accountkey::kDomainSubscription,
        accountkey::kDeferredCleanupEmail, kSubscribeUrlPoolKey, sessionkey::kDismissedNoticeIds,
        sessionkey::kPopupDismissedNoticeIds, sessionkey::kNoticeAutopopupSuppressedDate,
        sessionkey::kRacingCache})
    EXPECT_FALSE(hasPref(key)) << key;
  EXPECT_TRUE(pool->urls().isEmpty());
  EXPECT_EQ(racingCacheClears, 1);
  EXPECT_NE(container.read(noticesNotifierProvider), notices) << "the notices load anew";

  // The subscription profile and its file went; the local profile stays without its choices.
  const Config config = container.read(holders::configHolder);
  ASSERT_EQ(config.profiles.size(), 1u);
  const Profile& local = config.profiles[0];
  EXPECT_EQ(local.id, kLocalProfileId);
  EXPECT_EQ(local.label, std::optional<std::string>("mine"));
  EXPECT_TRUE(local.selectedMap.empty());
  EXPECT_FALSE(local.subscriptionInfo);
  EXPECT_FALSE(local.lastUpdateDate);
  EXPECT_TRUE(local.overrideData.enable);
  // The current id named the removed subscription, so the session end has to move it to a profile
  // that still exists.
  EXPECT_EQ(config.currentProfileId, std::optional<std::string>(kLocalProfileId));
  // The removal runs on another thread and may finish after endSession() has returned, hence the
  // wait of up to five seconds.
  EXPECT_TRUE(test::waitFor([&] { return !fs::exists(urlProfileFile); }, 5000));
  // The settings document was saved as it stands now.
  const auto savedText = test::awaitTask(prefs.loadConfigText());
  // Read back from the store: a change made in memory alone would bring the subscription back at
  // the next start.
  ASSERT_TRUE(savedText);
  const Config saved = configFromDocument(QJsonDocument::fromJson(savedText->toUtf8()).object());
  ASSERT_EQ(saved.profiles.size(), 1u);
  EXPECT_EQ(saved.profiles[0].id, kLocalProfileId);

  // The core's memory of the account.
  EXPECT_TRUE(container.read(holders::groupsProvider).empty());
  EXPECT_TRUE(container.read(holders::delayDataSourceProvider).empty());

  // The chains keep their labels and order, not their ends, in memory and in the store.
  for (const ProxyChainConfig& c : {chains->state(), storedChains()}) {
    // Checked on the notifier's state and on a fresh load, since clearing just one would let the
    // old ends return from the other.
    ASSERT_EQ(c.chains.size(), 2u);
    EXPECT_EQ(c.chains[0], (ProxyChainSpec{.label = "work", .seq = 1}));
    EXPECT_EQ(c.chains[1], (ProxyChainSpec{.label = "home", .seq = 2}));
    EXPECT_EQ(c.current, 1);
  }

  // The node files and the core's files; the locked cache waits for the core's next start.
  for (const char* name : {"veltra-profile.json", "veltra-profile.json.meta", "veltra-device.key",
                           "veltra-device.key.tmp", "running_config.yaml", "proxies", "cache"})
    EXPECT_FALSE(fs::exists(support() / name)) << name;
  EXPECT_FALSE(fs::exists(support() / "profiles" / "providers" / "_shared" / "proxies"));
  EXPECT_TRUE(fs::exists(support() / "cache.db"));
  // One line for the one file that could not be deleted. running_config.yaml was removed directly
  // and is therefore not listed.
  EXPECT_EQ(wipeMarker(), QStringLiteral("cache.db\n"));
  EXPECT_EQ(logs.count(QStringLiteral("清理 cache.db 失败,留到内核下次启动前再删: ")), 1);

  // The device identity keeps its devices only.
  test::awaitTask(sessionEnd->startedWork().settled(), 10s);
  // Read after the started work has settled, because endSession() does not wait for the device
  // store. The ticket is gone and the current device is null.
  EXPECT_EQ(storedDevices(), Json::parse(R"({"current": null, "devices": {"d1": {}}})"));

  // The account itself.
  const AccountState& state = notifier().state();
  EXPECT_FALSE(state.isAuthenticated);
  EXPECT_FALSE(state.email);
  EXPECT_FALSE(state.user || state.subscription || state.errorMessage || state.errorDetail);
  // The counter moves on with a session end; the deferred clean-up further down must leave it
  // alone.
  EXPECT_GT(notifier().sessionGeneration(), generation);
  EXPECT_FALSE(container.read(board::domainUserProvider));
  EXPECT_FALSE(container.read(board::domainSubscriptionProvider));
  EXPECT_FALSE(guard->running());
  EXPECT_FALSE(guard->lastBlockingStatus());
  EXPECT_EQ(container.read(board::nodeChangeWatcher)->nodeFailureRepullCount(), 0);
  EXPECT_EQ(container.read(planLoadStateProvider), LoadState{});
  EXPECT_EQ(container.read(orderOperationStateProvider), LoadState{});
  EXPECT_TRUE(container.read(pendingOrdersProvider).empty());
  EXPECT_TRUE(container.read(paymentMethodsProvider).empty());
  EXPECT_EQ(container.read(checkoutStateProvider), CheckoutState{});
  EXPECT_EQ(logs.count(QStringLiteral("登出完成，所有账户数据已清除")), 1);

  // What the sign-in page remembers stays.
  EXPECT_EQ(pref(kSavedEmail), kQEmail);
  EXPECT_TRUE(shared->getBool(QString::fromLatin1(kRememberPassword)).value_or(false));
  EXPECT_EQ(pref(kPasswordCopy), QStringLiteral("obf:c2VjcmV0"));
  EXPECT_EQ(secure(kSavedPasswordSecure), std::optional<std::string>("secret-pass"));

  // A second logout (the SDK is gone now) lists the locked cache no second time; once the core
  // lets go, its next start deletes it and the marker.
  logs.clear();
  // Finds the account already gone and the SDK released, so this also shows that ending a session
  // twice does no harm to what is left.
  end();
  EXPECT_EQ(logs.count(QStringLiteral("logout: SDK 未初始化,跳过服务端登出,只清本地")), 1);
  EXPECT_EQ(wipeMarker(), QStringLiteral("cache.db\n"));
  // Stands for the core's next start. It deletes the file itself, outside the test's lock, and
  // removes the marker once nothing is left to delete.
  applyPendingCoreWipe(QString::fromStdString(support().string()));
  EXPECT_FALSE(fs::exists(support() / "cache.db"));
  EXPECT_FALSE(fs::exists(support() / kPendingCoreWipeFile));
}

TEST_P(SessionEndTest, WithoutAnInitialisedSdkTheLocalCleanUpStillRuns) {
  // The token without the SDK: the state of an app whose logout comes before the SDK was
  // initialised.
  storeTokenOnly();
  fillAccount();
  Profile p;
  p.id = "1700000000009";
  // The URL is what makes this profile a subscription; the one below has none and has to survive.
  p.url = subscribeUrl().toStdString();
  test::awaitTask(files.writeProfileFileText(
      files.profileFileFor(p),
      QString::fromStdString(testbed::PanelServer::demoSubscriptionYaml())));
  Profile local;
  local.id = kLocalProfileId;
  local.selectedMap = {{"Proxy", "n1"}};
  updateAppConfig(container, [&](const Config& c) {
    Config next = c;
    next.profiles = {local, p};
    // The local profile is current already, so the logout must leave the id as it is while it
    // removes the other profile.
    next.currentProfileId = local.id;
    return next;
  });
  // Compared at the end: with no connection up, the session end must not count as a wish of the
  // user to disconnect.
  const std::uint64_t intents = intent.intentCounter;
  const std::size_t panelRequests = panel.log().size();
  test::LogCapture logs;

  end();

  EXPECT_EQ(logs.count(QStringLiteral("logout: SDK 未初始化,跳过服务端登出,只清本地")), 1);
  EXPECT_FALSE(secure(board::kTokenKey));
  EXPECT_FALSE(hasPref(board::kTokenKey));
  EXPECT_FALSE(hasPref(accountkey::kDomainUser));
  EXPECT_FALSE(hasPref(kSubscribeUrlPoolKey));
  const std::vector<Profile> left = container.read(holders::profilesProvider);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].id, kLocalProfileId);
  // The node choice goes from the local profile too, as it names a node of the ended account's
  // subscription.
  EXPECT_TRUE(left[0].selectedMap.empty());
  EXPECT_EQ(container.read(holders::currentProfileIdProvider),
            std::optional<std::string>(kLocalProfileId));
  EXPECT_FALSE(notifier().state().isAuthenticated);
  EXPECT_EQ(panel.log().size(), panelRequests);
  // Disconnected: no disconnect is asked for.
  EXPECT_EQ(logs.count(QStringLiteral("登出前断开连接")), 0);
  EXPECT_EQ(intent.intentCounter, intents);
}

TEST_P(SessionEndTest, AnExpiryOfAKnownAccountEndsTheConnectionAndKeepsItsFiles) {
  signIn();
  importSubscriptionAndAddLocal();
  fillAccount();
  connect();
  chooseChains();
  writeNodeAndCoreFiles();
  // Copies taken before the end, so the comparison below is with the old values and not with the
  // live holder.
  const std::vector<Profile> profilesBefore = container.read(holders::profilesProvider);
  const ProxyChainConfig chainsBefore = chains->state();
  const std::shared_ptr<NoticesNotifier> notices = noticesOfSession();
  test::LogCapture logs;

  // The state still has the account's e-mail, and that turns the expiry into an end that keeps the
  // subscription.
  end({.expired = true});

  // Ended as a logout ends it: no connection, and no core forwarding the account's nodes.
  EXPECT_FALSE(session->connected());
  EXPECT_FALSE(container.read(holders::runTimeProvider));
  // Checked apart from the connection: a core left running could go on forwarding through the
  // account's nodes after the system proxy is off.
  EXPECT_FALSE(handler->runState().coreRunning);
  EXPECT_EQ(logs.count(QStringLiteral("登出前断开连接")), 1);
  // Kept: the profiles, the node files, the notices, the chain selections.
  const std::vector<Profile> profilesAfter = container.read(holders::profilesProvider);
  ASSERT_EQ(profilesAfter.size(), profilesBefore.size());
  // Compares the JSON form, so order and saved fields must match, among them the choices and
  // figures that a logout clears.
  for (std::size_t i = 0; i < profilesAfter.size(); ++i)
    EXPECT_EQ(toJson(profilesAfter[i]), toJson(profilesBefore[i]));
  for (const char* name : {"veltra-profile.json", "veltra-device.key", "running_config.yaml",
                           "cache.db", "proxies", "cache"})
    EXPECT_TRUE(fs::exists(support() / name)) << name;
  // No marker, because in this mode the core's files are not touched and the locked cache is not
  // even tried.
  EXPECT_FALSE(fs::exists(support() / kPendingCoreWipeFile));
  EXPECT_EQ(chains->state(), chainsBefore);
  EXPECT_EQ(storedChains(), chainsBefore);
  EXPECT_TRUE(hasPref(sessionkey::kDismissedNoticeIds));
  EXPECT_EQ(container.read(noticesNotifierProvider), notices);
  EXPECT_FALSE(container.read(holders::groupsProvider).empty());
  // Remembers whose leftovers were kept, so that the clean-up can be made up for when another
  // account signs in.
  EXPECT_EQ(pref(accountkey::kDeferredCleanupEmail), kQEmail);
  EXPECT_EQ(logs.count(QStringLiteral("登录已过期:结束会话并断开连接,订阅保留")), 1);
  EXPECT_EQ(logs.count(QStringLiteral("会话已结束(订阅保留)")), 1);

  // Gone all the same: the token, the stored account, the racing cache, the URL pool.
  EXPECT_FALSE(secure(board::kTokenKey));
  EXPECT_FALSE(hasPref(board::kTokenKey));
  // These keys go in both modes. The notice keys are not in this list, since an expiry keeps them.
  for (const char* key :
       {accountkey::kUserEmail, accountkey::kDomainUser, accountkey::kDomainSubscription,
        sessionkey::kRacingCache, kSubscribeUrlPoolKey})
    EXPECT_FALSE(hasPref(key)) << key;
  const AccountState& state = notifier().state();
  EXPECT_FALSE(state.isAuthenticated);
  EXPECT_FALSE(state.email);
  EXPECT_EQ(
      state.errorMessage,
      std::optional<QString>(QStringLiteral("Login credentials expired, please sign in again")));
  EXPECT_FALSE(guard->running());
  EXPECT_EQ(pref(kSavedEmail), kQEmail);
}

// Stands in for the dialog and the router. The dialog counts as shown until it is closed, and the
// routes are kept to check that there was exactly one.
struct LoginRoute final : ReloginNavigation {
  bool shown = true;
  std::vector<QString> routes;
  bool tokenDialogShown() const override { return shown; }
  void closeTokenDialog() override { shown = false; }
  void clearTokenDialogRequested() override {}
  bool rootMounted() const override { return true; }
  void routeTo(const QString& location) override { routes.push_back(location); }
};

// The whole road of a refused token: the panel refuses an authenticated read, the auth step
// clears the token and raises the event, the expiry handler ends the session once in keep mode;
// the token-expired dialog's button afterwards finds the session ended and only routes to the
// sign-in page, so the kept profiles stay; the connection ended with the session.
TEST_P(SessionEndTest, ARefusedTokenEndsTheSessionOnceAndTheDialogButtonKeepsWhatItKept) {
  signIn();
  importSubscriptionAndAddLocal();
  fillAccount();
  connect();
  auto expiry = std::make_shared<TokenExpiry>(*sessionEnd);
  // The handler is put where the refused token's event finds it; the test itself does not call
  // endSession().
  container.holder(tokenExpiryHandlerProvider).set(expiry);
  const std::vector<Profile> profilesBefore = container.read(holders::profilesProvider);
  test::LogCapture logs;

  panel.setFault("/user/info", testbed::Fault::json(401, "token expired"));
  try {
    // The refused read may throw. Its result does not matter here, just the event it raises on the
    // way.
    test::awaitTask(board::boardSdk().httpService()->getJson(QStringLiteral("/user/info")), 20s);
  } catch (const std::exception&) {
  }
  // The handler ends the session in work of its own, so the test waits for it before it goes on to
  // the dialog.
  test::awaitTask(expiry->startedWork().settled(), 60s);
  notifier().markTokenExpired();  // the background validation's marker of the same refusal

  LoginRoute nav;
  // The session has ended by now, so the button must take the short way: close the dialog and
  // route to the sign-in page.
  test::awaitTask(confirmReloginDialog(nav, *expiry, container.read(accountProvider).notifier),
                  60s);
  test::awaitTask(expiry->startedWork().settled(), 60s);

  // One message for three signs of the same refusal: the failed read, the marker and the button.
  EXPECT_EQ(logs.count(QStringLiteral("登录已过期:结束会话并断开连接,订阅保留")), 1);
  EXPECT_EQ(nav.routes, std::vector<QString>{kLoginRoute});
  EXPECT_FALSE(notifier().state().isAuthenticated);
  EXPECT_FALSE(secure(board::kTokenKey));
  EXPECT_FALSE(session->connected());
  EXPECT_FALSE(handler->runState().coreRunning);
  // A second end without the keeping mode would have removed the imported profile, since the state
  // no longer has an e-mail.
  EXPECT_EQ(container.read(holders::profilesProvider).size(), profilesBefore.size());
  EXPECT_EQ(pref(accountkey::kDeferredCleanupEmail), kQEmail);
}

TEST_P(SessionEndTest, AnExpiryWithoutAnEmailIsALogoutWithTheExpiryMessage) {
  storeTokenOnly();
  fillAccount();
  // Signed in but without an e-mail in the state, although the stored keys still have one. The
  // state decides, so the leftovers cannot be tied to an account and are cleared at once.
  notifier().replaceState(AccountState{.isAuthenticated = true});
  // A note from an earlier expiry. The full clean-up settles it, so it must go too.
  shared->setString(QString::fromLatin1(accountkey::kDeferredCleanupEmail), kQEmail);
  writeNodeAndCoreFiles();
  test::LogCapture logs;

  end({.expired = true});

  EXPECT_EQ(logs.count(QStringLiteral("因token过期，清理账户数据")), 1);
  EXPECT_FALSE(hasPref(accountkey::kDeferredCleanupEmail));
  EXPECT_FALSE(fs::exists(support() / "veltra-profile.json"));
  EXPECT_FALSE(hasPref(sessionkey::kDismissedNoticeIds));
  // The mode is that of a logout, but the user still reads why the session ended.
  EXPECT_EQ(
      notifier().state().errorMessage,
      std::optional<QString>(QStringLiteral("Login credentials expired, please sign in again")));
}

TEST_P(SessionEndTest, TheDeferredCleanUpLeavesTheNewAccountAlone) {
  signIn();
  importSubscriptionAndAddLocal();
  connect();
  chooseChains();
  // The account that signed in meanwhile.
  notifier().publish({.isAuthenticated = true, .email = QStringLiteral("bob@example.com")});
  test::awaitTask(notifier().userStore().saveStoreString(
      QString::fromLatin1(accountkey::kUserEmail), QStringLiteral("bob@example.com")));
  const AccountState before = notifier().state();
  const std::uint64_t generation = notifier().sessionGeneration();
  const std::optional<std::string> token = secure(board::kTokenKey);
  // Without this check, a token missing before and after would pass as unchanged.
  ASSERT_TRUE(token);
  guard->startSubscriptionGuard();

  // Clears the leftovers and stops short of the account part, which by now belongs to somebody
  // else.
  end({.keepSession = false, .deferredCleanupOnly = true});

  // The clean-up the expiry skipped.
  EXPECT_FALSE(session->connected());
  ASSERT_EQ(container.read(holders::profilesProvider).size(), 1u);
  EXPECT_EQ(container.read(holders::profilesProvider)[0].id, kLocalProfileId);
  EXPECT_FALSE(chains->state().chains[0].entry);
  // The account is not touched: token, state, stored e-mail, generation, guard, SDK.
  EXPECT_EQ(secure(board::kTokenKey), token);
  EXPECT_EQ(notifier().state(), before);
  EXPECT_EQ(notifier().sessionGeneration(), generation);
  EXPECT_EQ(pref(accountkey::kUserEmail), QStringLiteral("bob@example.com"));
  EXPECT_TRUE(guard->running());
  EXPECT_TRUE(board::boardSdk().isInitialized());
}

TEST_P(SessionEndTest, AFailingStepIsLoggedAndTheStepsAfterItRun) {
  storeTokenOnly();
  fillAccount();
  writeNodeAndCoreFiles();
  std::vector<Profile> two;
  // Two subscriptions, so that the test can tell whether the loop goes on after the first one
  // fails.
  for (const char* id : {"1700000000001", "1700000000002"}) {
    Profile p;
    p.id = id;
    p.url = std::string("https://p.example/s?token=") + id;
    two.push_back(p);
  }
  updateAppConfig(container, [&](const Config& c) {
    Config next = c;
    next.profiles = two;
    return next;
  });
  FailingLogoutHook failing(*hook);
  // Replaces the session end from SetUp by one whose core hook fails; the other parts are the same
  // objects.
  sessionEnd = makeSessionEnd(&failing);
  test::LogCapture logs;

  end();

  // The first failure ends the profile loop and is logged once.
  EXPECT_EQ(failing.asked, std::vector<std::string>{"1700000000001"});
  EXPECT_EQ(logs.count(QStringLiteral("清理 Profile 失败: profile list is locked")), 1);
  // Both profiles stay listed, since the first removal failed and the second was not tried.
  EXPECT_EQ(container.read(holders::profilesProvider).size(), 2u);
  // Every later step ran.
  EXPECT_FALSE(fs::exists(support() / "veltra-profile.json"));
  EXPECT_EQ(wipeMarker(), QStringLiteral("cache.db\n"));
  EXPECT_EQ(container.read(orderOperationStateProvider), LoadState{});
  EXPECT_FALSE(notifier().state().isAuthenticated);
  // The closing message appears in spite of the failed step, so it tells that the steps were gone
  // through, not that they succeeded.
  EXPECT_EQ(logs.count(QStringLiteral("登出完成，所有账户数据已清除")), 1);
}

INSTANTIATE_TEST_SUITE_P(Flavours, SessionEndTest,
                         ::testing::Values(Flavour::XBoard, Flavour::V2Board),
                         [](const auto& info) { return testbed::toString(info.param); });

// ---- the pieces -------------------------------------------------------------------------------

class SessionEndPieces : public test::TempDirFixture {};

TEST_F(SessionEndPieces, TheWipeMarkerListsEachCoreFileOnceAndNothingElse) {
  const fs::path dir = tempPath("support");
  fs::create_directories(dir);
  // A name outside the core's two files is dropped without creating a marker.
  scheduleCoreFileWipe(dir, QStringLiteral("veltra-device.key"));
  EXPECT_FALSE(fs::exists(dir / kPendingCoreWipeFile)) << "only the core's two files are listed";

  scheduleCoreFileWipe(dir, QStringLiteral("running_config.yaml"));
  scheduleCoreFileWipe(dir, QStringLiteral("cache.db"));
  // Asked for twice in mixed order; the marker keeps a name once, at the place where it was first
  // listed.
  scheduleCoreFileWipe(dir, QStringLiteral("running_config.yaml"));
  scheduleCoreFileWipe(dir, QStringLiteral("cache.db"));
  QFile marker(QString::fromStdString((dir / kPendingCoreWipeFile).string()));
  ASSERT_TRUE(marker.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(marker.readAll()), QStringLiteral("running_config.yaml\ncache.db\n"));
  // Closed before the wipe, because some platforms refuse to delete a file that is still open.
  marker.close();

  // The core's start deletes what it lists; a file still held stays listed alone.
  std::ofstream(dir / "cache.db") << "x";
  std::ofstream(dir / "running_config.yaml") << "x";
  applyPendingCoreWipe(QString::fromStdString(dir.string()));
  EXPECT_FALSE(fs::exists(dir / "cache.db"));
  EXPECT_FALSE(fs::exists(dir / "running_config.yaml"));
  EXPECT_FALSE(fs::exists(dir / kPendingCoreWipeFile));
}

// The account store's storage, with keys whose removal throws.
class RefusingStorage final : public AccountStorage {
 public:
  std::optional<QString> readString(const QString& key) override {
    auto it = values.find(key);
    return it == values.end() ? std::nullopt : std::optional(it->second);
  }
  bool writeString(const QString& key, const QString& value) override {
    values[key] = value;
    return true;
  }
  // Throws for the keys in refused and reports success for the rest, also when the key was not
  // there.
  bool remove(const QString& key) override {
    if (refused.contains(key)) throw std::runtime_error("locked");
    return values.erase(key) > 0 || true;
  }
  std::map<QString, QString> values;
  QSet<QString> refused;
};

TEST_F(SessionEndPieces, TheStoredAccountIsClearedKeyByKey) {
  auto storage = std::make_shared<RefusingStorage>();
  BoardUserStore store(storage);
  for (const char* key :
       {accountkey::kUserEmail, accountkey::kDomainUser, accountkey::kDomainSubscription})
    storage->values[QString::fromLatin1(key)] = QStringLiteral("v");
  // A neighbour in the same storage that does not belong to the account; it is the one value left
  // after the clearing.
  storage->values[QStringLiteral("xboard_saved_email")] = QStringLiteral("kept");

  const auto all = test::awaitTask(clearStoredAccount(store));
  ASSERT_TRUE(all.isSuccess());
  EXPECT_TRUE(all.value());
  EXPECT_EQ(storage->values.size(), 1u) << "only the account's own three keys go";

  // Just one key is put back and refused, so the clearing meets two absent keys and one that
  // fails.
  storage->values[QString::fromLatin1(accountkey::kDomainUser)] = QStringLiteral("v");
  storage->refused.insert(QString::fromLatin1(accountkey::kDomainUser));
  const auto partly = test::awaitTask(clearStoredAccount(store));
  ASSERT_TRUE(partly.isSuccess());
  // A key that cannot be removed turns the value to false while the result stays a success, so a
  // caller has to look at both.
  EXPECT_FALSE(partly.value());

  const auto failed =
      test::awaitTask(deleteStoreKey(store, QString::fromLatin1(accountkey::kDomainUser)));
  ASSERT_FALSE(failed.isSuccess());
  // Deleting a single key does report a failure, and the error names the operation and the key.
  const auto& e = std::get<BoardStorageException>(failed.failure().error);
  EXPECT_EQ(e.code(), "STORAGE_ERROR");
  EXPECT_EQ(e.message(), "删除键失败");
  EXPECT_EQ(e.operation(), "delete");
  EXPECT_EQ(e.key(), accountkey::kDomainUser);
}

TEST_F(SessionEndPieces, CopyChainAndMapChains) {
  const ProxyChainSpec chain{.entry = "a", .exit = "b", .label = "L", .seq = 3};
  struct Case {
    ChainCopy change;
    ProxyChainSpec expected;
  };
  // An unset field keeps the old value. Where a new value and its clear flag come together, the
  // flag wins: exit "y" with clearExit leaves no exit.
  const std::vector<Case> cases = {
      {{}, chain},
      {{.entry = "x"}, {.entry = "x", .exit = "b", .label = "L", .seq = 3}},
      {{.exit = "y", .clearExit = true}, {.entry = "a", .label = "L", .seq = 3}},
      {{.clearEntry = true, .clearExit = true}, {.label = "L", .seq = 3}},
      {{.label = "M", .clearLabel = true}, {.entry = "a", .exit = "b", .seq = 3}},
  };
  for (const Case& c : cases) EXPECT_EQ(copyChain(chain, c.change), c.expected);

  ProxyChainConfig config;
  config.nodes = Json::parse(R"([{"name": "own"}])");
  config.chains = {chain, ProxyChainSpec{.exit = "z", .seq = 4}};
  config.current = 1;
  // The function is applied to the chains alone; the nodes and the current index pass through
  // unchanged.
  const ProxyChainConfig mapped = mapChains(config, [](const ProxyChainSpec& s) {
    return copyChain(s, ChainCopy{.clearEntry = true, .clearExit = true});
  });
  EXPECT_EQ(mapped.nodes, config.nodes);
  EXPECT_EQ(mapped.current, 1);
  EXPECT_EQ(mapped.chains, (std::vector<ProxyChainSpec>{{.label = "L", .seq = 3}, {.seq = 4}}));
}

TEST_F(SessionEndPieces, ChainSelectionsAreClearedFromTheStoreTheChainPageNeverLoaded) {
  ProxyChainStore store(tempPath("chains.bin"),
                        []() -> QCoro::Task<std::string> { co_return kChainKey; });
  ProxyChainConfig chosen;
  chosen.chains = {ProxyChainSpec{.entry = "n0", .exit = "n1", .label = "work", .seq = 1}};
  test::awaitTask(store.save(chosen));
  // The notifier has loaded nothing yet, so its own state does not show the chain in the store.
  // Clearing that state alone would miss the saved ends.
  ProxyChainNotifier notifier(store, ProxyChainNotifier::Hooks{});
  ASSERT_FALSE(notifier.firstLoadDone());

  test::awaitTask(clearChainSelections(notifier));
  // Read from the store directly, to show that the cleared chain was saved and did not merely
  // change in memory.
  const ProxyChainConfig stored = test::awaitTask(store.loadProxyChainForBuild());
  ASSERT_EQ(stored.chains.size(), 1u);
  EXPECT_EQ(stored.chains[0], (ProxyChainSpec{.label = "work", .seq = 1}));
  EXPECT_EQ(notifier.state(), stored);
}

TEST_F(SessionEndPieces, UpdateProfileByIdReplacesOnlyTheNamedProfile) {
  state::Container container;
  updateAppConfig(container, [](const Config& c) {
    Config next = c;
    next.profiles = {Profile{.id = "1", .label = "a"}, Profile{.id = "2", .label = "b"}};
    return next;
  });
  const auto renamed = [](const Profile& p) {
    Profile next = p;
    next.label = "z";
    return next;
  };
  int changes = 0;
  // The handle is kept in a variable so that the listener stays registered for both updates.
  auto listening =
      container.holder(holders::profilesProvider).listen([&](const auto&, const auto&) {
        ++changes;
      });
  // No profile has this id, so the list keeps its value and its listeners are not told.
  updateProfileById(container, "3", renamed);
  EXPECT_EQ(changes, 0) << "an unknown id leaves the list as it is";
  updateProfileById(container, "2", renamed);
  const auto profiles = container.read(holders::profilesProvider);
  ASSERT_EQ(profiles.size(), 2u);
  EXPECT_EQ(profiles[0].label, std::optional<std::string>("a"));
  EXPECT_EQ(profiles[1].label, std::optional<std::string>("z"));
  EXPECT_EQ(changes, 1);
}

TEST_F(SessionEndPieces, AFailedTokenClearIsLoggedAndPassedOn) {
  platform::MemoryCredentialStore store;
  auto shared = SharedPreferences::load(tempPath("prefs.json"));
  PreferencesStore prefs(shared);
  board::TokenManager tokens(store, prefs);
  test::awaitTask(tokens.saveToken(QStringLiteral("Bearer 1|abc")));
  // Breaks the clearing from within: the listener accepts other states and throws when it hears
  // that the token is gone.
  tokens.listen([](board::AuthState s) {
    if (s == board::AuthState::unauthenticated) throw std::runtime_error("listener broke");
  });
  test::LogCapture logs;
  EXPECT_THROW(test::awaitTask(tokens.clearToken()), std::runtime_error);
  EXPECT_EQ(logs.count(QStringLiteral("[TokenManager] Failed to clear token")), 1);
  // The order inside clearToken() matters: the token is deleted before the listeners are told, so
  // a broken listener cannot keep it alive.
  EXPECT_FALSE(store.read(board::kTokenKey)) << "the stored token went before the failure";
}

// ---- the logout dialog
// ----------------------------------------------------------------------------

class AnsweringNavigator final : public RootNavigator {
 public:
  QCoro::Task<std::optional<QVariant>> pushDialog(DialogContent content, bool) override {
    shown.push_back(content);
    // No value stands for a dialog closed without a choice, which is different from the button
    // that answers false.
    if (!answer) co_return std::nullopt;
    co_return QVariant(*answer);
  }
  std::optional<bool> answer;
  std::vector<DialogContent> shown;
};

class RecordingSessionEnd final : public SessionEnd {
 public:
  QCoro::Task<void> endSession(EndSessionOptions options) override {
    // Noted before the possible failure, so an end that throws is counted as well.
    ends.push_back(options);
    if (fail) throw std::runtime_error("disk full");
    co_return;
  }
  QCoro::Task<void> signOutAtPanel() override { co_return; }
  std::vector<EndSessionOptions> ends;
  bool fail = false;
};

TEST(LogoutDialog, AsksThenEndsTheSessionAndToastsWhileThePageIsShown) {
  struct Case {
    std::optional<bool> answer;
    bool fail;
    bool mounted;
    int ends;
    std::optional<ToastKind> toast;
  };
  // The toast depends on the outcome and on the page: success or error while it is shown, none
  // once it has gone. Without a yes, the session end is not called.
  const std::vector<Case> cases = {
      {std::nullopt, false, true, 0, std::nullopt},  // dismissed
      {false, false, true, 0, std::nullopt},         // cancelled
      {true, false, true, 1, ToastKind::success},   {true, true, true, 1, ToastKind::error},
      {true, true, false, 1, std::nullopt},  // the page went meanwhile
      {true, false, false, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "answer " << (c.answer ? int(*c.answer) : -1) << " fail "
                                    << c.fail << " mounted " << c.mounted);
    AnsweringNavigator navigator;
    navigator.answer = c.answer;
    GlobalNavigator::instance().mount(&navigator);
    test::ToastCapture toasts;
    RecordingSessionEnd ending;
    ending.fail = c.fail;
    const bool confirmed = test::awaitTask(confirmAndLogout(ending, [&] { return c.mounted; }));
    // Taken out before the checks, because the navigator is local to this round and a failed
    // ASSERT would leave the test at once.
    GlobalNavigator::instance().unmount(&navigator);

    // The result is the user's answer, not the outcome: it is true as well in the rounds where
    // ending the session fails.
    EXPECT_EQ(confirmed, c.answer.value_or(false));
    ASSERT_EQ(navigator.shown.size(), 1u);
    const QVariantMap& shown = navigator.shown[0].properties;
    EXPECT_EQ(shown.value("title").toString(), QStringLiteral("Confirm Logout"));
    EXPECT_EQ(shown.value("content").toString(),
              QStringLiteral("Are you sure to logout? You need to login again."));
    const QVariantList actions = shown.value("actions").toList();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0].toMap().value("label").toString(), QStringLiteral("Cancel"));
    EXPECT_EQ(actions[1].toMap().value("label").toString(), QStringLiteral("Logout"));

    ASSERT_EQ(static_cast<int>(ending.ends.size()), c.ends);
    // The dialog asks for a plain logout, so none of the options that keep or defer something may
    // be set.
    for (const EndSessionOptions& o : ending.ends) {
      EXPECT_FALSE(o.expired);
      EXPECT_FALSE(o.keepSession);
      EXPECT_FALSE(o.deferredCleanupOnly);
    }
    if (!c.toast) {
      EXPECT_TRUE(toasts.toasts.empty());
      continue;
    }
    ASSERT_EQ(toasts.toasts.size(), 1u);
    EXPECT_EQ(toasts.toasts[0].kind, *c.toast);
    // The failure text carries the message of the exception, here "disk full" from
    // RecordingSessionEnd.
    EXPECT_EQ(toasts.toasts[0].text, *c.toast == ToastKind::success
                                         ? QStringLiteral("Logged out successfully")
                                         : QStringLiteral("Logout failed: disk full"));
  }
}

}  // namespace
}  // namespace vusk::panel_api
