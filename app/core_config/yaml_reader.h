#pragma once

// Reading a profile's YAML text into the configuration value tree, and writing the tree as the
// JSON text the core reads.
//
// Scalars are typed by the YAML 1.2 core schema, which is what the core resolves: plain true /
// false (also True, TRUE...), null / ~ / empty, decimal integers (a leading zero stays decimal),
// 0x hexadecimal and 0o octal integers, reals (443.0 stays a real, apart from 443), .inf and
// .nan; everything else, yes / no / on / off and 1_000 included, is a text. Quoted and block
// scalars are always texts; the explicit tags !!str, !!int, !!float, !!bool and !!null are
// honoured.

#include <qcoro/qcorotask.h>

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core_config/config_value.h"

namespace vusk {

// The text is not YAML, or it is beyond the reader's limits (nesting, alias expansion). The
// message names the line and column where the parser stopped.
class YamlParseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Limits that keep a hostile document (self-referencing or exponentially expanding aliases)
// from exhausting the stack or memory.
struct YamlReadLimits {
  std::size_t maxDepth = 256;
  std::size_t maxValues = 4'000'000;
};

// The scalar typing on its own (for the tests and other readers): a plain scalar's text.
ConfigValue resolvePlainScalar(std::string_view text);

// Parses the first YAML document of the text into a plain value. Mappings keep document order;
// keys become texts (80 -> "80"); aliases are expanded. The merge key "<<" is applied: the
// mapping's own keys win wherever "<<" stands, and among the merge sources (one mapping or a
// sequence of them) an earlier source wins over a later one. A later "<<" in the same mapping
// replaces an earlier one. Throws YamlParseError, also beyond the limits.
ConfigValue parseYamlText(std::string_view text, const YamlReadLimits& limits = {});

// The result of a profile parse: the map when the document is a mapping, else none and the
// name of what the document is ("YamlList", "YamlScalar", "Null").
struct ParsedProfileYaml {
  std::optional<ConfigValue> map;
  std::string typeName;
};
ParsedProfileYaml parseProfileYaml(std::string_view text, const YamlReadLimits& limits = {});
// The same on a background worker; the caller's event loop stays free. A parse error
// propagates to the awaiting caller.
QCoro::Task<ParsedProfileYaml> parseProfileYamlTask(std::string text);

// Hidden API entries: names that begin with "__vusk_api_" and end with "__".
bool isHiddenApiName(std::string_view name);
// A proxy entry that is a real node: a map whose name is not a hidden API name (a map without a
// name counts).
bool isRealNodeEntry(const ConfigValue& entry);
// Whether a configuration text holds nodes: a mapping whose "proxy-providers" is a non-empty
// map, or whose "proxies" list holds a real node entry. False on any parse error.
bool yamlHasNodes(std::string_view text);
// The same check on a parsed document.
bool configHasNodeEntries(const ConfigValue& doc);

// The JSON text of a value as handed to the core. Texts that are not valid UTF-8 never make the
// writer fail: the bad bytes become U+FFFD and one line goes to the log.
std::string configToJsonText(const ConfigValue& value, const LineLog& log = appLogSink(),
                             int indent = -1);

}  // namespace vusk
