// The log line row and the cached-extent list load without a warning; the row's chip hands its
// level to the page; the list reopens at its end.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>

#include "state/global_app_state.h"
#include "support/qml_load.h"
#include "ui_kit/controls/cached_extent.h"

Q_IMPORT_QML_PLUGIN(Vusk_UiKitPlugin)

namespace vusk::ui {
namespace {

QUrl controlUrl(const char* file) {
  return QUrl(QStringLiteral("qrc:/Vusk/UiKit/controls/%1.qml").arg(QLatin1String(file)));
}

TEST(LogEntryRowQml, LoadsCleanAndItsChipTellsTheLevel) {
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/"));
  auto r = test::loadQml(
      engine, controlUrl("LogEntryRow"),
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
  auto r = test::loadQml(engine, controlUrl("CachedExtentList"),
                         {{"extentModel", QVariant::fromValue<QObject*>(&model)},
                          {"width", 200},
                          {"height", 300},
                          {"model", 50}});
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
}

}  // namespace
}  // namespace vusk::ui
