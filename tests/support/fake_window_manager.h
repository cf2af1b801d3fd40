#pragma once

// A window manager that records what it is asked: every call by name ("isMinimized", "restore",
// "show" or "show:inactive", "focus", "hide", "minimize", "skipTaskbar:true|false", "destroy",
// "ensureInitialized", "titleBarStyle:<style>:<buttons>", "setBounds:pos=<x>,<y>" and/or
// "size=<w>x<h>", "waitUntilReadyToShow", "isFullScreen", "setFullScreen:<on>", "isMaximized",
// "unmaximize", "minimumSize:<w>x<h>", "preventClose:<on>", "title:<text>",
// "maximize:vertically=<on>", "isAlwaysOnTop", "setAlwaysOnTop:<on>",
// "startResizing:<edge>:top=<on>,bottom=<on>,right=<on>,left=<on>", "startDragging"). A restore
// un-minimises, unmaximize and leaving full-screen clear their flags, maximize and
// setAlwaysOnTop set theirs, setBounds moves `bounds`; getBounds answers `bounds` with the ratio
// kept, or throws when `failBounds`.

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
  QCoro::Task<void> minimize() override {
    calls << "minimize";
    minimized = true;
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
  QCoro::Task<void> ensureInitialized() override {
    calls << "ensureInitialized";
    co_return;
  }
  QCoro::Task<void> setTitleBarStyle(QString style, bool buttons) override {
    calls << QStringLiteral("titleBarStyle:%1:%2").arg(style, buttons ? "true" : "false");
    co_return;
  }
  QCoro::Task<void> setBounds(WindowBoundsChange change, double ratio) override {
    lastRatio = ratio;
    QStringList parts;
    if (change.x || change.y) {
      bounds.x = change.x.value_or(bounds.x);
      bounds.y = change.y.value_or(bounds.y);
      parts << QStringLiteral("pos=%1,%2").arg(bounds.x).arg(bounds.y);
    }
    if (change.width || change.height) {
      bounds.width = change.width.value_or(bounds.width);
      bounds.height = change.height.value_or(bounds.height);
      parts << QStringLiteral("size=%1x%2").arg(bounds.width).arg(bounds.height);
    }
    calls << QStringLiteral("setBounds:") + parts.join(u' ');
    co_return;
  }
  QCoro::Task<void> waitUntilReadyToShow() override {
    calls << "waitUntilReadyToShow";
    co_return;
  }
  QCoro::Task<bool> isFullScreen() override {
    calls << "isFullScreen";
    co_return fullScreen;
  }
  QCoro::Task<void> setFullScreen(bool on) override {
    calls << QStringLiteral("setFullScreen:%1").arg(on ? "true" : "false");
    fullScreen = on;
    co_return;
  }
  QCoro::Task<bool> isMaximized() override {
    calls << "isMaximized";
    co_return maximized;
  }
  QCoro::Task<void> unmaximize() override {
    calls << "unmaximize";
    maximized = false;
    co_return;
  }
  QCoro::Task<void> setMinimumSize(double ratio, double width, double height) override {
    lastRatio = ratio;
    calls << QStringLiteral("minimumSize:%1x%2").arg(width).arg(height);
    co_return;
  }
  QCoro::Task<void> setPreventClose(bool prevent) override {
    calls << QStringLiteral("preventClose:%1").arg(prevent ? "true" : "false");
    co_return;
  }
  QCoro::Task<void> setTitle(QString title) override {
    calls << QStringLiteral("title:") + title;
    co_return;
  }

  QCoro::Task<void> maximize(bool vertically) override {
    calls << QStringLiteral("maximize:vertically=%1").arg(vertically ? "true" : "false");
    maximized = true;
    co_return;
  }
  QCoro::Task<bool> isAlwaysOnTop() override {
    calls << "isAlwaysOnTop";
    co_return alwaysOnTop;
  }
  QCoro::Task<void> setAlwaysOnTop(bool on) override {
    calls << QStringLiteral("setAlwaysOnTop:%1").arg(on ? "true" : "false");
    alwaysOnTop = on;
    co_return;
  }
  QCoro::Task<bool> startResizing(ResizeRequest r) override {
    const auto b = [](bool on) { return on ? "true" : "false"; };
    calls << QStringLiteral("startResizing:%1:top=%2,bottom=%3,right=%4,left=%5")
                 .arg(r.edge, b(r.top), b(r.bottom), b(r.right), b(r.left));
    co_return true;
  }
  QCoro::Task<void> startDragging() override {
    calls << "startDragging";
    co_return;
  }

  WindowBounds bounds;
  bool minimized = false;
  bool alwaysOnTop = false;
  bool maximized = false;
  bool fullScreen = false;
  bool failBounds = false;
  double lastRatio = 0;
  QStringList calls;
};

// Displays as a test lays them out; `failPrimary` / `failAll` make those queries throw.
class FakeScreenRetriever : public ScreenRetriever {
 public:
  QCoro::Task<ScreenDisplay> getPrimaryDisplay() override {
    if (failPrimary || displays.empty()) throw std::runtime_error("no screen information");
    co_return ScreenDisplay(displays.front());  // a copy: co_return would move the member
  }
  QCoro::Task<std::vector<ScreenDisplay>> getAllDisplays() override {
    if (failAll) throw std::runtime_error("no screen information");
    co_return std::vector<ScreenDisplay>(displays);
  }
  QCoro::Task<QPointF> getCursorScreenPoint() override { co_return cursor; }

  // The first is the primary one.
  std::vector<ScreenDisplay> displays;
  QPointF cursor;
  bool failPrimary = false;
  bool failAll = false;
};

// A display at `origin` of the given size whose visible area is `visible` (the whole display
// when empty).
inline ScreenDisplay screenDisplay(QPointF origin, QSizeF size, QRectF visible = {}) {
  ScreenDisplay d;
  d.size = size;
  const QRectF area = visible.isEmpty() ? QRectF(origin, size) : visible;
  d.visiblePosition = area.topLeft();
  d.visibleSize = area.size();
  return d;
}

}  // namespace vusk::test
