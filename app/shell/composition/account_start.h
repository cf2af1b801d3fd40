#pragma once

// The account's part of the first frame: the start-up check of a stored panel token, started
// detached from the first-frame steps; and the sign-in page's panel connection start-up, run
// through the root window's after-frame hook once the next frame has been drawn.

#include "foundation/window_control.h"

namespace vusk {
namespace board {
class InitializationNotifier;
}
namespace panel_api {
class AccountStartup;
}
}  // namespace vusk

namespace vusk::shell {

// scheduleQuickAuthCheck: runs the account start-up's quick check detached (it never fails;
// the start-up object outlives its work).
void scheduleQuickAuthCheck(panel_api::AccountStartup& startup);

// scheduleInitializationAfterFrame of the sign-in page: after the next frame, the panel
// connection's start-up without bypassing the stored copy; its failure is left to the state it
// already shows.
void scheduleInitializationAfterFrame(AfterFrameHook& frames, board::InitializationNotifier& init);

}  // namespace vusk::shell
