/*
 * Decides at launch, from the account state alone, whether a signed-in user's data is loaded in
 * the background; quickAuthCheck() returns without waiting for that work. One path publishes
 * cached records and picks at most one follow-up for the cached subscription URL. The other waits
 * for the SDK, tests the token by reading the user and, on success, loads both records again and
 * imports the subscription. Both run on the event loop as entries of started_ and share the
 * notifier's session generation: each step that resumes after a wait compares it before
 * publishing, so records of an ended session are dropped.
 */
#include "panel_api/account/account_startup.h"

#include "core/connect_errors.h"
#include "core/delay_tests.h"
#include "foundation/error_text.h"
#include "foundation/logger.h"
#include "foundation/redaction.h"
#include "foundation/serial_chain.h"
#include "foundation/started_task.h"
#include "panel/account_holders.h"
#include "panel/board_sdk.h"
#include "panel/clock_skew.h"
#include "panel/panel_http.h"
#include "panel_api/user_centre/panel_holders.h"
#include "state/app_holders.h"
#include "subscription/subscription_downloader.h"

namespace vusk::panel_api {
namespace {

// Built on first use, so no static initialisation order between source files matters.
const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("board_user_provider"));
  return l;
}

// Works only inside a catch block; elsewhere std::current_exception() is null. The callers
// therefore copy the text to a local there and log it after the block.
QString currentErrorText() { return exceptionText(std::current_exception()); }

// The quick check's progress lines go to the developer console, not into the log file.
void consoleLine(const QString& text) {
  if (AppLogger* app = installedAppLogger()) {
    app->console().consoleInfo(text);
    return;
  }
  processLogger().info(text);
}

// Callers take the generation before they suspend and pass it here after resuming. The liveness
// test comes first, so the generation of a notifier no longer live is not asked for.
bool sessionMoved(const AccountNotifier& n, std::uint64_t generation) {
  return !n.isLive() || n.sessionGeneration() != generation;
}

// The panel refused the token itself: a 401 answer, as the transport or the SDK reports it.
bool isAuthorizationFailure(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const board::UnauthorizedError&) {
    return true;
  } catch (const board::HttpFailure& f) {
    // An HttpFailure without a response, such as a lost connection, is no refusal, and neither is
    // one with status 500; both leave the user signed in.
    return f.response && f.response->status == 401;
  } catch (...) {
    return false;
  }
}

// The importer and the URL are taken by value, so the coroutine frame keeps both alive while the
// import is suspended, after startImport() has returned.
QCoro::Task<void> runImport(std::shared_ptr<ProfileImportNotifier> importer, QString url,
                            bool forceRefresh) {
  co_await importer->importSubscription(std::move(url), forceRefresh);
}

}  // namespace

// Turns a timeout, a thrown error and a reported store failure alike into a warning and nullopt,
// so one bad cache entry cannot stop the start-up. Callers cannot tell these from an entry that
// was never stored; only the log can.
template <class T>
QCoro::Task<std::optional<T>> readCachedRecord(QCoro::Task<StoreResult<std::optional<T>>> read,
                                               Clock& clock, QString label) {
  auto started = startTask<StoreResult<std::optional<T>>>(std::move(read));
  const bool done = co_await waitWithin<StoreResult<std::optional<T>>>(
      started, clock, AccountStartup::kCacheReadLimit);
  const QString warning = QStringLiteral("读取 ") + label + QStringLiteral(" 缓存失败: ");
  if (!done) {
    log().warn(
        warning,
        LoggedError(QStringLiteral("超时 (%1 ms)").arg(AccountStartup::kCacheReadLimit.count())));
    co_return std::nullopt;
  }
  if (started->error) {
    log().warn(warning, LoggedError(exceptionText(started->error)));
    co_return std::nullopt;
  }
  // A successful read of an absent entry passes through as nullopt without a warning.
  co_return storeResultWhen(
      *started->value,
      [&](const StoreFailure& f) -> std::optional<T> {
        log().warn(warning, LoggedError(QString::fromStdString(f.exception().toString())));
        return std::nullopt;
      },
      [](const std::optional<T>& value) { return value; });
}

