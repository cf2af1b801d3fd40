/*
 * Looks for a usable node, first among providers and then among listed proxies, and turns a
 * negative answer into the exception that stops a setup.
 */
#include "core_config/real_nodes.h"

#include "core_config/yaml_reader.h"

namespace vusk {

std::string NoUsableNodesError::toString() const {
  if (!state_) return "ProfileHasNoNodes";
  return "ProfileHasNoNodes(veltra: " + std::string(enumName(*state_)) + ")";
}

bool hasRealNodes(const ConfigValue& config) {
  const ConfigValue* providers = cfg::get(config, "proxy-providers");
  if (cfg::isMap(providers) && !providers->empty()) return true;
  const ConfigValue* proxies = cfg::get(config, "proxies");
  if (!cfg::isList(proxies)) return false;
  for (const auto& p : *proxies) {
    // Items that are not maps, or have no name, are skipped instead of ending the search, so a
    // node after them still counts.
    if (!p.is_object()) continue;
    auto name = cfg::entryName(p);
    if (name && !isHiddenApiName(*name)) return true;
  }
  return false;
}

void requireRealNodes(const SetupParams& params, const LineLog& log) {
  if (hasRealNodes(params.config)) return;
  if (log) log("[setup] 配置里没有真节点,放弃起核");
  throw NoUsableNodesError();
}

}  // namespace vusk
