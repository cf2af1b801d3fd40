#include "panel_api/account/account_notifier.h"

#include <stdexcept>

#include "foundation/logger.h"
#include "panel/account_holders.h"
#include "panel/token_manager.h"
#include "state/app_holders.h"

namespace vusk::panel_api {
namespace {

const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("board_user_provider"));
  return l;
}

// An import is under way in every status but these three.
bool importActive(ImportStatus s) {
  return s != ImportStatus::idle && s != ImportStatus::success && s != ImportStatus::failed;
}

QString expiryText(const std::optional<Timestamp>& t) {
  return t && t->isValid() ? t->toString(Qt::ISODate) : QStringLiteral("null");
}

// Started from a listener and not awaited: a failure ends up in the log.
QCoro::Task<void> fillUsageLogged(std::shared_ptr<AccountNotifier> notifier,
                                  std::optional<std::uint64_t> generation) {
  try {
    co_await fillUsageFromResponseHeader(std::move(notifier), generation);
  } catch (const std::exception& e) {
    log().warn(QStringLiteral("[兜底] 从订阅响应头补充流量失败"), LoggedError::fromException(e));
  }
}

}  // namespace

const state::HolderDef<bool> hasStoredTokenHolder{QString(), [](state::Ref&) { return false; }};

const state::HolderDef<std::shared_ptr<TokenExpiryHandler>> tokenExpiryHandlerProvider{
    QString(), [](state::Ref&) { return std::shared_ptr<TokenExpiryHandler>(); }};

const state::HolderDef<AccountHandle> accountProvider{
    QString(), [](state::Ref& ref) {
      auto notifier = std::make_shared<AccountNotifier>(ref.container());
      AccountState initial = notifier->build(ref);
      return AccountHandle{notifier, initial};
    }};

AccountNotifier::AccountNotifier(state::Container& container) : container_(&container) {}

AccountNotifier::~AccountNotifier() {
  *alive_ = false;
  if (authListener_) board::unlistenAuthExpired(authListener_);
}

AccountState AccountNotifier::build(state::Ref& ref) {
  if (userStore_) throw std::logic_error("the account notifier is built once");
  userStore_ = ref.read(userStoreProvider);
  const bool hasToken = ref.read(hasStoredTokenHolder);
  std::weak_ptr<bool> alive = alive_;
  authListener_ = board::listenAuthExpired([this, alive] {
    if (!alive.expired()) onAuthExpiredEvent();
  });
  importListener_ = ref.container()
                        .holder(board::profileImportProvider)
                        .listen([this](const board::ProfileImportHandle& previous,
                                       const board::ProfileImportHandle& next) {
                          onImportProgressChange(previous.progress, next.progress);
                        });
  AccountState initial;
  initial.isAuthenticated = hasToken;
  state_ = initial;
  return initial;
}

BoardUserStore& AccountNotifier::userStore() const {
  if (!userStore_) throw std::logic_error("the account store is read before the notifier's build");
  return *userStore_;
}

state::Container& AccountNotifier::container() const {
  if (!container_) throw std::logic_error("the account notifier's state container is gone");
  return *container_;
}

bool AccountNotifier::isLive() const {
  if (!container_) return false;
  auto& holder = container_->holder(accountProvider);
  return holder.hasValue() && holder.get().notifier.get() == this;
}

void AccountNotifier::publish(const AccountStateChange& change) {
  setState(accountStateCopyWith(state_, change));
}

void AccountNotifier::replaceState(AccountState next) {
  next.isInitialized = true;
  setState(std::move(next));
}

void AccountNotifier::markTokenExpired() {
  if (state_.errorMessage == kTokenExpired) return;
  publish({.errorMessage = kTokenExpired});
}

void AccountNotifier::setState(AccountState next) {
  state_ = std::move(next);
  if (!isLive()) return;
  auto& holder = container_->holder(accountProvider);
  holder.set(AccountHandle{holder.get().notifier, state_});
}

void AccountNotifier::onAuthExpiredEvent() {
  if (expiryDeferrals > 0) {
    // A guarded operation runs; it decides once it has ended.
    expiryDuringDeferral = true;
    return;
  }
  if (!state_.isAuthenticated) return;
  log().warn(QStringLiteral("SDK 检测到 401/403，token 已失效，自动登出并跳登录页"));
  startTokenExpiryHandling();
}

void AccountNotifier::startTokenExpiryHandling() {
  // The marker brings up the "Login Expired" dialog: the user hears why the session ends.
  markTokenExpired();
  std::shared_ptr<TokenExpiryHandler> handler;
  if (container_) handler = container_->read(tokenExpiryHandlerProvider);
  if (!handler) {
    log().error(QStringLiteral("token expiry handling is not wired; the session stays"));
    return;
  }
  handler->handleTokenExpired(*this);
}

void AccountNotifier::onImportProgressChange(const std::optional<ImportProgress>& previous,
                                             const ImportProgress& next) {
  if ((!previous || !importActive(previous->status)) && importActive(next.status))
    importStartGeneration_ = sessionGeneration_;
  if (next.status == ImportStatus::success &&
      (!previous || previous->status != ImportStatus::success)) {
    auto started = fillUsageLogged(shared_from_this(), importStartGeneration_);
  }
}

QCoro::Task<void> fillUsageFromResponseHeader(std::shared_ptr<AccountNotifier> notifier,
                                              std::optional<std::uint64_t> generation) {
  if (!notifier->isLive()) co_return;
  const AccountState account = notifier->state();
  if (!account.isAuthenticated) co_return;
  if (generation && *generation != notifier->sessionGeneration()) co_return;
  state::Container& c = notifier->container();
  const std::optional<Profile> profile = c.read(holders::currentProfileProvider);
  if (!profile || !profile->subscriptionInfo) co_return;
  const SubscriptionInfo info = *profile->subscriptionInfo;
  if (info.total == 0 && info.upload == 0 && info.download == 0) co_return;
  std::optional<DomainSubscription> current = c.read(board::domainSubscriptionProvider);
  if (!current) current = account.subscription;
  if (current && current->transferLimit >= 1) co_return;  // the panel gives usage itself

  std::optional<Timestamp> headerExpiry;
  if (info.expire > 0) headerExpiry = QDateTime::fromSecsSinceEpoch(info.expire);
  DomainSubscription next;
  if (current) {
    next = *current;
  } else {
    next.subscribeUrl = profile->url;
    next.email = account.email.value_or(QString()).toStdString();
  }
  next.transferLimit = info.total;
  next.uploadedBytes = info.upload;
  next.downloadedBytes = info.download;
  if (!next.expiredAt) next.expiredAt = headerExpiry;

  notifier->publish({.subscription = next});
  c.holder(board::domainSubscriptionProvider).set(next);
  co_await notifier->userStore().saveDomainSubscription(next);
  log().info(QStringLiteral("[兜底] 从订阅响应头补充流量/到期: total=") +
             QString::number(next.transferLimit) + QStringLiteral(", expire=") +
             expiryText(next.expiredAt));
}

}  // namespace vusk::panel_api
