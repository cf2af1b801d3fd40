#include "platform/method_channel.h"

#include <atomic>

namespace vusk::platform {

void MethodChannelHub::setHandler(const std::string& channel, MethodCallHandler handler) {
  std::lock_guard lock(mutex_);
  if (handler)
    handlers_[channel] = std::make_shared<MethodCallHandler>(std::move(handler));
  else
    handlers_.erase(channel);
}

bool MethodChannelHub::hasHandler(const std::string& channel) const {
  std::lock_guard lock(mutex_);
  return handlers_.count(channel) > 0;
}

void MethodChannelHub::invoke(const std::string& channel, const std::string& method,
                              nlohmann::json arguments, MethodReply reply) {
  std::shared_ptr<MethodCallHandler> handler;
  {
    std::lock_guard lock(mutex_);
    auto it = handlers_.find(channel);
    if (it != handlers_.end()) handler = it->second;
  }
  auto once = std::make_shared<std::atomic<bool>>(false);
  MethodReply guarded = [once, reply = std::move(reply)](MethodResult r) {
    if (once->exchange(true)) return;
    if (reply) reply(std::move(r));
  };
  if (!handler) {
    guarded(MethodResult::notImplemented());
    return;
  }
  (*handler)(method, arguments, std::move(guarded));
}

MethodChannelHub& methodChannels() {
  static MethodChannelHub hub;
  return hub;
}

}  // namespace vusk::platform
