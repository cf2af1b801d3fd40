#pragma once

// The connect button's press flow, shared by every look of the button: a 500 ms press lock,
// the plan guard's verdict before a connect (checked once more with the panel when the local
// data block it), the connect and disconnect requests scheduled under the one `updateStatus`
// debounce key (300 ms, so a disconnect within that window replaces a pending connect), the
// flags of what is in flight and the process-wide busy flag the status line reads.
//
// The tasks themselves (start, re-check, stop and the running-state refresh) are the home
// screen's connect tasks; the flow here decides when to schedule them. A look binds
// isStarted, isTransitioning and isDisabled and calls press(); it never tests the flags itself.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <exception>
#include <functional>
#include <memory>

#include "foundation/clock.h"
#include "foundation/state/state_container.h"
#include "foundation/task_registry.h"
#include "panel_api/screen_actions/home_connect.h"
#include "panel_api/screen_actions/page_starts.h"
#include "panel_api/screen_actions/screen_tasks.h"

namespace vusk {
class SubscriptionGuardService;
}

namespace vusk::screens::home {

// True while a connect is being prepared or requested, or the plan guard asks the panel; the
// status line shows "Connecting…" while it holds and no connected time is present. One value
// for the whole process, shared by every connect control.
inline const state::HolderDef<bool>& connectBusyNotifier = panel_api::connectingIndicatorHolder;

// What a look of the connect button receives.
struct ConnectButtonViewState {
  bool isStarted = false;
  // A connect or disconnect is under way: isStarted differs from whether a connected time
  // is present.
  bool isTransitioning = false;
  bool isDisabled = false;
  // The press; none while disabled.
  std::function<void()> onPressed;
};

// The services a connect control works with. All outlive the control and the requests it
// scheduled.
struct ConnectServices {
  Clock& clock;
  state::Container& container;
  Debouncer& debouncer;
  // The app controller's updateStatus (panel_api::AppControllerStatus in the app).
  panel_api::ConnectionStatusControl& status;
  SubscriptionGuardService& guard;
  // Where failures of the scheduled requests and of the re-check go; none: the app's handler
  // of uncaught errors.
  std::function<void(std::exception_ptr)> reportError;
};

// The flow both controls share; see ConnectControl and GlowingConnectButton.
class ConnectPressFlow : public QObject, public panel_api::HomeStartPath {
  Q_OBJECT
  Q_PROPERTY(bool isStarted READ isStarted NOTIFY viewStateChanged)
  Q_PROPERTY(bool isTransitioning READ isTransitioning NOTIFY viewStateChanged)
  Q_PROPERTY(bool isDisabled READ isDisabled NOTIFY viewStateChanged)
  Q_PROPERTY(bool pressLocked READ pressLocked NOTIFY viewStateChanged)
  Q_PROPERTY(bool starting READ starting NOTIFY viewStateChanged)
  Q_PROPERTY(bool stopping READ stopping NOTIFY viewStateChanged)
  Q_PROPERTY(bool guardChecking READ guardChecking NOTIFY viewStateChanged)
  Q_PROPERTY(bool mounted READ mounted WRITE setMounted NOTIFY viewStateChanged)
  QML_ELEMENT
  QML_UNCREATABLE("made by the home page")

 public:
  static constexpr Millis kPressLock{500};
  static constexpr Millis kRequestDelay{300};

  ~ConnectPressFlow() override;

  // The control's own flag; set at once by a start, aligned with the run time after each
  // request.
  bool isStarted() const { return state_->running(); }
  bool isTransitioning() const;
  // Not started and (cannot start yet, or the plan guard asks the panel).
  virtual bool isDisabled() const;
  bool pressLocked() const { return pressLocked_; }
  bool starting() const { return state_->starting(); }
  bool stopping() const { return state_->stopping(); }
  bool guardChecking() const { return state_->checking(); }
  // False once the control left the screen: no rebuilds, no dialog and no start from a
  // re-check; the lock stays until the control goes.
  bool mounted() const { return mounted_; }
  void setMounted(bool mounted);

