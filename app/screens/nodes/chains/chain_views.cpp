/*
 * Builds what the chain page, the slot picker and the banner show from the notifier's state, and
 * sends taps back to it. Getters read that state afresh on each call. A tap starts a notifier task
 * without waiting for it; when the notifier reports a change, the follower in each model emits
 * changed() and QML reads the properties again. Pickers and custom node forms are created on
 * request, belong to the model that made them and are handed back through a release call.
 */
#include "screens/nodes/chains/chain_views.h"

#include <QQmlEngine>
#include <QUrl>
#include <algorithm>
#include <set>

#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "screens/nodes/chains/custom_node_form.h"

namespace vusk::screens::nodes {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Needs state.current to be a valid index: at() throws for one past the end, and a negative one
// becomes a huge index and throws as well. The reference points into the notifier's state, so use
// it at once and do not keep it across a change.
const ProxyChainSpec& currentChain(const ProxyChainNotifier& chains) {
  const auto& state = chains.state();
  return state.chains.at(static_cast<std::size_t>(state.current));
}

QString cancelText() { return userMessage("cancel", "Cancel"); }
QString confirmText() { return userMessage("confirm", "Confirm"); }

}  // namespace

QString chainBannerText(const std::optional<ProxyChainCheck>& check, bool tappable) {
  // Empty text is kept for "no check". With a check there is at least the closing line, even if
  // none of the three node fields is set.
  if (!check) return {};
  QStringList lines;
  if (check->missingEntry)
    lines << userMessage("chainMissingEntry",
                         "Entry node \"{1}\" is no longer in your subscription (it may have been "
                         "renamed or removed).",
                         q(*check->missingEntry));
  if (check->missingExit)
    lines << userMessage("chainMissingExit",
                         "Exit node \"{1}\" is no longer in your subscription (it may have been "
                         "renamed or removed).",
                         q(*check->missingExit));
  if (check->exitInProvider)
    lines << userMessage("chainExitInProvider",
                         "Exit node \"{1}\" comes from your provider's node set and can't be used "
                         "as a chain exit yet. Please pick another exit (a custom node or a "
                         "regular subscription node).",
                         q(*check->exitInProvider));
  // Added after the problem lines, so a missing exit alone gives two lines: the exit's message,
  // then this hint.
  lines << (tappable ? userMessage("chainNotActiveTapHint",
                                   "Your traffic is not going through the chain. Tap to choose "
                                   "again.")
                     : userMessage("chainNotActiveReselect",
                                   "Your traffic is not going through the chain. Choose again "
                                   "below."));
  return lines.join(u'\n');
}

QString chainTabLabel(const std::string& displayName) {
  const std::string_view prefix = kChainNodePrefix;
  // Cuts by bytes, which fits because the prefix and the name are both std::string data; a name
  // without the prefix passes unchanged.
  if (displayName.starts_with(prefix)) return q(displayName.substr(prefix.size()));
  return q(displayName);
}

QUrl chainRenameDialogUrl() {
  return QUrl(QStringLiteral("qrc:/Vusk/Screens/Nodes/qml/ChainRenameDialog.qml"));
}

DialogContent chainRenameDialogContent(const ChainInputRequest& request) {
  QVariantMap p;
  // Any purpose other than renameChain is treated as renaming an own node, so a new purpose would
  // silently get the node's label and limit.
  const bool chain = request.purpose == ChainInputRequest::Purpose::renameChain;
  p.insert(QStringLiteral("title"),
           request.title.isEmpty() ? userMessage("rename", "Rename") : request.title);
  p.insert(QStringLiteral("value"), request.preset);
  p.insert(QStringLiteral("fieldLabel"), chain ? userMessage("chainNameLabel", "Chain name")
                                               : userMessage("nodeName", "Node Name"));
  p.insert(
      QStringLiteral("hint"),
      chain ? userMessage("chainNameHint", "Leave empty to show the default name") : QString());
  p.insert(QStringLiteral("maxLength"), chain ? 30 : 40);
  p.insert(QStringLiteral("cancelText"), cancelText());
  p.insert(QStringLiteral("confirmText"), confirmText());
  return DialogContent{QString::fromLatin1(kChainRenameDialogKind), p};
}

