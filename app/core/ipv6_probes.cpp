#include "core/ipv6_probes.h"

#include <mutex>
#include <optional>
#include <utility>

#include "foundation/logger.h"
#include "foundation/user_messages.h"

namespace vusk {

namespace {
struct LoggedAvailability {
  std::mutex mutex;
  std::optional<std::pair<bool, QString>> last;
};
LoggedAvailability& loggedAvailability() {
  static LoggedAvailability state;
  return state;
}
}  // namespace

void logIpv6Availability(bool available, const QString& basis) {
  auto& state = loggedAvailability();
  {
    std::lock_guard lock(state.mutex);
    if (state.last && state.last->first == available && state.last->second == basis) return;
    state.last = std::make_pair(available, basis);
  }
  appLog(QStringLiteral("[ipv6] 本机可用 IPv6=") +
         (available ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(",依据 ") +
         basis);
}

void resetIpv6AvailabilityLog() {
  auto& state = loggedAvailability();
  std::lock_guard lock(state.mutex);
  state.last.reset();
}

QString tunRouteTakenText() {
  return userMessage("tunRouteTakenByOtherVpn",
                     "Another VPN (e.g. Shadowrocket) is using the network, so TUN could not "
                     "start. Disconnect it first, then connect again.");
}

}  // namespace vusk
