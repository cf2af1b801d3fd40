#pragma once

// The serial chain of configuration patches: each patch is merged into the running instance's
// configuration and written into the running configuration file, one at a time behind the
// earlier ones. The running core itself is not touched; callers PATCH its controller first.

#include <QString>
#include <functional>

#include <qcoro/qcorotask.h>

#include "foundation/serial_chain.h"
#include "models/record.h"

namespace vusk {

class CoreInstance;

// Where persisted patches go, read when each job runs: the running instance (none without a
// core) and the running configuration file (empty before the first start).
struct RunningConfigTarget {
  std::function<CoreInstance*()> instance;
  std::function<QString()> path;
};

class ConfigPatchChain {
 public:
  explicit ConfigPatchChain(RunningConfigTarget target) : target_(std::move(target)) {}

  // Queues the patch; never fails (a failed write is logged).
  QCoro::Task<void> patchCoreConfig(Json patch);
  // Queues another writer of the running configuration on the same chain; never fails.
  QCoro::Task<void> runQueued(std::function<QCoro::Task<void>()> job);
  const RunningConfigTarget& target() const { return target_; }

 private:
  QCoro::Task<void> applyConfigPatch(Json patch);

  RunningConfigTarget target_;
  SerialChain chain_;
};

}  // namespace vusk
