#pragma once

// What the user sees around logout, and the small operations the session end performs on the
// other parts of the client: the node-change watcher's reset, the device identity's clean-up,
// the plan guard's stop, the delay caches, the delay map, one profile's replacement and the
// proxy-chain transforms.

#include <QString>
#include <functional>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "core_config/proxy_chain.h"
#include "foundation/state/state_container.h"
#include "foundation/user_messages.h"
#include "models/generic.h"
#include "models/profile.h"

namespace vusk {
class AutoLatencyService;
class NodeChangeWatcher;
class NodeFailureRepull;
class SubscriptionGuardService;
class VeltraDeviceStore;
}  // namespace vusk

namespace vusk::panel_api {

class SessionEnd;

// The texts of logout and expiry.
namespace logoutmsg {
inline constexpr Msg kConfirmLogout{"confirmLogout", "Confirm Logout"};
inline constexpr Msg kLogoutConfirmMsg{"logoutConfirmMsg",
                                       "Are you sure to logout? You need to login again."};
inline constexpr Msg kLogout{"logout", "Logout"};
inline constexpr Msg kLoggedOutSuccess{"loggedOutSuccess", "Logged out successfully"};
// One argument: the error text.
inline constexpr Msg kLogoutFailed{"logoutFailed", "Logout failed: {1}"};
inline constexpr Msg kLoginCredExpired{"loginCredExpired",
                                       "Login credentials expired, please sign in again"};
}  // namespace logoutmsg

// The logout button of the user centre: asks through the confirm dialog (title confirmLogout,
// text logoutConfirmMsg, actions cancel and logout). Cancelled or dismissed: nothing happens and
// the answer is false. Confirmed: the dialog has closed, a full session end runs, and while
// `mounted` still holds a success toast (loggedOutSuccess) or, when the session end failed,
// an error toast (logoutFailed with the friendly text) follows; the answer is true. `mounted`
// may be none (the page is always there).
QCoro::Task<bool> confirmAndLogout(SessionEnd& sessionEnd, std::function<bool()> mounted);
// The confirm action alone: the full session end and its toast while `mounted` holds.
QCoro::Task<void> runLogoutAction(SessionEnd& sessionEnd, std::function<bool()> mounted);

// Forgets what the node-change watcher and the node-failure re-pull remembered of the
// signed-out account (fingerprints, check and pause times, failure counts, the last re-pulls).
void resetNodeChangeWatcher(NodeChangeWatcher& watcher, NodeFailureRepull& nodeFailureRepull);

// Queues the device-identity clean-up on the device store's serial queue: the record loses its
// current device and its ticket, its devices stay. Returns the pending result (the session end
// does not wait for it).
QCoro::Task<void> queueLogoutCleanup(VeltraDeviceStore& devices);

// Stops the plan guard's timers and forgets its last verdict.
void stopSubscriptionGuardForLogout(SubscriptionGuardService& guard);

// Empties the per-node cache of recent delay tests and the group tests in flight.
void clearDelayCaches(AutoLatencyService& latency);

// Replaces the runtime state's delay map (the other fields stay).
void setDelayMap(state::Container& container, TextMap<TextMap<std::optional<std::int64_t>>> map);

// Replaces the first profile with `id` by `transform` of it and publishes the list; an unknown
// id leaves the list as it is.
void updateProfileById(state::Container& container, const std::string& id,
                       const std::function<Profile(const Profile&)>& transform);

// A configuration with the same nodes and current index and every chain passed through
// `transform`.
ProxyChainConfig mapChains(const ProxyChainConfig& config,
                           const std::function<ProxyChainSpec(const ProxyChainSpec&)>& transform);

// What copyChain changes: each of entry, exit and label is none when its clear flag is set,
// else the given value, else the chain's own; seq is kept.
struct ChainCopy {
  std::optional<std::string> entry;
  std::optional<std::string> exit;
  std::optional<std::string> label;
  bool clearEntry = false;
  bool clearExit = false;
  bool clearLabel = false;
};
ProxyChainSpec copyChain(const ProxyChainSpec& chain, const ChainCopy& change);

}  // namespace vusk::panel_api
