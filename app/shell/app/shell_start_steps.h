#pragma once

// The start steps over the real parts of the application: the graph's own steps, and the tray,
// the power channel, the log file, the account's quick check, the app links, the update check
// and notices of the application state, launch at login, the window and the TUN component.

#include <QString>

#include "shell/composition/controller_graph.h"

namespace vusk {
class LoggedOutBootstrap;
class ProfileUpdater;
class TunHelperFlow;
class AppLinkProfiles;
namespace platform {
class MethodChannelHub;
}
namespace panel_api {
class AccountStartup;
}
}  // namespace vusk

namespace vusk::shell {

class ApplicationState;
class AppLinkListener;
class AutoLaunchService;
class PowerEventListener;
class TrayManager;

struct ShellStartParts {
  ControllerGraph& graph;
  state::Container& container;
  ApplicationState& application;
  TrayManager& tray;
  PowerEventListener& power;
  platform::MethodChannelHub& channels;
  LoggedOutBootstrap& loggedOutBootstrap;
  ProfileUpdater& profileUpdater;
  AppLinkListener& appLinks;
  AppLinkProfiles& linkProfiles;
  // The app data directory, the core's home folder.
  QString appDataDir;
  // The account's start-up check; null: none runs.
  panel_api::AccountStartup* account = nullptr;
  // Null when the platform has no launch-at-login service.
  AutoLaunchService* autoLaunch = nullptr;
  // Null when the platform has no privileged helper (nothing to check, no fall-back record).
  TunHelperFlow* tunFlow = nullptr;
};

class ShellStartSteps final : public GraphStartSteps {
 public:
  explicit ShellStartSteps(ShellStartParts parts) : GraphStartSteps(parts.graph), parts_(parts) {}

  void listenPowerChannel() override;
  void openLogFile() override;
  void startQuickAuthCheck() override;
  void startAppLinks() override;
  void checkForUpdatesThrottled() override;
  void startNoticePopups() override;
  void installFrameworkErrorHook() override;
  void updateTray(const TrayState& state) override;
  QString appDataDir() override { return parts_.appDataDir; }
  void requestLoggedOutBootstrap() override;
  QString runningVersion() override;
  void scheduleCheckIpNumIncrement() override;
  std::optional<QCoro::Task<void>> syncAutolaunch(bool enabled) override;
  void runAutoUpdateOnce() override;
  // The window service is the process-wide window controller.
  bool hasWindow() override;
  void showMainWindow() override;
  void hideMainWindow() override;
  void recoverTunHelperOnConnect() override;
  QString preferencesFilePath() override;
  bool lastTunEnableFellBack() override;

 private:
  ShellStartParts parts_;
};

}  // namespace vusk::shell
