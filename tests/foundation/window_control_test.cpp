// Render pausing and the window service (also over the runner's method channel): the pause waits 5
// s and happens once, a show or restore within the wait cancels it, the real frame callbacks
// survive repeated pauses, and a minimised window is restored before it is shown.

#include <gtest/gtest.h>

#include <QStringList>
#include <thread>

#include "foundation/logger.h"
#include "foundation/window_control.h"
#include "foundation/window_manager_channel.h"
#include "support/await.h"
#include "support/fake_window_manager.h"

namespace vusk {
namespace {

using namespace std::chrono_literals;

// Plays the toolkit's frame loop with two counting callbacks. Pausing swaps them for empty ones,
// so whether begins and draws grow on tick() shows which set is installed. The callbacks capture
// this, so a copied scheduler would still count in the original.
class FakeScheduler : public FrameScheduler {
 public:
  FakeScheduler() {
    current.beginFrame = [this] { ++begins; };
    current.drawFrame = [this] { ++draws; };
  }
  FrameCallbacks callbacks() const override { return current; }
  void setCallbacks(FrameCallbacks c) override { current = std::move(c); }
  void scheduleFrame() override { ++framesAsked; }
  // One frame as the toolkit would run it.
  void tick() {
    // Both callbacks can be empty while rendering is paused, and an empty one must not be called.
    if (current.beginFrame) current.beginFrame();
    if (current.drawFrame) current.drawFrame();
  }
  FrameCallbacks current;
  int begins = 0;
  int draws = 0;
  int framesAsked = 0;
};

using test::FakeWindowManager;

// Wires a pauser to a fake scheduler and a throttler on a virtual clock, so the waits take no real
// time. Members are built in the order they are declared: the clock has to come before the
// throttler, and both the throttler and the scheduler before the pauser that refers to them.
class RenderPause : public ::testing::Test {
 protected:
  void SetUp() override {
    setLogEntryConsumer([this](const AppLogEntry& e) { lines << e.payload; });
  }
  // The log consumer is process-wide and appends to lines through this, so it has to be removed
  // before the fixture is destroyed.
  void TearDown() override { setLogEntryConsumer(nullptr); }
  QStringList appLines() const {
    QStringList out;
    // remove() edits the string in place, so it works on a copy and leaves the recorded line as it
    // was.
    for (const auto& l : lines) out << QString(l).remove(QStringLiteral("[Tolvi] "));
    return out;
  }
  VirtualClock clock;
  Throttler throttler{clock};
  FakeScheduler scheduler;
  RenderPauser pauser{scheduler, throttler};
  QStringList lines;
};

TEST_F(RenderPause, ScheduledPauseStopsFramesAfterFiveSecondsOnce) {
  pauser.scheduleRenderPause();
  clock.advance(2s);
  pauser.scheduleRenderPause();  // within the wait: changes nothing
  // This makes 4999 ms since the first request, and the next step completes the 5000. Had the
  // second request restarted the wait, the pause would come only at 7000 ms.
  clock.advance(2999ms);
  EXPECT_FALSE(pauser.paused());
  clock.advance(1ms);
  EXPECT_TRUE(pauser.paused());
  scheduler.tick();
  EXPECT_EQ(scheduler.begins, 0);
  EXPECT_EQ(appLines(), QStringList{"pause"});
}

TEST_F(RenderPause, ResumeWithinTheWaitCancelsThePause) {
  pauser.scheduleRenderPause();
  clock.advance(4s);
  pauser.resumeRendering();
  clock.advance(10s);
  EXPECT_FALSE(pauser.paused());
  EXPECT_FALSE(throttler.hasPendingTask(FunctionTag::renderPause));
  EXPECT_TRUE(appLines().isEmpty());  // neither "pause" nor "resume"
  // Nothing had been paused yet, so resuming only withdraws the waiting task and has no frame to
  // ask for.
  EXPECT_EQ(scheduler.framesAsked, 0);
}

TEST_F(RenderPause, RepeatedPausesKeepTheRealCallbacks) {
  pauser.pauseRendering();
  pauser.pauseRendering();  // must not save the empty callbacks over the real ones
  pauser.restoreRendering();
  pauser.restoreRendering();  // not paused: nothing
  scheduler.tick();
  EXPECT_EQ(scheduler.begins, 1);
  EXPECT_EQ(scheduler.draws, 1);
  // Restoring asks the scheduler for a frame once the callbacks are back. The second restore finds
  // nothing paused and asks for none, so the count stays at one.
  EXPECT_EQ(scheduler.framesAsked, 1);
  EXPECT_EQ(appLines(), (QStringList{"pause", "resume"}));
}

TEST_F(RenderPause, ShowRestoresAMinimisedWindowBeforeShowingAndResumes) {
  FakeWindowManager wm;
  WindowController controller(wm, pauser);
  struct Case {
    bool minimized;
    QStringList calls;
  };
  // The lists are compared in order. The state is queried first, and restore appears only for a
  // minimised window, ahead of show; focus and the return to the taskbar come after the window is
  // visible.
  const std::vector<Case> cases = {
      {true, {"isMinimized", "restore", "show", "focus", "skipTaskbar:false"}},
      {false, {"isMinimized", "show", "focus", "skipTaskbar:false"}},
  };
  for (const auto& c : cases) {
    wm.calls.clear();
    wm.minimized = c.minimized;
    // Each round has to start paused, because the previous showMainWindow() left rendering
    // running.
    pauser.pauseRendering();
    test::awaitTask(controller.showMainWindow());
    EXPECT_EQ(wm.calls, c.calls) << c.minimized;
    EXPECT_FALSE(pauser.paused());
  }
}

TEST_F(RenderPause, HideTakesTheWindowOffScreenAndTaskbarAndPausesLater) {
  FakeWindowManager wm;
  WindowController controller(wm, pauser);
  test::awaitTask(controller.hideMainWindow());
  EXPECT_EQ(wm.calls, (QStringList{"hide", "skipTaskbar:true"}));
  // Hiding only starts the five-second wait, so frames still run here until the virtual clock has
  // moved on.
  EXPECT_FALSE(pauser.paused());
  clock.advance(5s);
  EXPECT_TRUE(pauser.paused());
}

TEST(ChannelWindowManagerTest, CallsReachThePlugInAndFailuresThrow) {
  platform::MethodChannelHub hub;
  QStringList calls;
  hub.setHandler(
      platform::channels::kWindowManager,
      [&](const std::string& method, const nlohmann::json& args, platform::MethodReply reply) {
        // Each call is logged as its name, a space and its arguments as JSON; a call without
        // arguments shows up as "null".
        calls << QString::fromStdString(method + " " + args.dump());
        if (method == "getBounds") {
          // Answered from another thread, as a plug-in may.
          std::thread([reply] {
            // The thread holds its own copy of reply, since the handler may have returned, ending
            // its parameter's life, before this runs.
            reply(platform::MethodResult::success(
                {{"x", 10}, {"y", 20.5}, {"width", 800}, {"height", 600}}));
          }).detach();
        } else if (method == "isMinimized") {
          reply(platform::MethodResult::success(true));
        } else if (method == "destroy") {
          reply(platform::MethodResult::error("busy", "window locked"));
        } else if (method == "focus") {
          reply(platform::MethodResult::notImplemented());
        } else {
          reply(platform::MethodResult::success());
        }
      });
  ChannelWindowManager wm(hub);
  // The reply mixes a whole number, 10, with 20.5, and both must be read as doubles. In the other
  // direction the ratio 2 goes out as 2.0.
  EXPECT_EQ(test::awaitTask(wm.getBounds(2)), (WindowBounds{10, 20.5, 800, 600}));
  EXPECT_TRUE(test::awaitTask(wm.isMinimized()));
  test::awaitTask(wm.show(false));
  test::awaitTask(wm.setSkipTaskbar(true));
  // An error reply and a notImplemented reply surface the same way: awaiting the task throws
  // WindowManagerError, even for calls that return no value.
  EXPECT_THROW(test::awaitTask(wm.destroy()), WindowManagerError);
  EXPECT_THROW(test::awaitTask(wm.focus()), WindowManagerError);
  EXPECT_EQ(calls,
            (QStringList{"getBounds {\"devicePixelRatio\":2.0}", "isMinimized null",
                         "show {\"inactive\":false}", "setSkipTaskbar {\"isSkipTaskbar\":true}",
                         "destroy null", "focus null"}));

  hub.setHandler(platform::channels::kWindowManager,
                 [](const std::string&, const nlohmann::json&, platform::MethodReply reply) {
                   // This reply counts as a success but carries text where a number belongs. The
                   // caller should see WindowManagerError here too, and not an exception of the
                   // JSON library.
                   reply(platform::MethodResult::success({{"x", "left"}}));
                 });
  EXPECT_THROW(test::awaitTask(wm.getBounds(1)), WindowManagerError);
  // An empty handler takes the registered one away, so the next call finds nobody to answer it.
  hub.setHandler(platform::channels::kWindowManager, {});
  EXPECT_THROW(test::awaitTask(wm.hide()), WindowManagerError);  // no plug-in at all
}

TEST(ChannelWindowManagerTest, StartUpCallsCarryTheirArguments) {
  platform::MethodChannelHub hub;
  QStringList calls;
  hub.setHandler(
      platform::channels::kWindowManager,
      [&](const std::string& method, const nlohmann::json& args, platform::MethodReply reply) {
        calls << QString::fromStdString(method + " " + args.dump());
        // The two queries get opposite answers, false for isFullScreen and true for isMaximized,
        // so mixing them up would fail the checks below.
        if (method == "isFullScreen" || method == "isMaximized")
          reply(platform::MethodResult::success(method == "isMaximized"));
        else
          reply(platform::MethodResult::success());
      });
  ChannelWindowManager wm(hub);
  test::awaitTask(wm.ensureInitialized());
  test::awaitTask(wm.setTitleBarStyle(QStringLiteral("hidden"), true));
  // A bounds change sends only the half that is set: position gives x and y, size gives width and
  // height, and the other pair is left out of the message instead of being sent as null.
  test::awaitTask(wm.setBounds(WindowBoundsChange::position(10, 20), 1.5));
  test::awaitTask(wm.setBounds(WindowBoundsChange::size(900, 648), 1));
  test::awaitTask(wm.waitUntilReadyToShow());
  EXPECT_FALSE(test::awaitTask(wm.isFullScreen()));
  EXPECT_TRUE(test::awaitTask(wm.isMaximized()));
  test::awaitTask(wm.setFullScreen(false));
  test::awaitTask(wm.unmaximize());
  // The pixel ratio comes first here, before width and height, unlike setBounds, where it comes
  // last.
  test::awaitTask(wm.setMinimumSize(2, 380, 400));
  test::awaitTask(wm.setPreventClose(true));
  test::awaitTask(wm.setTitle(QStringLiteral("Tolvi")));
  // nlohmann::json writes object keys in alphabetical order, so the expected strings have height
  // before width, whatever order the wrapper sets them in.
  EXPECT_EQ(calls,
            (QStringList{
                "ensureInitialized null",
                R"(setTitleBarStyle {"titleBarStyle":"hidden","windowButtonVisibility":true})",
                R"(setBounds {"devicePixelRatio":1.5,"x":10.0,"y":20.0})",
                R"(setBounds {"devicePixelRatio":1.0,"height":648.0,"width":900.0})",
                "waitUntilReadyToShow null",
                "isFullScreen null",
                "isMaximized null",
                R"(setFullScreen {"isFullScreen":false})",
                "unmaximize null",
                R"(setMinimumSize {"devicePixelRatio":2.0,"height":400.0,"width":380.0})",
                R"(setPreventClose {"isPreventClose":true})",
                R"(setTitle {"title":"Tolvi"})",
            }));
}

TEST(ChannelWindowManagerTest, FrameCallsCarryTheirArgumentsAndReadTheirAnswers) {
  platform::MethodChannelHub hub;
  QStringList calls;
  hub.setHandler(
      platform::channels::kWindowManager,
      [&](const std::string& method, const nlohmann::json& args, platform::MethodReply reply) {
        calls << QString::fromStdString(method + " " + args.dump());
        if (method == "isAlwaysOnTop" || method == "startResizing")
          reply(platform::MethodResult::success(true));
        else
          reply(platform::MethodResult::success());
      });
  ChannelWindowManager wm(hub);
  test::awaitTask(wm.maximize(false));
  EXPECT_TRUE(test::awaitTask(wm.isAlwaysOnTop()));
  test::awaitTask(wm.setAlwaysOnTop(false));
  // The edge name travels together with one flag per side, and the two must agree: topRight goes
  // out with top and right true, bottom and left false.
  EXPECT_TRUE(test::awaitTask(
      wm.startResizing(ResizeRequest{QStringLiteral("topRight"), true, false, true, false})));
  test::awaitTask(wm.startDragging());
  EXPECT_EQ(
      calls,
      (QStringList{
          R"(maximize {"vertically":false})",
          "isAlwaysOnTop null",
          R"(setAlwaysOnTop {"isAlwaysOnTop":false})",
          R"(startResizing {"bottom":false,"left":false,"resizeEdge":"topRight","right":true,"top":true})",
          "startDragging null",
      }));
  hub.setHandler(platform::channels::kWindowManager,
                 [](const std::string&, const nlohmann::json&, platform::MethodReply reply) {
                   reply(platform::MethodResult::notImplemented());
                 });
  // startDragging() returns no value, so this exception is the only sign that the plug-in doesn't
  // know the call.
  EXPECT_THROW(test::awaitTask(wm.startDragging()), WindowManagerError);
}

TEST(ChannelScreenRetrieverTest, DisplaysAreReadWithOptionalVisibleArea) {
  platform::MethodChannelHub hub;
  // The visible area starts 40 below the top of the display and is 1040 high, which fills the 1080
  // of the full size.
  nlohmann::json primary = {{"id", "1"},
                            {"size", {{"width", 1920}, {"height", 1080}}},
                            {"visiblePosition", {{"dx", 0}, {"dy", 40}}},
                            {"visibleSize", {{"width", 1920}, {"height", 1040}}},
                            {"scaleFactor", 1.25}};
  // This display leaves out the scale factor as well as the visible area, and reading it must
  // still succeed.
  nlohmann::json second = {{"id", "2"}, {"size", {{"width", 1280}, {"height", 1024}}}};
  nlohmann::json all = {{"displays", {primary, second}}};
  hub.setHandler(
      platform::channels::kScreenRetriever,
      [&](const std::string& method, const nlohmann::json&, platform::MethodReply reply) {
        if (method == "getPrimaryDisplay")
          reply(platform::MethodResult::success(primary));
        else if (method == "getAllDisplays")
          reply(platform::MethodResult::success(all));
        else if (method == "getCursorScreenPoint")
          reply(platform::MethodResult::success({{"dx", 5}, {"dy", 6}}));
        else
          reply(platform::MethodResult::notImplemented());
      });
  ChannelScreenRetriever screens(hub);
  const ScreenDisplay p = test::awaitTask(screens.getPrimaryDisplay());
  // visibleRect() combines the visible position and size when both are given, so the full 1920 by
  // 1080 doesn't appear here.
  EXPECT_EQ(p.visibleRect(), QRectF(0, 40, 1920, 1040));
  EXPECT_DOUBLE_EQ(p.scaleFactor, 1.25);
  const std::vector<ScreenDisplay> displays = test::awaitTask(screens.getAllDisplays());
  ASSERT_EQ(displays.size(), 2u);
  EXPECT_EQ(displays[1].visibleRect(), QRectF(0, 0, 1280, 1024));  // no visible area: all of it
  EXPECT_EQ(test::awaitTask(screens.getCursorScreenPoint()), QPointF(5, 6));

  // The handler captured this variable by reference, so assigning to it changes the next answer
  // without registering a new handler. Unlike the visible area, the size is required, and one
  // display without it fails the whole list.
  all = {{"displays", {{{"id", "3"}}}}};  // a display without a size
  EXPECT_THROW(test::awaitTask(screens.getAllDisplays()), WindowManagerError);
  hub.setHandler(platform::channels::kScreenRetriever, {});
  EXPECT_THROW(test::awaitTask(screens.getPrimaryDisplay()), WindowManagerError);
}

}  // namespace
}  // namespace vusk
