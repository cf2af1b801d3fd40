#include "core_config/tun_install_gate.h"

#include <exception>
#include <utility>

namespace vusk {

QCoro::Task<TunActionResult> TunInstallGate::installHelperOnce(bool wanted) {
  // The caller's own handle on the run is taken before the run starts: a flow that ends
  // without waiting (TUN off asks nothing of the helper) has already filled it and cleared
  // the pending run by the time `run` returns.
  OneShot<TunActionResult> waiting;
  if (pending_) {
    waiting = *pending_;
  } else {
    pending_ = waiting;
    run(wanted, waiting);  // runs on; its end fills `waiting`
  }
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
