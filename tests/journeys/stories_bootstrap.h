#pragma once

// The journeys of the core that runs before sign-in (stories_bootstrap.cpp).

#include "journey.h"

namespace vusk::journeys {

Journey signedOutBuiltInProxyCore();

}  // namespace vusk::journeys
