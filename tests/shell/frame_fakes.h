#pragma once

// What the window frame's actions reach besides the window manager, recorded for tests.

#include <QStringList>

#include "shell/frame/frame_layer_model.h"
#include "shell/frame/window_frame_actions.h"

namespace vusk::shell::test_fakes {

// The close button's road and Ctrl+W's, counted apart.
class CountingClose : public WindowCloseHandler {
 public:
  QCoro::Task<void> handleWindowClose() override {
    ++closes;
    co_return;
  }
  QCoro::Task<void> closeToBackground() override {
    ++backgrounds;
    co_return;
  }
  int closes = 0;
  int backgrounds = 0;
};

}  // namespace vusk::shell::test_fakes
