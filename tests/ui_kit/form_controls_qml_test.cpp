// The account form controls and the traffic record parts as QML: each loads offscreen without a
// warning in the stock look and under a skin in both brightnesses, the primary button takes a
// press only with an action and while not loading, a field shows its validator's message once
// edited, and the cover picture fills its circle.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QFontMetricsF>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "foundation/settings_list_items.h"
#include "software_scene.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "ui_kit/theme/skin.h"
#include "ui_kit/theme/theme_singleton.h"

#include "support/kit_plugin_import.h"

namespace vusk::ui {
namespace {

using test::kitControlUrl;
using test::visualChild;

// Skin and brightness outlive a test, so TearDown puts both back and refreshes the theme
// singletons last; earlier they would still pick up the finished test's look. In a scene test this
// runs while the QML tree is alive, since the fixture's members are destroyed later.
class FormControlsQml : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::useSoftwareScene(); }
  void TearDown() override {
    setBuildTimeSkinId(kBuildTimeSkinId);
    setDarkActive(true);
    ThemeSingleton::refreshAll();
  }
};

// Three skins in two brightnesses make six looks, and eight loads in each make 48.
TEST_F(FormControlsQml, EveryControlLoadsCleanInEachLook) {
  // A validator answers nullopt for good text and the message otherwise. It lives on the stack and
  // is handed over as a plain pointer, so it has to outlast the loads below.
  TextValidatorObject validator([](const QString& t) -> std::optional<QString> {
    if (t.isEmpty()) return QStringLiteral("Required");
    return std::nullopt;
  });
  const QVariant v = QVariant::fromValue<QObject*>(&validator);
  for (const char* skin : {"classic", "shield", "plain"}) {
    for (bool dark : {true, false}) {
      setBuildTimeSkinId(skin);
      setDarkActive(dark);
      ThemeSingleton::refreshAll();
      SCOPED_TRACE(std::string(skin) + (dark ? " dark" : " light"));
      test::expectQmlLoadsClean(kitControlUrl("AuthTextField"), {{"label", "Email"},
                                                                 {"prefixIcon", "email_outlined"},
                                                                 {"validator", v},
                                                                 {"showErrors", true}});
      test::expectQmlLoadsClean(kitControlUrl("FormTextField"), {{"label", "Password"},
                                                                 {"hint", "At least 8 characters"},
                                                                 {"prefixIcon", "lock_outline"},
                                                                 {"obscured", true},
                                                                 {"validator", v}});
      test::expectQmlLoadsClean(kitControlUrl("AuthPrimaryButton"),
                                {{"label", "Sign in"}, {"trailingIcon", "arrow_forward_rounded"}});
      test::expectQmlLoadsClean(kitControlUrl("AuthPrimaryButton"),
                                {{"label", "Sign in"}, {"isLoading", true}});
      test::expectQmlLoadsClean(kitControlUrl("FormPageBody"), {{"insetTop", 24}});
      test::expectQmlLoadsClean(kitControlUrl("AuthLogoMark"), {{"size", 72}});
      test::expectQmlLoadsClean(
          kitControlUrl("TrafficStatColumn"),
          {{"icon", "arrow_forward_rounded"}, {"label", "Total"}, {"value", "1.50 KB"}});
      test::expectQmlLoadsClean(kitControlUrl("StatDivider"));
    }
  }
}

// A window showing `qml`; the scene's root is returned.
class FormControlsScene : public FormControlsQml {
 protected:
  // Loads the text, moves the root object into the fixture, puts it in the window and sizes the
  // window to it. Load problems fail the test without stopping it here. A root that is no visual
  // item gives null, so callers assert on the result before using it.
  QQuickItem* show(const QByteArray& qml) {
    auto loaded = test::loadQmlText(engine, qml);
    EXPECT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join('\n').toStdString();
    auto* item = qobject_cast<QQuickItem*>(loaded.object.get());
    if (!item) return nullptr;
    // The loaded object would be destroyed with the local result on return, so the fixture takes
    // it over. The parent item set next only shows it and owns nothing.
    root.reset(loaded.object.release());
    item->setParentItem(window.contentItem());
    window.resize(int(item->width()), int(item->height()));
    window.show();
    test::settle(50);
    return item;
  }
  // Keys go to the window, which hands them to the item with active focus, so a test focuses its
  // input first. One byte makes one key, so the text should be plain ASCII.
  void typeText(const char* text) {
    for (const char* c = text; *c; ++c) QTest::keyClick(&window, *c);
  }
  // Clicks the item's centre in window coordinates: a 300 by 52 button at the origin is hit at
  // (150, 26). It does not ask whether the item is enabled, which lets a test show that a press
  // has no effect.
  void click(QQuickItem* item) {
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, {}, at.toPoint());
  }
  // The order matters: members are destroyed last to first, so the scene goes before the window
  // that shows it and the engine that runs it.
  QQmlEngine engine;
  QQuickWindow window;
  std::unique_ptr<QObject> root;
};

