/*
 * Turns loosely typed JSON answers into check-in, device-count and device-session records. The
 * lenient helpers take a value of any JSON type and fall back to false, zero or none, and the
 * record builders lean on them for absent or odd fields. Device lists take two paths: deviceList
 * unpacks the session names itself, while parseActiveSessions first draws this device's session id
 * from the stored auth value and hands both to parseDeviceSessions. No state is kept between
 * calls.
 */
#include "panel_api/client/panel_readers.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>

#include "panel/panel_http.h"

namespace vusk::panel_api {

namespace {

// A text yields its bare characters, since dump would add quotes. Null would become the word
// "null", so callers rule it out first.
QString textOf(const Json& v) {
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  return QString::fromStdString(v.dump());
}

std::optional<std::string> emptyAsNone(const QString& s) {
  const QString t = s.trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t.toStdString();
}

// Newest first by `key`; entries without a time go last and keep their order.
void sortNewestFirst(std::vector<DeviceSession>& list,
                     std::optional<Timestamp> (*key)(const DeviceSession&)) {
  // Two entries without a time compare as equal, which keeps the ordering valid for the sort.
  // Times 5, none, 9 come out as 9, 5, none.
  std::stable_sort(list.begin(), list.end(), [&](const auto& a, const auto& b) {
    const auto ta = key(a), tb = key(b);
    if (ta && tb) return *ta > *tb;
    return ta.has_value() && !tb.has_value();
  });
}

}  // namespace

bool readLenientBool(const Json& value) {
  if (value.is_boolean()) return value.get<bool>();
  // Any non-zero number counts as true, so 2 and -1 do, while the text "2" does not.
  if (value.is_number()) return value.get<double>() != 0.0;
  if (value.is_string()) {
    const QString t = QString::fromStdString(value.get<std::string>()).trimmed().toLower();
    return t == QStringLiteral("1") || t == QStringLiteral("true");
  }
  return false;
}

std::int64_t readLenientInt(const Json& value) {
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number()) {
    const double d = value.get<double>();
    // Checked before the cast because converting an out-of-range double to an integer is
    // undefined; 9.0e18 lies just below the 64-bit limit.
    if (!std::isfinite(d) || std::fabs(d) > 9.0e18) return 0;
    return static_cast<std::int64_t>(d);
  }
  if (value.is_string()) {
    bool ok = false;
    // The whole text must be an integer: "12.5" gives 0, although the number 12.5 gives 12.
    const qint64 n = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
    return ok ? n : 0;
  }
  return 0;
}

// Unlike readLenientInt, this keeps an unreadable value apart from a real 0, which onlineDevices
// needs to choose its fallback.
std::optional<std::int64_t> readIntOrNone(const Json& value) {
  if (value.is_null()) return std::nullopt;
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (value.is_number()) {
    const double d = value.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > 9.0e18) return std::nullopt;
    return static_cast<std::int64_t>(d);
  }
  bool ok = false;
  // Booleans, lists and objects arrive here as their JSON text, which does not parse as an integer
  // and so gives none.
  const qint64 n = textOf(value).trimmed().toLongLong(&ok);
  if (!ok) return std::nullopt;
  return n;
}

std::optional<QString> readNonEmptyText(const Json& value) {
  if (value.is_null()) return std::nullopt;
  const QString t = textOf(value).trimmed();
  if (t.isEmpty()) return std::nullopt;
  return t;
}

CheckInResult checkInResult(const Json& data, const std::optional<QString>& envelopeMessage) {
  CheckInResult r;
  // The keyed reads below throw on anything but an object, so this test must come first. Such data
  // gives a plain failure without the envelope's message.
  if (!data.is_object()) return r;
  r.success = readLenientBool(data.value("success", Json()));
  r.message = readNonEmptyText(data.value("message", Json()));
  // The envelope's message only fills in when the data's own is absent, null or blank.
  if (!r.message) r.message = envelopeMessage;
  // An absent or null streak stays none, while one that is present but unreadable becomes 0.
  if (const auto s = data.find("streak"); s != data.end() && !s->is_null())
    r.streak = readLenientInt(*s);
  r.traffic = readNonEmptyText(data.value("traffic", Json()));
  return r;
}

CheckInStatus checkInStatus(const Json& data) {
  CheckInStatus s;
  if (!data.is_object()) return s;
  s.enabled = readLenientBool(data.value("enabled", Json()));
  s.checkedToday = readLenientBool(data.value("checked_today", Json()));
  s.streak = readLenientInt(data.value("streak", Json()));
  s.reason = readNonEmptyText(data.value("reason", Json()));
  return s;
}

