/*
 * Derives from the loaded proxy groups what an app rule may point at and whether an existing
 * rule's outbound has vanished, and edits the rules kept in the config holder. The group functions
 * and the label and sorting helpers work only on their arguments. Both writers end in
 * saveAppRoutingRules, which compares before it stores, so an edit without effect triggers no core
 * setup.
 */
#include "core/app_routing.h"

#include <algorithm>
#include <set>

#include <QString>

#include "state/app_holders.h"

namespace vusk {

namespace {
const std::set<std::string>& builtInOutbounds() {
  static const std::set<std::string> names = {"DIRECT", "REJECT",     "REJECT-DROP",
                                              "PASS",   "COMPATIBLE", "GLOBAL"};
  return names;
}

// The empty check has to come first, because front() and back() are undefined on an empty string.
// Inner spaces pass: "HK 01" is usable, "HK,01" and " HK" are not.
bool usableNodeName(const std::string& name) {
  if (name.empty() || name.find(',') != std::string::npos) return false;
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  return !space(name.front()) && !space(name.back());
}
}  // namespace

RoutingTargets routingTargets(const std::vector<Group>& groups) {
  RoutingTargets out;
  std::set<std::string> groupNames;
  for (const auto& g : groups)
    if (groupNames.insert(g.name).second) out.targets.push_back(g.name);
  for (const char* fixed : {"DIRECT", "REJECT"})
    if (!groupNames.count(fixed)) out.targets.emplace_back(fixed);
  std::set<std::string> taken;
  // groupNames is complete by now, so a node that shares its name with a later group is left out
  // too.
  for (const auto& g : groups) {
    for (const auto& p : g.all) {
      if (!usableNodeName(p.name) || groupNames.count(p.name) || builtInOutbounds().count(p.name))
        continue;
      if (taken.insert(p.name).second) out.nodes.push_back(RoutingNode{p.name, p.type});
    }
  }
  return out;
}

bool isRoutingTargetGone(const std::string& target, const std::vector<Group>& groups) {
  // An empty list counts as not loaded yet, so no rule is reported gone before the groups arrive.
  if (groups.empty() || builtInOutbounds().count(target)) return false;
  for (const auto& g : groups) {
    if (g.name == target) return false;
    for (const auto& p : g.all)
      if (p.name == target) return false;
  }
  return true;
}

TextMap<std::string> installedAppLabels(const std::vector<Json>& packages) {
  TextMap<std::string> out;
  for (const Json& app : packages) {
    if (!app.is_object()) continue;
    const auto name = app.find("packageName");
    const auto label = app.find("label");
    if (name == app.end() || label == app.end() || !name->is_string() || !label->is_string())
      continue;
    const QString trimmed = QString::fromStdString(label->get<std::string>()).trimmed();
    const std::string shown = trimmed.toStdString();
    if (shown.empty() || shown == name->get<std::string>()) continue;
    // A repeated package name takes its last usable label; a later entry skipped above leaves the
    // earlier label in place.
    out.insert_or_assign(name->get<std::string>(), shown);
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> sortedAppRoutingRules(
    const TextMap<std::string>& rules) {
  std::vector<std::pair<std::string, std::string>> out(rules.begin(), rules.end());
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

bool saveAppRoutingRules(state::Container& container, const TextMap<std::string>& rules,
                         const std::function<void()>& scheduleCoreSetup) {
  if (stateValuesEqual(container.read(holders::configHolder).appRoutingRules, rules)) return false;
  setConfigField(container, &Config::appRoutingRules, rules);
  // Runs after the store, so a setup that reads the holder finds the new rules; an empty callback
  // is allowed.
  if (scheduleCoreSetup) scheduleCoreSetup();
  return true;
}

bool setAppRoutingTarget(state::Container& container, const std::string& process,
                         const std::optional<std::string>& target,
                         const std::function<void()>& scheduleCoreSetup) {
  // Edits a copy; erasing a process without a rule leaves it equal to the stored map, so the call
  // returns false.
  TextMap<std::string> rules = container.read(holders::configHolder).appRoutingRules;
  if (target && !target->empty())
    rules.insert_or_assign(process, *target);
  else
    rules.erase(process);
  return saveAppRoutingRules(container, rules, scheduleCoreSetup);
}

}  // namespace vusk
