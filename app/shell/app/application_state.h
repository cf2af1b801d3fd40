#pragma once

// The state of the application view: the router's first location, the reaction to changes of
// the remote configuration, the gate in front of the automatic update check with its throttle,
// dismissal and forced pop-up, the 20-minute app timer with its steps, the automatic notice
// pop-up that waits for a navigator, and the start of the app-link listener. Everything runs on
// the UI thread; overlap is kept out by the flags below, each set before the first await of the
// work it guards.

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/serial_chain.h"
#include "foundation/state/state_container.h"
#include "models/domain_entities.h"
#include "panel/remote_config_document.h"
#include "shell/update/update_check.h"

namespace vusk {
class PreferencesStore;
class GlobalNavigator;
class RootNavigator;
class SettingsControl;
class LoggedOutBootstrap;
class AppLinkProfiles;
struct DialogContent;
namespace board {
class BoardConfig;
}
namespace panel_api {
class NoticesNotifier;
struct NoticesState;
QString todayStamp(const QDateTime& now);
}  // namespace panel_api
}  // namespace vusk

namespace vusk::shell {

// Preference keys of the automatic update check.
namespace prefkey {
inline constexpr const char* kUpdateAutoLastAt = "update_check_auto_last_at";  // ms since epoch
inline constexpr const char* kUpdateAutoSignature = "update_check_auto_sig";
}  // namespace prefkey

inline constexpr qint64 kUpdateThrottleWindowMs = 21'600'000;  // 6 h
// A failed check is stored this far back, so the next automatic one passes 30 minutes later.
inline constexpr qint64 kFailedCheckBackdateMs = 19'800'000;  // 5.5 h
inline constexpr qint64 kDismissalHoldMs = 259'200'000;       // 3 days, the bound included
inline constexpr Millis kAppTimerPeriod{1'200'000};           // 20 min
inline constexpr Millis kUpdateCheckAfterConfigChange{2000};
inline constexpr Millis kApiProxyCheckAfterConfigChange{1000};
inline constexpr Millis kNoticeRefreshAfterStart{3000};
inline constexpr qint64 kNoticesHourMs = 3'600'000;
// The waits for a navigator before the notice pop-up gives up: 7.3 s in all.
inline constexpr int kNoticePopupDelaysMs[] = {300, 500, 800, 1200, 1800, 2700};
inline constexpr const char* kNoticePopupDialogKind = "noticePopup";

// The route the router opens first: the platform's default route parsed as a link, an empty
// path made "/"; "/" gives "/login", any other route is kept.
QString initialLocation(const QString& platformDefaultRoute);

// False exactly when forceUpdate, hasUpdate, updateUrl and latestVersion are all equal.
bool updateConfigChanged(const update::UpdateCheckState& before,
                         const update::UpdateCheckState& after);

// The text that identifies the update configuration in force: "version|force|min_version" of
// the Windows entry, "panel|" before it for the panel source; empty without a usable entry.
QString updateConfigSignature(
    const std::optional<board::UpdateRichConfig>& section,
    const std::function<std::optional<board::UpdatePlatformInfo>(const board::UpdateRichConfig&)>&
        platformEntry);

// True when now - lastAt is below the window, the signature is not empty and equals the stored
// one. Times in milliseconds since the epoch.
bool isThrottled(const QString& signature, qint64 lastAt, qint64 now,
                 const QString& storedSignature, qint64 window);

// The local date as yyyy-MM-dd (the notices' own stamp).
using panel_api::todayStamp;

// A forced refresh of the notices unless the last successful load lies less than an hour back.
QCoro::Task<void> refreshNoticesHourly(std::shared_ptr<panel_api::NoticesNotifier> notices,
                                       Clock& clock);

// The notices that pop up for a state: visible, not dismissed for good, not popped up yet in
// this run; none at all on the day the pop-up was suppressed.
std::vector<DomainNotice> noticesToPopUp(const panel_api::NoticesState& state,
                                         const QSet<std::int64_t>& shownThisRun,
                                         const QString& today);
// The notice pop-up: the list from its first notice, the extra action row on, in the accent
// theme.
DialogContent noticePopupContent(const std::vector<DomainNotice>& notices);

// The update dialog as the automatic check holds it: its identity is the route.
class UpdatePopup {
 public:
  explicit UpdatePopup(std::function<void()> close) : close_(std::move(close)) {}
  bool isOpen() const { return !closed_.isDone(); }
  // Closes it when open; its closing is reported through markClosed.
  void close() {
    if (isOpen() && close_) close_();
  }
  void markClosed() { closed_.complete(); }
  const SharedResult<void>& closed() const { return closed_; }

