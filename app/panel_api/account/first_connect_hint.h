#pragma once

// The one-time hint that invites a signed-in user to make the first connection. It shows until
// a session has run once; a session that already runs when the hint starts marks it done.

#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/preferences_store.h"
#include "foundation/state/state_container.h"

namespace vusk::panel_api {

namespace prefkey {
inline constexpr const char* kFirstConnectHintDone = "first_connect_hint_done_v1";
}
// The table of the key above.
const std::vector<PreferenceKeySpec>& firstConnectHintKeys();

// One pulse of the hint's animation, played back and forth.
inline constexpr Millis kFirstConnectHintPulse{1400};

// The hint's screen state.
class FirstConnectHintView {
 public:
  virtual ~FirstConnectHintView() = default;
  virtual bool isMounted() const = 0;
  // Rebuilds with the hint visible and repeats the pulse back and forth.
  virtual void showHint(Millis pulse) = 0;
};

// Run when the hint's state starts; `container` holds the run-time state. Never fails.
QCoro::Task<void> showFirstConnectHint(FirstConnectHintView& hint, PreferencesStore& prefs,
                                       state::Container& container);

}  // namespace vusk::panel_api
