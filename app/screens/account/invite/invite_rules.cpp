/*
 * Turns invite state, commission statuses, codes and times into the texts and colours that are
 * shown. A status's text and accent come from one shared table row, so the two cannot disagree.
 * Missing data produces a placeholder, default figures, the bare code or an empty text instead of
 * an error.
 */
#include "invite_rules.h"

#include "foundation/user_messages.h"
#include "panel_api/user_centre/user_centre_actions.h"
#include "ui_kit/text/account_format.h"

namespace vusk::screens::account {

namespace {

struct StatusRow {
  Msg text;
  QRgb accent;
};

// The status itself is the index, so row order is the mapping and the bound 3 must grow with the
// table. The range check has to run before indexing: -1 and 4 both get the grey row.
const StatusRow& statusRow(std::int64_t status) {
  static const StatusRow rows[] = {
      {Msg{"commissionPendingConfirm", "Pending"}, 0xFFFF9800},
      {Msg{"commissionIssuing", "Issuing"}, 0xFF2196F3},
      {Msg{"commissionValid", "Valid"}, 0xFF4CAF50},
      {Msg{"commissionInvalid", "Invalid"}, 0xFFF44336},
  };
  static const StatusRow unknown{Msg{"unknown", "Unknown"}, 0xFF9E9E9E};
  if (status < 0 || status > 3) return unknown;
  return rows[status];
}

const QString kAbsent = QStringLiteral("···");

}  // namespace

QString commissionStatusText(std::int64_t status) { return statusRow(status).text.text(); }

QColor commissionStatusColor(std::int64_t status) {
  return QColor::fromRgba(statusRow(status).accent);
}

QString buildInviteLink(const QString& code, const QString& inviteDomain,
                        const QString& siteAddress, const QString& panelAddress) {
  for (const QString* candidate : {&inviteDomain, &siteAddress, &panelAddress}) {
    const QString base = panel_api::normalizeHttpsBaseUrl(*candidate);
    if (!base.isEmpty()) return base + QStringLiteral("/#/register?code=") + code;
  }
  return code;
}

InviteFigures inviteFigures(const panel_api::InviteState& state) {
  InviteFigures f;
  // The cast comes before the division so cents survive: 1250 gives 12.5, where integer division
  // would give 12.
  f.accountBalance =
      state.user ? ui::formatMoneyCompact(static_cast<double>(state.user->balanceInCents) / 100.0)
                 : kAbsent;
  // The overview's commission is formatted as it is, while the user's is held in cents, so only
  // the fallback is divided by 100.
  if (state.invite)
    f.commissionBalance = ui::formatMoneyCompact(state.invite->stats.availableCommission);
  else if (state.user)
    f.commissionBalance =
        ui::formatMoneyCompact(static_cast<double>(state.user->commissionBalanceInCents) / 100.0);
  else
    f.commissionBalance = kAbsent;
  // Without an overview the statistics come from a default InviteStats, not from the placeholder
  // used for the balances.
  const InviteStats stats = state.invite ? state.invite->stats : InviteStats{};
  f.invitees = QString::number(stats.invitedCount);
  // No decimals are kept, so a rate of 12.0 reads "12%".
  f.rate = QString::number(stats.commissionRate, 'f', 0) + u'%';
  f.earnings = ui::formatMoneyCompact(stats.totalCommission);
  f.pending = ui::formatMoneyCompact(stats.pendingCommission);
  f.pendingAboveZero = stats.pendingCommission > 0;
  return f;
}

QString commissionDateText(const QDateTime& time) {
  if (!time.isValid()) return {};
  return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
}

QString inviteCodeTimeText(const QDateTime& time) {
  if (!time.isValid()) return {};
  return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

}  // namespace vusk::screens::account
