// The seven skinned sign-in layouts offscreen: each loads without a warning in light and dark at
// the wide and the narrow window, shows its title inside the window, places the parts in the
// shared order (no notice: straight from the options row, 18, to the button), shows only the
// language picker without a support chat, keeps its button without action while the
// configuration loads (the flat buttons' label reading on their dimmed fill), and the shield page
// stays dark under a light theme.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "settings_actions/settings_holders.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/qml_warnings.h"
#include "ui_kit/theme/colour_math.h"
#include "ui_kit/theme/skin.h"
#include "ui_kit/theme/theme_singleton.h"

#include "support/kit_plugin_import.h"

namespace vusk::ui {
namespace {

using test::visualChild;

// A sign-in page's parts as the account screens will fill them, in plain views.
const QByteArray kScene = R"(import QtQuick
import Vusk.UiKit

Item {
    id: scene
    property bool withSupport: false
    property bool withNotice: false
    property bool loading: false
    property bool busy: false
    property int presses: 0
    readonly property Item signInPage: page

    SignInButtonSpec {
        id: spec
        label: scene.loading ? "Loading configuration..." : "Login"
        busy: scene.busy
        action: scene.loading || scene.busy ? null : function() { scene.presses += 1 }
    }
    component Field: Rectangle { height: 48; color: "#33808080"; radius: 8 }
    component Label: Text { height: 22; color: "grey" }

    SkinSignInPage {
        id: page
        anchors.fill: parent
        parts: SignInPageParts {
            formKey: scene
            languagePicker: Component { AppBarIconButton { objectName: "languagePicker"; icon: "language" } }
            supportAction: scene.withSupport ? supportComponent : null
            logo: Component { AppLogo { size: 66 } }
            title: "Welcome back"
            subtitle: "Log in to your Tolvi account to continue"
            emailLabel: Component { Label { text: "Email" } }
            emailField: Component { Field { objectName: "emailField" } }
            passwordLabel: Component { Label { text: "Password" } }
            passwordField: Component { Field { objectName: "passwordField" } }
            optionsRow: Component { Item { objectName: "optionsRow"; height: 30 } }
            notice: scene.withNotice ? noticeComponent : null
            stockLoginButton: Component { AuthPrimaryButton { label: spec.label; action: spec.action } }
            buttonSpec: spec
            footer: Component { Text { objectName: "footer"; text: "No account yet? Register"; horizontalAlignment: Text.AlignHCenter } }
        }
    }
    Component {
        id: supportComponent
        AppBarIconButton {
            objectName: "supportAction"
            property alias iconTint: supportButton.colour
            id: supportButton
            icon: "support_agent_outlined"
        }
    }
    Component {
        id: noticeComponent
        Rectangle { objectName: "notice"; height: 40; color: "#30FF0000" }
    }
}
)";

// Each entry serves twice: as the id handed to setBuildTimeSkinId and as the text the page's
// layout property must return. A skin whose layout carries another name would therefore fail the
// first test.
const char* const kSkins[] = {"aurora", "brand", "classic", "ios", "orb", "plain", "shield"};

// One engine and one window serve all the loads of a test, and show() swaps the scene inside them.
// Skin, brightness and brand colour are set through free functions, so they outlive the fixture
// and have to be put back or cleared around each test.
class SignInLayoutsQml : public ::testing::Test {
 protected:
  // The user's brand colour is cleared first, so that a colour set by an earlier test can't reach
  // the looks compared here.
  void SetUp() override {
    engine.addImportPath(QStringLiteral("qrc:/"));
    setAppUserBrandColor(std::nullopt);
  }
  // The scene goes first, while the engine and the window are still alive. Only then is the theme
  // put back, so no binding of the old scene has to follow that change.
  void TearDown() override {
    loaded.object.reset();
    // An object given to deleteLater() waits for an event loop, and none is running here. A null
    // receiver with this event type carries out the pending deletions of all objects in this
    // thread at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    setBuildTimeSkinId(kBuildTimeSkinId);
    setDarkActive(true);
    ThemeSingleton::refreshAll();
  }
  // Replaces the scene with a fresh one under the given skin and brightness. `initial` names
  // properties of the scene's root, such as withNotice. The returned item stays owned by `loaded`,
  // so the next show() invalidates it and every child pointer taken from it. It returns null when
  // the load gave no item, so callers assert on the result.
  QQuickItem* show(const char* skin, bool dark, QSize size, const QVariantMap& initial = {}) {
    loaded.object.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The theme is in place before the QML is loaded, so the bindings' first evaluation already
    // sees this skin. The refresh follows both setters so that it works from the new pair of
    // values.
    setBuildTimeSkinId(skin);
    setDarkActive(dark);
    ThemeSingleton::refreshAll();
    loaded = test::loadQmlText(engine, kScene, initial);
    // An ASSERT here would not compile, since it returns without a value and this method returns a
    // pointer. The failure is recorded, and the null return below lets the test stop.
    EXPECT_TRUE(loaded.object) << loaded.problems.join('\n').toStdString();
    EXPECT_TRUE(loaded.problems.isEmpty())
        << skin << ": " << loaded.problems.join('\n').toStdString();
    auto* root = qobject_cast<QQuickItem*>(loaded.object.get());
    if (!root) return nullptr;
    // The root is a plain Item, so it needs the window's content item as its visual parent to be
    // drawn and to get mouse events. This does not pass on ownership. Nothing anchors the root to
    // the window, hence the same size is set on both.
    root->setParentItem(window.contentItem());
    root->setSize(size);
    window.resize(size);
    window.show();
    test::settle(30);
    return root;
  }
  // The item's own rectangle in scene coordinates. These match the window's, so the centre can go
  // straight to mouseClick. The item must not be null.
  QRectF boxOf(QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
  }

