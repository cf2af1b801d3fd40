#pragma once

// The invite page's pure rules: the commission status table (text and accent colour), the
// invite link a code's card copies, the figures of the balance and statistics tiles, and the
// date texts of the rows and cards.

#include <QColor>
#include <QDateTime>
#include <QString>
#include <cstdint>

#include "panel_api/invite/invite_state.h"

namespace vusk::screens::account {

// 0 "Pending", 1 "Issuing", 2 "Valid", 3 "Invalid", any other value "Unknown".
QString commissionStatusText(std::int64_t status);
// Orange, blue, green, red for 0-3; grey for any other value.
QColor commissionStatusColor(std::int64_t status);

// The first candidate that normalises to a base address (invite domain, the panel's looked-up
// site address, the panel address) followed by "/#/register?code=" and the code; the bare code
// when none does.
QString buildInviteLink(const QString& code, const QString& inviteDomain,
                        const QString& siteAddress, const QString& panelAddress);

// The texts of the balance and statistics tiles.
struct InviteFigures {
  QString accountBalance;     // "···" without the user
  QString commissionBalance;  // the overview's available commission, else the user's, else "···"
  QString invitees;           // "0" without an overview
  QString rate;               // "12%"
  QString earnings;           // "¥0.00" without an overview
  QString pending;
  bool pendingAboveZero = false;
  bool operator==(const InviteFigures&) const = default;
};
InviteFigures inviteFigures(const panel_api::InviteState& state);

// "2024-03-07" and "2024-03-07 09:05", local time; empty for an invalid time.
QString commissionDateText(const QDateTime& time);
QString inviteCodeTimeText(const QDateTime& time);

}  // namespace vusk::screens::account
