#include "subscription/subscription_guard_service.h"

#include <algorithm>
#include <exception>

#include "foundation/error_text.h"
#include "foundation/logger.h"
#include "foundation/toasts.h"
#include "foundation/user_messages.h"
#include "subscription/shared_completion.h"

namespace vusk {

namespace {

const TaggedLogger& log() {
  static const TaggedLogger logger(QStringLiteral("subscription_guard_service"));
  return logger;
}

QCoro::Task<bool> asBool(QCoro::Task<void> t) {
  co_await std::move(t);
  co_return true;
}

// Runs the task with a time limit on the clock; throws a runtime error at the limit and passes
// the task's own failure on.
QCoro::Task<void> withLimit(QCoro::Task<void> task, Clock& clock, Millis limit,
                            const char* timeoutText) {
  QCoro::Task<bool> running = asBool(std::move(task));
  const std::runtime_error limitError(timeoutText);
  co_await subscription_detail::withTimeLimit<bool>(std::move(running), clock, limit, limitError);
}

}  // namespace

QString subscriptionStatusText(SubscriptionStatusType type) {
  return QStringLiteral("SubscriptionStatusType.") +
         QString::fromLatin1(enumName(type).data(), qsizetype(enumName(type).size()));
}

bool statusBlocksConnect(SubscriptionStatusType type) {
  switch (type) {
    case SubscriptionStatusType::noSubscription:
    case SubscriptionStatusType::expired:
    case SubscriptionStatusType::exhausted:
    case SubscriptionStatusType::banned:
      return true;
    default:
      return false;
  }
}

QString formatDateYmd(const QDate& date) {
  return QString::number(date.year()) + QLatin1Char('-') +
         QStringLiteral("%1").arg(date.month(), 2, 10, QLatin1Char('0')) + QLatin1Char('-') +
         QStringLiteral("%1").arg(date.day(), 2, 10, QLatin1Char('0'));
}

TrafficUsage trafficUsageOf(const std::optional<PanelSubscription>& s,
                            const std::optional<SubscriptionInfo>& info,
                            const std::optional<PanelUser>& user) {
  const bool headerFigures = info && (info->total > 0 || info->upload > 0 || info->download > 0);
  if (!s || !s->hasUsageData) {
    if (headerFigures) {
      return {info->upload + info->download, info->total, TrafficSource::profileHeader};
    }
    if (!s) {
      if (!user || user->transferLimit <= 0) return {0, 0, TrafficSource::none};
      return {0, user->transferLimit, TrafficSource::quotaOnly};
    }
  }
  return {s->uploadedBytes + s->downloadedBytes, s->transferLimit, TrafficSource::api};
}

std::optional<SubscriptionStatusResult> exhaustedStatusIfAny(
    const std::optional<PanelSubscription>& s, const std::optional<SubscriptionInfo>& info) {
  const TrafficUsage usage = trafficUsageOf(s, info);
  if (!trafficExhausted(usage)) return std::nullopt;
  return SubscriptionStatusResult{
      SubscriptionStatusType::exhausted,
      userMessage("subscriptionTrafficExhausted", "Traffic exhausted"),
      userMessage("subscriptionTrafficExhaustedDetail",
                  "Plan traffic has been used up, please purchase more traffic or upgrade plan"),
      std::nullopt};
}

std::int64_t expiryEpochSecondsOf(const std::optional<PanelSubscription>& s,
                                  const std::optional<SubscriptionInfo>& info) {
  std::optional<std::int64_t> profileSide;
  if (info && (info->total > 0 || info->expire != 0)) profileSide = info->expire;
  std::optional<std::int64_t> panelSide;
  if (s && s->planId > 0) panelSide = s->expiredAtMs ? *s->expiredAtMs / 1000 : 0;
  if (!profileSide && !panelSide) return 0;
  if ((profileSide && *profileSide == 0) || (panelSide && *panelSide == 0)) return 0;
  if (profileSide && panelSide) return std::max(*profileSide, *panelSide);
  return profileSide ? *profileSide : *panelSide;
}

std::optional<QDateTime> subscriptionExpiryTime(const std::optional<PanelSubscription>& s,
                                                const std::optional<SubscriptionInfo>& info) {
  const std::int64_t x = expiryEpochSecondsOf(s, info);
  if (x == 0) return std::nullopt;
  return QDateTime::fromSecsSinceEpoch(x);
}

namespace {
// Whole days from now to e, truncated towards zero.
std::int64_t wholeDays(const QDateTime& now, const QDateTime& e) {
  const std::int64_t ms = now.msecsTo(e);
  return ms / (24LL * 3600 * 1000);
}
}  // namespace

SubscriptionStatusResult evaluateSubscriptionStatus(const std::optional<PanelSubscription>& s,
                                                    const std::optional<SubscriptionInfo>& info,
                                                    const AccountSnapshot& account,
                                                    const QDateTime& now) {
  using T = SubscriptionStatusType;
  if (!account.signedIn) {
    return {T::notLoggedIn, userMessage("subscriptionNotLoggedIn", "Not logged in"),
            userMessage("subscriptionNotLoggedInDetail", "Please login first"), std::nullopt};
  }
  if (account.user && account.user->banned) {
    return {T::banned, userMessage("xboardAccountBanned", "Account suspended"),
            userMessage("xboardAccountBannedDetail",
                        "Your account has been suspended, please contact support"),
            std::nullopt};
  }
  if (!info || (info->total < 1 && info->expire == 0)) {
    return {T::noSubscription, userMessage("subscriptionNoSubscription", "No subscription"),
            userMessage("subscriptionNoSubscriptionDetail",
                        "No available subscription plan found, please purchase a plan to use"),
            std::nullopt};
  }
  const std::optional<QDateTime> e = subscriptionExpiryTime(s, info);
  if (e) {
    const std::int64_t d = wholeDays(now, *e);
    if (now > *e || d < 0) {
      return {T::expired, userMessage("subscriptionExpired", "Subscription expired"),
              userMessage("subscriptionExpiredDetail",
                          "Plan expired on {1}, please renew to continue using",
                          formatDateYmd(e->date())),
              e};
    }
    if (d == 0) {
      return {T::valid, userMessage("subscriptionExpiresToday", "Subscription expires today"),
              userMessage("subscriptionExpiresTodayDetail",
                          "Plan will expire today, please renew immediately to avoid service "
                          "interruption"),
              e};
    }
    if (d <= 3) {
      return {T::valid, userMessage("subscriptionExpiringInDays", "Subscription expiring soon"),
              userMessage("subscriptionExpiringInDaysDetail",
                          "Plan will expire in {1} days, please renew in time", d),
              e};
    }
  }
  if (auto exhausted = exhaustedStatusIfAny(s, info)) return *exhausted;
  SubscriptionStatusResult r{T::valid, userMessage("subscriptionValid", "Subscription valid"),
                             std::nullopt, e};
  if (e) {
    r.detail = userMessage("subscriptionValidDetail", "Subscription will expire in {1} days",
                           wholeDays(now, *e));
  }
  return r;
}

// ---------------------------------------------------------------------------------------------

struct SubscriptionGuardService::RefreshState {
  std::shared_ptr<subscription_detail::SharedCompletion<bool>> outcome;
};

SubscriptionGuardService::SubscriptionGuardService(Clock& clock, SubscriptionImporter& importer,
                                                   GuardHooks hooks)
    : clock_(&clock), importer_(&importer), hooks_(std::move(hooks)) {
  if (!hooks_.showErrorToast)
    hooks_.showErrorToast = [](const QString& text) { vusk::showErrorToast(text); };
}

SubscriptionGuardService::~SubscriptionGuardService() {
  *alive_ = false;
  if (expiryTimer_) clock_->cancel(expiryTimer_);
  if (periodicTimer_) clock_->cancel(periodicTimer_);
}

bool isPastServerNow(const std::optional<QDateTime>& time, const QDateTime& serverNow) {
  return time && time->isValid() && *time < serverNow;
}

QDateTime SubscriptionGuardService::serverAdjustedNow() const {
  const QDateTime now = clock_->now();
  if (!hooks_.panelClockOffset) return now;
  return now.addMSecs(hooks_.panelClockOffset().count());
}

std::optional<SubscriptionInfo> SubscriptionGuardService::effectiveSubscriptionInfo() {
  if (!source_) return std::nullopt;
  const PlanSnapshot snap = source_->snapshot();
  const auto& info = snap.profileInfo;
  const auto& s = snap.subscription;
  const std::int64_t x = expiryEpochSecondsOf(s, info);
  if (info && (info->total > 0 || info->expire != 0)) {
    if (info->expire == x) return info;
    SubscriptionInfo copy = *info;
    copy.expire = x;
    return copy;
  }
  if (s && s->planId > 0) {
    return SubscriptionInfo{s->uploadedBytes, s->downloadedBytes, s->transferLimit, x};
  }
  return std::nullopt;
}

std::optional<SubscriptionStatusResult> SubscriptionGuardService::blockingSubscriptionStatus() {
  if (!source_) return std::nullopt;
  const PlanSnapshot snap = source_->snapshot();
  if (!snap.account.signedIn) return std::nullopt;
  const auto effective = effectiveSubscriptionInfo();
  if (effective) {
    auto v =
        evaluateSubscriptionStatus(snap.subscription, effective, snap.account, serverAdjustedNow());
    if (statusBlocksConnect(v.status)) return v;
    return std::nullopt;
  }
  const auto& info = snap.profileInfo;
  const bool infoHasData = info && (info->total > 0 || info->expire != 0);
  if (snap.subscription && !snap.account.loading && !infoHasData && snap.subscription->planId < 1) {
    return evaluateSubscriptionStatus(snap.subscription, std::nullopt, snap.account,
                                      serverAdjustedNow());
  }
  return std::nullopt;
}

std::optional<SubscriptionStatusResult> SubscriptionGuardService::guardQuickCheck() {
  if (!source_) return std::nullopt;
  try {
    return blockingSubscriptionStatus();
  } catch (const DisposedSourceError& e) {
    log().warn(QStringLiteral("订阅守卫: ref 已随页面销毁,本次放行 (") +
               QString::fromUtf8(e.what()) + QStringLiteral(")"));
    source_.reset();
    return std::nullopt;
  }
}

QCoro::Task<std::optional<SubscriptionStatusResult>>
SubscriptionGuardService::recheckGuardWithPanel() {
  auto v = guardQuickCheck();
  if (!v) co_return std::nullopt;
  const Millis nowMono = clock_->monotonic();
  if (!source_ || (lastRecheck_ && nowMono - *lastRecheck_ < kRecheckInterval)) co_return v;
  const auto previous = lastRecheck_;
  lastRecheck_ = nowMono;
  log().info(QStringLiteral("连接前判定要拦(") + subscriptionStatusText(v->status) +
             QStringLiteral("),先向面板核实一次"));
  auto source = source_;
  auto alive = alive_;
  std::exception_ptr failure;
  try {
    QCoro::Task<void> refresh = source->refreshAccount();
    co_await withLimit(std::move(refresh), *clock_, kRecheckLimit, "面板核实超时(6s)");
  } catch (...) {
    failure = std::current_exception();
  }
  if (!*alive) co_return v;
  if (failure) {
    lastRecheck_ = previous;
    log().warn(QStringLiteral("连接前核实失败,按手头数据判定: ") + exceptionText(failure));
    co_return v;
  }
  auto v2 = guardQuickCheck();
  if (!v2) {
    log().info(QStringLiteral("面板最新数据:套餐有效,放行(手头数据是旧的)"));
    QString subscribeUrl;
    try {
      if (source_) {
        const PlanSnapshot snap = source_->snapshot();
        if (snap.subscription) subscribeUrl = snap.subscription->subscribeUrl;
      }
    } catch (const std::exception&) {
    }
    if (!subscribeUrl.isEmpty()) {
      auto runImport = [](SubscriptionImporter* importer, QString url) -> QCoro::Task<void> {
        const bool ok = co_await importer->importSubscription(url, true);
        if (!ok) throw std::runtime_error("导入未成功");
      };
      std::exception_ptr importFailure;
      try {
        QCoro::Task<void> reimport = runImport(importer_, subscribeUrl);
        co_await withLimit(std::move(reimport), *clock_, kReimportLimit, "重导订阅超时(25s)");
      } catch (...) {
        importFailure = std::current_exception();
      }
      if (importFailure && *alive) {
        log().warn(QStringLiteral("放行后重导订阅未完成,照常连接: ") +
                   exceptionText(importFailure));
      }
    }
  }
  co_return v2;
}

QCoro::Task<bool> SubscriptionGuardService::guardAllowsVpnStart(bool userInitiated) {
  auto alive = alive_;
  const auto v = co_await recheckGuardWithPanel();
  if (!v) co_return true;
  if (!*alive) co_return false;
  log().info(QStringLiteral("订阅守卫拦截 VPN 启动: ") + subscriptionStatusText(v->status) +
             (userInitiated ? QString() : QStringLiteral("(自动连接,不弹窗)")));
  if (userInitiated) showGuardBlockDialog(*v);
  co_return false;
}

void SubscriptionGuardService::showGuardBlockDialog(const SubscriptionStatusResult& verdict) {
  const bool shown = hooks_.showBlockedDialog && hooks_.showBlockedDialog(verdict.status);
  if (!shown) hooks_.showErrorToast(verdict.title);
}

void SubscriptionGuardService::startSubscriptionGuard() {
  if (running_) return;
  running_ = true;
  dialogShown_ = false;
  log().info(QStringLiteral("订阅守护已启动"));
  armExpiryTimer();
  if (running_) schedulePeriodic();
}

void SubscriptionGuardService::stopSubscriptionGuard() {
  if (!running_) return;
  running_ = false;
  if (expiryTimer_) clock_->cancel(std::exchange(expiryTimer_, 0));
  if (periodicTimer_) clock_->cancel(std::exchange(periodicTimer_, 0));
  armedExpiry_ = 0;
  lastBlocking_.reset();
  log().info(QStringLiteral("订阅守护已停止"));
}

void SubscriptionGuardService::armExpiryTimer() {
  if (expiryTimer_) clock_->cancel(std::exchange(expiryTimer_, 0));
  std::int64_t x = 0;
  try {
    const auto info = effectiveSubscriptionInfo();
    x = info ? info->expire : 0;
  } catch (const std::exception& e) {
    log().warn(QStringLiteral("读取到期时间失败: ") + QString::fromUtf8(e.what()));
    return;
  }
  armedExpiry_ = 0;
  if (x == 0) return;
  const Millis r{serverAdjustedNow().msecsTo(QDateTime::fromSecsSinceEpoch(x))};
  if (r < Millis(0)) {
    log().info(QStringLiteral("订阅已过期，立即断开"));
    autoDisconnectForStatus(SubscriptionStatusType::expired);
    return;
  }
  armedExpiry_ = x;
  // A timer far ahead is armed for at most a day; when it wakes early it only re-arms.
  const Millis span = std::min(r, kMaxTimerSpan);
  auto alive = alive_;
  expiryTimer_ = clock_->schedule(span, [this, alive] {
    if (!*alive) return;
    expiryTimer_ = 0;
    onExpiryTimer();
  });
  log().info(QStringLiteral("过期定时器已设置，将在 ") +
             QString::number(std::chrono::duration_cast<std::chrono::minutes>(r).count()) +
             QStringLiteral(" 分钟后触发"));
}

void SubscriptionGuardService::onExpiryTimer() {
  if (!running_) return;
  const std::int64_t remembered = armedExpiry_;
  std::int64_t x2 = 0;
  try {
    const auto info = effectiveSubscriptionInfo();
    x2 = info ? info->expire : 0;
  } catch (const std::exception&) {
    x2 = remembered;
  }
  if (x2 > remembered) {
    log().info(QStringLiteral("到期时间已延后(续费),重设定时器,不断开"));
    armExpiryTimer();
    return;
  }
  // Woken before the expiry (the timer is armed at most a day ahead): only re-arm.
  if (x2 == remembered && remembered != 0 &&
      serverAdjustedNow() < QDateTime::fromSecsSinceEpoch(remembered)) {
    armExpiryTimer();
    return;
  }
  log().info(QStringLiteral("订阅到期，自动断开连接 + 触发订阅刷新"));
  auto alive = alive_;
  [](SubscriptionGuardService* self, std::shared_ptr<bool> alive) -> QCoro::Task<void> {
    co_await self->autoDisconnectForStatus(SubscriptionStatusType::expired);
    if (!*alive) co_return;
    co_await self->refreshSubscriptionOnce();
  }(this, alive);
}

void SubscriptionGuardService::schedulePeriodic() {
  auto alive = alive_;
  periodicTimer_ = clock_->schedule(kPeriodicInterval, [this, alive] {
    if (!*alive || !running_) return;
    periodicTimer_ = 0;
    schedulePeriodic();
    periodicTick();
  });
}

QCoro::Task<void> SubscriptionGuardService::periodicTick() {
  if (!running_ || !source_) co_return;
  auto source = source_;
  PlanSnapshot snap;
  try {
    snap = source->snapshot();
  } catch (const DisposedSourceError&) {
    co_return;
  }
  if (!snap.account.signedIn) co_return;
  log().info(QStringLiteral("定期刷新订阅信息..."));
  std::exception_ptr failure;
  try {
    co_await source->refreshAccount();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) log().warn(QStringLiteral("定期刷新订阅信息失败: ") + exceptionText(failure));
}

QCoro::Task<void> SubscriptionGuardService::autoDisconnectForStatus(SubscriptionStatusType status,
                                                                    bool showForNoSubscription) {
  stopSubscriptionGuard();
  lastBlocking_ = status;
  auto alive = alive_;
  if (hooks_.isConnected && hooks_.isConnected()) {
    if (hooks_.disconnect) {
      auto disconnect = hooks_.disconnect;
      co_await disconnect();
      if (!*alive) co_return;
    }
    log().info(QStringLiteral("已自动断开连接 (原因: ") + subscriptionStatusText(status) +
               QStringLiteral(")"));
  }
  if (dialogShown_) co_return;
  if (status == SubscriptionStatusType::noSubscription && !showForNoSubscription) co_return;
  if (hooks_.showBlockedDialog && hooks_.showBlockedDialog(status)) dialogShown_ = true;
}

QCoro::Task<void> SubscriptionGuardService::runRefresh() {
  if (hooks_.refreshViaPool) {
    auto refresh = hooks_.refreshViaPool;
    co_await refresh();
  }
}

QCoro::Task<void> SubscriptionGuardService::refreshSubscriptionOnce() {
  if (!refresh_ || refresh_->outcome->done()) {
    refresh_ = std::make_shared<RefreshState>();
    refresh_->outcome = subscription_detail::makeCompletion<bool>();
    subscription_detail::completeFrom<bool>(asBool(runRefresh()), refresh_->outcome);
  }
  auto outcome = refresh_->outcome;
  co_await outcome->wait();
}

// ---------------------------------------------------------------------------------------------

SubscriptionStatusType SubscriptionGuardService::subscriptionStatus() {
  using T = SubscriptionStatusType;
  if (!source_) return T::valid;
  PlanSnapshot snap;
  try {
    snap = source_->snapshot();
  } catch (const DisposedSourceError&) {
    return T::valid;
  }
  if (!snap.account.signedIn) return T::notLoggedIn;
  if (snap.account.user && snap.account.user->banned) return T::banned;
  if (!snap.subscription || snap.subscription->planId <= 0) return T::noSubscription;
  const auto& expiredAtMs = snap.subscription->expiredAtMs;
  if (expiredAtMs && serverAdjustedNow().toMSecsSinceEpoch() > *expiredAtMs) return T::expired;
  if (trafficExhausted(trafficUsageOf(snap.subscription, snap.profileInfo, snap.account.user)))
    return T::exhausted;
  return T::valid;
}

QCoro::Task<void> SubscriptionGuardService::checkArrearsAfterProbeFailure() {
  if (!source_ || !running_ || probeCheckRunning_) co_return;
  const QDateTime now = serverAdjustedNow();
  if (lastProbeCheckAt_ && lastProbeCheckAt_->msecsTo(now) < kProbeCheckSpacing.count()) co_return;
  auto source = source_;
  try {
    if (!source->snapshot().account.signedIn) co_return;
  } catch (const DisposedSourceError&) {
    co_return;
  }
  probeCheckRunning_ = true;
  lastProbeCheckAt_ = now;
  auto alive = alive_;
  std::exception_ptr failure;
  try {
    log().info(QStringLiteral("出口探测失败 → 强制拉面板核实是否欠费/到期"));
    co_await source->refreshAccount();
    if (!*alive) co_return;
    if (!source->snapshot().subscription) {
      probeCheckRunning_ = false;
      co_return;
    }
    const SubscriptionStatusType status = subscriptionStatus();
    const bool planRanOut = status == SubscriptionStatusType::expired ||
                            status == SubscriptionStatusType::exhausted ||
                            status == SubscriptionStatusType::banned;
    if (planRanOut && running_) {
      lastBlocking_ = status;
      co_await autoDisconnectForStatus(status);
    } else if (running_ && hooks_.repullOnNodeFailure) {
      auto repull = hooks_.repullOnNodeFailure;
      QString reason = QStringLiteral("出口探不到");
      co_await repull(std::move(reason));
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!*alive) co_return;
  if (failure) {
    log().warn(QStringLiteral("核实失败(可能纯网络问题,不误报欠费): ") + exceptionText(failure));
  }
  probeCheckRunning_ = false;
}

QCoro::Task<void> SubscriptionGuardService::confirmNoPlanAndDisconnect() {
  if (noPlanCheckRunning_ || !source_) co_return;
  noPlanCheckRunning_ = true;
  auto source = source_;
  auto alive = alive_;
  std::exception_ptr failure;
  try {
    const std::optional<PanelSubscription> before = source->snapshot().subscription;
    co_await source->refreshAccount();
    if (!*alive) co_return;
    const std::optional<PanelSubscription> after = source->snapshot().subscription;
    if (!after || after == before) {
      log().info(QStringLiteral("\"无套餐\"核实没拿到新数据,不断开"));
    } else if (running_ && subscriptionStatus() == SubscriptionStatusType::noSubscription) {
      log().info(QStringLiteral("面板再次确认无套餐 → 断开并提示"));
      co_await autoDisconnectForStatus(SubscriptionStatusType::noSubscription, true);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!*alive) co_return;
  if (failure) log().warn(QStringLiteral("\"无套餐\"核实失败,不断开: ") + exceptionText(failure));
  noPlanCheckRunning_ = false;
}

}  // namespace vusk
