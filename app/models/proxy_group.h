/*
 * Defines the records handed to the core and those the override editor shows for a profile's
 * configuration. Each fields() tuple maps members to JSON keys, often hyphenated, so reading and
 * writing follow the table. A configuration becomes a ClashConfigSnippet through
 * extractOverrideSections; SetupParams carries a whole configuration, UpdateParams the settings of
 * a live update and ChangeProxyParams one choice in one group. Two codecs adapt single fields, the
 * group's type name and the TUN section.
 */
#pragma once

// Proxy groups, rule pieces of a profile and the records handed to the core.

#include <optional>
#include <string>
#include <vector>

#include "models/clash_sections.h"
#include "models/enums.h"
#include "models/profile.h"
#include "models/record.h"

namespace vusk {

// `type` of a configuration file's group: "select", "url-test", ... (case-sensitive).
struct GroupTypeFileNameCodec {
  // Read goes through groupTypeFromFileName, so the two name functions must agree or a group
  // written here could not be read back.
  Json write(const GroupType& t, const JsonOptions&) const {
    return std::string(groupTypeFileName(t));
  }
  void read(const Json& j, GroupType& out, const JsonOptions&) const;
};

// Apart from name and type the settings can be absent, so one that the file leaves out stays
// distinct from one set to false, 0 or an empty text.
struct ProxyGroup {
  std::string name;
  GroupType type = GroupType::Selector;
  // An absent list and an empty one are different states, here and for use; test the optional
  // before walking it.
  std::optional<std::vector<std::string>> proxies;
  std::optional<std::vector<std::string>> use;
  std::optional<std::int64_t> interval;
  std::optional<bool> lazy;
  std::optional<std::string> url;
  std::optional<std::int64_t> timeout;
  std::optional<std::int64_t> maxFailedTimes;
  std::optional<std::string> filter;
  std::optional<std::string> excludeFilter;
  std::optional<std::string> excludeType;
  Json expectedStatus;  // any JSON value, kept as given (null: none)
  std::optional<bool> hidden;
  std::optional<std::string> icon;
  static constexpr std::string_view kName = "ProxyGroup";
  static constexpr auto fields() {
    // Name and type are marked required. Type also has its own codec, because a configuration file
    // spells group types its own way and the enum's usual JSON form would not match.
    return std::tuple{
        field("name", &ProxyGroup::name, kRequired),
        fieldWith("type", "type", &ProxyGroup::type, GroupTypeFileNameCodec{}, kRequired),
        field("proxies", &ProxyGroup::proxies),
        field("use", &ProxyGroup::use),
        field("interval", &ProxyGroup::interval),
        field("lazy", &ProxyGroup::lazy),
        field("url", &ProxyGroup::url),
        field("timeout", &ProxyGroup::timeout),
        field("maxFailedTimes", "max-failed-times", &ProxyGroup::maxFailedTimes),
        field("filter", &ProxyGroup::filter),
        field("excludeFilter", "expected-filter", &ProxyGroup::excludeFilter),
        field("excludeType", "exclude-type", &ProxyGroup::excludeType),
        field("expectedStatus", "expected-status", &ProxyGroup::expectedStatus),
        field("hidden", &ProxyGroup::hidden),
        field("icon", &ProxyGroup::icon)};
  }
};

// Holds only the key under which the provider stands in "rule-providers"; its settings are not
// carried along. The separate type keeps it from being mixed up with SubRule, which has the same
// single member.
struct RuleProvider {
  std::string name;
  static constexpr std::string_view kName = "RuleProvider";
  static constexpr auto fields() { return std::tuple{field("name", &RuleProvider::name)}; }
};

// Filled from the keys of "sub-rules" in the same way; the rules under each key are not kept.
struct SubRule {
  std::string name;
  static constexpr std::string_view kName = "SubRule";
  static constexpr auto fields() { return std::tuple{field("name", &SubRule::name)}; }
};

// The writer shared by RuleProvider and SubRule: {"name": ...}.
Json nameOnlyToJson(const std::string& name);

// One rule taken apart into its pieces. The texts can be absent, but ruleAction has no empty
// state, so a ParsedRule made by default already reads as a DOMAIN rule.
struct ParsedRule {
  RuleAction ruleAction = RuleAction::DOMAIN;
  std::optional<std::string> content;
  std::optional<std::string> ruleTarget;
  std::optional<std::string> ruleProvider;
  std::optional<std::string> subRule;
  bool noResolve = false;
  bool src = false;
  static constexpr std::string_view kName = "ParsedRule";
  static constexpr auto fields() {
    return std::tuple{field("ruleAction", &ParsedRule::ruleAction),
                      field("content", &ParsedRule::content),
                      field("ruleTarget", &ParsedRule::ruleTarget),
                      field("ruleProvider", &ParsedRule::ruleProvider),
                      field("subRule", &ParsedRule::subRule),
                      field("noResolve", &ParsedRule::noResolve),
                      field("src", &ParsedRule::src)};
  }
};

// A view for editing and no replacement for the configuration it came from, since providers and
// sub-rules are reduced to names. They are lists here but objects keyed by name in the
// configuration, so a snippet's own JSON is not input for extractOverrideSections.
struct ClashConfigSnippet {
  std::vector<ProxyGroup> proxyGroups;
  std::vector<Rule> rule;
  std::vector<RuleProvider> ruleProvider;
  std::vector<SubRule> subRules;
  static constexpr std::string_view kName = "ClashConfigSnippet";
  static constexpr auto fields() {
    // The second names are the section keys that extractOverrideSections looks up by literal text,
    // so a change to one of them has to be made in both places.
    return std::tuple{field("proxyGroups", "proxy-groups", &ClashConfigSnippet::proxyGroups),
                      field("rule", "rules", &ClashConfigSnippet::rule),
                      field("ruleProvider", "rule-providers", &ClashConfigSnippet::ruleProvider),
                      field("subRules", "sub-rules", &ClashConfigSnippet::subRules)};
  }
};

// The override editor's view of a profile's configuration: groups, rules (each with a fresh id),
// rule providers and sub-rules in the configuration's key order.
ClashConfigSnippet extractOverrideSections(const Json& profileConfig);
Json clashConfigSnippetToJson(const ClashConfigSnippet& s);

struct SetupParams {
  // Starts as an empty object, because a Json made by default would be null and not an object.
  Json config = Json::object();
  // The same type as Profile::selectedMap, but under a hyphenated key here, so the two JSON forms
  // are not interchangeable.
  TextMap<std::string> selectedMap;
  std::string testUrl;
  bool ipv6Intent = false;
  static constexpr std::string_view kName = "SetupParams";
  static constexpr auto fields() {
    return std::tuple{field("config", &SetupParams::config),
                      field("selectedMap", "selected-map", &SetupParams::selectedMap),
                      field("testUrl", "test-url", &SetupParams::testUrl),
                      field("ipv6Intent", "ipv6-intent", &SetupParams::ipv6Intent)};
  }
};

// The TUN section of a live update goes to the core: its map leaves out a stack the core does not
// know (the stored settings keep theirs).
struct TunCoreMapCodec {
  // Calling tunToJson in place of the generic toJson is what leaves the unknown stack out; a plain
  // field entry for tun would lose that.
  Json write(const Tun& t, const JsonOptions&) const { return tunToJson(t); }
  void read(const Json& j, Tun& out, const JsonOptions& options) const;
};

// No member is optional, so there is no way to say that a setting stays unchanged. Fill every
// member from the current settings: a record with only mode set still holds mixedPort 7890 and
// allowLan false.
struct UpdateParams {
  Tun tun;
  std::int64_t mixedPort = 7890;
  bool allowLan = false;
  FindProcessMode findProcessMode = FindProcessMode::strict;
  Mode mode = Mode::rule;
  LogLevel logLevel = LogLevel::info;
  bool ipv6 = false;
  bool tcpConcurrent = true;
  // Starts closed, so the controller is open only when the caller asks for it.
  ExternalControllerStatus externalController = ExternalControllerStatus::close;
  bool unifiedDelay = true;
  static constexpr std::string_view kName = "UpdateParams";
  static constexpr auto fields() {
    // Only tun goes through a codec of its own; the other entries, enums included, use the usual
    // JSON form of their type.
    return std::tuple{
        fieldWith("tun", "tun", &UpdateParams::tun, TunCoreMapCodec{}),
        field("mixedPort", "mixed-port", &UpdateParams::mixedPort),
        field("allowLan", "allow-lan", &UpdateParams::allowLan),
        field("findProcessMode", "find-process-mode", &UpdateParams::findProcessMode),
        field("mode", &UpdateParams::mode),
        field("logLevel", "log-level", &UpdateParams::logLevel),
        field("ipv6", &UpdateParams::ipv6),
        field("tcpConcurrent", "tcp-concurrent", &UpdateParams::tcpConcurrent),
        field("externalController", "external-controller", &UpdateParams::externalController),
        field("unifiedDelay", "unified-delay", &UpdateParams::unifiedDelay)};
  }
};

// One choice for one group, so changing several groups takes several records. Both names start
// empty and neither is marked required, so the caller has to set both.
struct ChangeProxyParams {
  std::string groupName;
  std::string proxyName;
  static constexpr std::string_view kName = "ChangeProxyParams";
  static constexpr auto fields() {
    return std::tuple{field("groupName", "group-name", &ChangeProxyParams::groupName),
                      field("proxyName", "proxy-name", &ChangeProxyParams::proxyName)};
  }
};
Json changeProxyParamsToJson(const ChangeProxyParams& p);

}  // namespace vusk
