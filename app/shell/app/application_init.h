#pragma once

// The set-up of the application view, run once when the boot screen has switched to it: the
// logger, the app timer, the controller, the remote-configuration listener, the clock-skew
// check, the router, the warm-up, and the post-frame start queued behind the first frame.

#include <QString>
#include <functional>
#include <memory>

#include "foundation/state/state_container.h"

class QQuickWindow;

namespace vusk {
class AppController;
class Clock;
namespace board {
class BoardConfig;
class InitializationNotifier;
}  // namespace board
}  // namespace vusk

namespace vusk::shell {

class ApplicationState;
class PostFrameStart;

class AppRouter;

// Makes the application's router (the routes, the sign-in redirect with its limit of 5) and
// keeps it for the application's life.
class AppRouterFactory {
 public:
  virtual ~AppRouterFactory() = default;
  // The router opened at `initialLocation`.
  virtual AppRouter& create(const QString& initialLocation) = 0;
};

// Runs a callable once after the next frame has been drawn.
class PostFrameScheduler {
 public:
  virtual ~PostFrameScheduler() = default;
  virtual void afterFirstFrame(std::function<void()> fn) = 0;
};

// Over a window: the callable runs on the window's next frameSwapped, once, on the UI thread.
class WindowFrameScheduler final : public PostFrameScheduler {
 public:
  // `window` outlives the scheduler's pending callables or takes them with it.
  explicit WindowFrameScheduler(QQuickWindow& window) : window_(window) {}
  void afterFirstFrame(std::function<void()> fn) override;

 private:
  QQuickWindow& window_;
};

struct ApplicationInitParts {
  Clock& clock;
  state::Container& container;
  ApplicationState& application;
  PostFrameStart& postFrame;
  AppRouterFactory& routers;
  PostFrameScheduler& frames;
  // Builds the controller with the root's context and attaches it application-wide.
  std::function<std::shared_ptr<AppController>()> attachAppController;
  // The remote configuration followed for changes; null when it is not initialised.
  board::BoardConfig* boardConfig = nullptr;
  // The panel start whose warm-up runs once, not awaited; null: no warm-up (logged).
  board::InitializationNotifier* initialization = nullptr;
  // The platform's default route.
  QString defaultRoute = QStringLiteral("/");
};

// What the set-up leaves for the rest of the view's life.
struct ApplicationInitResult {
  std::shared_ptr<AppController> controller;
  AppRouter* router = nullptr;
  // The log-capture setting as it was at set-up (the post-frame start reads it).
  bool logCapture = false;
};

// The nine steps, in order. Throws std::logic_error when called a second time in the process
// (the router is created once).
ApplicationInitResult applicationInitState(ApplicationInitParts parts);

namespace detail {
// Allows applicationInitState once more; tests only.
void resetApplicationInitForTest();
}  // namespace detail

}  // namespace vusk::shell
