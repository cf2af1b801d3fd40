#include "panel_api/commerce/commerce_clock.h"

namespace vusk::panel_api {

const state::HolderDef<Clock*> commerceClockProvider{QString(),
                                                     [](state::Ref&) { return &systemClock(); }};

Clock& commerceClock(state::Container& container) {
  Clock* clock = container.read(commerceClockProvider);
  return clock ? *clock : systemClock();
}

}  // namespace vusk::panel_api
