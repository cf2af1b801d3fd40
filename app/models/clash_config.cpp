/*
 * Picks the ten hot-reload values out of the stored overrides, and gives the generic record reader
 * and writer plain names for this type.
 */
#include "models/clash_config.h"

namespace vusk {

UpdateParams ClashConfig::updateParams(const Tun& preparedTun) const {
  // The member tun is not read here: the section comes from the argument, and the other nine
  // values are copied from this object.
  return UpdateParams{.tun = preparedTun,
                      .mixedPort = mixedPort,
                      .allowLan = allowLan,
                      .findProcessMode = findProcessMode,
                      .mode = mode,
                      .logLevel = logLevel,
                      .ipv6 = ipv6,
                      .tcpConcurrent = tcpConcurrent,
                      .externalController = externalController,
                      .unifiedDelay = unifiedDelay};
}

UpdateParams updateParamsWithTun(const UpdateParams& params, Tun tun) {
  return copyWith(params, set(&UpdateParams::tun, std::move(tun)));
}
ClashConfig clashConfigFromJson(const Json& json) { return fromJson<ClashConfig>(json); }
Json clashConfigToJson(const ClashConfig& c) { return toJson(c); }

}  // namespace vusk
