#include "panel_api/user_centre/notices.h"

#include "foundation/preferences_store.h"
#include "foundation/started_task.h"
#include "panel/panel_errors.h"
#include "panel_api/account/friendly_error.h"
#include "panel_api/account/session_end.h"
#include "panel_api/user_centre/panel_holders.h"
#include "panel_api/user_centre/user_centre_deps.h"

namespace vusk::panel_api {

QString NoticesState::toString() const {
  return QStringLiteral("NoticesState(items: ") + QString::number(items.size()) +
         QStringLiteral(", isLoading: ") +
         (isLoading ? QStringLiteral("true") : QStringLiteral("false")) +
         QStringLiteral(", error: ") + error.value_or(QStringLiteral("null")) +
         QStringLiteral(", dismissed: ") + QString::number(dismissedIds.size()) +
         QStringLiteral(", popupDismissed: ") + QString::number(popupDismissedIds.size()) +
         QStringLiteral(", suppressedOn: ") + autoPopupSuppressedDate + u')';
}

NoticesState noticesStateCopyWith(const NoticesState& s, const NoticesStateChange& c) {
  NoticesState next = s;
  if (c.items) next.items = *c.items;
  if (c.isLoading) next.isLoading = *c.isLoading;
  next.error = c.error;
  if (c.dismissedIds) next.dismissedIds = *c.dismissedIds;
  if (c.popupDismissedIds) next.popupDismissedIds = *c.popupDismissedIds;
  if (c.autoPopupSuppressedDate) next.autoPopupSuppressedDate = *c.autoPopupSuppressedDate;
  return next;
}

NoticesNotifier::NoticesNotifier(state::Container& container, Clock& clock, PreferencesStore* prefs,
                                 std::uint64_t generation)
    : container_(&container), clock_(clock), prefs_(prefs), generation_(generation) {
  lastDone_.complete();
}

void NoticesNotifier::apply(const NoticesStateChange& change) {
  NoticesState next = noticesStateCopyWith(state_, change);
  if (next == state_) return;
  state_ = std::move(next);
  emit stateChanged();
}

QCoro::Task<void> NoticesNotifier::refreshNotices(bool force) {
  auto self = shared_from_this();
  if (state_.isLoading) {
    // Shared with the load in flight (or already over when none is kept).
    const SharedResult<void> running = inFlight_ ? *inFlight_ : lastDone_;
    co_await running;
    co_return;
  }
  if (!force && !state_.items.empty() && lastLoadedAt_) {
    const qint64 minutes = lastLoadedAt_->secsTo(clock_.now()) / 60;
    if (minutes < kThrottleMinutes) co_return;
  }
  apply({.isLoading = true, .error = std::nullopt});
  auto mine = std::make_shared<SharedResult<void>>();
  inFlight_ = mine;
  auto started = startTask<bool>([](std::shared_ptr<NoticesNotifier> n,
                                    std::shared_ptr<SharedResult<void>> m) -> QCoro::Task<bool> {
    auto loading = n->loadNotices(m);
    co_await std::move(loading);
    co_return true;
  }(self, mine));
  Q_UNUSED(started);
  const SharedResult<void> running = *mine;
  co_await running;
}

void NoticesNotifier::refresh(bool force) {
  auto started =
      startTask<bool>([](std::shared_ptr<NoticesNotifier> n, bool f) -> QCoro::Task<bool> {
        auto refreshing = n->refreshNotices(f);
        co_await std::move(refreshing);
        co_return true;
      }(shared_from_this(), force));
  Q_UNUSED(started);
}

QCoro::Task<void> NoticesNotifier::loadNotices(std::shared_ptr<SharedResult<void>> mine) {
  std::vector<DomainNotice> items;
  std::optional<QString> failure;
  try {
    if (!container_) throw board::StateError(QStringLiteral("the state container is gone"));
    state::invalidate(*container_, getNoticesProvider);
    auto reading = state::readAsync(*container_, getNoticesProvider);
    const std::vector<panel::NoticeModel> notices = co_await std::move(reading);
    for (const auto& n : notices) items.push_back(domainNoticeFromModel(n));
  } catch (...) {
    failure = friendlyErrorText(std::current_exception());
  }
  if (!retired_ && container_) {
    if (failure) {
      apply({.isLoading = false, .error = failure});
    } else {
      lastLoadedAt_ = clock_.now();
      apply({.items = std::move(items), .isLoading = false});
    }
  }
  if (inFlight_ == mine) inFlight_.reset();
  mine->complete();
}

QCoro::Task<void> NoticesNotifier::loadStoredDismissals() {
  if (!prefs_) co_return;
  auto self = shared_from_this();
  try {
    const std::optional<QStringList> dismissed =
        co_await prefs_->prefsGetStringList(QString::fromLatin1(sessionkey::kDismissedNoticeIds));
    const std::optional<QStringList> popup = co_await prefs_->prefsGetStringList(
        QString::fromLatin1(sessionkey::kPopupDismissedNoticeIds));
    const std::optional<QString> date = co_await prefs_->prefsGetString(
        QString::fromLatin1(sessionkey::kNoticeAutopopupSuppressedDate));
    if (retired_) co_return;
    apply({.error = state_.error,
           .dismissedIds = dismissed.value_or(QStringList{}),
           .popupDismissedIds = popup.value_or(QStringList{}),
           .autoPopupSuppressedDate = date.value_or(QString())});
  } catch (...) {
    // unreadable dismissals: every notice counts as not dismissed
  }
}

namespace {
std::uint64_t nextNoticesGeneration() {
  static std::uint64_t generation = 0;
  return ++generation;
}
}  // namespace

const state::HolderDef<std::shared_ptr<NoticesNotifier>> noticesNotifierProvider{
    QStringLiteral("noticesProvider"), [](state::Ref& ref) {
      const UserCentreDeps& deps = userCentreDeps(ref.container());
      auto notifier = std::make_shared<NoticesNotifier>(ref.container(), *deps.clock, deps.prefs,
                                                        nextNoticesGeneration());
      auto started = startTask<bool>([](std::shared_ptr<NoticesNotifier> n) -> QCoro::Task<bool> {
        auto loading = n->loadStoredDismissals();
        co_await std::move(loading);
        co_return true;
      }(notifier));
      Q_UNUSED(started);
      return notifier;
    }};

NoticesNotifier& noticesNotifier(state::Container& container) {
  return *container.read(noticesNotifierProvider);
}

void resetNoticesNotifier(state::Container& container) {
  auto& holder = container.holder(noticesNotifierProvider);
  if (!holder.hasValue()) return;  // never built: the next read builds a fresh one
  if (const auto& old = holder.get()) old->retire();
  holder.invalidate();
}

}  // namespace vusk::panel_api
