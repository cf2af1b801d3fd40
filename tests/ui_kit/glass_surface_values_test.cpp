// The glass records as QML writes them: what is missing keeps the base, what is not of its kind
// is refused by name and leaves the base as it was, and each record reads back as written.

#include <gtest/gtest.h>

#include <QColor>

#include "ui_kit/glass/surface_values.h"

namespace vusk::ui {
namespace {

TEST(GlassSurfaceValues, SettingsReadOverTheBaseAndBack) {
  const GlassSettings base = GlassSettings::shapeLayerInitial();
  // Only three fields are given, so the other fields have to come out as the base holds them. The
  // blur arrives as an int and still lands in a double field.
  const auto read = glassSettingsFromVariant(
      QVariantMap{{"blur", 12}, {"tint", QColor(255, 255, 255, 31)}, {"frostMix", 0.5}}, base);
  ASSERT_FALSE(read.error);
  GlassSettings expected = base;
  expected.blur = 12;
  expected.tint = qRgba(255, 255, 255, 31);
  expected.frostMix = 0.5;
  EXPECT_EQ(read.value, expected);
  // A colour written as text, and the whole record round trip.
  const auto text = glassSettingsFromVariant(QVariantMap{{"tint", "#1fffffff"}}, base);
  ASSERT_FALSE(text.error);
  // Colour text puts the alpha first: in #1fffffff it is 0x1f, which is 31, over white.
  EXPECT_EQ(text.value.tint, qRgba(255, 255, 255, 31));
  const GlassSettings theme = GlassSettings::themeDefault();
  // The base here is deliberately another preset than the one written. A field missing from the
  // written map would take the layer's value, such as a rim opacity of 0.6 instead of the theme's
  // 0.35, and the comparison would fail.
  const auto back = glassSettingsFromVariant(glassSettingsToVariant(theme), base);
  ASSERT_FALSE(back.error);
  EXPECT_EQ(back.value, theme);
  // Nothing given: the base.
  EXPECT_EQ(glassSettingsFromVariant(QVariant(), base).value, base);
}

TEST(GlassSurfaceValues, AFieldOfTheWrongKindIsRefusedByName) {
  const GlassSettings base = GlassSettings::themeDefault();
  const auto bad = glassSettingsFromVariant(QVariantMap{{"blur", 4}, {"saturation", "lots"}}, base);
  ASSERT_TRUE(bad.error);
  EXPECT_EQ(bad.error->field, "saturation");
  EXPECT_TRUE(bad.error->message().contains("saturation"));
  // One bad field discards the whole read: the valid blur of 4 in the same map is not kept either.
  EXPECT_EQ(bad.value, base);
  EXPECT_TRUE(glassSettingsFromVariant(QVariantMap{{"tint", "not a colour"}}, base).error);

  const auto shadows = boxShadowsFromVariant(
      {QVariantMap{{"color", "#40000000"}, {"dy", 4}}, QVariantMap{{"blur", "soft"}}});
  ASSERT_TRUE(shadows.error);
  // In a list the field name carries the zero-based index of its entry, so the fault in the second
  // shadow is shadows[1].blur.
  EXPECT_EQ(shadows.error->field, "shadows[1].blur");
  const auto light = glassLightFromVariant(QVariantMap{{"x", 1}, {"radius", QVariantList{}}});
  ASSERT_TRUE(light.error);
  EXPECT_EQ(light.error->field, "radius");
}

TEST(GlassSurfaceValues, ShadowsAndLights) {
  const auto read = boxShadowsFromVariant(
      {QVariantMap{{"color", QColor(0, 0, 0, 64)}, {"dx", 1}, {"dy", 4}, {"blur", 12}},
       QVariantMap{{"spread", -2}}});
  ASSERT_FALSE(read.error);
  ASSERT_EQ(read.value.size(), 2u);
  EXPECT_EQ(read.value[0], (BoxShadow{qRgba(0, 0, 0, 64), 1, 4, 12, 0}));
  // An entry that gives only its spread is accepted, with zero for the other numbers and for the
  // colour.
  EXPECT_EQ(read.value[1], (BoxShadow{0, 0, 0, 0, -2}));
  EXPECT_EQ(boxShadowsFromVariant(boxShadowsToVariant(read.value)).value, read.value);

  // An absent value and a null both mean no light at all, which differs from a light made of
  // defaults.
  EXPECT_FALSE(glassLightFromVariant(QVariant()).value.has_value());
  EXPECT_FALSE(glassLightFromVariant(QVariant::fromValue(nullptr)).value.has_value());
  const auto light = glassLightFromVariant(QVariantMap{{"x", 3}, {"y", 4}, {"intensity", 0.5}});
  ASSERT_TRUE(light.value.has_value());
  // The radius was not given, so it reads as 1.0, not 0.
  EXPECT_EQ(*light.value, (GlassLight{QPointF(3, 4), 1.0, 0.5, 0}));
  EXPECT_EQ(glassLightFromVariant(glassLightToVariant(light.value)).value, light.value);
}

}  // namespace
}  // namespace vusk::ui
