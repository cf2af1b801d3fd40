#pragma once

// Whether a core configuration carries a node the user can connect through, and the one error
// for "no usable nodes": a setup refused for want of real nodes and a wait for device-bound
// nodes that ends without any both raise it, and the connect road catches it once.

#include <optional>
#include <stdexcept>
#include <string>

#include "core_config/config_value.h"
#include "models/enums.h"
#include "models/proxy_group.h"

namespace vusk {

// The generated configuration has no real node (no state), or the wait for device-bound nodes
// ended in `state` (unavailable or empty).
class NoUsableNodesError : public std::runtime_error {
 public:
  explicit NoUsableNodesError(std::optional<VeltraNodesState> state = std::nullopt)
      : std::runtime_error("no usable nodes"), state_(state) {}
  const std::optional<VeltraNodesState>& state() const { return state_; }
  // "ProfileHasNoNodes" without a state, else "ProfileHasNoNodes(veltra: <state>)".
  std::string toString() const;

 private:
  std::optional<VeltraNodesState> state_;
};

// True when "proxy-providers" is a non-empty map, or "proxies" is a list holding a map whose
// name is not a hidden API name; the built-in API nodes alone do not count.
bool hasRealNodes(const ConfigValue& config);

// The setup's refusal: logs "[setup] 配置里没有真节点,放弃起核" and throws NoUsableNodesError
// (without a state) when the configuration of `params` has no real nodes.
void requireRealNodes(const SetupParams& params, const LineLog& log = appLogSink());

}  // namespace vusk
