#include "settings_actions/user_agent.h"

#include "subscription/download_support.h"

namespace vusk {

QString clientUserAgent(const ClashConfig& patch, const QString& appVersion) {
  std::optional<QString> globalUa;
  if (patch.globalUa) globalUa = QString::fromStdString(*patch.globalUa);
  return subscriptionUserAgent(globalUa, appVersion);
}

QNetworkRequest setUserAgentHeader(QNetworkRequest request,
                                   const std::function<QString()>& userAgent) {
  QString value = QStringLiteral("TolviClient");
  try {
    if (userAgent) value = userAgent();
  } catch (...) {
    value = QStringLiteral("TolviClient");
  }
  request.setRawHeader("User-Agent", value.toLatin1());
  return request;
}

}  // namespace vusk
