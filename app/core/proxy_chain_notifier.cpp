/*
 * Holds the proxy chains, the custom nodes and the current chain index in state_, loads and saves
 * them through the store and has the core configuration rebuilt after edits. Editing calls first
 * wait in awaitFirstLoad, build a new ProxyChainConfig with the free functions, then go through
 * setChainStateAndSave, or through applyProxyChain when the core has to follow. applyProxyChain
 * updates memory and listeners, saves, rebuilds and lets reselectChainGroups move groups whose
 * chain was renamed or removed. frozen_ refuses saves after an unreadable store, until a later
 * load succeeds or resetProxyChains runs.
 */
#include "core/proxy_chain_notifier.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <unordered_set>

#include "core/proxy_groups.h"
#include "core/quit_coordinator.h"
#include "core_config/yaml_reader.h"
#include "foundation/error_text.h"
#include "foundation/user_messages.h"

namespace vusk {

namespace {
ProxyChainConfig emptyState() { return makeProxyChainConfig({}); }

const std::set<std::string>& builtInNames() {
  static const std::set<std::string> names = {"DIRECT",    "REJECT",     "REJECT-DROP", "PASS",
                                              "PASS-RULE", "COMPATIBLE", "GLOBAL"};
  return names;
}

bool hasMember(const Group& g, const std::string& name) {
  return std::any_of(g.all.begin(), g.all.end(), [&](const Proxy& p) { return p.name == name; });
}

// None for an entry that is not an object or has no text name. None equals no string, so a rename
// or removal by name passes over such entries and keeps them.
std::optional<std::string> nodeName(const ConfigValue& node) {
  if (!node.is_object()) return std::nullopt;
  const auto it = node.find("name");
  if (it == node.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}
}  // namespace

bool isBuiltInProxyName(const std::string& name) { return builtInNames().count(name) != 0; }

// What reselectChainGroups accepts as a substitute member: neither a built-in entry nor a chain.
bool isUserChainNodeName(const std::string& name) {
  return !isBuiltInProxyName(name) && !isChainGroupName(name);
}

std::string ownNodeShownName(const ConfigValue& node) {
  const auto n = nodeName(node);
  return n ? QString::fromStdString(*n).trimmed().toStdString() : std::string();
}

ProxyChainConfig updateCurrentChain(const ProxyChainConfig& state, const ChainEdit& edit) {
  ProxyChainConfig next = state;
  // at() throws when current lies outside the list, so the state must hold at least the current
  // chain.
  auto& chain = next.chains.at(static_cast<std::size_t>(next.current));
  auto apply = [](std::optional<std::string>& field, const std::optional<std::string>& value,
                  bool clear) {
    // Clearing wins over a value, and without either the field stays. An edit that sets only exit
    // therefore leaves entry and label as they were.
    if (clear) {
      field.reset();
    } else if (value) {
      field = value;
    }
  };
  apply(chain.entry, edit.entry, edit.clearEntry);
  apply(chain.exit, edit.exit, edit.clearExit);
  apply(chain.label, edit.label, edit.clearLabel);
  next.chains = normalizeProxyChains(std::move(next.chains));
  if (edit.nodes) next.nodes = *edit.nodes;
  return next;
}

// Builds through makeProxyChainConfig instead of setting the fields, because deleteProxyChain may
// pass an empty list or an index that needs correcting.
ProxyChainConfig withChainsAndCurrent(const ProxyChainConfig& state,
                                      std::vector<ProxyChainSpec> chains, int current) {
  ProxyChainConfigArgs args;
  args.nodes = state.nodes;
  args.chains = std::move(chains);
  args.current = current;
  return makeProxyChainConfig(std::move(args));
}

bool anyChainComplete(const ProxyChainConfig& state) {
  return std::any_of(state.chains.begin(), state.chains.end(),
                     &ProxyChainNotifier::isChainComplete);
}

bool isCurrentChainComplete(const ProxyChainConfig& state) {
  // A negative index turns into a huge unsigned number and fails the bounds test as well.
  const auto i = static_cast<std::size_t>(state.current);
  return i < state.chains.size() && ProxyChainNotifier::isChainComplete(state.chains[i]);
}

std::optional<std::string> currentChainLabel(const ProxyChainConfig& state) {
  const auto i = static_cast<std::size_t>(state.current);
  return i < state.chains.size() ? state.chains[i].label : std::nullopt;
}

std::vector<std::string> chainDisplayNames(const ProxyChainConfig& state) {
  std::vector<std::optional<std::string>> labels;
  for (const auto& triple : chainTriples(state)) labels.push_back(triple.label);
  return uniqueChainNodeNames(labels);
}

// A name that carries both prefixes is an entry group and does not count as a chain.
bool isChainGroupName(const std::string& name) {
  return name.starts_with(kChainNodePrefix) && !name.starts_with(kChainEntryGroupPrefix);
}

// With "HK" and "HK 2" taken, "HK" becomes "HK 3". The loop ends because the set is finite.
std::string uniqueName(const std::string& text, const std::set<std::string>& taken) {
  std::string candidate = text;
  for (int n = 2; taken.count(candidate) != 0; ++n) candidate = text + " " + std::to_string(n);
  return candidate;
}

ProxyChainConfig renameCustomNode(ProxyChainConfig state, const std::string& oldName,
                                  const std::string& newName) {
  // Each node with the old name is renamed, and the chains below follow; otherwise an entry or
  // exit would point at a name that no longer exists.
  for (auto& node : state.nodes)
    if (nodeName(node) == oldName) node["name"] = newName;
  for (auto& chain : state.chains) {
    if (chain.entry == oldName) chain.entry = newName;
    if (chain.exit == oldName) chain.exit = newName;
  }
  return state;
}

std::vector<std::string> chainProviderNodeNames(const std::vector<Group>& groups) {
  static const std::set<std::string> skippedTypes = {
      "Selector", "URLTest", "Fallback",   "LoadBalance", "Relay", "Smart",
      "Direct",   "Reject",  "RejectDrop", "Compatible",  "Pass",  "Dns"};
  std::vector<std::string> names;
  // A large subscription's node stands in several groups: each name is looked at once.
  std::unordered_set<std::string_view> looked;
  for (const auto& g : groups)
    for (const auto& p : g.all) {
      // The set holds views into the strings of groups, which stay unchanged during this call. A
      // repeated name is judged by its first appearance.
      if (!looked.insert(p.name).second) continue;
      if (skippedTypes.count(p.type) || isChainGroupName(p.name) ||
          isHiddenApiName(std::string_view(p.name)))
        continue;
      names.push_back(p.name);
    }
  return names;
}

std::vector<Group> chainTargetGroups(const std::vector<Group>& groups, bool globalMode) {
  std::vector<Group> out;
  for (const auto& g : groups) {
    // Global mode takes only GLOBAL, hidden or not. Otherwise GLOBAL and hidden groups are left
    // out, and a group without a hidden flag counts as visible.
    if (globalMode ? g.name == "GLOBAL" : (g.name != "GLOBAL" && !g.hidden.value_or(false)))
      out.push_back(g);
  }
  return out;
}

std::optional<ProxyChainCheck> findChainProblem(
    const ProxyChainConfig& state, const std::vector<std::string>& nodeNames,
    ProxyChainBuild overall, const std::optional<std::vector<ProxyChainBuild>>& perChain) {
  if (!anyChainComplete(state)) return std::nullopt;
  // Example: names A and B plus a custom node " C " give A, B and C. A chain from C to D then
  // reports D as its missing exit.
  std::set<std::string> known(nodeNames.begin(), nodeNames.end());
  for (const auto& node : state.nodes)
    if (auto n = nodeName(node)) {
      const std::string trimmed = QString::fromStdString(*n).trimmed().toStdString();
      if (!trimmed.empty()) known.insert(trimmed);
    }
  for (std::size_t j = 0; j < state.chains.size(); ++j) {
    const ProxyChainSpec& chain = state.chains[j];
    if (!ProxyChainNotifier::isChainComplete(chain)) continue;
    // Results per chain are matched by index, and a chain beyond the list counts as not in a
    // provider. Without that list the overall result stands for every complete chain.
    const bool inProvider =
        perChain ? (j < perChain->size() && (*perChain)[j] == ProxyChainBuild::exitInProvider)
                 : overall == ProxyChainBuild::exitInProvider;
    // Reported ahead of missing names. The first chain with a problem ends the search, so later
    // ones are not looked at.
    if (inProvider) return ProxyChainCheck{std::nullopt, std::nullopt, *chain.exit};
    // With no node names at all, nothing can be called missing.
    if (nodeNames.empty()) continue;
    ProxyChainCheck check;
    if (known.count(*chain.entry) == 0) check.missingEntry = *chain.entry;
    if (known.count(*chain.exit) == 0) check.missingExit = *chain.exit;
    if (check.missingEntry || check.missingExit) return check;
  }
  return std::nullopt;
}

std::optional<std::vector<ProxyChainBuild>> lastChainBuildResults(
    const ProxyChainConfig& state, const ProxyChainBuildState& build) {
  // Results belong to chains by position. Two results for three chains cannot be matched, and
  // findChainProblem then falls back to the overall result.
  if (build.results.size() != state.chains.size()) return std::nullopt;
  return build.results;
}

QString ChainSaveOutcome::userText() const {
  switch (status) {
    case Status::saved:
      return {};
    case Status::locked:
      return userMessage("chainDataLocked",
                         "Saved custom nodes can't be decrypted (key changed?). Changes won't be "
                         "saved to protect the old data. If you no longer need the old nodes, "
                         "reset below.");
    case Status::failed:
      break;
  }
  // Filled in by saveForOutcome when the save throws.
  return failureText;
}

ProxyChainNotifier::ProxyChainNotifier(ProxyChainStore& store, Hooks hooks)
    : store_(store), hooks_(std::move(hooks)), state_(emptyState()) {}

ProxyChainNotifier::~ProxyChainNotifier() { *alive_ = false; }

QCoro::Task<void> ProxyChainNotifier::awaitFirstLoad() {
  // Returns at once when no load was started, so edits also work without a view having asked for
  // one.
  if (!loadStarted_ || firstLoad_.isSet()) co_return;
  auto alive = alive_;
  // The wait uses a copy kept in this frame, because the member may go away during it.
  const AsyncSlot<bool> loaded = firstLoad_;
  co_await loaded;
  // The load ends on one turn, its waiters resume on a later one: the notifier may be gone
  // by then, and what each waiter does next is the notifier's.
  if (!*alive) throw OwnerGoneError();
}

ProxyChainBuildState ProxyChainNotifier::currentBuild() const {
  try {
    // A throwing hook counts as a build without names or results, so callers need no handler of
    // their own.
    return hooks_.buildState ? hooks_.buildState() : proxyChainBuildState();
  } catch (...) {
    return {};
  }
}

// Passes on whatever the hooks throw. The callers in this class wrap it in a try block.
std::vector<std::string> ProxyChainNotifier::chainCandidateNames() const {
  if (hooks_.chainNodeNames) return hooks_.chainNodeNames();
  return hooks_.allNodeNames ? hooks_.allNodeNames() : std::vector<std::string>{};
}

std::vector<Group> ProxyChainNotifier::currentGroups() const {
  try {
    return hooks_.groups ? hooks_.groups() : std::vector<Group>{};
  } catch (...) {
    return {};
  }
}

std::set<std::string> ProxyChainNotifier::reservedNames() const {
  // Collects each name that a new label or node name must not repeat. A hook that throws merely
  // leaves out its own names.
  std::set<std::string> names = builtInNames();
  try {
    if (hooks_.reservedNames) names.merge(hooks_.reservedNames());
  } catch (...) {
  }
  for (const auto& node : state_.nodes) {
    // A custom node " X " reserves both " X " and "X", since checks elsewhere use the trimmed
    // form.
    if (auto n = nodeName(node)) names.insert(*n);
    if (auto shown = ownNodeShownName(node); !shown.empty()) names.insert(shown);
  }
  try {
    if (hooks_.allNodeNames)
      for (auto& n : hooks_.allNodeNames()) names.insert(std::move(n));
  } catch (...) {
  }
  // Reserved even while no chain uses the default label.
  names.insert(chainNodeName(proxyChainLabel()));
  for (const auto& chain : state_.chains) names.insert(chainNodeName(chain.label));
  // The numbered default names too ("🔗 Proxy Chain 2"), built or not yet.
  for (auto& n : chainDisplayNames(state_)) names.insert(std::move(n));
  // Names of the last build can differ from those of the edited state, so both sets are needed.
  for (const auto& n : currentBuild().nodeNames) names.insert(n);
  for (const auto& g : currentGroups()) names.insert(g.name);
  return names;
}

void ProxyChainNotifier::log(const QString& line) const {
  if (hooks_.log) hooks_.log(line);
}

std::vector<std::string> ProxyChainNotifier::providerNodeNames() const {
  try {
    return chainCandidateNames();
  } catch (...) {
    return {};
  }
}

int ProxyChainNotifier::addStateListener(std::function<void()> listener) {
  // Ids only count up, so a removed listener's id does not come to mean another one.
  const int id = nextListener_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

void ProxyChainNotifier::removeStateListener(int id) { listeners_.erase(id); }

void ProxyChainNotifier::notifyState() {
  // A listener may remove itself (or another) while told.
  std::vector<int> ids;
  // Ids are collected first, because the map may change during the calls. A listener added
  // meanwhile is told next time.
  for (const auto& [id, fn] : listeners_) ids.push_back(id);
  for (int id : ids) {
    const auto it = listeners_.find(id);
    // Removed by an earlier listener in this round.
    if (it == listeners_.end()) continue;
    // Called through a copy: a listener that removes itself would otherwise destroy the function
    // that is running.
    const std::function<void()> fn = it->second;
    fn();
  }
}

// A chain with nothing but a label is not empty, so addProxyChain does not reuse it.
bool ProxyChainNotifier::isChainEmpty(const ProxyChainSpec& c) {
  auto blank = [](const std::optional<std::string>& v) { return !v || v->empty(); };
  return blank(c.entry) && blank(c.exit) && blank(c.label);
}

// The last test rules out a chain that leaves through the node it enters by.
bool ProxyChainNotifier::isChainComplete(const ProxyChainSpec& c) {
  return c.entry && c.exit && !c.entry->empty() && !c.exit->empty() && *c.entry != *c.exit;
}

QCoro::Task<ProxyChainConfig> ProxyChainNotifier::loadProxyChain() {
  std::error_code ec;
  if (!std::filesystem::exists(store_.file(), ec)) {
    // No file means there is nothing to protect, so saving is allowed.
    frozen_ = false;
    co_return emptyState();
  }
  ProxyChainText text;
  std::exception_ptr readError;
  try {
    text = co_await store_.readProxyChainText();
  } catch (...) {
    readError = std::current_exception();
  }
  if (readError) {
    // The file exists but cannot be read. The caller gets an empty state, and without the freeze
    // the next save would overwrite the stored data with it.
    frozen_ = true;
    log(QStringLiteral("[proxy_chain] load 解密失败,冻结写入防覆盖丢数据: ") +
        quitErrorText(readError));
    co_return emptyState();
  }
  // A blank file has nothing to lose and counts as an empty store, not as a failure.
  if (QString::fromStdString(text.text).trimmed().isEmpty()) {
    frozen_ = false;
    co_return emptyState();
  }
  ProxyChainConfig state;
  bool singleForm = false;
  std::exception_ptr parseError;
  try {
    const ConfigValue json = ConfigValue::parse(text.text);
    // Thrown into the handler just below, so a store of the wrong shape freezes saving like a
    // syntax error does.
    if (!json.is_object()) throw std::invalid_argument("the store is not a map");
    const auto chains = json.find("chains");
    // A missing, non-array or empty "chains" marks a store that is written back in the current
    // form below.
    singleForm = chains == json.end() || !chains->is_array() || chains->empty();
    state = proxyChainConfigFromJson(json);
  } catch (...) {
    parseError = std::current_exception();
  }
  if (parseError) {
    frozen_ = true;
    log(QStringLiteral("[proxy_chain] load 解析失败,冻结写入: ") + quitErrorText(parseError));
    co_return emptyState();
  }
  frozen_ = false;
  if (text.legacy || singleForm) {
    // A failed rewrite does not fail the load: the parsed state is returned either way.
    try {
      co_await store_.save(state);
      log(QStringLiteral("[proxy_chain] 旧格式已转存为当前格式"));
    } catch (...) {
      // Read again in the old form next time.
    }
  }
  co_return state;
}

QCoro::Task<void> ProxyChainNotifier::loadProxyChainForView() {
  // Set before the first wait, so that an edit made during the load waits for it in
  // awaitFirstLoad.
  loadStarted_ = true;
  auto alive = alive_;
  try {
    ProxyChainConfig loaded = co_await loadProxyChain();
    if (!*alive) co_return;
    state_ = std::move(loaded);
    notifyState();
    std::vector<std::string> names = chainCandidateNames();
    if (hooks_.periodicCheck) hooks_.periodicCheck(names);
  } catch (...) {
  }
  // Set even when a step above threw; otherwise the edits waiting in awaitFirstLoad would never
  // resume.
  if (*alive) firstLoad_.set(true);
}

QCoro::Task<void> ProxyChainNotifier::saveProxyChainGuarded(ProxyChainConfig state) {
  // Ends normally although nothing was written. A caller that must tell this case apart uses
  // saveForOutcome.
  if (frozen_) {
    log(QStringLiteral("[proxy_chain] 旧密文未解开,拒绝 save 覆盖(防丢数据)"));
    co_return;
  }
  std::exception_ptr error;
  try {
    co_await store_.save(std::move(state));
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    log(QStringLiteral("[proxy_chain] save 失败: ") + quitErrorText(error));
    // Logged here and passed on, so callers need not log it again.
    std::rethrow_exception(error);
  }
}

QCoro::Task<ChainSaveOutcome> ProxyChainNotifier::saveForOutcome(ProxyChainConfig state) {
  // Tested here as well, because saveProxyChainGuarded returns normally when frozen and the result
  // would read as saved.
  if (frozen_) {
    log(QStringLiteral("[proxy_chain] 旧密文未解开,拒绝 save 覆盖(防丢数据)"));
    co_return ChainSaveOutcome{ChainSaveOutcome::Status::locked, {}};
  }
  std::exception_ptr error;
  try {
    co_await saveProxyChainGuarded(std::move(state));
  } catch (...) {
    error = std::current_exception();  // logged by the save
  }
  if (!error) co_return ChainSaveOutcome{};
  co_return ChainSaveOutcome{ChainSaveOutcome::Status::failed,
                             friendlyErrorText(exceptionText(error))};
}

QCoro::Task<void> ProxyChainNotifier::setChainStateAndSave(ProxyChainConfig state) {
  co_await awaitFirstLoad();
  // Memory and listeners come first. If the save throws, the new state stays in memory and the
  // error reaches the caller.
  state_ = state;
  notifyState();
  co_await saveProxyChainGuarded(std::move(state));
}

void ProxyChainNotifier::setProxyChainCheck(std::optional<ProxyChainCheck> check) {
  // An unchanged result tells nobody, so repeated checks do not cause repeated redraws.
  if (check == check_) return;
  check_ = std::move(check);
  if (hooks_.onCheckChanged) hooks_.onCheckChanged(check_);
  notifyState();
}

// Shows a problem at once, without the tolerance that nodeNamesChanged applies; meant for changes
// of the chains themselves, as in applyProxyChain.
void ProxyChainNotifier::recheckProxyChain() {
  try {
    std::vector<std::string> names = chainCandidateNames();
    const ProxyChainBuildState build = currentBuild();
    std::optional<ProxyChainCheck> problem =
        findChainProblem(state_, names, build.overall, lastChainBuildResults(state_, build));
    // The counter jumps to the threshold, so the next nodeNamesChanged that still finds a problem
    // keeps it shown.
    problemCounter_ = problem ? kProblemCount : 0;
    setProxyChainCheck(std::move(problem));
  } catch (...) {
  }
}

// Shows a problem only after kProblemCount calls in a row have found one, so a node that is
// briefly absent during a list change raises nothing. One call without a problem starts the count
// again.
void ProxyChainNotifier::nodeNamesChanged() {
  try {
    std::vector<std::string> names = chainCandidateNames();
    const ProxyChainBuildState build = currentBuild();
    std::optional<ProxyChainCheck> problem =
        findChainProblem(state_, names, build.overall, lastChainBuildResults(state_, build));
    if (!problem) {
      problemCounter_ = 0;
      setProxyChainCheck(std::nullopt);
      return;
    }
    // Capped at the threshold: the counter cannot grow without end, and each further call with a
    // problem refreshes the check.
    problemCounter_ = std::min(problemCounter_ + 1, kProblemCount);
    if (problemCounter_ >= kProblemCount) setProxyChainCheck(std::move(problem));
  } catch (...) {
  }
}

QCoro::Task<ChainSaveOutcome> ProxyChainNotifier::applyProxyChain(ProxyChainConfig state,
                                                                  bool select) {
  co_await awaitFirstLoad();
  auto alive = alive_;
  // What the groups used before anything changes, to put them back on the renamed chain.
  std::map<std::string, std::string> usedBefore;
  // Must be read before the rebuild, after which the groups may no longer show the old chain
  // names.
  for (const auto& g : currentGroups())
    if (g.now && isChainGroupName(*g.now)) usedBefore[g.name] = *g.now;
  const ProxyChainBuildState before = currentBuild();
  // Compared before state_ is replaced. Equal counts let reselectChainGroups match old and new
  // chains by position.
  const bool sameCount = state.chains.size() == state_.chains.size();

  state_ = state;
  // Done before the notice, so that listeners find a check that fits the new state.
  recheckProxyChain();
  notifyState();
  // A refused or failed save is reported; the rebuild still follows the state in memory.
  const ChainSaveOutcome outcome = co_await saveForOutcome(std::move(state));
  if (!*alive) co_return outcome;
  std::exception_ptr error;
  try {
    if (hooks_.rebuild) {
      QCoro::Task<void> rebuild = hooks_.rebuild(select);
      co_await std::move(rebuild);
    }
  } catch (...) {
    error = std::current_exception();
  }
  if (!*alive) co_return outcome;
  if (error) {
    log(QStringLiteral("[proxy_chain] 配置重建失败: ") + quitErrorText(error));
    // The outcome speaks of the save alone; a failed rebuild is only logged, and no group is
    // switched.
    co_return outcome;
  }
  if (currentBuild().generation == before.generation) co_return outcome;  // no chains injected
  try {
    // Gets the names of the build before this one, to find the position a renamed chain had.
    co_await reselectChainGroups(usedBefore, before.nodeNames, sameCount, select);
  } catch (...) {
    error = std::current_exception();
  }
  if (error && *alive)
    log(QStringLiteral("[proxy_chain] 链选中同步失败(下次连接重放兜底): ") + quitErrorText(error));
  co_return outcome;
}

QCoro::Task<void> ProxyChainNotifier::reselectChainGroups(
    const std::map<std::string, std::string>& usedBefore,
    const std::vector<std::string>& namesBefore, bool sameCount, bool select) {
  auto alive = alive_;
  // Read after the rebuild, so these are the new names and members.
  const ProxyChainBuildState build = currentBuild();
  const std::vector<Group> groups = currentGroups();
  const auto index = static_cast<std::size_t>(state_.current);
  // A copy, because state_ may change during the waits below.
  const ProxyChainSpec chain = state_.chains.at(index);
  std::string chainGroup;
  // The name the build really used is preferred; without one it is worked out from the labels.
  if (index < build.nodeNames.size()) {
    chainGroup = build.nodeNames[index];
  } else {
    const auto triples = chainTriples(state_);
    chainGroup = chainNodeName(index < triples.size() ? triples[index].label : chain.label);
  }
  // The lambda stays in this frame until the function ends, so its captures outlive each task it
  // returns.
  auto change = [this](std::string group, std::string node) -> QCoro::Task<void> {
    if (!hooks_.changeProxyUnlessSmart) co_return;
    QCoro::Task<bool> switching = hooks_.changeProxyUnlessSmart(std::move(group), std::move(node));
    co_await std::move(switching);
  };
  for (const auto& [groupName, used] : usedBefore) {
    const std::string& wanted = groupName;  // a lambda may not name a structured binding (clang 14)
    const auto g = std::find_if(groups.begin(), groups.end(),
                                [&](const Group& x) { return x.name == wanted; });
    // Nothing to repair when the group is gone or still contains the node it used.
    if (g == groups.end() || hasMember(*g, used)) continue;
    std::optional<std::string> target;
    // Example: old names X, Y and new names X, Z. A group that used Y, at position 1, moves to Z.
    // After an added or deleted chain the positions no longer correspond, and the substitute below
    // is used.
    if (sameCount) {
      const auto pos = std::find(namesBefore.begin(), namesBefore.end(), used);
      const auto at = static_cast<std::size_t>(pos - namesBefore.begin());
      if (pos != namesBefore.end() && at < build.nodeNames.size() &&
          hasMember(*g, build.nodeNames[at]))
        target = build.nodeNames[at];
    }
    if (!target) {
      const auto first = std::find_if(g->all.begin(), g->all.end(),
                                      [](const Proxy& p) { return isUserChainNodeName(p.name); });
      if (first != g->all.end()) target = first->name;
    }
    // The group holds only built-in entries and chains, so its choice is left as it is.
    if (!target) continue;
    QCoro::Task<void> switching = change(groupName, *target);
    co_await std::move(switching);
    if (!*alive) co_return;
  }
  // Only edits of entry or exit ask for the selection, and a chain that lacks either end is not
  // selected.
  if (!select || !isChainComplete(chain)) co_return;
  const bool global = hooks_.globalMode && hooks_.globalMode();
  for (const auto& g : chainTargetGroups(groups, global)) {
    if (!hasMember(g, chainGroup)) continue;
    QCoro::Task<void> switching = change(g.name, chainGroup);
    co_await std::move(switching);
    // One group is enough: the first target group that contains the chain is switched and the rest
    // keep their nodes.
    break;
  }
}

QCoro::Task<bool> ProxyChainNotifier::addProxyChain() {
  co_await awaitFirstLoad();
  for (std::size_t i = 0; i < state_.chains.size(); ++i) {
    // An empty chain is reused before a new one is made. If it is already the current one,
    // selectProxyChain does nothing and the answer is still true.
    if (isChainEmpty(state_.chains[i])) {
      co_await selectProxyChain(static_cast<int>(i));
      co_return true;
    }
  }
  // Tested after the search above, so a full list with an empty chain still succeeds.
  if (static_cast<int>(state_.chains.size()) >= kMaxChains) co_return false;
  std::vector<ProxyChainSpec> chains = state_.chains;
  chains.push_back(ProxyChainSpec{});
  const int last = static_cast<int>(chains.size()) - 1;
  co_await setChainStateAndSave(withChainsAndCurrent(state_, std::move(chains), last));
  co_return true;
}

QCoro::Task<void> ProxyChainNotifier::selectProxyChain(int index) {
  co_await awaitFirstLoad();
  // Choosing the current chain again is no change and causes no save.
  if (index < 0 || index >= static_cast<int>(state_.chains.size()) || index == state_.current)
    co_return;
  co_await setChainStateAndSave(withChainsAndCurrent(state_, state_.chains, index));
}

QCoro::Task<void> ProxyChainNotifier::deleteProxyChain(int index) {
  co_await awaitFirstLoad();
  if (index < 0 || index >= static_cast<int>(state_.chains.size())) co_return;
  std::vector<ProxyChainSpec> chains = state_.chains;
  const bool wasComplete = isChainComplete(chains[static_cast<std::size_t>(index)]);
  chains.erase(chains.begin() + index);
  // An emptied list gets one empty chain back; the index is clamped to what is left.
  const int last = std::max(static_cast<int>(chains.size()) - 1, 0);
  int current = state_.current;
  // Three chains with the third current (2): deleting the first gives 1, which is still the same
  // chain; deleting the third itself also gives 1, now the new last one.
  if (index < current || current > last) current = current - 1;
  ProxyChainConfig next = withChainsAndCurrent(state_, std::move(chains), current);
  // Removing a complete chain goes through the rebuild; an incomplete one only needs saving.
  if (wasComplete) {
    co_await applyProxyChain(std::move(next), false);
  } else {
    co_await setChainStateAndSave(std::move(next));
  }
}

QCoro::Task<void> ProxyChainNotifier::setProxyChainExit(std::optional<std::string> node) {
  co_await awaitFirstLoad();
  // The reference points into state_, so it is used only before the next wait.
  const ProxyChainSpec& chain = state_.chains.at(static_cast<std::size_t>(state_.current));
  if (node && chain.entry == node) co_return;  // entry and exit never the same node
  if (chain.exit == node) co_return;           // nothing changes
  ChainEdit edit;
  edit.exit = node;
  // A call without a node clears the exit; leaving both fields unset would change nothing.
  edit.clearExit = !node;
  co_await applyProxyChain(updateCurrentChain(state_, edit), true);
}

QCoro::Task<void> ProxyChainNotifier::setProxyChainEntry(std::optional<std::string> node) {
  // Mirrors setProxyChainExit with the two ends exchanged, including the refusal of a node that is
  // already the other end.
  co_await awaitFirstLoad();
  const ProxyChainSpec& chain = state_.chains.at(static_cast<std::size_t>(state_.current));
  if (node && chain.exit == node) co_return;
  if (chain.entry == node) co_return;
  ChainEdit edit;
  edit.entry = node;
  edit.clearEntry = !node;
  co_await applyProxyChain(updateCurrentChain(state_, edit), true);
}

QCoro::Task<void> ProxyChainNotifier::askRenameProxyChain() {
  co_await awaitFirstLoad();
  if (!hooks_.askText) co_return;
  ChainInputRequest request;
  request.purpose = ChainInputRequest::Purpose::renameChain;
  request.preset = QString::fromStdString(currentChainLabel(state_).value_or(std::string()));
  auto alive = alive_;
  QCoro::Task<std::optional<QString>> asking = hooks_.askText(std::move(request));
  const std::optional<QString> text = co_await std::move(asking);
  // The dialog can stay open for long, so the notifier is tested before the text is used.
  if (text && *alive) co_await renameProxyChain(*text);
}

QCoro::Task<void> ProxyChainNotifier::renameProxyChain(QString label) {
  co_await awaitFirstLoad();
  const std::string trimmed = label.trimmed().toStdString();
  const std::optional<std::string> current = currentChainLabel(state_);
  // A missing label equals an empty text, so confirming an empty dialog on an unnamed chain does
  // nothing.
  if (trimmed == current.value_or(std::string())) co_return;
  ChainEdit edit;
  if (trimmed.empty()) {
    edit.clearLabel = true;
  } else {
    std::set<std::string> reserved = reservedNames();
    // The chain's own names, from its label and from the last build, must not block it, or it
    // would collide with itself.
    reserved.erase(chainNodeName(current));
    const ProxyChainBuildState build = currentBuild();
    const auto index = static_cast<std::size_t>(state_.current);
    if (index < build.nodeNames.size()) reserved.erase(build.nodeNames[index]);
    std::string candidate = trimmed;
    // The clash is tested on the full chain name, while the bare label is stored. If another chain
    // is called "Work", the label "Work" becomes "Work 2".
    for (int n = 2; reserved.count(chainNodeName(candidate)) != 0; ++n)
      candidate = trimmed + " " + std::to_string(n);
    edit.label = candidate;
  }
  // The number of chains stays the same, so groups on the old name are moved to the new one by
  // position.
  co_await applyProxyChain(updateCurrentChain(state_, edit), false);
}

QCoro::Task<void> ProxyChainNotifier::updateChainNodeList(std::string name) {
  co_await awaitFirstLoad();
  ProxyChainConfig next = state_;
  // Removes the custom node called name. Entries without a readable name differ from it and are
  // kept.
  ConfigValue kept = ConfigValue::array();
  for (const auto& node : next.nodes)
    if (nodeName(node) != name) kept.push_back(node);
  next.nodes = std::move(kept);
  // Chains that used the node lose that end and become incomplete, instead of pointing at a node
  // that is gone.
  for (auto& chain : next.chains) {
    if (chain.entry == name) chain.entry.reset();
    if (chain.exit == name) chain.exit.reset();
  }
  co_await applyProxyChain(std::move(next), false);
}

QCoro::Task<void> ProxyChainNotifier::askEditCustomNode(std::string oldName) {
  co_await awaitFirstLoad();
  if (!hooks_.askText) co_return;
  ChainInputRequest request;
  request.purpose = ChainInputRequest::Purpose::renameNode;
  request.preset = QString::fromStdString(oldName);
  auto alive = alive_;
  QCoro::Task<std::optional<QString>> asking = hooks_.askText(std::move(request));
  const std::optional<QString> text = co_await std::move(asking);
  if (text && *alive) co_await applyCustomNodeEdit(std::move(oldName), *text);
}

QCoro::Task<std::optional<std::string>> ProxyChainNotifier::applyCustomNodeEdit(std::string oldName,
                                                                                QString text) {
  co_await awaitFirstLoad();
  const std::string trimmed = text.trimmed().toStdString();
  // None tells the caller that nothing was changed, as does an unknown old name below.
  if (trimmed.empty() || trimmed == oldName) co_return std::nullopt;
  const bool known = std::any_of(state_.nodes.begin(), state_.nodes.end(),
                                 [&](const ConfigValue& n) { return nodeName(n) == oldName; });
  if (!known) co_return std::nullopt;
  std::set<std::string> reserved = reservedNames();
  // The node's present name does not count as taken by somebody else.
  reserved.erase(oldName);
  const std::string newName = uniqueName(trimmed, reserved);
  co_await applyProxyChain(renameCustomNode(state_, oldName, newName), false);
  // The name may carry a number when the wanted one was taken, so callers go on with this one and
  // not with the typed text.
  co_return std::optional<std::string>(newName);
}

QCoro::Task<void> ProxyChainNotifier::resetProxyChains() {
  co_await awaitFirstLoad();
  std::error_code ec;
  std::filesystem::remove(store_.file(), ec);
  // Lifts the freeze that protected the unreadable file, so later edits are saved again. Nothing
  // is saved or rebuilt here.
  frozen_ = false;
  state_ = emptyState();
  recheckProxyChain();
  notifyState();
  if (hooks_.syncChainTabToCurrent) hooks_.syncChainTabToCurrent(state_.current);
}

}  // namespace vusk
