#pragma once

// What the window frame's actions reach besides the window manager, recorded for tests.

#include <QStringList>

#include "shell/frame/frame_layer_model.h"
#include "shell/frame/window_frame_actions.h"

namespace vusk::shell::test_fakes {

// The save and the hide of Ctrl+W, in the order they ran.
class RecordingTrayClose : public TrayCloseSteps {
 public:
  QCoro::Task<void> scheduleSavePreferences() override {
    steps << "save";
    co_return;
  }
  QCoro::Task<void> hideWindow() override {
    steps << "hide";
    co_return;
  }
  QStringList steps;
};

// The close button's road, counted.
class CountingClose : public WindowCloseHandler {
 public:
  QCoro::Task<void> handleWindowClose() override {
    ++closes;
    co_return;
  }
  int closes = 0;
};

}  // namespace vusk::shell::test_fakes
