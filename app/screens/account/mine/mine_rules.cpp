/*
 * Turns plain values into what the user centre displays: the entries shown, the services card's
 * texts and the invitation amount. mineEntryRules unpacks a configuration and leaves the decisions
 * to mineEntryRulesFor. mineCardOf converts the subscription and user to panel types once, derives
 * usage and expiry from those same values, then picks one detail line. No result is kept between
 * calls, so a caller has to ask again when an input or the time changes.
 */
#include "screens/account/mine/mine_rules.h"

#include "foundation/formatting.h"
#include "foundation/user_messages.h"
#include "panel/board_config.h"
#include "panel_api/account/account_plan_source.h"
#include "subscription/subscription_guard_service.h"
#include "ui_kit/text/account_format.h"

namespace vusk::screens::account {

MineEntryRules mineEntryRulesFor(bool hasConfig, const QString& panelType,
                                 std::optional<bool> rechargeEnabled, bool trafficDetails,
                                 bool knowledgeBase, bool giftCard, bool invite, bool joinGroup) {
  // Normalised for the known-type test alone, so " V2Board " counts as known.
  const QString lower = panelType.trimmed().toLower();
  const bool known = lower == QLatin1String("xboard") || lower == QLatin1String("v2board") ||
                     lower == QLatin1String("xv2b");
  MineEntryRules r;
  r.accountExtras = hasConfig && known;
  r.reminders = hasConfig && known;
  if (!hasConfig) {
    r.topUp = false;
  } else if (rechargeEnabled) {
    // An explicit switch wins over the panel type: true shows the top-up even on "xboard".
    r.topUp = *rechargeEnabled;
  } else {
    // Only the exact type hides it: a differently written "XBoard" keeps the top-up.
    r.topUp = panelType != QLatin1String("xboard");
  }
  // Without a configuration these five keep the struct's defaults, all true, whatever was passed
  // in.
  if (hasConfig) {
    r.trafficDetails = trafficDetails;
    r.knowledgeBase = knowledgeBase;
    r.giftCard = giftCard;
    r.invite = invite;
    r.joinGroup = joinGroup;
  }
  return r;
}

MineEntryRules mineEntryRules(const board::BoardConfig* config) {
  if (!config) return mineEntryRulesFor(false, {}, std::nullopt, true, true, true, true, true);
  QString type;
  try {
    type = config->requirePanelType();
  } catch (...) {
    type.clear();  // an unreadable type: none of the typed entries
  }
  const board::BoardConfigFields& f = config->fields();
  return mineEntryRulesFor(true, type, f.rechargeEnabled, f.trafficDetailsEnabled,
                           f.knowledgeBaseEnabled, f.giftCardEnabled, f.inviteEnabled,
                           f.joinGroupEnabled);
}

QString trafficResetText(const QDateTime& nextResetAt, const QDateTime& now) {
  // Integer division cuts toward zero: 23 h is 0 days, -25 h is -1.
  const qint64 days = now.msecsTo(nextResetAt) / (24LL * 3600 * 1000);
  if (days > 0)
    return userMessage("mineTrafficResetIn", "Traffic resets in {1} day(s)", static_cast<int>(days));
  // Zero covers both sides of the reset: 23 h ahead and 23 h past each divide to 0 and read as
  // today.
  if (days == 0) return userMessage("mineTrafficResetToday", "Traffic resets today");
  return userMessage("mineTrafficReset", "Traffic has been reset");
}

namespace {

QString bytes(std::int64_t n) { return QString::fromStdString(formatBytes(n)); }

}  // namespace

MineCard mineCardOf(const MineCardInputs& in, bool hideEmail, const QDateTime& serverNow,
                    const QDateTime& now) {
  MineCard card;
  QString email = in.accountEmail;
  // The account's e-mail comes first and the subscription's is only the fallback. The dash for
  // neither is set without going through masking.
  if (email.isEmpty() && in.subscription) email = QString::fromStdString(in.subscription->email);
  if (email.isEmpty())
    card.email = QStringLiteral("—");
  else
    card.email = hideEmail ? ui::maskEmailShort(email) : email;

  if (in.subscription && in.subscription->planName)
    card.planName = QString::fromStdString(*in.subscription->planName);

  std::optional<PanelSubscription> panelSub;
  if (in.subscription) panelSub = panel_api::panelSubscriptionOf(*in.subscription);
  std::optional<PanelUser> panelUser;
  if (in.user) panelUser = panel_api::panelUserOf(*in.user);

  const TrafficUsage usage = trafficUsageOf(panelSub, in.profileInfo, panelUser);
  // A total below 1 byte is shown as a dash, while the used amount is still printed.
  card.usageText = bytes(usage.used) + QStringLiteral(" / ") +
                   (usage.total < 1 ? QStringLiteral("—") : bytes(usage.total));
  card.usageRatio = progressRatio(usage.used, usage.total);

  const std::optional<QDateTime> expiry = subscriptionExpiryTime(panelSub, in.profileInfo);
  card.expiryKnown = expiry.has_value();
  // The date is the local calendar day of the expiry, whereas the expired flag compares the
  // instant itself with the server's time.
  if (expiry) card.expiryText = formatDateYmd(expiry->toLocalTime().date());
  card.expired = isPastServerNow(expiry, serverNow);
  // Expiry takes precedence, so an expired plan never shows its reset line. A missing or invalid
  // reset time leaves the line empty.
  if (card.expired) {
    card.detailLine = userMessage("subscriptionExpiredDetail",
                                  "Plan expired on {1}, please renew to continue using",
                                  card.expiryText);
  } else if (in.subscription && in.subscription->nextResetAt &&
             in.subscription->nextResetAt->isValid()) {
    card.detailLine = trafficResetText(*in.subscription->nextResetAt, now);
  }
  return card;
}

QString inviteCommissionText(const std::optional<double>& availableCommission,
                             const std::optional<DomainUser>& user) {
  // Presence decides, not the amount: a loaded commission of 0 still wins over the user's balance.
  if (availableCommission) return ui::formatMoneyCompact(*availableCommission);
  // Cast before dividing to keep the fraction: 1250 cents become 12.5.
  if (user) return ui::formatMoneyCompact(static_cast<double>(user->commissionBalanceInCents) / 100.0);
  return QStringLiteral("···");
}

}  // namespace vusk::screens::account
