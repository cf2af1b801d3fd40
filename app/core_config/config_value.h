#pragma once

// The configuration map the builder works on: the core's configuration as one ordered value
// tree (maps keep insertion order; integers, reals, truth values, texts, null, lists), held as
// nlohmann::ordered_json. Small readers shared by every rewrite step live here.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "models/record.h"

namespace vusk {

// One value of the configuration tree (vusk::Json is nlohmann::ordered_json).
using ConfigValue = Json;

// One line for the application log; builder steps take one so that tests can collect lines.
using LineLog = std::function<void(const std::string& line)>;

// Writes the line through appLog.
void appLogLine(const std::string& line);
// The default log of builder steps: appLogLine.
const LineLog& appLogSink();

namespace cfg {

// --- texts ---
std::string trim(std::string_view s);
std::string_view trimView(std::string_view s);
std::string lower(std::string_view s);
std::string upper(std::string_view s);
bool startsWith(std::string_view s, std::string_view prefix);
bool endsWith(std::string_view s, std::string_view suffix);
bool iequals(std::string_view a, std::string_view b);
// Splits at every occurrence of the separator (empty pieces kept).
std::vector<std::string> split(std::string_view s, char sep);
std::string join(const std::vector<std::string>& parts, std::string_view sep);
// Blank: only white space (or empty).
bool isBlankText(std::string_view s);
bool hasWhitespace(std::string_view s);

// --- values ---
// The text form of a value: a text as it is, integers in decimal, reals with a fraction or an
// exponent ("443.0"), "true"/"false", "null", lists and maps as compact JSON.
std::string textForm(const ConfigValue& v);
// The text form, or none for a missing (null) value.
std::optional<std::string> textOrNone(const ConfigValue* v);
// A missing value (null pointer) or null.
inline bool isNone(const ConfigValue* v) { return v == nullptr || v->is_null(); }
// Missing, null, or a text that is empty after trimming.
bool isBlankValue(const ConfigValue* v);
inline bool isText(const ConfigValue* v) { return v != nullptr && v->is_string(); }
inline bool isMap(const ConfigValue* v) { return v != nullptr && v->is_object(); }
inline bool isList(const ConfigValue* v) { return v != nullptr && v->is_array(); }
inline bool isTrue(const ConfigValue* v) {
  return v != nullptr && v->is_boolean() && v->get<bool>();
}
inline bool isFalse(const ConfigValue* v) {
  return v != nullptr && v->is_boolean() && !v->get<bool>();
}
inline bool isInteger(const ConfigValue* v) { return v != nullptr && v->is_number_integer(); }
// A text that is not empty.
bool isNonEmptyText(const ConfigValue* v);
// The text of a text value, else none.
std::optional<std::string> textValue(const ConfigValue* v);

// Exact key lookup in a map value; null when v is not a map or has no such key.
const ConfigValue* get(const ConfigValue& map, std::string_view key);
ConfigValue* get(ConfigValue& map, std::string_view key);
// Removes a key of a map value; true when it was there.
bool erase(ConfigValue& map, std::string_view key);
// Room for `keys` entries in a map value, made by moving its values: the ordered map copies
// every value it holds whenever it grows (its keys are constant, so its entries cannot move),
// which for a configuration's top level means copying the whole node list. Nothing for a value
// that is not a map or has the room already.
void makeRoom(ConfigValue& map, std::size_t keys);

// Loose key match of node maps: the exact key first, else the first text key (in map order)
// that, with "_" read as "-" and lower-cased, equals the key lower-cased.
bool hasNodeKey(const ConfigValue& node, std::string_view key);
const ConfigValue* lookupNodeKey(const ConfigValue& node, std::string_view key);

// The name of an entry: the text form of its "name" when it is a map and the name is not null.
std::optional<std::string> entryName(const ConfigValue& entry);

// An integer read from a value of any kind: an integer as it is, a text in decimal with an
// optional sign (trimmed); none otherwise.
std::optional<long long> integerOf(const ConfigValue* v);
// A decimal integer text with an optional sign; none on anything else or overflow.
std::optional<long long> parseDecimal(std::string_view s);

// The entries of a text-or-list value as texts: a list's text entries, a non-blank text as one.
std::vector<std::string> textsOf(const ConfigValue* v);

}  // namespace cfg
}  // namespace vusk
