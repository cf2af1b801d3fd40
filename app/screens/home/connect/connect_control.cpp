/*
 * Carries a press of the connect button through to a debounced connect or disconnect request.
 * press() takes the lock, then picks the stop path, the start path or a re-check with the panel.
 * Both paths set the flags in the shared state first, so the look changes before the request runs.
 * Holder listeners redraw the button when run time, selector state, panel readiness or profile
 * presence changes. GlowingConnectButton hooks its pulse into the same flow through virtual
 * methods.
 */
#include "screens/home/connect/connect_control.h"

#include <utility>

#include "foundation/started_task.h"
#include "foundation/uncaught_errors.h"
#include "panel/panel_startup.h"
#include "panel_api/commerce/plan_list.h"
#include "state/app_holders.h"
#include "state/views.h"
#include "subscription/subscription_guard_service.h"

namespace vusk::screens::home {

namespace {

using Report = std::function<void(std::exception_ptr)>;
using State = panel_api::HomeConnectState;

enum class Request { connect, disconnect, recheck };

// Runs one of the state's tasks to its end and hands a failure to `report`. The state is held
// here, so a request still runs after its control went.
QCoro::Task<void> runRequest(std::shared_ptr<State> state, Request request, Report report) {
  // Requests are started detached, so no caller awaits them; a failure has to be caught here to
  // reach `report`.
  try {
    if (request == Request::connect) {
      QCoro::Task<void> task = state->startTask();
      co_await std::move(task);
    } else if (request == Request::disconnect) {
      QCoro::Task<void> task = state->stopTask();
      co_await std::move(task);
    } else {
      QCoro::Task<void> task = state->guardRecheckTask();
      co_await std::move(task);
    }
  } catch (...) {
    report(std::current_exception());
  }
}

}  // namespace

ConnectPressFlow::ConnectPressFlow(ConnectServices services,
                                   panel_api::RunningIndicatorSwitch* indicator, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
  // Passing *this as the start path lets the state call back into startFromPage().
  state_ = std::make_shared<panel_api::HomeConnectState>(panel_api::HomeConnectState::Parts{
      services_.container, services_.status, services_.guard, *this, indicator});
  // Seeded before `changed` is connected, so the first value causes no rebuild. A control made
  // while a connection runs begins as started.
  state_->setRunning(services_.container.read(holders::runTimeProvider).has_value());
  connect(state_.get(), &panel_api::HomeConnectState::changed, this, &ConnectPressFlow::rebuild);

  state::Container& c = services_.container;
  watches_.push_back(c.holder(holders::runTimeProvider)
                         .listen([this](const std::optional<std::int64_t>& before,
                                        const std::optional<std::int64_t>& now) {
                           // Only the appearance or loss of a run time counts. A step from 5 to 6
                           // has a value on both sides and returns here, so a running counter does
                           // not redraw the button.
                           if (before.has_value() == now.has_value()) return;
                           alignWithRunTime();
                           rebuild();
                         }));
  watches_.push_back(c.holder(holders::startButtonSelectorStateProvider)
                         .listen([this](const StartButtonSelectorState&,
                                        const StartButtonSelectorState&) { rebuild(); }));
  watches_.push_back(
      c.holder(panel_api::panelStartupStatusProvider)
          .listen([this](board::InitializationStatus before, board::InitializationStatus now) {
            // Changes between two states that are both not ready leave cannotStartYet() as it was,
            // so they are skipped.
            if ((before == board::InitializationStatus::ready) !=
                (now == board::InitializationStatus::ready))
              rebuild();
          }));
  watches_.push_back(
      c.holder(holders::currentProfileProvider)
          .listen([this](const std::optional<Profile>& before, const std::optional<Profile>& now) {
            if (before.has_value() != now.has_value()) rebuild();
          }));
}

// The watches and the timer capture `this`, so they end first. The state may live on in a
// scheduled request, so its signal is cut before setMounted(false) can reach rebuild().
ConnectPressFlow::~ConnectPressFlow() {
  watches_.clear();
  if (lockTimer_) services_.clock.cancel(lockTimer_);
  // The requests already scheduled run on and touch only the flags.
  disconnect(state_.get(), nullptr, this, nullptr);
  state_->setMounted(false);
}

// After a connect press isStarted is true with no run time yet, which gives true; once the run
// time arrives both agree and it gives false. After a disconnect press it is true again until the
// run time is cleared.
bool ConnectPressFlow::isTransitioning() const {
  return isStarted() != services_.container.read(holders::runTimeProvider).has_value();
}

// A started control stays enabled even if the profile goes or the panel is no longer ready, so the
// user can still disconnect.
bool ConnectPressFlow::isDisabled() const {
  if (isStarted()) return false;
  return cannotStartYet() || guardChecking();
}

void ConnectPressFlow::setMounted(bool mounted) {
  if (mounted_ == mounted) return;
  mounted_ = mounted;
  state_->setMounted(mounted);
  mountedChanged(mounted);
  // Emitted directly because rebuild() stays silent once mounted_ is false, and `mounted` itself
  // notifies through this signal.
  emit viewStateChanged();
}

bool ConnectPressFlow::cannotStartYet() const {
  state::Container& c = services_.container;
  return c.read(panel_api::panelStartupStatusProvider) != board::InitializationStatus::ready ||
         !c.read(holders::currentProfileProvider).has_value();
}

ConnectButtonViewState ConnectPressFlow::viewState() {
  ConnectButtonViewState v;
  v.isStarted = isStarted();
  v.isTransitioning = isTransitioning();
  v.isDisabled = isDisabled();
  // The callback holds a bare `this`, so a view state must not be pressed after its control is
  // gone.
  if (!v.isDisabled) v.onPressed = [this] { press(); };
  return v;
}

void ConnectPressFlow::rebuild() {
  if (mounted_) emit viewStateChanged();
}

void ConnectPressFlow::setBusy(bool busy) {
  services_.container.holder(connectBusyNotifier).set(busy);
}

// Returned by value, so a scheduled request keeps its own sink and does not need the control to
// report a failure.
std::function<void(std::exception_ptr)> ConnectPressFlow::errorSink() const {
  if (services_.reportError) return services_.reportError;
  return [](std::exception_ptr error) { reportUncaughtError(error, std::nullopt); };
}

// A connect pressed at 0 ms has its request due at 300 ms, and the next press counts from 500 ms.
// starting() is not tested, so that next press can already disconnect. A start that follows a slow
// re-check may come after the lock has ended, and a disconnect can then still replace it within
// the debounce window.
void ConnectPressFlow::press() {
  if (pressLocked_ || stopping() || guardChecking()) return;
  pressLocked_ = true;
  if (lockTimer_) services_.clock.cancel(lockTimer_);
  lockTimer_ = services_.clock.schedule(kPressLock, [this] {
    // 0 means no timer is pending, so the destructor does not cancel one that has already fired.
    lockTimer_ = 0;
    if (!mounted_) return;
    pressLocked_ = false;
    rebuild();
  });
  rebuild();

  // Tested before cannotStartYet(), which would otherwise block a disconnect when the profile is
  // missing.
  if (isStarted()) {
    stopPath();
    return;
  }
  // Nothing shows: the look is disabled already, and the lock runs out by itself.
  if (cannotStartYet()) return;
  // False means the local data do not block a connect, so it starts without asking the panel.
  if (!services_.guard.guardQuickCheck()) {
    startFromPage();
    return;
  }
  // Set before the task starts, so further presses are dropped from this moment on.
  state_->setChecking(true);
  setBusy(true);
  rebuild();
  panel_api::startKept(rechecks_, runRequest(state_, Request::recheck, errorSink()));
}

// startFromHome() and startFromHomeCard() come here without passing press() and its lock, so a
// start already in flight is turned away here.
void ConnectPressFlow::startFromPage() {
  if (starting()) return;
  state_->setRunning(true);
  state_->setStarting(true);
  setBusy(true);
  rebuild();
  afterStartPrepared();
  services_.guard.startSubscriptionGuard();
  scheduleRequest(true);
}

// Clears `starting` as well, since a leftover flag would make the next startFromPage() return at
// once. `stopping` makes press() ignore input until the state clears it.
void ConnectPressFlow::stopPath() {
  state_->setRunning(false);
  state_->setStarting(false);
  setBusy(false);
  state_->setStopping(true);
  rebuild();
  beforeGuardStops();
  services_.guard.stopSubscriptionGuard();
  scheduleRequest(false);
}

// Connect and disconnect share one tag, so the later request wins. The lambda copies the state and
// the sink and leaves out `this`, because it may run after the control is destroyed.
void ConnectPressFlow::scheduleRequest(bool connect) {
  const Request request = connect ? Request::connect : Request::disconnect;
  services_.debouncer.debounceTask(
      FunctionTag::updateStatus,
      [state = state_, request, sink = errorSink()] {
        startDetached(runRequest(state, request, sink));
      },
      kRequestDelay);
}

void ConnectPressFlow::alignWithRunTime() { state_->refreshRunningState(); }

// ---- ConnectControl ----

ConnectControl::ConnectControl(ConnectServices services, QObject* parent)
    : ConnectPressFlow(std::move(services), nullptr, parent) {}

// ---- GlowingConnectButton ----

GlowingConnectButton::GlowingConnectButton(ConnectServices services, QObject* parent)
    : GlowingConnectButton(services,
                           std::make_unique<panel_api::RunningIndicatorState>(
                               services.clock, services.container, services.guard),
                           parent) {}

// The pulse arrives as a parameter because the base needs its address before members exist. Bases
// are initialised first, so pulse.get() is read before the move empties the pointer.
GlowingConnectButton::GlowingConnectButton(ConnectServices services,
                                           std::unique_ptr<panel_api::RunningIndicatorState> pulse,
                                           QObject* parent)
    : ConnectPressFlow(std::move(services), pulse.get(), parent), pulse_(std::move(pulse)) {
  connect(pulse_.get(), &panel_api::RunningIndicatorState::pulseChanged, this,
          &GlowingConnectButton::pulseChanged);
  // `pulsing` also notifies through pulseChanged, so the general change signal is forwarded to it
  // too.
  connect(pulse_.get(), &panel_api::RunningIndicatorState::changed, this,
          &GlowingConnectButton::pulseChanged);
  connect(pulse_.get(), &panel_api::RunningIndicatorState::valueChanged, this,
          &GlowingConnectButton::runningValueChanged);
}

GlowingConnectButton::~GlowingConnectButton() = default;

// During a re-check the view state therefore still carries onPressed, and press() itself drops the
// call.
bool GlowingConnectButton::isDisabled() const { return !isStarted() && cannotStartYet(); }

void GlowingConnectButton::afterStartPrepared() { pulse_->setRunningIndicator(true); }

// The pulse goes off before the guard stops and before the disconnect request is scheduled, so the
// button reacts at once.
void GlowingConnectButton::beforeGuardStops() { pulse_->setRunningIndicator(false); }

void GlowingConnectButton::mountedChanged(bool mounted) { pulse_->setMounted(mounted); }

}  // namespace vusk::screens::home
