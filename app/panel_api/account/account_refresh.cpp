#include "panel_api/account/account_refresh.h"

#include <algorithm>
#include <stdexcept>

#include "foundation/error_text.h"
#include "foundation/logger.h"
#include "foundation/redaction.h"
#include "foundation/serial_chain.h"
#include "panel/account_holders.h"
#include "panel/clock_skew.h"
#include "panel/remote_config_refresh.h"
#include "panel_api/account/sign_in.h"
#include "panel_api/user_centre/panel_holders.h"

namespace vusk::panel_api {
namespace {

const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("board_user_provider"));
  return l;
}

QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

QString currentErrorText() { return exceptionText(std::current_exception()); }

// What the state shows for a failure outside the two reads: the partial sign-in's marker
// survives it, any other text is redacted as for texts that leave the device.
QString refreshFailureText(bool wasPartial, const QString& errorText) {
  return wasPartial ? kPartialLogin : redactForReport(errorText);
}

// The session ended or the notifier was replaced since `generation` was taken.
bool sessionMoved(const AccountNotifier& n, std::uint64_t generation) {
  return !n.isLive() || n.sessionGeneration() != generation;
}

QCoro::Task<bool> endsTrue(QCoro::Task<void> task) {
  co_await std::move(task);
  co_return true;
}

// The watcher stays alive as long as its check runs.
QCoro::Task<void> checkFingerprint(std::shared_ptr<NodeChangeWatcher> watcher) {
  co_await watcher->checkNodesFingerprint();
}

QCoro::Task<void> refreshRemoteConfigWhenDue(board::RemoteConfigRefresher& remote) {
  co_await remote.autoRefreshRemoteConfig(AccountRefresh::kRemoteConfigMaxAge,
                                          QStringLiteral("后台刷新"));
}

QCoro::Task<void> runImport(std::shared_ptr<ProfileImportNotifier> importer, QString url,
                            bool forceRefresh) {
  co_await importer->importSubscription(std::move(url), forceRefresh);
}

QCoro::Task<void> refreshLater(AccountRefresher& refresher) {
  co_await yieldToEventLoop();
  co_await refresher.refreshAccountData(RefreshFlags{.silent = true, .reimportProfile = false});
}

}  // namespace

// --- StartedWork ---

void StartedWork::start(QCoro::Task<void> task) {
  std::erase_if(tasks_, [](const StartedPtr<bool>& t) { return t->done; });
  tasks_.push_back(startTask<bool>(endsTrue(std::move(task))));
}

QCoro::Task<void> StartedWork::settled() {
  const std::shared_ptr<bool> alive = alive_;
  for (;;) {
    auto pending = std::find_if(tasks_.begin(), tasks_.end(),
                                [](const StartedPtr<bool>& t) { return !t->done; });
    if (pending == tasks_.end()) break;
    StartedPtr<bool> waiting = *pending;
    try {
      co_await resultOf<bool>(waiting);
    } catch (...) {
      // its failure stays with it
    }
    if (!*alive) co_return;
  }
  std::erase_if(tasks_, [](const StartedPtr<bool>& t) { return t->done; });
}

int StartedWork::running() const {
  return static_cast<int>(std::count_if(tasks_.begin(), tasks_.end(),
                                        [](const StartedPtr<bool>& t) { return !t->done; }));
}

// --- AccountRefresh ---

AccountRefresh::AccountRefresh(state::Container& container, Clock& clock,
                               board::RemoteConfigRefresher& remoteConfig)
    : container_(&container), clock_(clock), remoteConfig_(remoteConfig) {}

std::shared_ptr<AccountNotifier> AccountRefresh::notifier() {
  if (!container_) return nullptr;
  try {
    return container_->read(accountProvider).notifier;
  } catch (...) {
    log().error(QStringLiteral("账户状态不可用，跳过刷新"), LoggedError::current());
    return nullptr;
  }
}

QDateTime AccountRefresh::serverNow() const {
  return clock_.now().addMSecs(board::panelClockOffset().count());
}

