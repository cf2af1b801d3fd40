#pragma once

// What the user-centre pages reach outside the panel layer: the panel SDK's waits, the account
// refresh, the preference store (the install id) and the clock of their timers. The
// composition root wires them once; tests put fakes in.

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/state/state_container.h"

namespace vusk {
class PreferencesStore;
namespace board {
class BoardSdkProvider;
}
}  // namespace vusk

namespace vusk::panel_api {

class AccountRefresher;

// The panel SDK as the pages wait for it. Both throw SdkNotReadyException when the SDK is
// still not initialised at the end of the wait.
class ScreenSdkWait {
 public:
  virtual ~ScreenSdkWait() = default;
  // Returns at once when initialised; otherwise rebuilds it within 10 s.
  virtual QCoro::Task<void> ensureSdkReadyForScreen() = 0;
  // Checks every 200 ms for at most 10 s without building.
  virtual QCoro::Task<void> waitForSdkReady() = 0;
};

// The app's SDK provider as the pages' wait.
class ProviderScreenSdkWait final : public ScreenSdkWait {
 public:
  explicit ProviderScreenSdkWait(board::BoardSdkProvider& provider) : provider_(provider) {}
  QCoro::Task<void> ensureSdkReadyForScreen() override;
  QCoro::Task<void> waitForSdkReady() override;

 private:
  board::BoardSdkProvider& provider_;
};

// Every pointer is required and must outlive the container that holds it.
struct UserCentreDeps {
  ScreenSdkWait* sdk = nullptr;
  AccountRefresher* refresher = nullptr;
  PreferencesStore* prefs = nullptr;
  Clock* clock = nullptr;
  bool operator==(const UserCentreDeps&) const = default;
};

// `main` overrides it; read unwired it fails with a board::StateError.
extern const state::HolderDef<UserCentreDeps> userCentreDepsProvider;
// The wired parts; throws board::StateError naming the first missing one.
const UserCentreDeps& userCentreDeps(state::Container& container);

}  // namespace vusk::panel_api