std::optional<OnlineDeviceCount> onlineDevices(const Json& data) {
  if (!data.is_object()) return std::nullopt;
  std::optional<std::int64_t> online = readIntOrNone(data.value("alive_ip", Json()));
  // Consulted only when alive_ip is unreadable. An alive_ip of 0 is a valid count and stands; a
  // negative one ends in none without a second try.
  if (!online) online = readIntOrNone(data.value("online_count", Json()));
  if (!online || *online < 0) return std::nullopt;
  OnlineDeviceCount c{.online = *online,
                      .limit = readIntOrNone(data.value("device_limit", Json()))};
  // A limit of 0 or less is reported as no limit.
  if (c.limit && *c.limit < 1) c.limit.reset();
  return c;
}

std::vector<DeviceSession> deviceList(const Json& data) {
  std::vector<DeviceSession> out;
  if (!data.is_array()) return out;
  static const QString kPrefix = QStringLiteral("vuskdev1|");
  for (const Json& e : data) {
    if (!e.is_object()) continue;
    const auto id = e.find("id");
    // An entry without an id is dropped; a numeric id such as 17 is kept as the text "17".
    if (id == e.end() || id->is_null()) continue;
    DeviceSession s;
    s.id = textOf(*id).toStdString();
    const QString name =
        e.contains("name") && !e.at("name").is_null() ? textOf(e.at("name")) : QString();
    if (name.startsWith(kPrefix)) {
      const QString rest = name.mid(kPrefix.size());
      const qsizetype bar = rest.indexOf(u'|');
      // Only the first bar after the prefix separates, so "vuskdev1|A|B|C" gives ip "A" and user
      // agent "B|C". Without that bar both stay unset.
      if (bar >= 0) {
        s.ip = emptyAsNone(rest.left(bar));
        s.userAgent = emptyAsNone(rest.mid(bar + 1));
      }
    }
    s.loginAt = parseSessionTime(e.value("created_at", Json()));
    s.lastSeenAt = parseSessionTime(e.value("last_used_at", Json()));
    out.push_back(std::move(s));
  }
  // Sorted by last use, or by sign-in time for a session with no last use.
  sortNewestFirst(out,
                  [](const DeviceSession& s) { return s.lastSeenAt ? s.lastSeenAt : s.loginAt; });
  return out;
}

std::vector<DeviceSession> parseActiveSessions(const Json& data,
                                               const std::optional<QString>& storedAuth) {
  const QString token = board::stripBearerPrefix(storedAuth).value_or(QString());
  std::optional<std::string> current;
  // Without a readable session id, current stays unset and the list is still parsed, with the
  // token alone if there is one.
  if (!token.isEmpty())
    if (const auto id = currentSessionIdFromToken(token)) current = id->toStdString();
  std::vector<DeviceSession> out = parseDeviceSessions(
      data, current, token.isEmpty() ? std::nullopt : std::optional(token.toStdString()));
  std::stable_sort(out.begin(), out.end(), compareDeviceSessions);
  return out;
}

std::optional<QString> currentSessionIdFromToken(const std::optional<QString>& authValue) {
  if (!authValue) return std::nullopt;
  const QStringList parts = authValue->split(u'.');
  if (parts.size() != 3) return std::nullopt;
  QByteArray middle = parts[1].toLatin1();
  // Only the URL-safe alphabet passes, so "+" and "/" are refused before decoding.
  for (char c : middle) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '=';
    if (!ok) return std::nullopt;
  }
  while (middle.size() % 4 != 0) middle.append('=');
  const auto decoded = QByteArray::fromBase64Encoding(
      middle, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  auto toUtf16 = QStringDecoder(QStringDecoder::Utf8);
  const QString text = toUtf16(*decoded);
  // Decoding happens when the text is assigned above, so the error flag means something only from
  // here on.
  if (toUtf16.hasError()) return std::nullopt;
  try {
    const Json payload = Json::parse(text.toStdString());
    if (!payload.is_object()) return std::nullopt;
    const auto s = payload.find("session");
    // Stricter than the lenient readers: a numeric session gives none.
    if (s == payload.end() || !s->is_string() || s->get<std::string>().empty()) return std::nullopt;
    return QString::fromStdString(s->get<std::string>());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace vusk::panel_api