QCoro::Task<std::optional<QString>> askChainRename(ChainInputRequest request) {
  QCoro::Task<std::optional<QVariant>> showing =
      showGlobalDialog(chainRenameDialogContent(request));
  const std::optional<QVariant> answer = co_await std::move(showing);
  // An empty string is still an answer, distinct from none: the chain dialog's hint offers it as
  // the way back to the default name. Only a missing answer or one that cannot become text counts
  // as cancelled.
  if (!answer || !answer->canConvert<QString>()) co_return std::nullopt;
  co_return std::optional<QString>(answer->toString());
}

// The listener stays registered exactly as long as this object lives. The models declare their
// follower last, so it is built after the members its callback may lead to and is removed before
// they are destroyed. Copying is disabled because two copies would remove the same id.
ChainStateFollower::ChainStateFollower(ProxyChainNotifier& chains, std::function<void()> changed)
    : chains_(chains), id_(chains.addStateListener(std::move(changed))) {}

ChainStateFollower::~ChainStateFollower() { chains_.removeStateListener(id_); }

// ---- banner ----

ChainInactiveBannerModel::ChainInactiveBannerModel(ProxyChainNotifier& chains, bool tappable,
                                                   QObject* parent)
    : QObject(parent),
      chains_(chains),
      tappable_(tappable),
      follower_(chains, [this] { emit changed(); }) {}

QString ChainInactiveBannerModel::title() const {
  return userMessage("chainNotActiveTitle", "Proxy chain is not in effect");
}

// ---- node picker ----

ChainNodePickerModel::ChainNodePickerModel(ProxyChainNotifier& chains, bool isEntry,
                                           QObject* parent)
    : QObject(parent),
      chains_(chains),
      isEntry_(isEntry),
      follower_(chains, [this] { emit changed(); }) {}

ChainNodePickerModel::~ChainNodePickerModel() = default;

QString ChainNodePickerModel::title() const {
  return isEntry_ ? userMessage("selectEntryNode", "Select entry node")
                  : userMessage("selectExitNode", "Select exit node");
}

// An entry picker looks at the exit and an exit picker at the entry. The current chain is looked
// up on each call, so the answer follows a switch to another chain. A stored empty name counts as
// an empty slot.
std::optional<std::string> ChainNodePickerModel::otherSlotNode() const {
  const ProxyChainSpec& chain = currentChain(chains_);
  const std::optional<std::string>& other = isEntry_ ? chain.exit : chain.entry;
  if (!other || other->empty()) return std::nullopt;
  return other;
}

QVariantList ChainNodePickerModel::ownNodes() const {
  const auto other = otherSlotNode();
  QVariantList out;
  for (const auto& node : chains_.state().nodes) {
    const std::string name = ownNodeShownName(node);
    // Nodes are JSON objects; a key that is absent or not a string yields empty text, where get()
    // on another type would throw.
    auto field = [&](const char* key) {
      const auto it = node.find(key);
      return it != node.end() && it->is_string() ? q(it->get<std::string>()) : QString();
    };
    QVariantMap m;
    m.insert(QStringLiteral("name"), q(name));
    // Type "vless" and server "host" give "VLESS · host".
    m.insert(QStringLiteral("subtitle"),
             field("type").toUpper() + QStringLiteral(" · ") + field("server"));
    // An empty optional is unequal to every string, so all own nodes are enabled while the other
    // slot is empty.
    m.insert(QStringLiteral("enabled"), name != other);
    out << m;
  }
  return out;
}

QVariantList ChainNodePickerModel::providerNodes() const {
  const auto other = otherSlotNode();
  std::set<std::string> own;
  // Collected once up front, using the same shown name that ownNodes() lists, so the two lists
  // agree on what counts as a duplicate.
  for (const auto& node : chains_.state().nodes) own.insert(ownNodeShownName(node));
  QVariantList out;
  for (const auto& name : chains_.providerNodeNames()) {
    QVariantMap m;
    m.insert(QStringLiteral("name"), q(name));
    // The own node of the same name wins: only it can be picked.
    m.insert(QStringLiteral("enabled"), name != other && own.count(name) == 0);
    out << m;
  }
  return out;
}

// The map keys are the names the QML view reads, so renaming one here means changing the view as
// well.
QVariantMap ChainNodePickerModel::texts() const {
  QVariantMap m;
  m.insert(QStringLiteral("myNodes"), userMessage("myNodes", "My Nodes"));
  m.insert(QStringLiteral("addYourNode"), userMessage("addYourNode", "Add your own node"));
  m.insert(QStringLiteral("noCustomNodesHint"),
           userMessage("noCustomNodesHint", "No custom nodes yet · tap ‘Add your own node’ above"));
  m.insert(QStringLiteral("airportNodes"), userMessage("airportNodes", "Provider Nodes"));
  m.insert(
      QStringLiteral("noAirportNodesHint"),
      userMessage("noAirportNodesHint", "No provider nodes available (connect once to fetch)"));
  m.insert(QStringLiteral("customBadge"), userMessage("customBadge", "Custom"));
  m.insert(QStringLiteral("rename"), userMessage("rename", "Rename"));
  return m;
}

