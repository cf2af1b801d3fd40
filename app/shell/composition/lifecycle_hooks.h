#pragma once

// The controller lifecycle's hooks bound to the modules that own them: the quit-anyway dialog on
// the root navigator, the settings document saved to the preference store, the window destroyed
// through the window controller, the toasts of the toast host and the issue tags of the crash
// report scope.

#include <qcoro/qcorotask.h>

#include "core/controller_lifecycle.h"
#include "foundation/preferences_store.h"
#include "foundation/state/state_container.h"
#include "foundation/toasts.h"

namespace vusk::shell {

struct CrashReportScope;

// Stores the settings document the container holds at the moment of the call (the save is
// logged; a failed write is logged by the store and loses nothing held).
QCoro::Task<void> saveSettingsDocument(PreferencesStore& prefs, state::Container& container);

// "Couldn't disconnect VPN": the text, then "Quit anyway" (result "quitAnyway") and "Retry"
// (result "retry"), in this order.
DialogContent quitChoiceDialogContent();
// Brings the main window up when there is a window controller (its failure ignored), then asks
// on `navigator` with a barrier that does not dismiss. Only "retry" retries; no answer, or no
// navigator, quits anyway.
QCoro::Task<QuitChoice> askQuitChoice(GlobalNavigator& navigator);

struct LifecycleHookParts {
  PreferencesStore& prefs;
  state::Container& container;
  GlobalNavigator& navigator = GlobalNavigator::instance();
  // Where the issue tags go; none: the hook keeps its neutral default.
  CrashReportScope* crashScope = nullptr;
};

// Sets askQuitChoice, savePreferences, destroyWindow, toast, clearLookupCaches (the direct
// downloads' back-off) and (with a scope) setIssueTag.
// Every part outlives the lifecycle.
void bindLifecycleHooks(ControllerLifecycle& lifecycle, LifecycleHookParts parts);

}  // namespace vusk::shell
