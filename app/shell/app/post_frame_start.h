#pragma once

// Everything that runs once after the application view has drawn its first frame, in its fixed
// order: the controller re-attached with a navigator, the power channel, the log file, the
// quick token check, the init steps (hooks, tray, core, the automatic connect, launch at login,
// the window, the failed-preferences and disclaimer dialogs, the TUN component check) and the
// app-link listener; and the hooks through which the core start reports a changed mixed port
// or a fall-back from TUN to the system proxy. Optional steps fail softly: the failure is
// logged and reported, the start goes on, and the app state is marked initialised in every
// case.

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/state/state_container.h"
#include "models/enums.h"
#include "models/screen_state.h"

namespace vusk {
class Clock;
class PreferencesStore;
}  // namespace vusk

namespace vusk::shell {

class GeoAssets;

// What the start asks of the parts that own each step. The composition root answers it over
// the real modules; tests record the calls.
class StartSteps {
 public:
  virtual ~StartSteps() = default;

  // ---- the first-frame start ----
  // Every step below that acts on the app controller acts on the one attached at that moment.

  // A controller built with the root navigator's context, attached in place of the one of the
  // set-up; false (the earlier controller stays) while the navigator has no context.
  virtual bool reattachControllerWithNavigator() = 0;
  // The power channel's wake and sleep bound to the controller's wake recovery.
  virtual void listenPowerChannel() = 0;
  // Opens the app's log file; not awaited.
  virtual void openLogFile() = 0;
  // The account's quick token check, started detached.
  virtual void startQuickAuthCheck() = 0;
  // The app-link listener with the controller's profile import as the link handler.
  virtual void startAppLinks() = 0;
  // The application state's first automatic update check and its notice pop-ups.
  virtual void checkForUpdatesThrottled() = 0;
  virtual void startNoticePopups() = 0;

  // ---- the init steps ----
  // The framework-error handler in place of the early one.
  virtual void installFrameworkErrorHook() = 0;
  // Points the core owner's mixed-port and TUN fall-back slots at these hooks.
  virtual void installCoreStartHooks(std::function<void(int, std::optional<int>)> mixedPort,
                                     std::function<void(bool)> tunFallback) = 0;
  // Icon, tooltip and menu for a tray state; never throws.
  virtual void updateTray(const TrayState& state) = 0;
  virtual bool isCoreRunning() = 0;
  // The core's log stream wanted and started.
  virtual void startCoreLogStream() = 0;
  // The app data directory, the core's home folder.
  virtual QString appDataDir() = 0;
  // The silent re-application of the current profile, awaited.
  virtual QCoro::Task<void> reapplyCurrentProfile() = 0;
  // The signed-out bootstrap of the profile, not awaited.
  virtual void requestLoggedOutBootstrap() = 0;
  // The connection session has a connected-since time.
  virtual bool vpnSessionActive() = 0;
  // The {version}+{build} text of the running app.
  virtual QString runningVersion() = 0;
  // updateStatus of the controller with the decision, not user-initiated.
  virtual QCoro::Task<void> updateStatus(bool connect) = 0;
  // The check-IP counter bumped (debounced).
  virtual void scheduleCheckIpNumIncrement() = 0;
  // The launch-at-login sync; none when that service does not exist.
  virtual std::optional<QCoro::Task<void>> syncAutolaunch(bool enabled) = 0;
  // The profiles' automatic update once, not awaited.
  virtual void runAutoUpdateOnce() = 0;
  // False when there is no window service.
  virtual bool hasWindow() = 0;
  virtual void showMainWindow() = 0;
  virtual void hideMainWindow() = 0;
  // The TUN component check, started detached.
  virtual void recoverTunHelperOnConnect() = 0;
  // The app's quit road.
  virtual QCoro::Task<void> requestQuit(QuitSource source) = 0;
  // The preferences file of the app data directory.
  virtual QString preferencesFilePath() = 0;
  // The controller's record of whether its last TUN enable request fell back.
  virtual bool lastTunEnableFellBack() = 0;
};

// What the post-frame start reads of the application and keeps for it.
struct PostFrameParts {
  Clock& clock;
  PreferencesStore& prefs;
  state::Container& container;
  StartSteps& steps;
  std::shared_ptr<GeoAssets> geoAssets;
};

// ---- the core-start hooks ----
// Records the port in use (none: the configured one) as the process-wide effective port and in
// the override holder; a port that differs from the previous override is told once.
void onMixedPortFallback(state::Container& container, int configured, std::optional<int> inUse);
// Sets the fall-back flag (a fall-back, else the controller's record of its last TUN enable);
// a fall-back seen while the flag was off is told once.
void onTunFallback(state::Container& container, bool fellBack, bool lastEnableFellBack);

class PostFrameStart {
 public:
  explicit PostFrameStart(PostFrameParts parts);
  ~PostFrameStart();
  // The view is going: steps still waiting (a dialog, the core) end where they are when they
  // resume, and nothing further starts.
  void retire() { *alive_ = false; }
  PostFrameStart(const PostFrameStart&) = delete;
  PostFrameStart& operator=(const PostFrameStart&) = delete;

  // Runs once per process (a second call does nothing). `logCapture` is the value the
  // application set-up kept.
  QCoro::Task<void> onFirstFrameInit(bool logCapture);
  QCoro::Task<void> runInitSteps();
  QCoro::Task<void> initCore();
  QCoro::Task<bool> bootstrapCore();
  QCoro::Task<void> decideAutoConnect();
  QCoro::Task<void> showDisclaimerIfNeeded();
  // True when the user agreed; a closed dialog is no answer and counts as false.
  QCoro::Task<bool> showDisclaimerDialog();
  QCoro::Task<void> checkPrefsCorrupt();

  // Starts updateTray with the current tray state, not awaited; never throws.
  void initTray();
  // Runs initTray whenever the tray state changes to an unequal one, while this object lives.
  void listenTrayState();

  // The core start's two hooks bound to the container, installed by runInitSteps.
  std::function<void(int, std::optional<int>)> mixedPortHook();
  std::function<void(bool)> tunFallbackHook();

  bool started() const { return started_; }

 private:
  PostFrameParts parts_;
  bool started_ = false;
  state::Subscription tray_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk::shell
