#include "subscription/subscription_settings.h"

namespace vusk {
namespace {
SubscriptionSettings& slot() {
  static SubscriptionSettings s;
  return s;
}
}  // namespace

bool SubscriptionSettings::flagSwitchOn() const {
  const QString v = subscriptionFlagSwitch.trimmed().toLower();
  return v != QLatin1String("no") && v != QLatin1String("false") && v != QLatin1String("0");
}

void installSubscriptionSettings(SubscriptionSettings settings) { slot() = std::move(settings); }
const SubscriptionSettings& subscriptionSettings() { return slot(); }

}  // namespace vusk
