#pragma once

// The two readings of a panel plan's content text. The panel sends either ready HTML or a JSON
// list of items: features with a support mark, and optionally a label (a short badge with its
// colours). The plan record's description and its label metadata both come from that text.

#include <optional>
#include <string>

#include "models/record.h"

namespace vusk {

// The description: the HTML lines of a feature list (a check mark for a supported feature, a
// struck-through grey line for another) in one wrapper; content that is not a JSON list passes
// through unchanged; none for blank content or a list without named features. Never fails.
std::optional<std::string> planFeaturesToHtml(const std::optional<std::string>& content);

// The badge: {"label": {"text", "textColor", "background"}} from the first list item whose label
// has a text, the colours defaulting to "#ffffff" and "#e8542f"; else the empty map (also for
// content that is not a JSON list, and for a label field of the wrong kind). Never fails.
TextMap<Json> parsePlanLabel(const std::optional<std::string>& content);

}  // namespace vusk
