#pragma once

// Several triggers (the connection setup, the TUN switch) may ask for the TUN helper install at
// once: they share one run of the TUN switch flow. The next call after a finished run (success
// or failure) starts a new one.

#include <functional>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "core_config/one_shot.h"
#include "models/enums.h"

namespace vusk {

// The flow's result: the effective TUN flag, the status and a message ("" on success).
struct TunActionResult {
  bool value = false;
  ResultType status = ResultType::success;
  std::string message;
  bool operator==(const TunActionResult&) const = default;
  static TunActionResult success(bool value) { return {value, ResultType::success, ""}; }
};

class TunInstallGate {
 public:
  using Flow = std::function<QCoro::Task<TunActionResult>(bool wanted)>;
  explicit TunInstallGate(Flow flow) : flow_(std::move(flow)) {}

  // Joins the pending run, or starts one. The pending state is tested and set without an await
  // between, so callers in the same turn share one run. A failing flow is answered to every
  // waiter as an error result.
  QCoro::Task<TunActionResult> installHelperOnce(bool wanted);
  bool pending() const { return pending_.has_value(); }

 private:
  QCoro::Task<void> run(bool wanted, OneShot<TunActionResult> done);

  Flow flow_;
  std::optional<OneShot<TunActionResult>> pending_;
};

}  // namespace vusk
