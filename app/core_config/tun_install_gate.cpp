#include "core_config/tun_install_gate.h"

#include <exception>
#include <utility>

namespace vusk {

QCoro::Task<TunActionResult> TunInstallGate::installHelperOnce(bool wanted) {
  if (!pending_) {
    OneShot<TunActionResult> done;
    pending_ = done;
    run(wanted, done);  // runs on; its end fills `done`
  }
  const OneShot<TunActionResult> waiting = *pending_;
  TunActionResult result = co_await waiting;
  co_return result;
}

QCoro::Task<void> TunInstallGate::run(bool wanted, OneShot<TunActionResult> done) {
  TunActionResult result;
  try {
    result = co_await flow_(wanted);
  } catch (const std::exception& e) {
    result = TunActionResult{false, ResultType::error, e.what()};
  }
  pending_.reset();
  done.set(std::move(result));
}

}  // namespace vusk