  // Members are destroyed in reverse order, so `loaded` goes before the window it is shown in and
  // the engine that created it. Keep the engine first.
  QQmlEngine engine;
  QQuickWindow window;
  test::QmlLoadResult loaded;
};

TEST_F(SignInLayoutsQml, EveryLayoutLoadsCleanAndPlacesThePartsInOrder) {
  for (const char* skin : kSkins) {
    for (const bool dark : {false, true}) {
      for (const QSize size : test::kWindowSizes) {
        SCOPED_TRACE(std::string(skin) + (dark ? " dark " : " light ") +
                     std::to_string(size.width()));
        QQuickItem* root = show(skin, dark, size);
        ASSERT_TRUE(root);
        auto* page = root->property("signInPage").value<QQuickItem*>();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->property("layout").toString(), QString::fromLatin1(skin));
        QQuickItem* title = visualChild(root, "signInTitle");
        ASSERT_TRUE(title);
        const QRectF t = boxOf(title);
        EXPECT_GE(t.left(), 0);
        EXPECT_LE(t.right(), size.width());
        // The box checks above use the item's width, which says nothing about text painted past
        // it. contentWidth is the width of the text itself, so a title that overflows its item
        // fails here.
        EXPECT_LE(title->property("contentWidth").toDouble(), title->width() + 0.5);
        // The form never runs wider than 400, less the card's padding where it sits on a card.
        QQuickItem* email = visualChild(root, "emailField");
        ASSERT_TRUE(email);
        const std::string_view id(skin);
        const bool onCard = id == "aurora" || id == "orb" || id == "shield";
        // On a card the limit is 400 - 36 = 364. A narrow window may give less, so only the upper
        // limit holds at each size; the exact width is checked above 600.
        EXPECT_LE(email->width(), (onCard ? 400 - 36 : 400) + 0.5);
        if (size.width() > 600) {
          EXPECT_NEAR(email->width(), onCard ? 364 : 400, 0.5);
        }
        const QRectF e = boxOf(email);
        const QRectF p = boxOf(visualChild(root, "passwordField"));
        const QRectF o = boxOf(visualChild(root, "optionsRow"));
        QQuickItem* buttonSlot = visualChild(root, "primaryButtonSlot");
        ASSERT_TRUE(buttonSlot);
        const QRectF b = boxOf(buttonSlot);
        const QRectF f = boxOf(visualChild(root, "footer"));
        EXPECT_LT(e.bottom(), p.top());
        EXPECT_LT(p.bottom(), o.top());
        // No notice: the options row, then the button after 18 (classic: its own 20).
        EXPECT_NEAR(b.top() - o.bottom(), std::string_view(skin) == "classic" ? 20 : 18, 0.5);
        EXPECT_LT(b.bottom(), f.top());
        // Without a support chat: only the language picker in the bar.
        EXPECT_TRUE(visualChild(root, "languagePicker"));
        EXPECT_FALSE(visualChild(root, "supportAction"));
        EXPECT_DOUBLE_EQ(visualChild(root, "signInAppBar")->height(), 56);
      }
    }
  }
}

