/*
 * Turns an address text, passed in or read from the environment, into a one-element list of lookup
 * services, or into no value when the text is blank or unusable.
 */
#include "exit_ip_sources.h"

#include <QUrl>

#include "foundation/logger.h"

namespace vusk::runner {

std::optional<std::vector<ExitIpService>> exitIpSourcesAt(const QString& address) {
  const QString trimmed = address.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  const QUrl url(trimmed, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
  if (url.scheme() != u"http" && url.scheme() != u"https") return std::nullopt;
  return std::vector<ExitIpService>{{trimmed, parseGeoIpCountryCode}};
}

std::optional<std::vector<ExitIpService>> exitIpSourcesFromEnvironment() {
  const QString address = qEnvironmentVariable(kGeoIpAddressVariable);
  std::optional<std::vector<ExitIpService>> sources = exitIpSourcesAt(address);
  if (sources) {
    processLogger().info(QStringLiteral("[geoip] 出口查询改用 ") + sources->front().url);
  } else if (!address.trimmed().isEmpty()) {
    // Blank text gives no value either but stays silent; this line is for text that was refused.
    processLogger().warn(QStringLiteral("[geoip] ") + QLatin1String(kGeoIpAddressVariable) +
                         QStringLiteral(" 不是 http(s) 地址,已忽略,沿用内置出口查询: ") + address);
  }
  return sources;
}

}  // namespace vusk::runner
