// The logs page offscreen in its page scaffold: it loads without a QML warning, shows the
// progress indicator until the heights are measured and then the list at its end; new lines
// move a list at its end to the new end and leave a list scrolled up where it is; a level tag
// becomes a keyword chip; with no lines the empty note shows. A page closed before its first
// turn sets nothing up.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <memory>

#include "foundation/clock.h"
#include "screens/tools/logs/logs_page.h"
#include "state/app_holders.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/qml_warnings.h"
#include "support/test_language.h"

#include "support/kit_plugin_import.h"

namespace vusk::screens::tools {
namespace {

using namespace std::chrono_literals;
using test::visualChild;

const QByteArray kScene = R"(import QtQuick
import QtQuick.Window
import Vusk.UiKit
import Vusk.Screens.Tools
Window {
  id: win
  required property QtObject logs
  width: 400
  height: 600
  visible: true
  AdaptivePage {
    anchors.fill: parent
    scaffold: PageScaffoldState { title: "Logs" }
    body: Component { LogsPage { model: win.logs } }
  }
})";

class LogsPageQmlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::useTestLanguage("en");
    globalAppState().appState = AppState{};
    container.overrideValue(holders::isMobileViewProvider, false);
    engine.addImportPath(QStringLiteral("qrc:/"));
    warnings.watch(engine);
  }
  void TearDown() override {
    result.object.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    test::settle(20);
    EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join('\n').toStdString();
    globalAppState().appState = AppState{};
    test::resetTestLanguage();
  }
  void addLines(int from, int count) {
    updateRuntimeState(container, [&](const AppState& s) {
      AppState next = s;
      for (int i = from; i < from + count; ++i)
        next.logs = next.logs.added(Log{i % 5 == 0 ? LogLevel::error : LogLevel::info,
                                        "[TCP] 10.0.0.1:" + std::to_string(50000 + i) +
                                            " --> example-" + std::to_string(i) + ".org:443",
                                        "2027-01-01 05:00:" + std::to_string(i)});
      return next;
    });
  }
  QQuickItem* load(LogsPageModel& page) {
    result = test::loadQmlText(engine, kScene, {{"logs", QVariant::fromValue<QObject*>(&page)}});
    EXPECT_TRUE(result.object) << result.problems.join('\n').toStdString();
    EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join('\n').toStdString();
    auto* window = qobject_cast<QQuickWindow*>(result.object.get());
    return window ? window->contentItem() : nullptr;
  }
  QQuickItem* list(QQuickItem* root) { return visualChild(root, "logsList"); }

  VirtualClock clock;
  state::Container container;
  GlobalAppState global;
  QQmlEngine engine;
  test::QmlWarningCollector warnings;
  test::QmlLoadResult result;
};

TEST_F(LogsPageQmlTest, OpensAtTheEndAndFollowsNewLinesOnlyWhileThere) {
  addLines(0, 80);
  LogsPageModel page(LogsPageInputs{clock, container, global, nullptr, nullptr});
  QQuickItem* root = load(page);
  ASSERT_TRUE(root);
  EXPECT_TRUE(visualChild(root, "logsLoading")->isVisible()) << "while the heights are measured";
  test::waitUntil([&] { return page.textWidth() > 0; });
  clock.runDue();
  test::waitUntil([&] { return list(root) != nullptr; });
  QQuickItem* view = list(root);
  ASSERT_TRUE(view);
  EXPECT_FALSE(visualChild(root, "logsLoading")->isVisible());
  test::settle(50);
  EXPECT_TRUE(view->property("atYEnd").toBool()) << "the first open shows the end";
  ASSERT_TRUE(page.scaffold()) << "the page found its scaffold";
  EXPECT_EQ(page.scaffold()->shownActions().size(), 1) << "the export button";

  // At the end: new lines bring the list to the new end (a 200 ms move), whether the list
  // takes in the new rows' heights before or after it hears of them.
  const double before = view->property("contentHeight").toDouble();
  addLines(80, 10);
  clock.advance(300ms);
  const auto atNewEnd = [&] {
    return view->property("contentHeight").toDouble() > before &&
           view->property("atYEnd").toBool();
  };
  test::waitUntil(atNewEnd, 2000);
  EXPECT_TRUE(atNewEnd()) << "contentY " << view->property("contentY").toDouble();
  test::settle(50);

  // Scrolled up by the user: new lines leave the view where it is.
  const double up = view->property("contentY").toDouble() - 600;
  view->setProperty("contentY", up);
  QMetaObject::invokeMethod(view, "movementEnded");
  EXPECT_FALSE(page.staysAtEnd());
  addLines(90, 10);
  clock.advance(300ms);
  test::settle(400);
  EXPECT_DOUBLE_EQ(view->property("contentY").toDouble(), up);
  EXPECT_FALSE(view->property("atYEnd").toBool());

  // A level tag filters through the scaffold's chips.
  page.tapLevel(QStringLiteral("error"));
  EXPECT_EQ(page.scaffold()->keywords(), QStringList{QStringLiteral("error")});
  EXPECT_EQ(page.shown().size(), 20u);
  result.object.reset();  // the view goes before its model
}

TEST_F(LogsPageQmlTest, NoLinesShowTheEmptyNote) {
  LogsPageModel page(LogsPageInputs{clock, container, global, nullptr, nullptr});
  QQuickItem* root = load(page);
  ASSERT_TRUE(root);
  test::waitUntil([&] { return page.textWidth() > 0; });
  clock.runDue();
  test::waitUntil([&] { return !page.loading(); });
  QQuickItem* empty = visualChild(root, "logsEmpty");
  ASSERT_TRUE(empty);
  test::waitUntil([&] { return empty->isVisible(); });
  EXPECT_TRUE(empty->isVisible());
  EXPECT_EQ(empty->property("text").toString(), QStringLiteral("No Logs at the moment"));
  result.object.reset();
}

// The page closes before the event loop turns, the view before its model: the page's
// deferred set-up then reaches nothing (no scaffold, no warning), and the measurement it
// started runs its turns on the clock after the page has gone, to its end.
TEST_F(LogsPageQmlTest, APageClosedBeforeItsFirstTurnSetsNothingUp) {
  addLines(0, 25);
  auto page =
      std::make_unique<LogsPageModel>(LogsPageInputs{clock, container, global, nullptr, nullptr});
  ASSERT_TRUE(load(*page));
  ASSERT_TRUE(page->warmup().measuring());
  result.object.reset();
  test::settle(50);
  EXPECT_FALSE(page->scaffold()) << "a closed page attaches no scaffold";
  page.reset();
  clock.advance(1s);
  test::settle(20);
  EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join('\n').toStdString();
}

}  // namespace
}  // namespace vusk::screens::tools
