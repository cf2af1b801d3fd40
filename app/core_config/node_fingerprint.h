#pragma once

// Two nodes are the same when every setting but the name is equal: panels insert plan
// information as extra nodes that way. The content key, the duplicate names, and a fingerprint
// of a subscription text that ignores such duplicates.

#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "core_config/config_value.h"

namespace vusk {

// The keys other than "name", sorted, each "<key>=<value as text>", joined by U+0001.
std::string nodeContentKey(const ConfigValue& node);

// Of every family of equal nodes (map entries with a text name, hidden API nodes left out) the
// names of all but the last one in list order.
std::set<std::string> duplicateNodeNamesByContent(const ConfigValue& proxies);

// Removes duplicate-content nodes from a subscription text (the subscription road's
// normaliser); an empty result means "use the text itself".
using SubscriptionNormaliser = std::function<std::string(std::string_view text)>;

// "<length in characters>:<lower-case hex SHA-256 of the UTF-8 bytes>" of the normalised text.
std::string nodeFingerprint(std::string_view text, const SubscriptionNormaliser& normalise = {});

// The SHA-256 of the bytes in lower-case hexadecimal.
std::string sha256Hex(std::string_view bytes);

}  // namespace vusk
