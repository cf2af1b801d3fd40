#pragma once

// The signed-in account as every other part of the client sees it, its copy rule, and the small
// predicates the account operations share.

#include <QDateTime>
#include <QString>
#include <optional>
#include <utility>

#include "models/domain_entities.h"

namespace vusk::panel_api {

// Markers kept in AccountState::errorMessage.
inline const QString kPartialLogin = QStringLiteral("PARTIAL_LOGIN");
inline const QString kTokenExpired = QStringLiteral("TOKEN_EXPIRED");

struct AccountState {
  bool isAuthenticated = false;
  bool isInitialized = true;  // true in every state the notifier publishes
  std::optional<QString> email;
  bool isLoading = false;
  // The user text of the last failure, or one of the markers above.
  std::optional<QString> errorMessage;
  // The diagnostic line of the last sign-in failure.
  std::optional<QString> errorDetail;
  std::optional<DomainUser> user;
  std::optional<DomainSubscription> subscription;

  // isInitialized is not compared.
  bool operator==(const AccountState& o) const {
    return isAuthenticated == o.isAuthenticated && email == o.email && isLoading == o.isLoading &&
           errorMessage == o.errorMessage && errorDetail == o.errorDetail && user == o.user &&
           subscription == o.subscription;
  }
};

// An error field of a copy: left out, it keeps the current value; named, with a text or with
// none (std::nullopt), it replaces it, so naming it without a value clears it.
class ErrorField {
 public:
  ErrorField() = default;
  ErrorField(std::nullopt_t) : named_(true) {}
  ErrorField(QString text) : named_(true), value_(std::move(text)) {}
  ErrorField(std::optional<QString> text) : named_(true), value_(std::move(text)) {}
  bool named() const { return named_; }
  const std::optional<QString>& value() const { return value_; }

 private:
  bool named_ = false;
  std::optional<QString> value_;
};

// What a copy changes. The other fields take the value given and keep the current one when
// none is given, so a copy never resets them to none (only a new record does).
struct AccountStateChange {
  std::optional<bool> isAuthenticated;
  std::optional<QString> email;
  std::optional<bool> isLoading;
  std::optional<DomainUser> user;
  std::optional<DomainSubscription> subscription;
  ErrorField errorMessage;
  ErrorField errorDetail;
};

AccountState accountStateCopyWith(const AccountState& state, const AccountStateChange& change);

// True exactly when the marker is "PARTIAL_LOGIN" and both records were loaded.
bool isPartialLogin(const std::optional<QString>& errorMessage, bool userLoaded,
                    bool subscriptionLoaded);

// Whether the subscription is unusable: no plan, expired by the panel's clock (`serverNow`),
// or a transfer limit of 1 or more that is used up. None and a limit of 0 count as usable.
bool subscriptionUsabilityCheck(const std::optional<DomainSubscription>& subscription,
                                const QDateTime& serverNow);

// Whether the subscription was reset: by the uuids when both are known, else by the
// subscription tokens of the two URLs (false when either URL or token is missing).
bool subscriptionTokenChanged(const QString& newUrl, const QString& newUuid,
                              const QString& previousUrl,
                              const std::optional<QString>& previousUuid);

}  // namespace vusk::panel_api
