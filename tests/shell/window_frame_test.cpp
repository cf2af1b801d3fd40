/*
 * Checks the window actions behind the title bar and the resize handles, and the shutdown sequence
 * of the application root. The fakes append each call they receive as text to a list, and the
 * tests compare whole lists, so an extra, missing or reordered call fails. awaitTask runs each
 * coroutine to its end before the list is read. The fake window also keeps its state between
 * calls, which lets two toggles in a row go in opposite directions. The handle geometry and
 * cursors are plain functions and need no fake.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <stdexcept>

#include "frame_fakes.h"
#include "shell/frame/application_root_disposal.h"
#include "shell/frame/resize_edges.h"
#include "shell/frame/window_frame_actions.h"
#include "state/app_holders.h"
#include "support/await.h"
#include "support/fake_window_manager.h"

namespace vusk::shell {
namespace {

using namespace std::chrono_literals;

// The toggle asks for the state, requests the opposite and asks again. The value returned is that
// second answer, so a window system that ignores the request isn't reported as changed.
TEST(WindowFrameTest, ToggleMaximizeFlipsTheWindowAndReadsTheAnswerBack) {
  test::FakeWindowManager wm;
  wm.maximized = true;
  EXPECT_FALSE(test::awaitTask(toggleMaximize(wm)));
  EXPECT_EQ(wm.calls, (QStringList{"isMaximized", "unmaximize", "isMaximized"}));

  // The list grows across calls, so it is cleared to see the second toggle alone. The window is
  // now unmaximized, which sends this toggle the other way.
  wm.calls.clear();
  EXPECT_TRUE(test::awaitTask(toggleMaximize(wm)));
  EXPECT_EQ(wm.calls, (QStringList{"isMaximized", "maximize:vertically=false", "isMaximized"}));
}

TEST(WindowFrameTest, PinAndMinimizeAndRefresh) {
  test::FakeWindowManager wm;
  EXPECT_TRUE(test::awaitTask(windowToggleAlwaysOnTop(wm)));
  EXPECT_EQ(wm.calls, (QStringList{"isAlwaysOnTop", "setAlwaysOnTop:true", "isAlwaysOnTop"}));
  // The fake kept the pin set by the first toggle, so this one removes it and returns false.
  EXPECT_FALSE(test::awaitTask(windowToggleAlwaysOnTop(wm)));

  wm.calls.clear();
  test::awaitTask(windowMinimize(wm));
  EXPECT_EQ(wm.calls, QStringList{"minimize"});

  // The refresh reads maximised, then always-on-top.
  wm.calls.clear();
  // Both flags are set, so a field left at false would show up in the returned state.
  wm.maximized = true;
  wm.alwaysOnTop = true;
  const ui::TitleBarWindowState state = test::awaitTask(readTitleBarState(wm));
  EXPECT_EQ(wm.calls, (QStringList{"isMaximized", "isAlwaysOnTop"}));
  EXPECT_TRUE(state.maximized);
  EXPECT_TRUE(state.alwaysOnTop);
}

// Each handle must send its own edge name together with flags for the sides it touches: two for a
// corner, one for a side. The full-screen question comes before the resize request.
TEST(WindowFrameTest, EachHandleResizesFromItsEdgeWithTheSidesItTouches) {
  const std::vector<std::pair<ResizeEdge, const char*>> cases = {
      {ResizeEdge::topRight, "startResizing:topRight:top=true,bottom=false,right=true,left=false"},
      {ResizeEdge::topLeft, "startResizing:topLeft:top=true,bottom=false,right=false,left=true"},
      {ResizeEdge::bottomLeft,
       "startResizing:bottomLeft:top=false,bottom=true,right=false,left=true"},
      {ResizeEdge::bottomRight,
       "startResizing:bottomRight:top=false,bottom=true,right=true,left=false"},
      {ResizeEdge::top, "startResizing:top:top=true,bottom=false,right=false,left=false"},
      {ResizeEdge::bottom, "startResizing:bottom:top=false,bottom=true,right=false,left=false"},
      {ResizeEdge::left, "startResizing:left:top=false,bottom=false,right=false,left=true"},
      {ResizeEdge::right, "startResizing:right:top=false,bottom=false,right=true,left=false"},
  };
  for (const auto& [edge, sent] : cases) {
    test::FakeWindowManager wm;
    test::awaitTask(windowResizeEdges(wm, edge));
    EXPECT_EQ(wm.calls, (QStringList{"isFullScreen", sent}));
  }
}

// A full-screen window must not be moved or resized. The two entries in the list are the questions
// asked by the two actions, and nothing follows them.
TEST(WindowFrameTest, FullScreenSendsNeitherResizeNorDrag) {
  test::FakeWindowManager wm;
  wm.fullScreen = true;
  test::awaitTask(windowResizeEdges(wm, ResizeEdge::topRight));
  test::awaitTask(windowStartDragging(wm));
  EXPECT_EQ(wm.calls, (QStringList{"isFullScreen", "isFullScreen"}));

  // The state is asked for on each action and not remembered, so dragging works again as soon as
  // full screen ends.
  wm.fullScreen = false;
  wm.calls.clear();
  test::awaitTask(windowStartDragging(wm));
  EXPECT_EQ(wm.calls, (QStringList{"isFullScreen", "startDragging"}));
}

TEST(ResizeEdgesTest, HandlesSitAtTheEdgesWithTheirCursors) {
  const QSizeF window(900, 680);
  struct Case {
    ResizeEdge edge;
    QRectF rect;
    const char* cursor;
    Qt::CursorShape shape;
  };
  // Corners are 12 by 12 and sides are 4 thick, running between the corners without overlapping
  // them. For the 900 by 680 window the top side is 900 - 24 = 876 long and the left side 680 - 24
  // = 656. The right side starts at 900 - 4 = 896. Opposite corners share a diagonal cursor, so
  // the F and B shapes must not be swapped.
  const std::vector<Case> cases = {
      {ResizeEdge::topLeft, {0, 0, 12, 12}, "resizeUpLeftDownRight", Qt::SizeFDiagCursor},
      {ResizeEdge::bottomRight, {888, 668, 12, 12}, "resizeUpLeftDownRight", Qt::SizeFDiagCursor},
      {ResizeEdge::topRight, {888, 0, 12, 12}, "resizeUpRightDownLeft", Qt::SizeBDiagCursor},
      {ResizeEdge::bottomLeft, {0, 668, 12, 12}, "resizeUpRightDownLeft", Qt::SizeBDiagCursor},
      {ResizeEdge::top, {12, 0, 876, 4}, "resizeUpDown", Qt::SizeVerCursor},
      {ResizeEdge::bottom, {12, 676, 876, 4}, "resizeUpDown", Qt::SizeVerCursor},
      {ResizeEdge::left, {0, 12, 4, 656}, "resizeLeftRight", Qt::SizeHorCursor},
      {ResizeEdge::right, {896, 12, 4, 656}, "resizeLeftRight", Qt::SizeHorCursor},
  };
  for (const Case& c : cases) {
    const QString name = resizeEdgeName(c.edge);
    EXPECT_EQ(resizeHandleRect(c.edge, window), c.rect) << name.toStdString();
    EXPECT_EQ(resizeCursorName(c.edge), QString::fromLatin1(c.cursor));
    EXPECT_EQ(resizeCursorShape(c.edge), c.shape);
    // The name must lead back to the same edge. An unknown name, tested after the loop, gives no
    // edge instead of a default one.
    EXPECT_EQ(resizeEdgeFromName(name), c.edge);
  }
  EXPECT_EQ(resizeEdgeFromName(QStringLiteral("middle")), std::nullopt);
}

// The root's parts as a log of the steps taken; `failAt` makes that step throw.
class RecordingRoot : public ApplicationRootParts {
 public:
  void cancelAppLinks() override { step("appLinks"); }
  void cancelRemoteConfigDebounces() override { step("remoteConfigDebounces"); }
  void cancelRemoteConfigSubscription() override { step("remoteConfigSubscription"); }
  void cancelAppTimer() override { step("appTimer"); }
  void closeStateSubscription() override { step("stateSubscription"); }
  // This and the following overrides are coroutines, so an exception from step is held in the task
  // and surfaces where the task is awaited. The plain overrides above throw directly into their
  // caller.
  QCoro::Task<void> releaseBoardSdk() override {
    step("boardSdk");
    co_return;
  }
  QCoro::Task<void> stopCoreForExit() override {
    step("stopCore");
    co_return;
  }
  QCoro::Task<void> savePreferences() override {
    step("save");
    co_return;
  }
  QCoro::Task<void> handleExit() override {
    step("exit");
    co_return;
  }
  QStringList steps;
  QString failAt;

 private:
  // The name is recorded before the throw, so a failing step still appears as the last entry.
  void step(const char* name) {
    steps << QString::fromLatin1(name);
    if (failAt == QLatin1String(name)) throw std::runtime_error(name);
  }
};

// The event sources are cancelled first, then the SDK is released and the core stopped, and the
// preferences are saved before the exit.
TEST(ApplicationRootDisposalTest, StepsRunInOrderOnce) {
  RecordingRoot root;
  ApplicationRootDisposal disposal(root);
  test::awaitTask(disposal.disposeApplicationRoot());
  const QStringList all = {"appLinks",
                           "remoteConfigDebounces",
                           "remoteConfigSubscription",
                           "appTimer",
                           "stateSubscription",
                           "boardSdk",
                           "stopCore",
                           "save",
                           "exit"};
  EXPECT_EQ(root.steps, all);
  // A second disposal must add nothing, or the core would be stopped and the exit handled twice.
  test::awaitTask(disposal.disposeApplicationRoot());
  EXPECT_EQ(root.steps, all);
}

// Failures are treated in two ways. A failing SDK release is passed over and the sequence still
// reaches the exit, while a failure in stopCore ends the sequence without letting the exception
// out.
TEST(ApplicationRootDisposalTest, AFailingSdkReleaseIsSkippedAnyOtherFailureEndsQuietly) {
  RecordingRoot sdkFails;
  sdkFails.failAt = QStringLiteral("boardSdk");
  ApplicationRootDisposal first(sdkFails);
  test::awaitTask(first.disposeApplicationRoot());
  EXPECT_EQ(sdkFails.steps.last(), QStringLiteral("exit"));

  RecordingRoot coreFails;
  coreFails.failAt = QStringLiteral("stopCore");
  ApplicationRootDisposal second(coreFails);
  EXPECT_NO_THROW(test::awaitTask(second.disposeApplicationRoot()));
  // The failed step is the last one recorded, so neither the save nor the exit step ran.
  EXPECT_EQ(coreFails.steps.last(), QStringLiteral("stopCore"));
}

}  // namespace
}  // namespace vusk::shell
