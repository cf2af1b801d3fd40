/*
 * Turns a raw panel session into display text and yes/no answers. The session functions keep no
 * state and take the current time from the caller, so one page build can judge all its rows by the
 * same moment. A user agent is first read as a structured device tag; failing that, its
 * lower-cased text is searched for known names, which is why the two label helpers expect
 * lower-case input.
 */
#include "screens/account/devices/session_rules.h"

#include <QRegularExpression>

#include "foundation/user_messages.h"
#include "panel/board_config.h"
#include "settings_actions/user_agent_product.h"
#include "ui_kit/text/account_format.h"

namespace vusk::screens::account {

namespace {

const QString kJoin = QStringLiteral(" \u00B7 ");

std::optional<QString> osLabel(const QString& lower) {
  // Letters on either side rule a match out: "app ios/17" matches, "curios" does not.
  static const QRegularExpression iosWord(QStringLiteral("(^|[^a-z])ios([^a-z]|$)"));
  // The narrower names come first. Android agents usually name Linux as well, and an iPhone agent
  // says "like Mac OS X", so testing those two earlier would give the wrong system.
  if (lower.contains(QLatin1String("android"))) return QStringLiteral("Android");
  if (lower.contains(QLatin1String("iphone")) || lower.contains(QLatin1String("ipad")) ||
      iosWord.match(lower).hasMatch())
    return QStringLiteral("iOS");
  if (lower.contains(QLatin1String("mac os")) || lower.contains(QLatin1String("macintosh")) ||
      lower.contains(QLatin1String("darwin")))
    return QStringLiteral("macOS");
  if (lower.contains(QLatin1String("windows"))) return QStringLiteral("Windows");
  if (lower.contains(QLatin1String("linux"))) return QStringLiteral("Linux");
  return std::nullopt;
}

std::optional<QString> clientLabel(const QString& lower) {
  // This app's own panel requests begin with its product token.
  if (lower.startsWith(QString::fromLatin1(kClientUserAgentProduct).toLower()))
    return QStringLiteral("App");
  // Edge's agent also contains "chrome/" and "safari/", and Chrome's contains "safari/", so each
  // browser has to be tested before the ones whose marks it repeats.
  if (lower.contains(QLatin1String("edg/"))) return QStringLiteral("Edge");
  if (lower.contains(QLatin1String("chrome/")) && !lower.contains(QLatin1String("chromium")))
    return QStringLiteral("Chrome");
  if (lower.contains(QLatin1String("firefox/"))) return QStringLiteral("Firefox");
  if (lower.contains(QLatin1String("safari/"))) return QStringLiteral("Safari");
  if (lower.contains(QLatin1String("telegram"))) return QStringLiteral("Telegram");
  return std::nullopt;
}

// The sign-in time stands in only when no last-seen time was given.
std::optional<QDateTime> activityOf(const DeviceSession& s) {
  if (s.lastSeenAt) return s.lastSeenAt;
  return s.loginAt;
}

}  // namespace

QString describeUserAgent(const QString& userAgent) {
  // A tag with neither an app nor an OS part counts as no tag, and the text search below takes
  // over.
  if (const auto tag = parseDeviceTag(userAgent); tag && (tag->app || tag->os)) {
    QStringList parts;
    if (tag->app) parts << *tag->app;
    if (tag->os) parts << *tag->os;
    return parts.join(kJoin);
  }
  const QString lower = userAgent.toLower();
  QStringList parts;
  if (auto os = osLabel(lower)) parts << *os;
  if (auto client = clientLabel(lower)) parts << *client;
  if (!parts.isEmpty()) return parts.join(kJoin);
  // 40 characters pass unchanged; 41 or more become the first 40 and an ellipsis.
  if (userAgent.size() <= 40) return userAgent;
  return userAgent.left(40) + QChar(0x2026);
}

QString sessionRowTitle(const DeviceSession& session, bool v2boardFamily) {
  // Trimming makes an agent of blanks count as missing, so the row gets a fallback title instead
  // of an empty one.
  const QString ua =
      session.userAgent ? QString::fromStdString(*session.userAgent).trimmed() : QString();
  if (!ua.isEmpty()) return describeUserAgent(ua);
  if (v2boardFamily) return userMessage("mineSessionUnknownDevice", "Unknown device");
  return userMessage("mineSessionLabel", "Session #{1}", QString::fromStdString(session.id));
}

std::optional<QString> maskIpAddress(const std::optional<std::string>& ip) {
  if (!ip) return std::nullopt;
  const QString text = QString::fromStdString(*ip).trimmed();
  if (text.isEmpty()) return std::nullopt;
  static const QRegularExpression v4(QStringLiteral(R"((\d{1,3})\.(\d{1,3})\.\d{1,3}\.\d{1,3})"));
  if (v4.match(text).hasMatch()) {
    QString out;
    qsizetype from = 0;
    auto it = v4.globalMatch(text);
    while (it.hasNext()) {
      const QRegularExpressionMatch m = it.next();
      out += text.mid(from, m.capturedStart() - from);
      out += m.captured(1) + u'.' + m.captured(2) + QStringLiteral(".*.*");
      from = m.capturedEnd();
    }
    return out + text.mid(from);
  }
  if (text.contains(u':')) {
    QString bare = text;
    // Brackets and a zone would fail the hex test below, so they go first: "[2001:db8::1%eth0]"
    // becomes "2001:db8::1" and ends as "2001:db8:*".
    bare.remove(u'[').remove(u']');
    const qsizetype zone = bare.indexOf(u'%');
    if (zone >= 0) bare.truncate(zone);
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F:]+$"));
    if (!hex.match(bare).hasMatch()) return QStringLiteral("*");
    const QStringList pieces = bare.split(u':', Qt::SkipEmptyParts);
    // "::" passes the hex test but has no groups to show.
    if (pieces.isEmpty()) return QStringLiteral("*");
    return pieces.mid(0, 2).join(u':') + QStringLiteral(":*");
  }
  return text;
}

