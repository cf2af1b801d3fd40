/*
 * Joins account, subscription and application-state changes to the guard, the refreshes and the
 * dialog shown when the token expires. start() queues the work for after the first frame, then
 * subscribes to the holders; later changes arrive through those subscriptions. Asynchronous work
 * is handed to started_, while callbacks that may run late share alive_, which the destructor
 * turns false. The dialog goes through one flag, tokenDialogRequested_, set when it is opened and
 * cleared on the relogin road.
 */
#include "shell/listeners/root_listeners.h"

#include <QGuiApplication>

#include "foundation/logger.h"
#include "panel/account_holders.h"
#include "panel_api/account/plan_guard_wiring.h"
#include "shell/power/power_events.h"
#include "state/app_holders.h"

namespace vusk::shell {
namespace {

const TaggedLogger& latencyLog() {
  static const TaggedLogger logger(QStringLiteral("auto_latency_service"));
  return logger;
}

// An empty string counts as missing just like no value, for Qt and standard strings alike.
bool missingText(const std::optional<QString>& s) { return !s || s->isEmpty(); }
bool missingText(const std::optional<std::string>& s) { return !s || s->empty(); }

}  // namespace

void activateAutoDelayService(AutoLatencyService& service, state::Container& container) {
  if (service.active() && service.container() == &container) {
    latencyLog().debug(QStringLiteral("服务已使用相同ref初始化，跳过重复初始化"));
    return;
  }
  // Read before activate(), so that the log can tell a first start from a running service moved to
  // another container.
  const bool wasActive = service.active();
  service.activate(container);
  if (wasActive)
    latencyLog().debug(QStringLiteral("自动延迟测试服务已激活，更新ref引用"));
  else
    latencyLog().info(QStringLiteral("自动延迟测试服务已启动"));
}

// watch_ is built from deps_, not from the parameter that was just moved from, so deps_ has to
// stay declared before it. The guard is dereferenced here and must not be null.
RootListenersState::RootListenersState(RootListenersDeps deps, RootScreen screen)
    : deps_(std::move(deps)), screen_(std::move(screen)), watch_(*deps_.guard) {}

RootListenersState::~RootListenersState() {
  *alive_ = false;
  // Dropping the context object ends the application-state connection, so no state change can
  // reach a half-destroyed object; the two holder subscriptions follow for the same reason.
  lifecycle_.reset();
  accountListener_.reset();
  subscriptionListener_.reset();
}

void RootListenersState::start() {
  if (started_once_) return;
  started_once_ = true;
  state::Container& c = *deps_.container;
  auto alive = alive_;

  if (screen_.afterNextFrame) {
    // The callback holds its own share of the flag, so the flag can still be read after the state
    // is gone. It is tested before any member is touched.
    screen_.afterNextFrame([this, alive] {
      if (!*alive || rebuiltAfterFirstFrame_ || !mounted()) return;
      rebuiltAfterFirstFrame_ = true;
      if (screen_.rebuild) screen_.rebuild();
    });
    // Unlike the rebuild above, this work does not ask whether the screen is still mounted.
    screen_.afterNextFrame([this, alive] {
      if (*alive) firstFrameWork();
    });
  }

  if (deps_.clock && deps_.refresher) {
    resume_ = std::make_unique<panel_api::ResumeRefresh>(c, *deps_.clock, *deps_.refresher);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
      lifecycle_ = std::make_unique<QObject>();
      QObject::connect(
          app, &QGuiApplication::applicationStateChanged, lifecycle_.get(),
          [this](Qt::ApplicationState s) { didChangeAppLifecycleState(appLifecycleStateOf(s)); });
    }
  }

  accountListener_ = c.holder(panel_api::accountProvider)
                         .listen([this](const panel_api::AccountHandle& previous,
                                        const panel_api::AccountHandle& next) {
                           onAccountChanged(previous, next);
                         });

  panel_api::attachGuard(*deps_.guard, c, *deps_.refresher, *deps_.checkIp);
  // A run time already present means the connection was up before these listeners existed, so the
  // guard is started here.
  if (c.read(holders::runTimeProvider).has_value()) deps_.guard->startSubscriptionGuard();

  // Only records are passed on; a change to none leaves the watch and its last status as they are.
  subscriptionListener_ = c.holder(board::domainSubscriptionProvider)
                              .listen([this](const std::optional<DomainSubscription>&,
                                             const std::optional<DomainSubscription>& next) {
                                if (next) watch_.watchSubscriptionStatus();
                              });
}

