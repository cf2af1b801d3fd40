#include "core/network_change.h"

#include <QNetworkInterface>
#include <algorithm>

namespace vusk {

namespace {
bool preferredInterface(const QString& name) {
  const QString lower = name.toLower();
  return lower.contains(QStringLiteral("wlan")) || lower.contains(QStringLiteral("wi-fi")) ||
         lower == QStringLiteral("en0") || lower == QStringLiteral("eth0");
}
QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
}  // namespace

QString networkFingerprint(const std::vector<NetworkInterfaceInfo>& interfaces) {
  std::vector<const NetworkInterfaceInfo*> ordered;
  for (const auto& nic : interfaces) ordered.push_back(&nic);
  std::stable_sort(ordered.begin(), ordered.end(), [](const auto* a, const auto* b) {
    const bool pa = preferredInterface(a->name);
    const bool pb = preferredInterface(b->name);
    if (pa != pb) return pa;
    // Then interfaces with an IPv4 address before IPv6-only ones.
    return !a->ipv4.isEmpty() && b->ipv4.isEmpty();
  });
  for (const auto* nic : ordered) {
    if (!nic->ipv4.isEmpty()) return nic->ipv4.front();
    if (!nic->ipv6.isEmpty()) return nic->ipv6.front();
  }
  return QString();
}

std::vector<NetworkInterfaceInfo> systemNetworkInterfaces() {
  std::vector<NetworkInterfaceInfo> result;
  for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
    const auto flags = nic.flags();
    if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack))
      continue;
    NetworkInterfaceInfo info;
    info.name = nic.humanReadableName();
    for (const QNetworkAddressEntry& entry : nic.addressEntries()) {
      const QHostAddress ip = entry.ip();
      if (ip.protocol() == QAbstractSocket::IPv4Protocol)
        info.ipv4 << ip.toString();
      else if (ip.protocol() == QAbstractSocket::IPv6Protocol)
        info.ipv6 << ip.toString();
    }
    result.push_back(std::move(info));
  }
  return result;
}

NetworkChangeHandler::NetworkChangeHandler(Hooks hooks) : hooks_(std::move(hooks)) {}

void NetworkChangeHandler::log(const QString& line) const {
  if (hooks_.log) hooks_.log(line);
}

QCoro::Task<bool> NetworkChangeHandler::cleanupAfterNetworkChange(QStringList connectionTypes) {
  std::set<QString> types;
  for (const QString& t : connectionTypes)
    if (t != QStringLiteral("vpn") && t != QStringLiteral("none")) types.insert(t);
  if (types.empty()) types = std::set<QString>(connectionTypes.begin(), connectionTypes.end());
  const bool typesChanged = lastTypes_ && *lastTypes_ != types;
  lastTypes_ = types;

  const QString fp =
      networkFingerprint(hooks_.interfaces ? hooks_.interfaces() : systemNetworkInterfaces());
  const bool fpChanged = lastFingerprint_ && *lastFingerprint_ != fp;
  lastFingerprint_ = fp;

  const bool changed = typesChanged || fpChanged;
  const LifeWatch life = life_.watch();
  if (hooks_.serviceMode && hooks_.serviceChange && hooks_.serviceMode()) {
    QCoro::Task<void> service = hooks_.serviceChange(changed);
    co_await std::move(service);
    co_return changed;
  }
  if (changed) {
    if (hooks_.clearLookupCaches) hooks_.clearLookupCaches();
    bool dns = false;
    if (hooks_.flushDnsCache) {
      QCoro::Task<bool> flush = hooks_.flushDnsCache();
      dns = co_await std::move(flush);
      if (!life) co_return changed;
    }
    if (hooks_.reapplyIpv6) {
      try {
        QCoro::Task<void> ipv6 = hooks_.reapplyIpv6();
        co_await std::move(ipv6);
      } catch (...) {
        // Re-judged again at the next change or the next setup.
      }
      if (!life) co_return changed;
    }
    bool conn = false;
    if (hooks_.closeAllConnections) {
      QCoro::Task<bool> close = hooks_.closeAllConnections();
      conn = co_await std::move(close);
      if (!life) co_return changed;
    }
    log(QStringLiteral("[netchange] 清理: dns=") + boolText(dns) + QStringLiteral(" conn=") +
        boolText(conn));
    if (hooks_.clearNodeDelays) hooks_.clearNodeDelays();
  }
  if (hooks_.scheduleCheckIpNumIncrement) hooks_.scheduleCheckIpNumIncrement();
  co_return changed;
}

}  // namespace vusk
