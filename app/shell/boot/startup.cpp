/*
 * Runs the process start-up as one coroutine, from the first boot-log mark to the hand-over to the
 * boot sequence, inside a guard that logs an escaping error and tells the user. The order of steps
 * matters: services are installed before the first setting is read, the preferences are loaded
 * before the token probe, the brand colour and the back-off table that read them, and the root
 * view is built after all of these. What must outlive the coroutine sits in function-local statics
 * behind slot functions, which the test reset clears.
 */
#include "shell/boot/startup.h"

#include "screens/home/nav/shell_glass_mode.h"

#include <QCoreApplication>
#include <QDebug>
#include <cstdlib>

#include "foundation/app_directories.h"
#include "foundation/boot_log_names.h"
#include "foundation/client_helpers.h"
#include "foundation/clock.h"
#include "foundation/preferences_store.h"
#include "foundation/user_messages.h"
#include "foundation/window_manager_channel.h"
#include "net/download_backoff.h"
#include "panel/app_http.h"
#include "panel/board_config.h"
#include "panel/certificate_audit.h"
#include "panel/module_initializer.h"
#include "panel/single_instance_lock.h"
#include "platform/credential_store.h"
#include "platform/folders.h"
#include "screens/support/chat/webview_runtime.h"
#include "shell/app/application_init.h"
#include "shell/app_services.h"
#include "shell/boot/application_assembly.h"
#include "shell/boot/boot_log.h"
#include "shell/boot/crash_reporting.h"
#include "shell/boot/data_folder_repair.h"
#include "shell/boot/first_frame_watchdog.h"
#include "shell/boot/stored_state_restore.h"
#include "shell/boot/webview_environment.h"
#include "shell/power/power_events.h"
#include "state/global_app_state.h"
#include "ui_kit/theme/brand_colour.h"
#include "ui_kit/theme/skin.h"

namespace vusk::shell {

namespace fs = std::filesystem;

namespace {

StartErrorBox& startErrorBoxSlot() {
  static StartErrorBox box;
  return box;
}

// Empty until runStartup installs the early hook and again after the test reset; calling an empty
// std::function throws, so users of frameworkErrorHook() check it first.
FrameworkErrorHook& hookSlot() {
  static FrameworkErrorHook hook;
  return hook;
}

// Gives out the owning pointer itself, so runStartup can replace the watchdog; a second start
// destroys the earlier one on assignment.
std::unique_ptr<FirstFrameWatchdog>& watchdogSlot() {
  static std::unique_ptr<FirstFrameWatchdog> slot;
  return slot;
}

// The board configuration module of the default start: made once, on the start-up's clock, and
// kept for the process (never destroyed at exit, when its network parts could outlive Qt).
board::ConfigModule*& configModuleSlot() {
  static board::ConfigModule* slot = nullptr;
  return slot;
}

QString truth(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// Surrounding blanks are accepted: " 42 " gives 42. An empty text, "4x" or a number too large for
// int fails and leaves the target untouched.
bool isInteger(const QString& text, int* value = nullptr) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  if (ok && value) *value = v;
  return ok;
}

// A variable that is set but empty counts as absent, so an empty path is never returned.
std::optional<fs::path> envPath(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return std::nullopt;
  return fs::path(v);
}

// Step 5: the upgrade backup and the data folder's owner; any failure ends only this step.
void repairDataFolder(const std::optional<fs::path>& supportDir) {
  try {
    const QString dir = QString::fromStdString(
        (supportDir ? *supportDir : platform::applicationSupportDir()).string());
    const QString restored = restoreUpgradeBackup(dir);
    if (restored != QLatin1String("none")) bootLog(QStringLiteral("boot:upgrade-backup"), restored);
    const QString owner = fixDataFolderOwner(dir);
    if (owner != QLatin1String("ok")) bootLog(QStringLiteral("boot:data-owner"), owner);
  } catch (...) {
  }
}

}  // namespace

// The arguments "web_view_title_bar" and "7" give true and end the start-up; with "x" as the
// second, or none, the ordinary start goes on. A third argument is not looked at.
bool runWebViewTitleBarIfChild(const QStringList& args) {
  if (args.isEmpty() || args.first() != QLatin1String("web_view_title_bar")) return false;
  if (args.size() < 2 || !isInteger(args.at(1))) return false;
  // The title bar of a web-view window is drawn by the web view inside the main window here,
  // so a title-bar engine has nothing more to run.
  return true;
}

// The exception's text wins over the details' own, which serves only when no exception was passed.
void reportFrameworkErrorEarly(const FrameworkErrorDetails& details) {
  const QString text = details.error ? uncaughtErrorText(details.error) : details.errorText;
  qWarning().noquote() << QStringLiteral("[%1] %2").arg(details.library, text);
  reportErrorUnlessHandled(details);
}

const FrameworkErrorHook& frameworkErrorHook() { return hookSlot(); }
void setFrameworkErrorHook(FrameworkErrorHook hook) { hookSlot() = std::move(hook); }

void onZoneError(std::exception_ptr error, const std::optional<QString>& stack) {
  // The log write has a guard of its own, so a failure there cannot keep the error from the sink
  // below.
  try {
    bootLogError(QStringLiteral("zone-guarded"), error, stack);
  } catch (...) {
  }
  reportUncaughtError(error, stack);
}

FirstFrameWatchdog* firstFrameWatchdog() { return watchdogSlot().get(); }

void setStartErrorBox(StartErrorBox box) { startErrorBoxSlot() = std::move(box); }

// Logged before the box is tried, so the text is kept even when no box is set.
void showStartError(const QString& caption, const QString& text) {
  bootLog(QStringLiteral("main:start-error-shown"), text);
  if (const StartErrorBox& box = startErrorBoxSlot()) box(caption, text);
}

// Rethrows the error to learn its type. A null error, like any type without its own handler, falls
// through to the general text at the end.
QString startFailureText(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const PreferencesLoadTimeout& timeout) {
    // The limit's count is divided as a whole number: 20000 is shown as 20 seconds, 2500 as 2.
    return userMessage("startFailedSettingsStalled",
                       "The settings file {1} could not be read within {2} seconds, so the app "
                       "cannot start. Check that the data folder is reachable and that the file "
                       "is an ordinary file, then start again.",
                       QString::fromStdString(timeout.file.string()),
                       static_cast<int>(timeout.limit.count() / 1000));
  } catch (...) {
  }
  return userMessage("startFailed", "The app could not start: {1}", uncaughtErrorText(error));
}