  // The panel's start-up has not finished, or there is no current profile (both read now).
  bool cannotStartYet() const;
  ConnectButtonViewState viewState();

  // The press of every look: ignored while locked, stopping or re-checking; a connect when
  // not started (unless it cannot start yet or the plan guard blocks), else a disconnect.
  Q_INVOKABLE void press();

 signals:
  // The rebuild: the view state may have changed.
  void viewStateChanged();

 protected:
  // `indicator` (may be null) is told the running state by each refresh; it must live as long
  // as the control (refreshes after the control left the screen skip it).
  ConnectPressFlow(ConnectServices services, panel_api::RunningIndicatorSwitch* indicator,
                   QObject* parent);

  // The start path (startFromHome, startFromHomeCard).
  void startFromPage() override;
  // Re-reads whether a connected time is present and aligns isStarted with it (stopping the
  // plan guard when it turns false).
  void alignWithRunTime();
  // Called after the start path rebuilt, and in the stop path after the rebuild, before the
  // plan guard stops.
  virtual void afterStartPrepared() {}
  virtual void beforeGuardStops() {}
  virtual void mountedChanged(bool) {}
  void rebuild();
  ConnectServices& services() { return services_; }

 private:
  void stopPath();
  void setBusy(bool busy);
  void scheduleRequest(bool connect);
  std::function<void(std::exception_ptr)> errorSink() const;

  ConnectServices services_;
  // Shared with the requests scheduled by this control, which still run after it went.
  std::shared_ptr<panel_api::HomeConnectState> state_;
  bool mounted_ = true;
  bool pressLocked_ = false;
  Clock::TimerId lockTimer_ = 0;
  panel_api::RunningTasks rechecks_;
  std::vector<state::Subscription> watches_;
};

// The connect control the home shells wrap their look in.
class ConnectControl final : public ConnectPressFlow {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the home page")
 public:
  explicit ConnectControl(ConnectServices services, QObject* parent = nullptr);

  void startFromHome() { startFromPage(); }
  void onStartStateChanged() { alignWithRunTime(); }
  void onConnectButtonPressed() { press(); }
};

// The round glowing button of the home page: the same flow, with its pulse switched on by the
// start path, off by the stop path and to the running state by each alignment. While it cannot
// start yet it is disabled (its look shows a spinner); a plan re-check does not disable it.
class GlowingConnectButton final : public ConnectPressFlow {
  Q_OBJECT
  // The 2.6 s pulse's progress (0 to 1) and whether it runs.
  Q_PROPERTY(double pulse READ pulse NOTIFY pulseChanged)
  Q_PROPERTY(bool pulsing READ pulsing NOTIFY pulseChanged)
  // The 200 ms running animation (1 running, 0 stopped, overshooting on the way).
  Q_PROPERTY(double runningValue READ runningValue NOTIFY runningValueChanged)
  QML_ELEMENT
  QML_UNCREATABLE("made by the home page")
 public:
  explicit GlowingConnectButton(ConnectServices services, QObject* parent = nullptr);
  ~GlowingConnectButton() override;

  bool isDisabled() const override;
  double pulse() const { return pulse_->pulse(); }
  bool pulsing() const { return pulse_->pulsing(); }
  double runningValue() const { return pulse_->value(); }

  void startFromHomeCard() { startFromPage(); }
  void onStartStateChangedCard() { alignWithRunTime(); }
  void onGlowingButtonPressed() { press(); }

 signals:
  void pulseChanged();
  void runningValueChanged();

 protected:
  void afterStartPrepared() override;
  void beforeGuardStops() override;
  void mountedChanged(bool mounted) override;

 private:
  GlowingConnectButton(ConnectServices services,
                       std::unique_ptr<panel_api::RunningIndicatorState> pulse, QObject* parent);
  std::unique_ptr<panel_api::RunningIndicatorState> pulse_;
};

}  // namespace vusk::screens::home
