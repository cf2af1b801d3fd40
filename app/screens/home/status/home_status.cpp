/*
 * Drives the home screen's status line and exit line from the state holders. Each of the two
 * models listens to its holders, and on a change its refresh gathers the inputs into a plain
 * struct, hands that to a function that only computes, and emits changed if the result differs
 * from the one held. Both find the node through displayedNodeName, so the two lines agree on which
 * node is meant. The check-IP flags are read during a refresh, which the holders' changes set off.
 */
#include "screens/home/status/home_status.h"

#include "core/check_ip_service.h"
#include "foundation/formatting.h"
#include "foundation/user_messages.h"
#include "settings_actions/settings_holders.h"
#include "state/clash_patch.h"
#include "state/group_views.h"
#include "ui_kit/text/countries.h"

namespace vusk::screens::home {

namespace {

// The result points into `groups`, so it must not be used after that vector is changed or gone. It
// is null only for an empty list.
const Group* statusGroup(const std::vector<Group>& groups, Mode mode) {
  if (groups.empty()) return nullptr;
  if (mode == Mode::global) {
    for (const Group& g : groups)
      if (g.name == "GLOBAL") return &g;
    return &groups.front();
  }
  // An absent hidden flag counts as visible. In rule mode, the groups GLOBAL, a hidden one and
  // then "Proxy" give "Proxy"; if none qualifies, the first group is used even if hidden.
  for (const Group& g : groups)
    if (!g.hidden.value_or(false) && g.name != "GLOBAL") return &g;
  return &groups.front();
}

QString rate(std::int64_t bytes) { return QString::fromStdString(formatSpeed(bytes)) + "/s"; }

// Calls `fn` on every change of the holder.
template <class T>
state::Subscription onChange(state::Container& c, const state::HolderDef<T>& def,
                             std::function<void()> fn) {
  // The old and new values are dropped because a refresh reads its sources afresh. The
  // constructors call refresh themselves for the first result.
  return c.holder(def).listen([fn = std::move(fn)](const T&, const T&) { fn(); });
}

}  // namespace

QString displayedNodeName(const std::vector<Group>& groups, const TextMap<std::string>& selectedMap,
                          Mode mode) {
  const Group* group = statusGroup(groups, mode);
  if (!group) return {};
  const auto saved = selectedMap.find(group->name);
  // A group with no saved choice passes an empty string, leaving effectiveGroupSelection to settle
  // the name.
  std::string name =
      effectiveGroupSelection(*group, saved == selectedMap.end() ? std::string() : saved->second);
  // In these groups the core's pick replaces the selection, but only once there is one; until then
  // the selection's name stays. Other types keep the selection throughout.
  if (group->type == GroupType::URLTest || group->type == GroupType::Smart) {
    const std::string picked = groupCurrentNode(*group);
    if (!picked.empty()) name = picked;
  }
  return QString::fromStdString(name);
}

QString displayedNodeName(state::Container& container) {
  return displayedNodeName(container.read(holders::groupsProvider),
                           container.read(holders::selectedMapProvider),
                           container.read(holders::patchClashConfigProvider).mode);
}

HomeStatusSnapshot homeStatusSnapshot(const HomeStatusSources& s) {
  HomeStatusSnapshot out;
  // The presence of a run time means connected, not its size: 0 ms is already a connection.
  out.isConnected = s.runTime.has_value();
  out.isDirect = out.isConnected && s.mode == Mode::direct;
  // A busy control during a connection does not count as connecting, so the connected text stays.
  out.isConnecting = !out.isConnected && s.connectBusy;
  if (!out.isConnected) {
    out.statusText = out.isConnecting ? userMessage("connectingState", "Connecting…")
                                      : userMessage("disconnected", "Disconnected");
  } else if (out.isDirect) {
    out.statusText = userMessage("directNotProxied", "Direct · not proxied");
  } else {
    out.statusText = ui::countryLabelForNodeName(s.nodeName);
    // A node name that yields no country still needs a state word, and the route is appended to
    // whichever was chosen. Direct mode never gets here, so it shows no route.
    if (out.statusText.isEmpty()) out.statusText = userMessage("connected", "Connected");
    if (s.nodeLine)
      out.statusText += QStringLiteral(" · ") + QString::fromStdString(s.nodeLine->name);
  }
  // isConnected mirrors runTime.has_value(), so the dereference has a value; while disconnected
  // the time stays empty.
  if (out.isConnected) out.sessionTime = QString::fromStdString(formatDuration(*s.runTime));
  // The last sample is taken as the current rate whether connected or not; an empty list would
  // make back() undefined, hence the zero rates.
  if (s.traffics.empty()) {
    out.uploadSpeed = out.downloadSpeed = rate(0);
  } else {
    out.uploadSpeed = rate(s.traffics.back().up.value);
    out.downloadSpeed = rate(s.traffics.back().down.value);
  }
  return out;
}

// ---------------------------------------------------------------- node line

NodeLineChoiceProvider::NodeLineChoiceProvider(std::shared_ptr<NodeLineNotifier> holder,
                                               QObject* parent)
    : QObject(parent), holder_(std::move(holder)) {
  listenId_ = holder_->listen([this](const std::optional<NodeLine>&) { emit changed(); });
}

// The holder is shared and may outlive this object, while its listener captures `this`, so the
// listener has to be removed here.
NodeLineChoiceProvider::~NodeLineChoiceProvider() { holder_->unlisten(listenId_); }

const std::optional<NodeLine>& NodeLineChoiceProvider::line() const { return holder_->line(); }

QString NodeLineChoiceProvider::lineName() const {
  return line() ? QString::fromStdString(line()->name) : QString();
}

// ---------------------------------------------------------------- status

HomeStatusBinding::HomeStatusBinding(state::Container& container, NodeLineChoiceProvider& nodeLine,
                                     QObject* parent)
    : QObject(parent), container_(container), nodeLine_(nodeLine) {
  auto again = [this] { refresh(); };
  watches_.push_back(onChange(container_, holders::runTimeProvider, again));
  watches_.push_back(onChange(container_, holders::trafficsProvider, again));
  watches_.push_back(onChange(container_, holders::groupsProvider, again));
  watches_.push_back(onChange(container_, holders::selectedMapProvider, again));
  watches_.push_back(onChange(container_, holders::patchClashConfigProvider, again));
  // The chosen route lives outside the container, so it needs this signal beside the holder
  // subscriptions.
  connect(&nodeLine_, &NodeLineChoiceProvider::changed, this, &HomeStatusBinding::refresh);
  snapshot_ = {};
  // The changed signal of this first refresh fires before anyone can connect to it, so users take
  // the start values from the getters.
  refresh();
}

HomeStatusBinding::~HomeStatusBinding() = default;

void HomeStatusBinding::setConnectBusy(bool busy) {
  if (busy == connectBusy_) return;
  connectBusy_ = busy;
  // Emitted ahead of the refresh, so a handler of this signal still reads the previous snapshot,
  // including the old isConnecting.
  emit connectBusyChanged();
  refresh();
}

void HomeStatusBinding::setOnScreen(bool onScreen) {
  if (onScreen == onScreen_) return;
  onScreen_ = onScreen;
  emit onScreenChanged();
  // On return to the screen this catches up with what was missed; on leaving, refresh stops at its
  // onScreen_ test and the snapshot stays.
  refresh();
}

void HomeStatusBinding::refresh() {
  HomeStatusSources s;
  s.runTime = container_.read(holders::runTimeProvider);
  s.traffics = container_.read(holders::trafficsProvider).items;
  s.nodeLine = nodeLine_.line();
  s.mode = container_.read(holders::patchClashConfigProvider).mode;
  // Only a connected, proxied status uses the node name, so the lookup is skipped while
  // disconnected.
  if (s.runTime) s.nodeName = displayedNodeName(container_);
  s.connectBusy = connectBusy_;
  HomeStatusSnapshot next = homeStatusSnapshot(s);
  // The comparison covers the formatted strings, so a source change that leaves them equal emits
  // nothing. Off screen, snapshot_ must keep its old value, or the refresh on return would find no
  // difference and stay silent.
  if (!onScreen_ || next == snapshot_) return;
  snapshot_ = std::move(next);
  emit changed();
}

// ---------------------------------------------------------------- exit country

ExitCountryLineModel::ExitCountryLineModel(state::Container& container, const CheckIpService* probe,
                                           QObject* parent)
    : QObject(parent), container_(container), probe_(probe) {
  auto again = [this] { refresh(); };
  watches_.push_back(onChange(container_, holders::runTimeProvider, again));
  watches_.push_back(onChange(container_, holders::patchClashConfigProvider, again));
  watches_.push_back(onChange(container_, networkDetectionStateProvider, again));
  watches_.push_back(onChange(container_, holders::groupsProvider, again));
  watches_.push_back(onChange(container_, holders::selectedMapProvider, again));
  refresh();
}

ExitCountryLineModel::~ExitCountryLineModel() = default;

void ExitCountryLineModel::refresh() {
  ExitCountryInputs in;
  in.connected = container_.read(holders::runTimeProvider).has_value();
  in.direct = isDirectModeOf(container_.read(holders::patchClashConfigProvider));
  in.state = container_.read(networkDetectionStateProvider);
  // Without a probe both flags are false, so an address held while connected reads as probing, not
  // ready.
  in.probeFailed = probe_ && probe_->probeFailed();
  in.resultWhileConnected = probe_ && probe_->connectedAtLastAnswer();
  if (in.connected) in.nodeCode = ui::countryCodeFromTable(displayedNodeName(container_));
  in.language = currentLanguageCode();
  ExitCountryView next = exitCountryView(in);
  // The run time triggers a refresh whenever it changes, and this test keeps those from reaching
  // the view. While disconnected the result equals the default view, so construction then emits
  // nothing.
  if (next == view_) return;
  view_ = std::move(next);
  emit changed();
}

}  // namespace vusk::screens::home
