/*
 * Keeps one timer per key in a map, where re-arming replaces the timer and so restarts the full
 * duration, and where removing the last entry emits the signal.
 */
#include "core/self_heal_pause.h"

namespace vusk {

SelfHealPause::~SelfHealPause() {
  for (const auto& [key, timer] : pauses_) clock_.cancel(timer);
}

void SelfHealPause::pause(const QString& key, Millis duration) {
  if (auto it = pauses_.find(key); it != pauses_.end()) clock_.cancel(it->second);
  pauses_[key] = clock_.schedule(duration, [this, key] { endPause(key); });
}

void SelfHealPause::endPause(const QString& key) {
  auto it = pauses_.find(key);
  if (it == pauses_.end()) return;
  clock_.cancel(it->second);
  pauses_.erase(it);
  // An unknown key returned earlier, so ending a pause twice emits nothing the second time.
  if (pauses_.empty()) emit ended();
}

SelfHealPause& processSelfHealPause() {
  static SelfHealPause* pause = new SelfHealPause(systemClock());  // lives as long as the process
  return *pause;
}

}  // namespace vusk
