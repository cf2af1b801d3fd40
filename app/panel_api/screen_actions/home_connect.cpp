/*
 * Runs the home page's connect, recheck and disconnect tasks and keeps the button's flags in step
 * with them. Each task waits for its service, holds back a failure, resets its flags and then
 * rethrows. The running look is taken from the container's run time, not from the outcome of a
 * request. The connecting indicator lives in the container, so a task can still switch it off
 * after this object has been destroyed.
 */
#include "panel_api/screen_actions/home_connect.h"

#include <exception>

#include "core/app_controller.h"
#include "state/app_holders.h"
#include "subscription/subscription_guard_service.h"

namespace vusk::panel_api {

const state::HolderDef<bool> connectingIndicatorHolder{QStringLiteral("connectingIndicator"),
                                                       [](state::Ref&) { return false; }};

QCoro::Task<void> AppControllerStatus::updateStatus(bool connect) {
  QCoro::Task<void> road = controller_.updateStatus(connect);
  co_await std::move(road);
}

HomeConnectState::HomeConnectState(Parts parts, QObject* parent) : QObject(parent), parts_(parts) {}

// Tasks that are still waiting share this flag and read it before they use a member.
HomeConnectState::~HomeConnectState() { *alive_ = false; }

void HomeConnectState::setMounted(bool mounted) {
  if (mounted_ == mounted) return;
  mounted_ = mounted;
  emit changed();
}

void HomeConnectState::setStarting(bool starting) {
  if (starting_ == starting) return;
  starting_ = starting;
  emit changed();
}

void HomeConnectState::setChecking(bool checking) {
  if (checking_ == checking) return;
  checking_ = checking;
  emit changed();
}

void HomeConnectState::setStopping(bool stopping) {
  if (stopping_ == stopping) return;
  stopping_ = stopping;
  emit changed();
}

void HomeConnectState::setRunning(bool running) {
  if (running_ == running) return;
  running_ = running;
  emit changed();
}

void HomeConnectState::setConnecting(bool on) {
  parts_.container.holder(connectingIndicatorHolder).set(on);
}

QCoro::Task<void> HomeConnectState::startTask() {
  auto alive = alive_;
  // Taken out of parts_ before the wait, because parts_ goes with this object while the branch
  // below still needs the container. The container itself must outlive the task.
  state::Container& container = parts_.container;
  std::exception_ptr failure;
  try {
    co_await parts_.status.updateStatus(true);
  } catch (...) {
    failure = std::current_exception();
  }
  if (*alive) {
    setStarting(false);
    setConnecting(false);
    // Also after a failure: whatever the failed request left the core in, the look follows the
    // run time rather than staying on "Connected".
    refreshRunningState();
  } else {
    container.holder(connectingIndicatorHolder).set(false);
  }
  // Rethrown last, so the caller learns of the failure after the flags and the indicator have been
  // reset.
  if (failure) std::rethrow_exception(failure);
}

void HomeConnectState::endRecheck() {
  setChecking(false);
  // While starting_ is set the indicator belongs to the start, and startTask switches it off at
  // its own end; clearing it here would hide a connect that is still running.
  if (!starting_) setConnecting(false);
  if (mounted_) emit changed();
}

QCoro::Task<void> HomeConnectState::guardRecheckTask() {
  auto alive = alive_;
  state::Container& container = parts_.container;
  std::exception_ptr failure;
  try {
    QCoro::Task<std::optional<SubscriptionStatusResult>> asking =
        parts_.guard.recheckGuardWithPanel();
    // A value is a reason to block and opens the dialog; an empty result lets the start go on. If
    // the page has been unmounted meanwhile, neither happens.
    const std::optional<SubscriptionStatusResult> verdict = co_await std::move(asking);
    if (*alive && mounted_) {
      if (verdict)
        parts_.guard.showGuardBlockDialog(*verdict);
      else
        parts_.startPath.startFromPage();
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (*alive)
    endRecheck();
  else
    container.holder(connectingIndicatorHolder).set(false);
  if (failure) std::rethrow_exception(failure);
}

// Leaves the connecting indicator alone, so unlike the other two tasks it has nothing to clean up
// once this object is gone.
QCoro::Task<void> HomeConnectState::stopTask() {
  auto alive = alive_;
  std::exception_ptr failure;
  try {
    co_await parts_.status.updateStatus(false);
  } catch (...) {
    failure = std::current_exception();
  }
  if (*alive) {
    setStopping(false);
    // Also after a failure, so that a failed disconnect that left the session up shows it.
    refreshRunningState();
  }
  if (failure) std::rethrow_exception(failure);
}

void HomeConnectState::refreshRunningState() {
  if (!mounted_) return;
  const bool running = parts_.container.read(holders::runTimeProvider).has_value();
  // Going on only when the value changes keeps repeated calls from stopping the guard or setting
  // the indicator again.
  if (running == running_) return;
  // Set directly rather than through setRunning, which would emit at once; this way the guard and
  // the indicator are already up to date when changed reaches its listeners.
  running_ = running;
  if (!running) parts_.guard.stopSubscriptionGuard();
  if (parts_.indicator) parts_.indicator->setRunningIndicator(running);
  emit changed();
}

}  // namespace vusk::panel_api
