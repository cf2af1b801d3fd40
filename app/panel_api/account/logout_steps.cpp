/*
 * Asks the user before a logout, reports how the session end went, and supplies small edits that
 * touch other parts of the client. confirmAndLogout waits for the dialog and hands a yes to
 * runLogoutAction, which awaits the session end and turns its outcome into one toast. The
 * remaining functions keep no state of their own: they act on the objects passed in, go through
 * the state container, or build new proxy-chain values and leave their input untouched.
 */
#include "panel_api/account/logout_steps.h"

#include <exception>

#include "core/core_log.h"
#include "core/delay_tests.h"
#include "core_config/veltra_nodes.h"
#include "foundation/logger.h"
#include "foundation/toasts.h"
#include "panel_api/account/account_session_seams.h"
#include "panel_api/account/friendly_error.h"
#include "state/app_holders.h"
#include "subscription/node_change_watcher.h"
#include "subscription/serial_task_queue.h"
#include "subscription/subscription_guard_service.h"

namespace vusk::panel_api {
namespace {

const TaggedLogger& latencyLog() {
  static const TaggedLogger l(QStringLiteral("auto_latency_service"));
  return l;
}

// The empty callback is tested first because calling an empty std::function throws
// std::bad_function_call.
bool stillMounted(const std::function<bool()>& mounted) { return !mounted || mounted(); }

}  // namespace

QCoro::Task<bool> confirmAndLogout(SessionEnd& sessionEnd, std::function<bool()> mounted) {
  auto asking =
      showConfirmDialog(DialogText{logoutmsg::kLogoutConfirmMsg.text()},
                        logoutmsg::kConfirmLogout.text(), true, logoutmsg::kLogout.text());
  const std::optional<bool> answer = co_await std::move(asking);
  // The dialog has closed with its answer; only the logout action goes on.
  if (!answer || !*answer) co_return false;
  auto running = runLogoutAction(sessionEnd, std::move(mounted));
  co_await std::move(running);
  co_return true;
}

QCoro::Task<void> runLogoutAction(SessionEnd& sessionEnd, std::function<bool()> mounted) {
  std::exception_ptr failure;
  try {
    auto ending = sessionEnd.endSession(EndSessionOptions{});
    co_await std::move(ending);
  } catch (...) {
    failure = std::current_exception();
  }
  // Asked after the wait, since the page may go while the session ends. A failure is then dropped
  // without a toast, and confirmAndLogout still answers true.
  if (!stillMounted(mounted)) co_return;
  if (failure)
    showErrorToast(logoutmsg::kLogoutFailed.text(friendlyErrorText(failure)));
  else
    showSuccessToast(logoutmsg::kLoggedOutSuccess.text());
}

void resetNodeChangeWatcher(NodeChangeWatcher& watcher, NodeFailureRepull& nodeFailureRepull) {
  watcher.reset();
  nodeFailureRepull.reset();
}

QCoro::Task<void> queueLogoutCleanup(VeltraDeviceStore& devices) {
  VeltraDeviceStore* store = &devices;
  // The task holds a plain pointer, so the store must outlive the queued work and not just this
  // call.
  std::function<QCoro::Task<void>()> task = [store]() { return store->clearCurrentDevice(); };
  return runInDeviceStoreQueue<void>(std::move(task));
}

void stopSubscriptionGuardForLogout(SubscriptionGuardService& guard) {
  guard.stopSubscriptionGuard();
  guard.setLastBlockingStatus(std::nullopt);
}

void clearDelayCaches(AutoLatencyService& latency) {
  latency.clearCaches();
  latencyLog().info(QStringLiteral("已清空节点延迟缓存 (logout/订阅切换)"));
}

void setDelayMap(state::Container& container, TextMap<TextMap<std::optional<std::int64_t>>> map) {
  replaceDelayMap(container, std::move(map));
}

void updateProfileById(state::Container& container, const std::string& id,
                       const std::function<Profile(const Profile&)>& transform) {
  updateAppConfig(container, [&](const Config& current) {
    Config next = current;
    for (Profile& p : next.profiles) {
      if (p.id == id) {
        p = transform(p);
        break;
      }
    }
    // Without a match this is an unchanged copy, which is still handed back to updateAppConfig.
    return next;
  });
}

ProxyChainConfig mapChains(const ProxyChainConfig& config,
                           const std::function<ProxyChainSpec(const ProxyChainSpec&)>& transform) {
  ProxyChainConfig next;
  next.nodes = config.nodes;
  next.current = config.current;
  next.chains.reserve(config.chains.size());
  // One chain out for each chain in, in the same order, so the copied `current` index keeps its
  // meaning.
  for (const ProxyChainSpec& chain : config.chains) next.chains.push_back(transform(chain));
  return next;
}

ProxyChainSpec copyChain(const ProxyChainSpec& chain, const ChainCopy& change) {
  ProxyChainSpec next;
  // An absent value already means "keep", so removing a field needs its own flag, and the flag
  // wins: clearEntry with entry "a" gives none. With neither set, a chain entry "b" stays.
  next.entry = change.clearEntry ? std::nullopt : change.entry ? change.entry : chain.entry;
  next.exit = change.clearExit ? std::nullopt : change.exit ? change.exit : chain.exit;
  next.label = change.clearLabel ? std::nullopt : change.label ? change.label : chain.label;
  next.seq = chain.seq;
  return next;
}

}  // namespace vusk::panel_api
