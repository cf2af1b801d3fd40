#pragma once

// What the node card and the quick actions read of the app outside the state holders they watch
// themselves: the subscription import's progress from the container's import holder, the plan
// the plan guard judges, and the panel's time. Changes of the import and of the signed-in
// subscription are announced.

#include <QDateTime>
#include <functional>

#include "foundation/state/state_container.h"
#include "screens/nodes/page/nodes_empty_view.h"

namespace vusk::screens::home {

class ContainerLoadSources final : public nodes::NodesLoadSources {
 public:
  // `container` outlives the sources. None for `plan`: no plan (nothing blocks); none for
  // `serverNow`: the device time.
  ContainerLoadSources(state::Container& container, std::function<PlanSnapshot()> plan = {},
                       std::function<QDateTime()> serverNow = {});

  // Idle while the import holder is not wired yet.
  ImportProgress importState() override;
  PlanSnapshot plan() override;
  QDateTime serverNow() override;
  state::Subscription watch(std::function<void()> changed) override;

 private:
  state::Container& container_;
  std::function<PlanSnapshot()> plan_;
  std::function<QDateTime()> serverNow_;
};

}  // namespace vusk::screens::home
