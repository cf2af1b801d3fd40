// The home page's small controls as QML: each file loads offscreen without a warning over its
// view-model, the TUN tile's row and switch ask the controller, the strip draws nothing for one
// app and two tiles for two, and a tile shows its letter, its placeholder and its logo.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QFont>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "core/controller_seams.h"
#include "panel_api/commerce/plan_list.h"
#include "screens/home/controls/panel_controls.h"
#include "screens/home/controls/recommended_apps.h"
#include "state/app_holders.h"
#include "state/global_app_state.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/settings_control.h"
#include "ui_kit/theme/skin.h"

#include "support/kit_plugin_import.h"

namespace vusk::screens::home {
namespace {

using test::visualChild;

// Builds the resource URL from a bare file name, so "TunTile" becomes
// qrc:/Vusk/Screens/Home/qml/TunTile.qml. The caller leaves out both folder and extension.
QUrl controlsUrl(const char* file) {
  return QUrl(QStringLiteral("qrc:/Vusk/Screens/Home/qml/%1.qml").arg(QLatin1String(file)));
}

// The parameter type upcasts each view-model to a plain QObject pointer before it is wrapped, so
// the same variant type reaches every QML property. The variant holds a bare pointer and owns
// nothing; the view-model has to outlive its use by the item.
QVariant controlsObj(QObject* o) { return QVariant::fromValue<QObject*>(o); }

using RecordingControl = test::RecordingSettingsControl;

class HomeControlsQml : public ::testing::Test {
 protected:
  // The global state is reached without the container, so a fresh container per test would not
  // undo what an earlier test left there.
  void SetUp() override {
    globalAppState().appState = AppState{};
    globalAppState().config = defaultConfig();
  }
  // Loads `url` in a window of its own, sized `size`, and lets it draw.
  QQuickItem* show(const QUrl& url, const QVariantMap& initial, QSize size = {360, 140}) {
    auto loaded = test::loadQml(engine, url, initial);
    // An expectation and not an assertion, because gtest's fatal assertions only compile in
    // functions that return void. A load problem is recorded and the item is still shown.
    EXPECT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join('\n').toStdString();
    auto* item = qobject_cast<QQuickItem*>(loaded.object.get());
    if (!item) return nullptr;
    // Ownership passes to the fixture here. The raw pointer that is returned stays valid until
    // TearDown, and setParentItem below sets only the visual parent, not an owner.
    held.push_back(std::move(loaded.object));
    item->setParentItem(window.contentItem());
    // Only the width is forced. The height stays the item's own, which is what the test of the TUN
    // tile measures.
    item->setWidth(size.width());
    window.resize(size);
    window.show();
    test::settle(50);
    return item;
  }
  // The items go while the window and the engine they were made with still stand; the settle
  // afterwards gives deferred deletions a turn of the event loop.
  void TearDown() override {
    held.clear();
    test::settle(20);
  }
  // Declared first and therefore destroyed last, after the items, the window and the engine.
  state::Container container;
  QQmlEngine engine;
  QQuickWindow window;
  std::vector<std::unique_ptr<QObject>> held;
};

// Loads each control in both looks, because a binding may be evaluated in one look only and its
// warning would go unseen in the other.
TEST_F(HomeControlsQml, EveryControlLoadsClean) {
  RecordingControl control;
  TunTileModel tun(container, control);
  NodeListOptionsModel options(container);
  // Two apps lift the strip over its threshold, and the blank second name brings in the tile that
  // has an icon in place of a letter.
  std::vector<board::RecommendedApp> apps{{"Mail", "", "https://mail.example"},
                                          {"  ", "", "https://blank.example"}};
  // A null fetcher means no logo is requested, and the opener only answers true, so no browser
  // starts.
  RecommendedAppsStripModel strip(
      container, nullptr, [&] { return apps; }, [](const QString&) { return true; });
  RecommendedAppTileModel tile({"Mail", "", "https://mail.example"}, nullptr,
                               [](const QString&) { return true; });
  for (bool dark : {true, false}) {
    ui::setDarkActive(dark);
    test::expectQmlLoadsClean(controlsUrl("TunTile"), {{"model", controlsObj(&tun)}});
    test::expectQmlLoadsClean(controlsUrl("NodeListOptionsMenu"),
                              {{"model", controlsObj(&options)}});
    test::expectQmlLoadsClean(controlsUrl("RecommendedAppsStrip"),
                              {{"model", controlsObj(&strip)}});
    test::expectQmlLoadsClean(controlsUrl("RecommendedAppTile"), {{"tile", controlsObj(&tile)}});
  }
  // The dark flag belongs to the process and SetUp does not reset it, so the loop's last value,
  // light, must not leak into the tests that follow.
  ui::setDarkActive(true);
}

TEST_F(HomeControlsQml, TunTileRowAndSwitchAskTheControllerAndTheSwitchFollowsTheHolder) {
  RecordingControl control;
  TunTileModel tun(container, control);
  QQuickItem* tile = show(controlsUrl("TunTile"), {{"model", controlsObj(&tun)}});
  ASSERT_NE(tile, nullptr);
  // The card itself is expected to take at least 30, which with the 10 above it makes 40.
  EXPECT_GE(tile->height(), 10 + 30) << "10 of space above the card";
  QQuickItem* row = visualChild(tile, "tunTileRow");
  QQuickItem* sw = visualChild(tile, "tunTileSwitch");
  ASSERT_NE(row, nullptr);
  ASSERT_NE(sw, nullptr);
  EXPECT_FALSE(sw->property("checked").toBool());
  EXPECT_DOUBLE_EQ(sw->scale(), 0.8);

  // A click needs window coordinates. mapToScene gives them with the parents' offsets counted in,
  // and for the switch below its 0.8 scale as well.
  const QPointF label = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
  QTest::mouseClick(&window, Qt::LeftButton, {}, label.toPoint());
  EXPECT_EQ(control.tunRequests, (std::vector<bool>{true}));
  EXPECT_FALSE(sw->property("checked").toBool()) << "the tile never changes its value itself";

  // Plays the controller's part: the click only recorded a request, and this commit is what moves
  // the switch. The callback gets the current settings as const and returns a changed copy.
  updateAppConfig(container, [](const Config& c) {
    Config next = c;
    next.patchClashConfig.tun.enable = true;
    return next;
  });
  EXPECT_TRUE(sw->property("checked").toBool());
  const QPointF knob = sw->mapToScene(QPointF(sw->width() / 2, sw->height() / 2));
  // The switch shows on now, so this click asks for the opposite and the recorded list grows from
  // {true} to {true, false}.
  QTest::mouseClick(&window, Qt::LeftButton, {}, knob.toPoint());
  EXPECT_EQ(control.tunRequests, (std::vector<bool>{true, false}));
  EXPECT_TRUE(sw->property("checked").toBool()) << "a flip waits for the holder too";
}

TEST_F(HomeControlsQml, OneAppDrawsNoStripAndTwoDrawTwoTiles) {
  std::vector<board::RecommendedApp> apps{{"Mail", "", "https://mail.example"}};
  QStringList opened;
  // The list is read through a reference to the local vector, so an app added later is seen the
  // next time the strip asks for it.
  RecommendedAppsStripModel strip(
      container, nullptr, [&] { return apps; },
      [&](const QString& link) {
        opened << link;
        return true;
      });
  QQuickItem* view =
      show(controlsUrl("RecommendedAppsStrip"), {{"model", controlsObj(&strip)}}, {400, 140});
  ASSERT_NE(view, nullptr);
  // With one app the strip must take no room in a layout, so the height is checked as well as the
  // visibility.
  EXPECT_EQ(view->implicitHeight(), 0);
  EXPECT_FALSE(view->isVisible());

  apps.push_back({"Notes", "", "https://notes.example"});
  // Adding to the vector notifies nobody. The status turning ready is what makes the strip read
  // its list again.
  container.holder(panel_api::panelStartupStatusProvider).set(board::InitializationStatus::ready);
  test::settle(50);
  // 96 for the strip itself and 8 of extra space, 104 in all.
  EXPECT_EQ(view->implicitHeight(), 96 + 8);
  EXPECT_TRUE(view->isVisible());
  QQuickItem* list = visualChild(view, "recommendedAppsList");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->property("count").toInt(), 2);
  EXPECT_EQ(list->x(), 10);
  EXPECT_EQ(list->property("spacing").toDouble(), 12);

