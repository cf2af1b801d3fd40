/*
 * Cuts a profile's configuration down to the parts the override editor works on, and holds the
 * JSON reading and writing of a few core records. In extractOverrideSections a missing or null
 * section just stays empty, while a wrong kind in one section ends the whole extraction with an
 * error that names the place.
 */
#include "models/proxy_group.h"

#include "models/rule_line.h"

namespace vusk {

void GroupTypeFileNameCodec::read(const Json& j, GroupType& out, const JsonOptions&) const {
  if (!j.is_string()) detail::throwKind("a text", j);
  const auto& text = j.get_ref<const std::string&>();
  // Assigned only on a match, so a failed read leaves out as it was.
  if (auto t = groupTypeFromFileName(text)) {
    out = *t;
    return;
  }
  // Built from the enum's values, so the message follows when a group type is added.
  std::string supported;
  for (GroupType t : enumValues<GroupType>()) {
    if (!supported.empty()) supported += ", ";
    supported += "\"" + std::string(groupTypeFileName(t)) + "\"";
  }
  throw JsonReadError(
      "", "invalid value \"" + text + "\" for GroupType; supported values: " + supported);
}

Json nameOnlyToJson(const std::string& name) {
  Json j = Json::object();
  j["name"] = name;
  return j;
}

ClashConfigSnippet extractOverrideSections(const Json& profileConfig) {
  if (!profileConfig.is_object()) detail::throwKind("an object", profileConfig);
  ClashConfigSnippet s;
  // Gives a pointer into profileConfig without copying. Missing and null both become nullptr, so
  // each section needs a single test.
  auto section = [&](const char* key) -> const Json* {
    const auto it = profileConfig.find(key);
    return it == profileConfig.end() || it->is_null() ? nullptr : &*it;
  };
  try {
    if (const Json* groups = section("proxy-groups")) jsonRead(*groups, s.proxyGroups, {});
  } catch (const JsonReadError& e) {
    // The inner reader knows only the path within the list, so the section's name is put in front
    // before the error goes on.
    throw JsonReadError("proxy-groups" + e.path(), e.reason());
  }
  if (const Json* rules = section("rules")) {
    if (!rules->is_array()) throw JsonReadError("rules", "expected a list");
    // Counts by index because the error needs it: a number in place of the fourth rule is reported
    // at "rules[3]".
    for (std::size_t i = 0; i < rules->size(); ++i) {
      const Json& line = (*rules)[i];
      if (!line.is_string())
        throw JsonReadError("rules[" + std::to_string(i) + "]", "expected a text");
      s.rule.push_back(ruleFromText(line.get<std::string>()));
    }
  }
  if (const Json* providers = section("rule-providers")) {
    if (!providers->is_object()) throw JsonReadError("rule-providers", "expected an object");
    // Only the keys are kept; the kind of each provider's value is not checked.
    for (const auto& [k, v] : providers->items()) s.ruleProvider.push_back(RuleProvider{k});
  }
  if (const Json* subRules = section("sub-rules")) {
    if (!subRules->is_object()) throw JsonReadError("sub-rules", "expected an object");
    for (const auto& [k, v] : subRules->items()) s.subRules.push_back(SubRule{k});
  }
  return s;
}

Json clashConfigSnippetToJson(const ClashConfigSnippet& s) { return toJson(s); }
Json changeProxyParamsToJson(const ChangeProxyParams& p) { return toJson(p); }

void TunCoreMapCodec::read(const Json& j, Tun& out, const JsonOptions& options) const {
  // Reading is the plain reading of Tun; what sets this codec apart is its write.
  out = fromJson<Tun>(j, options);
}

}  // namespace vusk
