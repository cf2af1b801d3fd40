/*
 * Reads two environment settings, a list of adapters and a reachability word, as optional values.
 * Each has a parser that works on text alone and a reader that passes it the variable and warns
 * when text that is not blank gave no value.
 */
#include "network_adapters.h"

#include <QHostAddress>

#include "foundation/logger.h"

namespace vusk::runner {

std::optional<std::vector<NetworkInterfaceInfo>> networkAdaptersFrom(const QString& text) {
  if (text.trimmed().isEmpty()) return std::nullopt;
  std::vector<NetworkInterfaceInfo> adapters;
  for (const QString& entry : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    NetworkInterfaceInfo info;
    info.name = entry.left(eq).trimmed();
    // Without a '=' the index is -1 and left(-1) returns the whole entry, so the name alone would
    // not show the fault. An entry of spaces, as after a trailing "; ", is refused here too.
    if (eq <= 0 || info.name.isEmpty()) return std::nullopt;
    for (const QString& part : entry.mid(eq + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
      const QString address = part.trimmed();
      QHostAddress ip;
      if (!ip.setAddress(address)) return std::nullopt;
      (ip.protocol() == QAbstractSocket::IPv4Protocol ? info.ipv4 : info.ipv6) << address;
    }
    adapters.push_back(std::move(info));
  }
  // Reached with text made only of semicolons, which is not blank yet yields no entries.
  if (adapters.empty()) return std::nullopt;
  return adapters;
}

std::optional<std::vector<NetworkInterfaceInfo>> networkAdaptersFromEnvironment() {
  const QString text = qEnvironmentVariable(kNetworkAdaptersVariable);
  std::optional<std::vector<NetworkInterfaceInfo>> adapters = networkAdaptersFrom(text);
  if (!adapters && !text.trimmed().isEmpty())
    processLogger().warn(QStringLiteral("[dns] ") + QLatin1String(kNetworkAdaptersVariable) +
                         QStringLiteral(" 无法读取,沿用系统网卡列表: ") + text);
  return adapters;
}

std::optional<bool> networkReachabilityFrom(const QString& text) {
  const QString word = text.trimmed().toLower();
  if (word == QStringLiteral("online")) return true;
  if (word == QStringLiteral("offline")) return false;
  return std::nullopt;
}

std::optional<bool> networkReachabilityFromEnvironment() {
  const QString text = qEnvironmentVariable(kNetworkReachabilityVariable);
  const std::optional<bool> reachable = networkReachabilityFrom(text);
  if (!reachable && !text.trimmed().isEmpty())
    processLogger().warn(QStringLiteral("[network] ") +
                         QLatin1String(kNetworkReachabilityVariable) +
                         QStringLiteral(" 无法读取 (online/offline),沿用系统的网络状态: ") + text);
  return reachable;
}

}  // namespace vusk::runner
