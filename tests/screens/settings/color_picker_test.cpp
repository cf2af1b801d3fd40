// The brand colour picker's state: the initial marks, each event's effect on the selection, the
// field's message, and what Confirm and Restore answer.

#include "screens/settings/general/color_picker.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "foundation/colour_text.h"
#include "support/test_language.h"
#include "ui_kit/theme/colour_math.h"

namespace vusk::screens::settings {
namespace {

constexpr std::int64_t kDefault = 0xFF2563EB;

class ColorPicker : public ::testing::Test {
 protected:
  void SetUp() override { test::useTestLanguage("en"); }
  void TearDown() override { test::resetTestLanguage(); }
  static QStringList marked(const ColorPickerModel& m) {
    QStringList keys;
    for (const QVariant& s : m.swatches())
      if (s.toMap().value("marked").toBool()) keys << s.toMap().value("key").toString();
    return keys;
  }
};

TEST_F(ColorPicker, WithoutAUserColourDefaultIsMarkedAndConfirmAnswersDefault) {
  ColorPickerModel m(kDefault, kDefault, false);
  EXPECT_TRUE(m.defaultChosen());
  EXPECT_EQ(m.hexText(), "");
  EXPECT_FALSE(m.showsRestore());
  EXPECT_EQ(m.previewLabel(), "Default");
  // "Default" and seven palette colours: the default colour is not offered twice.
  const QVariantList swatches = m.swatches();
  ASSERT_EQ(swatches.size(), 8);
  for (const QVariant& s : swatches) EXPECT_NE(s.toMap().value("key").toString(), "2563EB");
  EXPECT_EQ(marked(m), QStringList{"default"});
  QSignalSpy finished(&m, &ColorPickerModel::finished);
  m.confirm();
  ASSERT_EQ(finished.size(), 1);
  EXPECT_TRUE(finished.at(0).at(0).isNull());
  ASSERT_TRUE(m.result().has_value());  // answered, with the default (no colour)
  EXPECT_FALSE(m.result()->has_value());
}

TEST_F(ColorPicker, WithoutADefaultColourAllEightAreOffered) {
  ColorPickerModel m(0xFF16A34A, std::nullopt, true);
  EXPECT_EQ(m.swatches().size(), 9);
  EXPECT_EQ(m.hexText(), "16A34A");
  EXPECT_TRUE(m.showsRestore());
  m.chooseDefault();
  EXPECT_EQ(m.selectedColor(), 0xFF16A34A);  // no default: the current colour stays shown
}

TEST_F(ColorPicker, TypedColoursSelectAndAShortTextKeepsTheSelection) {
  ColorPickerModel m(kDefault, kDefault, false);
  m.editHex("#ff7a1a");
  EXPECT_FALSE(m.defaultChosen());
  EXPECT_EQ(m.selectedColor(), 0xFFFF7A1A);
  EXPECT_EQ(m.previewLabel(), "#FF7A1A");
  EXPECT_EQ(marked(m), QStringList{"FF7A1A"});
  m.editHex("FF7A1");
  EXPECT_EQ(m.errorText(), "Enter a 6-digit hex color, e.g. FF6A00");
  EXPECT_EQ(m.selectedColor(), 0xFFFF7A1A);
  QSignalSpy finished(&m, &ColorPickerModel::finished);
  m.confirm();  // refused: stays open
  EXPECT_EQ(finished.size(), 0);
  m.editHex("  ");
  EXPECT_EQ(m.errorText(), "");
  m.editHex("ff7a1a");
  m.confirm();
  ASSERT_EQ(finished.size(), 1);
  EXPECT_EQ(finished.at(0).at(0).toLongLong(), 0xFFFF7A1A);
}

TEST_F(ColorPicker, ThePreviewLabelReadsAsALargeTextAcrossTheWholeGradient) {
  // The label lies across the gradient from the colour to its second tone: its ink reaches 3:1
  // on both ends for each palette colour and for a typed mid grey (whose own best ink, the dark
  // one, is too dark for the deep end).
  QStringList colours;
  for (std::int64_t c : brandPalette()) colours << colorToHex6(c);
  colours << QStringLiteral("808080");
  for (const QString& hex : colours) {
    ColorPickerModel m(kDefault, kDefault, false);
    m.editHex(hex);
    const QRgb ink = m.previewInk().rgba();
    const QRgb from = static_cast<QRgb>(m.selectedColor());
    for (QRgb end : {from, ui::secondaryTone(from)})
      EXPECT_GE(ui::contrastRatio(ink, end), 3.0) << hex.toStdString() << " on " << std::hex << end;
  }
}

TEST_F(ColorPicker, SwatchesDefaultAndRestore) {
  ColorPickerModel m(0xFF7C3AED, kDefault, true);
  EXPECT_EQ(marked(m), QStringList{"7C3AED"});
  m.editHex("12");
  m.choosePalette(0xFFEC4899);
  EXPECT_EQ(m.errorText(), "");
  EXPECT_EQ(m.hexText(), "EC4899");
  EXPECT_EQ(marked(m), QStringList{"EC4899"});
  m.chooseDefault();
  EXPECT_EQ(m.selectedColor(), kDefault);
  EXPECT_EQ(m.hexText(), "");
  EXPECT_EQ(marked(m), QStringList{"default"});
  QSignalSpy finished(&m, &ColorPickerModel::finished);
  m.restoreDefault();
  m.confirm();  // already closed: one answer
  ASSERT_EQ(finished.size(), 1);
  EXPECT_TRUE(finished.at(0).at(0).isNull());
}

}  // namespace
}  // namespace vusk::screens::settings
