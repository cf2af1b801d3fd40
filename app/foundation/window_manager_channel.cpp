#include "foundation/window_manager_channel.h"

#include <QFuture>
#include <QPromise>
#include <memory>

#include <qcoro/qcorofuture.h>

namespace vusk {

namespace {
const nlohmann::json kNoArguments;

double numberAt(const nlohmann::json& value, const char* key) {
  if (!value.is_object() || !value.contains(key) || !value[key].is_number())
    throw WindowManagerError(std::string("getBounds answer without a number \"") + key + "\"");
  return value[key].get<double>();
}
}  // namespace

QCoro::Task<nlohmann::json> ChannelWindowManager::call(const char* methodName,
                                                       nlohmann::json arguments) {
  const std::string method = methodName;
  auto promise = std::make_shared<QPromise<platform::MethodResult>>();
  QFuture<platform::MethodResult> future = promise->future();
  promise->start();
  // The reply may come from any thread; the promise hands it to this loop.
  channel_.invokeMethod(method, std::move(arguments), [promise](platform::MethodResult r) {
    promise->addResult(std::move(r));
    promise->finish();
  });
  const platform::MethodResult result = co_await future;
  if (result.kind == platform::MethodResult::Kind::NotImplemented)
    throw WindowManagerError("window manager has no method \"" + method + "\"");
  if (!result.ok())
    throw WindowManagerError("window manager \"" + method + "\" failed: " + result.errorCode +
                             (result.errorMessage.empty() ? "" : " " + result.errorMessage));
  co_return result.value;
}

QCoro::Task<WindowBounds> ChannelWindowManager::getBounds(double devicePixelRatio) {
  const nlohmann::json args = {{"devicePixelRatio", devicePixelRatio}};
  const nlohmann::json v = co_await call("getBounds", args);
  co_return WindowBounds{numberAt(v, "x"), numberAt(v, "y"), numberAt(v, "width"),
                         numberAt(v, "height")};
}

QCoro::Task<bool> ChannelWindowManager::isMinimized() {
  const nlohmann::json v = co_await call("isMinimized", kNoArguments);
  co_return v.is_boolean() && v.get<bool>();
}

QCoro::Task<void> ChannelWindowManager::restore() { co_await call("restore", kNoArguments); }

QCoro::Task<void> ChannelWindowManager::show(bool inactive) {
  const nlohmann::json args = {{"inactive", inactive}};
  co_await call("show", args);
}

QCoro::Task<void> ChannelWindowManager::focus() { co_await call("focus", kNoArguments); }

QCoro::Task<void> ChannelWindowManager::hide() { co_await call("hide", kNoArguments); }

QCoro::Task<void> ChannelWindowManager::setSkipTaskbar(bool skip) {
  const nlohmann::json args = {{"isSkipTaskbar", skip}};
  co_await call("setSkipTaskbar", args);
}

QCoro::Task<void> ChannelWindowManager::destroy() { co_await call("destroy", kNoArguments); }

}  // namespace vusk
