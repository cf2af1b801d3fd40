/*
 * Sign-in and panel start-up both have to hold before the first load, so whichever comes later
 * starts it. loadPlansOnce then turns overlapping callers into waiters on one task. That task,
 * loadPlans, checks sign-in and cache, reads the panel with at most one retry, then filters, sorts
 * and publishes the list. The list sits in plans_ and is mirrored into planListProvider, while its
 * age is read back from planLoadStateProvider, so blanking the load state makes the next load ask
 * the panel again.
 */
#include "panel_api/commerce/plan_list.h"

#include <QRegularExpression>
#include <algorithm>

#include "foundation/logger.h"
#include "foundation/state/async_holder.h"
#include "foundation/user_messages.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/account/friendly_error.h"
#include "panel_api/commerce/commerce_clock.h"
#include "panel_api/user_centre/panel_holders.h"

namespace vusk::panel_api {

namespace {

const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("board_subscription_provider"));
  return l;
}

const Msg kLoginFirst{"loginFirst", "Please log in first"};

// A load started from a listener: nobody waits for it.
QCoro::Task<bool> detachedLoad(QCoro::Task<void> load) {
  // startLoad starts its task as one with a bool result, so the void load is given a dummy one.
  co_await std::move(load);
  co_return true;
}

// Marks the account session a load began in: loadPlans takes the value before its request and
// compares it afterwards. Without an account notifier it is 0.
std::uint64_t sessionOf(state::Container& c) {
  const auto& notifier = c.read(accountProvider).notifier;
  return notifier ? notifier->sessionGeneration() : 0;
}

}  // namespace

const state::HolderDef<board::InitializationStatus> panelStartupStatusProvider{
    QString(), [](state::Ref&) { return board::InitializationStatus::idle; }};

void followPanelStartup(state::Container& container, board::InitializationNotifier& startup) {
  container.holder(panelStartupStatusProvider).set(startup.state().status);
  QPointer<state::Container> guard(&container);
  startup.listen([guard](const board::InitializationState& s) {
    if (guard) guard->holder(panelStartupStatusProvider).set(s.status);
  });
}

bool looksLikeNetworkError(const QString& text) {
  // Our HTTP layer's own type names and those of the socket, TLS and HTTP errors it reports.
  static const QRegularExpression pattern(QStringLiteral(
      "HttpClientError|SocketError|TlsHandshakeError|TlsError|HttpError|ClientError|"
      "SocketException|HandshakeException|TlsException|HttpException|ClientException|"
      "OS Error|errno\\s*=|Connection (reset|refused|closed)|Failed host lookup"));
  // Matches anywhere in the text: "OS Error: timed out, errno = 110" counts as a network failure,
  // while "plan not found" does not and so gets no retry.
  return pattern.match(text).hasMatch();
}

std::vector<DomainPlan> visiblePlansSorted(std::vector<DomainPlan> plans) {
  std::erase_if(plans, [](const DomainPlan& p) { return !p.isVisible; });
  std::stable_sort(plans.begin(), plans.end(), [](const DomainPlan& a, const DomainPlan& b) {
    if (a.sort && b.sort) return *a.sort < *b.sort;
    // Two plans without sort compare as equal, and the stable sort then keeps their incoming
    // order. Plans A (none), B (2), C (1), D (none) come out as C, B, A, D.
    return a.sort.has_value() && !b.sort.has_value();
  });
  return plans;
}

const state::HolderDef<PlanListHandle> planListProvider{
    QString(), [](state::Ref& ref) {
      // Must be owned by a shared_ptr before build runs, because build takes weak_from_this for
      // its listeners.
      auto notifier = std::make_shared<PlanListNotifier>(ref.container());
      notifier->build(ref);
      return PlanListHandle{notifier, {}};
    }};

PlanListNotifier::PlanListNotifier(state::Container& container) : container_(&container) {}

PlanListNotifier::~PlanListNotifier() { *alive_ = false; }