// The template body lives in this source file, so other files can link only against the types
// instantiated here; a new record type needs its own line.
template QCoro::Task<std::optional<QString>> readCachedRecord<QString>(
    QCoro::Task<StoreResult<std::optional<QString>>>, Clock&, QString);
template QCoro::Task<std::optional<DomainUser>> readCachedRecord<DomainUser>(
    QCoro::Task<StoreResult<std::optional<DomainUser>>>, Clock&, QString);
template QCoro::Task<std::optional<DomainSubscription>> readCachedRecord<DomainSubscription>(
    QCoro::Task<StoreResult<std::optional<DomainSubscription>>>, Clock&, QString);

const std::vector<PreferenceKeySpec>& accountStartupKeys() {
  static const std::vector<PreferenceKeySpec> keys{
      {prefkey::kPendingUpgradeReimport, PreferenceType::boolean, "false", false},
  };
  return keys;
}

AccountStartup::AccountStartup(Parts parts)
    : container_(&parts.container),
      clock_(parts.clock),
      prefs_(parts.prefs),
      sdk_(parts.sdk),
      downloader_(parts.downloader),
      latency_(parts.latency),
      panelReady_(parts.panelReady) {}

void AccountStartup::startImport(const QString& url, bool forceRefresh) {
  started_.start(
      runImport(container_->read(board::profileImportProvider).notifier, url, forceRefresh));
}

// Lets no failure out: a missing container or a throwing step ends as a console line. Completion
// means only that the decision was made, not that the background work has ended.
QCoro::Task<void> AccountStartup::quickAuthCheck() {
  consoleLine(QStringLiteral("[Application] 开始快速认证检查..."));
  std::optional<QString> failure;
  try {
    if (!container_) throw std::logic_error("the state container is gone");
    std::shared_ptr<AccountNotifier> notifier = container_->read(accountProvider).notifier;
    co_await quickAuthCheckRun(std::move(notifier));
  } catch (...) {
    failure = currentErrorText();
  }
  if (failure)
    consoleLine(QStringLiteral("[Application] 快速认证检查失败: ") + *failure);
  else
    consoleLine(QStringLiteral("[Application] 快速认证检查完成"));
}

// Returns true when background work was started, false when the user stays on the sign-in page. No
// network is touched before the answer.
QCoro::Task<bool> AccountStartup::quickAuthCheckRun(std::shared_ptr<AccountNotifier> notifier) {
  if (!notifier->state().isAuthenticated) {
    log().info(QStringLiteral("quickAuth：无 token，留在登录页"));
    co_return false;
  }
  log().info(QStringLiteral("quickAuth：有 token，启动后台数据加载和 token 验证"));
  scheduleReimportCheck(notifier);
  scheduleBackgroundTokenValidation(notifier);
  co_return true;
}

void AccountStartup::scheduleReimportCheck(std::shared_ptr<AccountNotifier> notifier) {
  // Taken before the yield, so that a session ending between the scheduling and the first step is
  // noticed as well.
  const std::uint64_t generation = notifier->sessionGeneration();
  // The lambda captures nothing and gets everything as parameters: a coroutine copies its
  // parameters into its frame, while captures would die with the lambda object when this method
  // returns.
  auto task = [](AccountStartup* self, std::shared_ptr<AccountNotifier> n,
                 std::uint64_t gen) -> QCoro::Task<void> {
    co_await yieldToEventLoop();
    co_await self->backgroundCacheLoad(std::move(n), gen);
  };
  started_.start(task(this, std::move(notifier), generation));
}

void AccountStartup::scheduleBackgroundTokenValidation(std::shared_ptr<AccountNotifier> notifier) {
  auto task = [](AccountStartup* self, std::shared_ptr<AccountNotifier> n) -> QCoro::Task<void> {
    // Hands control back first, so the quick check can finish before the validation begins. The
    // generation is read only after this, inside backgroundTokenValidation().
    co_await yieldToEventLoop();
    co_await self->backgroundTokenValidation(std::move(n));
  };
  started_.start(task(this, std::move(notifier)));
}

