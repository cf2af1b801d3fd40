/*
 * Brings up the application view in one pass over services the caller has already built, and
 * returns the controller, the router and the log-capture setting. The logger is installed first
 * because later steps write to it. The warm-up is started without waiting for it, and the
 * post-frame start waits for the scheduler's frame callback.
 */
#include "shell/app/application_init.h"

#include <QQuickWindow>
#include <memory>
#include <stdexcept>

#include "foundation/logger.h"
#include "foundation/started_task.h"
#include "panel/clock_skew.h"
#include "panel/panel_startup.h"
#include "shell/app/application_state.h"
#include "shell/app/post_frame_start.h"
#include "shell/power/power_events.h"
#include "state/app_holders.h"

namespace vusk::shell {

namespace {
bool& routerCreated() {
  static bool created = false;
  return created;
}
}  // namespace

namespace detail {
void resetApplicationInitForTest() { routerCreated() = false; }
}  // namespace detail

void WindowFrameScheduler::afterFirstFrame(std::function<void()> fn) {
  // The handle exists only once connect has returned, yet the lambda must use it, so both share it
  // through the heap.
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = QObject::connect(&window_, &QQuickWindow::frameSwapped, &window_,
                                 [connection, fn = std::move(fn)] {
                                   // Disconnecting comes before the call, so a frame swapped while
                                   // fn is at work finds no connection.
                                   QObject::disconnect(*connection);
                                   fn();
                                 });
}

ApplicationInitResult applicationInitState(ApplicationInitParts parts) {
  if (routerCreated()) throw std::logic_error("applicationInitState: the router exists already");
  ApplicationInitResult result;
  const Config config = parts.container.read(holders::configHolder);
  result.logCapture = config.appSetting.logCapture;
  // The console's minimum level follows the core's log level (silent as error, app as info).
  installAppLogger(config.patchClashConfig.logLevel, result.logCapture);
  parts.application.scheduleAppTimer();
  result.controller = parts.attachAppController();
  parts.application.listenRemoteConfigChanges(parts.boardConfig);
  board::installClockSkewHooks(board::ClockSkewHooks{&parts.clock, {}});
  result.router = &parts.routers.create(initialLocation(parts.defaultRoute));
  // Set only after create has returned: if an earlier step or create itself throws, a later call
  // is not refused.
  routerCreated() = true;
  if (parts.initialization != nullptr)
    startDetached(warmUpInitialization(*parts.initialization));
  else
    appLog(QStringLiteral("[Application] 预热初始化失败: no panel start"));
  // The callable runs after this function has returned, so it captures a pointer and a copied
  // bool, not the local parts and result. The PostFrameStart must still exist at the first frame.
  PostFrameStart* postFrame = &parts.postFrame;
  const bool logCapture = result.logCapture;
  parts.frames.afterFirstFrame(
      [postFrame, logCapture] { startDetached(postFrame->onFirstFrameInit(logCapture)); });
  // The tray follows its state for as long as the view lives.
  parts.postFrame.listenTrayState();
  return result;
}

}  // namespace vusk::shell