QCoro::Task<void> AccountRefresh::refreshAccountData(RefreshFlags flags) {
  std::shared_ptr<AccountNotifier> n = notifier();
  if (!n) co_return;
  std::shared_ptr<SharedResult<void>> shared;
  if (n->refreshInFlight && flags.silent && !flags.reimportProfile) {
    shared = n->refreshInFlight;
  } else {
    shared = std::make_shared<SharedResult<void>>();
    n->refreshInFlight = shared;  // an older refresh runs on by itself
    auto running = runShared(n, shared, flags);
  }
  co_await *shared;
}

QCoro::Task<void> AccountRefresh::runShared(std::shared_ptr<AccountNotifier> n,
                                            std::shared_ptr<SharedResult<void>> mine,
                                            RefreshFlags flags) {
  try {
    co_await refreshSubscriptionInfo(flags);
  } catch (...) {
    // the refresh reports its own failures; nothing is left to tell here
  }
  if (n->refreshInFlight == mine) n->refreshInFlight.reset();
  mine->complete();
}

QCoro::Task<LoadedAccountRecords> AccountRefresh::loadRecords(std::shared_ptr<AccountNotifier> n,
                                                              std::uint64_t generation) {
  state::Container& c = *container_;
  // Both reads fetch anew and run at once; each lands in its own value-or-error record, so a
  // failure of one does not hide the other.
  state::invalidate(c, getUserInfoProvider);
  state::invalidate(c, getSubscriptionProvider);
  auto userRead = startTask<panel::UserModel>(state::readAsync(c, getUserInfoProvider));
  auto subscriptionRead =
      startTask<panel::SubscriptionModel>(state::readAsync(c, getSubscriptionProvider));

  LoadedAccountRecords out;
  try {
    const panel::UserModel model = co_await resultOf<panel::UserModel>(userRead);
    DomainUser user = domainUserFromModel(model);
    if (!sessionMoved(*n, generation)) co_await n->userStore().saveDomainUser(user);
    if (sessionMoved(*n, generation)) {
      QCoro::Task<void> rest = awaitEnded<panel::SubscriptionModel>(subscriptionRead);
      co_await std::move(rest);
      out.sessionMoved = true;
      co_return out;
    }
    n->container().holder(board::domainUserProvider).set(user);
    out.user = std::move(user);
  } catch (...) {
    out.failure = currentErrorText();
    out.refused = out.refused || isAuthorizationFailure(std::current_exception());
    log().info(QStringLiteral("获取用户详细信息失败: ") + out.failure);
  }

  try {
    const panel::SubscriptionModel model =
        co_await resultOf<panel::SubscriptionModel>(subscriptionRead);
    DomainSubscription subscription = domainSubscriptionFromModel(model);
    if (sessionMoved(*n, generation)) {
      out.sessionMoved = true;
      co_return out;
    }
    co_await n->userStore().saveDomainSubscription(subscription);
    if (sessionMoved(*n, generation)) {
      out.sessionMoved = true;
      co_return out;
    }
    n->container().holder(board::domainSubscriptionProvider).set(subscription);
    out.subscription = std::move(subscription);
  } catch (...) {
    out.failure = currentErrorText();
    out.refused = out.refused || isAuthorizationFailure(std::current_exception());
    log().info(QStringLiteral("获取订阅信息失败: ") + out.failure);
  }
  co_return out;
}

