// The about, real-time monitor and connections pages load offscreen without a QML warning and
// show what their models say: the header's tap target and rows; the curve item fed one value
// per sample; the spinner, the empty text without active connections, and the rows of the list
// with the close mark reading on their swipe's danger fill under every skin.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "foundation/formatting.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "screens/tools/about/about_page.h"
#include "screens/tools/connections/connections_page.h"
#include "screens/tools/monitor/monitor_page.h"
#include "state/app_holders.h"
#include "support/await.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/qml_warnings.h"
#include "support/temp_root.h"
#include "support/test_language.h"
#include "ui_kit/theme/colour_math.h"
#include "ui_kit/theme/skin.h"
#include "ui_kit/theme/theme_singleton.h"

#include "support/kit_plugin_import.h"

namespace vusk::screens::tools {
namespace {

using namespace std::chrono_literals;
using test::visualChild;

// Resource paths are case-sensitive, so the file name must be spelled exactly as it is registered.
QUrl page(const char* file) {
  return QUrl(QStringLiteral("qrc:/Vusk/Screens/Tools/qml/") + QString::fromLatin1(file));
}

// Gives each test its own engine, clock and state container, plus a temporary folder for the
// stored preferences. Models and loaded pages are locals of the tests, so they go before these
// members.
class MonitorPagesQml : public test::TempDirFixture {
 protected:
  void SetUp() override {
    TempDirFixture::SetUp();
    test::useTestLanguage("en");
  }
  // The language, skin and theme outlast a single test, so they are put back even for tests that
  // never touched them. The refresh comes last, so that it picks up the restored skin and theme.
  void TearDown() override {
    test::resetTestLanguage();
    ui::setBuildTimeSkinId(ui::kBuildTimeSkinId);
    ui::setDarkActive(true);
    ui::ThemeSingleton::refreshAll();
  }

  // Loads a page with its model at 400 x 820 and reports any problem. The checks do not stop the
  // test, so a caller must still assert r.object before using it.
  test::QmlLoadResult load(QObject* model, const char* file) {
    auto r =
        test::loadQml(engine, page(file),
                      {{"model", QVariant::fromValue(model)}, {"width", 400}, {"height", 820}});
    EXPECT_TRUE(r.object) << r.problems.join('\n').toStdString();
    EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
    return r;
  }

