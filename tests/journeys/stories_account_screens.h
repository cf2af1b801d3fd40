#pragma once

// The journeys of stories_account_screens.cpp, listed by stories.cpp.

#include "journey.h"

namespace vusk::journeys {

// The sign-in page's greeting under a build's setting: its own greeting, none, a blank one and
// one that is not Base64.
Journey signInGreeting();
Journey signInGreetingUnset();
Journey signInGreetingBlank();
Journey signInGreetingNotBase64();
Journey remindersFollowTheAccount();
Journey entryPagesOnTheBackdrop();

}  // namespace vusk::journeys
