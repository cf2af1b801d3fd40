// The node badges and the two routing rows: the rows' texts (label or process name, the gone
// target's notice, the default route), and each view loading offscreen without a warning and
// answering its taps with its signal.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/test_language.h"
#include "ui_kit/controls/node_setting_rows.h"

#include "support/kit_plugin_import.h"

namespace vusk::ui {
namespace {

using test::kitControlUrl;

const QString kGone = QStringLiteral(
    "This outbound no longer exists (renamed or removed by a subscription update) — rule "
    "inactive, tap to re-pick");

TEST(NodeSettingRows, RuleRowTexts) {
  test::useTestLanguage("en");
  // With an empty label the process name becomes the title, and the subtitle holds the target
  // alone so the name is not shown twice.
  EXPECT_EQ(appRoutingRuleRowText("chrome.exe", "", "Proxy", false),
            (AppRoutingRuleRowText{"chrome.exe", "Proxy", 2, false}));
  EXPECT_EQ(appRoutingRuleRowText("chrome.exe", "Browser", "DIRECT", false),
            (AppRoutingRuleRowText{"Browser", "DIRECT · chrome.exe", 2, false}));
  // For a gone target the notice takes the place of the process name in the subtitle, the third
  // value rises from 2 to 4 and the flag turns true.
  EXPECT_EQ(appRoutingRuleRowText("chrome.exe", "Browser", "Old group", true),
            (AppRoutingRuleRowText{"Browser", "Old group · " + kGone, 4, true}));
  EXPECT_EQ(routeSelectorValue(""), QStringLiteral("Default route"));
  EXPECT_EQ(routeSelectorValue("Line 2"), QStringLiteral("Line 2"));
  // The checks above are EXPECTs, which do not leave the test, so the language is reset even when
  // one of them fails.
  test::resetTestLanguage();
}

class NodeViewsQml : public ::testing::Test {
 protected:
  void SetUp() override {
    test::useTestLanguage("en");
    engine.addImportPath(QStringLiteral("qrc:/"));
  }
  void TearDown() override {
    // The views go first, while the window and engine they use still exist; the event loop then
    // gets a moment before the language is reset.
    held.clear();
    test::settle(20);
    test::resetTestLanguage();
  }
  // Returns null when the load fails or the root is not an item, so callers assert on it. The
  // pointer stays valid only until held is cleared; a mere warning fails the test but still
  // returns the view.
  QQuickItem* show(const char* file, const QVariantMap& initial, QSize size = {360, 80}) {
    auto loaded = test::loadQml(engine, kitControlUrl(QString::fromLatin1(file)), initial);
    EXPECT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join('\n').toStdString();
    auto* item = qobject_cast<QQuickItem*>(loaded.object.get());
    if (!item) return nullptr;
    held.push_back(std::move(loaded.object));
    // This sets the visual parent only: the object is still owned by held, not by the window.
    item->setParentItem(window.contentItem());
    item->setWidth(size.width());
    item->setHeight(size.height());
    window.resize(size);
    window.show();
    test::settle(30);
    return item;
  }
  static QString textOf(QQuickItem* root, const char* name) {
    QQuickItem* t = test::visualChild(root, QString::fromLatin1(name));
    // A missing item yields a text no row shows, so the comparison fails with a readable message
    // instead of a null access, and differs from an item whose text is empty.
    return t ? t->property("text").toString() : QStringLiteral("<missing>");
  }
  QQmlEngine engine;
  QQuickWindow window;
  // Declared after the engine and the window, so it is destroyed before both.
  std::vector<std::unique_ptr<QObject>> held;
};

TEST_F(NodeViewsQml, RuleRowShowsItsTextsAndActions) {
  QQuickItem* row = show("AppRoutingRuleRow", {{"processName", "chrome.exe"},
                                               {"label", "Browser"},
                                               {"target", "Old group"},
                                               {"targetGone", true}});
  ASSERT_TRUE(row);
  EXPECT_EQ(textOf(row, "appRoutingRuleTitle"), QStringLiteral("Browser"));
  EXPECT_EQ(textOf(row, "appRoutingRuleSubtitle"), "Old group · " + kGone);
  // The signal is declared in QML and has no C++ member to point to, so the spy needs the string
  // form.
  QSignalSpy picked(row, SIGNAL(picked()));
  QSignalSpy deleted(row, SIGNAL(deleted()));
  QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(100, 40));
  // The row is 360 wide, so x = 335 lies 25 from its right edge, on the delete button. One count
  // on each spy shows that deleting does not also pick.
  QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(335, 40));
  EXPECT_EQ(picked.count(), 1);
  EXPECT_EQ(deleted.count(), 1);
}

TEST_F(NodeViewsQml, RouteRowHidesWithoutLines) {
  QQuickItem* none = show("RouteSelectorRow", {{"hasLines", false}});
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->isVisible());
  // Hiding alone would leave a gap in a layout that goes by implicit height, so the height must be
  // 0 as well.
  EXPECT_EQ(none->implicitHeight(), 0);
  // Destroys the hidden row, so none must not be used from here on.
  held.clear();
  QQuickItem* row = show("RouteSelectorRow", {{"hasLines", true}});
  ASSERT_TRUE(row);
  EXPECT_EQ(textOf(row, "routeSelectorTitle"), QStringLiteral("Route"));
  EXPECT_EQ(textOf(row, "routeSelectorValue"), QStringLiteral("Default route"));
  // Set after loading, so the text has to follow the property and not just its initial value.
  row->setProperty("chosenLine", QStringLiteral("Line 2"));
  EXPECT_EQ(textOf(row, "routeSelectorValue"), QStringLiteral("Line 2"));
  QSignalSpy tapped(row, SIGNAL(tapped()));
  QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(100, 26));
  EXPECT_EQ(tapped.count(), 1);
}

TEST_F(NodeViewsQml, BadgesLoadCleanAndTheStarToggles) {
  QQuickItem* star = show("NodeFavoriteStar", {{"favorite", true}, {"size", 20}}, {20, 20});
  ASSERT_TRUE(star);
  QSignalSpy toggled(star, SIGNAL(toggled()));
  QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(toggled.count(), 1);
  QQuickItem* marker = show("NodePinnedMarker", {{"shown", false}}, {20, 20});
  ASSERT_TRUE(marker);
  EXPECT_FALSE(marker->isVisible());
  marker->setProperty("shown", true);
  // The same object is switched on after loading, which shows that visibility follows the property
  // both ways.
  EXPECT_TRUE(marker->isVisible());
  EXPECT_EQ(marker->implicitWidth(), 18);
  QQuickItem* desc = show("NodeDescRow", {{"text", "Selector(HK 01)"}}, {120, 20});
  ASSERT_TRUE(desc);
  EXPECT_EQ(desc->property("text").toString(), QStringLiteral("Selector(HK 01)"));
}

}  // namespace
}  // namespace vusk::ui
