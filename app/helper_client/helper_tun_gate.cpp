#include "helper_client/helper_tun_gate.h"

#include "helper_client/tun_helper_flow.h"

namespace vusk {

namespace {

QCoro::Task<TunActionResult> runTunSwitch(TunHelperFlow* flow, bool wanted) {
  const bool inForce = co_await flow->enableTunOnWindows(wanted);
  co_return TunActionResult::success(inForce);
}

}  // namespace

HelperTunGate::HelperTunGate(TunHelperFlow& flow)
    : gate_([f = &flow](bool wanted) { return runTunSwitch(f, wanted); }) {}

QCoro::Task<bool> HelperTunGate::installHelperOnce(bool tunWanted) {
  const TunActionResult result = co_await gate_.installHelperOnce(tunWanted);
  co_return result.status != ResultType::error;
}

}  // namespace vusk