  // A tap on the second tile opens its link.
  QQuickItem* names[2] = {};
  int found = 0;
  // A std::function, since the lambda has to call itself by name. It goes depth first, and the
  // bound on `found` keeps it inside the array of two; the exact number of tiles was already
  // checked through `count`.
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
    if (i->objectName() == QStringLiteral("appTileName") && found < 2) names[found++] = i;
    for (QQuickItem* c : i->childItems()) walk(c);
  };
  walk(list);
  ASSERT_EQ(found, 2);
  // Aims 4 below the top edge of the name and not at the circle, which shows that the text part of
  // a tile takes taps too.
  const QPointF at = names[1]->mapToScene(QPointF(names[1]->width() / 2, 4));
  QTest::mouseClick(&window, Qt::LeftButton, {}, at.toPoint());
  EXPECT_EQ(opened, QStringList{"https://notes.example"});
}

TEST_F(HomeControlsQml, ATileShowsItsLetterOrTheAppsIconForABlankName) {
  RecommendedAppTileModel named({"  telegram", "", "https://t.example"}, nullptr,
                                [](const QString&) { return true; });
  // Three spaces trim down to nothing, so this app has no letter to show.
  RecommendedAppTileModel blank({"   ", "", "https://b.example"}, nullptr,
                                [](const QString&) { return true; });
  QQuickItem* a = show(controlsUrl("RecommendedAppTile"), {{"tile", controlsObj(&named)}});
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->implicitWidth(), 76);
  QQuickItem* letter = visualChild(a, "appTileLetter");
  ASSERT_NE(letter, nullptr);
  EXPECT_TRUE(letter->isVisible());
  EXPECT_EQ(letter->property("text").toString(), QStringLiteral("T"));
  // The expected colour comes from the view-model, so the circle is checked to follow it and not a
  // number repeated here.
  EXPECT_EQ(visualChild(a, "appTileCircle")->property("color").value<QColor>(), named.avatarFill());
  EXPECT_FALSE(visualChild(a, "appTileLogo")->isVisible());
  // The name's text scale is held between 1.0 and 1.2.
  QQuickItem* name = visualChild(a, "appTileName");
  // The base size is 12. A scale of 0.8 is raised to 1.0 and gives 12, 1.1 passes through as 13.2,
  // and 2.0 is cut to 1.2 and gives 14.4. The tolerance of 0.6 is needed because QFont keeps pixel
  // sizes as whole numbers.
  for (auto [scale, size] : {std::pair{0.8, 12.0}, {1.1, 13.2}, {2.0, 14.4}}) {
    a->setProperty("textScale", scale);
    EXPECT_NEAR(name->property("font").value<QFont>().pixelSize(), size, 0.6) << scale;
  }

  QQuickItem* b = show(controlsUrl("RecommendedAppTile"), {{"tile", controlsObj(&blank)}});
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(visualChild(b, "appTileLetter")->isVisible());
  EXPECT_TRUE(visualChild(b, "appTileAppsIcon")->isVisible());
  EXPECT_EQ(visualChild(b, "appTileCircle")->property("color").value<QColor>(),
            tilePlaceholderColour(true));
}