QCoro::Task<void> AccountRefresh::refreshSubscriptionInfo(RefreshFlags flags) {
  std::shared_ptr<AccountNotifier> n = notifier();
  if (!n || !n->state().isAuthenticated) co_return;
  const bool wasPartial = n->state().errorMessage == kPartialLogin;
  if (!flags.silent)
    n->publish({.isLoading = true,
                .errorMessage = wasPartial ? ErrorField(kPartialLogin) : ErrorField(std::nullopt)});
  const std::uint64_t generation = n->sessionGeneration();
  const LifeWatch life = life_.watch();

  std::exception_ptr failure;
  try {
    const std::optional<DomainSubscription> previous =
        n->container().read(board::domainSubscriptionProvider);
    const QString previousUrl =
        previous ? QString::fromStdString(previous->subscribeUrl) : QString();
    const std::optional<QString> previousUuid =
        previous ? std::optional<QString>(QString::fromStdString(previous->uuid)) : std::nullopt;

    log().info(QStringLiteral("刷新订阅信息...(silent=") + boolText(flags.silent) + u')');

    if (flags.silent) {
      started_.start(refreshRemoteConfigWhenDue(remoteConfig_));
    } else {
      std::optional<QString> remoteFailure;
      try {
        co_await remoteConfig_.refreshRemoteConfigNow();
      } catch (...) {
        remoteFailure = currentErrorText();
      }
      if (!life) co_return;
      if (remoteFailure)
        log().info(QStringLiteral("OSS 远程配置刷新失败（不影响订阅刷新）: ") + *remoteFailure);
      else
        log().info(QStringLiteral("OSS 远程配置已刷新"));
      if (sessionMoved(*n, generation)) co_return;
    }

    if (flags.silent && !flags.reimportProfile)
      started_.start(checkFingerprint(n->container().read(board::nodeChangeWatcher)));

    const LoadedAccountRecords loaded = co_await loadRecords(n, generation);
    if (!life || loaded.sessionMoved || sessionMoved(*n, generation)) co_return;
    // The panel refused the sign-in: the session ends for that, and the user is told it expired
    // (the "Login Expired" dialog), not that a refresh failed.
    if (loaded.refused) {
      if (n->expiryDeferrals == 0) n->markTokenExpired();
      if (!flags.silent) n->publish({.isLoading = false});
      co_return;
    }
    // Neither record came: the refresh failed, whatever was stored stays as it was.
    if (!loaded.user && !loaded.subscription)
      throw std::runtime_error(loaded.failure.toStdString());

    bool reimport = flags.reimportProfile;
    if (loaded.subscription) {
      const DomainSubscription& now = *loaded.subscription;
      if (subscriptionTokenChanged(QString::fromStdString(now.subscribeUrl),
                                   QString::fromStdString(now.uuid), previousUrl, previousUuid)) {
        log().info(QStringLiteral("[刷新] 订阅已重置(uuid/token 变了),强制重导"));
        reimport = true;
      }
      const QDateTime at = serverNow();
      if (subscriptionUsabilityCheck(previous, at) && !subscriptionUsabilityCheck(now, at)) {
        log().info(QStringLiteral("[刷新] 套餐恢复可用(续费 / 重置流量),强制重导"));
        reimport = true;
      }
    }

    AccountStateChange published{.user = loaded.user, .subscription = loaded.subscription};
    if (!flags.silent) published.isLoading = false;
    n->publish(published);
    if (isPartialLogin(n->state().errorMessage, loaded.user.has_value(),
                       loaded.subscription.has_value()))
      n->publish({.errorMessage = std::nullopt, .errorDetail = std::nullopt});
    n->lastRefreshFailure.reset();
    log().info(QStringLiteral("订阅信息已刷新"));

    if (!reimport) {
      log().info(
          QStringLiteral("[刷新] 仅更新订阅元信息, 跳过 profile 重导 (reimportProfile=false)"));
    } else if (!loaded.subscription || loaded.subscription->subscribeUrl.empty()) {
      log().info(QStringLiteral("[手动刷新] 订阅链接为空，跳过导入"));
    } else {
      importAfterRefresh(*loaded.subscription);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure || !life) co_return;
  const QString text = exceptionText(failure);
  log().info(QStringLiteral("刷新订阅信息出错: ") + text);
  // A session that ended meanwhile has a new record of its own: it must not get this error.
  if (sessionMoved(*n, generation)) co_return;
  // A refusal of the sign-in outside the reads ends the session the same way.
  if (isAuthorizationFailure(failure)) {
    if (n->expiryDeferrals == 0) n->markTokenExpired();
    co_return;
  }
  n->lastRefreshFailure = text;
  AccountStateChange change{.errorMessage = refreshFailureText(wasPartial, text)};
  if (!flags.silent) change.isLoading = false;
  n->publish(change);
}

void AccountRefresh::importAfterRefresh(const DomainSubscription& subscription) {
  const QString url = QString::fromStdString(subscription.subscribeUrl);
  const ImportProgress progress = container_->read(board::profileImportProvider).progress;
  if (progress.isImporting && progress.url == url) {
    log().info(QStringLiteral("[手动刷新] 同 URL import 正在进行，跳过重复触发（等它完成即可）"));
    return;
  }
  if (progress.status == ImportStatus::success && progress.url == url && progress.finishedAt &&
      clock_.now() < progress.finishedAt->addMSecs(kRecentImportWindow.count())) {
    log().info(QStringLiteral("[手动刷新] 30s 内刚导入过同 URL，跳过重新下载"));
    return;
  }
  log().info(QStringLiteral("[手动刷新] 开始导入订阅配置: ") + redactUrl(url));
  log().info(QStringLiteral("[手动刷新] 使用强制刷新模式，跳过重复检测"));
  startImport(url, true);
}

void AccountRefresh::startImport(const QString& url, bool forceRefresh) {
  started_.start(
      runImport(container_->read(board::profileImportProvider).notifier, url, forceRefresh));
}

QCoro::Task<void> AccountRefresh::refreshAfterPayment() {
  std::shared_ptr<AccountNotifier> n = notifier();
  if (!n || !n->state().isAuthenticated) co_return;
  const bool wasPartial = n->state().errorMessage == kPartialLogin;
  n->publish({.isLoading = true,
              .errorMessage = wasPartial ? ErrorField(kPartialLogin) : ErrorField(std::nullopt)});
  const std::uint64_t generation = n->sessionGeneration();
  log().info(QStringLiteral("刷新订阅信息..."));
  const LifeWatch life = life_.watch();

  std::exception_ptr failure;
  try {
    const LoadedAccountRecords loaded = co_await loadRecords(n, generation);
    if (!life || loaded.sessionMoved || sessionMoved(*n, generation)) co_return;
    // The panel refused the sign-in: the session ends for that, and the user is told it expired
    // (the "Login Expired" dialog), not that a refresh failed.
    if (loaded.refused) {
      if (n->expiryDeferrals == 0) n->markTokenExpired();
      n->publish({.isLoading = false});
      co_return;
    }
    // Neither record came: the refresh failed, whatever was stored stays as it was.
    if (!loaded.user && !loaded.subscription)
      throw std::runtime_error(loaded.failure.toStdString());
    n->publish({.isLoading = false, .user = loaded.user, .subscription = loaded.subscription});
    if (isPartialLogin(n->state().errorMessage, loaded.user.has_value(),
                       loaded.subscription.has_value()))
      n->publish({.errorMessage = std::nullopt, .errorDetail = std::nullopt});
    log().info(QStringLiteral("订阅信息已刷新"));
    if (loaded.subscription && !loaded.subscription->subscribeUrl.empty()) {
      const QString url = QString::fromStdString(loaded.subscription->subscribeUrl);
      log().info(QStringLiteral("[支付成功] 开始重新导入订阅配置: ") + redactUrl(url));
      log().info(QStringLiteral("[支付成功] 使用强制刷新模式，跳过重复检测"));
      startImport(url, true);
    } else {
      log().info(QStringLiteral("[支付成功] 订阅链接为空，跳过重新导入"));
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure || !life) co_return;
  const QString text = exceptionText(failure);
  log().info(QStringLiteral("刷新订阅信息出错: ") + text);
  if (sessionMoved(*n, generation)) co_return;
  n->publish({.isLoading = false, .errorMessage = refreshFailureText(wasPartial, text)});
}

// --- ResumeRefresh ---

ResumeRefresh::ResumeRefresh(state::Container& container, Clock& clock, AccountRefresher& refresher)
    : container_(&container), clock_(clock), refresher_(refresher) {}

void ResumeRefresh::refreshOnResume(AppLifecycleState state, bool mounted) {
  if (state != AppLifecycleState::resumed || !mounted || !container_) return;
  bool signedIn = false;
  try {
    signedIn = container_->read(accountProvider).state.isAuthenticated;
  } catch (...) {
    signedIn = false;  // no account state: nothing to refresh
  }
  if (!signedIn) return;
  const Millis now = clock_.monotonic();
  if (lastStart_ && now - *lastStart_ < kSpacing) return;
  lastStart_ = now;
  started_.start(refreshLater(refresher_));
}

}  // namespace vusk::panel_api