TEST_F(FormControlsScene, PrimaryButtonPressesOnlyWithAnActionWhileNotLoading) {
  // The alpha checked at the end belongs to the stock look, so the skin is set here rather than
  // left to the build.
  setBuildTimeSkinId("classic");
  ThemeSingleton::refreshAll();
  QQuickItem* scene = show(R"(
import QtQuick
import Vusk.UiKit
Item {
    id: scene
    width: 300; height: 80
    property int presses: 0
    property bool loading: false
    property bool withAction: true
    AuthPrimaryButton {
        objectName: "button"
        width: 300
        label: "Sign in"
        isLoading: scene.loading
        action: scene.withAction ? function() { scene.presses++ } : null
    }
}
)");
  ASSERT_NE(scene, nullptr);
  QQuickItem* button = visualChild(scene, "button");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->height(), 52);
  click(button);
  EXPECT_EQ(scene->property("presses").toInt(), 1);

  // Set on the scene, not on the button: writing the button's own property from here would replace
  // its binding.
  scene->setProperty("loading", true);
  test::settle(20);
  EXPECT_TRUE(visualChild(button, "primaryButtonRing")->isVisible());
  EXPECT_FALSE(visualChild(button, "primaryButtonLabel")->isVisible());
  EXPECT_EQ(visualChild(button, "primaryButtonRing")->width(), 20);
  click(button);
  EXPECT_EQ(scene->property("presses").toInt(), 1) << "a loading button takes no press";

  scene->setProperty("loading", false);
  scene->setProperty("withAction", false);
  test::settle(20);
  click(button);
  EXPECT_EQ(scene->property("presses").toInt(), 1) << "no action: disabled";
  EXPECT_FALSE(button->property("interactive").toBool());
  const QVariantMap look = button->property("look").toMap();
  // 0.35 of 255 is 89.25, kept as 89. Under a skin the disabled fill has 0.40, which would give
  // 102.
  EXPECT_EQ(look["fillFrom"].value<QColor>().alpha(), 89) << "the disabled colours at 35 %";
}

TEST_F(FormControlsScene, AFieldShowsItsValidatorsMessageOnceEdited) {
  TextValidatorObject validator([](const QString& t) -> std::optional<QString> {
    if (!t.contains('@')) return QStringLiteral("Enter an email address");
    return std::nullopt;
  });
  // Has to come before show(), since the scene's `validator: emailCheck` is resolved while it
  // loads. The context does not own the object.
  engine.rootContext()->setContextProperty("emailCheck", &validator);
  QQuickItem* scene = show(R"(
import QtQuick
import Vusk.UiKit
Item {
    width: 320; height: 140
    AuthTextField {
        objectName: "field"
        width: 320
        label: "Email"
        prefixIcon: "email_outlined"
        validator: emailCheck
    }
}
)");
  ASSERT_NE(scene, nullptr);
  QQuickItem* field = visualChild(scene, "field");
  QQuickItem* error = visualChild(field, "authFieldError");
  QQuickItem* input = visualChild(field, "authFieldInput");
  ASSERT_NE(error, nullptr);
  ASSERT_NE(input, nullptr);
  EXPECT_FALSE(error->isVisible()) << "nothing before an edit";
  // Makes the input the target of the typed keys without a mouse click.
  input->forceActiveFocus();
  typeText("ada");
  test::settle(20);
  EXPECT_TRUE(error->isVisible());
  EXPECT_EQ(error->property("text").toString(), QStringLiteral("Enter an email address"));
  // The width comes from focus and the colour from the error, so a focused field with an error has
  // 1.4, not the 1.0 of an unfocused one.
  EXPECT_EQ(field->property("outline").toMap()["width"].toDouble(), 1.4) << "focused with error";
  typeText("@example.com");
  test::settle(20);
  EXPECT_FALSE(error->isVisible());
  EXPECT_EQ(field->property("text").toString(), QStringLiteral("ada@example.com"));
}

