#include "core_config/config_value.h"

#include <QString>
#include <charconv>
#include <cmath>

#include "foundation/logger.h"

namespace vusk {

void appLogLine(const std::string& line) { appLog(QString::fromStdString(line)); }

const LineLog& appLogSink() {
  static const LineLog sink = [](const std::string& line) { appLogLine(line); };
  return sink;
}

namespace cfg {

namespace {
bool isSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
char lowerChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char upperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

std::string_view trimView(std::string_view s) {
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && isSpace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && isSpace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::string trim(std::string_view s) { return std::string(trimView(s)); }

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lowerChar(c);
  return out;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upperChar(c);
  return out;
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.starts_with(prefix); }
bool endsWith(std::string_view s, std::string_view suffix) { return s.ends_with(suffix); }

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lowerChar(a[i]) != lowerChar(b[i])) return false;
  return true;
}

std::vector<std::string> split(std::string_view s, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const auto pos = s.find(sep, start);
    if (pos == std::string_view::npos) {
      out.emplace_back(s.substr(start));
      return out;
    }
    out.emplace_back(s.substr(start, pos - start));
    start = pos + 1;
  }
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

bool isBlankText(std::string_view s) { return trimView(s).empty(); }

bool hasWhitespace(std::string_view s) {
  for (char c : s)
    if (isSpace(static_cast<unsigned char>(c))) return true;
  return false;
}

std::string textForm(const ConfigValue& v) {
  switch (v.type()) {
    case Json::value_t::string:
      return v.get_ref<const std::string&>();
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return v.get<bool>() ? "true" : "false";
    case Json::value_t::number_integer:
      return std::to_string(v.get<std::int64_t>());
    case Json::value_t::number_unsigned:
      return std::to_string(v.get<std::uint64_t>());
    case Json::value_t::number_float: {
      const double d = v.get<double>();
      if (std::isnan(d)) return "NaN";
      if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
      char buf[64];
      auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
      std::string s(buf, ec == std::errc() ? end : buf);
      if (s.find_first_of(".e") == std::string::npos) s += ".0";
      return s;
    }
    default:
      return v.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
}

std::optional<std::string> textOrNone(const ConfigValue* v) {
  if (isNone(v)) return std::nullopt;
  return textForm(*v);
}

bool isBlankValue(const ConfigValue* v) {
  if (isNone(v)) return true;
  return v->is_string() && isBlankText(v->get_ref<const std::string&>());
}

bool isNonEmptyText(const ConfigValue* v) {
  return v != nullptr && v->is_string() && !v->get_ref<const std::string&>().empty();
}

std::optional<std::string> textValue(const ConfigValue* v) {
  if (v == nullptr || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

const ConfigValue* get(const ConfigValue& map, std::string_view key) {
  if (!map.is_object()) return nullptr;
  auto it = map.find(key);
  return it == map.end() ? nullptr : &*it;
}

ConfigValue* get(ConfigValue& map, std::string_view key) {
  if (!map.is_object()) return nullptr;
  auto it = map.find(key);
  return it == map.end() ? nullptr : &*it;
}

bool erase(ConfigValue& map, std::string_view key) {
  if (!map.is_object()) return false;
  return map.erase(std::string(key)) > 0;
}

namespace {
bool looseKeyEquals(std::string_view candidate, std::string_view keyLower) {
  if (candidate.size() != keyLower.size()) return false;
  for (std::size_t i = 0; i < candidate.size(); ++i) {
    const char c = candidate[i] == '_' ? '-' : lowerChar(candidate[i]);
    if (c != keyLower[i]) return false;
  }
  return true;
}
}  // namespace

const ConfigValue* lookupNodeKey(const ConfigValue& node, std::string_view key) {
  if (!node.is_object()) return nullptr;
  if (const auto* exact = get(node, key)) return exact;
  const std::string keyLower = lower(key);
  for (auto it = node.begin(); it != node.end(); ++it)
    if (looseKeyEquals(it.key(), keyLower)) return &it.value();
  return nullptr;
}

bool hasNodeKey(const ConfigValue& node, std::string_view key) {
  return lookupNodeKey(node, key) != nullptr;
}

void makeRoom(ConfigValue& map, std::size_t keys) {
  if (!map.is_object()) return;
  auto& entries = map.get_ref<ConfigValue::object_t&>();
  if (entries.capacity() >= keys) return;
  ConfigValue::object_t roomier;
  roomier.reserve(keys);
  for (auto& [key, value] : entries) roomier.emplace_back(key, std::move(value));
  entries = std::move(roomier);
}

std::optional<std::string> entryName(const ConfigValue& entry) {
  if (!entry.is_object()) return std::nullopt;
  return textOrNone(get(entry, "name"));
}

std::optional<long long> parseDecimal(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::size_t i = 0;
  bool negative = false;
  if (s[0] == '+' || s[0] == '-') {
    negative = s[0] == '-';
    i = 1;
  }
  if (i >= s.size()) return std::nullopt;
  long long value = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c < '0' || c > '9') return std::nullopt;
    const int d = c - '0';
    if (value > (std::numeric_limits<long long>::max() - d) / 10) return std::nullopt;
    value = value * 10 + d;
  }
  return negative ? -value : value;
}

std::optional<long long> integerOf(const ConfigValue* v) {
  if (v == nullptr) return std::nullopt;
  if (v->is_number_integer()) {
    if (v->is_number_unsigned() &&
        v->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<long long>::max()))
      return std::nullopt;
    return v->get<long long>();
  }
  if (v->is_string()) return parseDecimal(trimView(v->get_ref<const std::string&>()));
  return std::nullopt;
}

std::vector<std::string> textsOf(const ConfigValue* v) {
  std::vector<std::string> out;
  if (v == nullptr) return out;
  if (v->is_string()) {
    if (!isBlankText(v->get_ref<const std::string&>())) out.push_back(v->get<std::string>());
  } else if (v->is_array()) {
    for (const auto& e : *v)
      if (e.is_string()) out.push_back(e.get<std::string>());
  }
  return out;
}

}  // namespace cfg
}  // namespace vusk
