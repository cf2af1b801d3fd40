/*
 * Runs the work that follows the first frame as a chain of coroutines: onFirstFrameInit does the
 * early steps, then awaits runInitSteps, which brings up the core, settles the connection and
 * works through the optional steps. The owners of the steps are reached through StartSteps, while
 * settings and flags live in the state container. A coroutine copies the shared alive flag before
 * it first waits and tests the copy on resuming before it touches a member, because the object may
 * be gone by then.
 */
#include "shell/app/post_frame_start.h"

#include <QFile>
#include <utility>

#include "foundation/clock.h"
#include "foundation/error_text.h"
#include "foundation/issue_reports.h"
#include "foundation/logger.h"
#include "foundation/preferences_store.h"
#include "foundation/started_task.h"
#include "foundation/toasts.h"
#include "foundation/user_messages.h"
#include "shell/app/geo_install.h"
#include "shell/app/start_markers.h"
#include "shell/boot/preference_store_load.h"
#include "state/app_holders.h"
#include "state/global_app_state.h"
#include "state/views.h"

namespace vusk::shell {

namespace {

// A failure line: the text of the error and a line break (this platform keeps no stack).
QString failureText(std::exception_ptr error) { return exceptionText(error) + u'\n'; }

void markAppStateInitialised(state::Container& container) {
  updateRuntimeState(container, [](const AppState& current) {
    AppState next = current;
    next.isInit = true;
    return next;
  });
}

}  // namespace

// ---- the core-start hooks ----

void onMixedPortFallback(state::Container& container, int configured, std::optional<int> inUse) {
  // Read before the override is replaced, as the comparison below needs the old value.
  const std::optional<std::int64_t> previous = container.read(holders::mixedPortOverrideHolder);
  const std::optional<std::int64_t> next =
      inUse ? std::optional<std::int64_t>(*inUse) : std::nullopt;
  setMixedPortOverride(container, next);
  // With 7890 configured and 7891 in use, the first report shows the toast and a repeat of 7891
  // stays quiet. A report with no port clears the override, so a later 7891 is told again.
  if (!next || next == previous) return;
  showToast(userMessage("mixedPortFallback",
                        "Proxy port {1} is in use by another program. Using {2} this time (apps "
                        "set to {1} manually need {2}).",
                        configured, *inUse));
}

void onTunFallback(state::Container& container, bool fellBack, bool lastEnableFellBack) {
  const bool previous = container.read(holders::tunFallbackFlagHolder);
  // When this start did not fall back, the flag takes the last enable's record. If that record is
  // true the flag stays on, and a later fall-back is not announced.
  container.holder(holders::tunFallbackFlagHolder).set(fellBack ? true : lastEnableFellBack);
  if (!fellBack || previous) return;
  showToast(userMessage("tunFallbackToSystemProxy",
                        "The TUN component is unavailable. Connected via system proxy this time "
                        "(apps that ignore the system proxy are not proxied)."));
}

// ---- PostFrameStart ----

PostFrameStart::PostFrameStart(PostFrameParts parts) : parts_(parts) {}

// Suspended coroutines own a share of the flag, so they can still read it after this object is
// destroyed.
PostFrameStart::~PostFrameStart() { *alive_ = false; }

std::function<void(int, std::optional<int>)> PostFrameStart::mixedPortHook() {
  // This is the address of the container itself, not of a member, so the hook does not depend on
  // this object's lifetime. It does need the container to outlive it.
  state::Container* container = &parts_.container;
  return [container](int configured, std::optional<int> inUse) {
    onMixedPortFallback(*container, configured, inUse);
  };
}

std::function<void(bool)> PostFrameStart::tunFallbackHook() {
  state::Container* container = &parts_.container;
  StartSteps* steps = &parts_.steps;
  return [container, steps](bool fellBack) {
    // The record is read when the hook fires, not when it is made, so it reflects the latest
    // enable request.
    onTunFallback(*container, fellBack, steps->lastTunEnableFellBack());
  };
}

QCoro::Task<void> PostFrameStart::onFirstFrameInit(bool logCapture) {
  if (started_) co_return;
  // Set before the first wait, so a second call returns at once even while the first is still
  // suspended.
  started_ = true;
  const std::shared_ptr<bool> alive = alive_;
  StartSteps& steps = parts_.steps;
  steps.reattachControllerWithNavigator();
  steps.listenPowerChannel();
  steps.openLogFile();
  steps.startQuickAuthCheck();
  QCoro::Task<void> init = runInitSteps();
  co_await std::move(init);
  if (!*alive) co_return;
  // Links are listened for only after runInitSteps has marked the app state initialised.
  steps.startAppLinks();
  // This only ever turns the setting on; a false logCapture leaves a stored true as it is.
  if (logCapture && !parts_.container.read(holders::appSettingProvider).openLogs) {
    updateAppConfig(parts_.container, [](const Config& current) {
      Config next = current;
      next.appSetting.openLogs = true;
      return next;
    });
  }
  steps.checkForUpdatesThrottled();
  steps.startNoticePopups();
}

QCoro::Task<void> PostFrameStart::runInitSteps() {
  const std::shared_ptr<bool> alive = alive_;
  StartSteps& steps = parts_.steps;
  std::optional<QString> failure;
  try {
    // The hooks go in before initCore, so that a port change or TUN fall-back during the core's
    // start already has a receiver.
    steps.installCoreStartHooks(mixedPortHook(), tunFallbackHook());
    steps.installFrameworkErrorHook();
    initTray();
    QCoro::Task<void> core = initCore();
    co_await std::move(core);
    if (!*alive) co_return;
    QCoro::Task<void> decision = decideAutoConnect();
    co_await std::move(decision);
    if (!*alive) co_return;
    // A throw in this block skips the rest of it, later dialogs included, but the core and the
    // connection decision are already behind it. The inner handler keeps the text so that it can
    // be logged and reported below.
    try {
      // A copy taken before the waits: a setting changed during the sync does not affect the
      // window choice below.
      const AppSettingProps settings = parts_.container.read(holders::appSettingProvider);
      if (std::optional<QCoro::Task<void>> sync = steps.syncAutolaunch(settings.autoLaunch)) {
        co_await std::move(*sync);
        if (!*alive) co_return;
      }
      steps.runAutoUpdateOnce();
      bool windowShown = false;
      if (steps.hasWindow()) {
        // Both settings are needed to start hidden; silentLaunch without autoLaunch still shows
        // the window.
        if (settings.autoLaunch && settings.silentLaunch) {
          steps.hideMainWindow();
        } else {
          steps.showMainWindow();
          windowShown = true;
        }
      }
      QCoro::Task<void> prefsCheck = checkPrefsCorrupt();
      co_await std::move(prefsCheck);
      if (!*alive) co_return;
      QCoro::Task<void> disclaimer = showDisclaimerIfNeeded();
      co_await std::move(disclaimer);
      if (!*alive) co_return;
      // Runs last, once both dialogs are done with, and only if this start showed the window.
      if (windowShown) steps.recoverTunHelperOnConnect();
    } catch (...) {
      failure = exceptionText(std::current_exception());
    }
    if (failure) {
      appLog(QStringLiteral("[init] 可选步骤失败(不挡启动): ") + *failure + u'\n');
      reportIssue(QStringLiteral("app_init_step_failed"), *failure);
    }
  } catch (...) {
    // Even a failure of the hooks or of the failure handling leaves the app initialised.
    if (!failure) failure = exceptionText(std::current_exception());
  }
  // Success and failure both arrive here; only a retired or destroyed object leaves the state
  // unmarked.
  if (!*alive) co_return;
  markAppStateInitialised(parts_.container);
}

QCoro::Task<void> PostFrameStart::initCore() {
  const std::shared_ptr<bool> alive = alive_;
  StartSteps& steps = parts_.steps;
  std::optional<QString> failure;
  try {
    // A core that is already running skips the geo files and the log stream, but its profile is
    // still re-applied below.
    if (!steps.isCoreRunning()) {
      QCoro::Task<bool> boot = bootstrapCore();
      co_await std::move(boot);
    }
  } catch (...) {
    failure = failureText(std::current_exception());
  }
  if (!*alive) co_return;
  if (failure)
    appLog(QStringLiteral("[_initCore] mihomoCore init 失败 (继续 applyProfile 兜底): ") +
           *failure);
  // Cleared so that a bootstrap failure is not logged a second time as a profile failure.
  failure.reset();
  // The profile is applied even when the bootstrap threw, and a failure here does not hold back
  // the signed-out request that follows.
  try {
    QCoro::Task<void> apply = steps.reapplyCurrentProfile();
    co_await std::move(apply);
  } catch (...) {
    failure = failureText(std::current_exception());
  }
  if (!*alive) co_return;
  if (failure) appLog(QStringLiteral("[_initCore] applyProfile 失败: ") + *failure);
  steps.requestLoggedOutBootstrap();
}

QCoro::Task<bool> PostFrameStart::bootstrapCore() {
  StartSteps& steps = parts_.steps;
  const QString dataDir = steps.appDataDir();
  QCoro::Task<void> geo = installGeoFiles(dataDir, parts_.geoAssets);
  const std::shared_ptr<bool> alive = alive_;
  // A failed copy is logged inside installGeoFiles and not passed on, so the log stream starts
  // even with databases missing.
  co_await std::move(geo);
  if (!*alive) co_return false;
  steps.startCoreLogStream();
  // The core's platform initialisation has nothing to do here.
  co_return true;
}

// Both markers are read before the choice is made, and updateStatus is called with false as well
// as true, so the controller hears the decision either way.
QCoro::Task<void> PostFrameStart::decideAutoConnect() {
  const std::shared_ptr<bool> alive = alive_;
  StartSteps& steps = parts_.steps;
  QCoro::Task<bool> resumeRead =
      readResumeAfterUpdate(parts_.prefs, parts_.clock, steps.runningVersion());
  const bool resume = co_await std::move(resumeRead);
  if (!*alive) co_return;
  if (resume) appLog(QStringLiteral("[update] 更新前连着 VPN,自动连回"));
  QCoro::Task<bool> leftoverRead = readWakeRecoveryLeftover(parts_.prefs);
  const bool leftover = co_await std::move(leftoverRead);
  if (!*alive) co_return;
  if (leftover) appLog(QStringLiteral("[init] 上次唤醒恢复中途退出(守卫标记残留),本次不自动连接"));
  bool connect = false;
  // The order is the precedence. A live session wins even over a leftover marker, and the marker
  // wins over autoRun and resume: with leftover and autoRun both true and no session, connect is
  // false. With neither of them set, a true resume connects.
  if (steps.vpnSessionActive()) {
    connect = true;
  } else if (leftover) {
    connect = false;
  } else if (parts_.container.read(holders::appSettingProvider).autoRun) {
    connect = true;
  } else {
    connect = resume;
  }
  QCoro::Task<void> status = steps.updateStatus(connect);
  co_await std::move(status);
  if (!*alive) co_return;
  // The counter is bumped here only when no connection was asked for.
  if (!connect) steps.scheduleCheckIpNumIncrement();
}

QCoro::Task<void> PostFrameStart::showDisclaimerIfNeeded() {
  if (parts_.container.read(holders::appSettingProvider).disclaimerAccepted) co_return;
  const std::shared_ptr<bool> alive = alive_;
  QCoro::Task<bool> asking = showDisclaimerDialog();
  const bool agreed = co_await std::move(asking);
  // Agreement lets the start go on; refusing or closing the dialog leads to the quit request.
  if (!*alive || agreed) co_return;
  QCoro::Task<void> quit = parts_.steps.requestQuit(QuitSource::disclaimer);
  co_await std::move(quit);
}

QCoro::Task<bool> PostFrameStart::showDisclaimerDialog() {
  DialogContent dialog = confirmDialogContent(
      DialogText{userMessage("disclaimerDesc",
                             "This software is currently in public beta. If you "
                             "receive update reminders, please update promptly. "
                             "Older versions may cause service instability or "
                             "inability to use.")},
      userMessage("disclaimer", "Important Notice"), true, userMessage("agree", "Agree"));
  QVariantList actions = dialog.properties.value(QStringLiteral("actions")).toList();
  // The first action of the confirm dialog becomes the exit button. Only its label is replaced, so
  // it keeps its other properties and its answer. The list must not be empty, as front() requires
  // an element.
  QVariantMap exit = actions.front().toMap();
  exit.insert(QStringLiteral("label"), userMessage("exit", "Exit"));
  actions.front() = exit;
  dialog.properties.insert(QStringLiteral("actions"), actions);
  const std::shared_ptr<bool> alive = alive_;
  QCoro::Task<std::optional<QVariant>> asking = showGlobalDialog(std::move(dialog), false);
  const std::optional<QVariant> answer = co_await std::move(asking);
  if (!*alive) co_return false;
  // The type is checked as well because toBool() converts: a string "true" would otherwise count
  // as agreement. A missing answer is a refusal.
  const bool agreed = answer && answer->typeId() == QMetaType::Bool && answer->toBool();
  if (agreed) {
    // Stored in the settings so that showDisclaimerIfNeeded returns early from then on.
    updateAppConfig(parts_.container, [](const Config& current) {
      Config next = current;
      next.appSetting.disclaimerAccepted = true;
      return next;
    });
  }
  co_return agreed;
}

QCoro::Task<void> PostFrameStart::checkPrefsCorrupt() {
  const std::shared_ptr<bool> alive = alive_;
  const bool ready = co_await parts_.prefs.prefsReady();
  if (!*alive) co_return;
  if (ready) {
    // The start-up load found the stored settings damaged or unreadable and began afresh.
    if (takePreferencesResetNotice())
      showToast(userMessage("prefsResetNotice",
                            "Your settings could not be read and were reset to their defaults"));
    co_return;
  }
  QCoro::Task<std::optional<bool>> asking = showConfirmDialog(
      DialogText{userMessage("cacheCorrupt", "The cache is corrupt. Do you want to clear it?")},
      userMessage("tip", "Tip"), true);
  const std::optional<bool> clear = co_await std::move(asking);
  if (!*alive) co_return;
  // An unanswered dialog holds no value and compares unequal to true, so closing it keeps the file
  // just as declining does.
  if (clear == true) {
    const QString file = parts_.steps.preferencesFilePath();
    if (QFile::exists(file)) QFile::remove(file);
  }
  // The quit is requested whatever the answer was; the choice only settles whether the file is
  // removed first.
  QCoro::Task<void> quit = parts_.steps.requestQuit(QuitSource::cacheCorrupt);
  co_await std::move(quit);
}

void PostFrameStart::initTray() {
  // Caught here because in runInitSteps a tray exception would reach the outer handler and skip
  // the core start.
  try {
    parts_.steps.updateTray(parts_.container.read(holders::trayStateProvider));
  } catch (...) {
    appLog(QStringLiteral("[tray] 更新失败: ") + exceptionText(std::current_exception()));
  }
}

void PostFrameStart::listenTrayState() {
  // The callback captures this, so the subscription is kept as a member and not left to outlive
  // the object.
  tray_ = parts_.container.holder(holders::trayStateProvider)
              .listen([this](const TrayState& before, const TrayState& after) {
                if (!(before == after)) initTray();
              });
}

}  // namespace vusk::shell