// A field's hint shrinks to fit its box; in a field that may grow (`hintMayWrap`), a hint that
// would shrink to about 10 px takes a second line at the field's own size instead, the field
// growing to hold it; without it the hint stays on one line.
TEST_F(FormControlsScene, AHintShrinksToFitOrWhereTheFieldMayGrowTakesASecondLine) {
  setBuildTimeSkinId("classic");
  ThemeSingleton::refreshAll();
  QQuickItem* scene = show(R"(
import QtQuick
import Vusk.UiKit
Column {
    width: 260; height: 400
    AuthTextField {
        objectName: "fits"; width: 260; prefixIcon: "lock_outline"
        input.placeholderText: "Password"; hintMayWrap: true
    }
    AuthTextField {
        objectName: "shrinks"; width: 260; prefixIcon: "lock_outline"
        input.placeholderText: "Please re-enter the password"; hintMayWrap: true
    }
    AuthTextField {
        objectName: "wraps"; width: 260; prefixIcon: "lock_outline"
        input.placeholderText: "Please enter at least 8 characters password"
        hintMayWrap: true
    }
    AuthTextField {
        objectName: "oneLine"; width: 260; prefixIcon: "lock_outline"
        input.placeholderText: "Please enter at least 8 characters password"
    }
}
)");
  ASSERT_NE(scene, nullptr);
  struct Case {
    const char* name;
    // Above 1 the hint is too long for one line at full size: 300 px of text in 200 px of room is
    // 1.5. The ranges are wide because the text's width depends on the font in use.
    double leastRatio, mostRatio;  // the hint's width at the field's size over its room
    int lines;
    bool shrunk;
  } cases[] = {{"fits", 0, 1, 1, false},
               {"shrinks", 1.05, 1.4, 1, true},
               {"wraps", 1.6, 2.8, 2, false},
               {"oneLine", 1.6, 2.8, 1, true}};
  // Height of a one-line field, set by the first row. "fits" therefore has to stay ahead of
  // "wraps", which is measured against it.
  double oneLineFrame = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QQuickItem* field = visualChild(scene, c.name);
    ASSERT_NE(field, nullptr);
    QQuickItem* input = visualChild(field, "authFieldInput");
    ASSERT_NE(input, nullptr);
    QQuickItem* hint = nullptr;
    for (QQuickItem* child : input->childItems())
      if (QString::fromLatin1(child->metaObject()->className()).contains("PlaceholderText"))
        hint = child;
    ASSERT_NE(hint, nullptr);
    ASSERT_TRUE(hint->isVisible());
    const QFont font = hint->property("font").value<QFont>();
    // The font property keeps the size asked for even where the text is fitted smaller, so this is
    // the width the hint would have unshrunk on a single line.
    const double natural = QFontMetricsF(font).horizontalAdvance(hint->property("text").toString());
    const double ratio = natural / hint->width();
    ASSERT_GE(ratio, c.leastRatio) << "the case's hint is as long as it means to be";
    ASSERT_LE(ratio, c.mostRatio);
    EXPECT_EQ(hint->property("lineCount").toInt(), c.lines);
    EXPECT_LE(hint->property("contentHeight").toDouble(), hint->height() + 0.5);
    // On one line the drawn size follows from the widths: a 16 px font with 300 px natural and 225
    // px drawn gives 16 * 225 / 300 = 12 px. On two lines contentWidth covers a wrapped line, not
    // the whole text, so the font's own size is taken.
    const double drawn =
        c.lines == 1 ? font.pixelSize() * hint->property("contentWidth").toDouble() / natural
                     : font.pixelSize();
    EXPECT_EQ(drawn < font.pixelSize() - 0.5, c.shrunk) << drawn;
    const double frame = visualChild(field, "authFieldFrame")->height();
    if (c.lines == 2) {
      EXPECT_FALSE(hint->property("truncated").toBool());
      // With a line spacing of 20 px the frame has to be at least 16 px higher than a one-line
      // field's.
      EXPECT_GE(frame, oneLineFrame + 0.8 * QFontMetricsF(font).lineSpacing()) << "it grows";
    } else {
      // The first row is compared with itself; "shrinks" and "oneLine" then have to match it, so a
      // field that shrinks its hint keeps its height.
      EXPECT_DOUBLE_EQ(frame, oneLineFrame > 0 ? oneLineFrame : frame);
      oneLineFrame = frame;
    }
  }
}

