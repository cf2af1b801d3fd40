#pragma once

// The tasks behind the home screen's connect button, in its two variants (the home page and
// the status card): the start, the plan-guard re-check with the panel and the stop, each of
// which clears the flag its press set, also when it fails, and the refresh of the page's
// running flag from the runtime state's run time.

#include <QObject>
#include <memory>

#include <qcoro/qcorotask.h>

#include "foundation/state/state_container.h"

namespace vusk {
class AppController;
class SubscriptionGuardService;
}  // namespace vusk

namespace vusk::panel_api {

// The app-wide "a connection is being made" value that other screens show.
extern const state::HolderDef<bool> connectingIndicatorHolder;

// The connection's status road as the connect tasks use it.
class ConnectionStatusControl {
 public:
  virtual ~ConnectionStatusControl() = default;
  // Connect (true) or disconnect (false); a failure is passed on.
  virtual QCoro::Task<void> updateStatus(bool connect) = 0;
};

// The app controller's road (AppController::updateStatus).
class AppControllerStatus final : public ConnectionStatusControl {
 public:
  explicit AppControllerStatus(AppController& controller) : controller_(controller) {}
  QCoro::Task<void> updateStatus(bool connect) override;

 private:
  AppController& controller_;
};

// The home screen's start path of one variant (startFromHome, startFromHomeCard): it sets the
// starting flag and the connecting indicator, starts the plan guard and schedules the start task.
class HomeStartPath {
 public:
  virtual ~HomeStartPath() = default;
  virtual void startFromPage() = 0;
};

// The status card's running indicator.
class RunningIndicatorSwitch {
 public:
  virtual ~RunningIndicatorSwitch() = default;
  virtual void setRunningIndicator(bool running) = 0;
};

// The connect button's state of one variant. `changed` is the page's rebuild.
class HomeConnectState : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool starting READ starting NOTIFY changed)
  Q_PROPERTY(bool checking READ checking NOTIFY changed)
  Q_PROPERTY(bool stopping READ stopping NOTIFY changed)
  Q_PROPERTY(bool running READ running NOTIFY changed)
  Q_PROPERTY(bool mounted READ mounted WRITE setMounted NOTIFY changed)
 public:
  // Each part outlives the state. `indicator` is the card variant's; the home page has none.
  struct Parts {
    state::Container& container;
    ConnectionStatusControl& status;
    SubscriptionGuardService& guard;
    HomeStartPath& startPath;
    RunningIndicatorSwitch* indicator = nullptr;
  };

  explicit HomeConnectState(Parts parts, QObject* parent = nullptr);
  ~HomeConnectState() override;

  bool starting() const { return starting_; }
  bool checking() const { return checking_; }
  bool stopping() const { return stopping_; }
  bool running() const { return running_; }
  bool mounted() const { return mounted_; }
  void setMounted(bool mounted);

  // Set by the press handler when it schedules a task; only the tasks below clear them.
  void setStarting(bool starting);
  void setChecking(bool checking);
  void setStopping(bool stopping);
  // The start path sets the running flag at once.
  void setRunning(bool running);

  // updateStatus(true); afterwards the starting flag and the connecting indicator are cleared
  // and the running flag is refreshed, also when it failed. A failure is passed on after that.
  QCoro::Task<void> startTask();
  // The plan guard asks the panel once more: a blocking verdict shows the block dialog, a
  // clear one runs the start path (only while the page is shown). A failure is passed on after
  // the same clean-up.
  QCoro::Task<void> guardRecheckTask();
  // updateStatus(false); afterwards the stopping flag is cleared and the running flag is
  // refreshed, also when it failed. A failure is passed on after that.
  QCoro::Task<void> stopTask();
  // While shown: running = the run time is set; a change stops the plan guard when not
  // running and switches the card's indicator.
  void refreshRunningState();

 signals:
  void changed();

 private:
  void setConnecting(bool on);
  void endRecheck();

  Parts parts_;
  bool starting_ = false;
  bool checking_ = false;
  bool stopping_ = false;
  bool running_ = false;
  bool mounted_ = true;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk::panel_api
