#pragma once

// The notices the banner, the pop-up and the announcements action show: one notifier per
// signed-in session (the session end rebuilds it), holding the list with its loading flag and
// error, the dismissals the user made and the day the automatic pop-up was suppressed. A
// refresh loads at most once per five minutes unless forced, and refreshes that meet share the
// one load in flight.
//
// Three kinds of dismissal, each kept under its own preference key until sign-out: closed on the
// banner (hidden there, may still pop up), "Don't show this notice again" (never pops up again)
// and "Don't show today" (no automatic pop-up for the rest of the local day).

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/serial_chain.h"
#include "foundation/state/state_container.h"
#include "models/domain_entities.h"

namespace vusk {
class PreferencesStore;
}

namespace vusk::panel_api {

using NoticeIdSet = std::set<std::int64_t>;

struct NoticesState {
  std::vector<DomainNotice> items;  // the last successful load, in the panel's order
  bool isLoading = false;
  std::optional<QString> error;           // the friendly text of the last failed load
  NoticeIdSet dismissedIds;               // closed on the banner
  NoticeIdSet popupDismissedIds;          // never pop up automatically again
  std::optional<QString> suppressedDate;  // YYYY-MM-DD of "Don't show today"
  bool operator==(const NoticesState&) const = default;
  QString toString() const;
};

// The fields a copy replaces; the error is always replaced (none clears it), so a change that
// does not carry the error forward clears it.
struct NoticesStateChange {
  std::optional<std::vector<DomainNotice>> items;
  std::optional<bool> isLoading;
  std::optional<QString> error;
  std::optional<NoticeIdSet> dismissedIds;
  std::optional<NoticeIdSet> popupDismissedIds;
  std::optional<QString> suppressedDate;
};
NoticesState noticesStateCopyWith(const NoticesState& state, const NoticesStateChange& change);

// Visible on the panel and not closed on the banner, in order: what the banner cycles through.
std::vector<DomainNotice> visibleNotices(const NoticesState& state);
// Visible on the panel and not dismissed for ever, in order (a banner close plays no part).
std::vector<DomainNotice> popupCandidateNotices(const NoticesState& state);
// Candidates exist and "Don't show today" was not chosen on `today` (a todayStamp).
bool isNoticeAutoPopupDue(const NoticesState& state, const QString& today);
// The local date of `now` as YYYY-MM-DD.
QString todayStamp(const QDateTime& now);
// The decimal ids of a stored list; entries that are no decimal integer are dropped.
NoticeIdSet parseNoticeIds(const QStringList& stored);
QStringList noticeIdTexts(const NoticeIdSet& ids);

class NoticesNotifier : public QObject, public std::enable_shared_from_this<NoticesNotifier> {
  Q_OBJECT
  Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
  Q_PROPERTY(int count READ count NOTIFY stateChanged)
  Q_PROPERTY(QString error READ errorText NOTIFY stateChanged)
 public:
  static constexpr int kThrottleMinutes = 5;

  // `generation` tells this notifier from the one it replaced; `prefs` may be none (no
  // dismissals are read then).
  NoticesNotifier(state::Container& container, Clock& clock, PreferencesStore* prefs,
                  std::uint64_t generation);

  const NoticesState& state() const { return state_; }
  bool isLoading() const { return state_.isLoading; }
  int count() const { return static_cast<int>(state_.items.size()); }
  QString errorText() const { return state_.error.value_or(QString()); }
  std::uint64_t generation() const { return generation_; }
  std::optional<QDateTime> lastLoadedAt() const { return lastLoadedAt_; }

  // Completes when the notices are current. Not forced, with items and a load less than five
  // whole minutes ago, nothing is sent. While a load runs, every caller shares it.
  QCoro::Task<void> refreshNotices(bool force = false);
  Q_INVOKABLE void refresh(bool force = false);

  // Reads the stored dismissals and the suppression date into the state (the holder starts it).
  // Dismissals made meanwhile are kept beside the stored ones.
  QCoro::Task<void> loadStoredDismissals();

  // Each records one dismissal in the state at once, then stores the whole set (or the date);
  // a failed write is ignored and the dismissal holds for this run.
  QCoro::Task<void> dismissNotice(std::int64_t id);
  QCoro::Task<void> dismissNoticePopupForever(std::int64_t id);
  QCoro::Task<void> suppressNoticePopupToday();
  Q_INVOKABLE void dismiss(qint64 id);
  // The notifier was replaced: a load still running stores nothing.
  void retire() { retired_ = true; }

 signals:
  void stateChanged();

 private:
  void apply(const NoticesStateChange& change);
  QCoro::Task<void> storeIds(const char* key, NoticeIdSet ids);
  QCoro::Task<void> loadNotices(std::shared_ptr<SharedResult<void>> mine);

  QPointer<state::Container> container_;
  Clock& clock_;
  PreferencesStore* prefs_;
  std::uint64_t generation_;
  bool retired_ = false;
  NoticesState state_;
  std::optional<QDateTime> lastLoadedAt_;
  std::shared_ptr<SharedResult<void>> inFlight_;
  // Kept for a caller that arrives while loading with no operation kept.
  SharedResult<void> lastDone_;
};

// The session's notices notifier; invalidating the holder (the session end does) builds a new
// one whose generation moved on. It reads the clock and the preference store from
// userCentreDepsProvider.
extern const state::HolderDef<std::shared_ptr<NoticesNotifier>> noticesNotifierProvider;
NoticesNotifier& noticesNotifier(state::Container& container);
// Replaces the session's notifier by a new one (the old one's late load stores nothing).
void resetNoticesNotifier(state::Container& container);

}  // namespace vusk::panel_api
