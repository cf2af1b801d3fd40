/*
 * Stands in for a real window in tests. Each override notes its name in one shared list before it
 * does anything else, so a call that then throws is still on record. The toggles flip plain flags,
 * and the state read hands the same flags back.
 */
#pragma once

#include <QStringList>
#include <memory>
#include <stdexcept>

#include "foundation/gate.h"
#include "ui_kit/controls/title_bar.h"

namespace vusk::ui::fakes {

// A window that records what it is asked; each call may fail or wait for a gate.
class FakeTitleBarWindow : public TitleBarWindow {
 public:
  QCoro::Task<bool> toggleMaximize() override {
    calls << "toggleMaximize";
    // The failure flag is read after the wait, so a test can hold this call, set the flag and then
    // release it into the error.
    co_await waitIfHeld();
    if (fail) throw std::runtime_error("window manager gone");
    maximized = !maximized;
    co_return maximized;
  }
  QCoro::Task<bool> toggleAlwaysOnTop() override {
    calls << "toggleAlwaysOnTop";
    if (fail) throw std::runtime_error("window manager gone");
    alwaysOnTop = !alwaysOnTop;
    co_return alwaysOnTop;
  }
  QCoro::Task<void> windowMinimize() override {
    calls << "minimize";
    co_return;
  }
  QCoro::Task<TitleBarWindowState> readTitleBarWindowState() override {
    calls << "read";
    if (fail) throw std::runtime_error("window manager gone");
    co_return TitleBarWindowState{maximized, alwaysOnTop};
  }
  QCoro::Task<void> startWindowDrag() override {
    calls << "drag";
    co_return;
  }
  QCoro::Task<void> handleWindowClose() override {
    calls << "close";
    co_return;
  }

  QCoro::Task<void> waitIfHeld() {
    if (held) co_await Gate::wait(held);
  }

  QStringList calls;
  bool maximized = false;
  bool alwaysOnTop = false;
  bool fail = false;
  // Null lets toggleMaximize run straight through; the other overrides do not look at it.
  std::shared_ptr<Gate> held;
};

}  // namespace vusk::ui::fakes
