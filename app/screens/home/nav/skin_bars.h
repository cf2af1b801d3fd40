#pragma once

// The navigation bars of the seven skins, drawn when the main shell uses the plain frame (glass
// off): each skin's shape, surface, item colours and item view, and the bar components
// registered under their skin ids.

#include <QRgb>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <optional>
#include <string_view>
#include <vector>

#include "ui_kit/theme/skin.h"

namespace vusk::screens::home {

enum class SkinBarShape { floating, fullWidth, compact, classic };
enum class SkinBarItem { pill, plain, shield, classic };

struct SkinBarStyle {
  SkinBarShape shape = SkinBarShape::fullWidth;
  SkinBarItem item = SkinBarItem::pill;
  std::optional<double> maxWidth;  // floating bars
  double minHeight = 0;
  double radius = 0;
  QRgb surface = 0;
  QRgb border = 0;
  double borderWidth = 0;
  bool topBorderOnly = true;  // full-width bars: a line along the top; floating ones: all round
  std::vector<ui::BoxShadow> shadows;
  QRgb selected = 0;
  QRgb idle = 0;
  std::optional<QRgb> selectedTint;
  bool filledIcon = false;  // the selected icon sits in a filled circle of the selected colour
  double itemRadius = 0;
  double itemPadding = 0;  // compact bars: from the bar's edge to its items
  // Floating bars: kept this far from the sides, above and below.
  double sideMargin = 16;
  double topMargin = 4;
  double bottomMargin = 10;
  // The classic bar's selection indicator (none: the bar's default look).
  std::optional<QRgb> indicator;
  bool operator==(const SkinBarStyle&) const = default;
};

// The skin's bar in that brightness; an unknown id answers the classic bar.
SkinBarStyle skinBarStyle(std::string_view skinId, bool dark);
// {"shape", "item", "maxWidth" (0 for none), "minHeight", "radius", "surface", "border",
//  "borderWidth", "topBorderOnly", "shadows" [{color, dx, dy, blur, spread}], "selected",
//  "idle", "selectedTint" (transparent for none), "hasSelectedTint", "filledIcon",
//  "itemRadius", "itemPadding", "sideMargin", "topMargin", "bottomMargin", "indicator",
//  "hasIndicator"}
QVariantMap skinBarStyleForQml(const SkinBarStyle& style);

// The plan-tag accent of the classic bar's light look: the palette's accent when there is one,
// else a light cyan in the dark look and a darker cyan in the light one.
QRgb planTagAccentColor(bool dark, const ui::SkinPalette* palette = nullptr);

// qrc:/Vusk/Screens/Home/qml/NavBar<Skin>.qml of each skin id.
QUrl skinNavigationBarUrl(std::string_view skinId);
// Registers the seven bars with the skin registry as each skin's navigation bar.
void registerSkinNavigationBars();

}  // namespace vusk::screens::home
