#pragma once

// Checks that a torn-down screen state let go of everything: no listener left on the holders it
// was watched with, no timer pending on the virtual clock beyond those there before set-up, no
// delay-test registration of its own, nothing in its own bookkeeping. Make the check before the
// set-up, then call expectLeftNothing() after the teardown.
//
//   test::ScreenTeardownCheck check(clock);
//   check.watch(container.holder(holders::appStateHolder));
//   check.watchDelayTests(latency);
//   state.setUp(context); ... state.tearDown();
//   check.expectLeftNothing(state);

#include <gtest/gtest.h>

#include <QMetaMethod>
#include <QObject>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "core/delay_tests.h"
#include "foundation/clock.h"
#include "foundation/state/state_container.h"
#include "ui_kit/screen_state/screen_state.h"

namespace vusk::test {

// Runs queued after-frame work when the test says a frame ended.
class ManualAfterFrame final : public AfterFrameHook {
 public:
  void afterNextFrame(std::function<void()> callback) override {
    pending_.push_back(std::move(callback));
  }
  void frameEnded() {
    auto due = std::move(pending_);
    pending_.clear();
    for (auto& callback : due) callback();
  }
  std::size_t pending() const { return pending_.size(); }

 private:
  std::vector<std::function<void()>> pending_;
};

class ScreenTeardownCheck {
 public:
  explicit ScreenTeardownCheck(VirtualClock& clock)
      : clock_(clock), timersBefore_(clock.pendingTimers()) {}

  // A holder the state may listen to; its listener count must come back to this one.
  template <class T>
  void watch(state::Holder<T>& holder, std::string name = {}) {
    const std::size_t before = holder.listenerCount();
    holders_.push_back({name.empty() ? holder.objectName().toStdString() : std::move(name),
                        [&holder] { return holder.listenerCount(); }, before});
  }
  // A signal the state may connect to (an app-wide object's); the number of its receivers must
  // come back to this one.
  void watchSignal(QObject& sender, const char* signal, std::string name) {
    const int index = sender.metaObject()->indexOfSignal(signal);
    EXPECT_GE(index, 0) << "no signal " << signal;
    const QMetaMethod method = sender.metaObject()->method(index);
    auto count = [&sender, method] {
      return static_cast<std::size_t>(receiversOf(sender, method));
    };
    holders_.push_back({std::move(name), count, count()});
  }
  void watchDelayTests(const AutoLatencyService& service) { latency_ = &service; }

  void expectLeftNothing(const ui::ScreenState& state) const {
    EXPECT_EQ(state.phase(), ui::ScreenState::Phase::tornDown) << "the state was not torn down";
    const ui::ScreenState::Residue r = state.residue();
    EXPECT_EQ(r.appWide, 0u) << "app-wide registrations kept";
    EXPECT_EQ(r.timers, 0u) << "timers kept";
    EXPECT_EQ(r.subscriptions, 0u) << "subscriptions kept";
    EXPECT_EQ(r.owned, 0u) << "own controllers kept";
    EXPECT_EQ(clock_.pendingTimers(), timersBefore_) << "a timer is still pending on the clock";
    for (const auto& w : holders_)
      EXPECT_EQ(w.count(), w.before) << "a listener is left on " << w.name;
    if (latency_) {
      EXPECT_NE(latency_->registeredPage(), static_cast<const void*>(&state))
          << "still the delay-test page";
    }
  }

 private:
  struct Watched {
    std::string name;
    std::function<std::size_t()> count;
    std::size_t before;
  };
  // QObject::receivers is protected; this counts the connections to one signal from outside.
  static int receiversOf(QObject& sender, const QMetaMethod& method) {
    struct Peek : QObject {
      static int count(QObject& o, const QMetaMethod& m) {
        const QByteArray signature = QByteArray::number(QSIGNAL_CODE) + m.methodSignature();
        return (o.*(&Peek::receivers))(signature.constData());
      }
    };
    return Peek::count(sender, method);
  }

  VirtualClock& clock_;
  std::size_t timersBefore_;
  std::vector<Watched> holders_;
  const AutoLatencyService* latency_ = nullptr;
};

}  // namespace vusk::test
