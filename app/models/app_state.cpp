/*
 * Converts JSON from outside into the state records and gives some of them their text forms.
 * Readers differ in strictness: traffic samples and IP answers throw on a wrong shape, while
 * session parsing leaves out what it cannot read. Arrival times are passed in by the caller, so no
 * function here reads the clock. Sessions are parsed in map order, and compareDeviceSessions
 * supplies the order for sorting them afterwards.
 */
#include "models/app_state.h"

#include <QString>

#include "foundation/formatting.h"

namespace vusk {

Log logFromJson(const Json& json, std::string entryTime) {
  Log log = fromJson<Log>(json);
  log.dateTime = std::move(entryTime);
  return log;
}

// The values follow the member order of Log, so reordering its two strings would silently swap
// text and time.
Log newAppLogEntry(std::string text, std::string entryTime) {
  return Log{LogLevel::app, std::move(text), std::move(entryTime)};
}

std::string logLineText(const Log& log) {
  return "Log(logLevel: " + std::string(enumName(log.logLevel)) + ", payload: " + log.payload +
         ", dateTime: " + log.dateTime + ")";
}

std::string TrafficAmount::textForm(const TrafficAmount& a) {
  const ByteValue v = byteUnitOf(a.value);
  return trimDecimal(v.value, 2) + std::string(trafficUnitName(v.unit));
}

// 1536 bytes up and 512 down read "1.5KB↑ 512B↓".
std::string TrafficSample::textForm(const TrafficSample& s) {
  return TrafficAmount::textForm(s.up) + "↑ " + TrafficAmount::textForm(s.down) + "↓";
}

TrafficSample trafficSampleFromJson(const Json& json, std::int64_t nowSeconds) {
  if (!json.is_object()) detail::throwKind("an object", json);
  TrafficSample s;
  s.time = nowSeconds;
  // A missing or null count is 0, but a value of another type throws an error that names the key.
  auto amount = [&](const char* key) -> std::int64_t {
    const auto it = json.find(key);
    if (it == json.end() || it->is_null()) return 0;
    if (!it->is_number()) throw JsonReadError(key, "expected a number");
    return detail::toInt64(*it);
  };
  s.up.value = amount("up");
  s.down.value = amount("down");
  return s;
}

IpInfo ipInfoFromJson(const Json& json, std::string_view countryKey) {
  if (!json.is_object()) throw JsonReadError("", "invalid json");
  const auto ip = json.find("ip");
  const auto country = json.find(std::string(countryKey));
  // The end checks must come first, since the iterators may be dereferenced only after them.
  if (ip == json.end() || country == json.end() || !ip->is_string() || !country->is_string())
    throw JsonReadError("", "invalid json");
  return IpInfo{ip->get<std::string>(), country->get<std::string>()};
}

// The reason is written in its JSON spelling, while the other two parts use the enumerator names.
std::string DialFailure::summaryText() const {
  return std::string(enumName(transport)) + "/" + std::string(enumName(outbound)) + "/" +
         std::string(enumJsonText(reason));
}

std::string TrafficUsage::textForm(const TrafficUsage& u) {
  return "TrafficUsage(used: " + std::to_string(u.used) + ", total: " + std::to_string(u.total) +
         ", source: " + std::string(enumName(u.source)) + ")";
}

std::optional<Timestamp> parseSessionTime(const Json& value) {
  if (value.is_number()) {
    const std::int64_t seconds = detail::toInt64(value);
    // Zero and negative counts are no time.
    if (seconds <= 0 || seconds > 253402300799LL) return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(seconds);
  }
  if (value.is_string()) {
    const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
    if (text.isEmpty()) return std::nullopt;
    bool ok = false;
    // The conversion succeeds only when the whole text is a number, so "1700000000" is taken as
    // seconds while "2024-05-01" goes on to the date formats. A number outside the range is
    // refused and not retried as a date.
    const qlonglong seconds = text.toLongLong(&ok);
    if (ok) {
      if (seconds <= 0 || seconds > 253402300799LL) return std::nullopt;
      return QDateTime::fromSecsSinceEpoch(seconds);
    }
    // The format with milliseconds is tried first and the plain one second. Qt reads a text
    // without an offset as local time.
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid()) t = QDateTime::fromString(text, Qt::ISODate);
    if (!t.isValid()) return std::nullopt;
    return t;
  }
  return std::nullopt;
}

std::optional<DeviceSession> parseDeviceSession(const std::string& key, const Json& value,
                                                const std::optional<std::string>& currentSessionId,
                                                const std::optional<std::string>& currentAuth) {
  if (key.empty()) return std::nullopt;
  // A value that is no object is treated as an empty one, so the session is still listed with its
  // id and current flag. The static object gives the reference below something lasting to bind to.
  static const Json kEmpty = Json::object();
  const Json& entry = value.is_object() ? value : kEmpty;
  DeviceSession s;
  s.id = key;
  bool current = false;
  // A matching id settles it. Otherwise the entry's auth_data must equal a non-empty currentAuth,
  // so an empty one cannot mark sessions as current.
  if (currentSessionId && *currentSessionId == key) {
    current = true;
  } else if (currentAuth && !currentAuth->empty()) {
    const auto auth = entry.find("auth_data");
    current = auth != entry.end() && auth->is_string() && auth->get<std::string>() == *currentAuth;
  }
  s.isCurrent = current;
  // Each detail is optional; a missing value or one of the wrong type leaves its member empty and
  // does not reject the session.
  if (const auto ip = entry.find("ip"); ip != entry.end() && ip->is_string())
    s.ip = ip->get<std::string>();
  if (const auto ua = entry.find("ua"); ua != entry.end() && ua->is_string())
    s.userAgent = ua->get<std::string>();
  if (const auto login = entry.find("login_at"); login != entry.end())
    s.loginAt = parseSessionTime(*login);
  return s;
}

std::vector<DeviceSession> parseDeviceSessions(const Json& map,
                                               const std::optional<std::string>& currentSessionId,
                                               const std::optional<std::string>& currentAuth) {
  std::vector<DeviceSession> out;
  if (!map.is_object()) return out;
  for (const auto& [k, v] : map.items())
    if (auto s = parseDeviceSession(k, v, currentSessionId, currentAuth)) out.push_back(*s);
  return out;
}

// Each criterion decides only when the two sessions differ in it. Equal sessions must give false
// both ways, as std::sort requires.
bool compareDeviceSessions(const DeviceSession& a, const DeviceSession& b) {
  const bool ac = a.isCurrent.value_or(false);
  const bool bc = b.isCurrent.value_or(false);
  // The flags differ here, so a comes first exactly when it is the current one.
  if (ac != bc) return ac;
  if (a.loginAt.has_value() != b.loginAt.has_value()) return a.loginAt.has_value();
  if (a.loginAt && b.loginAt) return *a.loginAt > *b.loginAt;
  return false;
}

// Members not set here keep the defaults of their declarations.
AppState AppState::fresh(std::int64_t osVersion, std::int64_t nowSeconds) {
  AppState s;
  s.version = osVersion;
  s.totalTraffic.time = nowSeconds;
  return s;
}

}  // namespace vusk