TEST_F(HomeControlsQml, TheNodeListMenuListsItsEntriesAndAChoiceChangesTheSetting) {
  NodeListOptionsModel options(container);
  QQuickItem* button = show(controlsUrl("NodeListOptionsMenu"), {{"model", controlsObj(&options)}});
  ASSERT_NE(button, nullptr);
  QObject* menu = button->findChild<QObject*>("nodeListOptionsMenu");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->property("count").toInt(), 2);
  // Emits the button's signal directly, so no click position has to be worked out.
  QMetaObject::invokeMethod(button, "clicked");
  test::settle(50);
  EXPECT_TRUE(menu->property("visible").toBool());
  // The first entry is the latency sort: choosing it flips the setting, twice restores it.
  for (bool expected : {true, false}) {
    // The item is fetched anew on each pass through the menu's own itemAt, and the pointer stays
    // null if the call yields nothing.
    QQuickItem* first = nullptr;
    ASSERT_TRUE(
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, first), Q_ARG(int, 0)));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->objectName(), QStringLiteral("nodeListOption_0"));
    EXPECT_EQ(first->height(), 48);
    // Read before the choice, so it shows the old value: unchecked on the first pass, where true
    // is expected afterwards, and checked on the second.
    EXPECT_EQ(first->property("checked").toBool(), !expected);
    QMetaObject::invokeMethod(first, "triggered");
    test::settle(20);
    EXPECT_EQ(container.read(holders::appSettingProvider).nodeSortByDelay, expected);
  }
}