QStringList sessionDetailLines(const DeviceSession& session) {
  QStringList lines;
  if (auto ip = maskIpAddress(session.ip)) lines << *ip;
  if (session.lastSeenAt && session.lastSeenAt->isValid())
    lines << userMessage("mineSessionLastActive", "Last active: {1}",
                         ui::formatDateTimeMinutes(*session.lastSeenAt));
  if (session.loginAt && session.loginAt->isValid())
    lines << userMessage("mineSessionLoginAt", "Signed in: {1}",
                         ui::formatDateTimeMinutes(*session.loginAt));
  return lines;
}

bool isSessionOnline(const DeviceSession& session, const QDateTime& now) {
  if (!session.lastSeenAt || !session.lastSeenAt->isValid()) return false;
  // Positive when the last activity lies in the past. A time ahead of `now` gives a negative
  // number and counts as offline; 600 seconds ago is still online, 601 is not.
  const qint64 ago = session.lastSeenAt->secsTo(now);
  return ago >= 0 && ago <= kOnlineWindowSeconds;
}

SplitSessions splitStaleSessions(const std::vector<DeviceSession>& sessions, const QDateTime& now) {
  const QDateTime cutOff = now.addDays(-kStaleAfterDays);
  SplitSessions out;
  for (const DeviceSession& s : sessions) {
    const auto at = activityOf(s);
    // A session with isCurrent unset can be stale, while one without a valid time stays recent.
    // The comparison is strict: with `now` at 31 March 12:00 the cut-off is 1 March 12:00, so
    // activity at exactly that time stays recent and 11:59 is stale. Each group keeps the order of
    // the input.
    const bool stale = s.isCurrent != true && at && at->isValid() && *at < cutOff;
    (stale ? out.stale : out.recent).push_back(s);
  }
  return out;
}

bool isV2boardFamilyPanel() {
  const board::BoardConfig* config = board::boardConfigInstance();
  if (!config) return false;
  const QString type = config->requirePanelType().toLower();
  return type == QLatin1String("v2board") || type == QLatin1String("xv2b");
}

}  // namespace vusk::screens::account