void ChainNodePickerModel::pick(const QString& nameIn) {
  const std::string name = nameIn.trimmed().toStdString();
  // Blank input is ignored and the sheet stays open; emptying a slot goes through the page's
  // clearEntry() and clearExit() instead.
  if (name.empty()) return;
  // The lists already grey this node out, but that flag only guides the view, and QML can call
  // this with any name. With the other slot empty the comparison is false and the pick goes on.
  if (otherSlotNode() == name) {
    showErrorToast(userMessage("entryExitSameNode", "Entry and exit can't be the same node"));
    return;
  }
  startDetached(isEntry_ ? chains_.setProxyChainEntry(name) : chains_.setProxyChainExit(name));
  // Sent without waiting for the task, so the sheet can close before the slot has changed; the
  // page catches up through its own follower.
  emit closeRequested();
}

void ChainNodePickerModel::renameNode(const QString& name) {
  // Nothing is updated here: the list is rebuilt when the notifier reports the change.
  startDetached(chains_.askEditCustomNode(name.toStdString()));
}

void ChainNodePickerModel::deleteNode(const QString& name) {
  startDetached(chains_.deleteCustomNode(name.toStdString()));
}

QObject* ChainNodePickerModel::newCustomNodeForm() {
  // Parented to the picker, so a form that is never released goes away with it.
  auto* form = new CustomNodeFormModel(chains_, this);
  // Keeps the QML engine's garbage collector from deleting an object that C++ owns.
  QQmlEngine::setObjectOwnership(form, QQmlEngine::CppOwnership);
  return form;
}

void ChainNodePickerModel::releaseCustomNodeForm(QObject* form) {
  // Later: the sheet's view may still be bound to it in this turn.
  if (form && form->parent() == this) form->deleteLater();
}

// ---- page ----

ProxyChainPageModel::ProxyChainPageModel(ProxyChainNotifier& chains, QObject* parent)
    : QObject(parent),
      chains_(chains),
      banner_(chains, false),
      follower_(chains, [this] { emit changed(); }) {}

ProxyChainPageModel::~ProxyChainPageModel() = default;

QVariantList ProxyChainPageModel::tabs() const {
  const auto& state = chains_.state();
  // Names are matched to chains by position, so both must come from the same state.
  const std::vector<std::string> names = chainDisplayNames(state);
  QVariantList out;
  for (std::size_t i = 0; i < state.chains.size(); ++i) {
    QVariantMap m;
    m.insert(QStringLiteral("index"), static_cast<int>(i));
    // A chain beyond the end of the names gets an empty label instead of an out-of-range read.
    m.insert(QStringLiteral("label"), i < names.size() ? chainTabLabel(names[i]) : QString());
    m.insert(QStringLiteral("complete"), ProxyChainNotifier::isChainComplete(state.chains[i]));
    m.insert(QStringLiteral("selected"), static_cast<int>(i) == state.current);
    out << m;
  }
  return out;
}

bool ProxyChainPageModel::canAddChain() const {
  // The size is cast to int so that it is compared with the limit as a signed number.
  return static_cast<int>(chains_.state().chains.size()) < ProxyChainNotifier::kMaxChains;
}

QString ProxyChainPageModel::chainTitle() const {
  const auto& state = chains_.state();
  const std::vector<std::string> names = chainDisplayNames(state);
  const auto i = static_cast<std::size_t>(state.current);
  // Unlike the tab label, the title keeps the full display name, prefix included.
  return i < names.size() ? q(names[i]) : QString();
}

bool ProxyChainPageModel::showDelete() const {
  // A single blank chain has nothing to delete. One chain with only an entry set shows the button,
  // and so do two blank chains.
  return chains_.state().chains.size() > 1 ||
         !ProxyChainNotifier::isChainEmpty(currentChain(chains_));
}

QString ProxyChainPageModel::entry() const {
  // QML gets an empty string for an unset slot, so unset and stored-empty look the same to the
  // view.
  return q(currentChain(chains_).entry.value_or(std::string()));
}

QString ProxyChainPageModel::exit() const {
  return q(currentChain(chains_).exit.value_or(std::string()));
}

