// Journeys of the client's own log lines as the logs page lists them.

#include "stories_app_logs.h"

#include "story_steps.h"

namespace vusk::journeys {

// With log capture on, the logs page lists the client's own lines (each marked "[Tolvi]")
// beside the core's, without a connection: they come from the app's logger, not the core.
Journey appLogsListed() {
  Journey j;
  j.id = "app-logs-listed";
  j.story =
      "with log capture on, the logs page lists the client's own log lines, not only the "
      "core's";
  j.steps = logsPageWithCapture() +
            std::vector<Step>{
                see("app-line", partOf(literal(QStringLiteral("[Tolvi]")))).within(20s),
            };
  return j;
}

}  // namespace vusk::journeys
