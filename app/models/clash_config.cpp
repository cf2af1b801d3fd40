#include "models/clash_config.h"

namespace vusk {

UpdateParams ClashConfig::updateParams(const Tun& preparedTun) const {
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

}  // namespace vusk