QVariantMap ProxyChainPageModel::texts() const {
  QVariantMap m;
  m.insert(QStringLiteral("proxyChain"), userMessage("proxyChain", "Proxy Chain"));
  m.insert(QStringLiteral("chainDataLocked"),
           userMessage("chainDataLocked",
                       "Saved custom nodes can't be decrypted (key changed?). Changes won't be "
                       "saved to protect the old data. If you no longer need the old nodes, reset "
                       "below."));
  m.insert(QStringLiteral("discardOldNodes"),
           userMessage("discardOldNodes", "Discard old nodes & unlock"));
  m.insert(
      QStringLiteral("pcHint"),
      userMessage("pcHint",
                  "Pick an entry and an exit for your traffic: relay through the entry, then "
                  "exit through the exit — often used to unlock the landing IP or resist "
                  "blocking. Many use a self-hosted node as the exit; tap the exit slot to add "
                  "your own node."));
  m.insert(QStringLiteral("newChain"), userMessage("newChain", "New chain"));
  m.insert(QStringLiteral("deleteChain"), userMessage("deleteChain", "Delete this chain"));
  m.insert(QStringLiteral("yourDevice"), userMessage("yourDevice", "Your Device"));
  m.insert(QStringLiteral("localTraffic"), userMessage("localTraffic", "Local traffic"));
  m.insert(QStringLiteral("internet"), userMessage("internet", "Internet"));
  m.insert(QStringLiteral("targetSite"), userMessage("targetSite", "Target site"));
  // Both words are looked up once and used twice: as labels of their own and as the {1} in the
  // slot hints, where the default text becomes "Tap to select Entry node".
  const QString entry = userMessage("entry", "Entry");
  const QString exit = userMessage("exit", "Exit");
  m.insert(QStringLiteral("entry"), entry);
  m.insert(QStringLiteral("exit"), exit);
  m.insert(QStringLiteral("tapToSelectEntry"),
           userMessage("tapToSelectSlotNode", "Tap to select {1} node", entry));
  m.insert(QStringLiteral("tapToSelectExit"),
           userMessage("tapToSelectSlotNode", "Tap to select {1} node", exit));
  return m;
}

// The index is the one tabs() put into the row, that is, the chain's position in the notifier's
// list.
void ProxyChainPageModel::selectChain(int index) { startDetached(chains_.selectProxyChain(index)); }

void ProxyChainPageModel::addChain() {
  // Tests the limit again because QML can call this whatever the state of its button.
  if (!canAddChain()) return;
  // The wrapper awaits addProxyChain and drops any result, which gives startDetached a plain void
  // task. It takes the notifier as a parameter and captures nothing: the lambda object is gone
  // when addChain returns, and a capture used after a suspension would then dangle.
  auto adding = [](ProxyChainNotifier& c) -> QCoro::Task<void> { co_await c.addProxyChain(); };
  startDetached(adding(chains_));
}

void ProxyChainPageModel::renameChain() { startDetached(chains_.askRenameProxyChain()); }

void ProxyChainPageModel::deleteChain() {
  // Deletes the chain that is current at the moment of the call, the same one whose title and
  // slots the page shows.
  startDetached(chains_.deleteProxyChain(chains_.state().current));
}

// Passing nullopt empties the slot. The picker never sends it, so this and clearExit() are the
// ways to unset a slot from here.
void ProxyChainPageModel::clearEntry() { startDetached(chains_.setProxyChainEntry(std::nullopt)); }

void ProxyChainPageModel::clearExit() { startDetached(chains_.setProxyChainExit(std::nullopt)); }

void ProxyChainPageModel::discardOldNodes() { startDetached(chains_.discardLockedChainStore()); }

QObject* ProxyChainPageModel::newPicker(bool isEntry) {
  // The slot is fixed for the picker's lifetime, so the other slot needs a new picker. The page is
  // its parent and deletes it at the latest with itself.
  auto* picker = new ChainNodePickerModel(chains_, isEntry, this);
  QQmlEngine::setObjectOwnership(picker, QQmlEngine::CppOwnership);
  return picker;
}

}  // namespace vusk::screens::nodes

namespace vusk::screens::nodes {
void ProxyChainPageModel::releasePicker(QObject* picker) {
  // Only pickers made by this page are accepted. Deletion waits for the event loop, since the
  // closing sheet may still have bindings to the picker.
  if (picker && picker->parent() == this) picker->deleteLater();
}
}  // namespace vusk::screens::nodes
