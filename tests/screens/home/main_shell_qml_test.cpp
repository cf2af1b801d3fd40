// The main shell and its bars as QML: every file loads without a warning, the floating glass
// bar is 91 high with a control of at most 360 x 62 for four tabs, the keyboard takes the bar
// and the inset away, a press asks the model, a location that is no tab marks the first item,
// and with glass off the skin's bar shows and no glass item is in the tree.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>

#include "main_shell_navigation.h"
#include "screens/home/nav/shell_model.h"
#include "screens/home/nav/skin_bars.h"
#include "screens/home/page/home_qml_types.h"
#include "state/app_holders.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/test_language.h"
#include "ui_kit/skins/skin_components.h"
#include "ui_kit/theme/skin.h"
#include "ui_kit/theme/theme_singleton.h"

#include "support/kit_plugin_import.h"

namespace vusk::screens::home {
namespace {

using shelltest::RecordingNavigation;
using vusk::test::visualChild;

QUrl homeUrl(const QString& file) {
  return QUrl(QStringLiteral("qrc:/Vusk/Screens/Home/qml/%1.qml").arg(file));
}
QVariant obj(QObject* o) { return QVariant::fromValue<QObject*>(o); }

// Every item at or below `item` whose name passes `match`, visible ones only when asked.
void collect(QQuickItem* item, const std::function<bool(const QString&)>& match,
             std::vector<QQuickItem*>& out, bool visibleOnly) {
  if (!item || (visibleOnly && !item->isVisible())) return;
  if (match(item->objectName())) out.push_back(item);
  for (QQuickItem* child : item->childItems()) collect(child, match, out, visibleOnly);
}
std::vector<QQuickItem*> named(QQuickItem* root, const QString& prefix, bool visibleOnly = true) {
  std::vector<QQuickItem*> out;
  collect(
      root, [&](const QString& n) { return n.startsWith(prefix); }, out, visibleOnly);
  return out;
}
// A tab item's selected flag, through the loader a bar may keep it in.
bool tabSelected(QQuickItem* tab) {
  QVariant v = tab->property("selected");
  if (!v.isValid())
    if (auto* inner = tab->property("item").value<QQuickItem*>()) v = inner->property("selected");
  return v.toBool();
}

// The glass control's selected segment, and the centre of segment `index` in scene coordinates.
int controlSelected(QQuickItem* control) { return control->property("selectedIndex").toInt(); }
QPointF segmentCentre(QQuickItem* control, int index) {
  auto* motion = control->property("motion").value<QQuickItem*>();
  const double inset = motion->property("inset").toDouble();
  const double slot = motion->property("slotWidth").toDouble();
  return control->mapToScene(QPointF(4 + inset + (index + 0.5) * slot, control->height() / 2));
}

class MainShellQml : public ::testing::Test {
 protected:
  void SetUp() override {
    useHomeQmlTypes();
    vusk::test::useTestLanguage("en");
    ui::setBuildTimeSkinId("classic");
    ui::ThemeSingleton::refreshAll();
  }
  void TearDown() override {
    held.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    vusk::test::settle(20);
    ui::clearSkinComponents();
    ui::setBuildTimeSkinId(ui::kBuildTimeSkinId);
    ui::ThemeSingleton::refreshAll();
    vusk::test::resetTestLanguage();
  }
  QQuickItem* show(const QUrl& url, const QVariantMap& initial, QSize size = {900, 680}) {
    auto loaded = vusk::test::loadQml(engine, url, initial);
    EXPECT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join('\n').toStdString();
    auto* item = qobject_cast<QQuickItem*>(loaded.object.get());
    if (!item) return nullptr;
    held.push_back(std::move(loaded.object));
    item->setParentItem(window.contentItem());
    item->setSize(size);
    window.resize(size);
    window.show();
    vusk::test::settle(50);
    return item;
  }
  void clickAt(QPointF scenePoint) {
    QTest::mouseClick(&window, Qt::LeftButton, {}, scenePoint.toPoint());
    vusk::test::settle(20);
  }
  void click(QQuickItem* item) {
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
    vusk::test::settle(20);
  }
  std::unique_ptr<MainShellModel> makeShell() {
    return std::make_unique<MainShellModel>(
        MainShellParts{container, navigation, developerMode, glassMode});
  }
  void enableLogs() {
    AppSettingProps s = container.read(holders::appSettingProvider);
    s.logCapture = true;
    container.holder(holders::appSettingProvider).set(s);
    developerMode.set(true);
  }

