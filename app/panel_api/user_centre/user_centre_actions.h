#pragma once

// The user centre's own operations: the refresh of the user details (the balance after a
// top-up or a check-in), the panel's web address that the account screens show, and the mine
// page with its refresh spin, web dashboard, subscription reset and the links to the support
// group and the official website.

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/owned_waits.h"
#include "foundation/state/async_holder.h"
#include "foundation/state/state_container.h"

namespace vusk::panel_api {

class AccountNotifier;

// Only while signed in: loads the panel user again, stores it and publishes it into the
// account state and the current-user holder. A session end meanwhile (the generation moved)
// stops it before it stores or publishes anything. Never fails: failures are logged.
QCoro::Task<void> refreshUserDetails(std::shared_ptr<AccountNotifier> notifier);
// Starts refreshUserDetails for the container's account without waiting for it.
void startUserDetailsRefresh(state::Container& container);

// Trimmed; "https://" added without an http or https scheme; trailing slashes removed; the
// empty text when no host is left (or the text was empty).
QString normalizeHttpsBaseUrl(const QString& text);

// The whole read of the web address is limited to this.
inline constexpr Millis kPanelWebAddressLimit{6000};
// The panel's "app_url" of "/guest/comm/config", normalised; the empty text on any failure or
// when the read takes longer than the limit on `clock`.
QCoro::Task<QString> loadPanelWebAddress(state::Container& container, Clock& clock);
// The holder the account screens watch (its clock is userCentreDepsProvider's). Released when
// no screen watches it, except once it found an address: that one is kept.
extern const state::AsyncDef<QString> panelWebAddressProvider;

// One spin of the refresh icon: turns once per 700 ms while running. Stopping carries it on to
// its next whole turn first.
class RefreshSpin : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool running READ running NOTIFY runningChanged)
 public:
  static constexpr Millis kTurn{700};
  explicit RefreshSpin(Clock& clock, QObject* parent = nullptr) : QObject(parent), clock_(clock) {}
  // A turn still finishing ends with the spin.
  ~RefreshSpin() override { *alive_ = false; }

  bool running() const { return running_; }
  // Turns done so far (fractional while turning); 0 when stopped.
  Q_INVOKABLE double value() const;
  void start();
  // Reset to 0 and stopped at once.
  void stop();
  // From value v with fractional part f: on to v + (1 - f) over round((1 - f) * 700) ms, then
  // reset and stopped. Nothing when not running.
  QCoro::Task<void> finishTurn();

 signals:
  void runningChanged();

 private:
  Clock& clock_;
  bool running_ = false;
  Millis startedAt_{0};
  int run_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  OwnedWaits turns_;
};

// The user centre ("mine") page.
class MinePageModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  Q_PROPERTY(bool resetting READ resetting NOTIFY busyChanged)
 public:
  // The clock is userCentreDepsProvider's.
  explicit MinePageModel(state::Container& container, QObject* parent = nullptr);

  RefreshSpin& spin() { return spin_; }
  bool shown() const { return shown_; }
  void setShown(bool shown);
  bool busy() const { return busy_; }
  bool resetting() const { return resetting_; }

  // The view's entry points; each runs its operation to its end on its own.
  Q_INVOKABLE void refresh();
  Q_INVOKABLE void openDashboard();
  Q_INVOKABLE void resetSubscription();
  Q_INVOKABLE void joinGroup();
  Q_INVOKABLE void openWebsite();

  // Pull-to-refresh and first show: the account refresh (silent) and a forced notices refresh
  // at the same time, then the spin's last turn. A failure of the account refresh is passed on.
  QCoro::Task<void> refreshMinePage();
  // The web dashboard through a one-time login link; ignored while it runs. Never fails.
  QCoro::Task<void> openWebDashboard();
  // After the user confirms: a new subscription link and a silent account refresh. Never fails.
  QCoro::Task<void> resetSubscriptionAction();
  // The support group's link (configured, else the panel's "telegram_discuss_link").
  QCoro::Task<void> loadTelegramLink();
  // The official website (configured, else the panel's "app_url").
  QCoro::Task<void> loadAppUrl();

 signals:
  void shownChanged();
  void busyChanged();

 private:
  bool mounted() const { return shown_ && container_; }

  QPointer<state::Container> container_;
  RefreshSpin spin_;
  bool shown_ = true;
  bool busy_ = false;
  bool resetting_ = false;
};

}  // namespace vusk::panel_api
