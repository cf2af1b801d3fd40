/*
 * Gives the user-centre pages the parts wired in from outside, checking at each read that the ones
 * it hands out are there. A page gets its services through panelServicesForScreen, which waits for
 * the SDK first and then reads them from the container.
 */
#include "panel_api/user_centre/user_centre_deps.h"

#include "panel/board_sdk.h"
#include "panel/injected_deps.h"
#include "panel/panel_errors.h"
#include "panel_api/user_centre/panel_holders.h"

namespace vusk::panel_api {

const state::HolderDef<UserCentreDeps> userCentreDepsProvider =
    board::injectedDepsHolder<UserCentreDeps>(
        QStringLiteral("userCentreDepsProvider"),
        QStringLiteral("the SDK wait, the account refresh, the preference store and the clock"));

Clock& userCentreClock(state::Container& container) {
  const UserCentreDeps& d = container.read(userCentreDepsProvider);
  board::requireWired("userCentreDepsProvider", {{"clock", d.clock}});
  return *d.clock;
}

const UserCentreDeps& userCentreDeps(state::Container& container) {
  const UserCentreDeps& d = container.read(userCentreDepsProvider);
  board::requireWired(
      "userCentreDepsProvider",
      {{"sdk", d.sdk}, {"refresher", d.refresher}, {"prefs", d.prefs}, {"clock", d.clock}});
  return d;
}

QCoro::Task<PanelServices*> panelServicesForScreen(QPointer<state::Container> container) {
  if (!container) co_return nullptr;
  auto ready = userCentreDeps(*container).sdk->ensureSdkReady(board::SdkReadyLogTexts::screen());
  co_await std::move(ready);
  // The container can go while the coroutine is suspended, so the pointer is tested again after
  // each wait. Without this test the next line would dereference null.
  if (!container) co_return nullptr;
  auto reading = readPanelSdk(*container);
  PanelServices* services = co_await std::move(reading);
  co_return container ? services : nullptr;
}

}  // namespace vusk::panel_api
