/*
 * Answers display and cursor queries from Qt's current screen list. registerChannel puts a handler
 * on the hub that calls handle at once on the application's thread and otherwise queues it there,
 * so a reply can come after the handler has returned. The destructor takes the handler off again,
 * so the hub must outlive the backend.
 */
#include "backends/screen_backend.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>

namespace vusk::runner {

nlohmann::json displayJson(const QScreen& screen) {
  const QRect full = screen.geometry();
  // Both rectangles are in desktop coordinates: on a second monitor that begins at x = 1920,
  // visiblePosition starts at 1920 plus any panel on its left, not at 0.
  const QRect free = screen.availableGeometry();
  return {{"id", screen.name().toStdString()},
          {"name", screen.name().toStdString()},
          {"size", {{"width", full.width()}, {"height", full.height()}}},
          {"visiblePosition", {{"dx", free.x()}, {"dy", free.y()}}},
          {"visibleSize", {{"width", free.width()}, {"height", free.height()}}},
          {"scaleFactor", screen.devicePixelRatio()}};
}

ScreenBackend::~ScreenBackend() {
  if (registered_) hub_.setHandler(platform::channels::kScreenRetriever, nullptr);
}

void ScreenBackend::registerChannel() {
  registered_ = true;
  hub_.setHandler(
      platform::channels::kScreenRetriever,
      [this](const std::string& method, const nlohmann::json&, platform::MethodReply reply) {
        QCoreApplication* app = QCoreApplication::instance();
        // Without an application object there is no thread to queue to, so the call is answered on
        // the spot.
        if (!app || QThread::currentThread() == app->thread()) {
          reply(handle(method));
          return;
        }
        // Qt's screens are read on the UI thread only.
        QMetaObject::invokeMethod(
            app,
            [this, alive = std::weak_ptr<bool>(alive_), method, reply] {
              // A backend gone meanwhile no longer serves the channel.
              reply(alive.lock() ? handle(method) : platform::MethodResult::notImplemented());
            },
            Qt::QueuedConnection);
      });
}

platform::MethodResult ScreenBackend::handle(const std::string& method) const {
  using platform::MethodResult;
  // Unknown names are turned away before the screens are looked at, so they get notImplemented
  // even where there is no display.
  if (method != "getPrimaryDisplay" && method != "getAllDisplays" &&
      method != "getCursorScreenPoint")
    return MethodResult::notImplemented();
  QScreen* primary = QGuiApplication::primaryScreen();
  if (!primary) return MethodResult::error("no-display", "the system reports no display");
  if (method == "getPrimaryDisplay") return MethodResult::success(displayJson(*primary));
  if (method == "getAllDisplays") {
    nlohmann::json displays = nlohmann::json::array();
    for (QScreen* s : QGuiApplication::screens()) displays.push_back(displayJson(*s));
    return MethodResult::success({{"displays", displays}});
  }
  const QPoint at = QCursor::pos();
  return MethodResult::success({{"dx", at.x()}, {"dy", at.y()}});
}

}  // namespace vusk::runner
