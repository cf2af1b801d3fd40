#include "core/ipv6_route.h"

#include <QNetworkInterface>
#include <QUdpSocket>
#include <algorithm>

namespace vusk {

namespace {
std::optional<std::vector<Ipv6Interface>> platformInterfaces() {
  std::vector<Ipv6Interface> list;
  for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
    Ipv6Interface item;
    item.name = nic.humanReadableName();
    for (const QNetworkAddressEntry& e : nic.addressEntries())
      if (e.ip().protocol() == QAbstractSocket::IPv6Protocol) item.ipv6.push_back(e.ip());
    list.push_back(std::move(item));
  }
  return list;
}

Ipv6ProbeHooks defaultHooks() {
  Ipv6ProbeHooks h;
  h.prepare = [] {};
  h.listInterfaces = platformInterfaces;
  h.probeRoute = probeIpv6Route;
  return h;
}

QString boolText(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
}  // namespace

Ipv6ProbeHooks& ipv6ProbeHooks() {
  static Ipv6ProbeHooks hooks = defaultHooks();
  return hooks;
}

void resetIpv6ProbeHooks() { ipv6ProbeHooks() = defaultHooks(); }

bool isGlobalIpv6(const QHostAddress& address) {
  if (address.protocol() != QAbstractSocket::IPv6Protocol) return false;
  const Q_IPV6ADDR bytes = address.toIPv6Address();
  return bytes[0] >= 32 && bytes[0] <= 63;
}

bool hasGlobalIpv6Address(const std::vector<QHostAddress>& addresses) {
  return std::any_of(addresses.begin(), addresses.end(), &isGlobalIpv6);
}

QCoro::Task<bool> probeIpv6Route() {
  bool ok = false;
  try {
    QUdpSocket socket;
    if (socket.bind(QHostAddress::AnyIPv6, 0)) {
      const char zero = 0;
      ok = socket.writeDatagram(&zero, 1, QHostAddress(QStringLiteral("2001:db8::1")), 53) >= 1;
    }
    socket.close();
  } catch (...) {
    ok = false;
  }
  co_return ok;
}

QCoro::Task<Ipv6Detection> detectIpv6RouteWithBasis() {
  Ipv6ProbeHooks hooks = ipv6ProbeHooks();
  try {
    if (hooks.prepare) hooks.prepare();
  } catch (...) {
  }
  std::optional<std::vector<Ipv6Interface>> listed;
  try {
    if (hooks.listInterfaces) listed = hooks.listInterfaces();
  } catch (...) {
    listed.reset();
  }
  auto probe = [&hooks]() -> QCoro::Task<bool> {
    if (!hooks.probeRoute) co_return false;
    try {
      QCoro::Task<bool> running = hooks.probeRoute();
      const bool result = co_await std::move(running);
      co_return result;
    } catch (...) {
      co_return false;
    }
  };
  Ipv6Detection d;
  if (!listed) {
    QCoro::Task<bool> probing = probe();
    d.result = co_await std::move(probing);
    d.basis = QStringLiteral("route-only(网卡枚举失败)");
    co_return d;
  }
  QStringList names;
  for (const auto& nic : *listed)
    if (hasGlobalIpv6Address(nic.ipv6)) names << nic.name;
  if (names.isEmpty()) {
    d.result = false;
    d.basis = QStringLiteral("interfaces(无全局 IPv6 地址)");
    co_return d;
  }
  QCoro::Task<bool> probing = probe();
  d.result = co_await std::move(probing);
  d.basis =
      QStringLiteral("interfaces[") + names.join(QLatin1Char(',')) + QStringLiteral("]+route");
  co_return d;
}

void Ipv6BasisLog::report(const Ipv6Detection& d) {
  if (last_ && last_->result == d.result && last_->basis == d.basis) return;
  last_ = d;
  if (log_)
    log_(QStringLiteral("[ipv6] 本机可用 IPv6=") + boolText(d.result) + QStringLiteral(",依据 ") +
         d.basis);
}

QCoro::Task<bool> Ipv6BasisLog::detectIpv6Route() {
  const LifeWatch life = life_.watch();
  const Ipv6Detection d = co_await detectIpv6RouteWithBasis();
  if (life) report(d);
  co_return d.result;
}

QCoro::Task<bool> Ipv6BasisLog::effectiveIpv6(std::optional<bool> intent) {
  if (!intent || !*intent) co_return false;
  const bool result = co_await detectIpv6Route();
  co_return result;
}

}  // namespace vusk
