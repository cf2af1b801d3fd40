#pragma once

// Bringing the running core in line with the current profile without connecting, and the
// automatic re-import of a profile whose stored subscription cannot be deciphered.

#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/lifetime.h"

namespace vusk {

enum class ApplyErrorKind { format, noUsableNodes, timeout, other };

struct ProfileApplyHooks {
  // Connection setup (starts or reloads the core with the profile's configuration).
  std::function<QCoro::Task<void>()> setup;
  std::function<QCoro::Task<void>()> updateGroups;
  // A subscription import runs (the re-import then stays out of its way).
  std::function<bool()> importRunning;
  // The subscribe URL of the signed-in account's subscription, none while not known.
  std::function<std::optional<QString>()> subscribeUrl;
  // importSubscription(url, forced refresh): false when it failed.
  std::function<QCoro::Task<bool>(QString url)> importSubscription;
  // Sorts a failure of setup; default: time-outs of the controller and overall limits are
  // `timeout`, everything else `other`.
  std::function<ApplyErrorKind(std::exception_ptr)> classify;
};

// For the delays 0, 5 s and 15 s: wait, produce a value; none or skip(value) goes on to the next
// delay; otherwise act(value): success gives true, a failure goes on. False after the third, or
// as soon as `owner` reads gone.
QCoro::Task<bool> retryWithDelays(Clock& clock, LifeWatch owner,
                                  std::function<std::optional<QString>()> produce,
                                  std::function<bool(const QString&)> skip,
                                  std::function<QCoro::Task<void>(QString)> act);

class ProfileApplier {
 public:
  ProfileApplier(Clock& clock, ProfileApplyHooks hooks);
  ~ProfileApplier();
  ProfileApplier(const ProfileApplier&) = delete;
  ProfileApplier& operator=(const ProfileApplier&) = delete;
  // Fails only for a profile without usable nodes or an unexpected error.
  QCoro::Task<void> applyProfileNow();
  // True when a re-import and the following apply succeeded.
  QCoro::Task<bool> applyProfileRecovery();
  int attempt() const { return attempt_; }

 private:
  ApplyErrorKind classify(std::exception_ptr e) const;

  Clock& clock_;
  ProfileApplyHooks hooks_;
  int attempt_ = 0;
  // False once this applier is gone: an apply that resumes afterwards stops there.
  Lifetime life_;
};

}  // namespace vusk