TEST_F(FormControlsScene, TheCoverPictureFillsItsCircleOnly) {
  QQuickItem* scene = show(R"(
import QtQuick
import Vusk.UiKit
Item {
    width: 60; height: 60
    CoverImage { objectName: "cover"; width: 58; height: 58; circle: true }
}
)");
  ASSERT_NE(scene, nullptr);
  QImage red(200, 100, QImage::Format_ARGB32);
  red.fill(Qt::red);
  visualChild(scene, "cover")->setProperty("image", red);
  test::settle(50);
  const QImage shot = window.grabWindow();
  ASSERT_FALSE(shot.isNull());
  // The grab is in device pixels: at a screen scale of 2 it is 120 wide, and the circle's centre
  // (29, 29) is read at (58, 58).
  const double ratio = shot.width() / 60.0;
  const QColor centre = shot.pixelColor(int(29 * ratio), int(29 * ratio));
  EXPECT_GT(centre.red(), 200);
  EXPECT_LT(centre.green(), 60);
  // (2, 2) lies about 38 px from the centre, beyond the radius of 29 though still inside the
  // item's square.
  const QColor corner = shot.pixelColor(int(2 * ratio), int(2 * ratio));
  EXPECT_NE(corner.rgb(), centre.rgb()) << "outside the circle stays clear";
}

// A sign-in form and a traffic record row on the page body at both window sizes, in the stock
// look (light and dark) and under the shield skin (VUSK_VIEW_SHOTS names a folder for them).
TEST_F(FormControlsScene, TheFormDrawsAtBothWindowSizesInEachLook) {
  TextValidatorObject validator([](const QString& t) -> std::optional<QString> {
    if (!t.contains('@')) return QStringLiteral("Enter an email address");
    return std::nullopt;
  });
  engine.rootContext()->setContextProperty("emailCheck", &validator);
  // The column is 352 wide in a 400 px window and stops growing at 380, reached at 428 px. The two
  // byte values print as "1.50 KB" and "10.0 MB".
  const QByteArray qml = R"(
import QtQuick
import QtQuick.Layouts
import Vusk.UiKit
FormPageBody {
    width: 400; height: 820
    ColumnLayout {
        width: Math.min(parent.width - 48, 380)
        anchors.horizontalCenter: parent.horizontalCenter
        y: 24
        spacing: 14
        AuthLogoMark { Layout.alignment: Qt.AlignHCenter; size: 64 }
        AuthTextField {
            Layout.fillWidth: true; label: "Email"; prefixIcon: "email_outlined"
            text: "ada"; validator: emailCheck; showErrors: true
        }
        AuthTextField {
            Layout.fillWidth: true; label: "Password"; prefixIcon: "lock_outline"
            text: "secret"; obscured: true
            suffix: Component { KitIcon { icon: "visibility_outlined"; size: 20; color: Theme.textSecondaryColor } }
        }
        FormTextField {
            Layout.fillWidth: true; label: "Invite code"; hint: "Optional"; prefixIcon: "bolt"
        }
        AuthPrimaryButton {
            Layout.fillWidth: true; label: "Sign in"; trailingIcon: "arrow_forward_rounded"
            action: function() {}
        }
        AuthPrimaryButton { Layout.fillWidth: true; label: "Sign in"; isLoading: true; action: function() {} }
        AuthPrimaryButton { Layout.fillWidth: true; label: "Register" }
        RowLayout {
            Layout.fillWidth: true
            TrafficStatColumn { icon: "arrow_forward_rounded"; label: FormLooks.totalText(); value: FormLooks.formatTrafficBytes(1536) }
            StatDivider {}
            TrafficStatColumn { icon: "bolt"; label: FormLooks.trafficRateLabel("1.5"); value: FormLooks.formatTrafficBytes(10485760) }
        }
    }
}
)";
  struct Look {
    const char* skin;
    bool dark;
  } looks[] = {{"classic", false}, {"classic", true}, {"shield", true}};
  for (const Look& l : looks) {
    setBuildTimeSkinId(l.skin);
    setDarkActive(l.dark);
    ThemeSingleton::refreshAll();
    auto loaded = test::loadQmlText(engine, qml);
    ASSERT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join('\n').toStdString();
    auto* item = qobject_cast<QQuickItem*>(loaded.object.get());
    ASSERT_NE(item, nullptr);
    item->setParentItem(window.contentItem());
    for (QSize size : test::kWindowSizes) {
      item->setSize(size);
      const QImage shot = test::grabAtSize(window, size);
      test::saveViewShot(shot, QStringLiteral("form-controls-%1-%2")
                                   .arg(QLatin1String(l.skin))
                                   .arg(l.dark ? "dark" : "light"));
    }
    // Deleted before the next look loads, because the window is shared and two forms would lie on
    // top of each other.
    loaded.object.reset();
    test::settle(20);
  }
}

}  // namespace
}  // namespace vusk::ui
