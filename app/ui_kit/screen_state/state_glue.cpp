#include "ui_kit/screen_state/state_glue.h"

#include "models/screen_state.h"
#include "state/app_holders.h"

namespace vusk::ui {

std::unique_ptr<state::Container> openProfileOverrideScope(state::Container& outer) {
  auto scope = std::make_unique<state::Container>(&outer);
  scope->overrideWith(holders::profileOverrideStateProvider,
                      [](state::Ref&) { return ProfileOverrideStateModel{}; });
  return scope;
}

}  // namespace vusk::ui
