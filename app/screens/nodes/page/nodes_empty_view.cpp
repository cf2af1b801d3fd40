/*
 * Works out which of four state names stands in for the missing groups and supplies the texts
 * shown with it. The outbound mode and the load sources are watched, and both lead to one read
 * that works the state out afresh and signals when the name differs. The two buttons go out
 * through the page's actions and leave the state alone: it moves once a watched source reports the
 * change.
 */
#include "screens/nodes/page/nodes_empty_view.h"

#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "screens/nodes/page/nodes_actions.h"
#include "state/app_holders.h"

namespace vusk::screens::nodes {

NodesEmptyViewModel::NodesEmptyViewModel(state::Container& container, NodesLoadSources& sources,
                                         NodesPageActions& actions, QObject* parent)
    : QObject(parent), container_(container), sources_(sources), actions_(actions) {
  watches_.push_back(container_.holder(vusk::holders::patchClashConfigProvider)
                         .listen([this](const ClashConfig& before, const ClashConfig& now) {
                           // The mode is the one config value read here, so other config changes
                           // are skipped.
                           if (before.mode != now.mode) read();
                         }));
  watches_.push_back(sources_.watch([this] { read(); }));
  read();
}

NodesEmptyViewModel::~NodesEmptyViewModel() = default;

void NodesEmptyViewModel::read() {
  QString next;
  // Direct mode comes first: an import that is running or has failed still gives "direct" here.
  if (container_.read(vusk::holders::patchClashConfigProvider).mode == Mode::direct) {
    next = QStringLiteral("direct");
  } else {
    const bool blocked = planCannotServe(sources_.plan(), sources_.serverNow());
    next = nodeLoadStateName(nodeLoadStateOf(sources_.importState(), blocked));
  }
  if (next == state_) return;
  state_ = next;
  emit stateChanged();
}

QString NodesEmptyViewModel::directTip() const {
  return userMessage("nodeDirectModeTip", "Direct mode is on. Traffic bypasses all nodes.");
}
QString NodesEmptyViewModel::switchLabel() const {
  return userMessage("nodeDirectSwitchToRule", "Switch to rule mode");
}
QString NodesEmptyViewModel::importingText() const {
  return userMessage("xboardImportingSubscription", "Importing subscription");
}
QString NodesEmptyViewModel::failedText() const {
  return userMessage("nodeLoadFailed", "Failed to load nodes");
}
QString NodesEmptyViewModel::retryLabel() const { return userMessage("retry", "Retry"); }
QString NodesEmptyViewModel::emptyText() const {
  return nothingHereText(userMessage("proxies", "Proxies"));
}

void NodesEmptyViewModel::switchToRule() { actions_.changeOutboundMode(Mode::rule); }

void NodesEmptyViewModel::retry() { startDetached(actions_.retryImportOrRefresh()); }

}  // namespace vusk::screens::nodes
