#pragma once

// What the user-centre pages reach outside the panel layer: the panel SDK's waits, the account
// refresh, the preference store (the install id) and the clock of their timers. The
// composition root wires them once; tests put fakes in.

#include <QPointer>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/state/state_container.h"
#include "panel_api/client/sdk_readiness.h"

namespace vusk {
class PreferencesStore;
}

namespace vusk::panel_api {

class AccountRefresher;
class PanelServices;

// Every pointer is required and must outlive the container that holds it.
struct UserCentreDeps {
  SdkReadiness* sdk = nullptr;
  AccountRefresher* refresher = nullptr;
  PreferencesStore* prefs = nullptr;
  Clock* clock = nullptr;
  bool operator==(const UserCentreDeps&) const = default;
};

// `main` overrides it; read unwired it fails with a board::StateError.
extern const state::HolderDef<UserCentreDeps> userCentreDepsProvider;
// The wired parts; throws board::StateError naming the first missing one.
const UserCentreDeps& userCentreDeps(state::Container& container);
// Only the clock of the pages' timers: a page can be made (and show what it holds) where the
// rest is not wired; its loads still need everything.
Clock& userCentreClock(state::Container& container);

// The panel services once the SDK is ready for a page (built when needed): none when the
// container went during the wait; the wait's failure passes on.
QCoro::Task<PanelServices*> panelServicesForScreen(QPointer<state::Container> container);

}  // namespace vusk::panel_api