  state::Container container;
  RecordingNavigation navigation;
  DeveloperModeNotifier developerMode{false};
  LiquidGlassModeNotifier glassMode{LiquidGlassMode::standard};
  QQmlEngine engine;
  QQuickWindow window;
  std::vector<std::unique_ptr<QObject>> held;
};

TEST_F(MainShellQml, EveryPieceLoadsClean) {
  const QVariantList tabs = tabsForQml(shellTabs(true));
  auto shell = makeShell();
  for (bool dark : {false, true}) {
    ui::setDarkActive(dark);
    ui::ThemeSingleton::refreshAll();
    for (const char* file : {"TabItemPill", "TabItemPlain"})
      vusk::test::expectQmlLoadsClean(homeUrl(QLatin1String(file)), {{"tab", tabs[0]}});
    vusk::test::expectQmlLoadsClean(homeUrl("BottomNavBar"), {{"logsEnabled", true}});
    for (const char* file : {"GlassScope", "GlassLayer", "GlassSurface", "GlassHighlight"})
      vusk::test::expectQmlLoadsClean(homeUrl(QLatin1String(file)));
    vusk::test::expectQmlLoadsClean(homeUrl("GlassTabBar"), {{"tabs", tabs}});
    vusk::test::expectQmlLoadsClean(homeUrl("GlassShellScaffold"), {{"navData", obj(shell.get())}});
    for (const char* file : {"NavBarAurora", "NavBarBrand", "NavBarClassic", "NavBarIos",
                             "NavBarOrb", "NavBarPlain", "NavBarShield"})
      vusk::test::expectQmlLoadsClean(homeUrl(QLatin1String(file)), {{"tabs", tabs}});
    for (LiquidGlassMode mode :
         {LiquidGlassMode::off, LiquidGlassMode::standard, LiquidGlassMode::ultra}) {
      glassMode.set(mode);
      vusk::test::expectQmlLoadsClean(homeUrl("MainShell"), {{"model", obj(shell.get())}});
    }
  }
  ui::setDarkActive(true);
}

TEST_F(MainShellQml, TheFloatingBarItsControlAndTheKeyboard) {
  enableLogs();
  auto shell = makeShell();
  QQuickItem* root = show(homeUrl("MainShell"), {{"model", obj(shell.get())}});
  ASSERT_TRUE(root);
  QQuickItem* bar = visualChild(root, "glassTabBar");
  ASSERT_TRUE(bar);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_DOUBLE_EQ(bar->height(), 91);
  EXPECT_DOUBLE_EQ(bar->y() + bar->height(), 680) << "along the bottom edge";
  QQuickItem* control = visualChild(root, "glassTabControl");
  ASSERT_TRUE(control);
  EXPECT_LE(control->width(), 360);
  EXPECT_DOUBLE_EQ(control->width(), 360) << "bounded, not the window's width";
  EXPECT_LE(control->height(), 62);
  EXPECT_EQ(control->property("count").toInt(), 4);
  EXPECT_TRUE(bar->property("glassOn").toBool()) << "the scope above turns the glass on";
  EXPECT_FALSE(named(control, "glassLayerShape", false).empty()) << "the track is a glass shape";
  EXPECT_DOUBLE_EQ(root->property("bottomInset").toDouble(), 83);
  QQuickItem* body = visualChild(root, "shellBody");
  ASSERT_TRUE(body);
  EXPECT_DOUBLE_EQ(body->height(), 680) << "the body runs under the bar";

  // Pressing Plans asks the model, which moves the router; the bar follows the location.
  clickAt(segmentCentre(control, 1));
  EXPECT_EQ(navigation.gone, (std::vector<QString>{QStringLiteral("/plans")}));
  EXPECT_EQ(controlSelected(control), 1);

  // The on-screen keyboard: no bar and no inset, at once.
  root->setProperty("keyboardInset", 280);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_DOUBLE_EQ(root->property("bottomInset").toDouble(), 0);
  root->setProperty("keyboardInset", 0);
  EXPECT_TRUE(bar->isVisible());
  EXPECT_DOUBLE_EQ(root->property("bottomInset").toDouble(), 83);
}

TEST_F(MainShellQml, FiveTabsTakeTheWholeWidthAndNoTabMarksTheFirst) {
  QVariantList tabs = tabsForQml(shellTabs(true));
  tabs << tabs[0];
  QQuickItem* bar = show(homeUrl("GlassTabBar"), {{"tabs", tabs}, {"selectedIndex", -1}});
  ASSERT_TRUE(bar);
  QQuickItem* control = visualChild(bar, "glassTabControl");
  EXPECT_DOUBLE_EQ(control->width(), 900 - 42);
  EXPECT_EQ(controlSelected(control), 0) << "index -1 marks the first item";
  EXPECT_FALSE(bar->property("glassOn").toBool()) << "no scope above: no glass";
}

// On the first tab every tile still knows its own place: each pill box covers only its tile
// (a pill box that took every tile for the first hid every label but the first's).
TEST_F(MainShellQml, EachTileOfTheFloatingBarKeepsItsIndex) {
  auto shell = makeShell();
  QQuickItem* root = show(homeUrl("MainShell"), {{"model", obj(shell.get())}});
  ASSERT_TRUE(root);
  QQuickItem* labels = visualChild(root, "segmentedLabels");
  ASSERT_TRUE(labels);
  const auto boxes = named(labels, "tilePill", false);
  ASSERT_EQ(boxes.size(), 3u);
  std::vector<int> indices;
  for (QQuickItem* box : boxes) indices.push_back(box->property("index").toInt());
  std::sort(indices.begin(), indices.end());
  EXPECT_EQ(indices, (std::vector<int>{0, 1, 2}));
}

TEST_F(MainShellQml, UltraAndOffPickTheScopeOrThePlainFrame) {
  glassMode.set(LiquidGlassMode::ultra);
  auto shell = makeShell();
  QQuickItem* root = show(homeUrl("MainShell"), {{"model", obj(shell.get())}});
  ASSERT_TRUE(root);
  QQuickItem* scope = visualChild(root, "glassScope");
  ASSERT_TRUE(scope);
  EXPECT_EQ(scope->property("quality").toString(), QStringLiteral("ultra"));

  // Glass off: the plain frame with the skin's bar (here the classic one), no glass at all.
  glassMode.set(LiquidGlassMode::off);
  vusk::test::settle(30);
  EXPECT_TRUE(named(root, "glass", false).empty()) << "no glass item is left in the tree";
  QQuickItem* frame = visualChild(root, "plainShellFrame");
  ASSERT_TRUE(frame);
  QQuickItem* bar = visualChild(root, "bottomNavBar");
  ASSERT_TRUE(bar) << "the classic skin's bar";
  EXPECT_EQ(named(bar, "navTab_").size(), 3u);
  EXPECT_DOUBLE_EQ(bar->mapToItem(root, QPointF(0, bar->height())).y(), 680);
  EXPECT_DOUBLE_EQ(root->property("bottomInset").toDouble(), bar->height());
  click(visualChild(bar, "navTab_2"));
  EXPECT_EQ(navigation.gone, (std::vector<QString>{QStringLiteral("/mine")}));
  EXPECT_TRUE(tabSelected(visualChild(bar, "navTab_2")));
}

TEST_F(MainShellQml, TheBodyIsPlacedIntoTheFrame) {
  auto shell = makeShell();
  auto loaded = vusk::test::loadQmlText(engine, R"(
import QtQuick
import Vusk.Screens.Home
Item {
    id: page
    required property QtObject shellModel
    width: 400; height: 820
    Item { id: branches; objectName: "branches"; anchors.fill: parent }
    MainShell { anchors.fill: parent; model: page.shellModel; body: branches }
}
)",
                                        {{"shellModel", obj(shell.get())}});
  ASSERT_TRUE(loaded.object) << loaded.problems.join('\n').toStdString();
  EXPECT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join('\n').toStdString();
  auto* root = qobject_cast<QQuickItem*>(loaded.object.get());
  QQuickItem* branches = visualChild(root, "branches");
  ASSERT_TRUE(branches);
  EXPECT_EQ(branches->parentItem()->objectName(), QStringLiteral("shellBody"));
  EXPECT_DOUBLE_EQ(branches->height(), 820);
  held.push_back(std::move(loaded.object));
}

// Each skin's bar as the plain frame shows it: four items with logs, three without, the first
// one marked for a location of no tab, and a press reporting its index.
TEST_F(MainShellQml, EverySkinBarShowsTheTabs) {
  registerSkinNavigationBars();
  glassMode.set(LiquidGlassMode::off);
  for (const ui::Skin* skin : ui::builtInSkins()) {
    SCOPED_TRACE(std::string(skin->id));
    ui::setBuildTimeSkinId(skin->id);
    ui::ThemeSingleton::refreshAll();
    for (bool logs : {false, true}) {
      AppSettingProps s = container.read(holders::appSettingProvider);
      s.logCapture = logs;
      container.holder(holders::appSettingProvider).set(s);
      developerMode.set(logs);
      auto shell = makeShell();
      QQuickItem* root = show(homeUrl("MainShell"), {{"model", obj(shell.get())}}, {400, 820});
      ASSERT_TRUE(root);
      QQuickItem* barSlot = visualChild(root, "skinNavigationBar");
      ASSERT_TRUE(barSlot);
      const auto items = named(barSlot, "navTab_");
      EXPECT_EQ(items.size(), logs ? 4u : 3u);
      EXPECT_TRUE(named(root, "glass", false).empty());
      QQuickItem* bar = barSlot->property("item").value<QQuickItem*>();
      ASSERT_TRUE(bar);
      EXPECT_DOUBLE_EQ(bar->mapToItem(root, QPointF(0, bar->height())).y(), 820);
      EXPECT_GT(bar->height(), 40);
      click(visualChild(bar, "navTab_1"));
      EXPECT_EQ(navigation.gone.back(), QStringLiteral("/plans"));
      EXPECT_TRUE(tabSelected(visualChild(bar, "navTab_1")));
      // A stale bar's -1 marks the first item.
      bar->setProperty("currentIndex", -1);
      EXPECT_TRUE(tabSelected(visualChild(bar, "navTab_0")));
      EXPECT_FALSE(tabSelected(visualChild(bar, "navTab_1")));
      navigation.moveTo(QStringLiteral("/"));
      held.clear();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
}

// A skin bar's tab too narrow for its label ends it in an ellipsis and, hovered, shows it whole
// in its tooltip; a label that fits has none.
TEST_F(MainShellQml, ACutTabLabelShowsWholeInItsTooltip) {
  QQuickItem* pill =
      show(homeUrl("TabItemPill"),
           {{"tab", QVariantMap{{"icon", "home"}, {"label", "A label far too long"}}}}, {60, 60});
  ASSERT_TRUE(pill);
  QTest::mouseMove(&window, QPoint(30, 30));
  vusk::test::waitUntil([&] { return pill->property("showsTooltip").toBool(); }, 1000);
  EXPECT_TRUE(visualChild(pill, "tabItemLabel")->property("truncated").toBool());
  EXPECT_TRUE(pill->property("showsTooltip").toBool());
  pill->setProperty("tab", QVariantMap{{"icon", "home"}, {"label", "Home"}});
  vusk::test::settle(20);
  EXPECT_FALSE(pill->property("showsTooltip").toBool());
  held.clear();

  // The classic bar: three destinations in 210 px leave "User Center" too little room.
  QQuickItem* bar = show(homeUrl("BottomNavBar"), {}, {210, 72});
  ASSERT_TRUE(bar);
  QQuickItem* centre = visualChild(bar, "navTab_2");
  QQuickItem* home = visualChild(bar, "navTab_0");
  ASSERT_TRUE(centre && home);
  QTest::mouseMove(&window, home->mapToScene({home->width() / 2, 50}).toPoint());
  vusk::test::settle(50);
  EXPECT_FALSE(home->property("showsTooltip").toBool());
  QTest::mouseMove(&window, centre->mapToScene({centre->width() / 2, 50}).toPoint());
  vusk::test::waitUntil([&] { return centre->property("showsTooltip").toBool(); }, 1000);
  EXPECT_TRUE(centre->property("showsTooltip").toBool());
}

}  // namespace
}  // namespace vusk::screens::home