// The notice comes between the options row and the button and has its own gap above, while the
// button keeps its usual distance from whatever precedes it. With a notice 40 high the button
// starts 10 + 40 + 18 = 68 below the options row, or 70 in classic.
TEST_F(SignInLayoutsQml, ANoticeAndASupportActionTakeTheirPlaces) {
  for (const char* skin : kSkins) {
    SCOPED_TRACE(skin);
    QQuickItem* root = show(skin, false, {400, 820}, {{"withNotice", true}, {"withSupport", true}});
    ASSERT_TRUE(root);
    QQuickItem* notice = visualChild(root, "notice");
    ASSERT_TRUE(notice);
    const QRectF o = boxOf(visualChild(root, "optionsRow"));
    const QRectF n = boxOf(notice);
    EXPECT_NEAR(n.top() - o.bottom(), 10, 0.5);
    const QRectF b = boxOf(visualChild(root, "primaryButtonSlot"));
    EXPECT_NEAR(b.top() - n.bottom(), std::string_view(skin) == "classic" ? 20 : 18, 0.5);
    QQuickItem* support = visualChild(root, "supportAction");
    ASSERT_TRUE(support);
    // The trailing gap of 12.
    EXPECT_NEAR(boxOf(support).right(), 400 - 12, 0.5);
    // ios leaves the icon untinted; the others tint it.
    const QVariantMap look =
        root->property("signInPage").value<QObject*>()->property("look").toMap();
    // A missing tint shows as a missing key, not as a transparent colour, so presence is checked
    // before the values are compared. In the scene iconTint is an alias of `colour`, so a tint set
    // through either name is read here.
    EXPECT_EQ(look.contains("supportTint"), std::string_view(skin) != "ios");
    if (look.contains("supportTint")) {
      EXPECT_EQ(support->property("colour").value<QColor>(),
                look.value("supportTint").value<QColor>());
    }
  }
}

// One scene per skin goes through loading, ready and busy. The press counter starts at 0 with each
// new scene and is never reset between the states, so it must read 0, 1 and still 1.
TEST_F(SignInLayoutsQml, WhileTheConfigurationLoadsTheButtonHasNoAction) {
  for (const char* skin : kSkins) {
    SCOPED_TRACE(skin);
    QQuickItem* root = show(skin, true, {400, 820}, {{"loading", true}});
    ASSERT_TRUE(root);
    QQuickItem* slot = visualChild(root, "primaryButtonSlot");
    ASSERT_TRUE(slot);
    // This pointer is used through all three states, so the page has to update the button in
    // place; building a new one on a state change would leave it dangling.
    auto* button = slot->property("item").value<QQuickItem*>();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->property("label").toString(), QStringLiteral("Loading configuration..."));
    const QRectF box = boxOf(button);
    QTest::mouseClick(&window, Qt::LeftButton, {}, box.center().toPoint());
    EXPECT_EQ(root->property("presses").toInt(), 0);
    // Loaded: the press signs in.
    root->setProperty("loading", false);
    test::settle(20);
    EXPECT_EQ(button->property("label").toString(), QStringLiteral("Login"));
    // The box is measured again because the shorter label may have resized or moved the button.
    QTest::mouseClick(&window, Qt::LeftButton, {}, boxOf(button).center().toPoint());
    EXPECT_EQ(root->property("presses").toInt(), 1);
    // While signing in, the skin's own button shows its ring and takes no press.
    root->setProperty("busy", true);
    test::settle(20);
    // Classic is left out: the scene's stockLoginButton gets a label and an action but no busy
    // state. The press below must still do nothing there, because busy also makes the spec's
    // action null.
    if (std::string_view(skin) != "classic") {
      EXPECT_TRUE(button->property("isLoading").toBool());
    }
    QTest::mouseClick(&window, Qt::LeftButton, {}, boxOf(button).center().toPoint());
    EXPECT_EQ(root->property("presses").toInt(), 1);
  }
}

