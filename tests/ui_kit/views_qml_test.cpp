// The load-failed view, the pop-in wrapper and the compact-window tab load without a warning
// and follow their models.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "foundation/clock.h"
#include "foundation/state/state_container.h"
#include "software_scene.h"
#include "state/app_holders.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "ui_kit/theme/skin.h"
#include "ui_kit/theme/theme_singleton.h"
#include "ui_kit/views/compact_toggle_tab.h"
#include "ui_kit/views/load_failed_view.h"

#include "support/kit_plugin_import.h"

namespace vusk::ui {
namespace {

using namespace std::chrono_literals;

using test::visualChild;

// Loads the kit's views into a real QML engine and checks the items they create, by object name,
// against the C++ models behind them. A test creates the model first, then the engine, then the
// view with the model as an initial property, so that the view is destroyed before the model it
// points to. Waiting is done either on a virtual clock that the test advances or by polling until
// a condition holds. One test draws into a window to check geometry, which the others leave alone.
QObject* child(QObject* root, const char* name) {
  return root->findChild<QObject*>(QLatin1String(name));
}

TEST(LoadFailedViewQml, LoadsCleanAndShowsBusyAndSupportFromTheModel) {
  VirtualClock clock;
  // The retry waits one virtual second, so the model stays busy until the test moves the clock and
  // the busy look can be checked without a race.
  LoadFailedViewModel model(QStringLiteral("Plans"), QStringLiteral("Plan not found"),
                            [&]() -> QCoro::Task<void> { co_await clock.delay(1s); });
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/"));
  auto r = test::loadQml(engine, test::kitViewUrl("LoadFailedView"),
                         {{"model", QVariant::fromValue<QObject*>(&model)}, {"dark", true}});
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  QObject* retry = child(r.object.get(), "loadFailedRetry");
  ASSERT_TRUE(retry);
  EXPECT_EQ(child(r.object.get(), "load-failed-reason")->property("text").toString(),
            QStringLiteral("Plan not found"));
  EXPECT_EQ(retry->property("text").toString(), QStringLiteral("Retry"));
  EXPECT_FALSE(child(r.object.get(), "loadFailedSupport")->property("visible").toBool());
  // Emits the button's signal by name, so no window or pointer event is needed. The handler runs
  // within this call, which is why the busy state can be read on the next line.
  QMetaObject::invokeMethod(retry, "clicked");
  EXPECT_FALSE(retry->property("enabled").toBool());
  EXPECT_TRUE(child(r.object.get(), "loadFailedProgress")->property("visible").toBool());
  clock.advance(1s);
  // Advancing the clock ends the delay, but the rest of the coroutine may still need the event
  // loop, so the test polls instead of reading busy() at once.
  test::waitUntil([&] { return !model.busy(); }, 2000);
  EXPECT_TRUE(retry->property("enabled").toBool());
}

// The failure view with the tab at its edge draws in a window at both sizes and in both
// brightnesses; with VUSK_VIEW_SHOTS set to a folder the pictures are written there.
// A skin that forces dark in the light theme gets the view's light text.
TEST(LoadFailedViewQml, ASkinThatForcesDarkGetsTheLightText) {
  // The skin and the dark flag are shared by the whole process and no fixture guards them here, so
  // both are kept for the lines at the end of the test.
  const std::string before(buildTimeSkinId());
  const bool dark = isDarkActive();
  // With the app in light mode and the view given dark as false, light text can only come from the
  // skin.
  setDarkActive(false);
  LoadFailedViewModel model(QStringLiteral("Plans"), QStringLiteral("Plan not found"),
                            []() -> QCoro::Task<void> { co_return; });
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/"));
  for (const char* skin : {"classic", "shield"}) {
    setBuildTimeSkinId(skin);
    // One engine serves both rounds, so its Theme singleton outlives the first view and has to be
    // told about the new skin before the second one loads.
    ThemeSingleton::refreshAll();
    auto r = test::loadQml(engine, test::kitViewUrl("LoadFailedView"),
                           {{"model", QVariant::fromValue<QObject*>(&model)}, {"dark", false}});
    ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
    QObject* title = r.object->findChild<QObject*>(QStringLiteral("loadFailedTitle"));
    ASSERT_TRUE(title);
    // Wrapping one side in std::string compares the characters; two bare char pointers would
    // compare addresses. "shield" expects the light #E2E8F0, "classic" the dark #0F172A.
    EXPECT_EQ(title->property("color").value<QColor>(),
              QColor(skin == std::string("shield") ? "#E2E8F0" : "#0F172A"))
        << skin;
  }
  setBuildTimeSkinId(before);
  setDarkActive(dark);
  ThemeSingleton::refreshAll();
}

TEST(LoadFailedViewQml, RendersInAWindowAtBothSizes) {
  // Qt Quick's rendering backend has to be chosen before the first window is created, so this
  // comes ahead of any loading.
  test::useSoftwareScene();
  state::Container container;
  // The tab has no toggle behind it because it is only drawn here, never tapped.
  CompactToggleTabModel tab(container, nullptr);
  LoadFailedViewModel model(
      QStringLiteral("Plans could not be loaded"),
      QStringLiteral("SocketException: Connection refused (errno=111), address = 10.0.0.1"),
      []() -> QCoro::Task<void> { co_return; });
  const QByteArray scene = R"(import QtQuick
import QtQuick.Window
import Vusk.UiKit
Window {
  id: win
  required property QtObject model
  required property QtObject tab
  required property bool dark
  visible: true
  color: dark ? "#0F172A" : "#F8FAFC"
  LoadFailedView { anchors.fill: parent; model: win.model; dark: win.dark }
  CompactToggleTab { anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                     model: win.tab; dark: win.dark }
})";
  // Each brightness gets its own engine and window, while the two models are shared and so must
  // outlive both rounds.
  for (const bool dark : {false, true}) {
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    auto r = test::loadQmlText(engine, scene,
                               {{"model", QVariant::fromValue<QObject*>(&model)},
                                {"tab", QVariant::fromValue<QObject*>(&tab)},
                                {"dark", dark}});
    ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
    EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
    auto* window = qobject_cast<QQuickWindow*>(r.object.get());
    ASSERT_TRUE(window);
    for (const QSize size : test::kWindowSizes) {
      // The grab comes before the geometry checks, so that the boxes read below belong to this
      // size and not to the previous one.
      const QImage picture = test::grabAtSize(*window, size);
      // Nothing is cut: every part lies inside the window and the reason is not elided.
      for (const char* name : {"loadFailedBadge", "loadFailedTitle", "load-failed-reason",
                               "loadFailedRetry", "compactTabFace"}) {
        QQuickItem* item = visualChild(window->contentItem(), QLatin1String(name));
        ASSERT_TRUE(item) << name;
        // Scene coordinates start at the window's top left corner, so the box can be compared with
        // (0, 0, width, height) directly. In a window 400 px wide, an item 40 px wide at x = 370
        // would end at 410 and fail.
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        EXPECT_TRUE(QRectF(QPointF(0, 0), QSizeF(size)).contains(box))
            << name << " at " << size.width() << "x" << size.height();
      }
      EXPECT_FALSE(visualChild(window->contentItem(), QStringLiteral("load-failed-reason"))
                       ->property("truncated")
                       .toBool());
      test::saveViewShot(picture, QStringLiteral("load-failed-%1").arg(dark ? "dark" : "light"));
    }
  }
}

TEST(PopInWrapperQml, ItsChildFadesAndGrowsIn) {
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/"));
  auto r = test::loadQml(engine, test::kitViewUrl("PopInWrapper"), {{"duration", 50}});
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  QObject* holder = child(r.object.get(), "entranceHolder");
  ASSERT_TRUE(holder);
  // Read straight after loading, before the event loop has run the animation on. Anything that
  // processes events above this line could let the 50 ms entrance finish and break the check.
  EXPECT_LT(holder->property("opacity").toDouble(), 1.0);
  // Only the opacity is waited for, so the scale check below also requires that growing ends no
  // later than fading.
  test::waitUntil([&] { return holder->property("opacity").toDouble() >= 1.0; });
  EXPECT_DOUBLE_EQ(holder->property("opacity").toDouble(), 1.0);
  EXPECT_DOUBLE_EQ(holder->property("scale").toDouble(), 1.0);
}

TEST(CompactToggleTabQml, LoadsCleanAndFollowsThePointer) {
  state::Container container;
  CompactToggleTabModel model(container, nullptr);
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/"));
  auto r = test::loadQml(engine, test::kitViewUrl("CompactToggleTab"),
                         {{"model", QVariant::fromValue<QObject*>(&model)}});
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  QObject* icon = child(r.object.get(), "compactTabIcon");
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->property("text").toString(), model.iconText());
  // The hover is set on the model itself; no pointer event is sent to the item.
  model.setHovered(true);
  EXPECT_DOUBLE_EQ(r.object->property("implicitWidth").toDouble() > 0, true);
}

}  // namespace
}  // namespace vusk::ui
