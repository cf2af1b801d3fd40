#pragma once

// The controller's seams that this module can answer itself: the configuration builder over the
// generator, and the preferences as the app keeps them.

#include <functional>

#include <qcoro/qcorotask.h>

#include "core/controller_seams.h"
#include "core_config/generator.h"
#include "foundation/state/state_container.h"
#include "foundation/task_registry.h"

namespace vusk {

class ExternalCoreHandler;

// The start parameters built by the generator from the settings document in the container; its
// cache is the core owner's memo of the applied configuration.
class GeneratorSetupBuilder final : public SetupBuilder {
 public:
  // `container` and `handler` outlive the builder.
  GeneratorSetupBuilder(state::Container& container, ExternalCoreHandler& handler,
                        GeneratorEnv env);

  QCoro::Task<SetupParams> buildSetupParams(ClashConfig clash) override;
  void invalidateCoreConfigCache() override;

 private:
  state::Container& container_;
  ExternalCoreHandler& handler_;
  GeneratorEnv env_;
};

// The local-DNS setting and the core log level of the settings' core overrides; the save of
// the settings document through the debounced savePreferences key.
class StoredControllerPreferences final : public ControllerPreferences {
 public:
  // `container` and `debouncer` outlive the preferences; `save` stores the document held then.
  StoredControllerPreferences(state::Container& container, Debouncer& debouncer,
                              std::function<QCoro::Task<void>()> save)
      : container_(container), debouncer_(debouncer), save_(std::move(save)) {}

  bool useLocalDns() override;
  bool userCoreLogLevelIsDebug() override;
  void scheduleSavePreferences() override;

 private:
  state::Container& container_;
  Debouncer& debouncer_;
  std::function<QCoro::Task<void>()> save_;
};

}  // namespace vusk
