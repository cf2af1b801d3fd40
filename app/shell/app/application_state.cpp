/*
 * Runs the background reactions of the application view: timers, configuration changes, update
 * checks, notice pop-ups and app links. A configuration change or an app-timer tick leads to
 * checkForUpdatesThrottled, which starts a run or notes that another is wanted; a run that showed
 * a dialog stays open until that dialog closes. The member coroutines are detached and can outlive
 * the object, so they copy alive_ and test it after an await before touching members. Flags such
 * as updateCheckRunning_ and noticePopupShowing_ keep overlapping work out, and the cancel methods
 * at the end take the sources down separately.
 */
#include "shell/app/application_state.h"

#include <QUrl>
#include <utility>

#include "core/controller_seams.h"
#include "core_config/api_proxy.h"
#include "foundation/error_text.h"
#include "foundation/logger.h"
#include "foundation/preferences_store.h"
#include "foundation/started_task.h"
#include "foundation/toasts.h"
#include "panel/board_config.h"
#include "panel_api/screen_actions/home_actions.h"
#include "panel_api/user_centre/notices.h"
#include "state/app_holders.h"
#include "subscription/app_link_profile.h"
#include "subscription/logged_out_bootstrap.h"

namespace vusk::shell {

namespace {

// Progress lines of the application view go to the developer console only.
void consoleLine(const QString& text) {
  // Until an app logger is installed the line goes to the process logger, so it is not lost.
  if (AppLogger* app = installedAppLogger()) {
    app->console().consoleInfo(text);
    return;
  }
  processLogger().info(text);
}

// Translates by name and not by cast, so the two enums may order their values differently. There
// is no default label, which lets the compiler warn about an enumerator nobody handles here.
ConfigAccessorState accessorState(board::ConfigAccessorState s) {
  switch (s) {
    case board::ConfigAccessorState::uninitialized:
      return ConfigAccessorState::uninitialized;
    case board::ConfigAccessorState::loading:
      return ConfigAccessorState::loading;
    case board::ConfigAccessorState::ready:
      return ConfigAccessorState::ready;
    case board::ConfigAccessorState::error:
      return ConfigAccessorState::error;
  }
  // Reached only by a value outside the enumerators.
  return ConfigAccessorState::uninitialized;
}

// None against an empty text is no change.
bool apiProxyChanged(const std::optional<std::string>& last,
                     const std::optional<std::string>& next) {
  const std::string a = last.value_or(std::string());
  const std::string b = next.value_or(std::string());
  if (a.empty() && b.empty()) return false;
  // At least one side has text here, so comparing the optionals is enough: none against "a" is a
  // change, "a" against "a" is not.
  return last != next;
}

}  // namespace

// Keeps path, query and fragment and drops scheme and host. An empty text becomes "/" and then
// "/login". The whole route is compared, so "/?x=1" stays as it is and does not lead to the login
// page.
QString initialLocation(const QString& platformDefaultRoute) {
  const QUrl link(platformDefaultRoute);
  QString path = link.path();
  if (path.isEmpty()) path = QStringLiteral("/");
  QString route = path;
  if (link.hasQuery()) route += u'?' + link.query(QUrl::FullyEncoded);
  if (link.hasFragment()) route += u'#' + link.fragment(QUrl::FullyEncoded);
  return route == QStringLiteral("/") ? QStringLiteral("/login") : route;
}

bool updateConfigChanged(const update::UpdateCheckState& before,
                         const update::UpdateCheckState& after) {
  return before.forceUpdate != after.forceUpdate || before.hasUpdate != after.hasUpdate ||
         before.updateUrl != after.updateUrl || before.latestVersion != after.latestVersion;
}

QString updateConfigSignature(
    const std::optional<board::UpdateRichConfig>& section,
    const std::function<std::optional<board::UpdatePlatformInfo>(const board::UpdateRichConfig&)>&
        platformEntry) {
  if (!section) return QString();
  const bool panel = section->source == QStringLiteral("panel");
  QString signature;
  // A panel section is looked up even when its platform list is empty; any other source needs at
  // least one platform.
  if (!section->platforms.empty() || panel) {
    const std::optional<board::UpdatePlatformInfo> entry =
        platformEntry ? platformEntry(*section) : std::nullopt;
    if (entry && !entry->version.isEmpty()) {
      // Version 2.1.0, not forced, without a minimum version gives "2.1.0|false|".
      signature = entry->version + u'|' +
                  (entry->force ? QStringLiteral("true") : QStringLiteral("false")) + u'|' +
                  section->minVersion.value_or(QString());
    }
  }
  // A panel section without a usable entry still gives "panel|", which can be throttled, while any
  // other source then gives an empty text, which cannot.
  return panel ? QStringLiteral("panel|") + signature : signature;
}

bool isThrottled(const QString& signature, qint64 lastAt, qint64 now,
                 const QString& storedSignature, qint64 window) {
  // The bound is exclusive: with a window of 6 h, a check 5 h 59 min old still throttles and one
  // exactly 6 h old does not. A changed signature passes at once, whatever the time.
  return now - lastAt < window && !signature.isEmpty() && signature == storedSignature;
}

QCoro::Task<void> refreshNoticesHourly(std::shared_ptr<panel_api::NoticesNotifier> notices,
                                       Clock& clock) {
  const std::optional<QDateTime> last = notices->lastLoadedAt();
  // Without any earlier load the refresh goes ahead; a load exactly one hour old is refreshed too.
  if (last && last->msecsTo(clock.now()) < kNoticesHourMs) co_return;
  QCoro::Task<void> refreshing = notices->refreshNotices(true);
  co_await std::move(refreshing);
}

std::vector<DomainNotice> noticesToPopUp(const panel_api::NoticesState& state,
                                         const QSet<std::int64_t>& shownThisRun,
                                         const QString& today) {
  if (!panel_api::isNoticeAutoPopupDue(state, today)) return {};
  std::vector<DomainNotice> eligible = panel_api::popupCandidateNotices(state);
  // showNoticePopup records the ids it shows, so a later state change does not bring the same
  // notice up again in this run.
  std::erase_if(eligible, [&](const DomainNotice& n) { return shownThisRun.contains(n.id); });
  return eligible;
}

DialogContent noticePopupContent(const std::vector<DomainNotice>& notices) {
  DialogContent content = panel_api::announcementsDialogContent(notices);
  content.kind = QString::fromLatin1(kNoticePopupDialogKind);
  content.properties.insert(QStringLiteral("initialIndex"), 0);
  content.properties.insert(QStringLiteral("showExtraActions"), true);
  content.properties.insert(QStringLiteral("accentTheme"), true);
  return content;
}

// ---- ApplicationState ----

ApplicationState::ApplicationState(Parts parts) : parts_(parts) {}

// alive_ must turn false first: markClosed may resume a watcher at once, and that watcher has to
// find the state gone and leave its members alone.
ApplicationState::~ApplicationState() {
  *alive_ = false;
  // A pop-up still open keeps its watcher waiting: end the wait so the watcher ends with us.
  for (const auto& weak : watchedPopups_)
    if (const auto popup = weak.lock(); popup && popup->isOpen()) popup->markClosed();
  // The scheduled callables capture this object and the address of its timer slots, so none may
  // stay pending.
  for (auto* timer : {&appTimer_, &updateCheckTimer_, &apiProxyTimer_, &noticeRefreshTimer_}) {
    if (*timer) parts_.clock.cancel(**timer);
  }
}

// Cancelling the pending timer first means that repeated calls push the run back instead of adding
// runs. The timer must be a member, since its address is kept until the callable runs.
void ApplicationState::restart(std::optional<Clock::TimerId>& timer, Millis delay,
                               std::function<void()> fn) {
  if (timer) parts_.clock.cancel(*timer);
  std::optional<Clock::TimerId>* slot = &timer;
  timer = parts_.clock.schedule(delay, [slot, fn = std::move(fn)] {
    // The slot is emptied before fn runs because fn may arm the same timer again; a reset
    // afterwards would wipe the new id, and that timer could no longer be cancelled.
    slot->reset();
    fn();
  });
}

// ---- remote configuration ----

void ApplicationState::listenRemoteConfigChanges(board::BoardConfig* config) {
  if (config == nullptr) {
    appLog(QStringLiteral("[api_fallback] 监听 OSS 配置失败(BoardConfig 未初始化): ") +
           QStringLiteral("BoardConfig not initialized. Call initialize() first."));
    return;
  }
  // With remoteConfigContext_ as the receiver, the connection also ends when this object is
  // destroyed.
  remoteConfigChanges_ =
      QObject::connect(config, &board::BoardConfig::remoteConfigChanges, &remoteConfigContext_,
                       [this](const board::Json&) { onRemoteConfigChanged(); });
}

void ApplicationState::onRemoteConfigChanged() {
  // Each change starts both delays afresh. With changes at 0 s and 1.5 s the update check runs
  // once, at 3.5 s, while the proxy check runs at 1 s and again at 2.5 s.
  restart(updateCheckTimer_, kUpdateCheckAfterConfigChange, [this] { checkForUpdatesThrottled(); });
  restart(apiProxyTimer_, kApiProxyCheckAfterConfigChange, [this] { checkBuiltInApiProxy(); });
}

void ApplicationState::checkBuiltInApiProxy() {
  const Config config = parts_.container.read(holders::configHolder);
  if (!config.currentProfileId) {
    startDetached(parts_.bootstrap.requestLoggedOutBootstrap());
    return;
  }
  // A profile without a run time is not connected, so there is nothing to re-apply.
  if (!parts_.container.read(holders::appStateHolder).runTime) return;
  const board::BoardConfig* remote = board::boardConfigInstance();
  const std::optional<std::string> next =
      remote == nullptr ? std::nullopt
                        : builtInApiProxyNodesOrNull(true, accessorState(remote->status()),
                                                     remote->apiProxySpec().toStdString());
  // No proxy text, for example because there is no configuration instance, leaves the running
  // profile as it is.
  if (!next || !apiProxyChanged(builtInApiProxyState().lastApiProxyText, next)) return;
  appLog(QStringLiteral("[api_fallback] OSS 内置代理配置有变,重新生成内核配置"));
  parts_.controller.applyProfile(true);
}

// ---- the update gate ----

void ApplicationState::checkForUpdatesThrottled() {
  if (!updateCheckRunning_) {
    // Set before the start, because the coroutine runs up to its first suspension within this
    // call.
    updateCheckRunning_ = true;
    startDetached(autoUpdateCheck());
    return;
  }
  // While the user is updating, the request is dropped and not noted for later; the next timer
  // tick or configuration change asks again.
  if (parts_.updates.updateInProgress()) {
    consoleLine(QStringLiteral("[Application] 用户正在更新,跳过这次检查"));
    return;
  }
  consoleLine(QStringLiteral("[Application] 更新检查/弹窗进行中，本轮结束后再查一次"));
  // A flag and not a count: several requests during one run lead to a single further run.
  updateCheckAgain_ = true;
  recheckForcedUpdate();
}

void ApplicationState::recheckForcedUpdate() {
  // Does something only while a forced dialog is held. That dialog keeps the run open, so without
  // this recheck a changed configuration would go unnoticed until it closed.
  if (!forcedPopupRoute_ || !forcedPopupState_ || forcedRecheckRunning_) return;
  forcedRecheckRunning_ = true;
  startDetached(refreshForcedUpdatePopup(forcedPopupRoute_, *forcedPopupState_));
}

void ApplicationState::updateCheckFinished() {
  updateCheckRunning_ = false;
  if (updateCheckAgain_ && mounted_) {
    // Cleared before the new run starts; left set, it would make each finished run start another.
    updateCheckAgain_ = false;
    checkForUpdatesThrottled();
  }
}

void ApplicationState::forcedPopupClosed(const std::shared_ptr<UpdatePopup>& popup) {
  // Ordinary pop-ups arrive here as well, so the held route is cleared only if it is the one that
  // closed. The run ends in both cases.
  if (forcedPopupRoute_ && forcedPopupRoute_ == popup) {
    forcedPopupRoute_.reset();
    forcedPopupState_.reset();
  }
  updateCheckFinished();
}

// Ends the run unless it opened a dialog. With a dialog up, updateCheckRunning_ stays true and
// forcedPopupClosed ends the run later, which keeps a second dialog from being stacked on the
// first.
void ApplicationState::endOfRun() {
  if (!popupShownByCheck_) updateCheckFinished();
  popupShownByCheck_ = false;
}

void ApplicationState::watchPopup(std::shared_ptr<UpdatePopup> popup) {
  std::erase_if(watchedPopups_, [](const auto& w) { return w.expired(); });
  watchedPopups_.push_back(popup);
  // The lambda receives its values as parameters because a coroutine keeps those in its own frame,
  // whereas captures would vanish with the temporary closure at the end of this statement.
  startDetached([](ApplicationState* self, std::shared_ptr<bool> alive,
                   std::shared_ptr<UpdatePopup> p) -> QCoro::Task<void> {
    const SharedResult<void> closed = p->closed();
    co_await closed;
    if (*alive) self->forcedPopupClosed(p);
  }(this, alive_, std::move(popup)));
}

// One run of the automatic check: throttle, version check, storing the outcome, dismissal, dialog.
// Each way out that finds the object alive passes through endOfRun; skipping it would leave the
// gate shut for good.
QCoro::Task<void> ApplicationState::autoUpdateCheck() {
  const std::shared_ptr<bool> alive = alive_;
  PreferencesStore& prefs = parts_.prefs;
  const QString lastKey = QString::fromLatin1(prefkey::kUpdateAutoLastAt);
  const QString sigKey = QString::fromLatin1(prefkey::kUpdateAutoSignature);
  std::optional<QString> failure;
  try {
    const qint64 now = parts_.clock.nowMs();
    qint64 last = (co_await prefs.prefsGetInt(lastKey)).value_or(0);
    if (!*alive) co_return;
    // A stored time ahead of the clock would make now - last negative and throttle until the clock
    // caught up, so it is removed and counts as never checked.
    if (last > now) {
      consoleLine(QStringLiteral("[Application] 上次检查时间在未来(时钟跳变?),重置节流"));
      co_await prefs.prefsRemove(lastKey);
      if (!*alive) co_return;
      last = 0;
    }
    const QString stored = (co_await prefs.prefsGetString(sigKey)).value_or(QString());
    if (!*alive) co_return;
    QString signature = parts_.updates.updateConfigSignature();
    // The permission is used up here, so it lets exactly one run past the throttle.
    const bool skip = std::exchange(ignoreThrottleOnce_, false);
    if (!skip && isThrottled(signature, last, now, stored, kUpdateThrottleWindowMs)) {
      consoleLine(QStringLiteral("[Application] 节流窗口(") +
                  QString::number(kUpdateThrottleWindowMs / 3'600'000) +
                  QStringLiteral("h)内已按同一份更新配置检查过 (lastAt=") + QString::number(last) +
                  QStringLiteral(")，跳过本次自动检查"));
      endOfRun();
      co_return;
    }
    consoleLine(QStringLiteral("[Application] 开始自动检查更新..."));
    const update::UpdateCheckState u = co_await parts_.updates.checkForUpdate();
    if (!*alive) co_return;
    if (!mounted_) {
      endOfRun();
      co_return;
    }
    const std::optional<bool> panelKnown = parts_.updates.panelVersionKnown();
    // Only a known false counts as a failure; an empty panelKnown does not, and an update that was
    // found outweighs it.
    const bool failed = u.errorKind.has_value() || (panelKnown == false && !u.hasUpdate);
    if (failed) {
      // Checked at 10:00, a failure is stored as 04:30, so the 6 h window ends at 10:30. The
      // signature is left as it was, so a configuration not yet checked successfully is not
      // throttled.
      co_await prefs.prefsSetInt(lastKey, now - kFailedCheckBackdateMs);
    } else {
      co_await prefs.prefsSetInt(lastKey, now);
      if (!*alive) co_return;
      // The configuration may have arrived during the check, so an empty signature is read once
      // more before it is stored.
      if (signature.isEmpty()) signature = parts_.updates.updateConfigSignature();
      co_await prefs.prefsSetString(sigKey, signature);
    }
    if (!*alive) co_return;
    if (!u.hasUpdate) {
      consoleLine(u.errorKind ? QStringLiteral("[Application] 自动检查失败 (") +
                                    update::toString(*u.errorKind) + QStringLiteral(")，不打扰用户")
                              : QStringLiteral("[Application] 已是最新版本"));
      endOfRun();
      co_return;
    }
    const QString dismissed = (co_await prefs.prefsGetString(
                                   QString::fromLatin1(update::prefkey::kUpdateDismissedVersion)))
                                  .value_or(QString());
    if (!*alive) co_return;
    const qint64 dismissedAt =
        (co_await prefs.prefsGetInt(QString::fromLatin1(update::prefkey::kUpdateDismissedAt)))
            .value_or(0);
    if (!*alive) co_return;
    const QString version = u.latestVersion.value_or(QString());
    // Zero means that no dismissal was stored.
    const bool dismissalHolds = dismissedAt != 0 && now - dismissedAt <= kDismissalHoldMs;
    // A dismissal covers one version only: after dismissing 2.1.0, version 2.2.0 still pops up. A
    // forced update ignores it altogether.
    if (!u.forceUpdate && dismissalHolds && !dismissed.isEmpty() && dismissed == version) {
      consoleLine(QStringLiteral("[Application] 用户已 dismiss v") + version +
                  QStringLiteral("，跳过自动弹窗"));
      endOfRun();
      co_return;
    }
    RootNavigator* navigator = parts_.navigator.current();
    if (navigator == nullptr || !mounted_) {
      endOfRun();
      co_return;
    }
    consoleLine(QStringLiteral("[Application] 发现新版本 v") + version +
                QStringLiteral("，显示更新弹窗"));
    std::shared_ptr<UpdatePopup> popup = parts_.updates.showUpdatePopup(*navigator, u);
    // Set before watchPopup, which hands the end of the run to the dialog's closing; endOfRun
    // below then leaves the gate alone.
    popupShownByCheck_ = true;
    // Keeps the dialog and the result it was built from, so that recheckForcedUpdate can compare a
    // newer result with it.
    if (u.forceUpdate) {
      forcedPopupRoute_ = popup;
      forcedPopupState_ = u;
    }
    watchPopup(std::move(popup));
  } catch (...) {
    failure = exceptionText(std::current_exception());
  }
  if (!*alive) co_return;
  // Throws from the steps above arrive here as text, and the run still ends in the normal way.
  if (failure) consoleLine(QStringLiteral("[Application] 自动更新检查异常: ") + *failure);
  endOfRun();
}

QCoro::Task<void> ApplicationState::refreshForcedUpdatePopup(std::shared_ptr<UpdatePopup> route,
                                                             update::UpdateCheckState state) {
  const std::shared_ptr<bool> alive = alive_;
  std::optional<QString> failure;
  try {
    const update::UpdateCheckState next = co_await parts_.updates.checkForUpdate();
    if (!*alive) co_return;
    // The dialog may have closed or been replaced during the await, and a failed check says
    // nothing about the configuration, so in those cases the dialog stays untouched.
    if (mounted_ && forcedPopupRoute_ == route && !next.errorKind &&
        updateConfigChanged(state, next) && route->isOpen()) {
      consoleLine(QStringLiteral("[Application] 更新配置变了,关掉旧的强制弹窗按新结果重弹"));
      // Both flags must be set before close: closing can finish the old run at once, and that end
      // starts the next run only if updateCheckAgain_ is set, and gets it past the throttle only
      // with ignoreThrottleOnce_.
      ignoreThrottleOnce_ = true;
      updateCheckAgain_ = true;
      route->close();
    }
  } catch (...) {
    failure = exceptionText(std::current_exception());
  }
  if (!*alive) co_return;
  if (failure) consoleLine(QStringLiteral("[Application] 强制弹窗后台重查失败: ") + *failure);
  forcedRecheckRunning_ = false;
}

// ---- the app timer ----

void ApplicationState::scheduleAppTimer() {
  // A tick still running when the timer was cancelled arms nothing new.
  if (appTimerCancelled_) return;
  // The timer fires once and the tick arms the next, so the 20 minutes count from the end of a
  // tick and a slow tick is not overtaken by another.
  restart(appTimer_, kAppTimerPeriod, [this] { startDetached(appTimerTick()); });
}

QCoro::Task<void> ApplicationState::appTimerTick() {
  const std::shared_ptr<bool> alive = alive_;
  std::optional<QString> failure;
  try {
    parts_.timerSteps.autoRefreshRemoteConfig();
    // Not awaited, so a check that waits behind an open dialog does not hold up the steps below.
    checkForUpdatesThrottled();
    if (parts_.timerSteps.signedIn()) {
      QCoro::Task<void> notices = refreshNoticesHourly(
          parts_.container.read(panel_api::noticesNotifierProvider), parts_.clock);
      co_await std::move(notices);
      if (!*alive) co_return;
    }
    QCoro::Task<void> profiles = parts_.timerSteps.autoUpdateProfilesOnce();
    co_await std::move(profiles);
    if (!*alive) co_return;
    QCoro::Task<void> geo = parts_.timerSteps.autoUpdateGeoData();
    co_await std::move(geo);
  } catch (...) {
    // A throw skips the remaining steps of this tick only, since the timer is armed again below.
    failure = exceptionText(std::current_exception());
  }
  if (!*alive) co_return;
  if (failure) appLog(QStringLiteral("[autoUpdate] 本轮失败(不影响下一轮): ") + *failure);
  scheduleAppTimer();
}

// ---- notices ----

void ApplicationState::startNoticeWatch() {
  auto& holder = parts_.container.holder(panel_api::noticesNotifierProvider);
  // The holder may replace its notifier later, so the watch moves along with it; the call after
  // this one takes up the notifier that is there already.
  noticesHolder_ = holder.listen(
      [this](const std::shared_ptr<panel_api::NoticesNotifier>&,
             const std::shared_ptr<panel_api::NoticesNotifier>& next) { followNotifier(next); });
  followNotifier(holder.get());
  restart(noticeRefreshTimer_, kNoticeRefreshAfterStart, [this] {
    if (!mounted_) return;
    parts_.container.read(panel_api::noticesNotifierProvider)->refresh(false);
  });
}

void ApplicationState::followNotifier(const std::shared_ptr<panel_api::NoticesNotifier>& notifier) {
  // Replacing the context object drops the connection to the previous notifier, so one notifier at
  // most is followed.
  noticesContext_ = std::make_unique<QObject>();
  if (!notifier) return;
  // Held weakly, so the connection does not keep a replaced notifier alive.
  std::weak_ptr<panel_api::NoticesNotifier> weak = notifier;
  QObject::connect(notifier.get(), &panel_api::NoticesNotifier::stateChanged, noticesContext_.get(),
                   [this, weak] {
                     if (auto n = weak.lock()) onNoticesState(n->state());
                   });
}

void ApplicationState::onNoticesState(const panel_api::NoticesState& state) {
  if (noticePopupShowing_) return;
  std::vector<DomainNotice> notices =
      noticesToPopUp(state, noticesShownThisRun_, todayStamp(parts_.clock.now()));
  if (notices.empty()) return;
  startDetached(showNoticePopup(std::move(notices)));
}

QCoro::Task<void> ApplicationState::showNoticePopup(std::vector<DomainNotice> notices) {
  const std::shared_ptr<bool> alive = alive_;
  for (int attempt = 0;; ++attempt) {
    if (noticePopupShowing_ || notices.empty()) co_return;
    // The delays add up to 7.3 s over six attempts. The first wait of 300 ms applies even when a
    // navigator is ready.
    if (attempt >= static_cast<int>(std::size(kNoticePopupDelaysMs))) {
      appLog(QStringLiteral("[notice-popup] navigator ctx 在 7.3s 内仍未就绪, 放弃"));
      co_return;
    }
    co_await parts_.clock.sleep(Millis(kNoticePopupDelaysMs[attempt]));
    // Several state changes can each have a pop-up waiting here, so the flag is tested again after
    // the sleep and the later ones give way to the one being shown.
    if (!*alive || !mounted_ || noticePopupShowing_) co_return;
    RootNavigator* navigator = parts_.navigator.current();
    if (navigator == nullptr) continue;
    noticePopupShowing_ = true;
    // Recorded when shown and not when queued, so notices whose wait for a navigator ran out can
    // still pop up on a later state change.
    for (const DomainNotice& n : notices) noticesShownThisRun_.insert(n.id);
    QCoro::Task<std::optional<QVariant>> shown =
        navigator->pushDialog(noticePopupContent(notices), true);
    co_await std::move(shown);
    if (*alive) noticePopupShowing_ = false;
    co_return;
  }
}

// ---- app links ----

void ApplicationState::startAppLinks(AppLinkListener& links, AppLinkProfiles& profiles) {
  appLinks_ = &links;
  // The handler captures the profiles and not this object, so they must exist until cancelAppLinks
  // has been called.
  AppLinkProfiles* target = &profiles;
  links.listenAppLinks(
      [target](const QString& url) { startDetached(target->addProfileFromLink(url)); });
}

// ---- the root's end ----

void ApplicationState::cancelAppLinks() {
  if (appLinks_) appLinks_->cancelAppLinks();
  appLinks_ = nullptr;
}

// A later configuration change would arm these timers again, so stopping them for good also takes
// cancelRemoteConfigSubscription.
void ApplicationState::cancelRemoteConfigDebounces() {
  for (auto* timer : {&updateCheckTimer_, &apiProxyTimer_}) {
    if (*timer) parts_.clock.cancel(**timer);
    timer->reset();
  }
}

void ApplicationState::cancelRemoteConfigSubscription() {
  QObject::disconnect(remoteConfigChanges_);
  remoteConfigChanges_ = {};
}

void ApplicationState::cancelAppTimer() {
  // The flag is never cleared: a tick suspended in an await reaches scheduleAppTimer afterwards,
  // and cancelling the timer alone would not stop it from arming a new one.
  appTimerCancelled_ = true;
  if (appTimer_) parts_.clock.cancel(*appTimer_);
  appTimer_.reset();
}

void ApplicationState::closeStateSubscription() {
  // Both links have to go: the holder's subscription reports replaced notifiers, while the context
  // carries the connection to the current one.
  noticesHolder_ = {};
  noticesContext_.reset();
  if (noticeRefreshTimer_) parts_.clock.cancel(*noticeRefreshTimer_);
  noticeRefreshTimer_.reset();
}

}  // namespace vusk::shell
