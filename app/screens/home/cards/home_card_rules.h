#pragma once

// What the home cards decide, as plain functions: the group a card looks at for the outbound
// mode, the fastest-node summary of that group's nodes, the display name without its protocol
// tag, the delay pill's colours, the delay badge's look, the node the node card names, and why
// the node card has nothing to show.

#include <QColor>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "models/app_state.h"
#include "models/enums.h"

namespace vusk {
class AutoLatencyService;
}

namespace vusk::screens::home {

// The group traffic goes through in `mode`: in global mode the first group named "GLOBAL", else
// the first group; otherwise the first group neither hidden nor named "GLOBAL", else the first
// group, replaced (outside global mode) by the URLTest or Smart group its current node names.
// None without groups.
std::optional<Group> mainNodeGroup(const std::vector<Group>& groups, Mode mode);
// The fastest-node panel looks at the same group the node card shows.
inline std::optional<Group> fastestPanelGroup(const std::vector<Group>& groups, Mode mode) {
  return mainNodeGroup(groups, mode);
}

// The group's members that are real nodes: not a group's name and no built-in policy by name or
// type; each name once, in member order.
std::vector<std::string> fastestCandidates(const Group& group, const std::vector<Group>& groups);

struct FastestNodeSummary {
  int total = 0;
  int tested = 0;
  int ok = 0;
  bool testing = false;
  bool anyTested = false;
  std::optional<std::string> best;
  std::optional<std::int64_t> bestDelay;
  bool alreadyFastest = false;
  std::optional<std::int64_t> fasterBy;
  bool isAuto = false;
  bool operator==(const FastestNodeSummary&) const = default;
};
// Gains under this many milliseconds are not advertised.
inline constexpr std::int64_t kFasterByThreshold = 10;

using CandidateDelays = std::vector<std::pair<std::string, std::optional<std::int64_t>>>;
// Ranks the candidates by their shown delays (in candidate order; ties keep the earlier one).
FastestNodeSummary summarizeFastestNode(bool isAuto, const std::string& currentNode,
                                        const CandidateDelays& delays);

// The name without a leading protocol tag in brackets ("【vmess】 HK 01" -> "HK 01"); unchanged
// when nothing but the tag (or spaces) would be left.
QString stripProtocolPrefix(const QString& name);

// The pill's text colour for a shown delay: green below 200, amber below 500, red from 500.
QColor delayPillColor(std::int64_t ms);

// The node card's delay badge for one delay value, given the last positive value it saw.
struct DelayBadgeLook {
  // "hidden" (nothing), "untested" (the grey bolt), "testing" (a ring) or "value".
  QString kind;
  QColor color;
  // The value's text, or while testing the last good value ("150ms"); empty otherwise.
  QString text;
  bool operator==(const DelayBadgeLook&) const = default;
};
// `lastGood` is moved on by a positive delay. Built-in policies show nothing.
DelayBadgeLook nodeDelayBadgeLook(const std::string& nodeName, std::optional<std::int64_t> delay,
                                  std::optional<std::int64_t>& lastGood, bool showBoltWhenUntested);

// The node the card names in its group.
struct NodeSelectionTarget {
  // The group's own name (URLTest, Smart) or the resolved member's, without its protocol tag.
  QString label;
  // The member whose delay the badge shows ("" when the group has no members).
  std::string member;
  // A Smart group with no current node: "per connection".
  bool perConnection = false;
  bool operator==(const NodeSelectionTarget&) const = default;
};
NodeSelectionTarget selectedNodeOfMainGroup(const Group& group,
                                            const TextMap<std::string>& selectedMap);

// Whether the card still waits for a first import: no result yet, within the start-up grace,
// no profiles and, when signed in, a subscription URL to import.
bool expectImport(bool hasLastResult, bool startupGraceElapsed, bool hasProfiles,
                  bool signedInWithoutUrl);

// The group the latency service tests (its registered page's group): none when it has no group
// name or no container, when its page is gone, or when no loaded group carries the name.
std::optional<Group> currentTestGroup(AutoLatencyService& service);

}  // namespace vusk::screens::home
