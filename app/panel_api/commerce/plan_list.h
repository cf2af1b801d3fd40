#pragma once

// The plans the panel sells to the signed-in user, as the plan pages and the purchase read them.
// `PlanListNotifier` keeps the visible plans sorted for display. It loads them once the panel
// connection is ready and a user is signed in, keeps a load for 10 minutes, hands one load in
// flight to every caller, tries a second time 800 ms after a failure that looks like the network,
// and empties the list on sign-out. A failed load keeps the previous list and leaves the user
// text of the failure in `planLoadStateProvider`.

#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QPointer>

#include "foundation/clock.h"
#include "foundation/error_text.h"
#include "foundation/started_task.h"
#include "foundation/state/state_container.h"
#include "models/domain_entities.h"
#include "panel/panel_startup.h"
#include "panel_api/commerce/load_state.h"

namespace vusk::panel_api {

// The panel connection's start-up status as the plan list follows it; idle until the app binds
// it to its start-up notifier.
extern const state::HolderDef<board::InitializationStatus> panelStartupStatusProvider;
// Keeps the holder at the notifier's status from now on (the notifier outlives the container or
// the other way round; whichever goes first, nothing dangles).
void followPanelStartup(state::Container& container, board::InitializationNotifier& startup);

// Whether a failure text names a failure of the connection rather than an answer: the type names
// our HTTP layer and the platform's socket, TLS and HTTP errors write, an OS error number, a
// reset, refused or closed connection, or a failed host lookup. Compared with case.
bool looksLikeNetworkError(const QString& text);

inline constexpr Millis kNetworkRetryPause{800};

// The result of `read`; when it fails with a network-looking failure, `onRetry` runs 800 ms
// later and a second read's result (or failure) is the outcome. Other failures pass at once.
template <class T>
QCoro::Task<T> retryOnNetworkError(Clock& clock, std::function<QCoro::Task<T>()> read,
                                   std::function<void()> onRetry) {
  std::exception_ptr failure;
  try {
    T value = co_await read();
    co_return value;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!looksLikeNetworkError(exceptionText(failure))) std::rethrow_exception(failure);
  co_await clock.sleep(kNetworkRetryPause);
  if (onRetry) onRetry();
  T second = co_await read();
  co_return second;
}

class PlanListNotifier : public std::enable_shared_from_this<PlanListNotifier> {
 public:
  static constexpr int kCacheMinutes = 10;

  explicit PlanListNotifier(state::Container& container);
  ~PlanListNotifier();
  PlanListNotifier(const PlanListNotifier&) = delete;
  PlanListNotifier& operator=(const PlanListNotifier&) = delete;

  // Subscribes to the account state and the panel start-up status; when both are ready now, the
  // first load is scheduled for after the build.
  void build(state::Ref& ref);

  const std::vector<DomainPlan>& plans() const { return plans_; }
  // The load in flight, or a new one. Completes when that load ends; it does not fail.
  QCoro::Task<void> loadPlansOnce();
  // Joins the load in flight; otherwise drops the cache time and loads.
  QCoro::Task<void> forceReloadPlans();
  bool isPlanCacheStale();
  bool loadInFlight() const { return static_cast<bool>(inFlight_); }
  // The plan by id from the panel; none when there is none or the read fails.
  QCoro::Task<std::optional<DomainPlan>> fetchPlanRemote(std::int64_t planId);
  // Empties the list and the load state (sign-out).
  void clearPlanList();

  state::Container* container() const { return container_.data(); }
  // False once the container is gone or its holder holds another notifier.
  bool isLive() const;

 private:
  QCoro::Task<bool> loadPlans();
  void setPlans(std::vector<DomainPlan> plans);
  void setLoadState(LoadState state);
  bool signedIn() const;
  bool startupReady() const;
  void startLoad();
  Clock& clock() const;

  QPointer<state::Container> container_;
  std::vector<DomainPlan> plans_;
  StartedPtr<bool> inFlight_;
  state::Subscription accountListener_;
  state::Subscription startupListener_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The notifier and the list it published last.
struct PlanListHandle {
  std::shared_ptr<PlanListNotifier> notifier;
  std::vector<DomainPlan> plans;
  bool operator==(const PlanListHandle&) const = default;
};
extern const state::HolderDef<PlanListHandle> planListProvider;

// The visible plans, ascending by sort; plans without sort after all others, in the panel's order.
std::vector<DomainPlan> visiblePlansSorted(std::vector<DomainPlan> plans);

}  // namespace vusk::panel_api
