#pragma once

// Checks of rule lines against the configuration they go into (form, payload, rule sets,
// sub-rules, target), the merge of the user's own rules in front, and the reading of a rule
// line's target. One bad line makes the core refuse the whole configuration, so every user line
// is checked and refused lines are logged and dropped.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core_config/config_value.h"

namespace vusk {

using NameSet = std::set<std::string, std::less<>>;

// The targets a rule may name: DIRECT, REJECT, REJECT-DROP, PASS, GLOBAL, COMPATIBLE, then the
// non-empty text names of the maps in "proxy-groups" and in "proxies". Compared exactly.
NameSet validRuleTargets(const ConfigValue& config);

// The target of a rule line (the policy it sends traffic to), or none.
std::optional<std::string> ruleTarget(std::string_view rule);

// An error text (for the log) or none when the line is acceptable.
std::optional<std::string> checkRuleLine(std::string_view rule, const NameSet& targets,
                                         const NameSet& ruleSetNames, const NameSet& subRuleNames);
// upperType is the rule type upper-cased.
std::optional<std::string> checkRulePayload(std::string_view upperType, std::string_view payload);

using RuleReport = std::function<void(const std::string& rule, const std::string& error)>;
// The accepted lines in order; the report gets each refused line with its error.
std::vector<std::string> filterValidRules(const std::vector<std::string>& rules,
                                          const NameSet& targets, const RuleReport& report,
                                          const NameSet& ruleSetNames, const NameSet& subRuleNames);

// Checks the user's rule lines against the configuration and puts the accepted ones in front of
// its "rules"; each refused line is logged.
void mergeOverrideRules(ConfigValue& config, const std::vector<std::string>& rules,
                        const LineLog& log = appLogSink());

// Port lists of DST-PORT and its kin: "80/443,8000-8080", "[80]".
bool isPortList(std::string_view text);
// The number of top-level parenthesised groups.
int countTopLevelGroups(std::string_view text);
// The core's regular-expression dialect made compilable here: inline flag groups removed,
// flag-scoped, atomic and quote-named groups turned into plain non-capturing groups.
std::string regexForCheck(std::string_view pattern);

}  // namespace vusk
