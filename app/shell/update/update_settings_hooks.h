#pragma once

// The settings page's "Check for updates" reaches the update check through its hooks: the
// check with its outcome, the update dialog for it, and the user text of failures.

#include <qcoro/qcorotask.h>

#include "foundation/state/state_container.h"
#include "settings_actions/settings_actions.h"

namespace vusk::update {

// Runs the check and reports it: available, failed, forced, and the state's fields.
QCoro::Task<UpdateCheckOutcome> checkForUpdateOutcome(state::Container& container);
// Opens the update dialog for the current state on the root navigator (nothing without one).
void openUpdateDialogForOutcome(state::Container& container, const UpdateCheckOutcome& outcome);
// Fills checkForUpdate, openUpdateDialog and sanitizeErrorText.
void installUpdateHooks(SettingsActionHooks& hooks, state::Container& container);

}  // namespace vusk::update
