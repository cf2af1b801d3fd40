/*
 * Converts the patch's optional user agent to Qt text, keeping unset distinct from empty, and
 * delegates the rest.
 */
#include "settings_actions/user_agent.h"

#include "subscription/download_support.h"

namespace vusk {

QString clientUserAgent(const ClashConfig& patch, const QString& appVersion) {
  std::optional<QString> globalUa;
  if (patch.globalUa) globalUa = QString::fromStdString(*patch.globalUa);
  return subscriptionUserAgent(globalUa, appVersion);
}

}  // namespace vusk