void PlanListNotifier::build(state::Ref& ref) {
  state::Container& c = ref.container();
  std::weak_ptr<PlanListNotifier> weak = weak_from_this();
  accountListener_ = c.holder(accountProvider)
                         .listen([weak](const AccountHandle& previous, const AccountHandle& next) {
                           auto self = weak.lock();
                           if (!self) return;
                           if (!next.state.isAuthenticated) {
                             self->clearPlanList();
                             return;
                           }
                           // Reacts to the change into the signed-in state, not to later account
                           // updates. If start-up is not ready yet, nothing starts here and the
                           // start-up listener below picks it up.
                           if (!previous.state.isAuthenticated && self->startupReady())
                             self->startLoad();
                         });
  startupListener_ =
      c.holder(panelStartupStatusProvider)
          .listen([weak](board::InitializationStatus previous, board::InitializationStatus next) {
            auto self = weak.lock();
            if (!self) return;
            const auto ready = board::InitializationStatus::ready;
            if (next == ready && previous != ready && self->signedIn()) self->startLoad();
          });
  if (signedIn() && startupReady()) {
    // After the build: the load publishes into the holder that is being built now.
    clock().schedule(Millis(0), [weak] {
      if (auto self = weak.lock()) self->startLoad();
    });
  }
}

Clock& PlanListNotifier::clock() const {
  return container_ ? commerceClock(*container_) : systemClock();
}

bool PlanListNotifier::isLive() const {
  if (!container_) return false;
  auto& holder = container_->holder(planListProvider);
  // A notifier that has been replaced in the holder must not overwrite its successor's list.
  // hasValue is tested first because the holder may have no value to get yet.
  return holder.hasValue() && holder.get().notifier.get() == this;
}

bool PlanListNotifier::signedIn() const {
  return container_ && container_->read(accountProvider).state.isAuthenticated;
}

bool PlanListNotifier::startupReady() const {
  return container_ &&
         container_->read(panelStartupStatusProvider) == board::InitializationStatus::ready;
}

void PlanListNotifier::setPlans(std::vector<DomainPlan> plans) {
  // The own copy changes even when this notifier is not live; only publishing is skipped.
  plans_ = std::move(plans);
  if (!isLive()) return;
  auto& holder = container_->holder(planListProvider);
  holder.set(PlanListHandle{holder.get().notifier, plans_});
}

void PlanListNotifier::setLoadState(LoadState state) {
  if (container_) container_->holder(planLoadStateProvider).set(std::move(state));
}

void PlanListNotifier::clearPlanList() {
  log().info(QStringLiteral("清空套餐列表"));
  setPlans({});
  setLoadState(LoadState{});
}

bool PlanListNotifier::isPlanCacheStale() {
  if (!container_) return true;
  const LoadState state = container_->read(planLoadStateProvider);
  if (!state.loadedAt) return true;
  const qint64 minutes = state.loadedAt->secsTo(clock().now()) / 60;
  // Whole minutes, rounded down: 659 s gives 10 and is still fresh, 660 s gives 11 and is stale.
  return minutes > kCacheMinutes;
}

void PlanListNotifier::startLoad() { startTask<bool>(detachedLoad(loadPlansOnce())); }

QCoro::Task<void> PlanListNotifier::loadPlansOnce() {
  if (!inFlight_) {
    auto self = shared_from_this();
    StartedPtr<bool> started = startTask<bool>(loadPlans());
    // Set before whenDone is registered, since the callback clears inFlight_ only when it still
    // holds this very task. A newer load stored meanwhile is left alone.
    inFlight_ = started;
    std::weak_ptr<PlanListNotifier> weak = self;
    whenDone<bool>(started, [weak, started] {
      auto me = weak.lock();
      if (me && me->inFlight_ == started) me->inFlight_.reset();
    });
  }
  // A local copy keeps the task alive while waiting, because the callback above resets the member
  // when the load ends. It can be null here if the load has already finished.
  StartedPtr<bool> current = inFlight_;
  if (current) co_await awaitEnded<bool>(current);
}

QCoro::Task<void> PlanListNotifier::forceReloadPlans() {
  if (inFlight_) {
    log().info(QStringLiteral("套餐列表已有请求在飞,并入等待"));
    StartedPtr<bool> current = inFlight_;
    co_await awaitEnded<bool>(current);
    co_return;
  }
  log().info(QStringLiteral("强制刷新套餐列表（清除缓存）..."));
  // Drops loadedAt, so the cache check in loadPlans fails and a request goes out. The plans
  // themselves stay published until the answer replaces them.
  setLoadState(LoadState{});
  co_await loadPlansOnce();
}

