/*
 * Adapts the window manager and the screen retriever to the callbacks CompactWindowToggle works
 * through. Window bounds and sizes pass through the device pixel ratio in both directions, and the
 * ratio is asked for again at each call, so a window moved to another screen is measured with the
 * value of that moment. The binding builds the toggle over these callbacks first, then the tab
 * model, which is given a pointer to that toggle.
 */
#include "shell/frame/compact_window.h"

#include <QRectF>
#include <QSizeF>

namespace vusk::shell {

namespace {

// The primary display is read separately and recognised in the full list by its id.
QCoro::Task<std::vector<DisplayInfo>> readDisplays(ScreenRetriever& screens) {
  const ScreenDisplay primary = co_await screens.getPrimaryDisplay();
  const std::vector<ScreenDisplay> all = co_await screens.getAllDisplays();
  std::vector<DisplayInfo> displays;
  for (const ScreenDisplay& d : all)
    displays.push_back({.bounds = d.visibleRect(), .workArea = d.visibleRect(),
                        .primary = d.id == primary.id});
  co_return displays;
}

QCoro::Task<QRectF> readBounds(WindowManager& windows, double ratio) {
  const WindowBounds b = co_await windows.getBounds(ratio);
  co_return QRectF(b.x, b.y, b.width, b.height);
}

}  // namespace

CompactWindowToggle::Hooks compactWindowHooks(WindowManager& windows, ScreenRetriever& screens,
                                              std::function<double()> devicePixelRatio) {
  // The callbacks keep these pointers after this function returns, so both objects must outlive
  // the hooks.
  WindowManager* wm = &windows;
  ScreenRetriever* sr = &screens;
  auto ratio = [devicePixelRatio] { return devicePixelRatio ? devicePixelRatio() : 1.0; };
  CompactWindowToggle::Hooks h;
  h.windowSize = [wm, ratio]() -> QCoro::Task<QSizeF> {
    const QRectF b = co_await readBounds(*wm, ratio());
    co_return b.size();
  };
  h.windowBounds = [wm, ratio]() { return readBounds(*wm, ratio()); };
  h.displays = [sr]() { return readDisplays(*sr); };
  h.isMaximized = [wm]() { return wm->isMaximized(); };
  h.unmaximize = [wm]() { return wm->unmaximize(); };
  h.setSize = [wm, ratio](QSizeF size) {
    return wm->setBounds(WindowBoundsChange::size(size.width(), size.height()), ratio());
  };
  // The captures live in the closure, not in the coroutine frame, so the hooks must stay alive
  // until the returned task ends.
  h.center = [wm, sr, ratio]() -> QCoro::Task<void> {
    std::optional<DisplayInfo> display;
    QRectF bounds;
    // Only the reads are guarded; a failing setBounds below still reaches the caller.
    try {
      bounds = co_await readBounds(*wm, ratio());
      const std::vector<DisplayInfo> displays = co_await readDisplays(*sr);
      display = displayOfWindow(bounds, displays);
    } catch (...) {
      // Without the displays the window stays where it is.
    }
    if (!display) co_return;
    // A 400 by 600 window on a work area of 1920 by 1040 at the origin goes to (960 - 200, 520 -
    // 300) = (760, 220).
    const QPointF topLeft =
        display->workArea.center() - QPointF(bounds.width() / 2, bounds.height() / 2);
    co_await wm->setBounds(WindowBoundsChange::position(topLeft.x(), topLeft.y()), ratio());
  };
  h.show = [wm]() { return wm->show(false); };
  h.focus = [wm]() { return wm->focus(); };
  return h;
}

CompactWindowBinding::CompactWindowBinding(state::Container& container, WindowManager& windows,
                                           ScreenRetriever& screens,
                                           std::function<double()> devicePixelRatio)
    : toggle_(compactWindowHooks(windows, screens, std::move(devicePixelRatio))),
      tab_(std::make_unique<ui::CompactToggleTabModel>(container, &toggle_)) {}

}  // namespace vusk::shell
