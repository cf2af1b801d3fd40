#pragma once

// The base of every screen state (the mutable data of a page, sheet, dialog or stateful
// control). Creating one reads nothing and starts nothing; the page's set-up step attaches it
// (container, clock, after-frame hook) and fills its set-at-set-up fields once; teardown runs
// once, after set-up, in a fixed order:
//   1. app-wide registrations (lifecycle observers, listeners on app-wide holders, the delay-test
//      registration) are released;
//   2. timers and subscriptions are cancelled (those never started are skipped);
//   3. work the page owns outside itself is stopped (stopOutsideWork);
//   4. the state's own controllers and value holders are disposed;
//   5. the base teardown of the state's kind runs last (baseTearDown).
// Work queued after a frame from the state is dropped once the state is gone; work queued from
// teardown runs later without touching the state.

#include <QMetaObject>
#include <QObject>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "foundation/clock.h"
#include "foundation/state/state_container.h"
#include "foundation/window_control.h"

namespace vusk {
class AutoLatencyService;
}

namespace vusk::ui {

// A programming error of a page: a set-at-set-up field read before set-up or set twice, a
// second set-up or teardown. The text names the field or the step.
class ScreenStateFault : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// A field left unassigned at creation and assigned exactly once by the set-up step.
template <class T>
class SetAtSetUp {
 public:
  explicit SetAtSetUp(const char* field) : field_(field) {}
  void set(T value) {
    if (value_) throw ScreenStateFault(std::string(field_) + " is set twice");
    value_.emplace(std::move(value));
  }
  T& get() {
    if (!value_) throw ScreenStateFault(std::string(field_) + " is read before set-up");
    return *value_;
  }
  const T& get() const { return const_cast<SetAtSetUp*>(this)->get(); }
  bool assigned() const { return value_.has_value(); }
  const char* field() const { return field_; }

 private:
  const char* field_;
  std::optional<T> value_;
};

// What a page attaches its state with.
struct ScreenContext {
  state::Container* container = nullptr;
  Clock* clock = nullptr;
  AfterFrameHook* afterFrame = nullptr;
};

class ScreenState : public QObject {
  Q_OBJECT
 public:
  enum class Phase { created, setUp, tornDown };

  ~ScreenState() override;
  ScreenState(const ScreenState&) = delete;
  ScreenState& operator=(const ScreenState&) = delete;

  // The set-up step: binds the context, then runs the kind's own set-up. Once only.
  void setUp(ScreenContext context);
  // The teardown in the order above. Once only, and only after set-up.
  void tearDown();
  Phase phase() const { return phase_; }

  // What the state still holds of the outside world; all zero after teardown.
  struct Residue {
    std::size_t appWide = 0;  // app-wide listeners, observers and registrations
    std::size_t timers = 0;   // timers scheduled and not yet fired
    std::size_t subscriptions = 0;
    std::size_t owned = 0;  // own controllers and value holders
    bool empty() const { return appWide + timers + subscriptions + owned == 0; }
  };
  Residue residue() const;

 protected:
  explicit ScreenState(QObject* parent = nullptr);

  virtual void onSetUp() {}
  virtual void stopOutsideWork() {}
  virtual void baseTearDown() {}

  state::Container& container() { return *context_.get().container; }
  Clock& clock() { return *context_.get().clock; }
  AfterFrameHook& afterFrameHook() { return *context_.get().afterFrame; }

  // -- step 1: app-wide registrations --
  void keepAppWide(state::Subscription listener);
  void keepAppWide(QMetaObject::Connection connection);
  // A registration released by `release` (a lifecycle observer list, a process-wide pointer).
  void keepAppWide(std::function<void()> release);
  // Registers this state as the delay-test page; teardown releases it only while it is still
  // this state's (a newer page that registered since stays).
  void registerDelayTestPage(AutoLatencyService& service, std::function<void()> callback,
                             std::optional<std::string> groupName = std::nullopt);

  // -- step 2: timers and subscriptions --
  // A one-shot timer on the context's clock; cancelled at teardown unless it fired first.
  Clock::TimerId startTimer(Millis delay, std::function<void()> fn);
  void cancelTimer(Clock::TimerId id);
  void keepSubscription(state::Subscription subscription);

  // -- step 4: own controllers and value holders --
  template <class T>
  T& own(std::unique_ptr<T> object) {
    T& ref = *object;
    owned_.push_back(std::shared_ptr<void>(std::move(object)));
    return ref;
  }

  // After the next frame, while this state still exists; dropped when it is gone by then.
  void afterFrame(std::function<void()> fn);
  // After the next frame whatever happens to the state (work queued from teardown).
  void afterFrameDetached(std::function<void()> fn);

 private:
  Phase phase_ = Phase::created;
  SetAtSetUp<ScreenContext> context_{"screen context"};
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::vector<std::function<void()>> appWide_;
  std::vector<state::Subscription> subscriptions_;
  std::set<Clock::TimerId> timers_;
  std::vector<std::shared_ptr<void>> owned_;
};

// Replaces the runtime state by a copy with `backBlock` = value and an empty package list,
// mirrored into the app-wide copy (back navigation is held while a page selects or searches).
void setBackBlock(state::Container& container, bool value);

// The view that AdaptivePage shows while it selects or searches: after the first frame following
// its set-up the back block goes on; after the frame following its teardown it goes off again.
class BackBlockState final : public ScreenState {
  Q_OBJECT
 public:
  explicit BackBlockState(QObject* parent = nullptr) : ScreenState(parent) {}

 protected:
  void onSetUp() override;
  void baseTearDown() override;
};

// What the pages' back-block views are set up with: the app's state container, clock and the
// window's after-frame hook, handed over by the shell once its window exists (none before and
// after: no page raises the block).
void setBackBlockContext(std::optional<ScreenContext> context);
const std::optional<ScreenContext>& backBlockContext();

}  // namespace vusk::ui
