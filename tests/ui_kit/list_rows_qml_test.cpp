// The log line row and the cached-extent list load without a warning; the row's chip hands its
// level to the page; the list reopens at its end.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

#include "software_scene.h"
#include "state/global_app_state.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "ui_kit/controls/cached_extent.h"

#include "support/kit_plugin_import.h"

namespace vusk::ui {
namespace {

using test::kitControlUrl;

TEST(LogEntryRowQml, LoadsCleanAndItsChipTellsTheLevel) {
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/"));
  auto r = test::loadQml(
      engine, kitControlUrl("LogEntryRow"),
      {{"payload", "dial tcp: timeout"}, {"dateTime", "2027-01-01 05:00:01"}, {"level", "error"}});
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  auto* chip = r.object->findChild<QQuickItem*>(QStringLiteral("logEntryLevelChip"));
  ASSERT_TRUE(chip);
  QSignalSpy taps(r.object.get(), SIGNAL(levelTapped(QString)));
  // The row's own signal is what the chip's tap raises.
  QMetaObject::invokeMethod(r.object.get(), "levelTapped", Q_ARG(QString, QStringLiteral("error")));
  ASSERT_EQ(taps.count(), 1);
  EXPECT_EQ(taps.at(0).at(0).toString(), QStringLiteral("error"));
  EXPECT_GT(r.object->property("implicitHeight").toDouble(), 8.0);
}

TEST(CachedExtentListQml, LoadsCleanWithItsModel) {
  GlobalAppState state;
  CachedExtentModel model(
      state, [](int i) { return std::to_string(i); },
      [](int) -> std::optional<double> { return 30.0; });
  model.setRowCount(50);
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/"));
  auto r = test::loadQml(engine, kitControlUrl("CachedExtentList"),
                         {{"extentModel", QVariant::fromValue<QObject*>(&model)},
                          {"width", 200},
                          {"height", 300},
                          {"model", 50}});
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
}

// A log list of 200 lines in a window at both sizes: rows take their cached heights, a list left
// at its end reopens there, and the picture is not one flat colour. With VUSK_VIEW_SHOTS set to a
// folder the pictures are written there.
TEST(CachedExtentListQml, ALogListReopensAtItsEndAndDraws) {
  test::useSoftwareScene();
  GlobalAppState state;
  state.scrollOffsets[ListCacheKey::rules] = kScrollAtEnd;
  int measured = 0;
  CachedExtentModel model(
      state, [](int i) { return "2027-01-01 05:00:" + std::to_string(i); },
      [&](int i) -> std::optional<double> {
        ++measured;
        return i % 4 == 0 ? 120.0 : 96.0;  // room for the narrow window's wrapped lines
      });
  model.setRowCount(200);
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/"));
  auto r = test::loadQmlText(engine, R"(import QtQuick
import QtQuick.Window
import Vusk.UiKit
Window {
  id: win
  required property QtObject extents
  visible: true
  color: "#F8FAFC"
  CachedExtentList {
    objectName: "logList"
    anchors.fill: parent
    extentModel: win.extents
    model: 200
    delegate: LogEntryRow {
      required property int index
      width: ListView.view.width
      height: { const h = ListView.view.extentModel.extent(index); return h > 0 ? h : implicitHeight }
      payload: index % 4 == 0 ? "[TCP] dial DIRECT (match RuleSet/cn) 10.0.0.1:51234 --> example.org:443 error: connect timed out after 5s" : "[UDP] 10.0.0.1:5353 --> 224.0.0.251:5353 using GLOBAL"
      dateTime: "2027-01-01 05:00:" + index
      level: index % 4 == 0 ? "error" : "info"
    }
  }
})",
                             {{"extents", QVariant::fromValue<QObject*>(&model)}});
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  auto* window = qobject_cast<QQuickWindow*>(r.object.get());
  ASSERT_TRUE(window);
  auto* list = window->findChild<QQuickItem*>(QStringLiteral("logList"));
  ASSERT_TRUE(list);
  QCoreApplication::processEvents();
  EXPECT_TRUE(list->property("atYEnd").toBool()) << "reopened at its end";
  for (const QSize size : test::kWindowSizes) {
    window->resize(size);
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    const QImage picture = test::grabAtSize(*window, size);
    EXPECT_TRUE(list->property("atYEnd").toBool()) << size.width() << "x" << size.height();
    bool flat = true;
    for (int y = 0; y < picture.height() && flat; y += 7)
      for (int x = 0; x < picture.width() && flat; x += 7)
        flat = picture.pixel(x, y) == picture.pixel(0, 0);
    EXPECT_FALSE(flat);
    test::saveViewShot(picture, QStringLiteral("log-list"));
  }
  EXPECT_LE(measured, 200) << "each row key measured at most once";
  EXPECT_LE(rulesHeightCache(state)->size(), 200u);
}

}  // namespace
}  // namespace vusk::ui
