#pragma once

// Whether the machine can really reach the IPv6 internet: an interface with a global address
// (2000::/3) and a route for a datagram to a documentation address. The core gets IPv6 only
// when the user wants it and this holds. The three steps are replaceable, so the detection can
// be driven without real interfaces.

#include <QHostAddress>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/lifetime.h"

namespace vusk {

struct Ipv6Interface {
  QString name;
  std::vector<QHostAddress> ipv6;
};

struct Ipv6ProbeHooks {
  std::function<void()> prepare;  // does nothing by default
  // None when the listing failed (it may also throw).
  std::function<std::optional<std::vector<Ipv6Interface>>()> listInterfaces;
  std::function<QCoro::Task<bool>()> probeRoute;
};
// The process-wide hooks (defaults: nothing, the platform's interfaces, probeIpv6Route).
Ipv6ProbeHooks& ipv6ProbeHooks();
void resetIpv6ProbeHooks();

// 16 bytes, first byte 32..63.
bool isGlobalIpv6(const QHostAddress& address);
// True when any of the addresses is a global IPv6 address (2000::/3).
bool hasGlobalIpv6Address(const std::vector<QHostAddress>& addresses);
// UDP on [::]:0, one zero byte to [2001:db8::1]:53; true when the send took it.
QCoro::Task<bool> probeIpv6Route();

struct Ipv6Detection {
  bool result = false;
  QString basis;
};
// The detection with its basis text; does not log.
QCoro::Task<Ipv6Detection> detectIpv6RouteWithBasis();

// Logs "[ipv6] 本机可用 IPv6=..." only when the result or the basis changed.
class Ipv6BasisLog {
 public:
  explicit Ipv6BasisLog(std::function<void(const QString&)> log) : log_(std::move(log)) {}
  void report(const Ipv6Detection& d);
  QCoro::Task<bool> detectIpv6Route();
  // False without listing anything when the intent is none or false.
  QCoro::Task<bool> effectiveIpv6(std::optional<bool> intent);

 private:
  std::function<void(const QString&)> log_;
  std::optional<Ipv6Detection> last_;
  Lifetime life_;
};

}  // namespace vusk
