#include "ui_kit/motion/frame_ticker.h"

#include <algorithm>

namespace vusk::ui {

FrameTicker::~FrameTicker() {
  // Tickers that outlive their frames stop quietly.
  for (Ticker* t : running_) t->active_ = false;
}

void FrameTicker::frame() {
  const Millis now = clock_->monotonic();
  // A callback may start or stop tickers: walk a copy and skip the ones stopped meanwhile.
  const std::vector<Ticker*> due = running_;
  for (Ticker* t : due)
    if (isRunning(t)) t->tick(now);
  if (!running_.empty()) requestFrame();
}

// Every start asks: the new ticker may be due before the frame already asked for.
void FrameTicker::add(Ticker* ticker) {
  running_.push_back(ticker);
  requestFrame();
}

void FrameTicker::remove(Ticker* ticker) { std::erase(running_, ticker); }

Millis FrameTicker::dueIn(Millis now) const {
  if (running_.empty()) return Millis(0);
  Millis soonest = running_.front()->dueIn(now);
  for (const Ticker* t : running_) soonest = std::min(soonest, t->dueIn(now));
  return soonest;
}

bool FrameTicker::isRunning(const Ticker* ticker) const {
  return std::find(running_.begin(), running_.end(), ticker) != running_.end();
}

void FrameTicker::requestFrame() {
  ++framesRequested_;
  if (request_) request_();
}

void Ticker::start() {
  if (active_) return;
  active_ = true;
  ticked_ = false;
  started_ = frames_->clock().monotonic();
  frames_->add(this);
}

void Ticker::stop() {
  if (!active_) return;
  active_ = false;
  frames_->remove(this);
}

Millis Ticker::dueIn(Millis now) const {
  if (!ticked_) return Millis(0);
  return std::max(Millis(0), lastTick_ + span_ - now);
}

void Ticker::tick(Millis now) {
  if (ticked_ && now - lastTick_ < span_) return;
  ticked_ = true;
  lastTick_ = now;
  const double elapsed = std::chrono::duration<double>(now - started_).count();
  if (onTick_) onTick_(elapsed);
}

}  // namespace vusk::ui
