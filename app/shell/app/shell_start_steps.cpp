/*
 * Answers the start steps by forwarding each to the part of the application that owns it. Work the
 * caller does not wait for is started as a detached task. Parts that may not exist are held as
 * pointers, and a null one turns its step into a no-op or a neutral answer, so the start sequence
 * needs no platform checks of its own.
 */
#include "shell/app/shell_start_steps.h"

#include <QDir>

#include "foundation/file_log_sink.h"
#include "foundation/started_task.h"
#include "foundation/window_control.h"
#include "helper_client/tun_helper_flow.h"
#include "panel_api/account/account_startup.h"
#include "settings_actions/settings_holders.h"
#include "shell/app/application_state.h"
#include "shell/boot/boot_log.h"
#include "shell/boot/startup.h"
#include "shell/composition/account_start.h"
#include "shell/power/power_events.h"
#include "shell/services/autolaunch_service.h"
#include "shell/tray/tray_manager.h"
#include "state/global_app_state.h"
#include "subscription/logged_out_bootstrap.h"
#include "subscription/profile_update.h"

namespace vusk::shell {

// The recovery is looked up at the time of this call, which is why onFirstFrameInit re-attaches
// the controller first. The qualified name below selects the free function; unqualified, it would
// find this method.
void ShellStartSteps::listenPowerChannel() {
  // Sleep and wake run the recovery of the lifecycle attached now.
  shell::listenPowerChannel(parts_.power, graph_.lifecycle().wakeRecovery(), parts_.channels);
}

void ShellStartSteps::openLogFile() { startDetached(fileLogSinkInstance().initFileLogSink()); }

void ShellStartSteps::startQuickAuthCheck() {
  if (parts_.account != nullptr) scheduleQuickAuthCheck(*parts_.account);
}

void ShellStartSteps::startAppLinks() {
  parts_.application.startAppLinks(parts_.appLinks, parts_.linkProfiles);
}

void ShellStartSteps::checkForUpdatesThrottled() { parts_.application.checkForUpdatesThrottled(); }

void ShellStartSteps::startNoticePopups() { parts_.application.startNoticeWatch(); }

void ShellStartSteps::installFrameworkErrorHook() { setFrameworkErrorHook(&onFrameworkError); }

void ShellStartSteps::updateTray(const TrayState& state) { parts_.tray.updateTray(state); }

void ShellStartSteps::requestLoggedOutBootstrap() {
  startDetached(parts_.loggedOutBootstrap.requestLoggedOutBootstrap());
}

QString ShellStartSteps::runningVersion() {
  // Version 1.4.2 with build number 87 gives "1.4.2+87", the text decideAutoConnect passes on when
  // it reads the resume marker.
  const PackageInfo& info = globalAppState().packageInfo;
  return QString::fromStdString(info.version) + u'+' + QString::fromStdString(info.buildNumber);
}

void ShellStartSteps::scheduleCheckIpNumIncrement() {
  // On the graph's debouncer: the increment reaches into this view's container, so it must not
  // outlive it on the process's one.
  vusk::scheduleCheckIpNumIncrement(parts_.container, graph_.debouncer());
}

std::optional<QCoro::Task<void>> ShellStartSteps::syncAutolaunch(bool enabled) {
  // With no task to return, runInitSteps skips the wait and moves on to the next step.
  if (parts_.autoLaunch == nullptr) return std::nullopt;
  return shell::syncAutolaunch(*parts_.autoLaunch, enabled);
}

void ShellStartSteps::runAutoUpdateOnce() {
  startDetached(parts_.profileUpdater.runAutoUpdateOnce());
}

bool ShellStartSteps::hasWindow() { return windowController() != nullptr; }

void ShellStartSteps::showMainWindow() {
  // The controller is fetched and tested again on each call, not remembered from hasWindow().
  if (WindowController* window = windowController()) startDetached(window->showMainWindow());
}

void ShellStartSteps::hideMainWindow() {
  if (WindowController* window = windowController()) startDetached(window->hideMainWindow());
}

void ShellStartSteps::recoverTunHelperOnConnect() {
  if (parts_.tunFlow != nullptr) startDetached(parts_.tunFlow->recoverTunHelperOnConnect());
}

QString ShellStartSteps::preferencesFilePath() {
  // checkPrefsCorrupt deletes whatever lies at this path, so it has to stay the path of the
  // preferences file.
  return QDir(parts_.appDataDir).filePath(QStringLiteral("shared_preferences.json"));
}

bool ShellStartSteps::lastTunEnableFellBack() {
  // Without a helper the answer is false, so onTunFallback clears the flag unless this start
  // itself fell back.
  return parts_.tunFlow != nullptr && parts_.tunFlow->tunFallbackActive();
}

}  // namespace vusk::shell
