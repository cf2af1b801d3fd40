/*
 * Keeps the invite page's state and runs its reads and writes against the panel. The holder builds
 * an InviteNotifier; changes go through publish and replaceState, which update state_ and then the
 * holder if it still belongs to this notifier. The coroutines hold shared_from_this across their
 * awaits, and the write actions raise a flag first, which also turns away a second start. Writes
 * end by reloading what they changed, and failures are logged, in several cases also put into the
 * state as a friendly text, instead of being thrown.
 */
#include "panel_api/invite/invite_notifier.h"

#include <stdexcept>

#include "foundation/logger.h"
#include "foundation/state/async_holder.h"
#include "panel/account_holders.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/account/friendly_error.h"
#include "panel_api/commerce/commerce_clock.h"
#include "panel_api/commerce/commerce_helpers.h"
#include "panel_api/commerce/payment_state.h"
#include "panel_api/user_centre/panel_holders.h"

namespace vusk::panel_api {

namespace {

const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("invite_provider"));
  return l;
}

std::vector<DomainCommission> commissionsOf(const std::vector<panel::CommissionDetailModel>& page) {
  std::vector<DomainCommission> out;
  out.reserve(page.size());
  for (const auto& m : page) out.push_back(domainCommissionFromModel(m));
  return out;
}

// Awaits a task that may fail, keeping its failure for the caller to look at.
template <class T>
QCoro::Task<std::optional<T>> settle(QCoro::Task<T> task, std::exception_ptr& failure) {
  // failure belongs to the caller and has to outlive the task. Of several tasks sharing it only
  // the first failure is kept, and the result is empty exactly when this task failed.
  try {
    T value = co_await std::move(task);
    co_return std::optional<T>(std::move(value));
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  co_return std::nullopt;
}

// The local failures of the write operations: bare texts the friendly error text knows.
[[noreturn]] void failWith(const char* text) { throw std::runtime_error(text); }

QString amountText(double amount) { return QString::number(amount, 'f', 2); }

}  // namespace

const state::HolderDef<InviteHandle> inviteProvider{
    QStringLiteral("inviteProvider"), [](state::Ref& ref) {
      // The shared pointer has to exist before build runs, because build calls weak_from_this to
      // set up its listeners.
      auto notifier = std::make_shared<InviteNotifier>(ref.container());
      InviteState initial = notifier->build(ref);
      return InviteHandle{notifier, initial};
    }};

InviteNotifier::InviteNotifier(state::Container& container) : container_(&container) {}

InviteNotifier::~InviteNotifier() = default;

// Starts from the user known now and follows two sources afterwards: the current user fills a gap,
// and a sign-out empties the state. The listeners hold weak pointers, so they don't keep the
// notifier alive.
InviteState InviteNotifier::build(state::Ref& ref) {
  state::Container& c = ref.container();
  state_ = initialInviteState(ref.read(board::domainUserProvider));
  std::weak_ptr<InviteNotifier> weak = weak_from_this();
  userListener_ =
      c.holder(board::domainUserProvider)
          .listen([weak](const std::optional<DomainUser>&, const std::optional<DomainUser>& next) {
            if (auto self = weak.lock()) self->onCurrentUser(next);
          });
  accountListener_ =
      c.holder(accountProvider)
          .listen([weak](const AccountHandle& previous, const AccountHandle& next) {
            if (auto self = weak.lock())
              self->onAccountChange(previous.state.isAuthenticated, next.state.isAuthenticated);
          });
  return state_;
}

// True while the holder's current handle carries this very notifier. hasValue is asked before get,
// as there may be no value to compare with yet.
bool InviteNotifier::isLive() const {
  if (!container_) return false;
  auto& holder = container_->holder(inviteProvider);
  return holder.hasValue() && holder.get().notifier.get() == this;
}

// The single place where state_ is replaced after build. A notifier that is no longer live still
// updates its own copy but leaves the holder alone, so a late answer can't overwrite the state of
// its successor.
void InviteNotifier::replaceState(InviteState next) {
  next.pageSize = InviteState::kPageSize;
  state_ = std::move(next);
  if (!isLive()) return;
  auto& holder = container_->holder(inviteProvider);
  holder.set(InviteHandle{holder.get().notifier, state_});
}

