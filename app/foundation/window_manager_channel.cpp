/*
 * Carries window-manager and screen-information calls over method channels as JSON and turns the
 * replies into typed values. Calls go through callChannel, which sends the message, suspends the
 * coroutine until the reply comes and throws WindowManagerError when it is not a success.
 * ChannelWindowManager gets there through its call member, ChannelScreenRetriever directly.
 * Yes-or-no answers are read leniently, anything but a JSON bool counting as false, while missing
 * coordinates and sizes throw. No answer is cached here.
 */
#include "foundation/window_manager_channel.h"

#include <QFuture>
#include <QPromise>
#include <memory>

#include <qcoro/qcorofuture.h>

namespace vusk {

namespace {
// A default-constructed json is null, so methods without arguments send null and not an empty
// object. It is copied into each by-value parameter, which leaves the constant intact for the next
// call.
const nlohmann::json kNoArguments;

// Checks the key with contains before reading it, because operator[] on a const json has undefined
// behaviour for a missing key. `what` only names the source in the message: a bounds reply {"x":
// 10, "y": "20"} gives 10.0 for "x" and throws for "y", since a numeric string is not a number.
double numberAt(const nlohmann::json& value, const char* key, const char* what = "getBounds") {
  if (!value.is_object() || !value.contains(key) || !value[key].is_number())
    throw WindowManagerError(std::string(what) + " answer without a number \"" + key + "\"");
  return value[key].get<double>();
}

// The reply's value; throws WindowManagerError for an error or a missing method.
QCoro::Task<nlohmann::json> callChannel(platform::MethodChannel& channel, const char* plugIn,
                                        const char* methodName, nlohmann::json arguments) {
  // Copied before the first suspension, so the error texts below do not depend on the caller's
  // pointers staying valid.
  const std::string method = methodName;
  const std::string who = plugIn;
  // QPromise can only be moved; sharing it lets the callback be copied and keeps the promise alive
  // after this scope has suspended.
  auto promise = std::make_shared<QPromise<platform::MethodResult>>();
  QFuture<platform::MethodResult> future = promise->future();
  // The future is taken and the promise started before the call goes out, so a reply that arrives
  // during invokeMethod is already stored when the await begins.
  promise->start();
  // The reply may come from any thread; the promise hands it to this loop.
  channel.invokeMethod(method, std::move(arguments), [promise](platform::MethodResult r) {
    // The result must be added before finish: a finished promise ignores further results.
    promise->addResult(std::move(r));
    promise->finish();
  });
  // There is no time limit here; the caller stays suspended until the reply arrives.
  const platform::MethodResult result = co_await future;
  if (result.kind == platform::MethodResult::Kind::NotImplemented)
    throw WindowManagerError(who + " has no method \"" + method + "\"");
  // With code "busy" and message "try later", a failed show reads: window manager "show" failed:
  // busy try later. An empty message also drops the space before it.
  if (!result.ok())
    throw WindowManagerError(who + " \"" + method + "\" failed: " + result.errorCode +
                             (result.errorMessage.empty() ? "" : " " + result.errorMessage));
  co_return result.value;
}

// null, 1 and "true" all give false. The type test comes first because get<bool> throws for other
// types.
bool truthOf(const nlohmann::json& v) { return v.is_boolean() && v.get<bool>(); }

// A {"width", "height"} member; none when absent.
std::optional<QSizeF> sizeAt(const nlohmann::json& display, const char* key) {
  // Absent and null both mean none, but a value that is present and malformed throws from numberAt
  // instead of passing as absent.
  if (!display.contains(key) || display[key].is_null()) return std::nullopt;
  const nlohmann::json& v = display[key];
  return QSizeF(numberAt(v, "width", key), numberAt(v, "height", key));
}

// Only the size is mandatory. A display of just {"size": {"width": 1920, "height": 1080}} gets an
// empty id, factor 1 and no visible parts, so its visibleRect is the full 1920 by 1080 at the
// origin.
ScreenDisplay displayOf(const nlohmann::json& v) {
  if (!v.is_object()) throw WindowManagerError("screen_retriever display is not an object");
  ScreenDisplay d;
  if (v.contains("id") && v["id"].is_string()) d.id = QString::fromStdString(v["id"]);
  const std::optional<QSizeF> size = sizeAt(v, "size");
  if (!size) throw WindowManagerError("screen_retriever display without a size");
  d.size = *size;
  d.visibleSize = sizeAt(v, "visibleSize");
  // Once a position is given, both coordinates must be numbers; half a position throws.
  if (v.contains("visiblePosition") && !v["visiblePosition"].is_null()) {
    const nlohmann::json& p = v["visiblePosition"];
    d.visiblePosition =
        QPointF(numberAt(p, "dx", "visiblePosition"), numberAt(p, "dy", "visiblePosition"));
  }
  if (v.contains("scaleFactor") && v["scaleFactor"].is_number())
    d.scaleFactor = v["scaleFactor"].get<double>();
  return d;
}
}  // namespace

// Not a coroutine itself: it hands on callChannel's task, adding the name used in error texts.
QCoro::Task<nlohmann::json> ChannelWindowManager::call(const char* methodName,
                                                       nlohmann::json arguments) {
  return callChannel(channel_, "window manager", methodName, std::move(arguments));
}

QCoro::Task<WindowBounds> ChannelWindowManager::getBounds(double devicePixelRatio) {
  // Arguments are built in a named local before the co_await, here and in the methods below, which
  // keeps the braced temporaries out of the await expression.
  const nlohmann::json args = {{"devicePixelRatio", devicePixelRatio}};
  const nlohmann::json v = co_await call("getBounds", args);
  // Braces evaluate left to right, so the exception names the first missing number in this order.
  co_return WindowBounds{numberAt(v, "x"), numberAt(v, "y"), numberAt(v, "width"),
                         numberAt(v, "height")};
}

QCoro::Task<bool> ChannelWindowManager::isMinimized() {
  const nlohmann::json v = co_await call("isMinimized", kNoArguments);
  // The same rule as truthOf: an answer that is not a bool counts as not minimised.
  co_return v.is_boolean() && v.get<bool>();
}

QCoro::Task<void> ChannelWindowManager::restore() { co_await call("restore", kNoArguments); }

QCoro::Task<void> ChannelWindowManager::show(bool inactive) {
  const nlohmann::json args = {{"inactive", inactive}};
  co_await call("show", args);
}

QCoro::Task<void> ChannelWindowManager::focus() { co_await call("focus", kNoArguments); }

QCoro::Task<void> ChannelWindowManager::hide() { co_await call("hide", kNoArguments); }
QCoro::Task<void> ChannelWindowManager::minimize() { co_await call("minimize", kNoArguments); }

QCoro::Task<void> ChannelWindowManager::setSkipTaskbar(bool skip) {
  // The key belongs to the protocol and differs from the parameter's name, as in the setters for
  // full screen, closing and always-on-top; renaming a parameter must not change it.
  const nlohmann::json args = {{"isSkipTaskbar", skip}};
  co_await call("setSkipTaskbar", args);
}

QCoro::Task<void> ChannelWindowManager::destroy() { co_await call("destroy", kNoArguments); }

QCoro::Task<void> ChannelWindowManager::ensureInitialized() {
  co_await call("ensureInitialized", kNoArguments);
}

QCoro::Task<void> ChannelWindowManager::setTitleBarStyle(QString style,
                                                         bool windowButtonVisibility) {
  const nlohmann::json args = {{"titleBarStyle", style.toStdString()},
                               {"windowButtonVisibility", windowButtonVisibility}};
  co_await call("setTitleBarStyle", args);
}

QCoro::Task<void> ChannelWindowManager::setBounds(WindowBoundsChange change,
                                                  double devicePixelRatio) {
  nlohmann::json args = {{"devicePixelRatio", devicePixelRatio}};
  // These test presence, not value, so a coordinate of 0 is sent. position(0, 50) at ratio 1.5
  // sends the ratio, "x" 0 and "y" 50 and leaves the size keys out.
  if (change.x) args["x"] = *change.x;
  if (change.y) args["y"] = *change.y;
  if (change.width) args["width"] = *change.width;
  if (change.height) args["height"] = *change.height;
  co_await call("setBounds", args);
}

QCoro::Task<void> ChannelWindowManager::waitUntilReadyToShow() {
  co_await call("waitUntilReadyToShow", kNoArguments);
}

QCoro::Task<bool> ChannelWindowManager::isFullScreen() {
  const nlohmann::json v = co_await call("isFullScreen", kNoArguments);
  co_return truthOf(v);
}

QCoro::Task<void> ChannelWindowManager::setFullScreen(bool fullScreen) {
  const nlohmann::json args = {{"isFullScreen", fullScreen}};
  co_await call("setFullScreen", args);
}

QCoro::Task<bool> ChannelWindowManager::isMaximized() {
  const nlohmann::json v = co_await call("isMaximized", kNoArguments);
  co_return truthOf(v);
}

QCoro::Task<void> ChannelWindowManager::unmaximize() { co_await call("unmaximize", kNoArguments); }

QCoro::Task<void> ChannelWindowManager::setMinimumSize(double devicePixelRatio, double width,
                                                       double height) {
  const nlohmann::json args = {
      {"devicePixelRatio", devicePixelRatio}, {"width", width}, {"height", height}};
  co_await call("setMinimumSize", args);
}

QCoro::Task<void> ChannelWindowManager::setPreventClose(bool prevent) {
  const nlohmann::json args = {{"isPreventClose", prevent}};
  co_await call("setPreventClose", args);
}

QCoro::Task<void> ChannelWindowManager::setTitle(QString title) {
  const nlohmann::json args = {{"title", title.toStdString()}};
  co_await call("setTitle", args);
}

QCoro::Task<void> ChannelWindowManager::maximize(bool vertically) {
  const nlohmann::json args = {{"vertically", vertically}};
  co_await call("maximize", args);
}

QCoro::Task<bool> ChannelWindowManager::isAlwaysOnTop() {
  const nlohmann::json v = co_await call("isAlwaysOnTop", kNoArguments);
  co_return truthOf(v);
}

QCoro::Task<void> ChannelWindowManager::setAlwaysOnTop(bool onTop) {
  const nlohmann::json args = {{"isAlwaysOnTop", onTop}};
  co_await call("setAlwaysOnTop", args);
}

QCoro::Task<bool> ChannelWindowManager::startResizing(ResizeRequest request) {
  const nlohmann::json args = {{"resizeEdge", request.edge.toStdString()},
                               {"top", request.top},
                               {"bottom", request.bottom},
                               {"right", request.right},
                               {"left", request.left}};
  const nlohmann::json v = co_await call("startResizing", args);
  // False covers both a plug-in that answers no and one that answers with something other than a
  // bool; a failed call throws instead.
  co_return truthOf(v);
}

QCoro::Task<void> ChannelWindowManager::startDragging() {
  co_await call("startDragging", kNoArguments);
}

QCoro::Task<ScreenDisplay> ChannelScreenRetriever::getPrimaryDisplay() {
  const nlohmann::json v =
      co_await callChannel(channel_, "screen_retriever", "getPrimaryDisplay", kNoArguments);
  co_return displayOf(v);
}

QCoro::Task<std::vector<ScreenDisplay>> ChannelScreenRetriever::getAllDisplays() {
  const nlohmann::json v =
      co_await callChannel(channel_, "screen_retriever", "getAllDisplays", kNoArguments);
  if (!v.is_object() || !v.contains("displays") || !v["displays"].is_array())
    throw WindowManagerError("screen_retriever getAllDisplays answer without \"displays\"");
  std::vector<ScreenDisplay> out;
  // Keeps the plug-in's order. One malformed display fails the whole call, while an empty array
  // gives an empty list.
  for (const auto& d : v["displays"]) out.push_back(displayOf(d));
  co_return out;
}

QCoro::Task<QPointF> ChannelScreenRetriever::getCursorScreenPoint() {
  const nlohmann::json v =
      co_await callChannel(channel_, "screen_retriever", "getCursorScreenPoint", kNoArguments);
  co_return QPointF(numberAt(v, "dx", "getCursorScreenPoint"),
                    numberAt(v, "dy", "getCursorScreenPoint"));
}

}  // namespace vusk
