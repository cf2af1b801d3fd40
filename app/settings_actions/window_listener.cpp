/*
 * Turns window events into changes of the settings document, pauses of rendering and a single
 * close decision. onWindowEvent picks a handler by name; the geometry handlers await the window's
 * bounds and commit them through updateWindowProps. Both closes end in close(), which reads the
 * container and the tray, then awaits either a quit or the hiding of the window. The container,
 * controller, debouncer, quit and tray are kept by reference, so they must outlive the listener.
 */
#include "settings_actions/window_listener.h"

#include "foundation/config_persistence.h"
#include "foundation/logger.h"
#include "state/app_holders.h"

namespace vusk {

WindowProps withWindowPosition(const WindowProps& props, double x, double y) {
  WindowProps next = props;
  next.top = y;
  next.left = x;
  return next;
}

WindowProps withWindowSize(const WindowProps& props, double width, double height) {
  WindowProps next = props;
  next.width = width;
  next.height = height;
  return next;
}

void updateWindowProps(state::Container& c,
                       const std::function<std::optional<WindowProps>(const WindowProps&)>& fn) {
  updateAppConfig(c, [&](const Config& current) {
    Config next = current;
    // The updater gets the windowProps of the document being replaced, so a resize keeps the
    // position that an earlier move committed.
    std::optional<WindowProps> props = fn(current.windowProps);
    if (props) next.windowProps = *props;
    return next;
  });
}

WindowListener::WindowListener(state::Container& container, WindowController& controller,
                               Debouncer& debouncer, QuitRequests& quit,
                               const TrayAvailability& tray, Hooks hooks)
    : container_(container),
      controller_(controller),
      debouncer_(debouncer),
      quit_(quit),
      tray_(tray),
      hooks_(std::move(hooks)) {}

QCoro::Task<void> WindowListener::onWindowEvent(QString name) {
  if (name == QLatin1String("close")) {
    co_await handleWindowClose();
  } else if (name == QLatin1String("focus")) {
    onWindowFocus();
  } else if (name == QLatin1String("minimize")) {
    onWindowMinimized();
  } else if (name == QLatin1String("restore")) {
    onWindowRestored();
  } else if (name == QLatin1String("resized")) {
    co_await onWindowResized();
  } else if (name == QLatin1String("moved")) {
    co_await onWindowMoved();
  }
}

QCoro::Task<void> WindowListener::handleWindowClose() {
  // The setting is read at each close, so a change of minimizeOnExit counts from the next one.
  return close(container_.read(holders::appSettingProvider).minimizeOnExit);
}

QCoro::Task<void> WindowListener::closeToBackground() { return close(true); }

QCoro::Task<void> WindowListener::close(bool hideAsked) {
  // Tested first, so a blocked view neither quits, hides, saves nor logs.
  if (container_.read(holders::backBlockProvider)) co_return;
  // Hidden or minimised with no notification area, the window would leave the user no way to
  // end the client: then the close quits.
  const bool trayAvailable = tray_.systemTrayAvailable();
  // Logged once per listener, however often a close finds no tray.
  if (!trayAvailable && !noTrayLogged_) {
    noTrayLogged_ = true;
    appLog(QStringLiteral("[tray] 系统托盘不可用,关闭窗口即退出"));
  }
  if (!hideAsked || !trayAvailable) {
    co_await quit_.requestQuit(QuitSource::windowClose);
    co_return;
  }
  // Requested before the await, so the save is already pending while the window is being hidden.
  scheduleSavePreferences();
  co_await controller_.hideMainWindow();
}

void WindowListener::onWindowFocus() {
  appLog(QStringLiteral("focus"));
  controller_.pauser().resumeRendering();
}

void WindowListener::onWindowMinimized() {
  scheduleSavePreferences();
  appLog(QStringLiteral("minimize"));
  controller_.pauser().scheduleRenderPause();
}

void WindowListener::onWindowRestored() {
  appLog(QStringLiteral("restore"));
  controller_.pauser().resumeRendering();
}

QCoro::Task<void> WindowListener::onWindowResized() {
  const double ratio = hooks_.devicePixelRatio ? hooks_.devicePixelRatio() : 1.0;
  const LifeWatch life = life_.watch();
  const WindowBounds b = co_await controller_.manager().getBounds(ratio);
  // The listener may be destroyed while the bounds are awaited; container_ must not be touched
  // then, so the result is dropped.
  if (!life) co_return;
  updateWindowProps(container_,
                    [&](const WindowProps& p) { return withWindowSize(p, b.width, b.height); });
}

QCoro::Task<void> WindowListener::onWindowMoved() {
  const double ratio = hooks_.devicePixelRatio ? hooks_.devicePixelRatio() : 1.0;
  const LifeWatch life = life_.watch();
  const WindowBounds b = co_await controller_.manager().getBounds(ratio);
  if (!life) co_return;
  // Only the position is taken from the bounds; the size stays with the resize handler.
  updateWindowProps(container_,
                    [&](const WindowProps& p) { return withWindowPosition(p, b.x, b.y); });
}

void WindowListener::scheduleSavePreferences() {
  // The delayed callback holds its own copy of the hook instead of `this`, so it can still run
  // after the listener is gone.
  auto save = hooks_.savePreferences;
  // The qualification is needed: the member of the same name hides the free function.
  vusk::scheduleSavePreferences(debouncer_, [save] {
    if (save) save();
  });
}

}  // namespace vusk