// Arguments are taken by value because the coroutine suspends and must not depend on its caller's
// temporaries. A clock given in the parts must outlive the coroutine, as callbacks below capture
// it by reference and run later.
QCoro::Task<void> runStartup(QStringList args, StartupParts parts) {
  Clock& clock = parts.clock ? *parts.clock : systemClock();
  // 1-3
  bootLog(QStringLiteral("main:entry"), QStringLiteral("args=") + QString::number(args.size()));
  if (consumeCrashMarker())
    bootLog(QStringLiteral("main:last-session-crashed"), QStringLiteral("detected"));
  // A title-bar child leaves here, before the services, the data folder and the settings are
  // touched and without a root view.
  if (runWebViewTitleBarIfChild(args)) {
    bootLog(QStringLiteral("main:webview-child-exit"));
    co_return;
  }
  // 4
  bootLog(QStringLiteral("main:after-webview-titlebar-check"));
  GlobalAppState& global = parts.boot.global ? *parts.boot.global : globalAppState();
  global.serviceMode = false;
  // Before the first setting is read: stored-value protection and the catalogue, in the default
  // language until the time-limited load below has given the stored one.
  const fs::path supportDir = parts.supportDir.value_or(platform::applicationSupportDir());
  const fs::path prefsFile = supportDir / "shared_preferences.json";
  {
    AppStartOptions options;
    // A bare pointer, null when the caller gave no store; ownership stays with parts.credentials.
    options.credentials = parts.credentials.get();
    installAppServices(options);
  }
  // 5-8
  repairDataFolder(supportDir);
  // Neither branch is guarded: an exception from a given start or from the built-in one ends the
  // start-up.
  if (parts.startCrashReporting) {
    QCoro::Task<void> starting = parts.startCrashReporting();
    co_await std::move(starting);
  } else {
    CrashReportingSetup setup;
    setup.clock = &clock;
    // The installation id waits for the time-limited load below: a preferences file whose read
    // never ends must not hold this thread before it.
    setup.preferences = [] { return std::shared_ptr<SharedPreferences>(); };
    co_await startCrashReporting(std::move(setup));
  }
  setFrameworkErrorHook(reportFrameworkErrorEarly);
  bootLog(bindingReadyMarker());
  // 9: the certificate audit remembers its reports in the store loaded below.
  installPanelSdkHooks(clock, nullptr, parts.dataPath);
  // 10-11
  try {
    bootLog(QStringLiteral("main:webview2-check"),
            QStringLiteral("installed=") + truth(screens::support::isWebView2Installed()));
  } catch (...) {
    bootLogError(QStringLiteral("webview2-check"), std::current_exception());
  }
  // Tried even when the check above found no runtime or threw; a failure costs a log line and the
  // start goes on.
  try {
    createWebViewEnvironment();
    bootLog(QStringLiteral("main:webview2-env-ready"),
            QStringLiteral("custom=") + truth(customWebViewEnvironment().has_value()));
  } catch (...) {
    bootLogError(QStringLiteral("webview2-env-init"), std::current_exception());
  }
  // 12
  PreferenceLoadOptions load;
  load.file = prefsFile;
  load.appDataDir = envPath("APPDATA");
  // applicationFilePath() needs the application object to exist already, so the start-up must run
  // after it is created.
  load.executablePath = parts.executablePath.isEmpty() ? QCoreApplication::applicationFilePath()
                                                       : parts.executablePath;
  load.clock = &clock;
  load.loader = parts.preferencesLoader;
  // Not guarded: an error here ends the start-up and reaches runMain, where startFailureText has a
  // separate message for PreferencesLoadTimeout.
  std::shared_ptr<SharedPreferences> prefs = co_await loadPreferencesWithRecovery(std::move(load));
  installStoredLanguage(prefs.get());
  // Supplies the store that the crash-reporting setup above could only answer with null.
  attachCrashReportInstallation(prefs);
  // Must come before the audit below and before boot.prefs is filled, since both take the address
  // of the process's store.
  setPreferencesStore(std::make_unique<PreferencesStore>(prefs));
  board::installPanelCertificateAudit(clock, &preferencesStore());
  // 13-14
  TokenProbeOptions probe;
  // A given reader wins over a given store. The default reader shares ownership of its store, so a
  // read that overruns still has it.
  probe.read = parts.secureRead
                   ? parts.secureRead
                   : threadedSecureStorageRead(
                         parts.credentials ? parts.credentials
                                           : std::make_shared<platform::FileCredentialStore>());
  probe.prefs = prefs;
  probe.clock = &clock;
  const bool hasToken = co_await probeStoredToken(std::move(probe));
  bootLog(QStringLiteral("main:shared-prefs-ready"), QStringLiteral("hasToken=") + truth(hasToken));
  bootLog(QStringLiteral("main:before-runApp"));
  // 15
  watchdogSlot() = std::make_unique<FirstFrameWatchdog>(clock);
  watchdogSlot()->arm();
  // 16
  if (!parts.skinId.isEmpty()) ui::setBuildTimeSkinId(parts.skinId.toStdString());
  // The glass mode the main shell starts with (nothing changes it afterwards).
  screens::home::setLiquidGlassStartMode(LiquidGlassMode::standard);
  // The brand colour and the back-off table both come from the store loaded above, so they are in
  // place before the view is built.
  ui::loadUserBrandColor(*prefs);
  loadDirectDeadMap(prefs, parts.backoff ? *parts.backoff : downloadBackoff(), clock);
  // 17
  RootView::Inputs inputs;
  inputs.hasTokenAtStart = hasToken;
  inputs.prefs = prefs;
  inputs.colors = bootSplashColors(std::nullopt);
  auto view = std::make_unique<RootView>(std::move(inputs));
  // On this failure the view is still held by the local pointer, so it is destroyed and never
  // becomes the process's root view.
  if (!view->root())
    throw std::runtime_error("RootApp did not load: " +
                             view->loadErrors().join(QStringLiteral("; ")).toStdString());
  watchdogSlot()->attach(view->window());
  // From here parts.boot is moved from. The global state and the preferences are always
  // overwritten; the other fields are filled only where the caller left them empty.
  BootSequenceParts boot = std::move(parts.boot);
  boot.global = &global;
  boot.prefs = &preferencesStore();
  // Zero counts as not given. Milliseconds become whole seconds: 1700000000999 gives 1700000000.
  if (boot.nowSeconds == 0) boot.nowSeconds = clock.nowMs() / 1000;
  if (!boot.acquireLock) boot.acquireLock = [] { return board::takeSingleInstanceLock(); };
  if (!boot.showStartError) boot.showStartError = showStartError;
  // std::_Exit ends the process at once, without running static destructors or atexit handlers.
  if (!boot.exitProcess) boot.exitProcess = [](int code) { std::_Exit(code); };
  if (!boot.initBoardConfigModule)
    boot.initBoardConfigModule = [&clock]() -> QCoro::Task<void> {
      // The module's services live for the process.
      board::ConfigModule*& module = configModuleSlot();
      // Made on the first call only, with the clock and proxy address of that moment; a later call
      // runs the same module again.
      if (!module) module = new board::ConfigModule({&clock, board::installedSourcesProxyUrl()});
      co_await module->initBoardConfigModule();
    };
  if (!boot.window.windows) {
    // The window-manager and screen-information plug-ins of the runner.
    static ChannelWindowManager channelWindows;
    // Static because boot.window keeps bare pointers that are used after this coroutine has ended.
    // The default screens come only with the default window manager.
    static ChannelScreenRetriever channelScreens;
    boot.window.windows = &channelWindows;
    if (!boot.window.screens) boot.window.screens = &channelScreens;
  }
  if (!boot.osBuildNumber) boot.osBuildNumber = [] { return osBuildNumber(); };
  if (!boot.installHttpOverride)
    boot.installHttpOverride = [] {
      // The rule gets a function rather than values, so each evaluation sees the current run state
      // and port. Any recorded run time, even zero, counts as running.
      board::installAppHttpProxyRule([] {
        const GlobalAppState& g = globalAppState();
        board::AppProxyRuleInputs in;
        in.coreRunning = g.appState.runTime.has_value();
        in.configuredMixedPort = static_cast<int>(g.config.patchClashConfig.mixedPort);
        return in;
      });
    };
  // Taken before ownership moves to the process's slot; moving the unique_ptr does not move the
  // view, so the pointer stays valid.
  RootView* started = view.get();
  if (parts.assemble) {
    started->setOnBooted(
        [started, args, assemble = std::move(parts.assemble)] { assemble(*started, args); });
  } else {
    // Read now because boot is moved into start() below.
    WindowManager* windows = boot.window.windows;
    platform::CredentialStore* credentials =
        parts.credentials ? parts.credentials.get() : &platform::credentialStore();
    // The captured share named kept holds a given store alive for the bare credentials pointer; it
    // is empty when the process's own store is used.
    started->setOnBooted([started, args, &clock, credentials, kept = parts.credentials, windows] {
      assembleApplication(*started, args, clock, *credentials, *windows);
    });
  }
  // Registered before it is started, so whatever the boot sequence runs can already find the view
  // through rootView().
  setRootView(std::move(view));
  started->start(std::move(boot));
  // 18
  bootLog(QString::fromLatin1(kAfterRunAppMarker));
  endBootPhase();
}

