/*
 * Turns snapshots of groups, stored choices and delays into what the home cards show. The
 * functions keep no results between calls: the caller holds what must survive, such as the last
 * good delay that is passed in by reference. Only the lookup of the group under test reaches into
 * a live service and its container. One convention for delays runs through the code: no value is
 * untested, zero is a test still running, a negative value is a failed test and a positive one is
 * milliseconds.
 */
#include "screens/home/cards/home_card_rules.h"

#include <QRegularExpression>
#include <set>

#include "core/delay_tests.h"
#include "core/proxy_groups.h"
#include "foundation/state/state_container.h"
#include "screens/nodes/cards/node_card_rules.h"
#include "state/app_holders.h"
#include "state/group_views.h"

namespace vusk::screens::home {

namespace {

// For these types the card takes the node from the group itself, ignores the stored choice and
// shows the group's name.
bool isAutoPickType(GroupType type) {
  return type == GroupType::URLTest || type == GroupType::Smart;
}

bool isBuiltin(const std::string& text) {
  return isBuiltinPolicyName(QString::fromStdString(text));
}

}  // namespace

std::optional<Group> mainNodeGroup(const std::vector<Group>& groups, Mode mode) {
  if (groups.empty()) return std::nullopt;
  if (mode == Mode::global) {
    if (const Group* g = findGroup(groups, "GLOBAL")) return *g;
    return groups.front();
  }
  const Group* chosen = &groups.front();
  for (const Group& g : groups) {
    if (g.hidden.value_or(false) || g.name == "GLOBAL") continue;
    chosen = &g;
    break;
  }
  const std::string now = chosen->now.value_or(std::string());
  // One step only: the group found is returned as it is, without following its own current node.
  // If the chosen group's current node is "Auto" and that is a URLTest group, "Auto" is returned;
  // if it names a group of another type, the chosen group stays.
  if (!now.empty()) {
    for (const Group& g : groups)
      if (g.name == now && isAutoPickType(g.type)) return g;
  }
  return *chosen;
}

std::vector<std::string> fastestCandidates(const Group& group, const std::vector<Group>& groups) {
  std::set<std::string> groupNames;
  for (const Group& g : groups) groupNames.insert(g.name);
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (const Proxy& p : group.all) {
    // Name and type are both checked, so a built-in policy listed under another name is still
    // dropped by its type.
    if (groupNames.count(p.name) || isBuiltin(p.name) || isBuiltin(p.type)) continue;
    if (seen.insert(p.name).second) out.push_back(p.name);
  }
  return out;
}

FastestNodeSummary summarizeFastestNode(bool isAuto, const std::string& currentNode,
                                        const CandidateDelays& delays) {
  FastestNodeSummary s;
  s.isAuto = isAuto;
  s.total = static_cast<int>(delays.size());
  std::optional<std::int64_t> current;
  bool currentKnown = false;
  for (const auto& [name, value] : delays) {
    if (name == currentNode) {
      current = value;
      currentKnown = true;
    }
    if (!value) continue;
    // A running test is not counted as tested, so `tested` stays below `total` until each
    // candidate has a result.
    if (*value == 0) {
      s.testing = true;
      continue;
    }
    // A failed test counts here but not in `ok`, so a group whose nodes all failed has `anyTested`
    // set and no best node.
    ++s.tested;
    if (*value > 0) {
      ++s.ok;
      if (!s.best || *value < *s.bestDelay) {
        s.best = name;
        s.bestDelay = *value;
      }
    }
  }
  s.anyTested = s.tested > 0;
  s.alreadyFastest = s.best && *s.best == currentNode;
  // With the current node at 120 and the best at 80 the gain is 40; at 85 against 80 it is 5 and
  // left out, while exactly 10 is kept. A current node that failed, is being tested or is not a
  // candidate gives no gain.
  if (s.best && !s.alreadyFastest && currentKnown && current && *current > 0 &&
      *current - *s.bestDelay >= kFasterByThreshold)
    s.fasterBy = *current - *s.bestDelay;
  return s;
}

QString stripProtocolPrefix(const QString& name) {
  // Compiled once and kept. "ss" standing before "ssr" does no harm, because the closing bracket
  // required next makes the match try the longer tag. The two brackets need not be of the same
  // kind.
  static const QRegularExpression pattern(
      QStringLiteral("^\\s*[\\[【(（]\\s*(ss|ssr|vmess|vless|trojan|hy|hy2|hysteria|hysteria2|tuic|"
                     "wg|wireguard|anytls|mieru|snell|socks|socks5|http|https|juicity|naive)\\s*"
                     "[\\]】)）]\\s*"),
      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = pattern.match(name);
  if (!m.hasMatch()) return name;
  QString rest = name;
  rest.remove(m.capturedStart(), m.capturedLength());
  if (rest.trimmed().isEmpty()) return name;
  return rest;
}

QColor delayPillColor(std::int64_t ms) {
  if (ms < 200) return QColor(0x16, 0xA3, 0x4A);
  if (ms < 500) return QColor(0xD9, 0x77, 0x06);
  return QColor(0xDC, 0x26, 0x26);
}

DelayBadgeLook nodeDelayBadgeLook(const std::string& nodeName, std::optional<std::int64_t> delay,
                                  std::optional<std::int64_t>& lastGood,
                                  bool showBoltWhenUntested) {
  static const QColor red(0xF4, 0x43, 0x36), grey(0x9E, 0x9E, 0x9E), green(0x4C, 0xAF, 0x50),
      orange(0xFF, 0x98, 0x00);
  if (isBuiltin(nodeName)) return {QStringLiteral("hidden"), grey, {}};
  if (!delay) {
    if (!showBoltWhenUntested) return {QStringLiteral("hidden"), grey, {}};
    return {QStringLiteral("untested"), grey, {}};
  }
  const std::int64_t d = *delay;
  // Failures and running tests leave the last good value alone, so it outlives them.
  if (d > 0 && lastGood != d) lastGood = d;
  const bool testing = d == 0;
  // While testing, the ring keeps the last good look: 150 followed by 0 stays green with "150ms",
  // and 0 with no earlier value is grey without text.
  const std::int64_t colourValue = testing ? lastGood.value_or(0) : d;
  QColor colour;
  if (d < 0)
    colour = red;
  else if (testing && !lastGood)
    colour = grey;
  else if (colourValue <= 0)
    colour = grey;
  else
    colour = colourValue < 200 ? green : orange;
  if (testing) {
    QString text = lastGood ? QString::number(*lastGood) + QStringLiteral("ms") : QString();
    return {QStringLiteral("testing"), colour, text};
  }
  return {QStringLiteral("value"), colour, nodes::delayLabel(d, QStringLiteral("ms"))};
}

NodeSelectionTarget selectedNodeOfMainGroup(const Group& group,
                                            const TextMap<std::string>& selectedMap) {
  NodeSelectionTarget t;
  std::string name;
  if (isAutoPickType(group.type)) {
    name = groupCurrentNode(group);
  } else {
    const auto it = selectedMap.find(group.name);
    name = effectiveGroupSelection(group, it == selectedMap.end() ? std::string() : it->second);
  }
  // Starts at the first member, so an empty or unknown name still gives the badge a node to
  // follow.
  const Proxy* member = group.all.empty() ? nullptr : &group.all.front();
  if (!name.empty()) {
    for (const Proxy& p : group.all)
      if (p.name == name) {
        member = &p;
        break;
      }
  }
  t.member = member ? member->name : std::string();
  const std::string shown = isAutoPickType(group.type) ? group.name : t.member;
  t.label = stripProtocolPrefix(QString::fromStdString(shown));
  // Judged by the resolved name, not by the member, which has already fallen back to the first one
  // and would hide that the group has no current node.
  t.perConnection = group.type == GroupType::Smart && name.empty();
  return t;
}

bool expectImport(bool hasLastResult, bool startupGraceElapsed, bool hasProfiles,
                  bool signedInWithoutUrl) {
  return !hasLastResult && !startupGraceElapsed && !hasProfiles && !signedInWithoutUrl;
}

std::optional<Group> currentTestGroup(AutoLatencyService& service) {
  const std::optional<std::string>& name = service.registeredGroupName();
  if (!name || name->empty()) return std::nullopt;
  state::Container* container = service.container();
  if (!container || !service.isDelayServiceAlive()) return std::nullopt;
  // Returned as a copy, so the caller's group does not depend on the holder's list staying
  // unchanged.
  if (const Group* g = findGroup(container->read(vusk::holders::groupsProvider), *name)) return *g;
  return std::nullopt;
}

}  // namespace vusk::screens::home
