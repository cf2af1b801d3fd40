#include "panel_api/user_centre/notices.h"

#include <QRegularExpression>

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
         QStringLiteral(", suppressedOn: ") + suppressedDate.value_or(QStringLiteral("null")) +
         u')';
}

NoticesState noticesStateCopyWith(const NoticesState& s, const NoticesStateChange& c) {
  NoticesState next = s;
  if (c.items) next.items = *c.items;
  if (c.isLoading) next.isLoading = *c.isLoading;
  next.error = c.error;
  if (c.dismissedIds) next.dismissedIds = *c.dismissedIds;
  if (c.popupDismissedIds) next.popupDismissedIds = *c.popupDismissedIds;
  if (c.suppressedDate) next.suppressedDate = *c.suppressedDate;
  return next;
}

std::vector<DomainNotice> visibleNotices(const NoticesState& state) {
  std::vector<DomainNotice> out;
  for (const DomainNotice& n : state.items)
    if (n.isVisible && !state.dismissedIds.contains(n.id)) out.push_back(n);
  return out;
}

std::vector<DomainNotice> popupCandidateNotices(const NoticesState& state) {
  std::vector<DomainNotice> out;
  for (const DomainNotice& n : state.items)
    if (n.isVisible && !state.popupDismissedIds.contains(n.id)) out.push_back(n);
  return out;
}

bool isNoticeAutoPopupDue(const NoticesState& state, const QString& today) {
  if (popupCandidateNotices(state).empty()) return false;
  return state.suppressedDate != today;
}

QString todayStamp(const QDateTime& now) {
  return now.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

NoticeIdSet parseNoticeIds(const QStringList& stored) {
  NoticeIdSet ids;
  for (const QString& text : stored) {
    // Decimal digits only (an optional minus): "0x5", " 5" or "5.0" are not ids.
    static const QRegularExpression decimal(QStringLiteral("^-?[0-9]+$"));
    if (!decimal.match(text).hasMatch()) continue;
    bool ok = false;
    const qlonglong id = text.toLongLong(&ok);
    if (ok) ids.insert(id);
  }
  return ids;
}

QStringList noticeIdTexts(const NoticeIdSet& ids) {
  QStringList out;
  for (const std::int64_t id : ids) out.append(QString::number(id));
  return out;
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
    NoticeIdSet banner = parseNoticeIds(dismissed.value_or(QStringList{}));
    banner.insert(state_.dismissedIds.begin(), state_.dismissedIds.end());
    NoticeIdSet neverAgain = parseNoticeIds(popup.value_or(QStringList{}));
    neverAgain.insert(state_.popupDismissedIds.begin(), state_.popupDismissedIds.end());
    // A "today" chosen before the read finished is newer than the stored one.
    const std::optional<QString> suppressed = state_.suppressedDate ? state_.suppressedDate : date;
    NoticesStateChange change{.error = state_.error,
                              .dismissedIds = std::move(banner),
                              .popupDismissedIds = std::move(neverAgain)};
    if (suppressed) change.suppressedDate = *suppressed;
    // The stored dismissals say nothing about the last load: its error stays.
    apply(change);
  } catch (...) {
    // unreadable dismissals: every notice counts as not dismissed
  }
}

QCoro::Task<void> NoticesNotifier::storeIds(const char* key, NoticeIdSet ids) {
  if (!prefs_) co_return;
  auto self = shared_from_this();
  try {
    co_await prefs_->prefsSetStringList(QString::fromLatin1(key), noticeIdTexts(ids));
  } catch (...) {
    // not stored: the dismissal holds for this run
  }
}

QCoro::Task<void> NoticesNotifier::dismissNotice(std::int64_t id) {
  NoticeIdSet ids = state_.dismissedIds;
  ids.insert(id);
  // A dismissal is no news about the last load: its error stays.
  apply({.error = state_.error, .dismissedIds = ids});
  auto storing = storeIds(sessionkey::kDismissedNoticeIds, std::move(ids));
  co_await std::move(storing);
}

QCoro::Task<void> NoticesNotifier::dismissNoticePopupForever(std::int64_t id) {
  NoticeIdSet ids = state_.popupDismissedIds;
  ids.insert(id);
  apply({.error = state_.error, .popupDismissedIds = ids});
  auto storing = storeIds(sessionkey::kPopupDismissedNoticeIds, std::move(ids));
  co_await std::move(storing);
}

QCoro::Task<void> NoticesNotifier::suppressNoticePopupToday() {
  const QString today = todayStamp(clock_.now());
  apply({.error = state_.error, .suppressedDate = today});
  if (!prefs_) co_return;
  auto self = shared_from_this();
  try {
    co_await prefs_->prefsSetString(QString::fromLatin1(sessionkey::kNoticeAutopopupSuppressedDate),
                                    today);
  } catch (...) {
    // not stored: no automatic pop-up for the rest of this run's day only
  }
}

void NoticesNotifier::dismiss(qint64 id) {
  auto started =
      startTask<bool>([](std::shared_ptr<NoticesNotifier> n, qint64 i) -> QCoro::Task<bool> {
        auto dismissing = n->dismissNotice(i);
        co_await std::move(dismissing);
        co_return true;
      }(shared_from_this(), id));
  Q_UNUSED(started);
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
