// The unlock check page loads offscreen without a QML warning and shows its model's states:
// idle rows, spinners while checking, chips and notes once finished, and the need-connect text
// in place of the list.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "screens/tools/unlock/unlock_check_page.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/qml_warnings.h"
#include "support/test_language.h"

#include "support/kit_plugin_import.h"

namespace vusk::screens::tools {
namespace {

using namespace std::chrono_literals;
using test::visualChild;

const QUrl kUnlockPage(QStringLiteral("qrc:/Vusk/Screens/Tools/qml/UnlockCheckPage.qml"));

// A probe table whose results all come after 1 s of virtual time, so the test decides how long the
// page stays in its checking state. One service fails with a status, which gives the finished page
// a note to show. The clock is held by reference and must outlive the tasks.
UnlockProbeTable slowTable(VirtualClock& clock) {
  UnlockProbeTable t;
  for (UnlockService s : kUnlockServices)
    t.emplace_back(s, [s, &clock](ProbeContext) -> QCoro::Task<UnlockResult> {
      co_await clock.sleep(1s);
      if (s == UnlockService::chatgpt) co_return unlockFailure(s, UnlockReason::httpStatus, "503");
      co_return UnlockResult{s, UnlockStatus::available, QStringLiteral("JP")};
    });
  return t;
}

// Every item of the visual tree under `item` with that object name.
void collect(QQuickItem* item, const QString& name, QList<QQuickItem*>& out) {
  // Walks the visual children and not the QObject children, since the rows a list creates are
  // found through their visual parent.
  for (QQuickItem* child : item->childItems()) {
    if (child->objectName() == name) out << child;
    collect(child, name, out);
  }
}
QList<QQuickItem*> allNamed(QQuickItem* root, const char* name) {
  QList<QQuickItem*> out;
  collect(root, QString::fromLatin1(name), out);
  return out;
}
int visibleCount(QQuickItem* root, const char* name) {
  int n = 0;
  // isVisible() is also false when an ancestor is hidden, so items inside a hidden list do not
  // count.
  for (QQuickItem* i : allNamed(root, name)) n += i->isVisible() ? 1 : 0;
  return n;
}
QStringList texts(QQuickItem* root, const char* name) {
  QStringList out;
  for (QQuickItem* item : allNamed(root, name))
    if (item->isVisible()) out << item->property("text").toString();
  return out;
}

TEST(UnlockCheckPageQml, IdleCheckingFinishedAndNeedConnect) {
  test::useTestLanguage("en");
  VirtualClock clock;
  std::optional<int> port = 7890;
  UnlockCheckSources sources;
  sources.clock = &clock;
  sources.mixedPort = [&] { return port; };
  sources.probes = slowTable(clock);
  // Declared before the engine, so it is destroyed after it and no binding is left with a deleted
  // model.
  UnlockCheckPage model(sources);
  QQmlEngine engine;
  test::QmlWarningCollector warnings;
  // Connected before the page is loaded, so warnings raised during loading are collected too.
  warnings.watch(engine);
  auto r = test::loadQml(
      engine, kUnlockPage,
      {{"model", QVariant::fromValue<QObject*>(&model)}, {"width", 400}, {"height", 1200}});
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  auto* root = qobject_cast<QQuickItem*>(r.object.get());
  // In a window, so the list lays out all its rows.
  QQuickWindow window;
  // A list creates rows only for the area it shows, and this height has to fit all eleven for the
  // counts below.
  window.resize(400, 1200);
  root->setParentItem(window.contentItem());
  window.show();
  QQuickItem* start = visualChild(root, "unlockCheckStart");
  ASSERT_TRUE(start);
  EXPECT_TRUE(start->property("enabled").toBool());
  QQuickItem* list = visualChild(root, "unlockCheckList");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->property("count").toInt(), 11);
  test::settle();
  EXPECT_EQ(visibleCount(root, "unlockRowChip"), 11);
  EXPECT_FALSE(visualChild(root, "unlockCheckNeedConnect")->isVisible());

  model.runUnlockChecks();
  EXPECT_TRUE(model.running());
  test::settle();
  // Settling handles events but leaves the virtual clock alone, so the run is still waiting for
  // its 1 s.
  EXPECT_TRUE(model.running());
  EXPECT_FALSE(start->property("enabled").toBool());
  EXPECT_EQ(visibleCount(root, "unlockRowProgress"), 11);
  // The spinner takes the chip's place in a row, so the two counts swap between 0 and 11.
  EXPECT_EQ(visibleCount(root, "unlockRowChip"), 0);

  clock.advance(1s);
  test::settle();
  EXPECT_TRUE(start->property("enabled").toBool());
  EXPECT_EQ(visibleCount(root, "unlockRowProgress"), 0);
  EXPECT_EQ(visibleCount(root, "unlockRowChip"), 11);
  EXPECT_TRUE(texts(root, "unlockRowNote").contains(QStringLiteral("HTTP 503")));

  port.reset();
  // Without a port the start is refused: the text replaces the list and the button stays usable
  // for another try.
  model.runUnlockChecks();
  test::settle();
  EXPECT_TRUE(visualChild(root, "unlockCheckNeedConnect")->isVisible());
  EXPECT_FALSE(list->isVisible());
  EXPECT_TRUE(start->property("enabled").toBool());
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join('\n').toStdString();
  // The page is released while its window, engine and model still exist.
  r.object.reset();
  test::resetTestLanguage();
}

}  // namespace
}  // namespace vusk::screens::tools
