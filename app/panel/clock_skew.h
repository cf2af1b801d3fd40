#pragma once

// The offset between this machine's clock and the panel's, measured from the "date" header of
// panel answers, and the one-time warning to the user when it is large enough to break
// connections.

#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace vusk {
class Clock;
}

namespace vusk::board {

struct ClockSkewHooks {
  Clock* clock = nullptr;              // none: offsets are stored, nothing is checked
  std::function<bool()> isForeground;  // none: counts as in the foreground
};
// Installed by the application at start (tests install their virtual clock).
void installClockSkewHooks(ClockSkewHooks hooks);
// The application going: its hooks go when they read `clock` (a clock that went is never read).
void removeClockSkewHooks(const Clock& clock);
void resetClockSkewStateForTest();

void observeServerDate(const std::optional<QString>& dateHeader);
void checkClockSkew(std::chrono::milliseconds offset);
// Server time minus local time (0 for small offsets).
std::chrono::milliseconds panelClockOffset();
bool clockWarningShown();

}  // namespace vusk::board
