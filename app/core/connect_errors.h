#pragma once

// The failures of one connect attempt, the texts the user sees for them, and the correlation
// ids of status runs.

#include <QString>
#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>

#include <QDateTime>

#include "core_config/real_nodes.h"
#include "models/domain_entities.h"
#include "models/enums.h"

namespace vusk {

// NoUsableNodesError, the failure of a configuration without real nodes, comes with the check
// that raises it.

// The pre-connect re-pull of the current profile failed on the network.
class SubscriptionRepullNetworkError : public std::runtime_error {
 public:
  explicit SubscriptionRepullNetworkError(std::exception_ptr cause, const QString& text)
      : std::runtime_error(text.toStdString()), cause_(std::move(cause)) {}
  std::exception_ptr cause() const { return cause_; }

 private:
  std::exception_ptr cause_;
};

// The core did not start; made from the error JSON text that the start returns.
class CoreStartError : public std::runtime_error {
 public:
  CoreStartError(std::optional<QString> errClass, QString message)
      : std::runtime_error(message.toStdString()),
        errClass_(std::move(errClass)),
        message_(std::move(message)) {}
  const std::optional<QString>& errClass() const { return errClass_; }
  const QString& message() const { return message_; }

 private:
  std::optional<QString> errClass_;
  QString message_;
};

// {"type":"error","message":…,"errClass":…} → its class (none when empty or absent) and message;
// any other text → no class and the whole text as message. Never fails.
CoreStartError parseCoreError(const QString& text);

// The first non-blank line of the failure's text, trimmed; the "core not ready" text when none.
QString coreStartFailureMessage(const QString& failure);

// The account tests behind an empty node list. `serverNow` is the current time corrected by
// the measured clock offset to the panel.
bool isPlanExpired(const DomainSubscription& s, const QDateTime& serverNow);
// Remaining traffic (limit − uploaded − downloaded, floored at 0) is 0.
bool isTrafficExhausted(const DomainSubscription& s);
// none → device; plan id below 1 → noPlan; expired → expired; a limit of at least 1 used up →
// trafficExhausted; otherwise device (a zero limit never counts as exhausted).
VeltraEmptyReason accountBlockReasonOf(const std::optional<DomainSubscription>& s,
                                       const QDateTime& serverNow);

// The text for an account whose node list is empty, by the reason it is barred.
QString noNodesReasonMessage(VeltraEmptyReason reason);

// The toast text for each connect failure (the catalogue's texts in the current language).
QString connectTimeoutResetMessage();
QString noAvailableNodesMessage();
QString profileUnavailableMessage();
QString networkConnectionFailedMessage();
QString coreNotReadyMessage();

// "connect-" / "disconnect-" + counter in base 36 + (seconds since the epoch mod 36^3) in base
// 36. The counter is process-wide and counts from 1.
QString newCorrelationId(const QString& prefix, std::int64_t epochSeconds);
QString correlationIdFor(const QString& prefix, std::uint64_t counter, std::int64_t epochSeconds);

}  // namespace vusk
