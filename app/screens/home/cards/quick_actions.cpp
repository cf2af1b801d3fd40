/*
 * Turns presses on a row of node actions into calls on HomeCardActions and mirrors the import
 * state into one flag. onSetUp() builds the options model and subscribes to the import sources,
 * and read() signals when the flag flips. Latency tests and re-imports run as detached coroutines,
 * whose bool results are dropped.
 */
#include "screens/home/cards/quick_actions.h"

#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "panel/account_holders.h"
#include "screens/home/cards/home_card_actions.h"
#include "screens/home/controls/panel_controls.h"
#include "screens/nodes/page/nodes_empty_view.h"

namespace vusk::screens::home {

namespace {

QCoro::Task<void> runLatency(HomeCardActions& actions) {
  QCoro::Task<bool> run = testCurrentGroupLatency(actions);
  co_await std::move(run);
}

// The URL comes by value, so the coroutine frame owns its copy while the detached import runs.
QCoro::Task<void> importAgain(HomeCardActions& actions, QString url) {
  QCoro::Task<bool> run = actions.importSubscription(std::move(url), true);
  co_await std::move(run);
}

}  // namespace

HomeQuickActionsModel::HomeQuickActionsModel(HomeCardActions& actions,
                                             nodes::NodesLoadSources& imports, QObject* parent)
    : ui::ScreenState(parent), actions_(actions), imports_(imports) {}

HomeQuickActionsModel::~HomeQuickActionsModel() = default;

void HomeQuickActionsModel::onSetUp() {
  options_ = &own(std::make_unique<NodeListOptionsModel>(container()));
  keepSubscription(imports_.watch([this] { read(); }));
  read();
  // read() signals only on a flip of the flag, but listOptions() has just gone from null to an
  // object, so this emit is needed even when no import runs.
  emit changed();
}

void HomeQuickActionsModel::read() {
  const bool next = imports_.importState().isImporting;
  if (next == updating_) return;
  updating_ = next;
  emit changed();
}

QObject* HomeQuickActionsModel::listOptions() const { return options_; }

QString HomeQuickActionsModel::proxyChainLabel() const {
  return userMessage("proxyChain", "Proxy Chain");
}
QString HomeQuickActionsModel::testLatencyLabel() const {
  return userMessage("xboardTestLatency", "Test Latency");
}
QString HomeQuickActionsModel::updateNodesLabel() const {
  return userMessage("xboardUpdateNodes", "Update Nodes");
}

void HomeQuickActionsModel::openProxyChain() { actions_.openProxyChainPage(); }

void HomeQuickActionsModel::testLatency() { startDetached(runLatency(actions_)); }

void HomeQuickActionsModel::updateNodes() {
  // Before set-up there is no subscription to the import state, so a press then does nothing.
  if (phase() != Phase::setUp) return;
  // The import state may have moved since the last notification: ask it now.
  read();
  if (updating_) return;
  const auto& sub = container().read(board::domainSubscriptionProvider);
  if (!sub || sub->subscribeUrl.empty()) return;
  startDetached(importAgain(actions_, QString::fromStdString(sub->subscribeUrl)));
}

}  // namespace vusk::screens::home
