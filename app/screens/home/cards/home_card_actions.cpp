#include "screens/home/cards/home_card_actions.h"

#include "core/app_controller.h"
#include "core/controller_seams.h"
#include "core/delay_tests.h"
#include "screens/home/cards/home_card_rules.h"

namespace vusk::screens::home {

QCoro::Task<bool> testCurrentGroupLatency(HomeCardActions& actions) {
  std::optional<std::string> group;
  if (AutoLatencyService* service = actions.latency()) {
    if (std::optional<Group> g = currentTestGroup(*service)) group = g->name;
  }
  QCoro::Task<bool> run = actions.runBatchDelayTest(std::move(group), true);
  co_return co_await std::move(run);
}

QCoro::Task<bool> ControllerHomeCardActions::ensureDataDirPrivate() {
  if (!roads_.ensureDataDirPrivate) co_return true;
  QCoro::Task<bool> check = roads_.ensureDataDirPrivate();
  co_return co_await std::move(check);
}

QCoro::Task<bool> ControllerHomeCardActions::runBatchDelayTest(std::optional<std::string> group,
                                                               bool force) {
  QCoro::Task<bool> run = controller_.latency().runBatchDelayTest(std::move(group), force);
  co_return co_await std::move(run);
}

void ControllerHomeCardActions::selectNodeInGroup(const std::string& group, const std::string& node,
                                                  GroupType type) {
  controller_.selectNodeInGroup(group, node, type);
}

QCoro::Task<void> ControllerHomeCardActions::retryImportOrRefresh() {
  if (!roads_.retryImportOrRefresh) co_return;
  QCoro::Task<void> retry = roads_.retryImportOrRefresh();
  co_await std::move(retry);
}

QCoro::Task<bool> ControllerHomeCardActions::importSubscription(QString url, bool forceRefresh) {
  if (!roads_.importer) co_return false;
  QCoro::Task<bool> run = roads_.importer->importSubscription(std::move(url), forceRefresh);
  co_return co_await std::move(run);
}

AutoLatencyService* ControllerHomeCardActions::latency() { return &controller_.latency(); }

void ControllerHomeCardActions::activateAutoDelayService(state::Container& container) {
  if (roads_.activateAutoDelayService)
    roads_.activateAutoDelayService(container);
  else if (!(controller_.latency().active() && controller_.latency().container() == &container))
    controller_.latency().activate(container);
}

void ControllerHomeCardActions::openNodeSelectionPage() {
  if (roads_.openNodeSelectionPage) roads_.openNodeSelectionPage();
}

void ControllerHomeCardActions::openProxyChainPage() {
  if (roads_.openProxyChainPage) roads_.openProxyChainPage();
}

}  // namespace vusk::screens::home
