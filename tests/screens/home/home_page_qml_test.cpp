// The home page loads offscreen without a warning, draws at both window sizes in both
// brightnesses with nothing outside the window, shows its slots' pieces, opens its TUN panel
// from the header and wakes the renderer on a press.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/clock.h"
#include "foundation/state/state_container.h"
#include "foundation/toasts.h"
#include "panel_api/screen_actions/home_connect.h"
#include "screens/home/page/home_page_model.h"
#include "screens/home/page/home_qml_types.h"
#include "state/app_holders.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/screen_teardown.h"
#include "ui_kit/theme/skin.h"
#include "ui_kit/theme/theme_singleton.h"

Q_IMPORT_QML_PLUGIN(Vusk_UiKitPlugin)

namespace vusk::screens::home {
namespace {

using test::visualChild;

struct QuietNotices final : panel_api::NoticesSource {
  panel_api::NoticesSnapshot noticesState() override { return {}; }
  QCoro::Task<void> refreshNotices(bool) override { co_return; }
};

struct FixedSources final : HomePageSources {
  QString displayedNodeName() override { return QStringLiteral("Tokyo 01"); }
  std::optional<QString> chosenNodeLine() override { return std::nullopt; }
  bool nodeLinesOffered() override { return false; }
  bool noticesVisible() override { return true; }
  state::Subscription watch(std::function<void()>) override { return {}; }
};

// The page in a window the way the shell shows it, with a banner in the notice slot.
const QByteArray kScene = R"(import QtQuick
import QtQuick.Window
import Vusk.UiKit
import Vusk.Screens.Home
Window {
  id: win
  required property QtObject model
  visible: true
  width: 900
  height: 680
  HomePage {
    objectName: "page"
    anchors.fill: parent
    model: win.model
    noticeBanner: Rectangle { objectName: "bannerInSlot"; height: 40; color: "#3366CC" }
  }
})";

class HomePageQmlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    useHomeQmlTypes();
    skinBefore_ = std::string(ui::buildTimeSkinId());
    darkBefore_ = ui::isDarkActive();
    model = std::make_unique<HomePageModel>(
        HomePageModel::Parts{.notices = notices, .navigator = navigator, .sources = sources});
    model->setUp({.container = &container, .clock = &clock, .afterFrame = &frames});
  }
  void TearDown() override {
    model->tearDown();
    ui::setBuildTimeSkinId(skinBefore_);
    ui::setDarkActive(darkBefore_);
    ui::ThemeSingleton::refreshAll();
  }
  QQuickWindow* load(QQmlEngine& engine, test::QmlLoadResult& r) {
    engine.addImportPath(QStringLiteral("qrc:/"));
    r = test::loadQmlText(engine, kScene, {{"model", QVariant::fromValue<QObject*>(model.get())}});
    EXPECT_TRUE(r.object) << r.problems.join('\n').toStdString();
    EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
    return qobject_cast<QQuickWindow*>(r.object.get());
  }
  void connect() {
    setAppStateField(container, &AppState::runTime, std::optional<std::int64_t>(307'000));
    updateRuntimeState(container, [](const AppState& s) {
      AppState next = s;
      next.traffics = next.traffics.added({.time = 1, .up = {2048}, .down = {5 * 1024 * 1024}});
      return next;
    });
  }

  state::Container container;
  VirtualClock clock;
  test::ManualAfterFrame frames;
  GlobalNavigator navigator;
  QuietNotices notices;
  FixedSources sources;
  std::unique_ptr<HomePageModel> model;

 private:
  std::string skinBefore_;
  bool darkBefore_ = false;
};

TEST_F(HomePageQmlTest, ThePageFileLoadsCleanOnItsOwn) {
  test::expectQmlLoadsClean(QUrl(QStringLiteral("qrc:/Vusk/Screens/Home/qml/HomePage.qml")),
                            {{"model", QVariant::fromValue<QObject*>(model.get())}});
}

TEST_F(HomePageQmlTest, DrawsEveryPartInsideTheWindowAtBothSizesAndBrightnesses) {
  for (const char* skin : {"shield", "classic", "plain"}) {
    for (const bool dark : {false, true}) {
      ui::setBuildTimeSkinId(skin);
      ui::setDarkActive(dark);
      ui::ThemeSingleton::refreshAll();
      for (const bool connected : {false, true}) {
        if (connected)
          connect();
        else
          setAppStateField(container, &AppState::runTime, std::optional<std::int64_t>());
        QQmlEngine engine;
        test::QmlLoadResult r;
        QQuickWindow* window = load(engine, r);
        ASSERT_TRUE(window);
        for (const QSize size : test::kWindowSizes) {
          setAppStateField(
              container, &AppState::viewSize,
              ViewSize{.width = double(size.width()), .height = double(size.height())});
          const QImage picture = test::grabAtSize(*window, size);
          std::vector<const char*> parts = {"homeNoticeTile", "homeStatusTitle",
                                            "homeStatusSubtitle", "bannerInSlot"};
          if (connected) parts.push_back("trafficSpeedPill");
          if (model->tunActionShown()) parts.push_back("homeTunTile");
          for (const char* name : parts) {
            QQuickItem* item = visualChild(window->contentItem(), QLatin1String(name));
            ASSERT_TRUE(item) << name;
            const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
            EXPECT_TRUE(QRectF(QPointF(0, 0), QSizeF(size)).contains(box))
                << name << " at " << size.width() << "x" << size.height() << " " << skin;
          }
          QQuickItem* title = visualChild(window->contentItem(), QStringLiteral("homeStatusTitle"));
          EXPECT_FALSE(title->property("truncated").toBool());
          EXPECT_EQ(title->property("text").toString(),
                    connected ? QStringLiteral("🇯🇵 Japan") : QStringLiteral("Disconnected"));
          QQuickItem* pill = visualChild(window->contentItem(), QStringLiteral("trafficSpeedPill"));
          EXPECT_DOUBLE_EQ(pill->opacity(), connected ? 1.0 : 0.0)
              << "the pill keeps its place while hidden";
          EXPECT_GT(pill->height(), 0);
          test::saveViewShot(
              picture, QStringLiteral("home-page-%1-%2-%3")
                           .arg(skin, dark ? "dark" : "light", connected ? "connected" : "idle"));
        }
        EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
      }
    }
  }
}

TEST_F(HomePageQmlTest, TheBellIsFilledAndTheTunTileOpensThePanelWhichWakesTheRenderer) {
  ui::setBuildTimeSkinId("plain");
  ui::ThemeSingleton::refreshAll();
  QQmlEngine engine;
  test::QmlLoadResult r;
  QQuickWindow* window = load(engine, r);
  ASSERT_TRUE(window);
  test::grabAtSize(*window, test::kWindowSizes[0]);
  QQuickItem* bell = visualChild(window->contentItem(), QStringLiteral("homeNoticeTile"));
  ASSERT_TRUE(bell);
  EXPECT_EQ(bell->property("icon").toString(), QStringLiteral("notifications"));

  QQuickItem* wake = visualChild(window->contentItem(), QStringLiteral("homePointerWake"));
  ASSERT_TRUE(wake);
  QQuickItem* tun = visualChild(window->contentItem(), QStringLiteral("homeTunTile"));
  ASSERT_TRUE(tun);
  ASSERT_TRUE(tun->isVisible()) << "the plain skin has an icon style of its own";
  const QPointF centre = tun->mapToScene(QPointF(tun->width() / 2, tun->height() / 2));
  QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
  test::waitUntil([&] {
    QObject* panel = r.object->findChild<QObject*>(QStringLiteral("headerMenuPanel"));
    return panel && panel->property("opened").toBool();
  });
  QObject* panel = r.object->findChild<QObject*>(QStringLiteral("headerMenuPanel"));
  ASSERT_TRUE(panel);
  EXPECT_TRUE(panel->property("opened").toBool());
  EXPECT_EQ(wake->property("wakes").toInt(), 1) << "one press, one wake";
  // The panel sits at the window's top right corner.
  auto* panelItem = qvariant_cast<QQuickItem*>(panel->property("contentItem"));
  ASSERT_TRUE(panelItem);
  EXPECT_DOUBLE_EQ(panel->property("x").toDouble(), 900 - 260 - 8);
  EXPECT_DOUBLE_EQ(panel->property("y").toDouble(), 64);
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
}

}  // namespace
}  // namespace vusk::screens::home
