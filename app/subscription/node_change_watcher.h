#pragma once

// Notices cheaply that the provider changed the node list of the user's plan: it asks the panel
// for a short fingerprint of the node list (or, where the panel has no such endpoint, computes a
// signature of the panel's server list) and re-pulls the current subscription only when the
// fingerprint changed. Checks are rate-limited (one per 60 s, one at a time), start after a
// random delay of up to 20 s, and pause for an hour after three failed asks in a row. A download
// the watcher did not start takes the fingerprint seen just before it (prime, then commit or
// drop), so the next check does not pull the same change twice. (The DNS flush after a node
// failure belongs to the core controller's node-failure re-pull.)
//
// The panel requests and the app actions come in through NodesFingerprintRequests and
// NodeWatcherHooks, so the panel connection and the core controller plug in from outside.

#include <QDateTime>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/lifetime.h"
#include "models/record.h"

namespace vusk {

struct NodesFingerprintAnswer {
  bool changed = false;
  std::optional<QString> fingerprint;
  bool operator==(const NodesFingerprintAnswer&) const = default;
};

struct ServerListAnswer {
  std::optional<QString> body;
  std::optional<QString> etag;
  int status = 0;
};

// "vuskfp1:<digits>-<40 lowercase hex>" from {"data": {"fp": ...}}; none otherwise.
std::optional<QString> parseNodesFingerprint(const Json& answer);
// "nodes2:<count>-<FNV-1a 64 of the lines, signed base 16>" of the server list's "data"; none
// for a body that is not such a list or an element without "id".
std::optional<QString> nodesSignatureFromServerList(const std::optional<QString>& body);
// The 64-bit FNV-1a hash of the bytes, written as a signed 64-bit number in base 16.
QString fnv1a64SignedHex(const QByteArray& bytes);

// The panel requests behind the fingerprint (made by the panel connection).
struct NodesFingerprintRequests {
  // GET "/user/vusk/nodes-fp" (an authorisation failure must not sign the user out).
  std::function<QCoro::Task<Json>()> getFingerprint;
  // GET "/user/server/fetch": body, "etag" header, HTTP status.
  std::function<QCoro::Task<ServerListAnswer>()> fetchServerList;
  // The HTTP status a request failure carries, when it carries one.
  std::function<std::optional<int>(std::exception_ptr)> httpStatusOf;
};

// Where the panel's fingerprint endpoint counts as unavailable until (kept with the panel SDK).
struct FingerprintEndpointMark {
  std::optional<QDateTime> unavailableUntil;
};

// The fingerprint, or the server-list signature while the endpoint is unavailable (a 404 or an
// answer without a valid fingerprint marks it so for 24 hours). Other failures go to the caller.
QCoro::Task<NodesFingerprintAnswer> fetchNodesFingerprint(NodesFingerprintRequests requests,
                                                          FingerprintEndpointMark& mark,
                                                          Clock& clock,
                                                          std::optional<QString> known);

// The watcher's fetch function: without an initialised panel SDK it answers (not changed, the
// given fingerprint) without a request; otherwise fetchNodesFingerprint.
std::function<QCoro::Task<NodesFingerprintAnswer>(std::optional<QString>)> watcherFetchFunction(
    std::function<bool()> sdkInitialized, NodesFingerprintRequests requests,
    FingerprintEndpointMark& mark, Clock& clock);

struct NodeWatcherHooks {
  // (known fingerprint) -> answer; see fetchNodesFingerprint.
  std::function<QCoro::Task<NodesFingerprintAnswer>(std::optional<QString>)> fetch;
  // The one shared re-pull of the current subscription; true when it succeeded.
  std::function<QCoro::Task<bool>()> repullSubscriptionOnce;
  // The refresh of a subscription older than an hour; true when it re-pulled.
  std::function<QCoro::Task<bool>()> refreshIfSubscriptionStale;
  // A uniform whole number from 0 to `max` inclusive (the start delay).
  std::function<int(int max)> randomUpTo;
  // Forgets when the stale refresh last re-pulled (the watcher's reset); may be none.
  std::function<void()> forgetStaleRefresh;
};

class NodeChangeWatcher {
 public:
  static constexpr Millis kCheckInterval{60'000};
  static constexpr int kMaxStartDelayMs = 20'000;
  static constexpr int kFailuresBeforePause = 3;
  static constexpr Millis kPause{60LL * 60 * 1000};

  NodeChangeWatcher(Clock& clock, NodeWatcherHooks hooks);
  ~NodeChangeWatcher();

  // True when the fingerprint changed and the re-pull succeeded.
  QCoro::Task<bool> checkNodesFingerprint();
  // At the start of every subscription download; never fails.
  QCoro::Task<void> primeNodesFingerprint();
  void commitPendingNodesFingerprint();
  void dropPendingNodesFingerprint();

  const std::optional<QString>& knownFingerprint() const { return known_; }
  const std::optional<QString>& pendingFingerprint() const { return pending_; }
  std::optional<QDateTime> pausedUntil() const { return pauseEnd_; }
  int consecutiveFailures() const { return failures_; }
  // The node-failure re-pull counter (its path lives with the app controller); a successful
  // fingerprint re-pull resets it.
  int nodeFailureRepullCount() const { return nodeFailureRepulls_; }
  void setNodeFailureRepullCount(int n) { nodeFailureRepulls_ = n; }

  // Forgets what the watcher remembered of the signed-out account: the known and pending
  // fingerprints, the last check, the failure count and pause, the failure re-pull count and
  // the last stale refresh. A check in flight still ends on its own.
  void reset();

 private:
  bool paused() const;
  QCoro::Task<bool> staleRefresh();

  Clock* clock_;
  NodeWatcherHooks hooks_;
  std::optional<QString> known_;
  std::optional<QString> pending_;
  std::optional<QDateTime> lastCheck_;
  int failures_ = 0;
  std::optional<QDateTime> pauseEnd_;
  bool checkInFlight_ = false;
  int nodeFailureRepulls_ = 0;
  Lifetime life_;
};

// The watcher's holder keeps one instance: compared by identity, never by the watcher's state.
inline bool stateValuesEqual(const std::shared_ptr<NodeChangeWatcher>& a,
                             const std::shared_ptr<NodeChangeWatcher>& b) {
  return a == b;
}

// "whether the current profile's last update is at least an hour old": false without a time.
bool isOlderThanOneHour(const std::optional<QDateTime>& lastUpdate, const QDateTime& now);

}  // namespace vusk
