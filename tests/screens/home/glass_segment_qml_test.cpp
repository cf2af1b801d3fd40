// GlassSegment: the fill follows `selected`, a tap runs its action only while tappable, and the
// circle shape is round.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "screens/home/page/home_qml_types.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"

#include "support/kit_plugin_import.h"

namespace vusk::screens::home {
namespace {

using test::visualChild;

// Loads a single segment, hangs it in a plain window and drives it through its properties and real
// mouse clicks. The steps build on each other: the one spy counts across both clicks, so the
// second check still expects 1.
TEST(GlassSegmentQml, TheFillFollowsSelectionAndATapNeedsATappableSegment) {
  useHomeQmlTypes();
  QQmlEngine engine;
  QQuickWindow window;
  auto loaded = test::loadQml(engine, QUrl("qrc:/Vusk/Screens/Home/qml/GlassSegment.qml"),
                              {{"activeColor", QColor(0xFF2563EB)}, {"radius", 20}});
  ASSERT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join('\n').toStdString();
  auto* segment = qobject_cast<QQuickItem*>(loaded.object.get());
  ASSERT_NE(segment, nullptr);
  // An item loaded on its own belongs to no window; without this parent it is neither drawn nor
  // reached by clicks.
  segment->setParentItem(window.contentItem());
  // At this size and at the window's origin, the middle is (60, 19), where the clicks go.
  segment->setSize({120, 38});
  window.resize(140, 60);
  window.show();
  test::settle(50);

  QQuickItem* fill = visualChild(segment, "segmentFill");
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(fill->property("color").value<QColor>().alpha(), 0);
  segment->setProperty("selected", true);
  // The fill may take some time to reach the colour. If it never does, the check that follows
  // reports the colour it stopped at.
  test::waitUntil([&] { return fill->property("color").value<QColor>() == QColor(0xFF2563EB); });
  EXPECT_EQ(fill->property("color").value<QColor>(), QColor(0xFF2563EB));

  QSignalSpy tapped(segment, SIGNAL(tapped()));
  QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(60, 19));
  EXPECT_EQ(tapped.count(), 1);
  segment->setProperty("tappable", false);
  QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(60, 19));
  EXPECT_EQ(tapped.count(), 1);

  segment->setProperty("circle", true);
  // Half of the height, 38 / 2 = 19, takes the place of the given radius of 20.
  EXPECT_DOUBLE_EQ(segment->property("shapeRadius").toDouble(), 19);
  loaded.object.reset();
  // Runs deletions that were put off to the event loop now, while the engine and the window still
  // exist.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace vusk::screens::home
