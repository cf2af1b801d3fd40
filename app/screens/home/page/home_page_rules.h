#pragma once

// The home page's small decisions, kept free of any view: the header tiles' size and which of
// them show, the bell's fill, the two-line status under the connect button and the rates of
// the speed pill.

#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>

#include "models/app_state.h"
#include "models/enums.h"
#include "panel_api/user_centre/notices.h"

namespace vusk::screens::home {

// The round header tiles' icon: 28 on a window at least 600 wide, else 24 (ToolbarTile is 20
// more).
int toolbarIconSize(double windowWidth);

// The TUN tile shows unless the skin is the plain kind: no icon style of its own and not
// "aurora".
bool showsTunHeaderAction(std::string_view skinId, bool skinHasIconStyle);

// How the status title is coloured: the text colour, the direct-mode orange, or the green of
// a connection whose node names no country.
enum class StatusTone { text, direct, unnamed };
QString toString(StatusTone tone);

struct HomeStatusInputs {
  std::optional<std::int64_t> runTimeMs;  // none: not connected
  bool busy = false;                      // a connect is being made
  Mode mode = Mode::rule;
  QString nodeName;                 // the node the line names (may be empty)
  std::optional<QString> nodeLine;  // the chosen node line's name
};

struct HomeStatusText {
  QString title;
  QString subtitle;
  StatusTone tone = StatusTone::text;
  double subtitleOpacity = 0.5;
  bool connected = false;
  bool operator==(const HomeStatusText&) const = default;
};

// Not connected: "Connecting…" over a single space while busy, else "Disconnected" over "Tap
// the button to connect". Connected: the node's country label (or "Connected"), with
// " · <line>" when a node line is chosen, or "Direct · not proxied" in direct mode; the session
// time below.
HomeStatusText homeStatusText(const HomeStatusInputs& in);

// "<rate>/s" of the last sample's down and up amounts; "0 B/s" each without a sample.
struct SpeedTexts {
  QString down;
  QString up;
  bool operator==(const SpeedTexts&) const = default;
};
SpeedTexts speedTexts(const BoundedList<TrafficSample, kMaxTraffics>& traffics);

}  // namespace vusk::screens::home
