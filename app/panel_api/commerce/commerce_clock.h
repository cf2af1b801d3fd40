#pragma once

// The clock of the commerce operations: the pauses between panel requests, the payment polling
// and the age of orders. The application keeps the system clock; tests set a virtual one.

#include "foundation/clock.h"
#include "foundation/state/state_container.h"

namespace vusk::panel_api {

extern const state::HolderDef<Clock*> commerceClockProvider;

// The clock the container's holder names.
Clock& commerceClock(state::Container& container);

}  // namespace vusk::panel_api
