#pragma once

// The connection controller's TUN readiness step on a platform with the privileged helper:
// callers in flight share one run of the TUN switch flow (which sets the real-TUN state to
// what it could put in force), and a run that ended in an error stops the caller.

#include <qcoro/qcorotask.h>

#include "core/controller_seams.h"
#include "core_config/tun_install_gate.h"

namespace vusk {

class TunHelperFlow;

class HelperTunGate final : public TunReadiness {
 public:
  // `flow` outlives the gate.
  explicit HelperTunGate(TunHelperFlow& flow);

  QCoro::Task<bool> installHelperOnce(bool tunWanted) override;
  bool pending() const { return gate_.pending(); }

 private:
  TunInstallGate gate_;
};

}  // namespace vusk
