#pragma once

// The journeys of what each core start is given (stories_core_start.cpp).

#include "journey.h"

namespace vusk::journeys {

Journey clashingNodeNames();
Journey debugCoreLogs();
Journey updateNodesCoreRefuses();

}  // namespace vusk::journeys
