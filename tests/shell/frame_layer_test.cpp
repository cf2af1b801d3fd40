// The app-wide view layers: the frame layer's title bar and handles over its model, the badge
// layer, and the text layer's scale limit, caches and view size; the QML of each loaded and
// rendered offscreen.

#include <gtest/gtest.h>

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <deque>

#include "frame_fakes.h"
#include "shell/frame/frame_layer_model.h"
#include "shell/frame/text_layer.h"
#include "state/app_holders.h"
#include "support/fake_window_manager.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/screen_teardown.h"
#include "ui_kit/software_scene.h"

namespace vusk::shell {
namespace {

using test_fakes::CountingClose;

QUrl shellQml(const char* file) {
  return QUrl(QStringLiteral("qrc:/Vusk/Shell/qml/") + QLatin1String(file));
}

// ---- text layer ----

class TextLayerTest : public ::testing::Test {
 protected:
  // The runtime state's holder starts from the process-wide state, which an earlier case may
  // have left with its own window size.
  void SetUp() override {
    // Forgets the scale and the metrics cache that an earlier case left in the process, so the
    // first build of a case really is the first.
    resetTextLayerMemory();
    globalAppState().appState = AppState{};
  }
  void TearDown() override {
    resetTextLayerMemory();
    globalAppState().appState = AppState{};
  }
  // Puts one entry into a page cache. Whether it is still there after a build shows if the layer
  // emptied the caches.
  void measureSomething() { global.layoutCaches[ListCacheKey::rules].put("row", 24); }

