#pragma once

// Stand-ins for what the app controller asks of the modules above it. Each answers as a
// module with nothing to report would (the guard allows, no profile file, no account reason),
// and a test changes one answer through its function member.

#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/app_controller.h"
#include "core/controller_seams.h"
#include "core/exit_handler.h"
#include "core/runtime_state.h"
#include "state/app_holders.h"

namespace vusk::test {

struct FakeConnectGuard final : ConnectGuard {
  std::function<bool(bool interactive)> allows;  // none: every connect may go on
  int starts = 0;
  int stops = 0;
  QCoro::Task<bool> guardAllowsVpnStart(bool interactive) override {
    co_return !allows || allows(interactive);
  }
  void startSubscriptionGuard() override { ++starts; }
  void stopSubscriptionGuard() override { ++stops; }
};

struct FakeSubscriptionImporter final : SubscriptionImporter {
  std::function<bool(const QString& url)> imports;  // none: every import fails
  int calls = 0;
  QCoro::Task<bool> importSubscription(QString url, bool) override {
    ++calls;
    co_return imports&& imports(url);
  }
};

// Without `reapply`, the re-application is the controller's own applyProfileNow.
struct FakeProfileReapplier final : ProfileReapplier {
  AppController* controller = nullptr;
  std::function<QCoro::Task<void>(bool silent)> reapply;
  QCoro::Task<void> reapplyCurrentProfile(bool silent) override {
    if (reapply)
      co_await reapply(silent);
    else if (controller)
      co_await controller->applyProfileNow();
  }
};

struct FakeProfileSource final : ProfileSource {
  std::function<bool(std::exception_ptr)> decryptError;  // none: no error is one
  std::optional<QString> url;
  std::function<std::optional<std::int64_t>(const Profile&)> modifiedMs;
  std::function<bool()> drop;  // none: nothing to drop
  int drops = 0;
  int repulls = 0;
  QCoro::Task<void> refreshProfileIfMissing(Profile) override { co_return; }
  std::optional<std::int64_t> profileFileModifiedMs(const Profile& p) override {
    return modifiedMs ? modifiedMs(p) : std::nullopt;
  }
  bool isProfileDecryptError(std::exception_ptr e) override {
    return decryptError && decryptError(e);
  }
  std::optional<QString> subscribeUrl() override { return url; }
  QCoro::Task<bool> dropUndecryptableSubscription() override {
    ++drops;
    co_return drop&& drop();
  }
  QCoro::Task<void> repullSubscription() override {
    ++repulls;
    co_return;
  }
};

struct FakeSetupBuilder final : SetupBuilder {
  std::function<QCoro::Task<SetupParams>(ClashConfig)> build;  // none: empty parameters
  int invalidations = 0;
  QCoro::Task<SetupParams> buildSetupParams(ClashConfig clash) override {
    if (build) co_return co_await build(std::move(clash));
    co_return SetupParams{};
  }
  void invalidateCoreConfigCache() override { ++invalidations; }
};

// Without `install`, the step is the one of a platform without a privileged helper: TUN is in
// force exactly when it is asked for.
struct FakeTunReadiness final : TunReadiness {
  state::Container* container = nullptr;
  std::function<QCoro::Task<bool>(bool tunWanted)> install;
  QCoro::Task<bool> installHelperOnce(bool tunWanted) override {
    if (install) co_return co_await install(tunWanted);
    if (container) setAppStateField(*container, &AppState::realTunEnable, tunWanted);
    co_return true;
  }
};

struct FakeNetworkReachability final : NetworkReachability {
  bool reachable = true;
  QCoro::Task<bool> isNetworkReachable() override { co_return reachable; }
};

struct FakeAccountStatus final : AccountStatus {
  VeltraEmptyReason reason = VeltraEmptyReason::device;
  VeltraEmptyReason accountBlockReason() override { return reason; }
};

struct FakeControllerPreferences final : ControllerPreferences {
  bool localDns = false;
  bool coreLogDebug = false;
  bool useLocalDns() override { return localDns; }
  bool userCoreLogLevelIsDebug() override { return coreLogDebug; }
  void scheduleSavePreferences() override { ++savesScheduled; }
  int savesScheduled = 0;
};

struct FakeCoreLogForwarding final : CoreLogForwarding {
  int starts = 0;
  void startCoreLogForwarding() override { ++starts; }
};

// The exit order's system proxy: each step ends at once unless a test gives its own.
struct FakeExitProxySteps final : ExitProxySteps {
  std::function<QCoro::Task<void>()> freeze;
  std::function<QCoro::Task<bool>(int port, Millis limit)> release;
  QCoro::Task<void> freezeProxyManager() override {
    if (freeze) co_await freeze();
  }
  QCoro::Task<bool> releaseOwnSystemProxy(int port, Millis limit) override {
    if (release) co_return co_await release(port, limit);
    co_return true;
  }
};

struct FakeHelperCoreStopper final : HelperCoreStopper {
  std::function<QCoro::Task<bool>()> stop;  // none: stopped at once
  QCoro::Task<bool> stopHelperCore() override {
    if (stop) co_return co_await stop();
    co_return true;
  }
};

// One of each, and the controller's seams over them.
struct FakeControllerSeams {
  FakeConnectGuard guard;
  FakeProfileSource profiles;
  FakeSubscriptionImporter importer;
  FakeProfileReapplier reapplier;
  FakeSetupBuilder builder;
  FakeTunReadiness tun;
  FakeNetworkReachability network;
  FakeAccountStatus account;
  FakeControllerPreferences preferences;
  FakeCoreLogForwarding logForwarding;
  FakeExitProxySteps exitProxy;
  FakeHelperCoreStopper helper;

  // `withTun`: the TUN readiness step is wired (it runs `tun`); without it the controller
  // takes the platform to have no privileged helper.
  AppController::Seams seams(bool withTun = true) {
    return AppController::Seams{&guard,     &profiles,    &importer,
                                &reapplier, &builder,     &network,
                                &account,   &preferences, withTun ? &tun : nullptr};
  }
};

}  // namespace vusk::test
