#include "screens/home/connect/first_connect_hint.h"

#include <cmath>
#include <numbers>

#include "foundation/user_messages.h"
#include "panel_api/account/first_connect_hint.h"

namespace vusk::screens::home {

namespace {
// Slow at both ends, so the bubble turns gently at the top and the bottom.
double bobCurve(double t) { return 0.5 - 0.5 * std::cos(std::numbers::pi * t); }
// The bubble rises 3 px in 1.4 s, at most 3.4 px a second: stepped 12.5 times a second (under
// 0.3 px a step) it looks the same as at every frame, where a software rasteriser draws them.
constexpr Millis kBobStep{80};
}  // namespace

FirstConnectHintState::FirstConnectHintState(Clock& clock, PreferencesStore& prefs,
                                             state::Container& container, QObject* parent)
    : QObject(parent),
      model_(prefs, container),
      bob_(
          clock, panel_api::kFirstConnectHintPulse, bobCurve, [this] { onBob(); }, kBobStep) {
  connect(&model_, &panel_api::FirstConnectHintModel::changed, this,
          &FirstConnectHintState::follow);
  start_ = startTask(panel_api::showFirstConnectHint(model_, prefs, container));
}

FirstConnectHintState::~FirstConnectHintState() { bob_.stop(); }

QString FirstConnectHintState::text() const {
  return userMessage("firstConnectHint", "Tap here to connect");
}

void FirstConnectHintState::follow() {
  const bool showing = model_.showing();
  if (showing && !wasShowing_) {
    bob_.setProgress(0);
    bobOn();
  } else if (!showing && wasShowing_) {
    bob_.stop();
    bob_.setProgress(0);
  }
  wasShowing_ = showing;
  emit visibleChanged();
}

void FirstConnectHintState::setOnScreen(bool onScreen) {
  if (onScreen == onScreen_) return;
  onScreen_ = onScreen;
  if (!onScreen_)
    bob_.stop();
  else if (model_.showing())
    bobOn();
  emit onScreenChanged();
}

// Goes on toward the top, or back down from it.
void FirstConnectHintState::bobOn() {
  if (!onScreen_) return;
  if (bob_.progress() >= 1)
    bob_.backward();
  else
    bob_.forward();
}

void FirstConnectHintState::onBob() {
  // Forth and back for as long as the bubble shows on screen.
  if (model_.showing() && onScreen_) {
    if (bob_.progress() >= 1)
      bob_.backward();
    else if (bob_.progress() <= 0)
      bob_.forward();
  }
  emit bobChanged();
}

}  // namespace vusk::screens::home
