#pragma once

// How the signed-in devices page writes a panel session: its title from the user agent, the
// masked IP and the times of its detail lines, whether it is online, and which sessions are
// old enough to fold away. Which session is this device is decided in panel_api's devices.h.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "models/app_state.h"
#include "panel_api/user_centre/devices.h"

namespace vusk::screens::account {

using panel_api::canSignOutOtherDevices;
using panel_api::DeviceTag;
using panel_api::hasUnidentifiedSessions;
using panel_api::markCurrentDeviceSession;
using panel_api::parseDeviceTag;

// A label for a trimmed, non-empty user agent: the tag's app and OS parts, else the OS and
// client the text names ("Windows · Chrome"), else the text cut to 40 characters.
QString describeUserAgent(const QString& userAgent);
// The row title: describeUserAgent, or "Unknown device" (v2board family) / "Session #<id>".
QString sessionRowTitle(const DeviceSession& session, bool v2boardFamily);
// "1.2.*.*" for IPv4, the first two groups and ":*" for IPv6, "*" for what is neither; none
// when there is no IP.
std::optional<QString> maskIpAddress(const std::optional<std::string>& ip);
// The masked IP, "Last active: …" and "Signed in: …", each when present.
QStringList sessionDetailLines(const DeviceSession& session);
// Last active between 0 and 600 seconds before `now`, both ends included.
bool isSessionOnline(const DeviceSession& session, const QDateTime& now);

struct SplitSessions {
  std::vector<DeviceSession> recent;
  std::vector<DeviceSession> stale;
};
// Stale: not this device, and last active (else signed in) more than 30 days before `now`.
SplitSessions splitStaleSessions(const std::vector<DeviceSession>& sessions, const QDateTime& now);

// The configured panel type is "v2board" or "xv2b" (any case); false while none is configured.
bool isV2boardFamilyPanel();

inline constexpr qint64 kOnlineWindowSeconds = 600;
inline constexpr qint64 kStaleAfterDays = 30;

}  // namespace vusk::screens::account
