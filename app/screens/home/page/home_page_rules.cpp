/*
 * Turns plain inputs into what the home page shows, with no state of its own: the same input gives
 * the same result in a given language. homeStatusText settles the cases in order, not connected,
 * then direct, then proxied, and each earlier case returns before the later ones are considered.
 */
#include "screens/home/page/home_page_rules.h"

#include "foundation/formatting.h"
#include "foundation/user_messages.h"
#include "ui_kit/text/countries.h"

namespace vusk::screens::home {

int toolbarIconSize(double windowWidth) { return windowWidth >= 600 ? 28 : 24; }

bool showsTunHeaderAction(std::string_view skinId, bool skinHasIconStyle) {
  return skinHasIconStyle || skinId == "aurora";
}

// The text tone leaves the switch and shares the last return, so a value outside the enum also
// reads as "text".
QString toString(StatusTone tone) {
  switch (tone) {
    case StatusTone::direct:
      return QStringLiteral("direct");
    case StatusTone::unnamed:
      return QStringLiteral("unnamed");
    case StatusTone::text:
      break;
  }
  return QStringLiteral("text");
}

HomeStatusText homeStatusText(const HomeStatusInputs& in) {
  HomeStatusText out;
  // A run time outranks `busy`: once there is one, the page shows as connected even while busy is
  // still set.
  if (!in.runTimeMs) {
    if (in.busy) {
      out.title = userMessage("connectingState", "Connecting…");
      out.subtitle = QStringLiteral(" ");
    } else {
      out.title = userMessage("disconnected", "Disconnected");
      out.subtitle = userMessage("tapButtonToConnect", "Tap the button to connect");
    }
    return out;
  }
  out.connected = true;
  out.subtitleOpacity = 0.55;
  out.subtitle = QString::fromStdString(formatDuration(*in.runTimeMs));
  // Returns before the country lookup and the node line, so neither appears in a direct title.
  if (in.mode == Mode::direct) {
    out.title = userMessage("directNotProxied", "Direct · not proxied");
    out.tone = StatusTone::direct;
    return out;
  }
  const QString label = ui::countryLabelForNodeName(in.nodeName);
  if (label.isEmpty()) {
    out.title = userMessage("connected", "Connected");
    out.tone = StatusTone::unnamed;
  } else {
    out.title = label;
  }
  // Added after either title: an unnamed node on a line called "A" reads "Connected · A" and keeps
  // the unnamed tone.
  if (in.nodeLine) out.title += QStringLiteral(" · ") + *in.nodeLine;
  return out;
}

SpeedTexts speedTexts(const BoundedList<TrafficSample, kMaxTraffics>& traffics) {
  const QString perSecond = QStringLiteral("/s");
  // Has to come first, since back() on an empty list is undefined.
  if (traffics.items.empty())
    return {QStringLiteral("0 B") + perSecond, QStringLiteral("0 B") + perSecond};
  const TrafficSample& last = traffics.items.back();
  return {QString::fromStdString(formatSpeed(last.down.value)) + perSecond,
          QString::fromStdString(formatSpeed(last.up.value)) + perSecond};
}

}  // namespace vusk::screens::home