 private:
  std::function<void()> close_;
  SharedResult<void> closed_;
};

// What the automatic check uses of the update road.
class UpdateRoad {
 public:
  virtual ~UpdateRoad() = default;
  // Runs the version check and yields the state it left; never throws for a failed check.
  virtual QCoro::Task<update::UpdateCheckState> checkForUpdate() = 0;
  // An "Update Now" run is going on.
  virtual bool updateInProgress() = 0;
  virtual std::optional<bool> panelVersionKnown() = 0;
  // updateConfigSignature of the remote configuration in force now.
  virtual QString updateConfigSignature() = 0;
  // Pushes the update dialog for `state` on the navigator (dismissible by its barrier exactly
  // when not forced); the popup reports when it has closed.
  virtual std::shared_ptr<UpdatePopup> showUpdatePopup(RootNavigator& navigator,
                                                       update::UpdateCheckState state) = 0;
};

// The steps of the app timer's tick that belong to other parts.
class AppTimerSteps {
 public:
  virtual ~AppTimerSteps() = default;
  // The remote configuration when older than 900 s ("定时"); not awaited.
  virtual void autoRefreshRemoteConfig() = 0;
  virtual bool signedIn() = 0;
  // The profiles' automatic update through its single-flight gate.
  virtual QCoro::Task<void> autoUpdateProfilesOnce() = 0;
  // The geo databases at most every 7 days while connected.
  virtual QCoro::Task<void> autoUpdateGeoData() = 0;
};

// The app-link plug-in: delivers each incoming link text to the handler; a second call
// replaces the first handler.
class AppLinkListener {
 public:
  virtual ~AppLinkListener() = default;
  virtual void listenAppLinks(std::function<void(const QString& url)> handler) = 0;
  // Forgets the handler: later links go nowhere.
  virtual void cancelAppLinks() = 0;
};

class ApplicationState {
 public:
  struct Parts {
    Clock& clock;
    PreferencesStore& prefs;
    state::Container& container;
    UpdateRoad& updates;
    GlobalNavigator& navigator;
    // The silent re-application of the profile (the app controller).
    SettingsControl& controller;
    LoggedOutBootstrap& bootstrap;
    AppTimerSteps& timerSteps;
  };

  explicit ApplicationState(Parts parts);
  ~ApplicationState();
  ApplicationState(const ApplicationState&) = delete;
  ApplicationState& operator=(const ApplicationState&) = delete;

  // The view went away: no further check is started and no pop-up is opened.
  void unmount() { mounted_ = false; }
  bool mounted() const { return mounted_; }

  // ---- remote configuration ----
  // Follows the configuration's changes; without one the failure is logged and nothing is
  // followed.
  void listenRemoteConfigChanges(board::BoardConfig* config);
  // Restarts the 2 s timer of the update check and the 1 s timer of the API-proxy check.
  void onRemoteConfigChanged();
  // Signed out: the logged-out bootstrap; connected: a silent re-application when the built-in
  // API proxy settings changed against the ones the last build used.
  void checkBuiltInApiProxy();

  // ---- the update gate ----
  void checkForUpdatesThrottled();
  void recheckForcedUpdate();
  void updateCheckFinished();
  void forcedPopupClosed(const std::shared_ptr<UpdatePopup>& popup);
  QCoro::Task<void> autoUpdateCheck();
  QCoro::Task<void> refreshForcedUpdatePopup(std::shared_ptr<UpdatePopup> route,
                                             update::UpdateCheckState state);

  bool updateCheckRunning() const { return updateCheckRunning_; }
  bool updateCheckAgain() const { return updateCheckAgain_; }
  const std::shared_ptr<UpdatePopup>& forcedPopupRoute() const { return forcedPopupRoute_; }
  const std::optional<update::UpdateCheckState>& forcedPopupState() const {
    return forcedPopupState_;
  }
  bool forcedRecheckRunning() const { return forcedRecheckRunning_; }
  bool ignoreThrottleOnce() const { return ignoreThrottleOnce_; }

  // ---- the app timer ----
  // Arms the one-shot 20-minute timer (a pending one is replaced); the tick re-arms it.
  void scheduleAppTimer();
  bool appTimerArmed() const { return appTimer_.has_value(); }
  QCoro::Task<void> appTimerTick();

  // ---- notices ----
  // Follows the session's notices with the pop-up reaction; refreshes them 3 s later.
  void startNoticeWatch();
  void onNoticesState(const panel_api::NoticesState& state);
  bool noticePopupShowing() const { return noticePopupShowing_; }
  const QSet<std::int64_t>& noticesShownThisRun() const { return noticesShownThisRun_; }

  // ---- app links ----
  void startAppLinks(AppLinkListener& links, AppLinkProfiles& profiles);

  // ---- the root's end (each does nothing when its subscription or timer was never set) ----
  // Incoming app links are no longer followed.
  void cancelAppLinks();
  // The update check's and the API-proxy check's timers of the remote-configuration listener.
  void cancelRemoteConfigDebounces();
  void cancelRemoteConfigSubscription();
  void cancelAppTimer();
  // The notices holder's subscription (and the notifier it follows).
  void closeStateSubscription();

 private:
  void endOfRun();
  void watchPopup(std::shared_ptr<UpdatePopup> popup);
  void followNotifier(const std::shared_ptr<panel_api::NoticesNotifier>& notifier);
  QCoro::Task<void> showNoticePopup(std::vector<DomainNotice> notices);
  void restart(std::optional<Clock::TimerId>& timer, Millis delay, std::function<void()> fn);

  Parts parts_;
  bool mounted_ = true;
  bool updateCheckRunning_ = false;
  bool updateCheckAgain_ = false;
  std::shared_ptr<UpdatePopup> forcedPopupRoute_;
  // The pop-ups whose closing is awaited; released when this state goes.
  std::vector<std::weak_ptr<UpdatePopup>> watchedPopups_;
  std::optional<update::UpdateCheckState> forcedPopupState_;
  bool forcedRecheckRunning_ = false;
  bool ignoreThrottleOnce_ = false;
  bool popupShownByCheck_ = false;
  bool noticePopupShowing_ = false;
  QSet<std::int64_t> noticesShownThisRun_;
  std::optional<Clock::TimerId> appTimer_;
  bool appTimerCancelled_ = false;
  std::optional<Clock::TimerId> updateCheckTimer_;
  std::optional<Clock::TimerId> apiProxyTimer_;
  std::optional<Clock::TimerId> noticeRefreshTimer_;
  AppLinkListener* appLinks_ = nullptr;
  // Connections to the remote configuration and the notices notifier live on this object.
  QObject remoteConfigContext_;
  QMetaObject::Connection remoteConfigChanges_;
  std::unique_ptr<QObject> noticesContext_;
  state::Subscription noticesHolder_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk::shell
