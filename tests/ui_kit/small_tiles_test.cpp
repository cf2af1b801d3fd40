// The small tiles' rules without a scene: the swatch's foreground, spoken label and outline.

#include <gtest/gtest.h>

#include <vector>

#include "ui_kit/controls/small_tiles.h"

namespace vusk::ui {
namespace {

TEST(SmallTiles, SwatchLook) {
  // A tone that none of the swatches uses, so a border taken from the swatch's own colour would
  // show up.
  const QColor outline("#202020");
  // An empty `label` or `foreground` means not given, which leaves the choice to swatchLook;
  // `what` names the row in a failure.
  struct Case {
    const char* what;
    QColor colour;
    bool selected;
    std::optional<QString> label;
    std::optional<QColor> foreground;
    QColor wantForeground;
    QString wantSpoken;
    double wantWidth;
    bool wantLabel;
    bool wantCheck;
  };
  // The pale yellow gets the dark ink, while the blue and the near-black get white. A given
  // foreground replaces that choice and leaves the check and the outline width as they were.
  const std::vector<Case> cases = {
      {"selected without label: check", QColor("#2563eb"), true, std::nullopt, std::nullopt,
       QColor("#FFFFFF"), "#2563EB", 3, false, true},
      {"a label wins over the check", QColor("#fde047"), true, QString("Aa"), std::nullopt,
       QColor("#1B2140"), "Aa", 3, true, false},
      {"not selected: nothing inside", QColor("#0a0b0c"), false, std::nullopt, std::nullopt,
       QColor("#FFFFFF"), "#0A0B0C", 1, false, false},
      {"a given foreground", QColor("#2563eb"), true, std::nullopt, QColor("#FF0000"),
       QColor("#FF0000"), "#2563EB", 3, false, true},
  };
  for (const Case& c : cases) {
    const SwatchLook look = swatchLook(c.colour, c.selected, c.label, c.foreground, outline);
    EXPECT_EQ(look.foreground.rgb(), c.wantForeground.rgb()) << c.what;
    EXPECT_EQ(look.spokenLabel, c.wantSpoken) << c.what;
    EXPECT_EQ(look.borderWidth, c.wantWidth) << c.what;
    EXPECT_EQ(look.showLabel, c.wantLabel) << c.what;
    EXPECT_EQ(look.showCheck, c.wantCheck) << c.what;
    // The opacity is checked apart from the tone because rgb() reports every colour as opaque. The
    // tolerance covers the rounding of 0.12 when it is stored as an integer.
    EXPECT_NEAR(look.border.alphaF(), c.selected ? 1.0 : 0.12, 0.01) << c.what;
    EXPECT_EQ(look.border.rgb(), outline.rgb()) << c.what;
  }
  // The singleton's form takes a null string and an invalid variant for what is not given, and its
  // answer is read by key.
  SmallTilesSingleton tiles;
  EXPECT_EQ(tiles.swatchLook(QColor("#2563eb"), false, QString(), QVariant(), outline)
                .value("spokenLabel"),
            "#2563EB");
  EXPECT_EQ(
      tiles.swatchLook(QColor("#2563eb"), false, QString(), QVariant(QColor("#00ff00")), outline)
          .value("foreground")
          .value<QColor>(),
      QColor("#00ff00"));
}

}  // namespace
}  // namespace vusk::ui
