#pragma once

// The journeys of the client's own log lines (stories_app_logs.cpp).

#include "journey.h"

namespace vusk::journeys {

Journey appLogsListed();

}  // namespace vusk::journeys
