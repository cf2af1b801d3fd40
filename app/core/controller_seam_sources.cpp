/*
 * Answers the controller's requests for start parameters and preferences by reading the settings
 * from the container at each call and handing the work to the generator, the core owner and the
 * debouncer.
 */
#include "core/controller_seam_sources.h"

#include <utility>

#include "core/external_core_handler.h"
#include "foundation/config_persistence.h"
#include "foundation/single_key_settings.h"
#include "foundation/started_task.h"
#include "state/app_holders.h"

namespace vusk {

GeneratorSetupBuilder::GeneratorSetupBuilder(state::Container& container,
                                             ExternalCoreHandler& handler, GeneratorEnv env)
    : container_(container), handler_(handler), env_(std::move(env)) {}

QCoro::Task<SetupParams> GeneratorSetupBuilder::buildSetupParams(ClashConfig clash) {
  // The generator takes its own copies: nothing it awaits depends on this object's state.
  Config config = container_.read(holders::configHolder);
  // The qualifier reaches the free function; the bare name would find this member.
  SetupParams params = co_await vusk::buildSetupParams(std::move(config), std::move(clash), env_);
  co_return params;
}

void GeneratorSetupBuilder::invalidateCoreConfigCache() { handler_.forgetAppliedConfig(); }

void StoredControllerPreferences::scheduleSavePreferences() {
  if (!save_) return;
  // The lambda carries its own copy of the save function, so a run after the delay does not reach
  // back into this object.
  vusk::scheduleSavePreferences(debouncer_, [save = save_] { startDetached(save()); });
}

bool StoredControllerPreferences::useLocalDns() { return useLocalDnsSetting().value(); }

bool StoredControllerPreferences::userCoreLogLevelIsDebug() {
  return container_.read(holders::patchClashConfigProvider).logLevel == LogLevel::debug;
}

}  // namespace vusk
