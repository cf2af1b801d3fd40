#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace vusk::platform {

// Method channels between the runner (plug-ins, window) and `app`: a name, a method, arguments
// as a variant (JSON value) and an asynchronous reply. Standard C++ only, so either side can
// fake the other in tests. Channels in use: "vusk/power", "proxy", "window_manager" (and its
// events, runner to client), "screen_retriever", "vpn".
namespace channels {
inline constexpr const char* kPower = "vusk/power";
inline constexpr const char* kProxy = "proxy";
inline constexpr const char* kWindowManager = "window_manager";
// The main window's own changes: "onEvent" {"eventName": name}.
inline constexpr const char* kWindowManagerEvents = "window_manager/events";
inline constexpr const char* kScreenRetriever = "screen_retriever";
inline constexpr const char* kVpn = "vpn";
}  // namespace channels

struct MethodResult {
  enum class Kind { Success, Error, NotImplemented };
  Kind kind = Kind::Success;
  nlohmann::json value;  // the result (Success) or error details (Error)
  std::string errorCode;
  std::string errorMessage;

  static MethodResult success(nlohmann::json v = nullptr) {
    return {Kind::Success, std::move(v), {}, {}};
  }
  static MethodResult error(std::string code, std::string message = {},
                            nlohmann::json details = nullptr) {
    return {Kind::Error, std::move(details), std::move(code), std::move(message)};
  }
  static MethodResult notImplemented() { return {Kind::NotImplemented, nullptr, {}, {}}; }
  bool ok() const { return kind == Kind::Success; }
};

// The reply is called at most once (later calls are ignored), from any thread.
using MethodReply = std::function<void(MethodResult)>;
using MethodCallHandler = std::function<void(const std::string& method,
                                             const nlohmann::json& arguments, MethodReply reply)>;

// The messenger both sides share. A call to a channel without a handler is answered
// "not implemented" at once.
class MethodChannelHub {
 public:
  void setHandler(const std::string& channel, MethodCallHandler handler);  // empty removes
  bool hasHandler(const std::string& channel) const;
  void invoke(const std::string& channel, const std::string& method,
              nlohmann::json arguments = nullptr, MethodReply reply = {});

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<MethodCallHandler>> handlers_;
};

// The process-wide messenger.
MethodChannelHub& methodChannels();

// One named channel on a messenger.
class MethodChannel {
 public:
  explicit MethodChannel(std::string name, MethodChannelHub& hub = methodChannels())
      : name_(std::move(name)), hub_(&hub) {}
  void invokeMethod(const std::string& method, nlohmann::json arguments = nullptr,
                    MethodReply reply = {}) {
    hub_->invoke(name_, method, std::move(arguments), std::move(reply));
  }
  void setMethodCallHandler(MethodCallHandler handler) {
    hub_->setHandler(name_, std::move(handler));
  }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  MethodChannelHub* hub_;
};

}  // namespace vusk::platform
