#pragma once

// Power and session events relayed to the client: sleep and wake and a power-off go to
// "vusk/power" as "onSystemSleep", "onSystemWake" and "onSystemPowerOff" (no arguments, no
// reply awaited); the end of the session runs the session-end proxy reset first, synchronously,
// and a cancelled end runs nothing; a termination request becomes "shouldTerminate" on
// "window_ext", where the client takes its quit road. A request nobody on "window_ext" answers
// ends the process's loop instead, so that a termination is never lost.

#include <functional>

#include "platform/method_channel.h"
#include "platform/power_events.h"

namespace vusk::runner {

class PowerChannelRelay {
 public:
  PowerChannelRelay(platform::PowerEventSource& source, platform::MethodChannelHub& hub,
                    std::function<void()> sessionEndReset,
                    std::function<void()> unansweredTerminate = {});
  ~PowerChannelRelay();
  PowerChannelRelay(const PowerChannelRelay&) = delete;
  PowerChannelRelay& operator=(const PowerChannelRelay&) = delete;

 private:
  void send(const char* method);

  platform::PowerEventSource& source_;
  platform::MethodChannel power_;
  platform::MethodChannel windowExt_;
  std::function<void()> sessionEndReset_;
  std::function<void()> unansweredTerminate_;
  int listener_ = 0;
};

}  // namespace vusk::runner