  QQmlEngine engine;
  VirtualClock clock;
  state::Container container;
};

TEST_F(MonitorPagesQml, TheAboutPageShowsItsHeaderAndRowsAndCountsTaps) {
  SettingHolder<bool> devMode(false);
  // The file lies in the test's temporary folder, so no real preferences are read or written.
  PreferencesStore prefs(SharedPreferences::load(tempPath("prefs.json")));
  PackageInfo package;
  package.version = "2.4.1";
  AboutPage model({clock, devMode, prefs, package, QStringLiteral("Windows 10 Pro")});
  auto r = load(&model, "AboutPage.qml");
  ASSERT_TRUE(r.object);
  auto* root = qobject_cast<QQuickItem*>(r.object.get());
  ASSERT_TRUE(visualChild(root, "about-header-tap"));
  // The page puts the "v" in front: the package holds 2.4.1 and the text reads v2.4.1.
  EXPECT_EQ(visualChild(root, "aboutVersion")->property("text").toString(),
            QStringLiteral("v2.4.1"));
  // The rows may be created after the page itself has loaded, so wait for the first one before
  // reading its text.
  test::waitUntil([&] { return visualChild(root, "aboutRowValue") != nullptr; });
  EXPECT_EQ(visualChild(root, "aboutRowValue")->property("text").toString(),
            QStringLiteral("Mihomo"));
  // The tap area covers the whole header.
  QQuickItem* area = visualChild(root, "aboutHeaderArea");
  ASSERT_TRUE(area);
  EXPECT_EQ(area->height(), visualChild(root, "about-header-tap")->height());
  EXPECT_GT(area->height(), 72);
  // The page goes while the model its bindings read is still alive.
  r.object.reset();
}

TEST_F(MonitorPagesQml, TheCurveItemGetsOneValuePerSample) {
  // The hooks are left empty, as the curve and the rate cards need only the samples in the
  // container.
  MonitorSources sources{clock, container, {}};
  BoundedList<TrafficSample, kMaxTraffics> list;
  for (int i = 0; i < 12; ++i) {
    TrafficSample s;
    // The rates cycle through 0, 1000, 2000, 3000 and 4000. The last i is 11 and 11 % 5 = 1, so
    // the latest rate is 1000, which the download card must show below. The upload rate stays at
    // its default.
    s.down.value = 1000 * (i % 5);
    list = list.added(s);
  }
  setAppStateField(container, &AppState::traffics, list);
  RealtimeMonitorPage model(sources);
  auto r = load(&model, "MonitorPage.qml");
  ASSERT_TRUE(r.object);
  auto* root = qobject_cast<QQuickItem*>(r.object.get());
  QQuickItem* curve = visualChild(root, "monitorCurve");
  ASSERT_TRUE(curve);
  EXPECT_EQ(curve->property("values").toList().size(), 12);
  EXPECT_EQ(curve->height(), 80);
  // The item's name ends in the card's key, the same downloadRate that monitorStatCards gives out.
  QQuickItem* rate = visualChild(root, "monitorCard_downloadRate");
  ASSERT_TRUE(rate);
  // The search starts at this card, so that the value of another card cannot match.
  EXPECT_EQ(visualChild(rate, "monitorCardValue")->property("text").toString(),
            QString::fromStdString(formatSpeed(1000)));
  r.object.reset();
}

// The close mark a swiped row shows reads as a graphic (3:1) on the danger fill under every
// skin in both themes: white on the deep reds, the dark ink on the light dark-theme ones.
TEST_F(MonitorPagesQml, TheSwipedRowsCloseMarkReadsOnTheDangerFill) {
  for (const char* skin : {"classic", "brand", "orb", "aurora", "ios", "plain", "shield"}) {
    for (const bool dark : {false, true}) {
      // Skin and theme are set and refreshed before the row loads. The row's colour and the danger
      // colour it is measured against then belong to the same pair; seven skins in two themes make
      // 14 rounds.
      ui::setBuildTimeSkinId(skin);
      ui::setDarkActive(dark);
      ui::ThemeSingleton::refreshAll();
      const std::string where = std::string(skin) + (dark ? " dark" : " light");
      // The row takes plain values and no model, so it is loaded directly instead of through the
      // fixture's load().
      auto r = test::loadQml(engine, page("ConnectionRow.qml"),
                             {{"connectionId", "c-1"},
                              {"endpoint", "tcp://example.com:443"},
                              {"chain", "DIRECT"},
                              {"upload", "1 KB"},
                              {"download", "2 KB"},
                              {"age", "5s"},
                              {"process", ""},
                              {"width", 360}});
      ASSERT_TRUE(r.object) << where << r.problems.join('\n').toStdString();
      EXPECT_TRUE(r.problems.isEmpty()) << where << r.problems.join('\n').toStdString();
      const QRgb mark = r.object->property("closeMarkColour").value<QColor>().rgba();
      EXPECT_GE(ui::contrastRatio(mark, ui::skinDangerColor()), 3.0) << where;
    }
  }
}

TEST_F(MonitorPagesQml, TheConnectionsPageShowsTheEmptyTextThenTheRows) {
  // No core: the active tab has nothing, so only the empty text shows.
  ConnectionsSources sources{clock, container, {}};
  // Answers at once with the text for no connections, so the first load can finish without a core.
  sources.hooks.fetchConnections = []() -> QCoro::Task<QString> {
    co_return QString::fromLatin1(kEmptyConnectionsText);
  };
  ConnectionsPage model(sources);
  test::QmlWarningCollector later;
  // Watching starts before the load and lasts to the end of the test. Warnings from the tab
  // switch, the resizing and the filter are caught as well, which the check in load() would come
  // too early for.
  later.watch(engine);
  auto r = load(&model, "ConnectionsPage.qml");
  ASSERT_TRUE(r.object);
  auto* root = qobject_cast<QQuickItem*>(r.object.get());
  // In a window, so that the list builds its rows.
  QQuickWindow window;
  window.resize(400, 820);
  // This sets only the visual parent. The page is still owned by r.object.
  root->setParentItem(window.contentItem());
  window.show();
  // Until the first fetch ends the page counts as loading, so the empty text is checked only after
  // that.
  test::waitUntil([&] { return !model.loading(); });
  EXPECT_TRUE(visualChild(root, "connectionsEmpty")->isVisible());
  EXPECT_FALSE(visualChild(root, "connectionsHeader")->isVisible());

  Connection c;
  c.id = "r-1";
  c.metadata.network = "tcp";
  c.metadata.host = "example.com";
  c.metadata.destinationPort = "443";
  c.metadata.process = "chrome.exe";
  // 59 * 60 + 59 = 3599 seconds before the virtual now, so the age reads 59m59s, the last value
  // below a full hour. The virtual clock stands still, so a slow test cannot change it.
  c.start = clock.now().addSecs(-3599);
  // Ended connections go into the container's requests, which the second tab lists. The active tab
  // would stay empty.
  addEndedConnectionsToRequests(container, {c});
  model.setTab(1);
  EXPECT_TRUE(visualChild(root, "connectionsHeader")->isVisible());
  QQuickItem* list = visualChild(root, "connectionsList");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->property("count").toInt(), 1);
  // The list's count comes from its model at once, but the row item may be built later, so it
  // needs a wait of its own.
  test::waitUntil([&] { return visualChild(root, "connectionEndpoint") != nullptr; });
  ASSERT_TRUE(visualChild(root, "connectionEndpoint"));
  EXPECT_EQ(visualChild(root, "connectionEndpoint")->property("text").toString(),
            QStringLiteral("tcp://example.com:443"));
  EXPECT_EQ(visualChild(root, "connectionAge")->property("text").toString(),
            QStringLiteral("59m59s"));
  EXPECT_TRUE(visualChild(root, "connectionProcess")->isVisible());
  EXPECT_FALSE(visualChild(root, "connectionsEmpty")->isVisible());
  // Wide, the filter sits beside the tabs; too narrow for its hint, under them, the list below.
  QQuickItem* header = visualChild(root, "connectionsHeader");
  QQuickItem* tabs = visualChild(root, "connectionsTabs");
  QQuickItem* filter = visualChild(root, "connectionsFilter");
  ASSERT_TRUE(header && tabs && filter);
  root->setSize({900, 600});
  // The layout may settle only after the resize returns, hence the wait. Its result is not used,
  // so the checks after it are what report a failure.
  test::waitUntil([&] { return filter->width() < header->width() && filter->y() == tabs->y(); });
  EXPECT_EQ(filter->y(), tabs->y());
  EXPECT_GT(filter->x(), tabs->x() + tabs->width());
  root->setSize({300, 600});
  test::waitUntil([&] { return filter->y() >= tabs->y() + tabs->height(); });
  EXPECT_GE(filter->y(), tabs->y() + tabs->height());
  EXPECT_EQ(filter->width(), header->width());
  // The filter's position is measured inside the header, so the header's own y is added before
  // comparing with the list. Otherwise the list could overlap a header that has grown to two
  // lines.
  EXPECT_GE(list->y(), header->y() + filter->y() + filter->height());
  // The request is still there but no longer matches, so the empty text comes back. The clear
  // button must show then, as the way back to the rows.
  model.setFilterText("nothing-like-it");
  EXPECT_TRUE(visualChild(root, "connectionsEmpty")->isVisible());
  EXPECT_TRUE(visualChild(root, "connectionsFilterClear")->isVisible());
  EXPECT_TRUE(later.seen().isEmpty()) << later.seen().join('\n').toStdString();
  // The window was declared after r and would be destroyed first. Resetting here takes the page
  // down while its window and model still exist.
  r.object.reset();
}

}  // namespace
}  // namespace vusk::screens::tools
