#pragma once

// What the user centre shows, decided from plain values: which entries the panel type and the
// configuration's feature switches allow, the services card's texts (masked e-mail, expiry,
// usage, reset line) and the invitations tile's amount. Pure: "now" comes in as a value.

#include <QDateTime>
#include <QString>
#include <optional>

#include "models/domain_entities.h"
#include "models/profile.h"

namespace vusk::board {
class BoardConfig;
}

namespace vusk::screens::account {

struct MineEntryRules {
  bool accountExtras = false;  // reset, web dashboard, signed-in devices
  bool reminders = false;
  bool topUp = false;
  bool trafficDetails = true;
  bool knowledgeBase = true;
  bool giftCard = true;
  bool invite = true;
  bool joinGroup = true;
  bool operator==(const MineEntryRules&) const = default;
};

// `config` null: no configuration exists yet. The panel type is the configuration's (its
// build-time default until a document is applied).
MineEntryRules mineEntryRules(const board::BoardConfig* config);
// The same from the panel type and the configuration's recharge switch (exposed for tests).
MineEntryRules mineEntryRulesFor(bool hasConfig, const QString& panelType,
                                 std::optional<bool> rechargeEnabled, bool trafficDetails,
                                 bool knowledgeBase, bool giftCard, bool invite, bool joinGroup);

// The reset line: whole days until `nextResetAt` cut toward zero; above 0 "resets in n
// day(s)", 0 "today", below 0 "has been reset".
QString trafficResetText(const QDateTime& nextResetAt, const QDateTime& now);

struct MineCardInputs {
  std::optional<DomainSubscription> subscription;
  std::optional<DomainUser> user;
  std::optional<SubscriptionInfo> profileInfo;
  QString accountEmail;  // the account state's e-mail, empty when unset
};

struct MineCard {
  QString email;      // as shown: masked, in full, or "—"
  QString planName;   // empty: no plan row (the check-in chip sits in the e-mail row)
  bool expiryKnown = false;
  QString expiryText;  // year-month-day
  bool expired = false;
  QString usageText;   // "used / total"
  double usageRatio = 0;
  QString detailLine;  // the expired line or the reset line; empty for neither
  bool operator==(const MineCard&) const = default;
};
// `serverNow` decides expiry, `now` the reset days.
MineCard mineCardOf(const MineCardInputs& inputs, bool hideEmail, const QDateTime& serverNow,
                    const QDateTime& now);

// The invitations tile's amount: the loaded stats' available commission, else the user's
// commission balance, else "···".
QString inviteCommissionText(const std::optional<double>& availableCommission,
                             const std::optional<DomainUser>& user);

}  // namespace vusk::screens::account
