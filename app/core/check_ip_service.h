#pragma once

// The check-IP run: looks up the machine's egress address through the local proxy, asking every
// geo-IP source of the lookup table at once, and publishes it for the home page's network card.
// When no source answers while a session runs and the machine's network is up, the egress probe
// counts as failed: the probe-failure callback (the plan guard's panel check) runs, and the run
// is repeated twice more, 20 s and then 60 s later. The newest run wins: an older run that ends
// after a newer one started publishes nothing.
//
// Every delay (the 1.2 s debounce, the per-source limits, the follow-ups, the end of the
// loading flag) runs on the injected clock.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/controller_seams.h"
#include "core/request_service.h"
#include "foundation/clock.h"
#include "foundation/state/state_container.h"
#include "foundation/task_registry.h"
#include "models/generic.h"
#include "models/screen_state.h"
#include "net/cancel_signal.h"

namespace vusk {

// The check-IP state; at first loading, not testing, no address.
extern const state::HolderDef<NetworkDetectionState> networkDetectionStateProvider;

// One egress lookup: success with the address, success without one (no source answered), or
// error "cancelled" (the lookup's token was cancelled first).
using EgressLookupResult = Result<std::optional<IpInfo>>;

// Per-source limits: until the answer's head arrives, and from there to its end.
struct EgressSourceLimits {
  Millis connect{8000};
  Millis receive{8000};
};

// Asks every source at once over fresh clients of `requests` (so through the local proxy while
// connected); the first source to complete decides, then `token` is cancelled, which closes the
// others. A source completes with its parsed answer when it answers 200 with a body; a failure
// completes nothing unless it is the last source to fail, which completes with no address.
QCoro::Task<EgressLookupResult> lookupEgressIp(RequestService& requests,
                                               std::shared_ptr<CancelSignal> token,
                                               const std::vector<ExitIpService>& sources,
                                               Clock& clock, EgressSourceLimits limits = {});

struct CheckIpDeps {
  Clock* clock = nullptr;
  // The app state (whether it is initialised and a session runs) and the check-IP state.
  state::Container* container = nullptr;
  NetworkReachability* network = nullptr;
  // None: the process-wide registry.
  Debouncer* debouncer = nullptr;
  // None: the process-wide service.
  RequestService* requests = nullptr;
  // None: exitIpServices().
  std::optional<std::vector<ExitIpService>> sources;
  EgressSourceLimits limits;
};

class CheckIpService {
 public:
  static constexpr Millis kScheduleDelay{1200};
  static constexpr Millis kFirstFollowUp{20'000};
  static constexpr Millis kSecondFollowUp{60'000};
  static constexpr Millis kLoadingEnd{300};
  static constexpr int kMaxFollowUps = 2;

  // Clock, container and network are required and outlive the service.
  explicit CheckIpService(CheckIpDeps deps);
  ~CheckIpService();
  CheckIpService(const CheckIpService&) = delete;
  CheckIpService& operator=(const CheckIpService&) = delete;

  // One run; see the header comment. Never fails.
  QCoro::Task<void> runCheckIp();
  // Resets the follow-up count and runs once 1.2 s after the last of a burst of calls.
  void scheduleCheckIp();
  // Cancels and forgets the timer that ends the loading flag.
  void clearCheckIpRequest();
  // Loading off, testing as it is, no address.
  void endCheckIpLoading();

  // Run (not awaited) when a connected run found no address while the network is up.
  void setProbeFailureCallback(std::function<void()> onProbeFailure) {
    onProbeFailure_ = std::move(onProbeFailure);
  }

  // Follows the check-IP trigger (the counter every node switch, network change and start
  // raises): each change of its value schedules a run. The first reading schedules nothing.
  void watchCheckIpTrigger();

  NetworkDetectionState state() const;
  int followUpCount() const { return followUpCount_; }
  bool followUpArmed() const { return followUpTimer_ != 0; }
  bool loadingEndArmed() const { return pendingRequest_ != 0; }
  bool probeFailed() const { return probeFailed_; }
  bool connectedAtLastAnswer() const { return connectedAtLastAnswer_; }
  // Lookups started so far (a skipped run starts none).
  int lookupsStarted() const { return lookupsStarted_; }

 private:
  void publish(const NetworkDetectionState& next);
  void startRun();
  void cancelFollowUp();

  Clock& clock_;
  state::Container& container_;
  NetworkReachability& network_;
  Debouncer& debouncer_;
  RequestService& requests_;
  std::vector<ExitIpService> sources_;
  EgressSourceLimits limits_;

  std::optional<bool> lastRunConnected_;
  Clock::TimerId pendingRequest_ = 0;
  std::shared_ptr<CancelSignal> lookupToken_;
  std::function<void()> onProbeFailure_;
  bool connectedAtLastAnswer_ = false;
  bool probeFailed_ = false;
  Clock::TimerId followUpTimer_ = 0;
  int followUpCount_ = 0;
  int lookupsStarted_ = 0;
  state::Subscription trigger_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk
