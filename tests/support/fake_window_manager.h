#pragma once

// A window manager that records what it is asked: every call by name ("isMinimized", "restore",
// "show" or "show:inactive", "focus", "hide", "skipTaskbar:true|false", "destroy"). A restore
// un-minimises; getBounds answers `bounds` with the ratio kept, or throws when `failBounds`.

#include <QStringList>
#include <stdexcept>

#include "foundation/window_control.h"

namespace vusk::test {

class FakeWindowManager : public WindowManager {
 public:
  QCoro::Task<WindowBounds> getBounds(double ratio) override {
    lastRatio = ratio;
    if (failBounds) throw std::runtime_error("window manager gone");
    co_return bounds;
  }
  QCoro::Task<bool> isMinimized() override {
    calls << "isMinimized";
    co_return minimized;
  }
  QCoro::Task<void> restore() override {
    calls << "restore";
    minimized = false;
    co_return;
  }
  QCoro::Task<void> show(bool inactive) override {
    calls << (inactive ? "show:inactive" : "show");
    co_return;
  }
  QCoro::Task<void> focus() override {
    calls << "focus";
    co_return;
  }
  QCoro::Task<void> hide() override {
    calls << "hide";
    co_return;
  }
  QCoro::Task<void> setSkipTaskbar(bool skip) override {
    calls << (skip ? "skipTaskbar:true" : "skipTaskbar:false");
    co_return;
  }
  QCoro::Task<void> destroy() override {
    calls << "destroy";
    co_return;
  }

  WindowBounds bounds;
  bool minimized = false;
  bool failBounds = false;
  double lastRatio = 0;
  QStringList calls;
};

}  // namespace vusk::test