  state::Container container;
  GlobalAppState global;
  // Holds back after-frame work until a case calls frameEnded(), so the state before and after a
  // frame can be checked apart.
  test::ManualAfterFrame frames;
  // Built from the three members above, so it has to stay below them: it is made after them and
  // destroyed before them.
  TextLayer layer{container, global, frames};
};

TEST_F(TextLayerTest, TheSystemScaleIsLimitedTo0_8Through1_4) {
  // Pairs of system scale and expected scale. 2.0 is cut to 1.4 and 0.5 raised to 0.8, while the
  // limits themselves pass unchanged.
  const std::vector<std::pair<double, double>> cases = {{2.0, 1.4}, {0.5, 0.8}, {1.0, 1.0},
                                                        {1.2, 1.2}, {1.4, 1.4}, {0.8, 0.8}};
  for (const auto& [system, shown] : cases) {
    EXPECT_DOUBLE_EQ(layer.build(system), shown) << system;
    EXPECT_DOUBLE_EQ(layer.textScale(), shown);
    ASSERT_TRUE(currentTextMetricsCache());
    EXPECT_DOUBLE_EQ(currentTextMetricsCache()->textScale(), shown);
    // The shared cache must use the clamped factor: at a system scale of 2.0, a length of 10
    // becomes 14 and not 20.
    EXPECT_DOUBLE_EQ(currentTextMetricsCache()->scaled(10), 10 * shown);
  }
}

TEST_F(TextLayerTest, AChangedScaleEmptiesThePageCachesOnce) {
  measureSomething();
  layer.build(1.0);  // the first build only records the factor
  EXPECT_EQ(global.layoutCaches.size(), 1u);
  const auto first = currentTextMetricsCache();
  layer.build(1.0);
  EXPECT_EQ(global.layoutCaches.size(), 1u);
  EXPECT_NE(currentTextMetricsCache(), first) << "every build makes a new metrics cache";

  // From 1.0 to 1.2 the heights no longer fit and the caches are emptied. The entry put in
  // afterwards survives the next build, since the factor stays at 1.2.
  layer.build(1.2);
  EXPECT_TRUE(global.layoutCaches.empty());
  measureSomething();
  layer.build(1.2);
  EXPECT_EQ(global.layoutCaches.size(), 1u);
  // Two system values that clamp to the same factor are no change.
  layer.build(1.4);
  measureSomething();
  // 3.0 is cut to 1.4, the factor already in use, so the entry stays. The comparison is made on
  // the clamped value, not on the system's.
  layer.build(3.0);
  EXPECT_EQ(global.layoutCaches.size(), 1u);
}

// The list pages' line metrics follow the text layer: at scale 1 before its first build, then
// at each build's clamped scale, with the heights measured at an earlier scale forgotten.
TEST_F(TextLayerTest, TheListPagesMeasureAtTheLayersScale) {
  // Made once and used across all the builds below: it holds no scale of its own but follows the
  // layer's latest build.
  TextLayerLineMetrics metrics;
  EXPECT_DOUBLE_EQ(metrics.scaled(14), 14);
  metrics.storeHeight("bodyMediumHeight", 17);
  EXPECT_EQ(metrics.height("bodyMediumHeight"), 17);

  layer.build(1.25);
  // 14 x 1.25 = 17.5; the factor lies within the limits and is used as it is.
  EXPECT_DOUBLE_EQ(metrics.scaled(14), 17.5);
  EXPECT_EQ(metrics.height("bodyMediumHeight"), std::nullopt) << "measured at another scale";
  metrics.storeHeight("bodyMediumHeight", 21);
  // The height stored through the line metrics is found in the layer's current cache, so both
  // share one store, which the next build replaces.
  EXPECT_EQ(currentTextMetricsCache()->height("bodyMediumHeight"), 21);

  layer.build(2.0);
  EXPECT_DOUBLE_EQ(metrics.scaled(10), 14);
  // The two row heights are only compared with each other, at 1.4 and then at 0.8, because their
  // exact values depend on the fonts of the machine.
  const double row = screens::tools::logRowHeight("payload", 300, metrics);
  layer.build(0.8);
  EXPECT_LT(screens::tools::logRowHeight("payload", 300, metrics), row)
      << "a smaller text scale gives lower rows";
}

TEST_F(TextLayerTest, TheLaidOutSizeReachesTheRuntimeStateAfterTheFrame) {
  // A reported size is not passed on at once: the provider still gives the default size until the
  // frame has ended.
  layer.reportLayout(900, 680);
  EXPECT_EQ(container.read(holders::viewSizeProvider), ViewSize{});
  frames.frameEnded();
  EXPECT_EQ(container.read(holders::viewSizeProvider), (ViewSize{900, 680}));
  // Of two reports within one frame, the later one is what the state holds afterwards.
  layer.reportLayout(640, 480);
  layer.reportLayout(700, 500);
  frames.frameEnded();
  EXPECT_EQ(container.read(holders::viewSizeProvider), (ViewSize{700, 500}));
}

// ---- QML ----

struct ShownWindow {
  // Owns the loaded window; the plain pointer below it is valid only as long as this is. When
  // loading fails the pointer is null and the problems tell why.
  std::unique_ptr<QObject> root;
  QQuickWindow* window = nullptr;
  QStringList problems;
  // Repeated items have no object parent, so the search walks the item tree.
  QQuickItem* find(const char* name) const {
    return window ? test::visualChild(window->contentItem(), QString::fromLatin1(name)) : nullptr;
  }
};

// Shows `body` in a 900 x 680 window with `initial` as the window's required properties.
ShownWindow show(QQmlEngine& engine, const QByteArray& properties, const QByteArray& body,
                 const QVariantMap& initial) {
  // The software scene and the import path must be set before the QML is loaded, since loading
  // already creates the visible window.
  test::useSoftwareScene();
  engine.addImportPath(QStringLiteral("qrc:/"));
  test::QmlLoadResult r =
      test::loadQmlText(engine,
                        "import QtQuick\nimport Vusk.Shell\nWindow {\n  width: 900; height: 680\n"
                        "  color: \"white\"\n  visible: true\n" +
                            properties + "\n" + body + "\n}\n",
                        initial);
  ShownWindow out;
  out.problems = r.problems;
  // The window pointer is taken before ownership moves on the next line; after that the load
  // result no longer holds the object.
  out.window = qobject_cast<QQuickWindow*>(r.object.get());
  out.root = std::move(r.object);
  if (out.window) {
    // Mouse events, item geometry and grabbed pictures need a window that is really shown.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(out.window));
  }
  return out;
}

const QByteArray kFrameWindow = R"(
  FrameLayer {
    objectName: "frame"
    anchors.fill: parent
    model: frameModel
    Rectangle {
      anchors.fill: parent
      color: "#EEF3FA"
      Column {
        anchors.centerIn: parent
        spacing: 6
        Text { anchors.horizontalCenter: parent.horizontalCenter; text: "/"; font.pixelSize: 28 }
        Text { text: "Home: the connect button and the node in use arrive here." }
      }
    }
  })";

class FrameLayerQmlTest : public ::testing::Test {
 protected:
  ShownWindow showFrame() {
    // The property name must be the same in the declaration, in the QML body and in the initial
    // values, or the required property stays unset.
    return show(engine, "  required property QtObject frameModel", kFrameWindow,
                {{QStringLiteral("frameModel"), QVariant::fromValue<QObject*>(&model)}});
  }
  void click(QQuickWindow* w, QPoint at) { QTest::mouseClick(w, Qt::LeftButton, {}, at); }

