#pragma once

// What a subscription download brought back: the one message that explains an unusable body,
// the verdict whether a refusal means the plan ended, the expiry hint profile, and whether a
// failed pool download is worth another route.

#include <QString>
#include <exception>
#include <optional>

#include "models/enum_traits.h"
#include "models/profile.h"

namespace vusk {

VUSK_ENUM(SubResponseType, ok, expired, invalid);

inline constexpr const char* kExpiredHintMarker = "_vusk_expired_hint_marker";

// Base64 of share links meant for other clients (vless://, ss://, ...).
bool looksLikeShareLinkList(const QString& text);
QString validateSubscriptionBody(const QString& body);
bool looksLikeUndecipheredPayload(const QString& text);
QString decipherIfPanelPayload(const QString& text);
bool hasProxiesSection(const QString& text);
bool looksLikeHtml(const QString& text);
// nowSeconds: the current time in whole seconds since the epoch (from the injected clock).
SubResponseType decideExpiredResponse(const QString& body, int status,
                                      std::optional<std::int64_t> panelExpire,
                                      const std::optional<SubscriptionInfo>& headerInfo,
                                      std::int64_t nowSeconds);
QString writeExpiredHintProfile(bool banned);
bool worthFallbackRoute(const std::exception& error);

}  // namespace vusk
