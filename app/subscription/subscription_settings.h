#pragma once

// The settings the subscription download and the payload codec read: what the build carries
// (the key shared with the panel's extension, the client flag and the flag switch) and the
// limits. Start-up installs the process's values once; until then the defaults below hold
// (no build key, flag "vusk", switch on, 32 MiB body cap).

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace vusk {

struct SubscriptionSettings {
  // The opened build key (UTF-8 bytes are the XOR key); empty: the build carries none. Never
  // logged.
  QString buildKey;
  QString clientFlag = QStringLiteral("vusk");
  // Whether subscription requests carry the client flag ("no", "false", "0" switch it off).
  QString subscriptionFlagSwitch = QStringLiteral("yes");
  // The largest subscription body read; a longer one fails with the size-limit error.
  std::int64_t maxBodyBytes = 32LL * 1024 * 1024;
  // The user agent before it is made printable (subscriptionUserAgent); none: "TolviClient".
  std::function<QString()> userAgent;

  bool flagSwitchOn() const;
};

void installSubscriptionSettings(SubscriptionSettings settings);
const SubscriptionSettings& subscriptionSettings();

}  // namespace vusk
