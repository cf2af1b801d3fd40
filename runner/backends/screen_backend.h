#pragma once

// The "screen_retriever" channel from Qt's screens: a display is its name, its size, the part
// that panels and docks leave free, and its scale factor; the cursor's point in the same
// device-independent coordinates.

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/method_channel.h"

class QScreen;

namespace vusk::runner {

nlohmann::json displayJson(const QScreen& screen);

class ScreenBackend {
 public:
  explicit ScreenBackend(platform::MethodChannelHub& hub) : hub_(hub) {}
  ~ScreenBackend();
  ScreenBackend(const ScreenBackend&) = delete;
  ScreenBackend& operator=(const ScreenBackend&) = delete;

  void registerChannel();
  platform::MethodResult handle(const std::string& method) const;

 private:
  platform::MethodChannelHub& hub_;
  bool registered_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk::runner
