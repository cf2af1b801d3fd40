#include "backends/power_relay.h"

#include "shell/power/power_events.h"

namespace vusk::runner {

PowerChannelRelay::PowerChannelRelay(platform::PowerEventSource& source,
                                     platform::MethodChannelHub& hub,
                                     std::function<void()> sessionEndReset,
                                     std::function<void()> unansweredTerminate)
    : source_(source),
      power_(platform::channels::kPower, hub),
      windowExt_(shell::kWindowExtChannel, hub),
      sessionEndReset_(std::move(sessionEndReset)),
      unansweredTerminate_(std::move(unansweredTerminate)) {
  platform::PowerEventSource::Listener l;
  l.onSleep = [this] { send("onSystemSleep"); };
  l.onWake = [this] { send("onSystemWake"); };
  // Shut-down, restart and sign-out; a close for an update alone is no power-off.
  l.onSessionEndQuery = [this](bool closeAppOnly) {
    if (!closeAppOnly) send("onSystemPowerOff");
  };
  l.onSessionEnd = [this](bool ending) {
    if (ending && sessionEndReset_) sessionEndReset_();
  };
  l.onTerminateRequest = [this] {
    std::function<void()> fallback = unansweredTerminate_;
    windowExt_.invokeMethod("shouldTerminate", nullptr, [fallback](platform::MethodResult r) {
      if (r.kind == platform::MethodResult::Kind::NotImplemented && fallback) fallback();
    });
  };
  listener_ = source_.addListener(std::move(l));
}

PowerChannelRelay::~PowerChannelRelay() { source_.removeListener(listener_); }

void PowerChannelRelay::send(const char* method) { power_.invokeMethod(method); }

}  // namespace vusk::runner
