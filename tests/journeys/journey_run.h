#pragma once

// One run of a journey in one language: its own data root and stand-in peers, the client
// started as the user starts it, each step driven and pictured. See journey.h.

#include <filesystem>
#include <string>

#include "journey.h"

namespace vusk::journeys {

struct RunOptions {
  QString language = QStringLiteral("en");
  // Where the run's folder of pictures and logs goes (<out>/<journey>-<language>/).
  std::filesystem::path out;
};

// What a run gives when the machine lacks what the journey needs (ctest counts it skipped).
inline constexpr int kJourneySkipped = 77;

// 0 when every step passed, 1 otherwise (what failed is printed), kJourneySkipped when the run
// could not take place here (the reason is printed).
int runJourney(const Journey& journey, const RunOptions& options);

}  // namespace vusk::journeys
