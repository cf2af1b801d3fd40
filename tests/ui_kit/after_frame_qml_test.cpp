// The after-frame hook on a real Quick window, offscreen.

#include "ui_kit/screen_state/quick_after_frame.h"

#include <gtest/gtest.h>

#include <QQuickWindow>
#include <QTest>

namespace vusk::ui {
namespace {

TEST(QuickAfterFrameHook, RunsQueuedWorkAfterTheWindowsNextFrame) {
  QQuickWindow window;
  window.resize(64, 64);
  window.show();
  QuickAfterFrameHook hook(window);
  int ran = 0;
  hook.afterNextFrame([&] {
    ++ran;
    hook.afterNextFrame([&] { ++ran; });  // waits for the frame after
    EXPECT_EQ(ran, 1);
  });
  EXPECT_EQ(ran, 0) << "not before a frame";
  EXPECT_TRUE(QTest::qWaitFor([&] { return ran == 2; }, 5000));
}

}  // namespace
}  // namespace vusk::ui
