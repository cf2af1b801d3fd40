/*
 * Connects the application state to the update module and to the services behind the app timer.
 * Most methods only forward; the update check and the popup also have to handle objects that may
 * go away while a task is suspended.
 */
#include "shell/app/app_state_parts.h"

#include "core/controller_lifecycle.h"
#include "foundation/started_task.h"
#include "foundation/toasts.h"
#include "panel/remote_config_refresh.h"
#include "panel_api/account/account_notifier.h"
#include "subscription/profile_update.h"

namespace vusk::shell {

QCoro::Task<update::UpdateCheckState> ModuleUpdateRoad::checkForUpdate() {
  QCoro::Task<void> checking = update::checkForUpdate(container_);
  const LifeWatch life = life_.watch();
  co_await std::move(checking);
  // This object may be destroyed during the wait, so the watch is tested before container_ is
  // touched again.
  if (!life) throw OwnerGoneError();
  co_return update::updateCheckState(container_);
}

bool ModuleUpdateRoad::updateInProgress() { return update::updateInProgress(); }

std::optional<bool> ModuleUpdateRoad::panelVersionKnown() { return update::panelVersionKnown(); }

QString ModuleUpdateRoad::updateConfigSignature() {
  return shell::updateConfigSignature(update::remoteUpdateSection(), &update::latestPlatformEntry);
}

std::shared_ptr<UpdatePopup> ModuleUpdateRoad::showUpdatePopup(RootNavigator& navigator,
                                                               update::UpdateCheckState state) {
  std::shared_ptr<update::UpdateDialogModel> dialog =
      update::makeUpdateDialog(container_, std::move(state));
  auto popup = std::make_shared<UpdatePopup>([dialog] { update::closeUpdateDialog(*dialog); });
  // The pointers are parameters, not captures: a coroutine keeps its parameters in its frame,
  // while captures would end with the lambda. The weak pointer lets the popup go while the dialog
  // is still shown.
  auto presenting = [](RootNavigator* nav, std::shared_ptr<update::UpdateDialogModel> d,
                       std::weak_ptr<UpdatePopup> p) -> QCoro::Task<bool> {
    QCoro::Task<void> shown = update::presentUpdateDialog(*nav, std::move(d));
    co_await std::move(shown);
    if (auto open = p.lock()) open->markClosed();
    co_return true;
  };
  auto started = startTask<bool>(presenting(&navigator, dialog, popup));
  Q_UNUSED(started);
  return popup;
}

void ControllerTimerSteps::autoRefreshRemoteConfig() {
  // Started without waiting, so the timer step returns while the refresh may still be running.
  auto started = startTask<std::optional<bool>>(
      remote_.autoRefreshRemoteConfig(kRemoteConfigMaxAge, QStringLiteral("定时")));
  Q_UNUSED(started);
}

bool ControllerTimerSteps::signedIn() { return account_.state().isAuthenticated; }

QCoro::Task<void> ControllerTimerSteps::autoUpdateProfilesOnce() {
  return profiles_.runAutoUpdateOnce();
}

QCoro::Task<void> ControllerTimerSteps::autoUpdateGeoData() {
  return lifecycle_.autoUpdateGeoData();
}

}  // namespace vusk::shell
