// The account's part of the first frame against the stand-in panel: the quick token check runs
// detached from the first-frame steps and signs the stored account in; and the root window's
// after-frame queue runs its callbacks once a frame has been drawn.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQuickWindow>

#include "account_session_fixture.h"
#include "panel/board_config.h"
#include "panel/board_sdk.h"
#include "panel/domain_status.h"
#include "panel/panel_errors.h"
#include "panel/panel_startup.h"
#include "shell/composition/account_start.h"
#include "support/log_capture.h"
#include "support/qml_scene.h"
#include "ui_kit/screen_state/quick_after_frame.h"

namespace vusk::shell {
namespace {

using panel_api::kAccountEmail;

class QuickAuthCheckTest : public panel_api::AccountSessionTest {};

TEST_P(QuickAuthCheckTest, TheFirstFrameStartsTheCheckWithoutWaitingAndTheStoredTokenSignsIn) {
  test::LogCapture logs;
  scheduleQuickAuthCheck(*startup);
  EXPECT_EQ(logs.count(QStringLiteral("[Application] 开始快速认证检查...")), 1);
  // A stored token counts as signed in at once; the panel is asked behind the caller's back.
  EXPECT_TRUE(account().isAuthenticated);
  EXPECT_EQ(requests("/user/info"), 0u) << "the caller does not wait for the validation";
  ASSERT_TRUE(
      waitFor([&] { return logs.count(QStringLiteral("[Application] 快速认证检查完成")) == 1; }));
  settle();
  EXPECT_TRUE(account().isAuthenticated);
  EXPECT_GE(requests("/user/info"), 1u) << "the token was validated with the panel";
  ASSERT_TRUE(account().user);
  EXPECT_EQ(account().user->email, kAccountEmail);
}

INSTANTIATE_TEST_SUITE_P(Flavours, QuickAuthCheckTest,
                         ::testing::Values(testbed::Flavour::XBoard, testbed::Flavour::V2Board),
                         [](const auto& info) { return std::string(toString(info.param)); });

bool spinUntil(const std::function<bool()>& done, int ms = 3000) {
  vusk::test::waitUntil(done, ms);
  return done();
}

TEST(AfterFrameHookTest, CallbacksRunOnceAfterTheNextDrawnFrameInTheirOrder) {
  QQuickWindow window;
  window.resize(200, 200);
  window.show();
  int frames = 0;
  QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] { ++frames; });
  ASSERT_TRUE(spinUntil([&] { return frames > 0; })) << "the window draws offscreen";

  ui::QuickAfterFrameHook queue(window);
  std::vector<std::string> ran;
  int framesAtNested = -1;
  queue.afterNextFrame([&] { ran.push_back("first"); });
  queue.afterNextFrame([&] {
    ran.push_back("second");
    framesAtNested = frames;
    // Queued from inside a callback: the frame after, not this one.
    queue.afterNextFrame([&] { ran.push_back("nested"); });
  });
  EXPECT_TRUE(ran.empty()) << "nothing runs before a frame";
  EXPECT_EQ(queue.pending(), 2u);
  ASSERT_TRUE(spinUntil([&] { return ran.size() == 3; }));
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "nested"}));
  EXPECT_GT(frames, framesAtNested) << "the nested callback waited for another frame";
  EXPECT_EQ(queue.pending(), 0u);

  // Each callback runs once.
  window.update();
  const int seen = frames;
  spinUntil([&] { return frames > seen; });
  EXPECT_EQ(ran.size(), 3u);
}

// The sign-in page's panel start-up: queued for after the frame, its failure stays in its state.
TEST(AfterFrameHookTest, ThePanelStartUpBeginsAfterTheFrameAndItsFailureStaysInItsState) {
  QQuickWindow window;
  window.resize(200, 200);
  window.show();
  ui::QuickAfterFrameHook queue(window);

  VirtualClock clock;
  board::BoardConfig config{nullptr, clock, QStringLiteral("xboard"), QStringLiteral("/api/v1")};
  board::DomainStatusNotifier domains{clock};
  int refreshes = 0;
  board::StartupDeps d;
  d.clock = &clock;
  d.board = [&config] { return &config; };
  d.refreshRemoteConfigNow = [&refreshes]() -> QCoro::Task<void> {
    ++refreshes;
    throw board::PlainError(QStringLiteral("all sources failed"));
    co_return;
  };
  board::InitializationNotifier notifier(std::move(d), domains);

  scheduleInitializationAfterFrame(queue, notifier);
  EXPECT_EQ(notifier.state().status, board::InitializationStatus::idle) << "not before a frame";
  EXPECT_EQ(queue.pending(), 1u);
  ASSERT_TRUE(spinUntil(
      [&] {
        clock.advance(std::chrono::milliseconds(500));
        return notifier.state().status == board::InitializationStatus::failed;
      },
      10000));
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(queue.pending(), 0u);
  board::boardSdk().releaseBoardSdkResources(false);
}

}  // namespace
}  // namespace vusk::shell
