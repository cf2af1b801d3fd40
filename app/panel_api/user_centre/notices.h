#pragma once

// The notices the banner, the pop-up and the announcements action show: one notifier per
// signed-in session (the session end rebuilds it), holding the list with its loading flag and
// error, the dismissals the user made and the day the automatic pop-up was suppressed. A
// refresh loads at most once per five minutes unless forced, and refreshes that meet share the
// one load in flight.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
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

struct NoticesState {
  std::vector<DomainNotice> items;
  bool isLoading = false;
  std::optional<QString> error;
  QStringList dismissedIds;
  QStringList popupDismissedIds;
  QString autoPopupSuppressedDate;
  bool operator==(const NoticesState&) const = default;
  QString toString() const;
};

// The fields a copy replaces; the error is always replaced (none clears it).
struct NoticesStateChange {
  std::optional<std::vector<DomainNotice>> items;
  std::optional<bool> isLoading;
  std::optional<QString> error;
  std::optional<QStringList> dismissedIds;
  std::optional<QStringList> popupDismissedIds;
  std::optional<QString> autoPopupSuppressedDate;
};
NoticesState noticesStateCopyWith(const NoticesState& state, const NoticesStateChange& change);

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
  QCoro::Task<void> loadStoredDismissals();
  // The notifier was replaced: a load still running stores nothing.
  void retire() { retired_ = true; }

 signals:
  void stateChanged();

 private:
  void apply(const NoticesStateChange& change);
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
