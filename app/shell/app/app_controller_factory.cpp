/*
 * Creates the app controller and ties a process-wide IPv6 hook to its life. The hook calls
 * enableIpv6, which changes the settings in the container and then saves them. Creation records
 * the owner, and the deleter clears the hook only for that owner.
 */
#include "shell/app/app_controller_factory.h"

#include <stdexcept>

#include "core_config/ipv6_intent.h"
#include "state/app_holders.h"

namespace vusk::shell {

namespace {
// The controller whose creation installed the IPv6 switch-on.
const AppController*& hookOwner() {
  static const AppController* owner = nullptr;
  return owner;
}
}  // namespace

QCoro::Task<void> enableIpv6(state::Container& container,
                             std::function<QCoro::Task<void>()> savePreferences) {
  updateAppConfig(container, [](const Config& current) {
    Config next = current;
    next.patchClashConfig.ipv6 = true;
    return next;
  });
  // The update above is already in the container, so the save sees the new value.
  QCoro::Task<void> saving = savePreferences();
  co_await std::move(saving);
}

std::shared_ptr<AppController> createAppController(AppControllerParts parts) {
  if (!parts.savePreferences)
    throw std::invalid_argument("createAppController: savePreferences is not wired");
  auto* controller =
      new AppController(parts.clock, parts.container, parts.handler, parts.session, parts.dataPath,
                        parts.intent, parts.debouncer, parts.trafficStore, parts.seams);
  state::Container* container = &parts.container;
  auto save = parts.savePreferences;
  // The hook keeps a plain pointer, so the container must outlive the controller. The save
  // function is copied because `parts` ends with this call.
  enableIpv6Hook() = [container, save]() { return enableIpv6(*container, save); };
  hookOwner() = controller;
  return std::shared_ptr<AppController>(controller, [](AppController* c) {
    // A later controller's hook is left alone.
    if (hookOwner() == c) {
      enableIpv6Hook() = nullptr;
      hookOwner() = nullptr;
    }
    delete c;
  });
}

}  // namespace vusk::shell
