// The shield bar pieces and the plain skin's controls as QML, driven by simulated taps: every
// file loads clean in light and dark, the mode bar in direct mode marks nothing and a tap on
// Rule (also the selected one) reports rule, the TUN segment asks for the opposite of what it
// shows, and a disabled connect bar shows a spinner and takes no tap.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QJSValue>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "core/controller_seams.h"
#include "screens/home/mode/outbound_mode.h"
#include "screens/home/page/home_qml_types.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/settings_control.h"
#include "support/test_language.h"
#include "ui_kit/theme/skin.h"

#include "support/kit_plugin_import.h"

namespace vusk::screens::home {
namespace {

using test::visualChild;

QUrl shieldBarUrl(const char* file) {
  return QUrl(QStringLiteral("qrc:/Vusk/Screens/Home/qml/%1.qml").arg(QLatin1String(file)));
}

// Stores the pointer as a plain QObject*, whatever the model's own class, so that one helper
// serves every object passed as an initial property.
QVariant shieldBarObj(QObject* o) { return QVariant::fromValue<QObject*>(o); }

using RecordingControl = test::RecordingSettingsControl;

class ShieldBarQml : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both calls come before any load: the types so that the QML files can resolve them, the
    // language so that their texts come out in English.
    useHomeQmlTypes();
    test::useTestLanguage("en");
  }
  // Load problems fail the test but don't stop it. Null comes back only when the root is no
  // QQuickItem, so callers assert on the result first. Only the width is set on the item; its
  // height stays its own, which lets a test check it.
  QQuickItem* show(const QUrl& url, const QVariantMap& initial, QSize size = {360, 80}) {
    auto loaded = test::loadQml(engine, url, initial);
    EXPECT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join('\n').toStdString();
    auto* item = qobject_cast<QQuickItem*>(loaded.object.get());
    if (!item) return nullptr;
    // The visual parent set next does not own the item, so it would be destroyed on return if held
    // didn't take it over.
    held.push_back(std::move(loaded.object));
    item->setParentItem(window.contentItem());
    item->setWidth(size.width());
    window.resize(size);
    window.show();
    // Gives the window time to appear and the layout to settle, since click works from the item's
    // position and size.
    test::settle(50);
    return item;
  }
  void click(QQuickItem* item) {
    // Takes the centre in scene coordinates, so a segment nested deep in a bar is hit where it is
    // drawn.
    const QPointF p = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, {}, p.toPoint());
    test::settle(10);
  }
  void TearDown() override {
    // The items go while engine and window still exist, so that the deletions they defer can be
    // run by the next line.
    held.clear();
    // Deferred deletions normally wait for an event loop to come round, and no such loop runs
    // here, so they are sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    test::resetTestLanguage();
    // Brightness is global as well, and the loading test ends in light; later tests start from
    // dark again.
    ui::setDarkActive(true);
  }
  // Declared first and so destroyed last: the window and the loaded objects must not outlive the
  // engine.
  QQmlEngine engine;
  QQuickWindow window;
  std::vector<std::unique_ptr<QObject>> held;
};

TEST_F(ShieldBarQml, EveryPieceLoadsClean) {
  RecordingControl control;
  HomeModeSegmentsModel segments(control);
  for (bool dark : {true, false}) {
    ui::setDarkActive(dark);
    test::expectQmlLoadsClean(shieldBarUrl("GlassSegment"), {{"selected", true}});
    test::expectQmlLoadsClean(shieldBarUrl("ShieldModeBar"),
                              {{"mode", "global"}, {"segments", shieldBarObj(&segments)}});
    test::expectQmlLoadsClean(shieldBarUrl("ShieldTunSegment"), {{"tunOn", true}});
    test::expectQmlLoadsClean(shieldBarUrl("ShieldNavItem"),
                              {{"icon", "home"}, {"label", "Home"}, {"selected", true}});
    test::expectQmlLoadsClean(shieldBarUrl("PlainCard"), {});
    test::expectQmlLoadsClean(shieldBarUrl("PlainConnectBar"), {{"isDisabled", true}});
  }
}

