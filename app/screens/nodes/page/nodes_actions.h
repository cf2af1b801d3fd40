#pragma once

// What the nodes page and the node lists ask of the rest of the app: the profile's current
// group, the batch delay test of a group, the outbound mode (the direct-mode notice's switch)
// and the retry of a failed subscription load. The delay-test service takes the page on screen
// as its page; it may be absent (the page then registers nothing).

#include <functional>
#include <string>

#include <qcoro/qcorotask.h>

#include "models/enums.h"

namespace vusk {
class AppController;
class AutoLatencyService;
}  // namespace vusk

namespace vusk::screens::nodes {

class NodesPageActions {
 public:
  virtual ~NodesPageActions() = default;
  virtual void setCurrentGroupName(const std::string& groupName) = 0;
  // Not forced: waits for the core, joins a run of the group, skips nodes tested recently.
  // False when the run failed or was skipped.
  virtual QCoro::Task<bool> runBatchDelayTest(const std::string& groupName) = 0;
  virtual void changeOutboundMode(Mode mode) = 0;
  virtual QCoro::Task<void> retryImportOrRefresh() = 0;
  virtual AutoLatencyService* latency() { return nullptr; }
};

// Over the app controller; the retry comes from the import flow (empty: nothing to retry).
class ControllerNodesActions final : public NodesPageActions {
 public:
  explicit ControllerNodesActions(AppController& controller,
                                  std::function<QCoro::Task<void>()> retry = {})
      : controller_(controller), retry_(std::move(retry)) {}

  void setCurrentGroupName(const std::string& groupName) override;
  QCoro::Task<bool> runBatchDelayTest(const std::string& groupName) override;
  void changeOutboundMode(Mode mode) override;
  QCoro::Task<void> retryImportOrRefresh() override;
  AutoLatencyService* latency() override;

 private:
  AppController& controller_;
  std::function<QCoro::Task<void>()> retry_;
};

}  // namespace vusk::screens::nodes
