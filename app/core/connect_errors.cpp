/*
 * Turns the outcome of a failed connect attempt into something the user can read, and makes the
 * ids of status runs. Text from the core is parsed into a CoreStartError or cut down to one line,
 * while an empty node list goes through the account tests to a reason and from there to its
 * message. Apart from the counter behind the ids, nothing here keeps state between calls.
 */
#include "core/connect_errors.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <algorithm>

#include "foundation/user_messages.h"

namespace vusk {

CoreStartError parseCoreError(const QString& text) {
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &err);
  if (err.error != QJsonParseError::NoError || !doc.isObject())
    return CoreStartError(std::nullopt, text);
  const QJsonObject o = doc.object();
  // A missing "type" reads as undefined, which also differs from "error", so such an object is
  // passed on as raw text.
  if (o.value("type") != QStringLiteral("error")) return CoreStartError(std::nullopt, text);
  std::optional<QString> errClass;
  if (o.value("errClass").isString() && !o.value("errClass").toString().isEmpty())
    errClass = o.value("errClass").toString();
  // A message that is absent or not a string falls back to the whole JSON text; an empty string is
  // kept as it is.
  const QString message = o.value("message").isString() ? o.value("message").toString() : text;
  return CoreStartError(errClass, message);
}

QString coreNotReadyMessage() {
  return userMessage("connectFailedCoreNotReady",
                     "Connection failed: core not ready, please check your subscription/nodes");
}

QString coreStartFailureMessage(const QString& failure) {
  for (const QString& line : failure.split(u'\n')) {
    const QString t = line.trimmed();
    if (!t.isEmpty()) return t;
  }
  return coreNotReadyMessage();
}

bool isPlanExpired(const DomainSubscription& s, const QDateTime& serverNow) {
  // Without an expiry date the plan never expires. The comparison is strict, so the exact moment
  // of expiry still counts as valid.
  return s.expiredAt && serverNow > *s.expiredAt;
}

bool isTrafficExhausted(const DomainSubscription& s) {
  // With a limit of 100, 70 up and 50 down, the rest is -20, raised to 0, so overuse counts as
  // exhausted too. A zero limit also gives true here, which is why accountBlockReasonOf checks the
  // limit first.
  return std::max<std::int64_t>(0, s.transferLimit - s.uploadedBytes - s.downloadedBytes) == 0;
}

VeltraEmptyReason accountBlockReasonOf(const std::optional<DomainSubscription>& s,
                                       const QDateTime& serverNow) {
  if (!s) return VeltraEmptyReason::device;
  if (s->planId < 1) return VeltraEmptyReason::noPlan;
  // The first match wins: a plan both expired and used up is reported as expired.
  if (isPlanExpired(*s, serverNow)) return VeltraEmptyReason::expired;
  if (s->transferLimit >= 1 && isTrafficExhausted(*s)) return VeltraEmptyReason::trafficExhausted;
  return VeltraEmptyReason::device;
}

QString noNodesReasonMessage(VeltraEmptyReason reason) {
  switch (reason) {
    case VeltraEmptyReason::noPlan:
      return userMessage("xboardNoSubscriptionInfo", "No subscription information");
    case VeltraEmptyReason::expired:
      return userMessage("xboardSubscriptionExpired", "Subscription expired");
    case VeltraEmptyReason::trafficExhausted:
      return userMessage("subscriptionTrafficExhausted", "Traffic exhausted");
    case VeltraEmptyReason::device:
      break;
  }
  return userMessage("veltraNoNodesForDevice",
                     "Your account has no nodes available for this device right now.");
}

QString connectTimeoutResetMessage() {
  return userMessage("connectTimeoutReset", "Connection timed out and was reset, please try again");
}
QString noAvailableNodesMessage() {
  return userMessage("xboardNoAvailableNodes", "No available nodes");
}
QString profileUnavailableMessage() {
  return userMessage("veltraProfileUnavailable",
                     "Could not get this device's node list from the panel. Check your network "
                     "and make sure this device has not been disabled in your account, then try "
                     "again.");
}
QString networkConnectionFailedMessage() {
  return userMessage("xboardNetworkConnectionFailed",
                     "Network connection failed, please check network settings");
}

QString correlationIdFor(const QString& prefix, std::uint64_t counter, std::int64_t epochSeconds) {
  // 46656 is 36^3, so this part takes at most three digits. Counter 37 is "11"; 46700 seconds
  // leave 44, which is "18", so the id ends in "-1118".
  std::int64_t secs = epochSeconds % 46656;
  // The remainder keeps the sign of a time before the epoch: -1 becomes 46655, or "zzz".
  if (secs < 0) secs += 46656;
  return prefix + u'-' + QString::number(counter, 36) + QString::number(secs, 36);
}

QString newCorrelationId(const QString& prefix, std::int64_t epochSeconds) {
  static std::uint64_t counter = 0;
  return correlationIdFor(prefix, ++counter, epochSeconds);
}

}  // namespace vusk
