#pragma once

// The parts of the application state that the rest of the app answers: the update road over
// the update module, and the app timer's steps over the remote-configuration refresher, the
// account, the profile updater and the controller's geo update.

#include "foundation/lifetime.h"
#include "shell/app/application_state.h"

namespace vusk {
class ProfileUpdater;
class ControllerLifecycle;
namespace board {
class RemoteConfigRefresher;
}
namespace panel_api {
class AccountNotifier;
}
}  // namespace vusk

namespace vusk::shell {

// The update module's check, flags, signature and dialog in the app's state container.
class ModuleUpdateRoad final : public UpdateRoad {
 public:
  explicit ModuleUpdateRoad(state::Container& container) : container_(container) {}
  QCoro::Task<update::UpdateCheckState> checkForUpdate() override;
  bool updateInProgress() override;
  std::optional<bool> panelVersionKnown() override;
  QString updateConfigSignature() override;
  std::shared_ptr<UpdatePopup> showUpdatePopup(RootNavigator& navigator,
                                               update::UpdateCheckState state) override;

 private:
  state::Container& container_;
  Lifetime life_;
};

class ControllerTimerSteps final : public AppTimerSteps {
 public:
  ControllerTimerSteps(board::RemoteConfigRefresher& remote, panel_api::AccountNotifier& account,
                       ProfileUpdater& profiles, ControllerLifecycle& lifecycle)
      : remote_(remote), account_(account), profiles_(profiles), lifecycle_(lifecycle) {}
  void autoRefreshRemoteConfig() override;
  bool signedIn() override;
  QCoro::Task<void> autoUpdateProfilesOnce() override;
  QCoro::Task<void> autoUpdateGeoData() override;

  static constexpr Millis kRemoteConfigMaxAge{900'000};

 private:
  board::RemoteConfigRefresher& remote_;
  panel_api::AccountNotifier& account_;
  ProfileUpdater& profiles_;
  ControllerLifecycle& lifecycle_;
};

}  // namespace vusk::shell
