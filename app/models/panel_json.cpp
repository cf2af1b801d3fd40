#include "models/panel_json.h"

#include <QString>

#include <algorithm>
#include <cctype>

namespace vusk::panel {

namespace {

constexpr double kMaxEpochMs = 8.64e15;

std::string trimmed(std::string s) {
  auto notBlank = [](unsigned char c) { return !std::isspace(c); };
  s.erase(s.begin(), std::find_if(s.begin(), s.end(), notBlank));
  s.erase(std::find_if(s.rbegin(), s.rend(), notBlank).base(), s.end());
  return s;
}

std::optional<std::int64_t> parseWhole(const std::string& text) {
  bool ok = false;
  const qlonglong n = QString::fromStdString(trimmed(text)).toLongLong(&ok);
  if (!ok) return std::nullopt;
  return static_cast<std::int64_t>(n);
}

std::optional<double> parseReal(const std::string& text) {
  bool ok = false;
  const double d = QString::fromStdString(trimmed(text)).toDouble(&ok);
  if (!ok || !std::isfinite(d)) return std::nullopt;
  return d;
}

}  // namespace

std::string jsonValueText(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  return dumpJson(value);
}

std::optional<std::int64_t> readLenientInt(const Json& value) {
  if (value.is_null()) return std::nullopt;
  if (value.is_number()) return detail::toInt64(value);
  return parseWhole(jsonValueText(value));
}

std::optional<double> readLenientDouble(const Json& value) {
  if (value.is_null()) return std::nullopt;
  if (value.is_number()) return value.get<double>();
  return parseReal(jsonValueText(value));
}

double readLenientDoubleOrZero(const Json& value) { return readLenientDouble(value).value_or(0); }

Timestamp epochSecondsToLocalTime(std::int64_t seconds) {
  const double ms = static_cast<double>(seconds) * 1000.0;
  if (ms > kMaxEpochMs || ms < -kMaxEpochMs)
    throw JsonReadError("", "epoch seconds out of range: " + std::to_string(seconds));
  return QDateTime::fromMSecsSinceEpoch(seconds * 1000);
}

std::int64_t epochSeconds(const Timestamp& t) {
  const qint64 ms = t.toMSecsSinceEpoch();
  return ms / 1000;  // remainder dropped
}

std::optional<Timestamp> readEpochTime(const Json& value) {
  const auto seconds = readLenientInt(value);
  if (!seconds) return std::nullopt;
  return epochSecondsToLocalTime(*seconds);
}

void EpochTime::read(const Json& j, std::optional<Timestamp>& out, const JsonOptions&) const {
  if (lenient) {
    out = readEpochTime(j);
    return;
  }
  if (!j.is_number()) detail::throwKind("a number", j);
  out = epochSecondsToLocalTime(detail::toInt64(j));
}

bool readPanelFlag(const Json& value, bool absentDefault) {
  if (value.is_null()) return absentDefault;
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number_integer()) return value.get<std::int64_t>() == 1;
  return false;
}

std::optional<double> readPriceFromCents(const Json& value) {
  if (value.is_number()) return value.get<double>() / 100.0;
  if (value.is_string()) {
    if (auto d = parseReal(value.get<std::string>())) return *d / 100.0;
  }
  return std::nullopt;
}

std::int64_t priceToCents(double price) {
  const double cents = std::round(price * 100.0);  // halves away from zero
  if (!std::isfinite(cents)) return 0;
  return static_cast<std::int64_t>(std::clamp(cents, -9.2e18, 9.2e18));
}

std::optional<std::string> readAnyAsText(const Json& value) {
  if (value.is_null()) return std::nullopt;
  return jsonValueText(value);
}

bool readPanelBool(const Json& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number_integer()) return value.get<std::int64_t>() == 1;
  if (value.is_string()) {
    const std::string text = trimmed(value.get<std::string>());
    if (auto n = parseWhole(text)) return *n == 1;
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == "true";
  }
  return false;
}

std::vector<std::string> readEmailWhitelist(const Json& value) {
  std::vector<std::string> out;
  if (!value.is_array()) return out;
  for (const auto& e : value) out.push_back(jsonValueText(e));
  return out;
}

}  // namespace vusk::panel
