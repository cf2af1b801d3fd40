/*
 * Keeps one panel, SDK and preferences file for the whole test, while fresh() rebuilds the account
 * code over them, so a single test can play several application starts. What fresh() builds shares
 * one container and the virtual clock, and dispose() lets the background work end and destroys it
 * before the next start and in TearDown(). An import fetches its profile through download(), which
 * writes the file; applying it makes the core hook read that file back, start a core and publish
 * the groups in the container. The process-wide wirings point into the fixture, so they have to be
 * cleared before the objects behind them go.
 */
#pragma once

// A signed-in account on the stand-in panel (in either flavour) with everything the account's
// background work reaches: the panel SDK and its data holders, the account store over a real
// preferences file, the subscription import that downloads from the panel and applies to a
// stand-in core, the core's groups for delay tests, and a virtual clock for every wait of the
// account code. The SDK's own requests run on the system clock.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <fstream>
#include <memory>
#include <string>

#include "core/controller_client.h"
#include "core/delay_tests.h"
#include "core/proxy_groups.h"
#include "foundation/clock.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "foundation/state/state_container.h"
#include "net/download_backoff.h"
#include "panel/account_holders.h"
#include "panel/board_sdk.h"
#include "panel/remote_config_refresh.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/account/account_refresh.h"
#include "panel_api/account/account_startup.h"
#include "panel_api/client/panel_services.h"
#include "panel_api/user_centre/panel_holders.h"
#include "platform/credential_store.h"
#include "state/app_holders.h"
#include "state/global_app_state.h"
#include "subscription/profile_files.h"
#include "subscription/profile_import_service.h"
#include "subscription/run_fast.h"
#include "subscription/subscription_downloader.h"
#include "subscription/subscription_origins.h"
#include "subscription/subscription_settings.h"
#include "support/await.h"
#include "support/qml_scene.h"
#include "support/temp_root.h"
#include "testbed/core/testbed_core.h"
#include "testbed/panel/panel_server.h"

namespace vusk::panel_api {

inline constexpr const char* kAccountEmail = "ada@example.com";

// The core as far as an import reaches it: applying a profile starts the stand-in core with that
// profile's configuration, and the groups it reports go into the app state.
class StandInCoreHook : public CoreApplyHook {
 public:
  // Written into the core's configuration and given to the client as well; the two have to match
  // for the controller to accept the client's requests.
  static constexpr const char* kSecret = "Abcdefghijklmnopqrstuvwx";

  StandInCoreHook(state::Container& c, ProfileFileStore& f, std::filesystem::path home)
      : container_(c), files_(f), home_(std::move(home)) {}
  ~StandInCoreHook() override { stop(); }

  // The flag is ignored: with a current profile, a call always starts a new core.
  QCoro::Task<void> applyProfileNow(bool) override {
    // Counted before the profile check, so a call without a current profile counts too although no
    // core starts.
    ++applies;
    const auto profile = currentProfile(container_.read(holders::configHolder));
    if (!profile) co_return;
    const QString text =
        files_.readProfileFileText(files_.profileFilePath(QString::fromStdString(profile->id)));
    std::filesystem::create_directories(home_);
    {
      // The block closes the stream, so the whole file is on disk before the core reads it.
      std::ofstream out(home_ / "config.yaml", std::ios::binary | std::ios::trunc);
      // Port 0 lets the system choose a free port, so the client has to ask controllerPort() for
      // the real number once the core has started.
      out << text.toStdString() << "\nexternal-controller: 127.0.0.1:0\nsecret: " << kSecret
          << "\n";
    }
    // Ends the core of an earlier apply, which used the same home directory. The early return
    // above leaves such a core running.
    stop();
    testbed::CoreOptions o;
    o.home = home_;
    o.configFile = home_ / "config.yaml";
    o.ephemeralMixedPort = true;
    o.faultPollMs = 20;
    core_ = std::make_unique<testbed::TestbedCore>(o);
    // A failed start reaches the awaiting import as an exception. The client is still null then,
    // so source() yields no controller.
    if (!core_->start()) throw std::runtime_error("stand-in core: " + core_->error());
    ControllerClientOptions co;
    co.port = core_->controllerPort();
    co.secret = QString::fromLatin1(kSecret);
    client_ = std::make_unique<ControllerClient>(systemClock(), std::move(co));
    const std::vector<Group> groups = co_await fetchProxyGroups(source());
    setAppStateField(container_, &AppState::groups, groups);
  }
  // Counts what the container holds instead of asking the core, so stop() does not bring it back
  // to zero.
  int groupCount() override {
    return static_cast<int>(container_.read(holders::groupsProvider).size());
  }
  // This call and the two after it do nothing, so the running core and its groups stay as they
  // are.
  void deleteProfileData(const std::string&) override {}
  QCoro::Task<void> clearSubscriptionOnLogout(const std::string&) override { co_return; }
  QCoro::Task<void> clearCoreAfterCancelledImport() override { co_return; }

