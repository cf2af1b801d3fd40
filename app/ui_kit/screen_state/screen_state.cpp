#include "ui_kit/screen_state/screen_state.h"

#include "core/delay_tests.h"
#include "models/app_state.h"
#include "state/app_holders.h"

namespace vusk::ui {

ScreenState::ScreenState(QObject* parent) : QObject(parent) {}

ScreenState::~ScreenState() {
  *alive_ = false;
  // A state dropped without its teardown (a failed set-up) still lets go of the outside world.
  if (phase_ == Phase::setUp) {
    for (auto& release : appWide_) release();
    for (Clock::TimerId id : timers_) clock().cancel(id);
  }
}

void ScreenState::setUp(ScreenContext context) {
  if (phase_ != Phase::created) throw ScreenStateFault("screen state is set up twice");
  if (!context.container || !context.clock || !context.afterFrame)
    throw ScreenStateFault("screen context is incomplete");
  context_.set(context);
  phase_ = Phase::setUp;
  onSetUp();
}

void ScreenState::tearDown() {
  if (phase_ == Phase::created) throw ScreenStateFault("screen state is torn down before set-up");
  if (phase_ == Phase::tornDown) throw ScreenStateFault("screen state is torn down twice");
  phase_ = Phase::tornDown;
  // 1. App-wide registrations.
  std::vector<std::function<void()>> appWide = std::move(appWide_);
  appWide_.clear();
  for (auto& release : appWide) release();
  // 2. Timers and subscriptions.
  std::set<Clock::TimerId> timers = std::move(timers_);
  timers_.clear();
  for (Clock::TimerId id : timers) clock().cancel(id);
  std::vector<state::Subscription> subscriptions = std::move(subscriptions_);
  subscriptions_.clear();
  subscriptions.clear();
  // 3. Work owned outside the state.
  stopOutsideWork();
  // 4. Own controllers and value holders.
  std::vector<std::shared_ptr<void>> owned = std::move(owned_);
  owned_.clear();
  owned.clear();
  // 5. The kind's base teardown.
  baseTearDown();
}

ScreenState::Residue ScreenState::residue() const {
  Residue r;
  r.appWide = appWide_.size();
  r.timers = timers_.size();
  r.subscriptions = subscriptions_.size();
  r.owned = owned_.size();
  return r;
}

void ScreenState::keepAppWide(state::Subscription listener) {
  auto held = std::make_shared<state::Subscription>(std::move(listener));
  appWide_.push_back([held] { held->reset(); });
}

void ScreenState::keepAppWide(QMetaObject::Connection connection) {
  appWide_.push_back([connection] { QObject::disconnect(connection); });
}

void ScreenState::keepAppWide(std::function<void()> release) {
  appWide_.push_back(std::move(release));
}

void ScreenState::registerDelayTestPage(AutoLatencyService& service, std::function<void()> callback,
                                        std::optional<std::string> groupName) {
  service.registerDelayTestPage(this, std::move(callback), std::move(groupName));
  appWide_.push_back(
      [&service, page = static_cast<const void*>(this)] { service.unregisterDelayTestPage(page); });
}

Clock::TimerId ScreenState::startTimer(Millis delay, std::function<void()> fn) {
  auto id = std::make_shared<Clock::TimerId>(0);
  *id = clock().schedule(delay, [this, alive = alive_, id, fn = std::move(fn)] {
    if (!*alive) return;
    timers_.erase(*id);
    fn();
  });
  timers_.insert(*id);
  return *id;
}

void ScreenState::cancelTimer(Clock::TimerId id) {
  if (timers_.erase(id)) clock().cancel(id);
}

void ScreenState::keepSubscription(state::Subscription subscription) {
  subscriptions_.push_back(std::move(subscription));
}

void ScreenState::afterFrame(std::function<void()> fn) {
  afterFrameHook().afterNextFrame([alive = alive_, phase = &phase_, fn = std::move(fn)] {
    if (*alive && *phase == Phase::setUp) fn();
  });
}

void ScreenState::afterFrameDetached(std::function<void()> fn) {
  afterFrameHook().afterNextFrame(std::move(fn));
}

void setBackBlock(state::Container& container, bool value) {
  setAppStateField(container, &AppState::backBlock, value);
}

void BackBlockState::onSetUp() {
  afterFrame([this] { setBackBlock(container(), true); });
}

void BackBlockState::baseTearDown() {
  // Captures the container, not the state: the state is gone when this runs.
  afterFrameDetached([&c = container()] { setBackBlock(c, false); });
}

namespace {
std::optional<ScreenContext>& backBlockContextSlot() {
  static std::optional<ScreenContext> context;
  return context;
}
}  // namespace

void setBackBlockContext(std::optional<ScreenContext> context) { backBlockContextSlot() = context; }

const std::optional<ScreenContext>& backBlockContext() { return backBlockContextSlot(); }

}  // namespace vusk::ui
