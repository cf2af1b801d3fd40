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
    if (current.beginFrame) current.beginFrame();
    if (current.drawFrame) current.drawFrame();
  }
  FrameCallbacks current;
  int begins = 0;
  int draws = 0;
  int framesAsked = 0;
};

using test::FakeWindowManager;

class RenderPause : public ::testing::Test {
 protected:
  void SetUp() override {
    setLogEntryConsumer([this](const AppLogEntry& e) { lines << e.payload; });
  }
  void TearDown() override { setLogEntryConsumer(nullptr); }
  QStringList appLines() const {
    QStringList out;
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
  const std::vector<Case> cases = {
      {true, {"isMinimized", "restore", "show", "focus", "skipTaskbar:false"}},
      {false, {"isMinimized", "show", "focus", "skipTaskbar:false"}},
  };
  for (const auto& c : cases) {
    wm.calls.clear();
    wm.minimized = c.minimized;
    pauser.pauseRendering();
    test::awaitTask(controller.showMainWindow());
    EXPECT_EQ(wm.calls, c.calls) << c.minimized;
    EXPECT_FALSE(pauser.paused());
  }
}

TEST_F(RenderPause, HideTakesTheWindowOffScreenAndTaskbarAndPausesLater) {
  FakeWindowManager wm;
  WindowController controller(wm, pauser);
  setWindowController(&controller);
  test::awaitTask(hideWindow());
  setWindowController(nullptr);
  test::awaitTask(hideWindow());  // no controller: nothing
  EXPECT_EQ(wm.calls, (QStringList{"hide", "skipTaskbar:true"}));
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
        calls << QString::fromStdString(method + " " + args.dump());
        if (method == "getBounds") {
          // Answered from another thread, as a plug-in may.
          std::thread([reply] {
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
  EXPECT_EQ(test::awaitTask(wm.getBounds(2)), (WindowBounds{10, 20.5, 800, 600}));
  EXPECT_TRUE(test::awaitTask(wm.isMinimized()));
  test::awaitTask(wm.show(false));
  test::awaitTask(wm.setSkipTaskbar(true));
  EXPECT_THROW(test::awaitTask(wm.destroy()), WindowManagerError);
  EXPECT_THROW(test::awaitTask(wm.focus()), WindowManagerError);
  EXPECT_EQ(calls,
            (QStringList{"getBounds {\"devicePixelRatio\":2.0}", "isMinimized null",
                         "show {\"inactive\":false}", "setSkipTaskbar {\"isSkipTaskbar\":true}",
                         "destroy null", "focus null"}));

  hub.setHandler(platform::channels::kWindowManager,
                 [](const std::string&, const nlohmann::json&, platform::MethodReply reply) {
                   reply(platform::MethodResult::success({{"x", "left"}}));
                 });
  EXPECT_THROW(test::awaitTask(wm.getBounds(1)), WindowManagerError);
  hub.setHandler(platform::channels::kWindowManager, {});
  EXPECT_THROW(test::awaitTask(wm.hide()), WindowManagerError);  // no plug-in at all
}

}  // namespace
}  // namespace vusk
