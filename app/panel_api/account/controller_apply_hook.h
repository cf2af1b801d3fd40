#pragma once

// The subscription import's way to the core: the app controller applies the new current
// profile and reports its groups, profile files go with their profile, a profile the logout
// cancelled is dropped again, and downloads wait for a stable data path.

#include <string>

#include <qcoro/qcorotask.h>

#include "foundation/state/state_container.h"
#include "subscription/profile_import_service.h"

namespace vusk {
class AppController;
class DataPathTransition;
class LoggedOutBootstrap;
class NodeFavoritesStore;
class ProfileFileStore;
class SubscriptionDownloader;
}  // namespace vusk

namespace vusk::panel_api {

class ControllerApplyHook final : public CoreApplyHook {
 public:
  // Everything is borrowed and outlives the hook; `favorites` may be null (no favourites kept).
  struct Parts {
    AppController& controller;
    state::Container& container;
    DataPathTransition& dataPath;
    SubscriptionDownloader& downloader;  // its data-path wait
    LoggedOutBootstrap& bootstrap;
    ProfileFileStore& files;
    NodeFavoritesStore* favorites = nullptr;
  };
  explicit ControllerApplyHook(Parts parts) : parts_(parts) {}

  // The controller's setup and group refresh; a refusal of the core is passed on.
  QCoro::Task<void> applyProfileNow(bool silent) override;
  // The groups the core reports now.
  int groupCount() override;
  // Starts removing the profile's favourites, file and provider folder; failures are logged.
  void deleteProfileData(const std::string& profileId) override;
  // The app controller's clearSubscriptionOnLogout with this hook's deletion of the data:
  // drops the profile from the list and starts deleting its data; when it was the current one,
  // the first remaining profile becomes current, or, with none left, there is no current
  // profile and the connection is stopped (not awaited).
  QCoro::Task<void> clearSubscriptionOnLogout(const std::string& profileId) override;
  QCoro::Task<void> clearCoreAfterCancelledImport() override;
  std::uint64_t dataPathEpoch() override;
  QCoro::Task<bool> waitForDataPathStable() override;

 private:
  Parts parts_;
};

}  // namespace vusk::panel_api