QCoro::Task<void> AccountStartup::backgroundCacheLoad(std::shared_ptr<AccountNotifier> n,
                                                      std::uint64_t generation) {
  BoardUserStore& store = n->userStore();
  // The three reads run at once, each within its own limit.
  auto emailRead =
      readCachedRecord<QString>(store.loadCachedUserEmail(), clock_, QStringLiteral("userEmail"));
  auto userRead = readCachedRecord<DomainUser>(store.loadCachedDomainUser(), clock_,
                                               QStringLiteral("domainUser"));
  auto subscriptionRead = readCachedRecord<DomainSubscription>(
      store.loadCachedDomainSubscription(), clock_, QStringLiteral("domainSubscription"));
  // The reads are already under way, so awaiting them in turn costs about one time limit at worst,
  // not three.
  const std::optional<QString> email = co_await std::move(emailRead);
  const std::optional<DomainUser> user = co_await std::move(userRead);
  const std::optional<DomainSubscription> subscription = co_await std::move(subscriptionRead);
  if (sessionMoved(*n, generation)) co_return;

  state::Container& c = n->container();
  if (email) n->publish({.email = email});
  if (user) {
    c.holder(board::domainUserProvider).set(user);
    n->publish({.user = user});
  }
  if (subscription) {
    // Only the holder: the next refresh puts the subscription into the state.
    c.holder(board::domainSubscriptionProvider).set(subscription);
    if (!subscription->subscribeUrl.empty()) {
      const QString url = QString::fromStdString(subscription->subscribeUrl);
      // Read before the preference calls below suspend, so the choice rests on the profile that
      // was current at this point.
      const std::optional<std::string> profileId = c.read(holders::currentProfileIdProvider);
      // Reset on the first start with a cached subscription, whatever is decided below.
      const bool pending = co_await prefs_.prefsGetBool(prefkey::kPendingUpgradeReimport);
      // Cleared before any import starts, so a failed import is not forced again at the next
      // launch. With no cached subscription or an empty URL this is not reached and the flag stays
      // set.
      if (pending) co_await prefs_.prefsSetBool(prefkey::kPendingUpgradeReimport, false);
      if (sessionMoved(*n, generation)) co_return;

      // Expiry is judged by the panel's time, not the device's: with an offset of 120000 ms, a
      // local 10:00:00 counts as 10:02:00.
      const QDateTime serverNow = clock_.now().addMSecs(board::panelClockOffset().count());
      // The order of the cases matters. An expired or used-up plan comes before the missing
      // profile and the pending re-import, since its path forces an import anyway and then tests
      // delays too.
      if (isPlanExpired(*subscription, serverNow)) {
        log().info(QStringLiteral("缓存订阅已过期：刷新订阅 + 批量测延迟"));
        // A transfer limit of 0 is not treated as used up, whatever the traffic; such a plan falls
        // through to the profile checks.
        started_.start(refreshExpiredAndTestDelays(url));
      } else if (subscription->transferLimit > 0 && isTrafficExhausted(*subscription)) {
        log().info(QStringLiteral("缓存流量已用尽:刷新订阅确认是否已重置"));
        started_.start(refreshExpiredAndTestDelays(url));
      } else if (!profileId || profileId->empty()) {
        log().info(QStringLiteral("无当前配置，首次下载订阅: ") + redactUrl(url));
        // Not forced, unlike the upgrade case below, which passes true.
        startImport(url, false);
      } else if (pending) {
        log().info(QStringLiteral("升级后首次启动:强制重拉订阅(清旧缓存,保留登录)"));
        startImport(url, true);
      } else {
        log().info(QStringLiteral("已有配置 (") + QString::fromStdString(*profileId) +
                   QStringLiteral(")，跳过启动时下载，等待 init() 加载"));
      }
    }
  }
  log().info(QStringLiteral("后台缓存数据加载完成: email=") +
             (email ? *email : QStringLiteral("null")));
}

// The import is awaited, not just started, because the node list is read after it. Its failure is
// logged and the delay test still runs on the groups at hand; an empty URL skips straight to the
// test.
QCoro::Task<void> AccountStartup::refreshExpiredAndTestDelays(QString subscriptionUrl) {
  if (!container_) co_return;
  if (!subscriptionUrl.isEmpty()) {
    std::optional<QString> failure;
    try {
      auto importer = container_->read(board::profileImportProvider).notifier;
      co_await importer->importSubscription(subscriptionUrl, true);
    } catch (...) {
      failure = currentErrorText();
    }
    if (failure)
      log().info(QStringLiteral("过期号刷新订阅失败（原版面板下属预期，继续测延迟）: ") + *failure);
    // The import suspended this coroutine, so the container may have gone since the first check.
    if (!container_) co_return;
  }
  // Groups are joined without removing repeats: groups of 3 and 2 nodes that share one give 5
  // entries.
  std::vector<Proxy> nodes;
  for (const Group& g : container_->read(holders::groupsProvider))
    nodes.insert(nodes.end(), g.all.begin(), g.all.end());
  if (nodes.empty()) {
    log().info(QStringLiteral("过期号批量测延迟：当前 groups 为空，跳过"));
    co_return;
  }
  log().info(QStringLiteral("过期号批量测延迟: ") + QString::number(nodes.size()) +
             QStringLiteral(" 个节点"));
  const std::string testUrl = container_->read(holders::appSettingProvider).testUrl;
  co_await latency_.runDelayBatch(std::move(nodes), testUrl);
}

QCoro::Task<void> AccountStartup::backgroundTokenValidation(std::shared_ptr<AccountNotifier> n) {
  std::optional<QString> failure;
  try {
    const std::uint64_t generation = n->sessionGeneration();
    log().info(QStringLiteral("后台验证：等待 SDK 初始化..."));
    // Counts the sleeps asked for, not the time passed. With a limit of 250 ms and an interval of
    // 100 ms, for example, it would sleep three times and stop at 300.
    Millis waited{0};
    while (!sdk_.isInitialized() && waited < kSdkWaitLimit) {
      co_await clock_.sleep(kSdkPollInterval);
      waited += kSdkPollInterval;
    }
    // Asked again because the SDK may have become ready during the last sleep, which also ends the
    // loop.
    if (!sdk_.isInitialized()) {
      log().info(QStringLiteral("后台验证：SDK 未就绪（超时），跳过 token 验证"));
      co_return;
    }
    if (sessionMoved(*n, generation)) co_return;

    log().info(QStringLiteral("后台验证token有效性..."));
    state::Container& c = n->container();
    // A failed earlier read (before the SDK was there) is not this validation's answer.
    if (getUserInfoProvider.in(c).hasValue() && getUserInfoProvider.in(c).get().hasError())
      state::invalidate(c, getUserInfoProvider);
    // Kept for the branches below, which need the outcome together with the session check. The
    // user that was read is not used; only success or failure counts.
    std::exception_ptr rejected;
    try {
      co_await state::readAsync(c, getUserInfoProvider);
    } catch (...) {
      rejected = std::current_exception();
    }
    if (!n->isLive()) co_return;
    // A refused token is marked even when the session moved meanwhile: the same refusal raised
    // the auth-expired event, whose session end moves the generation before this step resumes,
    // and the marker is what brings up the token-expired dialog.
    if (rejected && isAuthorizationFailure(rejected)) {
      log().info(QStringLiteral("Token 验证失败（HTTP 401），显示登录过期提示: ") +
                 exceptionText(rejected));
      n->markTokenExpired();
    } else if (sessionMoved(*n, generation)) {
      // Any outcome other than a refused token belongs to the former session and is dropped.
      co_return;
    } else if (!rejected) {
      log().info(QStringLiteral("Token验证成功，静默更新用户数据"));
      // Not awaited, so the ready signal on the next line does not wait for the refresh to end.
      started_.start(backgroundValidationRefresh(n));
      panelReady_.panelSdkReadyHttp();
    } else {
      log().info(QStringLiteral("Token 验证失败（非鉴权错误，保持登录态）: ") +
                 exceptionText(rejected));
    }
  } catch (...) {
    failure = currentErrorText();
  }
  if (failure) log().info(QStringLiteral("后台token验证异常: ") + *failure);
}

