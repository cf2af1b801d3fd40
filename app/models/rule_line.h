#pragma once

// One routing rule line of a profile's own rules ("TYPE,content,target[,src][,no-resolve]") as
// separate fields, and back. Parsing never fails: an unknown type reads as DOMAIN.

#include <optional>
#include <string>

#include "models/enums.h"
#include "models/profile.h"
#include "models/proxy_group.h"  // ParsedRule

namespace vusk {

// The types that take the "src" and "no-resolve" option tokens.
bool ruleTypeSupportsNoResolve(RuleAction action);

// Tokens are split at every comma and kept as they stand (no trimming, case-sensitive types).
ParsedRule parseRuleLine(const std::string& line);
// The type's line form, the provider or content, the sub-rule or target, then the options the
// type takes ("src" before "no-resolve"), joined with ",".
std::string formatRuleLine(const ParsedRule& rule);

// A random version-4 identifier in the 8-4-4-4-12 lower-case hex form.
std::string newUuidV4();
// The line as a rule with a new identifier.
Rule ruleFromText(const std::string& line);

}  // namespace vusk