void RootListenersState::didChangeAppLifecycleState(panel_api::AppLifecycleState state) {
  if (resume_) resume_->refreshOnResume(state, mounted());
}

void RootListenersState::firstFrameWork() {
  if (firstFrameDone_) return;
  firstFrameDone_ = true;
  state::Container& c = *deps_.container;
  // The order of the tests below matters: planName is read only once subscription is known to
  // exist. A signed-in account with an email and a subscription but an empty planName still gets
  // the refresh.
  const panel_api::AccountState& account = c.read(panel_api::accountProvider).state;
  // A signed-in account whose records are incomplete (a cached start, a partial sign-in).
  if (account.isAuthenticated && (!account.subscription || missingText(account.email) ||
                                  missingText(account.subscription->planName))) {
    started_.start(deps_.refresher->refreshAccountData({.silent = true}));
  }
  if (deps_.autoLatency) activateAutoDelayService(*deps_.autoLatency, c);
  if (deps_.refreshNotices) started_.start(deps_.refreshNotices());
}

void RootListenersState::onAccountChanged(const panel_api::AccountHandle& previous,
                                          const panel_api::AccountHandle& next) {
  // Reacts to the step into the expired state, not to the state itself. No error followed by
  // kTokenExpired asks for the dialog; kTokenExpired followed by kTokenExpired, as when another
  // field changes, does not.
  if (next.state.errorMessage != panel_api::kTokenExpired) return;
  if (previous.state.errorMessage == panel_api::kTokenExpired) return;
  if (tokenDialogRequested_) return;
  auto alive = alive_;
  auto open = [this, alive] {
    if (*alive) openTokenDialog();
  };
  if (screen_.afterNextFrame)
    screen_.afterNextFrame(std::move(open));
  else
    open();
}

void RootListenersState::openTokenDialog() {
  // Checked again because several requests can be queued before one frame, and the flag is set
  // only further down. The first to run opens the dialog and the others stop here.
  if (!mounted() || tokenDialogRequested_) return;
  RootNavigator* navigator =
      screen_.navigator ? screen_.navigator : GlobalNavigator::instance().current();
  // No window to show it in: the next marker tries again rather than being locked out.
  if (!navigator) return;
  tokenDialogRequested_ = true;
  auto model = std::make_shared<TokenExpiredDialogModel>(screen_.darkMode && screen_.darkMode());
  // The model is both sender and context, so the connection lasts as long as the model. The
  // presenting coroutine shares the model, hence the alive test before this state is used.
  QObject::connect(model.get(), &TokenExpiredDialogModel::reloginRequested, model.get(),
                   [this, alive = alive_] {
                     if (*alive) started_.start(relogin());
                   });
  // The pointer is kept after the dialog closes, which is why tokenDialogShown() also asks
  // isOpen().
  dialog_ = model;
  started_.start(presentTokenDialog(std::move(model), navigator));
}

QCoro::Task<void> RootListenersState::presentTokenDialog(
    std::shared_ptr<TokenExpiredDialogModel> model, RootNavigator* navigator) {
  // Marked open before the push, since requestClose() emits nothing for a model that is not open.
  // The model is held by value across the wait, and no member of this state is used after it.
  model->setOpen(true);
  DialogContent content{
      kTokenExpiredDialogKind,
      {{QStringLiteral("model"), QVariant::fromValue(static_cast<QObject*>(model.get()))}}};
  auto pushed = navigator->pushDialog(std::move(content), /*barrierDismissible=*/false);
  co_await std::move(pushed);
  model->setOpen(false);
}

QCoro::Task<void> RootListenersState::relogin() {
  auto notifier = deps_.container->read(panel_api::accountProvider).notifier;
  // Without a notifier or expiry handler no relogin can run, so the dialog is closed and the flag
  // cleared; otherwise a later expiry could not open it again.
  if (!notifier || !deps_.tokenExpiry) {
    closeTokenDialog();
    clearTokenDialogRequested();
    co_return;
  }
  auto confirmed = panel_api::confirmReloginDialog(*this, *deps_.tokenExpiry, notifier);
  co_await std::move(confirmed);
}

void RootListenersState::closeTokenDialog() {
  // This only asks for the close; the model turns not open when the awaited push ends in
  // presentTokenDialog().
  if (dialog_) dialog_->requestClose();
}

void RootListenersState::routeTo(const QString& location) {
  if (screen_.routeTo) screen_.routeTo(location);
}

}  // namespace vusk::shell
