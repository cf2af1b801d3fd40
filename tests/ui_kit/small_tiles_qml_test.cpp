// The small tiles load offscreen without a warning: the swatch shows its label rather than the
// check, speaks its hex digits without one and widens only for a label too long for its circle,
// the about row wraps a long value to its line limit and ends it in an ellipsis, the section
// holds its rows, and the routing header and empty state (whose button raises add) draw their
// texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <QtQml/qqmlextensionplugin.h>
#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "state/global_app_state.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/qml_warnings.h"

#include "support/kit_plugin_import.h"

namespace vusk::ui {
namespace {

using test::kitControlUrl;

// Each test loads one scene through load() or straight into `loaded`, checks it, and leaves the
// root there. TearDown then destroys the scene and fails the test on any warning gathered from
// load to destruction, so a test body needs no warning check of its own.
class SmallTilesQml : public ::testing::Test {
 protected:
  void SetUp() override {
    // The scenes import Vusk.UiKit, which the engine looks up under the resource root. The
    // collector is attached here as well, before anything is loaded, so that load-time warnings
    // are caught.
    engine.addImportPath(QStringLiteral("qrc:/"));
    warnings.watch(engine);
  }
  void TearDown() override {
    // The order matters: the root goes first, then the deferred deletes are delivered by hand
    // because no event loop runs at this point, and the warnings are read last. Bindings that
    // complain while the scene is being torn down therefore still fail the test.
    loaded.object.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join('\n').toStdString();
  }
  // The result replaces `loaded`, so a root returned by an earlier call must not be used after the
  // next one. The checks here don't stop the test, and the result is null when loading fails or
  // the root is no QQuickItem, so callers assert on it.
  QQuickItem* load(const char* file, const QVariantMap& initial) {
    loaded = test::loadQml(engine, kitControlUrl(QString::fromLatin1(file)), initial);
    EXPECT_TRUE(loaded.object) << loaded.problems.join('\n').toStdString();
    EXPECT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join('\n').toStdString();
    return qobject_cast<QQuickItem*>(loaded.object.get());
  }
  // Searches all descendants by objectName, not the root itself, and gives null when none matches.
  // Passing a row rather than the whole section picks that row's own part when several rows hold
  // parts of the same name.
  QQuickItem* child(QQuickItem* root, const char* name) {
    return root->findChild<QQuickItem*>(QString::fromLatin1(name));
  }

