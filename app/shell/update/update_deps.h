#pragma once

// What the update road reaches outside the shell: the clock, the preference store, the panel's
// version lookup, the remote configuration's refresh, whether a connection runs, the running
// version and the HTTP trust of the downloads. The composition root wires them once; tests put
// fakes and loopback peers in.

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <filesystem>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/lifetime.h"
#include "foundation/state/state_container.h"
#include "shell/update/update_rules.h"

namespace vusk {
class PreferencesStore;
namespace board {
class BoardSdk;
}
namespace panel_api {
class SdkReadiness;
}
}  // namespace vusk

namespace vusk::update {

// The panel's version answer for the signed-in user: an empty map when nobody is signed in.
class PanelVersionSource {
 public:
  virtual ~PanelVersionSource() = default;
  virtual QCoro::Task<PanelVersionMap> fetchPanelVersionIfSignedIn() = 0;
};

// Fetches the remote configuration again now (its failure is the caller's to ignore).
class RemoteConfigRefresh {
 public:
  virtual ~RemoteConfigRefresh() = default;
  virtual QCoro::Task<void> refreshRemoteConfigNow() = 0;
};

// Whether the proxy connection runs (its connected-since time lies in the past).
class ConnectionProbe {
 public:
  virtual ~ConnectionProbe() = default;
  virtual bool isConnected() = 0;
};

// Every pointer is required and must outlive the container that holds it.
struct UpdateDeps {
  Clock* clock = nullptr;
  PreferencesStore* prefs = nullptr;
  PanelVersionSource* panel = nullptr;
  RemoteConfigRefresh* remoteConfig = nullptr;
  ConnectionProbe* connection = nullptr;
  QString appVersion;   // the package version, without build number
  QString buildNumber;  // may be empty
  // The user's shared temporary folder; the downloads go into a private folder inside it.
  std::filesystem::path tempDir;
  // The roots the downloads trust; none: the system's.
  std::optional<QList<QSslCertificate>> trustedRoots;
  bool operator==(const UpdateDeps&) const = default;
};

// `main` overrides it; read unwired it fails with a board::StateError.
extern const state::HolderDef<UpdateDeps> updateDepsProvider;
// The wired parts; throws board::StateError naming the first missing one.
const UpdateDeps& updateDeps(state::Container& container);

// The panel's version map over the SDK: the subscription token from "/user/getSubscribe", then
// "/client/app/getVersion" with it. Throws ApiError "getSubscribe 没有返回 token" without one.
QCoro::Task<PanelVersionMap> fetchPanelAppVersion(board::BoardSdk& sdk, Clock& clock);

// The panel version source over the SDK: waits until the SDK is ready (as the commerce
// operations do), then asks the panel only when a token is stored.
class SdkPanelVersionSource final : public PanelVersionSource {
 public:
  SdkPanelVersionSource(panel_api::SdkReadiness& readiness, board::BoardSdk& sdk, Clock& clock)
      : readiness_(readiness), sdk_(sdk), clock_(clock) {}
  QCoro::Task<PanelVersionMap> fetchPanelVersionIfSignedIn() override;

 private:
  panel_api::SdkReadiness& readiness_;
  board::BoardSdk& sdk_;
  Clock& clock_;
  Lifetime life_;
};

}  // namespace vusk::update
