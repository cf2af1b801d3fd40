#pragma once

// The logged-out core bootstrap: while nobody is signed in the core runs a bare configuration
// with only the built-in proxy (so the panel stays reachable), or, without one, is made to drop
// the nodes of the account that just signed out. Requests coalesce: one run at a time, any
// number of requests during a run cause exactly one more run, requests during a sign-in wait
// until the last sign-in ends.

#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vusk {

// What the bootstrap reads of and does to the app (the core controller wires these).
struct BootstrapHooks {
  std::function<bool()> hasCurrentProfile;
  std::function<bool()> isConnected;  // a connected session runs (runTime set)
  std::function<bool()> lastStartHadUserNodes;
  // The remote configuration is ready (the built-in proxy list can be read).
  std::function<bool()> remoteConfigReady;
  // The bare configuration with the built-in proxy and its inbound, or none when the remote
  // configuration has no node-form built-in proxy.
  std::function<QCoro::Task<bool>()> haveLoggedOutConfig;
  // Hands the core the logged-out configuration (with the built-in proxy, or without any node
  // when `withProxy` is false); empty on success, else the core's error text.
  std::function<QCoro::Task<QString>(bool withProxy)> setupCore;
  std::function<void()> requestApplyProfile;      // silent apply after a sign-in during the start
  std::function<QCoro::Task<void>()> disconnect;  // updateStatus(false)
  std::function<void()> deleteRunningConfig;      // "running_config.yaml" in the data folder
};

class LoggedOutBootstrap {
 public:
  explicit LoggedOutBootstrap(BootstrapHooks hooks);
  ~LoggedOutBootstrap();

  QCoro::Task<void> requestLoggedOutBootstrap();
  QCoro::Task<void> bootstrapWhileLoggedOut();
  QCoro::Task<void> clearCoreAfterCancelledImport();
  // Counts sign-ins under way; the last one ending runs a held-back request.
  void trackLoginInFlight(bool started);

  const BootstrapHooks& hooks() const { return hooks_; }
  int runs() const { return runs_; }
  bool running() const { return running_; }

 private:
  BootstrapHooks hooks_;
  int loginsInFlight_ = 0;
  bool deferred_ = false;
  bool running_ = false;
  bool rerun_ = false;
  bool noProxyLogged_ = false;
  int runs_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk
