#pragma once

// The stored profiles as the connection controller asks for them (ProfileSource): a profile
// whose file is gone is downloaded again before a setup, updates run in the profile updater's
// per-profile queue, the file time tells a setup whether the profile changed meanwhile, and a
// subscription that can no longer be deciphered is re-pulled or, once signed out, dropped.
//
// The controller takes this service when it is built, and the updater and the core hook are
// built over the controller: they are linked in afterwards (link()). The signed-in account
// comes from the panel through the plan guard's PanelSubscriptionSource.

#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/controller_seams.h"
#include "foundation/clock.h"
#include "models/profile.h"

namespace vusk::state {
class Container;
}

namespace vusk {

class CoreApplyHook;
class PanelSubscriptionSource;
class ProfileFileStore;
class ProfileUpdater;

// Whether the error is that of a profile file that does not open under this installation's key:
// the format error itself, or an error whose text carries its message.
bool isProfileReadError(std::exception_ptr error);

class ProfileSourceService final : public ProfileSource {
 public:
  // The profile's ordinary download: fetches the subscription, writes the profile's file and
  // gives the profile as downloaded (the orchestration's downloadProfileSubscription).
  using Download = std::function<QCoro::Task<Profile>(Profile)>;

  // What exists only once the controller does.
  struct Links {
    // The per-profile update queue and its update body.
    ProfileUpdater* updater = nullptr;
    // The removal of a subscription profile (clearSubscriptionOnLogout).
    CoreApplyHook* core = nullptr;
    // Whether a subscription import runs now; none: none does.
    std::function<bool()> importRunning;
  };

  static constexpr Millis kRepullLimit{300'000};

  ProfileSourceService(Clock& clock, state::Container& container, ProfileFileStore& files,
                       Download download);

  void link(Links links) { links_ = std::move(links); }
  // The signed-in account and its subscription; none: not known (nothing is dropped then).
  void setAccount(std::shared_ptr<PanelSubscriptionSource> account) {
    account_ = std::move(account);
  }

  // A time-out, socket or HTTP failure of the download comes as the prefixed network failure
  // (prefixedNetworkFailure), which the connect road reports as such.
  QCoro::Task<void> refreshProfileIfMissing(Profile profile) override;
  std::optional<std::int64_t> profileFileModifiedMs(const Profile& profile) override;
  bool isProfileDecryptError(std::exception_ptr error) override {
    return isProfileReadError(error);
  }
  std::optional<QString> subscribeUrl() override;
  QCoro::Task<bool> dropUndecryptableSubscription() override;
  // The current profile's update in the updater's queue with the ordinary download, failing
  // after 300 s; nothing without a current profile that has a URL.
  QCoro::Task<void> repullSubscription() override;

 private:
  Clock* clock_;
  state::Container* container_;
  ProfileFileStore* files_;
  Download download_;
  Links links_;
  std::shared_ptr<PanelSubscriptionSource> account_;
};

}  // namespace vusk
