#include "foundation/state/state_container.h"

#include <QTimer>

namespace vusk::state {

Container::~Container() {
  // Holders watch each other: cut every link before any of them goes.
  for (auto& [k, h] : instances_) h->detach();
  for (auto& [k, family] : keyed_) family.detachAll();
  keyed_.clear();
  instances_.clear();
}

void Container::scheduleRelease(HolderBase* h) {
  releaseQueue_.push_back(h);
  if (releaseScheduled_) return;
  releaseScheduled_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        releaseScheduled_ = false;
        auto queue = std::move(releaseQueue_);
        releaseQueue_.clear();
        for (HolderBase* doomed : queue) {
          // Only keyed holders are destroyed; plain computed holders just dropped their value.
          for (auto& [k, family] : keyed_) {
            if (family.erase(doomed)) break;
          }
        }
      },
      Qt::QueuedConnection);
}

std::size_t Container::keyedCount() const {
  std::size_t n = 0;
  for (auto& [k, family] : keyed_) n += family.size();
  return n;
}

}  // namespace vusk::state
