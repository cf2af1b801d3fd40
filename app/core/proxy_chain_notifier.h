#pragma once

// The chain page's operations: add, select, delete, rename chains and set their ends; rename and
// delete own nodes; apply a change (save, rebuild, then put the groups that used a chain back on
// it); load and save the store with its write freeze, so that a store that could not be read is
// never overwritten by an empty one.

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core_config/proxy_chain.h"
#include "models/app_state.h"
#include "net/async_slot.h"

namespace vusk {

// Why a saved chain is not in effect, for the chain page's banner: the fields of one chain only.
// A chain whose entry and exit both vanished names both.
struct ProxyChainCheck {
  std::optional<std::string> missingEntry;
  std::optional<std::string> missingExit;
  std::optional<std::string> exitInProvider;
  bool operator==(const ProxyChainCheck&) const = default;
};

// Names no selector may be switched to as a stand-in for a chain group.
bool isBuiltInProxyName(const std::string& name);
// "🔗 " groups other than the generated entry groups ("🔗 链式入口…").
bool isChainGroupName(const std::string& name);
// Generated chain node names ("🔗 …") are never offered as user nodes; built-in policies
// neither.
bool isUserChainNodeName(const std::string& name);
// `text`, else "<text> 2", "<text> 3", ... : the first not in `taken`.
std::string uniqueName(const std::string& text, const std::set<std::string>& taken);
// Renames one own node and every chain end that pointed at it.
ProxyChainConfig renameCustomNode(ProxyChainConfig state, const std::string& oldName,
                                  const std::string& newName);
// A copy of the current chain with the given ends and label (a clear flag wins over a value),
// the node list replaced when given; chains normalised, the current index kept.
struct ChainEdit {
  std::optional<std::string> entry;
  std::optional<std::string> exit;
  std::optional<std::string> label;
  std::optional<ConfigValue> nodes;
  bool clearEntry = false;
  bool clearExit = false;
  bool clearLabel = false;
};
ProxyChainConfig updateCurrentChain(const ProxyChainConfig& state, const ChainEdit& edit);
// The state's own nodes with `chains` and `current` (clamped; chains normalised).
ProxyChainConfig withChainsAndCurrent(const ProxyChainConfig& state,
                                      std::vector<ProxyChainSpec> chains, int current);
bool anyChainComplete(const ProxyChainConfig& state);
bool isCurrentChainComplete(const ProxyChainConfig& state);
std::optional<std::string> currentChainLabel(const ProxyChainConfig& state);
// The shown name of every chain, equal to the entry-group name the core gets for it ("🔗 " and
// the label or the numbered default, made unique in order).
std::vector<std::string> chainDisplayNames(const ProxyChainConfig& state);
// The trimmed "name" of an own node map; "" when it has none.
std::string ownNodeShownName(const ConfigValue& node);
// The subscription node names chains may use: the members of every group in order, each name
// once, leaving out groups, built-in policies, generated chain nodes and hidden API entries.
std::vector<std::string> chainProviderNodeNames(const std::vector<Group>& groups);
// The group named "GLOBAL" in global mode, otherwise every group not hidden and not "GLOBAL".
std::vector<Group> chainTargetGroups(const std::vector<Group>& groups, bool globalMode);
// The first complete chain's problem, in chain order: an exit the build found inside a
// provider's node set (per chain when `perChain` has one result per chain, else by the overall
// result), or the ends that neither a subscription node nor an own node has (both named when
// both are gone). An end
// is never called missing while the subscription's names are still unknown (empty), so a client
// without groups shows no false alarm. None when no chain is complete.
std::optional<ProxyChainCheck> findChainProblem(
    const ProxyChainConfig& state, const std::vector<std::string>& nodeNames,
    ProxyChainBuild overall, const std::optional<std::vector<ProxyChainBuild>>& perChain = {});
// The last build's per-chain results when they cover exactly the chains of `state`; else none
// (results of an older chain list never point at the wrong chain).
std::optional<std::vector<ProxyChainBuild>> lastChainBuildResults(
    const ProxyChainConfig& state, const ProxyChainBuildState& build);

// What became of a change's save: written, refused because the store is locked (its saved own
// nodes could not be deciphered, so nothing may overwrite them), or failed. The change stays in
// memory either way.
struct ChainSaveOutcome {
  enum class Status { saved, locked, failed };
  Status status = Status::saved;
  QString failureText;  // failed: what went wrong, in the user's words
  bool saved() const { return status == Status::saved; }
  // The error toast for a change that was not saved: chainDataLocked for a locked store, else
  // the failure's text; "" when saved.
  QString userText() const;
};

// What a rename asks for: a chain's label (preset: the current label) or an own node's name
// (preset: the node's name). The answer is the entered text, none when cancelled.
struct ChainInputRequest {
  enum class Purpose { renameChain, renameNode };
  Purpose purpose = Purpose::renameChain;
  QString title;
  QString preset;
};

class ProxyChainNotifier {
 public:
  static constexpr int kMaxChains = 8;
  static constexpr int kProblemCount = 3;