void InviteNotifier::publish(const InviteStateChange& change) {
  replaceState(inviteStateCopyWith(state_, change));
}

void InviteNotifier::onCurrentUser(const std::optional<DomainUser>& user) {
  // Only a missing user is filled in. Later changes are ignored here; they arrive with
  // refreshInviteData or loadWalletBalance.
  if (!user || state_.user) return;
  publish({.user = user});
}

void InviteNotifier::onAccountChange(bool wasSignedIn, bool signedIn) {
  // Only the step from signed in to signed out counts: the previous user's invite data and
  // commissions must not stay on view.
  if (wasSignedIn && !signedIn) replaceState(initialInviteState(std::nullopt));
}

// ---- reads ------------------------------------------------------------------------------------

QCoro::Task<bool> InviteNotifier::refreshInviteData() {
  auto self = shared_from_this();
  QPointer<state::Container> c = container_;
  // Both flags go up together, so paging, a transfer and a withdrawal are turned away during the
  // refresh.
  publish({.isLoading = true, .isLoadingRecords = true});
  std::exception_ptr failure;
  if (c) {
    // Without invalidating first, the reads below could answer with values held from before.
    state::invalidate(*c, getInviteInfoProvider);
    state::invalidate(*c, getCommissionDetailsProvider, 1);
    state::invalidate(*c, getUserInfoProvider);
    // All three are asked for now and run side by side.
    auto overview = settle(state::readAsync(*c, getInviteInfoProvider), failure);
    auto firstPage = settle(state::readAsync(*c, getCommissionDetailsProvider, 1), failure);
    auto user = settle(state::readAsync(*c, getUserInfoProvider), failure);
    // Each task is awaited even when an earlier one failed, because they write to the local
    // failure, which must not go away under them.
    const std::optional<panel::InviteInfoModel> info = co_await std::move(overview);
    const std::optional<std::vector<panel::CommissionDetailModel>> page =
        co_await std::move(firstPage);
    const std::optional<panel::UserModel> userModel = co_await std::move(user);
    if (!failure) {
      try {
        // No failure means the three optionals are filled, so they can be dereferenced. The new
        // state isn't built on state_, so older pages of records are dropped with it.
        InviteState next = initialInviteState(domainUserFromModel(*userModel));
        next.invite = domainInviteFromModel(*info);
        next.records = commissionsOf(*page);
        // A full page is taken as a sign of more: if the page size is 10, 10 records give true and
        // 9 give false. A last page that happens to be full costs one more request.
        next.hasMore = page->size() >= static_cast<std::size_t>(InviteState::kPageSize);
        replaceState(std::move(next));
        co_return true;
      } catch (...) {
        failure = std::current_exception();
      }
    }
  } else {
    failure = std::make_exception_ptr(std::logic_error("invite state released"));
  }
  log().info(QStringLiteral("刷新邀请数据失败: ") + failureText(failure));
  publish({.isLoading = false, .isLoadingRecords = false, .error = friendlyErrorText(failure)});
  co_return false;
}

QCoro::Task<void> InviteNotifier::loadMoreCommission() {
  auto self = shared_from_this();
  if (!state_.hasMore || state_.isLoadingRecords) co_return;
  // The page number moves on only when a load succeeds, so after a failure the same page is asked
  // for again.
  auto loading = loadCommissionHistory(true, state_.page + 1);
  co_await std::move(loading);
}