// Returns true when a new list was published, and false when signed out, served from cache, failed
// or overtaken by an account change.
QCoro::Task<bool> PlanListNotifier::loadPlans() {
  // Holds the notifier for the whole load.
  const std::shared_ptr<PlanListNotifier> self = shared_from_this();
  if (!signedIn()) {
    setPlans({});
    setLoadState(LoadState{.message = kLoginFirst.text()});
    co_return false;
  }
  // An empty list never counts as cached, so a panel with no visible plans is asked again on each
  // load.
  if (!plans_.empty() && !isPlanCacheStale()) {
    log().info(QStringLiteral("套餐列表缓存有效（< 10min），跳过重新请求"));
    co_return false;
  }
  // Replaces the whole state, so the previous loadedAt and message go too. After a failure the
  // list therefore counts as stale and the next call retries.
  setLoadState(LoadState{.isLoading = true});
  QPointer<state::Container> c = container_;
  // Taken before the first suspension; a sign-out and new sign-in during the request is caught by
  // comparing it later.
  const std::uint64_t session = sessionOf(*c);
  state::invalidate(*c, getPlansProvider);
  log().info(QStringLiteral("开始加载套餐列表..."));
  std::exception_ptr failure;
  std::vector<panel::PlanModel> models;
  try {
    std::function<QCoro::Task<std::vector<panel::PlanModel>>()> read =
        [c]() -> QCoro::Task<std::vector<panel::PlanModel>> {
      if (!c) throw std::logic_error("the state container went away");
      std::vector<panel::PlanModel> list = co_await state::readAsync(*c, getPlansProvider);
      co_return list;
    };
    std::function<void()> onRetry = [c] {
      // Discards the failed answer, so that the second read asks the panel again.
      if (c) state::invalidate(*c, getPlansProvider);
    };
    auto reading = retryOnNetworkError<std::vector<panel::PlanModel>>(clock(), read, onRetry);
    models = co_await std::move(reading);
  } catch (...) {
    failure = std::current_exception();
  }
  // A sign-out meanwhile emptied the list; the answer belongs to the account that left.
  if (!container_ || !signedIn() || sessionOf(*container_) != session) co_return false;
  // Handled after the session check, so a failure from an earlier account's request is not shown
  // to the current one.
  if (failure) {
    log().info(QStringLiteral("加载套餐列表失败: ") + exceptionText(failure));
    setLoadState(LoadState{.message = friendlyErrorText(failure)});
    co_return false;
  }
  std::vector<DomainPlan> plans;
  plans.reserve(models.size());
  for (const auto& m : models) plans.push_back(domainPlanFromModel(m));
  // The list goes out before the load state, so whoever reacts to the end of loading already finds
  // the new plans.
  setPlans(visiblePlansSorted(std::move(plans)));
  setLoadState(LoadState{.loadedAt = clock().now()});
  log().info(QStringLiteral("套餐列表加载成功，共 ") + QString::number(plans_.size()) +
             QStringLiteral(" 个可见套餐"));
  co_return true;
}

// Leaves plans_ and the load state untouched and does not test isVisible, so it can return a plan
// that the list hides. A failure is logged and not retried.
QCoro::Task<std::optional<DomainPlan>> PlanListNotifier::fetchPlanRemote(std::int64_t planId) {
  const std::shared_ptr<PlanListNotifier> self = shared_from_this();
  QPointer<state::Container> c = container_;
  if (!c) co_return std::nullopt;
  std::exception_ptr failure;
  std::optional<panel::PlanModel> model;
  try {
    auto reading = state::readAsync(*c, getPlanProvider, planId);
    model = co_await std::move(reading);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    log().warn(QStringLiteral("远程获取套餐 ") + QString::number(planId) +
               QStringLiteral(" 失败: ") + exceptionText(failure));
    co_return std::nullopt;
  }
  if (!model) co_return std::nullopt;
  co_return domainPlanFromModel(*model);
}

}  // namespace vusk::panel_api