TEST_F(ShieldBarQml, DirectModeMarksNothingAndATapOnRuleReportsRule) {
  RecordingControl control;
  HomeModeSegmentsModel segments(control);
  QQuickItem* bar = show(shieldBarUrl("ShieldModeBar"),
                         {{"mode", "direct"}, {"segments", shieldBarObj(&segments)}});
  ASSERT_NE(bar, nullptr);
  QQuickItem* rule = visualChild(bar, "shieldModeSegment_rule");
  QQuickItem* global = visualChild(bar, "shieldModeSegment_global");
  QQuickItem* tun = visualChild(bar, "shieldModeSegment_tun");
  // Checked together before use, because visualChild gives null for a name it doesn't find and the
  // lines below read through the pointers.
  ASSERT_TRUE(rule && global && tun);
  EXPECT_FALSE(rule->property("selected").toBool());
  EXPECT_FALSE(global->property("selected").toBool());
  EXPECT_DOUBLE_EQ(rule->height(), 38);

  // The signal is declared in QML and has no C++ member to point to, so the spy has to find it by
  // its text signature.
  QSignalSpy select(bar, SIGNAL(select(QString)));
  click(rule);
  ASSERT_EQ(select.count(), 1);
  EXPECT_EQ(select.at(0).at(0).toString(), "rule");
  // The bar never changes the mode itself; once the owner does, Rule is marked, and a tap on
  // it reports rule again.
  EXPECT_FALSE(rule->property("selected").toBool());
  // The test plays the owner here: the mark follows the mode property, not the tap.
  bar->setProperty("mode", "rule");
  EXPECT_TRUE(rule->property("selected").toBool());
  click(rule);
  ASSERT_EQ(select.count(), 2);
  EXPECT_EQ(select.at(1).at(0).toString(), "rule");

  click(tun);
  // The bar was shown without tunOn, so it counts as off and the first tap asks for true. The
  // recorder doesn't change the bar; tunOn is set by hand before the second tap, which then asks
  // for false.
  EXPECT_EQ(control.tunRequests, std::vector<bool>{true});
  bar->setProperty("tunOn", true);
  EXPECT_TRUE(tun->property("selected").toBool());
  click(tun);
  EXPECT_EQ(control.tunRequests, (std::vector<bool>{true, false}));
}

TEST_F(ShieldBarQml, TheNavItemIsARoundButtonWithItsLabelAsTooltip) {
  QQuickItem* item = show(shieldBarUrl("ShieldNavItem"),
                          {{"icon", "home"}, {"selectedIcon", "person"}, {"label", "Home"}});
  ASSERT_NE(item, nullptr);
  EXPECT_DOUBLE_EQ(item->implicitWidth(), 52);
  // The radius scales with the height: 52 high gives 26, a full circle, and 26 high would give 13,
  // a circle again.
  EXPECT_DOUBLE_EQ(item->property("shapeRadius").toDouble(), 26 * item->height() / 52);
  QSignalSpy tapped(item, SIGNAL(tapped()));
  click(item);
  EXPECT_EQ(tapped.count(), 1);
  // The tap only reports; the item isn't selected by it, so the icon is still the idle one until
  // selected is set from outside.
  EXPECT_EQ(item->property("look").toMap().value("icon").toString(), "home");
  item->setProperty("selected", true);
  EXPECT_EQ(item->property("look").toMap().value("icon").toString(), "person");
}

TEST_F(ShieldBarQml, ADisabledConnectBarShowsASpinnerAndTakesNoTap) {
  QQuickItem* bar = show(shieldBarUrl("PlainConnectBar"), {{"isStarted", true}});
  ASSERT_NE(bar, nullptr);
  EXPECT_DOUBLE_EQ(bar->height(), 48);
  QSignalSpy pressed(bar, SIGNAL(pressed()));
  // This tap proves that a click does reach the bar, so the count staying at 1 after the disabled
  // tap below means that tap was refused and not that it missed.
  click(bar);
  EXPECT_EQ(pressed.count(), 1);
  EXPECT_EQ(bar->property("look").toMap().value("label").toString(), "Disconnect");
  QQuickItem* spinner = visualChild(bar, "plainConnectSpinner");
  QQuickItem* content = visualChild(bar, "plainConnectContent");
  ASSERT_TRUE(spinner && content);
  EXPECT_FALSE(spinner->isVisible());

  bar->setProperty("isDisabled", true);
  // Lets the change take effect before visibility is read and the bar is clicked.
  test::settle(10);
  EXPECT_TRUE(spinner->isVisible());
  EXPECT_FALSE(content->isVisible());
  click(bar);
  EXPECT_EQ(pressed.count(), 1);

  bar->setProperty("isDisabled", false);
  // isStarted is still true from the start, so the transition reads as connecting rather than
  // disconnecting.
  bar->setProperty("isTransitioning", true);
  EXPECT_EQ(bar->property("look").toMap().value("label").toString(),
            QString::fromUtf8("Connecting…"));
}

}  // namespace
}  // namespace vusk::screens::home