QCoro::Task<void> InviteNotifier::loadCommissionHistory(bool append, int page) {
  auto self = shared_from_this();
  if (state_.isLoadingRecords) co_return;
  QPointer<state::Container> c = container_;
  publish({.isLoadingRecords = true});
  log().info(QStringLiteral("加载佣金历史... 页码: ") + QString::number(page));
  std::exception_ptr failure;
  try {
    if (!c) throw std::logic_error("invite state released");
    auto reading = state::readAsync(*c, getCommissionDetailsProvider, page);
    const std::vector<panel::CommissionDetailModel> models = co_await std::move(reading);
    std::vector<DomainCommission> added = commissionsOf(models);
    // The list is copied now and not before the wait, so what changed meanwhile is not lost;
    // without append the new page replaces it.
    std::vector<DomainCommission> records =
        append ? state_.records : std::vector<DomainCommission>{};
    records.insert(records.end(), added.begin(), added.end());
    publish({.records = std::move(records),
             .isLoadingRecords = false,
             .page = page,
             .hasMore = models.size() >= static_cast<std::size_t>(InviteState::kPageSize)});
    log().info(QStringLiteral("佣金历史加载成功: 第") + QString::number(page) +
               QStringLiteral("页，") + QString::number(models.size()) + QStringLiteral(" 条记录"));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  log().info(QStringLiteral("加载佣金历史失败: ") + failureText(failure));
  // The records and the page number stay as they were, and no error text is set.
  publish({.isLoadingRecords = false});
}

QCoro::Task<void> InviteNotifier::loadWalletBalance() {
  auto self = shared_from_this();
  QPointer<state::Container> c = container_;
  log().info(QStringLiteral("加载用户信息..."));
  std::exception_ptr failure;
  try {
    if (!c) throw std::logic_error("invite state released");
    // Reads what the provider has to give; a caller that needs a fresh balance invalidates it
    // first, as the transfer does.
    auto reading = state::readAsync(*c, getUserInfoProvider);
    const panel::UserModel model = co_await std::move(reading);
    DomainUser user = domainUserFromModel(model);
    const double balance = static_cast<double>(user.balanceInCents) / 100.0;
    publish({.user = std::move(user)});
    log().info(QStringLiteral("用户信息加载成功: 钱包余额 ¥") + QString::number(balance));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) log().info(QStringLiteral("加载用户信息失败: ") + failureText(failure));
}

QCoro::Task<void> InviteNotifier::loadInviteInfo(bool force) {
  auto self = shared_from_this();
  // force is for the write actions, which have raised isLoading themselves and would otherwise be
  // turned away here.
  if (state_.isLoading && !force) co_return;
  QPointer<state::Container> c = container_;
  publish({.isLoading = true});
  log().info(QStringLiteral("加载邀请信息..."));
  std::exception_ptr failure;
  try {
    if (!c) throw std::logic_error("invite state released");
    state::invalidate(*c, getInviteInfoProvider);
    auto reading = state::readAsync(*c, getInviteInfoProvider);
    const panel::InviteInfoModel model = co_await std::move(reading);
    if (!isLive()) co_return;
    publish({.invite = domainInviteFromModel(model), .isLoading = false});
    log().info(QStringLiteral("邀请信息加载成功"));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure) co_return;
  log().info(QStringLiteral("加载邀请信息失败: ") + failureText(failure));
  if (!isLive()) co_return;
  publish({.isLoading = false, .error = friendlyErrorText(failure)});
}

// ---- writes -----------------------------------------------------------------------------------

QCoro::Task<bool> InviteNotifier::transferCommissionAction(std::int64_t cents) {
  auto self = shared_from_this();
  if (state_.isLoading) co_return false;
  QPointer<state::Container> c = container_;
  publish({.isLoading = true});
  log().info(QStringLiteral("划转佣金到钱包: ¥") + amountText(static_cast<double>(cents) / 100.0));
  std::exception_ptr failure;
  try {
    if (!c) throw std::logic_error("invite state released");
    auto ready = ensureSdkReadyForCommerce(*c);
    co_await std::move(ready);
    auto reading = readPanelSdk(*c);
    PanelServices* services = co_await std::move(reading);
    auto sending = services->inviteService().transferCommission(cents);
    const bool moved = co_await std::move(sending);
    // A refusal without an exception is thrown here, so it takes the same path as other failures
    // and the flag is cleared in one place.
    if (!moved) failWith("划转失败");
    // Both reloads handle their own failures. The held user record still has the balance from
    // before the transfer: it is read anew, or the wallet would show the old amount.
    state::invalidate(*c, getUserInfoProvider);
    // The money has moved by now, so the result stays true even if a reload fails.
    auto overview = loadInviteInfo(true);
    auto wallet = loadWalletBalance();
    co_await std::move(overview);
    co_await std::move(wallet);
    publish({.isLoading = false});
    log().info(QStringLiteral("划转成功"));
    co_return true;
  } catch (...) {
    failure = std::current_exception();
  }
  log().info(QStringLiteral("划转失败: ") + failureText(failure));
  publish({.isLoading = false, .error = friendlyErrorText(failure)});
  co_return false;
}

QCoro::Task<bool> InviteNotifier::withdrawCommissionAction(QString account, QString method) {
  auto self = shared_from_this();
  if (state_.isLoading) co_return false;
  QPointer<state::Container> c = container_;
  publish({.isLoading = true});
  log().info(QStringLiteral("提现佣金: 方式=") + method);
  std::exception_ptr failure;
  try {
    if (!c) throw std::logic_error("invite state released");
    if (state_.availableCommission() <= 0) failWith("可提现金额不足");
    auto ready = ensureSdkReadyForCommerce(*c);
    co_await std::move(ready);
    auto reading = readPanelSdk(*c);
    PanelServices* services = co_await std::move(reading);
    auto sending = services->inviteService().withdrawCommission(
        method, Json{{"account", account.toStdString()}});
    const bool filed = co_await std::move(sending);
    if (!filed) failWith("提现申请失败");
    auto overview = loadInviteInfo(true);
    co_await std::move(overview);
    // Page 1 without append replaces the list. If another load of records is running, the call
    // returns at once and that load's result stands.
    auto firstPage = loadCommissionHistory(false, 1);
    co_await std::move(firstPage);
    publish({.isLoading = false});
    log().info(QStringLiteral("提现申请提交成功"));
    co_return true;
  } catch (...) {
    failure = std::current_exception();
  }
  log().info(QStringLiteral("提现申请失败: ") + failureText(failure));
  publish({.isLoading = false, .error = friendlyErrorText(failure)});
  co_return false;
}

QCoro::Task<std::optional<DomainInviteCode>> InviteNotifier::createInviteCodeAction() {
  auto self = shared_from_this();
  // A flag of its own: a code can be made while isLoading is up for something else.
  if (state_.isGeneratingCode) co_return std::nullopt;
  QPointer<state::Container> c = container_;
  publish({.isGeneratingCode = true});
  log().info(QStringLiteral("生成邀请码..."));
  std::exception_ptr failure;
  try {
    if (!c) throw std::logic_error("invite state released");
    auto ready = ensureSdkReadyForCommerce(*c);
    co_await std::move(ready);
    auto reading = readPanelSdk(*c);
    PanelServices* services = co_await std::move(reading);
    auto generating = services->inviteService().generateInviteCode();
    const QString text = co_await std::move(generating);
    // The panel's answer is the code's text alone, so the other fields are filled in here; the
    // time comes from the commerce clock, or stays invalid when the container is gone.
    DomainInviteCode code{.code = text.toStdString(),
                          .status = false,
                          .createdAt = c ? commerceClock(*c).now() : QDateTime(),
                          .usedAt = std::nullopt};
    // Not forced, as this action doesn't raise isLoading: if a load is already running, the reload
    // is skipped and the code is still returned.
    auto overview = loadInviteInfo(false);
    co_await std::move(overview);
    publish({.isGeneratingCode = false});
    log().info(QStringLiteral("邀请码生成成功: ") + QString::fromStdString(toString(code)));
    co_return code;
  } catch (...) {
    failure = std::current_exception();
  }
  log().info(QStringLiteral("生成邀请码失败: ") + failureText(failure));
  publish({.isGeneratingCode = false, .error = friendlyErrorText(failure)});
  co_return std::nullopt;
}

}  // namespace vusk::panel_api
