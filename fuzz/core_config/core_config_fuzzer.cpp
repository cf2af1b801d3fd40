// A profile's YAML text under arbitrary bytes: the reader (typing, merge keys, limits), the node
// checks on every proxy entry (and on the document itself, read as one node), the node-presence
// check and the JSON writer.
//
// What must hold for any input, besides no crash: the reader gives a value or a YamlParseError
// and nothing else escapes; the node checks never throw; a node usable by the stricter test
// passes the core's rules; the presence check agrees with the reader; the JSON text always reads
// back, as the same value when nothing had to be replaced; a plain scalar read as a real has the
// value the C library reads from the same digits.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "core_config/node_validation.h"
#include "core_config/yaml_reader.h"

namespace {

using vusk::ConfigValue;

[[noreturn]] void fail(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "fuzz_core_config: %s %s\n", what, detail.c_str());
  std::abort();
}

bool allFinite(const ConfigValue& v) {
  if (v.is_number_float()) return std::isfinite(v.get<double>());
  if (v.is_structured())
    for (const auto& item : v)
      if (!allFinite(item)) return false;
  return true;
}

// A dump that compares NaN with NaN (both "null").
std::string textOf(const ConfigValue& v) {
  return v.dump(-1, ' ', false, ConfigValue::error_handler_t::replace);
}

void checkNode(const ConfigValue& node) {
  const auto problem = vusk::validateProxyNode(node);
  if (vusk::validateProxyNode(node) != problem) fail("unstable node check", textOf(node));
  const bool usable = vusk::isUsableProxyNode(node);
  const bool strictlyUsable = vusk::isUsableProxyNode(node, true);
  if (strictlyUsable && !usable) fail("strictly usable but not usable");
  if (usable && problem) fail("usable node refused by the core's rules:", *problem);
}

void checkNodes(const ConfigValue& doc) {
  checkNode(doc);
  const ConfigValue* proxies = vusk::cfg::get(doc, "proxies");
  if (vusk::cfg::isList(proxies))
    for (const auto& entry : *proxies) checkNode(entry);
  const ConfigValue* providers = vusk::cfg::get(doc, "proxy-providers");
  if (vusk::cfg::isMap(providers))
    for (const auto& provider : *providers) checkNode(provider);
}

void checkJsonText(const ConfigValue& value) {
  const std::string text = vusk::configToJsonText(value, vusk::LineLog());
  const auto back = ConfigValue::parse(text, nullptr, false);
  if (back.is_discarded()) fail("JSON text does not read back", text.substr(0, 200));
  bool replaced = false;
  try {
    (void)value.dump(-1, ' ', false, ConfigValue::error_handler_t::strict);
  } catch (const ConfigValue::type_error&) {
    replaced = true;
  }
  if (!replaced && allFinite(value) && back != value)
    fail("JSON text reads back as another value", text.substr(0, 200));
}

// A decimal real in the core schema's form ([-+]? digits with a point and/or an exponent) is
// read to the nearest double: huge ones to an infinity, tiny ones to zero or a subnormal.
void checkReal(std::string_view text) {
  const ConfigValue v = vusk::resolvePlainScalar(text);
  if (!v.is_number_float() || text.find_first_of("iInN") != std::string_view::npos) return;
  const std::string digits(text);
  char* end = nullptr;
  const double expected = std::strtod(digits.c_str(), &end);
  if (end != digits.c_str() + digits.size()) fail("real the C library does not read:", digits);
  const double got = v.get<double>();
  if (!(got == expected && std::signbit(got) == std::signbit(expected)))
    fail("real read as another value:", digits + " gave " + v.dump());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Every piece of the text between YAML's separators, read as a plain scalar.
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find_first_of(" \t\r\n,:[]{}#'\"", start), text.size());
    if (end > start) checkReal(text.substr(start, end - start));
    start = end + 1;
  }
  bool parsed = false;
  bool hasNodes = false;
  try {
    const vusk::ParsedProfileYaml profile = vusk::parseProfileYaml(text);
    if (profile.map) {
      if (profile.typeName != "YamlMap" || !profile.map->is_object()) fail("map of another type");
      checkNodes(*profile.map);
      checkJsonText(*profile.map);
    }
    const ConfigValue doc = vusk::parseYamlText(text);
    parsed = true;
    if (profile.map && textOf(*profile.map) != textOf(doc))
      fail("profile map differs from the document");
    checkJsonText(doc);
    if (doc.is_object()) {
      const ConfigValue* providers = vusk::cfg::get(doc, "proxy-providers");
      const ConfigValue* proxies = vusk::cfg::get(doc, "proxies");
      hasNodes = vusk::cfg::isMap(providers) && !providers->empty();
      if (vusk::cfg::isList(proxies))
        for (const auto& entry : *proxies) hasNodes = hasNodes || vusk::isRealNodeEntry(entry);
    }
  } catch (const vusk::YamlParseError&) {
    // A clear rejection.
  } catch (const std::exception& e) {
    fail(parsed ? "exception escaped a check:" : "reader threw something else:", e.what());
  }
  if (vusk::yamlHasNodes(text) != (parsed && hasNodes))
    fail("node presence disagrees with the reader");
  return 0;
}
