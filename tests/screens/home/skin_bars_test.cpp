// The seven skins' bars: each registered under its skin id, each skin's shape and colours in
// both brightnesses, and an unknown skin drawing the classic bar.

#include <gtest/gtest.h>

#include <QColor>
#include <optional>

#include "screens/home/nav/skin_bars.h"
#include "ui_kit/skins/skin_components.h"
#include "ui_kit/theme/brand_colour.h"
#include "ui_kit/theme/colour_math.h"
#include "ui_kit/theme/palettes.h"

namespace vusk::screens::home {
namespace {

// fromRgba is needed here: building a QColor straight from a QRgb ignores the alpha byte and would
// give 1.0 for any colour.
double alphaOf(QRgb c) { return QColor::fromRgba(c).alphaF(); }
QRgb withAlphaF(QRgb c, double alpha) {
  QColor q = QColor::fromRgba(c);
  q.setAlphaF(alpha);
  return q.rgba();
}

// How well `text` (with its alpha) reads on the opaque `under` and on `tint` laid over it.
double readsOn(QRgb text, QRgb under, std::optional<QRgb> tint = {}) {
  // Lays c over the opaque u. The colour is handed on as opaque and its alpha separately as the
  // strength, so the result is opaque too and a contrast ratio can be taken from it.
  const auto laid = [](QRgb c, QRgb u) { return ui::tintOver(c | 0xFF000000u, u, alphaOf(c)); };
  // The tint goes down first and the text is then blended with that result, as on screen; blending
  // the text with the bare bar would give the wrong contrast on a selected item.
  const QRgb surface = tint ? laid(*tint, under) : under;
  return ui::contrastRatio(laid(text, surface), surface);
}

TEST(SkinBars, EverySkinRegistersItsBar) {
  // The registry is shared by the whole program. Cleared first, it can only answer with what the
  // next line registers; cleared at the end, it leaves nothing to other tests.
  ui::clearSkinComponents();
  registerSkinNavigationBars();
  for (const ui::Skin* skin : ui::builtInSkins()) {
    const auto url = ui::skinComponent(skin->id, ui::SkinScreenPart::navigationBar);
    // Must stop here when a skin has no bar, since the next lines read through the result.
    ASSERT_TRUE(url) << skin->id;
    EXPECT_EQ(*url, skinNavigationBarUrl(skin->id));
    EXPECT_TRUE(url->toString().startsWith("qrc:/Vusk/Screens/Home/qml/NavBar")) << skin->id;
  }
  // An unknown id has no address of its own, although skinBarStyle does give such an id a style.
  EXPECT_TRUE(skinNavigationBarUrl("nonsense").isEmpty());
  ui::clearSkinComponents();
}

TEST(SkinBars, FloatingBars) {
  for (bool dark : {false, true}) {
    const SkinBarStyle aurora = skinBarStyle("aurora", dark);
    const ui::SkinPalette& p = ui::auroraPalette(dark);
    EXPECT_EQ(aurora.shape, SkinBarShape::floating);
    EXPECT_EQ(aurora.maxWidth, 560.0);
    EXPECT_DOUBLE_EQ(aurora.minHeight, 64);
    EXPECT_DOUBLE_EQ(aurora.radius, 26);
    EXPECT_EQ(aurora.surface, *p.surface);
    EXPECT_EQ(aurora.idle, *p.textSecondary);
    EXPECT_DOUBLE_EQ(aurora.itemRadius, 20);
    ASSERT_EQ(aurora.shadows.size(), 1u);
    // Alpha is kept in 8 bits, in steps of about 0.004, so an exact match can't be asked for: 0.35
    // becomes 89/255, or 0.349, well within the 0.003 allowed.
    EXPECT_NEAR(alphaOf(aurora.shadows[0].color), dark ? 0.35 : 0.05, 0.003);
    ASSERT_TRUE(aurora.selectedTint);
    EXPECT_NEAR(alphaOf(*aurora.selectedTint), dark ? 0.07 : 0.10, 0.003);
    // The accent, moved only as far as its small (if bold) label needs to read on the tint.
    EXPECT_GE(readsOn(aurora.selected, aurora.surface, aurora.selectedTint), 4.5);
    // The accent must be left alone only when it clearly reads already. The limit is 4.6 and not
    // 4.5, so that rounding close to the threshold can't decide; between the two, either outcome
    // passes.
    if (readsOn(*p.accent, aurora.surface, aurora.selectedTint) >= 4.6) {
      EXPECT_EQ(aurora.selected, *p.accent);
    }
    EXPECT_DOUBLE_EQ(aurora.bottomMargin, 10);

    const SkinBarStyle orb = skinBarStyle("orb", dark);
    EXPECT_EQ(orb.shape, SkinBarShape::floating);
    EXPECT_DOUBLE_EQ(orb.radius, 24);
    EXPECT_EQ(orb.surface, dark ? 0xFF1A2142u : 0xFFFFFFFFu);
    EXPECT_NEAR(alphaOf(orb.border), dark ? 0.08 : 0.06, 0.003);
    ASSERT_TRUE(orb.selectedTint);
    EXPECT_NEAR(alphaOf(*orb.selectedTint), dark ? 0.16 : 0.12, 0.003);
    // The brand colour made readable, then as far again as it needs on the selected tint; the
    // idle labels the text colour from 45 % up as far as they need to read on the bar.
    const QRgb brand = ui::defaultBrandColor();
    // A dark bar needs a lighter brand colour and a light bar a darker one, so the starting point
    // differs by brightness.
    const QRgb readable = dark ? ui::lightenForContrast(brand) : ui::darkenForContrast(brand);
    EXPECT_GE(readsOn(orb.selected, orb.surface, orb.selectedTint), 4.5);
    if (readsOn(readable, orb.surface, orb.selectedTint) >= 4.6) {
      EXPECT_EQ(orb.selected, readable);
    }
    EXPECT_GE(alphaOf(orb.idle), 0.45 - 0.003);
    EXPECT_GE(readsOn(orb.idle, orb.surface), 4.5);
    // Together with the line above this holds the alpha from both sides: if 0.60 is enough to
    // reach 4.5, then 0.58 must already fall below 4.6.
    EXPECT_LT(readsOn(withAlphaF(orb.idle, alphaOf(orb.idle) - 0.02), orb.surface), 4.6)
        << "no more alpha than it needs";
  }
}

TEST(SkinBars, FullWidthCompactAndClassicBars) {
  const SkinBarStyle brandLight = skinBarStyle("brand", false);
  EXPECT_EQ(brandLight.shape, SkinBarShape::fullWidth);
  EXPECT_DOUBLE_EQ(brandLight.minHeight, 66);
  EXPECT_EQ(brandLight.surface, 0xFFFFFFFFu);
  EXPECT_EQ(skinBarStyle("brand", true).surface, 0xFF141A2Eu);
  EXPECT_TRUE(brandLight.filledIcon);
  EXPECT_FALSE(brandLight.selectedTint);
  // Masks the alpha byte away, so only the colour is fixed here; how strong the idle text is gets
  // judged by its contrast in the loop below.
  EXPECT_EQ(QColor::fromRgba(brandLight.idle).rgb() & 0xFFFFFF, 0x1B2140u);
  for (bool dark : {false, true}) {
    const SkinBarStyle brand = skinBarStyle("brand", dark);
    EXPECT_GE(readsOn(brand.idle, brand.surface), 4.5) << dark;
    // No tint is passed, because the brand bar has none behind its selected item and the label
    // sits directly on the surface.
    EXPECT_GE(readsOn(brand.selected, brand.surface), 4.5) << "small bold labels; dark " << dark;
    const SkinBarStyle ios = skinBarStyle("ios", dark);
    EXPECT_GE(readsOn(ios.selected, ios.surface), 4.5) << "regular-weight labels; dark " << dark;
  }

  const SkinBarStyle ios = skinBarStyle("ios", true);
  EXPECT_EQ(ios.item, SkinBarItem::plain);
  EXPECT_DOUBLE_EQ(ios.minHeight, 50);
  EXPECT_DOUBLE_EQ(ios.borderWidth, 0.5);
  EXPECT_EQ(ios.idle, 0xFF8E8E93u);
  EXPECT_EQ(skinBarStyle("ios", false).idle, 0xFF6E6E73u);

  const SkinBarStyle plain = skinBarStyle("plain", false);
  EXPECT_DOUBLE_EQ(plain.minHeight, 56);
  // Compared with the palette and not with a literal, so the bar has to follow when the palette
  // changes.
  EXPECT_EQ(plain.surface, *ui::plainPalette(false).surface);

  const SkinBarStyle shield = skinBarStyle("shield", false);
  EXPECT_EQ(shield.shape, SkinBarShape::compact);
  EXPECT_EQ(shield.item, SkinBarItem::shield);
  EXPECT_DOUBLE_EQ(shield.radius, 32);
  EXPECT_DOUBLE_EQ(shield.itemPadding, 6);
  // The surface is slightly see-through: 0.94 is stored as 240/255, or 0.941.
  EXPECT_NEAR(alphaOf(shield.surface), 0.94, 0.003);
  EXPECT_DOUBLE_EQ(shield.bottomMargin, 12);

  const SkinBarStyle classicDark = skinBarStyle("classic", true);
  EXPECT_EQ(classicDark.item, SkinBarItem::classic);
  // Only the dark bar sets an indicator of its own, so it is asserted before being read; an empty
  // one in light stands for the default.
  ASSERT_TRUE(classicDark.indicator);
  EXPECT_NEAR(alphaOf(*classicDark.indicator), 0.14, 0.003);
  const SkinBarStyle classicLight = skinBarStyle("classic", false);
  EXPECT_FALSE(classicLight.indicator) << "the light bar keeps its default indicator";
  EXPECT_EQ(classicLight.surface, 0xFFFFFFFFu);
  EXPECT_EQ(classicLight.selected, planTagAccentColor(false));
  // An id that no skin has gets the classic style as a whole, not just its shape.
  EXPECT_EQ(skinBarStyle("no-such-skin", false), classicLight);
}

}  // namespace
}  // namespace vusk::screens::home
