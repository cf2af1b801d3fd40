// EmojiText and the styling reads in a scene: the page loads without a warning, the emoji font
// is the carried one, a flag is drawn in colour on the software renderer, and the accent read
// follows the nearest accent scope.

#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QColor>
#include <QFontInfo>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRawFont>
#include <QSGRendererInterface>
#include <QTextLayout>
#include <QtTest/QTest>

#include "l10n/app_locale.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "ui_kit/text/cjk_weights.h"
#include "ui_kit/text/emoji_runs.h"
#include "ui_kit/text/emoji_text.h"
#include "ui_kit/text/language_fonts.h"
#include "ui_kit/theme/accent_theme.h"
#include "ui_kit/theme/skin.h"
#include "ui_kit/theme/styling.h"

#include "support/kit_plugin_import.h"

namespace vusk::ui {
namespace {

QString u(const char32_t* s) { return QString::fromUcs4(s); }

// The darkness of a word's glyphs in the font: black on white, summed over the picture.
double inkOf(const QString& word, const QFont& font) {
  QImage picture(480, 64, QImage::Format_Grayscale8);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(QPointF(4, 44), word);
  painter.end();
  double ink = 0;
  for (int y = 0; y < picture.height(); ++y) {
    const uchar* line = picture.constScanLine(y);
    for (int x = 0; x < picture.width(); ++x) ink += 255 - line[x];
  }
  return ink / 255;
}

// The weight the machine's own font configuration gives the medium cut of `family`, read through
// a configuration of its own (not the process's); -1 where it lists none.
int machineMediumWeight(const char* family) {
  FcConfig* machine = FcInitLoadConfigAndFonts();
  FcPattern* wanted = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, family, FC_STYLE,
                                     FcTypeString, "Medium", static_cast<char*>(nullptr));
  FcObjectSet* fields = FcObjectSetBuild(FC_WEIGHT, static_cast<char*>(nullptr));
  FcFontSet* found = FcFontList(machine, wanted, fields);
  int weight = -1;
  if (found && found->nfont > 0) FcPatternGetInteger(found->fonts[0], FC_WEIGHT, 0, &weight);
  if (found) FcFontSetDestroy(found);
  FcObjectSetDestroy(fields);
  FcPatternDestroy(wanted);
  FcConfigDestroy(machine);
  return weight;
}

// Chinese and Japanese draw a word's kana, Han and Latin from one CJK face, from the cut of the
// weight asked for: a medium (500) from the medium cut, a semibold (600) and a bold from the
// bold one (the face has no semibold; its medium beside the regular reads as no emphasis),
// each darker than the last. English and Russian keep the system face. The program runs under
// the distribution's stock font configuration (the test's environment names it), which lists
// the medium cut at fontconfig's medium: the cut a 600 draws from is the client's own rule.
TEST(LanguageFonts, ChineseAndJapaneseDrawAWordFromOneCjkFaceAtItsWeight) {
  for (const char* family : {"Noto Sans CJK SC", "Noto Sans CJK JP"})
    ASSERT_EQ(machineMediumWeight(family), FC_WEIGHT_MEDIUM)
        << family << ": the machine's own font configuration moves the medium cut (a rule "
        << "under /etc/fonts or a cache made with one: fc-cache -f), so this test would not "
        << "show the client's rule";
  EXPECT_FALSE(applyCjkWeightRule().isEmpty());
  const struct {
    const char* locale;
    QStringList families;
    QString word;
  } cases[] = {
      {"zh_CN", {"Noto Sans CJK SC"}, u(U"下载速度 Speed")},
      {"ja", {"Noto Sans CJK JP"}, u(U"ダウンロード速度グラフ")},
      {"ru", {}, {}},
      {"en", {}, {}},
  };
  const struct {
    QFont::Weight weight;
    const char* cut;
  } weights[] = {
      {QFont::Normal, "Regular"},
      {QFont::Medium, "Medium"},
      {QFont::DemiBold, "Bold"},
      {QFont::Bold, "Bold"},
  };
  const QStringList systemFamilies = QGuiApplication::font().families();
  for (const auto& c : cases) {
    loadAppMessages(*parseLocaleTag(QString::fromLatin1(c.locale)));
    followLanguageFonts();
    EXPECT_EQ(languageFontFamilies(QString::fromLatin1(c.locale)), c.families) << c.locale;
    const QFont app = QGuiApplication::font();
    EXPECT_EQ(app.families(), c.families.isEmpty() ? systemFamilies : c.families) << c.locale;
    if (c.word.isEmpty()) continue;
    QHash<int, double> ink;
    for (const auto& w : weights) {
      QFont font = app;
      font.setPixelSize(24);
      font.setWeight(w.weight);
      QTextLayout layout(c.word, font);
      layout.beginLayout();
      layout.createLine();
      layout.endLayout();
      QSet<QString> faces;
      for (const QGlyphRun& run : layout.glyphRuns()) {
        faces.insert(run.rawFont().familyName());
        // The raw font's weight() answers the weight asked for; its style names the cut.
        EXPECT_EQ(run.rawFont().styleName(), QLatin1String(w.cut))
            << c.locale << " at " << int(w.weight);
      }
      EXPECT_EQ(faces, QSet<QString>{c.families.front()}) << c.locale << " at " << int(w.weight);
      ink[w.weight] = inkOf(c.word, font);
    }
    EXPECT_GT(ink[QFont::Medium], ink[QFont::Normal] * 1.1) << c.locale;
    // The bold cut lays about half as much ink again as the regular; the medium, a fifth.
    EXPECT_GT(ink[QFont::DemiBold], ink[QFont::Normal] * 1.35) << c.locale;
    EXPECT_GT(ink[QFont::DemiBold], ink[QFont::Medium] * 1.1) << c.locale;
  }
}

class TextQml : public ::testing::Test {
 protected:
  void TearDown() override {
    setBuildTimeSkinId(kBuildTimeSkinId);
    setDarkActive(true);
  }
};

constexpr const char* kPage = R"(
    import QtQuick
    import QtQuick.Controls
    import Vusk.UiKit
    Item {
      width: 300; height: 200
      property alias outside: outside
      property alias inside: inside
      property alias label: label
      property color outsideAccent: Styling.accentColorOf(outside)
      property color outsideOnAccent: Styling.onAccentColorOf(outside)
      property string quality: Styling.glassQualityOf("ultra")
      Item { id: outside }
      AccentScope {
        dark: true
        surfaceColor: "#0B1120"
        Item { id: inside }
      }
      EmojiText {
        id: label
        width: 200
        text: "Tokyo \uD83C\uDDEF\uD83C\uDDF5 01"
        font.pixelSize: 16
        color: Styling.skinAwareTextColor(true)
        maximumLineCount: 1
        overflow: EmojiText.Ellipsis
      }
    })";

TEST_F(TextQml, PageLoadsCleanAndReadsTheNearestScope) {
  const QUrl url = test::writeQmlScene(kPage);
  test::expectQmlLoadsClean(url);

  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/"));
  test::QmlLoadResult r = test::loadQml(engine, url);
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  EXPECT_EQ(r.object->property("outsideAccent").value<QColor>(), QColor(0x29, 0xC9, 0xF2));
  EXPECT_EQ(r.object->property("outsideOnAccent").value<QColor>(), QColor(Qt::white));
  EXPECT_EQ(r.object->property("quality").toString(), QStringLiteral("ultra"));

  auto* inside = r.object->property("inside").value<QQuickItem*>();
  auto* outside = r.object->property("outside").value<QQuickItem*>();
  ASSERT_TRUE(inside && outside);
  // Under the build's skin the scope wraps its content in the accent of its brightness.
  const std::optional<AccentScope> expected = withAccentTheme(true, 0xFF0B1120);
  ASSERT_TRUE(expected);
  EXPECT_EQ(accentScopeOf(inside), expected);
  EXPECT_EQ(accentColorOf(inside), expected->primary);
  EXPECT_EQ(onAccentColorOf(inside), expected->foreground);
  EXPECT_EQ(accentScopeOf(outside), std::nullopt);

  // Under "classic" the scope wraps nothing: the stock accent.
  setBuildTimeSkinId("classic");
  EXPECT_EQ(accentScopeOf(inside), std::nullopt);
  EXPECT_EQ(accentColorOf(inside), 0xFF29C9F2u);

  auto* label = r.object->property("label").value<EmojiText*>();
  ASSERT_TRUE(label);
  EXPECT_EQ(label->lineCount(), 1);
  EXPECT_GT(label->implicitHeight(), 0);
}

TEST_F(TextQml, EmojiFamilyIsTheCarriedFont) {
  ASSERT_TRUE(registerEmojiFont());
  QFont font(QString::fromLatin1(kEmojiFontFamily));
  EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("Noto Color Emoji"));
}

TEST_F(TextQml, LongTextIsCutToTheLineLimit) {
  EmojiText text;
  QFont font;
  font.setPixelSize(16);
  text.setFont(font);
  text.setText(u(U"\U0001F1EF\U0001F1F5 Tokyo Premium Line 01 with a long name that wraps"));
  const qreal natural = text.implicitWidth();
  ASSERT_GT(natural, 100);
  text.setWidth(natural / 3);
  EXPECT_GT(text.lineCount(), 1);
  EXPECT_FALSE(text.truncated());

  text.setMaximumLineCount(1);
  EXPECT_EQ(text.lineCount(), 1);
  EXPECT_TRUE(text.truncated());
  const qreal oneLine = text.implicitHeight();
  text.setOverflow(EmojiText::Overflow::Ellipsis);
  EXPECT_EQ(text.lineCount(), 1);
  EXPECT_TRUE(text.truncated());
  EXPECT_NEAR(text.implicitHeight(), oneLine, 1.0);

  text.setTextScale(2);
  EXPECT_GT(text.implicitHeight(), oneLine * 1.5);
}

// A sequence with the presentation selector draws as the one glyph of the sequence without it,
// as wide as any other single emoji (the font has no glyph for the selector itself).
TEST_F(TextQml, PresentationSelectorKeepsASequenceWhole) {
  QFont font;
  font.setPixelSize(24);
  const auto widthOf = [&](const QString& text) {
    EmojiText item;
    item.setFont(font);
    item.setText(text);
    return item.implicitWidth();
  };
  const qreal flag = widthOf(u(U"\U0001F1EF\U0001F1F5"));
  ASSERT_GT(flag, 10);
  for (const QString& text : {u(U"\U0001F3F3\uFE0F\u200D\U0001F308"), u(U"#\uFE0F\u20E3"),
                              u(U"\u2764\uFE0F\u200D\U0001F525")})
    EXPECT_NEAR(widthOf(text), flag, 2) << text.toStdString();
}

constexpr const char* kRenderScene = R"(
    import QtQuick
    import QtQuick.Window
    import Vusk.UiKit
    Window {
      width: 320; height: 80
      color: "white"
      EmojiText {
        x: 10; y: 10
        text: "Tokyo \uD83C\uDDEF\uD83C\uDDF5 01"
        font.pixelSize: 40
        color: "black"
      }
    })";

// Reddish pixels: the flag's disc (the text is black on white, so only the emoji has colour).
int colouredPixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 150 && c.green() < 110 && c.blue() < 110) ++count;
    }
  return count;
}

TEST_F(TextQml, FlagIsDrawnInColourOnTheSoftwareRenderer) {
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/"));
  const QUrl url = test::writeQmlScene(kRenderScene);
  test::QmlLoadResult r = test::loadQml(engine, url);
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  auto* window = qobject_cast<QQuickWindow*>(r.object.get());
  ASSERT_TRUE(window);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  ASSERT_EQ(window->rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
  const QImage image = window->grabWindow();
  ASSERT_FALSE(image.isNull());
  EXPECT_GT(colouredPixels(image), 50);
}

}  // namespace
}  // namespace vusk::ui
