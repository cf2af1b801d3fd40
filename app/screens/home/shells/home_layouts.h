#pragma once

// The sizes the home shells lay their dashboards out by, as pure functions of the room they are
// given: the wide/narrow choice, the wide layout's card panel and hero, the narrow layout's
// caption reserve and hero, the shield shell's margins, node panel and orb, the classic shell's
// narrow gap, and the small per-look choices (labels, colours) that do not need a scene.

#include <QRgb>
#include <QString>

namespace vusk::screens::home {

// ---- common frame ----
inline constexpr double kShellTextScaleCap = 1.2;
inline constexpr double kIosBodyTextScaleCap = 1.3;
// Two columns from 640 × 420 up (both inclusive).
bool isWideHomeLayout(double width, double height);

// ---- wide layout ----
// The card panel: 45 % of the width, held within 340..440.
double wideHomePanelWidth(double availableWidth);
// The hero's size for its area: min(height − 130, width × 0.7) held within 100..280.
double wideHomeHeroSize(double areaWidth, double areaHeight);

// ---- narrow layout ----
// What the hero's caption lines take at a text scale: 56 + 73.8 × scale.
double narrowCaptionReserve(double textScale);
// The least height the hero area asks for when the column measures itself.
double narrowHeroMinHeight(double textScale);
// min(height − reserve, width × f) held within 100..m; f 0.42 and m 260 for a compact hero,
// else 0.56 and 220.
double narrowHomeHeroSize(double areaWidth, double areaHeight, double textScale, bool compact);
// The smallest text the home shells set (px), and the least size a text is drawn at: a column
// or a label is drawn smaller only as far as its smallest text stays readable.
inline constexpr double kSmallestHomeText = 11;
inline constexpr double kLeastDrawnText = 10;
// The factor a column taller than its room is drawn at: never below the one that draws the
// smallest text at the least readable size (10 / 11), never above 1.
double shrinkToFitScale(double contentHeight, double roomHeight);

// ---- shield shell ----
// Side margin: the content is at most 1040 wide and centred, with 16 at least on each side.
double shieldWideMargin(double width);
// The node panel: 42 % of the content width, held within 340..480.
double shieldNodePanelWidth(double width);
// The orb's diameter for its area: min(width, height − 90, 380) held within 160..380.
double shieldOrbDiameter(double areaWidth, double areaHeight);
inline constexpr double kShieldNarrowMaxWidth = 480;

// ---- classic shell ----
// The narrow layout's gap under the mode bar for the window's height: 8 up to 690, 40 from
// 852, linear between.
double classicNarrowGap(double windowHeight);

// ---- status texts ----
// The detail line under a status title: a space when not connected; the session time alone
// when direct or when the status text is the plain "connected" text; else the status text, two
// spaces, "·", two spaces and the session time.
QString homeDetailLine(bool isConnected, bool isDirect, const QString& statusText,
                       const QString& sessionTime, const QString& connectedText);
// The status word: "direct" (direct · not proxied), "connected" or "disconnected".
QString homeStateWordKey(bool isConnected, bool isDirect);

// ---- brand connect button ----
// The press disc has a border when the brand colour stands out from white by less than 1.3.
bool brandDiscHasBorder(QRgb brand);
// clamp(0.12 × disc, 11, 20).
double brandLabelSize(double discDiameter);

}  // namespace vusk::screens::home