// Loads both records again but treats them unequally: a failed subscription read ends the refresh,
// while a failed user read or save is logged and the subscription is still stored and imported.
QCoro::Task<void> AccountStartup::backgroundValidationRefresh(std::shared_ptr<AccountNotifier> n) {
  std::optional<QString> failure;
  try {
    const std::uint64_t generation = n->sessionGeneration();
    if (co_await downloader_.waitForDataPathStable())
      log().info(QStringLiteral("[后台验证] 内核/隧道重建中,已等待稳定后再刷新用户数据"));
    if (sessionMoved(*n, generation)) co_return;

    state::Container& c = n->container();
    // Without this the reads could be answered from the value the validation has just loaded.
    state::invalidate(c, getSubscriptionProvider);
    state::invalidate(c, getUserInfoProvider);
    auto subscriptionRead =
        startTask<panel::SubscriptionModel>(state::readAsync(c, getSubscriptionProvider));
    auto userRead = startTask<panel::UserModel>(state::readAsync(c, getUserInfoProvider));

    // The user read runs beside the subscription read; it is waited out on every way out, so
    // it never outlives this refresh.
    std::optional<panel::SubscriptionModel> subscriptionModel;
    // Stored rather than handled in place, because C++ forbids co_await inside a catch block and
    // the user read must be awaited before leaving.
    std::exception_ptr subscriptionFailure;
    try {
      subscriptionModel = co_await resultOf<panel::SubscriptionModel>(subscriptionRead);
    } catch (...) {
      subscriptionFailure = std::current_exception();
    }
    if (subscriptionFailure || sessionMoved(*n, generation)) {
      QCoro::Task<void> rest = awaitEnded<panel::UserModel>(userRead);
      co_await std::move(rest);
      // Ends in the outer catch, which logs it; nothing has been saved or published by then.
      if (subscriptionFailure) std::rethrow_exception(subscriptionFailure);
      co_return;
    }
    const DomainSubscription subscription = domainSubscriptionFromModel(*subscriptionModel);

    bool moved = false;
    try {
      const panel::UserModel userModel = co_await resultOf<panel::UserModel>(userRead);
      const DomainUser user = domainUserFromModel(userModel);
      moved = sessionMoved(*n, generation);
      if (!moved) {
        // Saving suspends, so the session is checked before it, to keep a former user out of the
        // store, and after it, before the holder and the state change.
        co_await n->userStore().saveDomainUser(user);
        moved = sessionMoved(*n, generation);
      }
      if (!moved) {
        c.holder(board::domainUserProvider).set(user);
        n->publish({.user = user});
      }
    } catch (...) {
      log().info(QStringLiteral("静默更新用户信息失败: ") + currentErrorText());
    }
    // The session is tested afresh besides the flag, since an exception above skips the
    // assignments to moved.
    if (moved || sessionMoved(*n, generation)) co_return;

    co_await n->userStore().saveDomainSubscription(subscription);
    if (sessionMoved(*n, generation)) co_return;
    // Saved first, then shown, as with the user. Here the subscription goes to the holder only,
    // not into the account state.
    c.holder(board::domainSubscriptionProvider).set(subscription);
    if (!subscription.subscribeUrl.empty()) {
      const QString url = QString::fromStdString(subscription.subscribeUrl);
      log().info(QStringLiteral("[后台验证] 启动刷新：重新导入订阅: ") + redactUrl(url));
      // The import runs on as separate work, so the completion line below says nothing about its
      // result.
      startImport(url, false);
    } else {
      log().info(QStringLiteral("[后台验证] 订阅URL为空，跳过配置导入"));
    }
    log().info(QStringLiteral("静默更新用户数据完成"));
  } catch (...) {
    failure = currentErrorText();
  }
  if (failure) log().info(QStringLiteral("静默更新用户数据失败: ") + *failure);
}

}  // namespace vusk::panel_api
