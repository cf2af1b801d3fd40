/*
 * Computes home dashboard sizes and picks status wording from plain arguments, with no state
 * between calls. Most sizes take a share of the room and clamp it, so a very small area can get a
 * result larger than itself.
 */
#include "screens/home/shells/home_layouts.h"

#include <algorithm>

#include "ui_kit/theme/colour_math.h"

namespace vusk::screens::home {

bool isWideHomeLayout(double width, double height) { return width >= 640 && height >= 420; }

double wideHomePanelWidth(double availableWidth) {
  return std::clamp(availableWidth * 0.45, 340.0, 440.0);
}

double wideHomeHeroSize(double areaWidth, double areaHeight) {
  // An area of 800 × 400 gives min(270, 560) = 270.
  return std::clamp(std::min(areaHeight - 130, areaWidth * 0.7), 100.0, 280.0);
}

double narrowCaptionReserve(double textScale) { return 56 + 73.8 * textScale; }

double narrowHeroMinHeight(double textScale) {
  // The 100 matches the lower clamp in narrowHomeHeroSize. At scale 1 this is (129.8 + 100) × 0.8
  // = 183.84.
  return (narrowCaptionReserve(textScale) + 100) * 0.8;
}

double narrowHomeHeroSize(double areaWidth, double areaHeight, double textScale, bool compact) {
  const double f = compact ? 0.42 : 0.56;
  const double m = compact ? 260 : 220;
  return std::clamp(std::min(areaHeight - narrowCaptionReserve(textScale), areaWidth * f), 100.0,
                    m);
}

double shrinkToFitScale(double contentHeight, double roomHeight) {
  // Catches zero height before the division below.
  if (contentHeight <= 0 || contentHeight <= roomHeight) return 1;
  // Content 600 in room 570 gives 0.95; in room 300 the floor of 10 / 11 applies and the content
  // still overflows.
  return std::max(kLeastDrawnText / kSmallestHomeText, roomHeight / contentHeight);
}

// 1072 is the 1040 content plus 16 on each side. A width of 1272 gives 100 + 16 = 116, leaving
// 1040.
double shieldWideMargin(double width) { return std::max(0.0, (width - 1072) / 2) + 16; }

double shieldNodePanelWidth(double width) {
  const double content = width - 2 * shieldWideMargin(width);
  return std::clamp(content * 0.42, 340.0, 480.0);
}

double shieldOrbDiameter(double areaWidth, double areaHeight) {
  return std::clamp(std::min({areaWidth, areaHeight - 90, 380.0}), 160.0, 380.0);
}

double classicNarrowGap(double windowHeight) {
  if (windowHeight <= 690) return 8;
  if (windowHeight >= 852) return 40;
  // Climbs 32 over the 162 between the two limits, meeting both ends: 771 gives 8 + 0.5 × 32 = 24.
  return 8 + (windowHeight - 690) / 162 * 32;
}

QString homeDetailLine(bool isConnected, bool isDirect, const QString& statusText,
                       const QString& sessionTime, const QString& connectedText) {
  if (!isConnected) return QStringLiteral(" ");
  if (isDirect || statusText == connectedText) return sessionTime;
  return statusText + QStringLiteral("  ·  ") + sessionTime;
}

QString homeStateWordKey(bool isConnected, bool isDirect) {
  // Direct is tested first, so it wins even when not connected.
  if (isDirect) return QStringLiteral("directNotProxied");
  return isConnected ? QStringLiteral("connected") : QStringLiteral("disconnected");
}

bool brandDiscHasBorder(QRgb brand) { return ui::contrastRatio(brand, 0xFFFFFFFF) < 1.3; }

double brandLabelSize(double discDiameter) { return std::clamp(0.12 * discDiameter, 11.0, 20.0); }

}  // namespace vusk::screens::home