QCoro::Task<void> runMain(QStringList args, StartupParts parts) {
  try {
    co_await runStartup(std::move(args), std::move(parts));
  } catch (...) {
    // Holding the pointer keeps the exception alive for both uses: reporting it, then wording it
    // for the user.
    const std::exception_ptr error = std::current_exception();
    onZoneError(error, std::nullopt);
    // Ended without its window: the user is told why rather than left with nothing.
    showStartError(userMessage("startErrorTitle", "Cannot start"), startFailureText(error));
  }
}

namespace detail {
// The application goes first, while the watchdog, module and hooks it may use still exist.
void resetStartupForTest() {
  releaseApplication();
  watchdogSlot().reset();
  // The module holds the clock it was made on and the remote configuration's sources read at
  // that time; the next start makes its own.
  board::setProcessBoardConfig(nullptr);
  // Deleted only after the process-wide configuration is cleared. The slot must then be null,
  // because the next start makes a module only when it finds none.
  delete configModuleSlot();
  configModuleSlot() = nullptr;
  // The router and the recovery the power channel was bound to went with the view; the next
  // start makes and binds its own.
  resetApplicationInitForTest();
  processPowerEvents().resetForTest();
  hookSlot() = {};
  startErrorBoxSlot() = {};
  board::installPanelCertificateAudit(systemClock(), nullptr);
}
}  // namespace detail

}  // namespace vusk::shell