// The flat buttons of "ios" and "plain" draw the look's ink; on the dimmed fill of the button
// that waits for the configuration, where that ink would be faint, a text that reads.
TEST_F(SignInLayoutsQml, TheFilledButtonsLabelReadsOnItsFill) {
  for (const char* skin : {"ios", "plain"}) {
    for (const bool dark : {false, true}) {
      for (const bool loading : {false, true}) {
        SCOPED_TRACE(std::string(skin) + (dark ? " dark" : " light") + (loading ? " loading" : ""));
        QQuickItem* root = show(skin, dark, {400, 820}, {{"loading", loading}});
        ASSERT_TRUE(root);
        auto* button =
            visualChild(root, "primaryButtonSlot")->property("item").value<QQuickItem*>();
        ASSERT_TRUE(button);
        QQuickItem* label = visualChild(button, "filledActionLabel");
        ASSERT_TRUE(label);
        const QVariantMap look =
            root->property("signInPage").value<QObject*>()->property("look").toMap();
        const QRgb ink = label->property("color").value<QColor>().rgba();
        // Only the ready button must use the look's ink exactly. While loading, the label may take
        // another colour, and the contrast check alone decides.
        if (!loading) {
          EXPECT_EQ(ink, look.value("onAccent").value<QColor>().rgba());
        }
        const QRgb page = look.value("pageColor").value<QColor>().rgba();
        const QColor fill = button->property("color").value<QColor>();
        // Works out the colour the eye sees where a translucent fill lies over the page. The
        // fill's alpha is passed separately and its colour made opaque, so the alpha counts once:
        // 0x80FF0000 goes in as 0xFFFF0000 with about 0.5.
        const QRgb seen = tintOver(fill.rgba() | 0xFF000000u, page, fill.alphaF());
        EXPECT_GE(contrastRatio(ink, seen), 3.0);
      }
    }
  }
}

// Checks both what the page reports and what is painted, since a correct systemStyle alone would
// not show that the background is dark.
TEST_F(SignInLayoutsQml, ShieldStaysDarkUnderALightThemeAndOrbsLightPageIsWhite) {
  QQuickItem* root = show("shield", false, {400, 820});
  ASSERT_TRUE(root);
  auto* page = root->property("signInPage").value<QObject*>();
  EXPECT_EQ(page->property("systemStyle").toString(), QStringLiteral("lightContent"));
  // The grab is in device pixels, so the points read from it match window coordinates only at a
  // scale of 1.
  QImage shot = window.grabWindow();
  EXPECT_LT(relativeLuminance(shot.pixelColor(4, 400).rgba()), 0.1);
  // With the page below 0.1 and the title above 0.5, the WCAG contrast between the two is over
  // 0.55 / 0.15, about 3.7.
  EXPECT_GT(
      relativeLuminance(visualChild(root, "signInTitle")->property("color").value<QColor>().rgba()),
      0.5);

  // This destroys the shield scene, so both root and page must be fetched anew before use.
  root = show("orb", false, {400, 820});
  ASSERT_TRUE(root);
  page = root->property("signInPage").value<QObject*>();
  EXPECT_EQ(page->property("look").toMap().value("pageColor").value<QColor>(), QColor("#FFFFFF"));
  EXPECT_EQ(page->property("systemStyle").toString(), QStringLiteral("darkContent"));
  shot = window.grabWindow();
  // Row 818 of 820 is nearly the end of the page. For a gradient over the full height from
  // 0xFFEAF1FF to white, red there is 234 + 21 * 0.998, which rounds to 255, so an exact match can
  // be asked for.
  EXPECT_EQ(shot.pixelColor(2, 818), QColor("#FFFFFF")) << "the gradient ends in white";
}

}  // namespace
}  // namespace vusk::ui