  test::FakeWindowManager wm;
  CountingClose close;
  FrameLayerModel model{wm, close};
  // Declared last and so destroyed first, while the model its items use still exists. The shown
  // window is a local of each case and is gone even earlier.
  QQmlEngine engine;
};

TEST(FrameQmlLoadTest, EachLayerLoadsWithoutWarnings) {
  test::FakeWindowManager wm;
  CountingClose close;
  FrameLayerModel frame(wm, close);
  test::expectQmlLoadsClean(shellQml("FrameLayer.qml"),
                            {{QStringLiteral("model"), QVariant::fromValue<QObject*>(&frame)}});
  test::expectQmlLoadsClean(shellQml("BadgeLayer.qml"), {{QStringLiteral("preRelease"), true}});
  test::expectQmlLoadsClean(shellQml("BadgeLayer.qml"), {{QStringLiteral("preRelease"), false}});
  state::Container container;
  GlobalAppState global;
  test::ManualAfterFrame frames;
  TextLayer text(container, global, frames);
  test::expectQmlLoadsClean(shellQml("TextLayer.qml"),
                            {{QStringLiteral("model"), QVariant::fromValue<QObject*>(&text)}});
  // This case has no fixture to clean up after it, and loading the text layer leaves its scale in
  // the process-wide memory.
  resetTextLayerMemory();
}

TEST_F(FrameLayerQmlTest, TheBandHoldsTheTitleBarAndTheScreenFillsTheRest) {
  ShownWindow w = showFrame();
  ASSERT_TRUE(w.window) << w.problems.join('\n').toStdString();
  EXPECT_TRUE(w.problems.isEmpty()) << w.problems.join('\n').toStdString();
  QQuickItem* bar = w.find("titleBar");
  QQuickItem* screen = w.find("screenSlot");
  ASSERT_TRUE(bar && screen);
  // The title bar takes the top 40 of 680, which leaves 640 for the screen slot starting at y =
  // 40.
  EXPECT_EQ(QRectF(bar->position(), bar->size()), QRectF(0, 0, 900, 40));
  EXPECT_EQ(screen->mapToScene(QPointF(0, 0)), QPointF(0, 40));
  EXPECT_EQ(screen->size(), QSizeF(900, 640));
  for (const char* edge :
       {"top", "left", "right", "bottom", "topLeft", "bottomLeft", "topRight", "bottomRight"}) {
    // The object name is built from the edge, for example "resize_topLeft". Place and cursor are
    // compared with the model's own answers, so the QML and the model cannot drift apart.
    QQuickItem* handle = w.find(("resize_" + std::string(edge)).c_str());
    ASSERT_TRUE(handle) << edge;
    EXPECT_EQ(QRectF(handle->position(), handle->size()),
              model.handleRect(QString::fromLatin1(edge), 900, 680))
        << edge;
    EXPECT_EQ(handle->cursor().shape(), Qt::CursorShape(model.handleCursor(edge))) << edge;
  }

  const QImage picture = w.window->grabWindow();
  ASSERT_EQ(picture.size(), QSize(900, 680));
  // The picture is written only when this variable names a file, so that someone can look at it;
  // normal runs save nothing. The other picture variables below work the same way.
  const QString out = qEnvironmentVariable("VUSK_FRAME_PNG");
  if (!out.isEmpty()) picture.save(out);
}

TEST_F(FrameLayerQmlTest, ADoubleClickOnAMaximisedWindowRestoresItAndTheIconFollows) {
  // Set before the frame is loaded, so its first reading of the window state already gives the
  // restore icon.
  wm.maximized = true;
  ShownWindow w = showFrame();
  ASSERT_TRUE(w.window);
  QQuickItem* glyph = w.find("maximizeGlyph");
  ASSERT_TRUE(glyph);
  EXPECT_EQ(glyph->property("icon").toString(), QStringLiteral("filter_none"));
  EXPECT_EQ(glyph->width(), 16);
  // Forgets the reads made while the frame started, because the calls after the double click are
  // compared as an exact list.
  wm.calls.clear();
  QTest::mouseDClick(w.window, Qt::LeftButton, {}, QPoint(300, 20));
  // The double click's press and release start no drag: only the toggle reaches the window.
  EXPECT_EQ(wm.calls, (QStringList{"isMaximized", "unmaximize", "isMaximized"}));
  EXPECT_FALSE(model.maximized());
  EXPECT_EQ(glyph->property("icon").toString(), QStringLiteral("crop_square"));
  EXPECT_EQ(glyph->width(), 18);

  // Pinned and maximised: the filled pin and the restore icon.
  click(w.window, w.find("pinButton")->mapToScene(QPointF(17, 14)).toPoint());
  click(w.window, w.find("maximizeButton")->mapToScene(QPointF(17, 14)).toPoint());
  EXPECT_TRUE(model.alwaysOnTop());
  EXPECT_TRUE(model.maximized());
  const QImage picture = w.window->grabWindow();
  QQuickItem* pinGlyph = w.find("pinGlyph");
  EXPECT_EQ(pinGlyph->property("icon").toString(), QStringLiteral("push_pin"));
  // The glyph's box in scene coordinates, which are used as pixel positions in the grabbed
  // picture.
  const QRect pinBox =
      pinGlyph->mapRectToScene(QRectF(0, 0, pinGlyph->width(), pinGlyph->height())).toRect();
  // Counts only pixels of exactly the pinned colour. Softened edge pixels differ from it, so a
  // small minimum is asked for instead of a fixed number.
  int tinted = 0;
  for (int y = pinBox.top(); y <= pinBox.bottom(); ++y)
    for (int x = pinBox.left(); x <= pinBox.right(); ++x)
      if (picture.pixelColor(x, y) == model.titleBar().pinColor()) ++tinted;
  EXPECT_GT(tinted, 4) << "the pin is drawn in the pinned colour";
  const QString out = qEnvironmentVariable("VUSK_FRAME_PINNED_PNG");
  if (!out.isEmpty()) picture.save(out);
}

TEST_F(FrameLayerQmlTest, TheTopRightHandleResizesFromThatCornerUnlessFullScreen) {
  ShownWindow w = showFrame();
  ASSERT_TRUE(w.window);
  wm.calls.clear();  // the title bar's start reads
  // 5 from the right edge and 4 from the top. The point lies over the title bar too, but the
  // resize handle must win: the list below has no startDragging.
  QTest::mousePress(w.window, Qt::LeftButton, {}, QPoint(895, 4));
  QTest::mouseRelease(w.window, Qt::LeftButton, {}, QPoint(895, 4));
  EXPECT_EQ(wm.calls,
            (QStringList{"isFullScreen",
                         "startResizing:topRight:top=true,bottom=false,right=true,left=false"}));

  wm.calls.clear();
  // Changed while the same window stays loaded: the model asks for full screen at every press, so
  // the next press already starts no resize.
  wm.fullScreen = true;
  QTest::mousePress(w.window, Qt::LeftButton, {}, QPoint(895, 4));
  QTest::mouseRelease(w.window, Qt::LeftButton, {}, QPoint(895, 4));
  EXPECT_EQ(wm.calls, QStringList{"isFullScreen"});
}

TEST_F(FrameLayerQmlTest, TheButtonsRunTheirActions) {
  ShownWindow w = showFrame();
  ASSERT_TRUE(w.window);
  // Gives the middle of a named item in window coordinates. A missing item is recorded as a
  // failure and yields the point 0,0, so the case goes on instead of reading a null pointer.
  const auto centre = [&](const char* name) {
    QQuickItem* item = w.find(name);
    EXPECT_TRUE(item) << name;
    return item ? item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint()
                : QPoint();
  };
  click(w.window, centre("pinButton"));
  EXPECT_TRUE(model.alwaysOnTop());
  // Removes what pinning sent to the window manager, so the minimise click can be checked alone.
  wm.calls.clear();
  click(w.window, centre("minimizeButton"));
  EXPECT_EQ(wm.calls, QStringList{"minimize"});
  click(w.window, centre("maximizeButton"));
  EXPECT_TRUE(model.maximized());
  click(w.window, centre("closeButton"));
  // The close button goes to the close handler and not to the window manager, hence the separate
  // counter.
  EXPECT_EQ(close.closes, 1);

  // Pressing and moving on the title bar moves the window.
  wm.calls.clear();
  QTest::mousePress(w.window, Qt::LeftButton, {}, QPoint(300, 20));
  // It is the move that begins the drag; a press and release alone start none, as the double click
  // case shows.
  QTest::mouseMove(w.window, QPoint(320, 24));
  QTest::mouseRelease(w.window, Qt::LeftButton, {}, QPoint(320, 24));
  EXPECT_EQ(wm.calls, (QStringList{"isFullScreen", "startDragging"}));

  // In full screen a drag moves nothing.
  wm.calls.clear();
  wm.fullScreen = true;
  QTest::mousePress(w.window, Qt::LeftButton, {}, QPoint(300, 20));
  QTest::mouseMove(w.window, QPoint(320, 24));
  QTest::mouseRelease(w.window, Qt::LeftButton, {}, QPoint(320, 24));
  // The question about full screen is still asked, but no drag follows it.
  EXPECT_EQ(wm.calls, QStringList{"isFullScreen"});
}

// Ctrl+W takes the close handler's background road, not the close button's (what that road
// does, hide or quit, is the window listener's).
TEST_F(FrameLayerQmlTest, CtrlWTakesTheBackgroundClose) {
  ShownWindow w = showFrame();
  ASSERT_TRUE(w.window);
  // Key events reach the shortcut only in an active window.
  w.window->requestActivate();
  // Exactly Ctrl+W: with Shift or Alt held as well nothing happens.
  QTest::keyClick(w.window, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
  QTest::keyClick(w.window, Qt::Key_W, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(close.backgrounds, 0);
  QTest::keyClick(w.window, Qt::Key_W, Qt::ControlModifier);
  EXPECT_EQ(close.backgrounds, 1);
  // Closing by key must not also run the close button's handler, which is why the two are counted
  // apart.
  EXPECT_EQ(close.closes, 0);
}

TEST(BadgeLayerQmlTest, TheRibbonShowsOnlyForAPreRelease) {
  for (bool pre : {true, false}) {
    // A new engine and window for each round, so nothing of the ribbon shown first can remain in
    // the second picture.
    QQmlEngine engine;
    ShownWindow w = show(engine, "  required property bool pre",
                         "  BadgeLayer { anchors.fill: parent; preRelease: pre }",
                         {{QStringLiteral("pre"), pre}});
    ASSERT_TRUE(w.window);
    EXPECT_TRUE(w.problems.isEmpty()) << w.problems.join('\n').toStdString();
    QQuickItem* ribbon = w.find("ribbon");
    ASSERT_TRUE(ribbon);
    // The ribbon item exists in both rounds; only its visibility follows the flag.
    EXPECT_EQ(ribbon->isVisible(), pre);
    const QImage picture = w.window->grabWindow();
    // The ribbon's red shows in the top-right corner only when it is there.
    const QString out = qEnvironmentVariable("VUSK_BADGE_PNG");
    if (pre && !out.isEmpty()) picture.save(out);
    const QColor corner = picture.pixelColor(868, 4);
    // The window is white, so without the ribbon red equals green: 255 > 255 + 40 is false, which
    // matches pre == false. With it, red must lead green by more than 40.
    EXPECT_EQ(corner.red() > corner.green() + 40, pre) << corner.name().toStdString();
  }
}

TEST(TextLayerQmlTest, TheLayerBuildsWithTheSystemScaleAndReportsItsSize) {
  resetTextLayerMemory();
  state::Container container;
  GlobalAppState global;
  test::ManualAfterFrame frames;
  TextLayer text(container, global, frames);
  QQmlEngine engine;
  // The QML side passes on a system scale of 2.0, and the layer's property must show the clamped
  // 1.4.
  ShownWindow w = show(engine, "  required property QtObject textModel",
                       "  TextLayer { objectName: \"text\"; anchors.fill: parent; model: textModel;"
                       " systemTextScale: 2.0 }",
                       {{QStringLiteral("textModel"), QVariant::fromValue<QObject*>(&text)}});
  ASSERT_TRUE(w.window);
  EXPECT_TRUE(w.problems.isEmpty()) << w.problems.join('\n').toStdString();
  QQuickItem* layer = w.find("text");
  ASSERT_TRUE(layer);
  EXPECT_DOUBLE_EQ(layer->property("textScale").toDouble(), 1.4);
  // The first layout has been reported by now, but the size reaches the provider only when the
  // held-back frame work runs.
  frames.frameEnded();
  EXPECT_EQ(container.read(holders::viewSizeProvider), (ViewSize{900, 680}));
  w.window->resize(700, 500);
  // The resize has to be handled first, so the layer sees its new size and reports it; ending the
  // frame before that would leave the old size in the state.
  QCoreApplication::processEvents();
  frames.frameEnded();
  EXPECT_EQ(container.read(holders::viewSizeProvider), (ViewSize{700, 500}));
  resetTextLayerMemory();
}

}  // namespace
}  // namespace vusk::shell