// The three controls together at both window sizes, in the shield skin's dark look and the stock
// light look (VUSK_VIEW_SHOTS names a folder for the pictures).
TEST_F(HomeControlsQml, TheControlsDrawAtBothWindowSizesInEachLook) {
  RecordingControl control;
  updateAppConfig(container, [](const Config& c) {
    Config next = c;
    next.patchClashConfig.tun.enable = true;
    return next;
  });
  TunTileModel tun(container, control);
  NodeListOptionsModel options(container);
  // The names cover a short one, one of several words, a blank one and one in Cyrillic, so the
  // pictures show how each fits its tile.
  std::vector<board::RecommendedApp> apps{{"Telegram", "", "https://t.example"},
                                          {"Mail Center Plus", "", "https://m.example"},
                                          {"   ", "", "https://b.example"},
                                          {"Документы", "", "https://d.example"}};
  RecommendedAppsStripModel strip(
      container, nullptr, [&] { return apps; }, [](const QString&) { return true; });
  // A small page that stacks the three controls as a layout would. The last item takes all spare
  // height and so keeps them at the top at either window size.
  const QByteArray qml = R"(
import QtQuick
import QtQuick.Layouts
import Vusk.UiKit
import Vusk.Screens.Home
Rectangle {
    id: scene
    required property QtObject tun
    required property QtObject options
    required property QtObject strip
    width: 400; height: 400
    color: Theme.homeBackground(Theme.drawsDark)
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8
        RowLayout {
            Layout.alignment: Qt.AlignRight
            NodeListOptionsMenu { model: scene.options }
        }
        TunTile { Layout.fillWidth: true; model: scene.tun }
        RecommendedAppsStrip { Layout.fillWidth: true; model: scene.strip }
        Item { Layout.fillHeight: true }
    }
}
)";
  for (const char* skin : {"shield", "classic"}) {
    // Compared as std::string, because comparing two const char pointers would compare addresses
    // and not text.
    const bool dark = std::string(skin) == "shield";
    ui::setBuildTimeSkinId(skin);
    ui::setDarkActive(dark);
    // The strip carries a dark flag of its own, apart from the theme's, so both are set before the
    // scene is built.
    strip.setDark(dark);
    auto loaded = test::loadQmlText(engine, qml,
                                    {{"tun", controlsObj(&tun)},
                                     {"options", controlsObj(&options)},
                                     {"strip", controlsObj(&strip)}});
    ASSERT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join('\n').toStdString();
    auto* item = qobject_cast<QQuickItem*>(loaded.object.get());
    ASSERT_NE(item, nullptr);
    item->setParentItem(window.contentItem());
    for (QSize size : test::kWindowSizes) {
      item->setSize(size);
      const QImage shot = test::grabAtSize(window, size);
      test::saveViewShot(shot, QStringLiteral("home-controls-%1").arg(QLatin1String(skin)));
    }
    // The old scene is dropped before the next skin loads; otherwise two scenes would lie on top
    // of each other in the shared window.
    loaded.object.reset();
    test::settle(20);
  }
  // Skin and look are both process-wide, so the values other tests start from are put back.
  ui::setBuildTimeSkinId(ui::kBuildTimeSkinId);
  ui::setDarkActive(true);
}

}  // namespace
}  // namespace vusk::screens::home