  // The closure looks up the client at each call, so it follows a restart of the core and gives
  // null before the first apply and after stop(). It holds `this`, so its users must go before the
  // hook.
  ControllerSource source() {
    return [this]() -> ControllerClient* { return client_.get(); };
  }
  // May be called repeatedly and without a core; dispose() calls it and the destructor does so
  // again. The container is already destroyed by then, so nothing here may touch container_.
  void stop() {
    client_.reset();
    if (core_) core_->stop();
    core_.reset();
  }

  int applies = 0;

 private:
  state::Container& container_;
  ProfileFileStore& files_;
  std::filesystem::path home_;
  std::unique_ptr<testbed::TestbedCore> core_;
  std::unique_ptr<ControllerClient> client_;
};

// Only counts, so an expiry leaves the session for the test to look at. One instance serves all
// starts, and fresh() does not reset the count.
struct CountingExpiry final : TokenExpiryHandler {
  int calls = 0;
  void handleTokenExpired(AccountNotifier&) override { ++calls; }
};

struct CountingPanelReady final : PanelReadyNotice {
  int calls = 0;
  void panelSdkReadyHttp() override { ++calls; }
};

// The flavour parameter sets both the panel's behaviour and the type name given to the SDK, which
// have to agree. A derived suite needs its own INSTANTIATE_TEST_SUITE_P.
class AccountSessionTest : public test::TempDirFixture,
                           public ::testing::WithParamInterface<testbed::Flavour> {
 protected:
  // The order matters: the SDK needs the listener's address and the preferences, the token is
  // saved through the initialised SDK, the services are built on it, and fresh() hands out the
  // pointer to those services.
  void SetUp() override {
    TempDirFixture::SetUp();
    // This state and the two settings after it belong to the process, so what an earlier test left
    // must be cleared first.
    globalAppState() = GlobalAppState{};
    installSubscriptionSettings({});
    resetSubscriptionOriginHooks();
    panel.setFlavour(GetParam());
    listener = panel.addHttp("a", "127.0.0.1");
    panel.addUser({.email = kAccountEmail, .password = "secret-pass"});
    sharedPrefs = SharedPreferences::load(root / "prefs.json");
    prefs = std::make_unique<PreferencesStore>(sharedPrefs);
    initSdk();
    // The token comes from a direct call on the panel object, so no login request is needed for
    // it.
    test::awaitTask(
        sdk.tokenManager()->saveToken(QString::fromStdString(panel.issueAuth(kAccountEmail))));
    services = std::make_unique<PanelServices>(sdk, systemClock());
    fresh(true);
  }

  void TearDown() override {
    // Comes first because it waits for background work that may still use the panel, the SDK and
    // the services.
    dispose();
    board::setProfileImportWiring({});
    board::setNodeWatcherWiring({});
    resetSubscriptionOriginHooks();
    // A test may have released the SDK itself, hence the check.
    if (sdk.isInitialized()) sdk.releaseBoardSdkResources(false);
    services.reset();  // its client's open connections would hold the panel's stop
    QCoreApplication::processEvents();
    // processEvents() leaves deferred deletes alone, so objects given to deleteLater() get a pass
    // of their own before the panel stops.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    panel.stop();
    TempDirFixture::TearDown();
  }

  // `sdkClock`: the clock of the SDK's own limits (the system clock unless a test moves them).
  void initSdk(Clock* sdkClock = nullptr) {
    // Carries raw pointers to the clock, the credentials and the preferences, which must live as
    // long as the SDK uses them.
    board::BoardSdkDeps deps{
        .clock = sdkClock ? sdkClock : &systemClock(), .credentials = &creds, .prefs = prefs.get()};
    test::awaitTask(sdk.initializeBoardSdk(
        QString::fromStdString(listener.baseUrl()), QStringLiteral("/api/v1"), {}, {}, {},
        GetParam() == testbed::Flavour::V2Board ? QStringLiteral("v2board")
                                                : QStringLiteral("xboard"),
        deps));
  }

  // A new start: a new container with everything over it; `signedIn` is the token probe.
  void fresh(bool signedIn) {
    dispose();
    // Numbers the directories below, "support1" and "core1" for the first start, so a start does
    // not see the files of the one before. The preferences file is shared by all of them.
    ++starts;
    container = std::make_unique<state::Container>();
    auto storage = std::make_shared<SharedPrefsStorage>(sharedPrefs);
    container->overrideValue<std::shared_ptr<AccountStorage>>(storageProvider, storage);
    container->overrideValue<std::shared_ptr<TokenExpiryHandler>>(tokenExpiryHandlerProvider,
                                                                  expiry);
    container->overrideValue(hasStoredTokenHolder, signedIn);
    // The provider keeps this raw pointer, so the services may go only after the container;
    // TearDown() keeps that order.
    PanelServices* s = services.get();
    container->holder(boardSdkProvider)
        .set(PanelSdkHandle{[s]() -> QCoro::Task<PanelServices*> { co_return s; }, 1});

    files = std::make_unique<ProfileFileStore>(tempPath("support" + std::to_string(starts)), creds,
                                               clock);
    core = std::make_unique<StandInCoreHook>(*container, *files,
                                             tempPath("core" + std::to_string(starts)));
    ImportEnvironment env;
    env.container = container.get();
    env.files = files.get();
    env.core = core.get();
    // The downloader is created further down; download() looks it up only when an import runs.
    env.downloadSubscription = [this](QString url) { return download(url); };
    importService = std::make_unique<ProfileImportService>(clock, env);
    board::setProfileImportWiring({&clock, importService.get()});
    board::NodeWatcherWiring watcher;
    watcher.clock = &clock;
    // The watcher is told that there is no SDK and no profile, whatever the real state is, and its
    // random choice is fixed at 0.
    watcher.sdkInitialized = [] { return false; };
    watcher.currentProfile = [] { return std::optional<Profile>(); };
    watcher.randomUpTo = [](int) { return 0; };
    board::setNodeWatcherWiring(watcher);

    DownloadEnvironment denv;
    // Read at each call, so a test can change the member after fresh().
    denv.isDataPathRebuilding = [this] { return dataPathRebuilding; };
    downloader = std::make_unique<SubscriptionDownloader>(clock, backoff, denv);
    remote = std::make_unique<board::RemoteConfigRefresher>(clock, *prefs, [] { return nullptr; });
    refresh = std::make_unique<AccountRefresh>(*container, clock, *remote);
    // No core runs yet; the source finds its client once a profile has been applied.
    latency = std::make_unique<AutoLatencyService>(clock, core->source());
    latency->activate(*container);
    startup = std::make_unique<AccountStartup>(
        AccountStartup::Parts{*container, clock, *prefs, sdk, *downloader, *latency, panelReady});
  }

  // Lets everything started in the background end, moving virtual time as it waits.
  void settle() {
    // On the first fresh() nothing has been built yet, and dispose() still comes through here.
    if (!refresh) return;
    test::runFast(settledTask(), clock);
  }
  // The same without moving virtual time (timers already due still fire).
  void settleNow() { test::awaitTask(settledTask(), clock, Millis(1), Millis(0)); }
  // One wait for each list is not enough, since work in one may start work in the other while it
  // is awaited. The loop ends only when both counts are zero, read with no suspension between
  // them.
  QCoro::Task<void> settledTask() {
    for (;;) {
      co_await refresh->startedWork().settled();
      co_await startup->startedWork().settled();
      if (refresh->startedWork().running() == 0 && startup->startedWork().running() == 0) break;
    }
  }

  AccountNotifier& notifier() { return *container->read(accountProvider).notifier; }
  // For the start-up coroutines, which take the notifier with shared ownership.
  std::shared_ptr<AccountNotifier> notifierPtr() {
    return container->read(accountProvider).notifier;
  }
  const AccountState& account() { return container->read(accountProvider).state; }
  ImportProgress importProgress() { return container->read(board::profileImportProvider).progress; }
  // Counts over the panel's whole log, which fresh() does not clear; a test with several starts
  // has to compare with a number taken beforehand.
  std::size_t requests(const std::string& path) { return panel.log().count(path); }
  std::size_t downloads() { return panel.log().count("/client/subscribe"); }
  QString subscribeUrl() {
    return QString::fromStdString(panel.subscribeUrl(kAccountEmail, listener.baseUrl()));
  }

  // Runs the event loop (really waiting) until `done` holds or `ms` passed.
  template <class F>
  bool waitFor(F done, int ms = 5000) {
    vusk::test::waitUntil(done, ms);
    // Asks once more, so the result is the state after the wait. With a condition that never
    // holds, the call is a plain pause of `ms`.
    return done();
  }

  testbed::PanelServer panel;
  testbed::ListenerInfo listener;
  // Starts at the real time: the stand-in panel dates plans by the real clock.
  VirtualClock clock{QDateTime::currentDateTimeUtc()};
  std::shared_ptr<SharedPreferences> sharedPrefs;
  std::unique_ptr<PreferencesStore> prefs;
  platform::MemoryCredentialStore creds;
  board::BoardSdk sdk;
  std::unique_ptr<PanelServices> services;
  DownloadBackoff backoff{clock};
  bool dataPathRebuilding = false;
  std::shared_ptr<CountingExpiry> expiry = std::make_shared<CountingExpiry>();
  CountingPanelReady panelReady;
  int starts = 0;

  // From here on the members belong to one start: fresh() builds them and dispose() releases them
  // in its own order.
  std::unique_ptr<state::Container> container;
  std::unique_ptr<ProfileFileStore> files;
  std::unique_ptr<StandInCoreHook> core;
  std::unique_ptr<ProfileImportService> importService;
  std::unique_ptr<SubscriptionDownloader> downloader;
  std::unique_ptr<board::RemoteConfigRefresher> remote;
  std::unique_ptr<AccountRefresh> refresh;
  std::unique_ptr<AutoLatencyService> latency;
  std::unique_ptr<AccountStartup> startup;

 private:
  QCoro::Task<Profile> download(QString url) {
    DownloadResponse r = co_await downloader->downloadWithFallbackRoutes(url, std::nullopt, 0);
    Profile p = newProfileForUrl(url.toStdString(), clock);
    // The text must be written before the profile is returned, because the core hook reads it back
    // from the file store by the profile's id.
    co_await files->writeProfileFileText(files->profileFileFor(p), r.text);
    p.label = r.fileName ? std::optional(r.fileName->toStdString()) : std::nullopt;
    co_return p;
  }

  void dispose() {
    // Background tasks use the objects released below, so they have to end first.
    settle();
    startup.reset();
    // Deactivating needs the container, so it comes before the container is released.
    if (latency && container) latency->deactivate(*container);
    latency.reset();
    refresh.reset();
    remote.reset();
    container.reset();
    // The wiring holds a raw pointer to the import service, so it is cleared before that object is
    // destroyed.
    board::setProfileImportWiring({});
    importService.reset();
    if (core) core->stop();
    core.reset();
    downloader.reset();
    files.reset();
  }
};

}  // namespace vusk::panel_api
