/*
 * Passes the page's requests on to the app controller; the retry instead goes to the function
 * handed in at construction.
 */
#include "screens/nodes/page/nodes_actions.h"

#include "core/app_controller.h"
#include "core/delay_tests.h"

namespace vusk::screens::nodes {

void ControllerNodesActions::setCurrentGroupName(const std::string& groupName) {
  controller_.setCurrentGroupName(groupName);
}

QCoro::Task<bool> ControllerNodesActions::runBatchDelayTest(const std::string& groupName) {
  QCoro::Task<bool> run = controller_.latency().runBatchDelayTest(groupName, false);
  co_return co_await std::move(run);
}

void ControllerNodesActions::changeOutboundMode(Mode mode) { controller_.changeOutboundMode(mode); }

QCoro::Task<void> ControllerNodesActions::retryImportOrRefresh() {
  // An empty retry function ends the coroutine at once, so callers may start it without checking
  // first.
  if (!retry_) co_return;
  QCoro::Task<void> run = retry_();
  co_await std::move(run);
}

AutoLatencyService* ControllerNodesActions::latency() { return &controller_.latency(); }

}  // namespace vusk::screens::nodes