  struct Hooks {
    // The rebuild after an applied change (guarded setup and group refresh); may throw.
    std::function<QCoro::Task<void>(bool select)> rebuild;
    // Extra names a chain label or own node must not collide with.
    std::function<std::set<std::string>()> reservedNames;
    std::function<void(const QString&)> log;
    // The groups as refreshed after the rebuild (names, members, current node, hidden).
    std::function<std::vector<Group>()> groups;
    // The names of all nodes in all groups.
    std::function<std::vector<std::string>()> allNodeNames;
    // The names chains may use (chainProviderNodeNames); default: allNodeNames.
    std::function<std::vector<std::string>()> chainNodeNames;
    std::function<bool()> globalMode;
    // The switch of one group (it refuses Smart groups); errors pass on.
    std::function<QCoro::Task<bool>(std::string group, std::string node)> changeProxyUnlessSmart;
    // What the last configuration build injected (default: the builder's process-wide record).
    std::function<ProxyChainBuildState()> buildState;
    // The periodic chain check, run once after the first load with the node names.
    std::function<void(const std::vector<std::string>& nodeNames)> periodicCheck;
    // The published chain problem changed.
    std::function<void(const std::optional<ProxyChainCheck>&)> onCheckChanged;
    // Moves the chain tabs to the current chain.
    std::function<void(int current)> syncChainTabToCurrent;
    std::function<QCoro::Task<std::optional<QString>>(ChainInputRequest)> askText;
  };

  ProxyChainNotifier(ProxyChainStore& store, Hooks hooks);
  ~ProxyChainNotifier();

  const ProxyChainConfig& state() const { return state_; }
  bool writeFrozen() const { return frozen_; }
  const std::optional<ProxyChainCheck>& check() const { return check_; }
  int problemCounter() const { return problemCounter_; }
  bool firstLoadDone() const { return firstLoad_.isSet(); }
  // Waits for the first load still in flight; at once when none is pending.
  QCoro::Task<void> awaitPendingOperation() { return awaitFirstLoad(); }
  // The names a new own node may not take (see reservedNames).
  std::set<std::string> takenNodeNames() const { return reservedNames(); }
  // The subscription node names chains may use (the hooks' chainNodeNames).
  std::vector<std::string> providerNodeNames() const;

  // Told after every change of the state, the lock flag or the check (views rebuild from the
  // notifier then). The id removes the listener.
  int addStateListener(std::function<void()> listener);
  void removeStateListener(int id);

  QCoro::Task<ProxyChainConfig> loadProxyChain();
  // The first load of the page: loads, publishes, runs the periodic check once and, in every
  // case, lets the operations that wait for it go on.
  QCoro::Task<void> loadProxyChainForView();
  // Refuses to write while frozen (logged); a failed write is logged and passed on.
  QCoro::Task<void> saveProxyChainGuarded(ProxyChainConfig state);

  QCoro::Task<bool> addProxyChain();
  QCoro::Task<void> selectProxyChain(int index);
  QCoro::Task<void> deleteProxyChain(int index);
  QCoro::Task<void> setProxyChainEntry(std::optional<std::string> node);
  QCoro::Task<void> setProxyChainExit(std::optional<std::string> node);
  QCoro::Task<void> askRenameProxyChain();
  QCoro::Task<void> renameProxyChain(QString label);
  // Own nodes: delete one, rename one (the new name, none when nothing changed).
  QCoro::Task<void> updateChainNodeList(std::string name);
  QCoro::Task<void> askEditCustomNode(std::string oldName);
  QCoro::Task<std::optional<std::string>> applyCustomNodeEdit(std::string oldName, QString text);
  // Saves, rebuilds and re-selects; never throws. The result tells whether the save went
  // through (a failed rebuild is logged; the saved state stands).
  QCoro::Task<ChainSaveOutcome> applyProxyChain(ProxyChainConfig state, bool select = true);
  QCoro::Task<void> setChainStateAndSave(ProxyChainConfig state);
  // Deletes the saved file, unlocks the store and resets the chains to the empty default.
  QCoro::Task<void> resetProxyChains();
  QCoro::Task<void> discardLockedChainStore() { return resetProxyChains(); }
  QCoro::Task<void> deleteCustomNode(std::string name) {
    return updateChainNodeList(std::move(name));
  }
  void recheckProxyChain();
  // The subscription's node names changed: a problem is published only once found three times in
  // a row (a name list still settling raises no alarm); a clean result clears it at once.
  void nodeNamesChanged();
  void setProxyChainCheck(std::optional<ProxyChainCheck> check);

  // The names a label or own node must avoid (see the hooks); errors of a hook are ignored.
  std::set<std::string> reservedNames() const;

  static bool isChainEmpty(const ProxyChainSpec& chain);
  static bool isChainComplete(const ProxyChainSpec& chain);

 private:
  // The guarded save, its failure caught and turned into an outcome (logged by the save).
  QCoro::Task<ChainSaveOutcome> saveForOutcome(ProxyChainConfig state);
  // Operations wait until the first load has ended (when one was started).
  QCoro::Task<void> awaitFirstLoad();
  QCoro::Task<void> reselectChainGroups(const std::map<std::string, std::string>& usedBefore,
                                        const std::vector<std::string>& namesBefore, bool sameCount,
                                        bool select);
  ProxyChainBuildState currentBuild() const;
  std::vector<std::string> chainCandidateNames() const;
  std::vector<Group> currentGroups() const;
  void log(const QString& line) const;
  void notifyState();

  ProxyChainStore& store_;
  Hooks hooks_;
  ProxyChainConfig state_;
  bool frozen_ = false;
  bool loadStarted_ = false;
  AsyncSlot<bool> firstLoad_;
  std::optional<ProxyChainCheck> check_;
  int problemCounter_ = 0;
  std::map<int, std::function<void()>> listeners_;
  int nextListener_ = 1;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk
