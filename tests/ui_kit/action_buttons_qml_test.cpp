// The kit's action buttons, coloured icon tile and aurora backdrop load offscreen without a
// warning: a loading button shows its ring in place of the label and ignores taps, a button
// without an action is dimmed, an enabled one runs its action, a tile without a colour takes
// its icon's, and the backdrop's glow follows the brightness.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QCoreApplication>
#include <QJSValue>
#include <QQmlEngine>
#include <QQuickItem>

#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/qml_warnings.h"

#include "support/kit_plugin_import.h"

namespace vusk::ui {
namespace {

// Loads small QML texts into one engine and fails a test on any warning collected up to the end of
// its teardown, including those raised while the objects are destroyed.
class ActionButtonsQml : public ::testing::Test {
 protected:
  void SetUp() override {
    // Lets "import Vusk.UiKit" find the module among the compiled-in resources.
    engine.addImportPath(QStringLiteral("qrc:/"));
    warnings.watch(engine);
  }
  void TearDown() override {
    // The order counts: the object goes first, its deferred deletions run next, and only then are
    // the warnings read, so that late ones are not missed.
    loaded.object.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join('\n').toStdString();
  }
  // The item returned belongs to the loaded member: it is valid until the next load or reset. It
  // is null when the load failed or the root is not an item, hence the ASSERT after each call.
  QQuickItem* loadText(const QByteArray& qml) {
    loaded = test::loadQmlText(engine, qml);
    EXPECT_TRUE(loaded.object) << loaded.problems.join('\n').toStdString();
    EXPECT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join('\n').toStdString();
    return qobject_cast<QQuickItem*>(loaded.object.get());
  }

  // Declared before the engine so that it outlives it; the loaded object comes last and is
  // destroyed before the engine it runs in.
  test::QmlWarningCollector warnings;
  QQmlEngine engine;
  test::QmlLoadResult loaded;
};

TEST_F(ActionButtonsQml, ButtonsShowTheirActionState) {
  for (const char* type : {"GradientActionButton", "FilledActionButton"}) {
    for (const char* state : {"idle", "loading", "none"}) {
      // A loading button does get an action, so its disabled state below comes from loading and
      // not from a missing action.
      const QByteArray action = QByteArray(state) == "none" ? "null" : "function() { presses++ }";
      const QByteArray loading = QByteArray(state) == "loading" ? "true" : "false";
      QQuickItem* root = loadText(
          "import QtQuick\nimport Vusk.UiKit\nItem {\n  width: 300; height: 80\n"
          "  property int presses: 0\n  " +
          QByteArray(type) +
          " { objectName: \"button\"; width: 260; label: \"Sign in\"; isLoading: " + loading +
          "; action: " + action + " }\n}\n");
      ASSERT_TRUE(root) << type << state;
      QQuickItem* button = test::visualChild(root, "button");
      ASSERT_TRUE(button);
      const bool gradient = QByteArray(type) == "GradientActionButton";
      const QString prefix = gradient ? "gradientAction" : "filledAction";
      QQuickItem* spinner = test::visualChild(button, prefix + "Spinner");
      QQuickItem* label = test::visualChild(button, prefix + "Label");
      ASSERT_TRUE(spinner && label);
      EXPECT_EQ(button->height(), gradient ? 54.0 : 50.0);
      const QVariantMap look = button->property("look").toMap();
      if (QByteArray(state) == "loading") {
        EXPECT_TRUE(spinner->isVisible()) << type;
        EXPECT_FALSE(label->isVisible()) << type;
        // Loading switches the button off even though its action is set.
        EXPECT_FALSE(look.value("enabled").toBool()) << type;
      } else {
        EXPECT_FALSE(spinner->isVisible()) << type;
        EXPECT_EQ(label->property("text").toString(), "Sign in");
      }
      if (QByteArray(state) == "none") {
        EXPECT_FALSE(look.value("enabled").toBool()) << type;
        if (gradient) {
          // The gradient button fades as a whole, ring and label included, while the filled one
          // fades only its fill: 40 % of 255 is an alpha of 102.
          EXPECT_DOUBLE_EQ(button->opacity(), 0.55);
        } else {
          EXPECT_EQ(button->property("color").value<QColor>().alpha(), 102);
        }
      }
      if (QByteArray(state) == "idle") {
        EXPECT_TRUE(look.value("enabled").toBool()) << type;
        QJSValue act = button->property("action").value<QJSValue>();
        ASSERT_TRUE(act.isCallable());
        // The action is called directly, without a simulated tap; the counter on the root shows
        // that the property still holds the function it was given.
        act.call();
        EXPECT_EQ(root->property("presses").toInt(), 1);
      }
      // Every pointer taken in this round ends here. Posted deletions are run by hand because no
      // event loop does so between rounds.
      loaded.object.reset();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
}

// A busy button names the work under way: its ring stands before the label, both in the button.
TEST_F(ActionButtonsQml, ABusyFilledButtonShowsItsRingBeforeItsLabel) {
  QQuickItem* root = loadText(
      "import QtQuick\nimport Vusk.UiKit\nItem {\n  width: 300; height: 80\n"
      "  FilledActionButton { objectName: \"button\"; width: 260; label: \"Diagnosing\u2026\";"
      " busy: true }\n}\n");
  ASSERT_TRUE(root);
  QQuickItem* button = test::visualChild(root, "button");
  QQuickItem* spinner = test::visualChild(button, "filledActionSpinner");
  QQuickItem* label = test::visualChild(button, "filledActionLabel");
  ASSERT_TRUE(spinner && label);
  EXPECT_TRUE(spinner->isVisible());
  EXPECT_TRUE(label->isVisible());
  // The ring's right edge may touch the label's left edge but not pass it.
  EXPECT_LE(spinner->x() + spinner->width(), label->x());
  EXPECT_GE(spinner->x(), 0.0);
  // Together with the check on the ring's left edge, this keeps the pair inside the button's
  // width.
  EXPECT_LE(label->x() + label->width(), button->width());
}

// The ink a page hands a filled button reaches its label and its ring where it reads on the
// fill (the dimmed fill of a button without an action too); where it does not (white on a pale
// accent) a dark text takes its place.
TEST_F(ActionButtonsQml, AFilledButtonDrawsTheInkItIsGivenWhereItReads) {
  // The field kept says whether the given ink must survive. White stays on the dark blue, even
  // dimmed by a null action, but gives way on the yellow and the pale blue.
  struct Case {
    const char* accent;
    const char* ink;
    const char* action;
    bool kept;
  } const cases[] = {
      {"#FFD60A", "#3A2A00", "function() {}", true},
      {"#0A3D91", "#FFFFFF", "function() {}", true},
      {"#0A3D91", "#FFFFFF", "null", true},
      {"#FFD60A", "#FFFFFF", "function() {}", false},
      {"#A8E6FF", "#FFFFFF", "function() {}", false},
  };
  for (const Case& c : cases) {
    // Adds the accent, ink and action to each failure message, since all the cases share the same
    // checks.
    SCOPED_TRACE(std::string(c.accent) + " " + c.ink + " " + c.action);
    // The ink passes through a colour property of the page, so the button receives it by a
    // binding, as a real page would hand it over.
    QQuickItem* root = loadText(
        "import QtQuick\nimport Vusk.UiKit\nItem {\n  id: page; width: 300; height: 80\n"
        "  property color ink: \"" +
        QByteArray(c.ink) +
        "\"\n  FilledActionButton { objectName: \"button\"; width: 260; label: \"Sign in\";"
        " busy: true; accent: \"" +
        QByteArray(c.accent) + "\"; inkOnAccent: page.ink; action: " + QByteArray(c.action) +
        " }\n}\n");
    ASSERT_TRUE(root);
    QQuickItem* button = test::visualChild(root, "button");
    ASSERT_TRUE(button);
    QQuickItem* label = test::visualChild(button, "filledActionLabel");
    QQuickItem* spinner = test::visualChild(button, "filledActionSpinner");
    ASSERT_TRUE(label && spinner);
    const QColor drawn = label->property("color").value<QColor>();
    // Ring and label must agree whether or not the ink was replaced.
    EXPECT_EQ(spinner->property("color").value<QColor>(), drawn);
    if (c.kept) {
      EXPECT_EQ(drawn, QColor(c.ink));
    } else {
      EXPECT_NE(drawn, QColor(c.ink));
      // The substitute is held only to being dark, not to one exact colour, so its shade may
      // change without breaking this test.
      EXPECT_LT(drawn.lightnessF(), 0.3);
    }
    loaded.object.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(ActionButtonsQml, IconTileTakesItsColourOrTheIcons) {
  QQuickItem* root = loadText(
      "import QtQuick\nimport Vusk.UiKit\nRow {\n"
      "  ColorIconTile { objectName: \"given\"; icon: \"power_settings_new_rounded\"; colour: "
      "\"#34C759\" }\n"
      "  ColorIconTile { objectName: \"picked\"; icon: \"power_settings_new_rounded\" }\n"
      "  ColorIconTile { objectName: \"bare\" }\n}\n");
  ASSERT_TRUE(root);
  QQuickItem* given = test::visualChild(root, "given");
  QQuickItem* picked = test::visualChild(root, "picked");
  QQuickItem* bare = test::visualChild(root, "bare");
  ASSERT_TRUE(given && picked && bare);
  EXPECT_EQ(given->property("color").value<QColor>(), QColor("#34C759"));
  // Without an icon the code point counts as 0, and 0 modulo 9 picks the first colour, the blue.
  EXPECT_EQ(bare->property("color").value<QColor>(), QColor("#007AFF"));
  EXPECT_EQ(given->width(), 29.0);
  // The corner radius is 24 % of the side: 29 × 0.24 = 6.96.
  EXPECT_DOUBLE_EQ(given->property("radius").toDouble(), 6.96);
  // The power icon's code point (0xE8AC) modulo 9 is 2: orange.
  EXPECT_EQ(picked->property("color").value<QColor>(), QColor("#FF9500"));
}

TEST_F(ActionButtonsQml, AuroraBackdropGlowFollowsBrightness) {
  // The background stays the same dark colour in both rounds, so the change in glow can only come
  // from the dark flag.
  for (const bool dark : {true, false}) {
    QQuickItem* root = loadText(
        "import QtQuick\nimport Vusk.UiKit\nAuroraBackdrop {\n  width: 400; height: 300\n"
        "  accent: \"#34D3B5\"; background: \"#0B1512\"; dark: " +
        QByteArray(dark ? "true" : "false") +
        "\n  Text { objectName: \"child\"; text: \"x\" }\n}\n");
    ASSERT_TRUE(root);
    EXPECT_DOUBLE_EQ(root->property("glowOpacity").toDouble(), dark ? 0.26 : 0.14);
    QQuickItem* glow = test::visualChild(root, "auroraGlow");
    ASSERT_TRUE(glow);
    // The glow's size and place are checked against the same numbers in both rounds; its opacity
    // alone depends on the flag.
    EXPECT_DOUBLE_EQ(glow->property("radius").toDouble(), 0.95);
    EXPECT_DOUBLE_EQ(glow->property("center").toPointF().y(), 0.19);
    // An item declared inside the backdrop must end up in its visual tree next to the glow.
    EXPECT_TRUE(test::visualChild(root, "child"));
    loaded.object.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

}  // namespace
}  // namespace vusk::ui
