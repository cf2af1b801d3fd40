// The seven home shells load offscreen without a warning, wide and narrow, light and dark, from
// slots filled the way the home page fills them; each takes the layout its size calls for and
// places the pieces it is given. The per-shell rules that need a scene: the shield speed row
// only while proxied and its timer holding a space, the aurora clock's zeros, the orb and ios
// lines showing the timer alone, the plain shell without empty banners, the classic gap, the
// brand button's label, and the home page loading the active skin's registered shell.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <string>

#include "foundation/user_messages.h"
#include "screens/home/page/home_qml_types.h"
#include "screens/home/shells/skin_home_shells.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "ui_kit/glass/glass_group_host.h"
#include "ui_kit/glass/loop_layer.h"
#include "ui_kit/skins/skin_answers.h"
#include "ui_kit/skins/skin_components.h"
#include "ui_kit/theme/app_theme.h"
#include "ui_kit/theme/skin.h"
#include "ui_kit/theme/theme_singleton.h"

#include "support/kit_plugin_import.h"

namespace vusk::screens::home {
namespace {

using test::visualChild;

const char* const kShells[] = {"ShieldHomeShell", "AuroraHomeShell", "BrandHomeShell",
                               "ClassicHomeShell", "IosHomeShell",   "OrbHomeShell",
                               "PlainHomeShell"};

struct Status {
  bool connected = false;
  bool direct = false;
  const char* text = "Disconnected";
  const char* time = "";
};

// A shell in a window, its slots filled with stand-in pieces (the status snapshot, the connect
// flow and the cards are plain QML objects with the properties the shells read).
QByteArray scene(const char* shell, int w, int h, const Status& s, bool banners,
                 double windowHeight = 0) {
  QByteArray qml =
      "import QtQuick\nimport QtQuick.Window\nimport Vusk.UiKit\nimport Vusk.Screens.Home\n"
      "Window {\n  id: win\n  visible: true\n  width: " +
      QByteArray::number(w) + "\n  height: " + QByteArray::number(h) +
      "\n"
      "  property int presses: 0\n"
      "  QtObject { id: flow; property bool isStarted: " +
      (s.connected ? "true" : "false") +
      "; property bool isTransitioning: false; property bool isDisabled: false\n"
      "    function press() { win.presses++ } }\n"
      "  QtObject { id: status; property bool isConnected: " +
      (s.connected ? "true" : "false") + "; property bool isDirect: " +
      (s.direct ? "true" : "false") + "\n    property string statusText: \"" + s.text +
      "\"; property string sessionTime: \"" + s.time +
      "\"\n    property string uploadSpeed: \"2.0 KB/s\"; property string downloadSpeed: \"5.0 MB/s\" }\n"
      "  HomeShellSlots {\n    id: slots\n"
      "    connectFlow: flow\n    statusSource: status\n    windowHeight: " +
      QByteArray::number(windowHeight) +
      "\n"
      "    myPlanCard: Component { Rectangle { objectName: \"planInSlot\"; implicitHeight: 120; color: \"#335\" } }\n"
      "    nodeCard: Component { Rectangle { objectName: \"nodeCardInSlot\"; property bool tileLook: false;"
      " property bool inset: false; implicitHeight: 64; color: \"#553\" } }\n"
      "    fastestPanel: Component { Rectangle { objectName: \"fastestInSlot\"; property bool tall: false;"
      " property real topInset: 0; implicitHeight: 80; color: \"#535\" } }\n"
      "    nodeList: Component { Rectangle { objectName: \"nodeListInSlot\"; property bool compact: false;"
      " color: \"#355\" } }\n"
      "    orbBlock: Component { Rectangle { objectName: \"orbBlockInSlot\"; property real buttonSize: 0;"
      " implicitWidth: buttonSize; implicitHeight: buttonSize + 60; color: \"#533\" } }\n";
  if (banners)
    qml +=
        "    headerItems: [{ \"component\": bannerComponent, \"inset\": true }]\n";
  qml += "  }\n";
  qml += "  Component { id: bannerComponent; Rectangle { objectName: \"bannerInSlot\"; "
         "implicitHeight: 40; color: \"#3366CC\" } }\n";
  qml += "  " + QByteArray(shell) + " { objectName: \"shell\"; anchors.fill: parent; slots: slots }\n}\n";
  return qml;
}

class HomeShellsQml : public ::testing::Test {
 protected:
  void SetUp() override {
    useHomeQmlTypes();
    setUserMessageSource(nullptr);
    skinBefore_ = std::string(ui::buildTimeSkinId());
    darkBefore_ = ui::isDarkActive();
    engine.addImportPath(QStringLiteral("qrc:/"));
  }
  void TearDown() override {
    drop();
    ui::clearSkinComponents();
    ui::setBuildTimeSkinId(skinBefore_);
    ui::setDarkActive(darkBefore_);
    ui::ThemeSingleton::refreshAll();
  }
  void drop() {
    loaded.object.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  QQuickWindow* show(const QByteArray& qml, const char* what) {
    drop();
    loaded = test::loadQmlText(engine, qml);
    EXPECT_TRUE(loaded.object) << what << ": " << loaded.problems.join('\n').toStdString();
    EXPECT_TRUE(loaded.problems.isEmpty()) << what << ": " << loaded.problems.join('\n').toStdString();
    auto* window = qobject_cast<QQuickWindow*>(loaded.object.get());
    if (window) test::settle(50);
    return window;
  }
  QQuickItem* find(const char* name) {
    auto* window = qobject_cast<QQuickWindow*>(loaded.object.get());
    return window ? visualChild(window->contentItem(), QString::fromLatin1(name)) : nullptr;
  }
  bool shown(const char* name) {
    QQuickItem* item = find(name);
    return item && item->isVisible() && item->width() > 0;
  }
  static void useSkin(const char* id, bool dark) {
    ui::setBuildTimeSkinId(id);
    ui::setDarkActive(dark);
    ui::ThemeSingleton::refreshAll();
  }

  QQmlEngine engine;
  test::QmlLoadResult loaded;

 private:
  std::string skinBefore_;
  bool darkBefore_ = false;
};

TEST_F(HomeShellsQml, EveryShellLoadsCleanWideAndNarrowInBothBrightnesses) {
  const Status connected{true, false, "Japan", "00:05:07"};
  for (const char* shell : kShells)
    for (const bool dark : {false, true})
      for (const QSize size : test::kWindowSizes) {
        useSkin("classic", dark);
        const std::string what = std::string(shell) + (dark ? " dark " : " light ") +
                                 std::to_string(size.width()) + "x" + std::to_string(size.height());
        ASSERT_TRUE(show(scene(shell, size.width(), size.height(), connected, true), what.c_str()));
        EXPECT_TRUE(find("planInSlot")) << what;
        EXPECT_TRUE(find("bannerInSlot")) << what;
        const bool wide = size.width() >= 640;
        const std::string name(shell);
        if (name == "ShieldHomeShell") {
          EXPECT_EQ(find("shieldWide") != nullptr, wide) << what;
          EXPECT_EQ(find("nodeListInSlot") != nullptr, wide) << what;
          EXPECT_EQ(find("nodeCardInSlot") != nullptr, !wide) << what;
        } else if (name != "IosHomeShell" && name != "PlainHomeShell") {
          EXPECT_EQ(find("wideHomeLayout") != nullptr, wide) << what;
          EXPECT_EQ(find("narrowHomeLayout") != nullptr, !wide) << what;
          EXPECT_TRUE(find("nodeCardInSlot")) << what;
          if (wide) {
            EXPECT_TRUE(find("fastestInSlot")) << what;
          }
        } else {
          EXPECT_TRUE(find("nodeCardInSlot")) << what;
          EXPECT_FALSE(find("fastestInSlot")) << what;
        }
      }
}

// The session time and the rates change every second while connected: each lies in a layer of
// its own, so that the glass over the page does not picture the page again at each change.
bool inLoopLayer(const QObject* item) {
  for (const QObject* at = item ? item->parent() : nullptr; at; at = at->parent())
    if (qobject_cast<const vusk::ui::LoopLayer*>(at)) return true;
  return false;
}

// In the room the smallest window (380 x 400) leaves a shell under its title bar and over its
// tab bar, a hero taller than the room its column leaves it is not drawn smaller: its area grows
// (the column scrolls), and the column itself shrinks only as far as its 11 px texts stay at
// 10 px.
TEST_F(HomeShellsQml, TheNarrowHeroIsNeverDrawnSmallerThanItsTextsAllow) {
  int narrow = 0;
  for (const char* shell : kShells) {
    SCOPED_TRACE(shell);
    ASSERT_TRUE(show(scene(shell, 380, 300, {true, false, "Japan", "00:00:03"}, true), shell));
    QQuickItem* hero = find("narrowHero");
    if (!hero) continue;  // a shell without the narrow column
    ++narrow;
    const QRectF drawn = hero->mapRectToScene(QRectF(0, 0, 100, 100));
    EXPECT_GE(drawn.height() / 100, 10.0 / 11 - 1e-9);
    QQuickItem* area = find("narrowHeroArea");
    ASSERT_TRUE(area);
    EXPECT_GE(area->height() + 1e-9, hero->implicitHeight());
  }
  EXPECT_GE(narrow, 4);
}

TEST_F(HomeShellsQml, ShieldSpeedRowOnlyWhileProxiedAndTimerKeepsItsLine) {
  useSkin("shield", true);
  struct Case {
    Status status;
    bool speedRow;
    QString timer;
  };
  const Case cases[] = {
      {{true, false, "Japan", "00:05:07"}, true, "00:05:07"},
      {{true, true, "Direct · not proxied", "00:05:07"}, false, "00:05:07"},
      {{false, false, "Disconnected", ""}, false, " "},
  };
  for (const Case& c : cases)
    for (const QSize size : test::kWindowSizes) {
      ASSERT_TRUE(show(scene("ShieldHomeShell", size.width(), size.height(), c.status, false),
                       "shield"));
      QQuickItem* row = find("shieldSpeedRow");
      ASSERT_TRUE(row);
      EXPECT_EQ(row->isVisible(), c.speedRow) << c.status.text;
      EXPECT_EQ(find("shieldSessionTime")->property("text").toString(), c.timer);
      EXPECT_TRUE(inLoopLayer(row));
      EXPECT_TRUE(inLoopLayer(find("shieldSessionTime")));
    }
}

TEST_F(HomeShellsQml, ShieldWideSizesFollowTheWindow) {
  useSkin("shield", true);
  ASSERT_TRUE(show(scene("ShieldHomeShell", 1200, 700, {}, false), "shield 1200"));
  QQuickItem* panel = find("shieldWideNodePanel");
  ASSERT_TRUE(panel);
  EXPECT_NEAR(panel->width(), 436.8, 1e-6);
  EXPECT_NEAR(panel->x() + panel->width(), 1200 - 80, 1e-6);
  EXPECT_TRUE(find("shieldWideModeBar"));
  ASSERT_TRUE(show(scene("ShieldHomeShell", 700, 500, {}, false), "shield 700"));
  EXPECT_NEAR(find("shieldWideNodePanel")->width(), 340, 1e-6);
}

TEST_F(HomeShellsQml, TimerAndDetailLinesPerShell) {
  useSkin("classic", true);
  // Aurora: the clock shows zeros while not connected.
  ASSERT_TRUE(show(scene("AuroraHomeShell", 900, 680, {}, false), "aurora"));
  EXPECT_EQ(find("auroraSessionTime")->property("text").toString(), "00:00:00");
  // The status pill wraps its dot and text.
  QQuickItem* pill = find("auroraStatusPill");
  QQuickItem* word = find("auroraStatusText");
  ASSERT_TRUE(pill && word);
  EXPECT_GT(word->width(), 0);
  EXPECT_GE(pill->width(), word->width() + 24 + 14 - 1e-6);
  // Orb and plain: the timer alone in direct mode; ios: alone when the status is plain.
  const Status direct{true, true, "Direct · not proxied", "00:01:02"};
  ASSERT_TRUE(show(scene("OrbHomeShell", 900, 680, direct, false), "orb"));
  EXPECT_EQ(find("orbDetailLine")->property("text").toString(), "00:01:02");
  ASSERT_TRUE(show(scene("PlainHomeShell", 400, 820, direct, false), "plain"));
  EXPECT_EQ(find("plainDetailLine")->property("text").toString(), "00:01:02");
  const Status plain{true, false, "Connected", "00:01:02"};
  ASSERT_TRUE(show(scene("IosHomeShell", 400, 820, plain, false), "ios"));
  EXPECT_EQ(find("iosStatusSubtitle")->property("text").toString(), "00:01:02");
  EXPECT_EQ(find("iosStatusTitle")->property("text").toString(), "Connected");
  const Status named{true, false, "Japan", "00:01:02"};
  ASSERT_TRUE(show(scene("IosHomeShell", 400, 820, named, false), "ios named"));
  EXPECT_EQ(find("iosStatusSubtitle")->property("text").toString(), "Japan  ·  00:01:02");
}

TEST_F(HomeShellsQml, PlainAddsNoEmptyBannerColumn) {
  useSkin("plain", false);
  ASSERT_TRUE(show(scene("PlainHomeShell", 400, 820, {}, false), "plain"));
  QQuickItem* banners = find("plainHeaderItems");
  ASSERT_TRUE(banners);
  EXPECT_FALSE(banners->parentItem()->isVisible());
  ASSERT_TRUE(show(scene("PlainHomeShell", 400, 820, {}, true), "plain with banner"));
  EXPECT_TRUE(find("plainHeaderItems")->parentItem()->isVisible());
}

TEST_F(HomeShellsQml, ClassicNarrowGapFollowsTheWindowHeight) {
  useSkin("classic", false);
  ASSERT_TRUE(show(scene("ClassicHomeShell", 400, 700, {}, false, 771), "classic"));
  QQuickItem* gap = find("classicNarrowGap");
  ASSERT_TRUE(gap);
  EXPECT_NEAR(gap->height(), 24, 1e-9);
}

TEST_F(HomeShellsQml, ConnectLookPressesReachTheFlow) {
  useSkin("brand", false);
  ASSERT_TRUE(show(scene("BrandHomeShell", 900, 680, {}, false), "brand"));
  QQuickItem* button = find("brandConnectButton");
  ASSERT_TRUE(button);
  EXPECT_EQ(find("brandConnectLabel")->property("text").toString(), "Connect");
  QMetaObject::invokeMethod(button, "pressed");
  EXPECT_EQ(loaded.object->property("presses").toInt(), 1);
}

TEST_F(HomeShellsQml, BrandTextsOnTheGradientTakeItsTextColour) {
  for (const bool dark : {false, true}) {
    useSkin("brand", dark);
    ASSERT_TRUE(show(scene("BrandHomeShell", 900, 680, {true, false, "Japan", "00:00:03"}, false),
                     "brand"));
    const QColor expected = QColor::fromRgba(ui::onBrandGradientColor(dark));
    EXPECT_EQ(find("brandSessionTime")->property("color").value<QColor>(), expected)
        << (dark ? "dark" : "light");
  }
}

TEST_F(HomeShellsQml, IosVpnRowPressesTheFlowAndShowsItsState) {
  useSkin("ios", true);
  ASSERT_TRUE(show(scene("IosHomeShell", 400, 820, {true, false, "Japan", "00:00:09"}, false),
                   "ios"));
  QQuickItem* toggle = find("iosVpnSwitch");
  ASSERT_TRUE(toggle);
  EXPECT_TRUE(toggle->property("value").toBool());
  EXPECT_FALSE(find("iosVpnSpinner")->isVisible());
  QMetaObject::invokeMethod(toggle, "valueToggled", Q_ARG(bool, false));
  EXPECT_EQ(loaded.object->property("presses").toInt(), 1);
}

TEST_F(HomeShellsQml, RegisteredShellsAreFoundBySkinId) {
  registerSkinHomeShells();
  for (const char* id : {"shield", "aurora", "brand", "classic", "ios", "orb", "plain"}) {
    const auto url = ui::skinComponent(id, ui::SkinScreenPart::homeShell);
    ASSERT_TRUE(url) << id;
    EXPECT_EQ(*url, skinHomeShellUrl(id));
    EXPECT_TRUE(url->toString().endsWith("HomeShell.qml")) << id;
  }
  EXPECT_TRUE(skinHomeShellUrl("nope").isEmpty());
}

}  // namespace
}  // namespace vusk::screens::home