  // Members are destroyed in reverse order: the loaded object before the engine it was made with,
  // and the collector last, after the engine it watches.
  test::QmlWarningCollector warnings;
  QQmlEngine engine;
  test::QmlLoadResult loaded;
};

TEST_F(SmallTilesQml, SwatchLabelCheckAndSpokenName) {
  struct Case {
    QVariantMap props;
    bool label;
    bool check;
    QString spoken;
  };
  const std::vector<Case> cases = {
      {{{"colour", "#2563eb"}, {"selected", true}, {"label", "Aa"}}, true, false, "Aa"},
      {{{"colour", "#2563eb"}, {"selected", true}}, false, true, "#2563EB"},
      {{{"colour", "#10b981"}, {"selected", false}}, false, false, "#10B981"},
      {{{"colour", "#2563eb"}, {"selected", false}, {"label", QString::fromUtf8("По умолчанию")}},
       true,
       false,
       QString::fromUtf8("По умолчанию")},
  };
  for (const Case& c : cases) {
    QQuickItem* swatch = load("ColorSwatchButton", c.props);
    ASSERT_TRUE(swatch);
    EXPECT_EQ(child(swatch, "swatchLabel")->isVisible(), c.label) << c.spoken.toStdString();
    EXPECT_EQ(child(swatch, "swatchCheck")->isVisible(), c.check) << c.spoken.toStdString();
    EXPECT_EQ(swatch->property("look").toMap().value("spokenLabel").toString(), c.spoken);
    // A circle 36 across, stretched to a pill only when its label needs the room.
    EXPECT_EQ(swatch->height(), 36);
    // The label's natural width, whatever the font, decides the expected size: a label 18.4 wide
    // gives 19 + 16 = 35, so the circle stays at 36, while one 40.2 wide gives 41 + 16 = 57. The
    // pill starts once the rounded-up width passes 20.
    const double labelWidth = child(swatch, "swatchLabel")->property("implicitWidth").toDouble();
    EXPECT_EQ(swatch->width(), c.label ? std::max(36.0, std::ceil(labelWidth) + 16) : 36.0)
        << c.spoken.toStdString();
    // `border` is a grouped property, an object of its own, so its width takes a second property
    // read: 3 when selected, 1 otherwise.
    EXPECT_EQ(child(swatch, "swatchCircle")
                  ->property("border")
                  .value<QObject*>()
                  ->property("width")
                  .toDouble(),
              c.props.value("selected").toBool() ? 3.0 : 1.0);
    // The signal is declared in QML, so the spy finds it by its signature text. Invoking it by
    // name emits it, which pins the name and the empty argument list.
    QSignalSpy taps(swatch, SIGNAL(tapped()));
    QMetaObject::invokeMethod(swatch, "tapped");
    EXPECT_EQ(taps.count(), 1);
  }
}

TEST_F(SmallTilesQml, AboutRowWrapsToItsLineLimit) {
  loaded = test::loadQmlText(engine, R"(
import QtQuick
import Vusk.UiKit
AboutSection {
    title: "Version"
    width: 300
    AboutInfoRow {
        objectName: "buildRow"
        icon: "info"
        label: "Build"
        maxLines: 2
        value: "A very long value that cannot possibly fit on two lines of an about row that "
               + "is only three hundred pixels wide, so it wraps and then ends with an ellipsis"
    }
    AboutInfoRow { icon: "info"; label: "Core"; value: "1.0" }
}
)");
  ASSERT_TRUE(loaded.object) << loaded.problems.join('\n').toStdString();
  EXPECT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join('\n').toStdString();
  auto* section = qobject_cast<QQuickItem*>(loaded.object.get());
  ASSERT_TRUE(section);
  QQuickWindow window;
  window.resize(320, 400);
  // This sets the visual parent alone; the fixture's `loaded` still owns the section.
  section->setParentItem(window.contentItem());
  window.show();
  // Line counts and heights are read after the window is shown and has settled, once the layout
  // has run at the width of 300.
  test::settle(30);
  EXPECT_EQ(child(section, "aboutSectionTitle")->property("text"), "Version");
  QQuickItem* row = child(section, "buildRow");
  ASSERT_TRUE(row);
  QQuickItem* value = child(row, "aboutRowValue");
  ASSERT_TRUE(value);
  // Both checks are needed: two lines alone would also hold for a value that just fits, and
  // truncation alone would hold for a cut at one line.
  EXPECT_EQ(value->property("lineCount").toInt(), 2);
  EXPECT_TRUE(value->property("truncated").toBool());
  QQuickItem* card = child(section, "aboutSectionCard");
  // The margin of 40 stands for the second row: if the rows overlapped or the card followed the
  // first row alone, it would not be reached.
  EXPECT_GT(card->height(), row->height() + 40) << "the card is as tall as its two rows";
  // Detached before the local window is destroyed at the end of the body; TearDown frees the
  // section later.
  section->setParentItem(nullptr);
}

TEST_F(SmallTilesQml, RoutingHeaderAndEmptyState) {
  QQuickItem* header = load("RoutingSectionHeader", {{"text", "Proxy group"}});
  ASSERT_TRUE(header);
  EXPECT_EQ(header->property("leftPadding").toDouble(), 16.0);
  EXPECT_EQ(header->property("bottomPadding").toDouble(), 4.0);

  // This load frees the header, so its checks have to come before it.
  QQuickItem* empty = load("RoutingEmptyState", {{"width", 360}, {"height", 500}});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(child(empty, "routingEmptyText")
                  ->property("text")
                  .toString()
                  .contains("everything else follows the subscription rules"));
  QQuickItem* add = child(empty, "routingEmptyAdd");
  ASSERT_TRUE(add);
  EXPECT_EQ(add->property("text"), "Add app");
  // The spy sits on the empty state while the click is raised on the button inside it, so the
  // count of 1 shows that the one is wired to the other.
  QSignalSpy adds(empty, SIGNAL(add()));
  QMetaObject::invokeMethod(add, "clicked");
  EXPECT_EQ(adds.count(), 1);
  EXPECT_EQ(child(empty, "routingEmptyIcon")->property("size").toDouble(), 48.0);
}

// The stale-data line: absent (and the child alone, at full height) when fresh, even with a
// message; when stale it sits above the child, shows the stock text or the given one, and a
// tap raises retry.
TEST_F(SmallTilesQml, StaleDataNoticeWrapsItsChild) {
  // The scene counts its own retries in a property the test can read back. The rectangle fills its
  // parent, so its height tells how much room the notice leaves to its child.
  loaded = test::loadQmlText(engine, R"(
    import QtQuick
    import Vusk.UiKit
    StaleDataNotice {
        property int retries: 0
        width: 360; height: 400
        onRetry: retries += 1
        Rectangle { objectName: "wrapped"; anchors.fill: parent }
    })");
  ASSERT_TRUE(loaded.object) << loaded.problems.join('\n').toStdString();
  auto* notice = qobject_cast<QQuickItem*>(loaded.object.get());
  QQuickItem* line = child(notice, "staleDataNotice");
  QQuickItem* wrapped = child(notice, "wrapped");
  ASSERT_TRUE(line && wrapped);

  // A message is set while the data is still fresh, to show that the message alone doesn't bring
  // up the line.
  notice->setProperty("message", "Orders could not be refreshed");
  EXPECT_FALSE(line->isVisible());
  EXPECT_EQ(wrapped->height(), 400.0);

  notice->setProperty("message", QString());
  notice->setProperty("isStale", true);
  EXPECT_TRUE(line->isVisible());
  EXPECT_EQ(child(notice, "staleDataMessage")->property("text"),
            "Refresh failed, showing previous data");
  EXPECT_EQ(child(notice, "staleDataRetry")->property("text"), "Retry");
  EXPECT_GT(line->height(), 0.0);
  EXPECT_EQ(wrapped->mapToItem(notice, QPointF(0, 0)).y(), line->height());
  EXPECT_EQ(wrapped->height(), 400.0 - line->height());
  notice->setProperty("message", "Orders could not be refreshed");
  EXPECT_EQ(child(notice, "staleDataMessage")->property("text"), "Orders could not be refreshed");

  // Mouse events are delivered through a window, so one is needed from here on. It has the
  // notice's size, with the notice at its origin.
  QQuickWindow window;
  window.resize(360, 400);
  notice->setParentItem(window.contentItem());
  window.show();
  test::settle(50);
  // A point 40 from the left at half the line's height, worked out from the real height so that it
  // hits the line whatever the font.
  const QPoint onLine = line->mapToScene(QPointF(40, line->height() / 2)).toPoint();
  QTest::mouseClick(&window, Qt::LeftButton, {}, onLine);
  EXPECT_EQ(notice->property("retries").toInt(), 1);
  notice->setParentItem(nullptr);
}

}  // namespace
}  // namespace vusk::ui
