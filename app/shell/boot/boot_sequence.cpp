/*
 * Takes the start from the instance lock to the moment the root state is told to show the
 * application. The order is fixed: lock, panel services, global state with its stored settings,
 * window, HTTP override, ready. A lock that is not obtained ends the sequence, while a failure in
 * the services, the settings or the window is logged and the start goes on. The settings loaders
 * work on one GlobalAppState, which gets defaults first and stored values afterwards, so a failed
 * load still leaves it usable.
 */
#include "shell/boot/boot_sequence.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QTimer>

#include <qcoro/qcorotimer.h>

#include "foundation/config_persistence.h"
#include "foundation/logger.h"
#include "foundation/preferences_store.h"
#include "foundation/single_key_settings.h"
#include "foundation/user_messages.h"
#include "l10n/app_locale.h"
#include "models/config_document.h"
#include "models/enums.h"
#include "models/profile.h"
#include "panel_api/account/account_startup.h"
#include "settings_actions/settings_actions.h"
#include "shell/boot/boot_log.h"
#include "state/global_app_state.h"

namespace vusk::shell {

namespace {

constexpr const char* kLastRunVersionKey = "vusk_last_run_version";

// The returned view points into keep, so keep must outlive every use of it. Absent text stays
// none, which differs from a stored empty text.
std::optional<std::string_view> viewOf(const std::optional<QString>& text, std::string& keep) {
  if (!text) return std::nullopt;
  keep = text->toStdString();
  return std::string_view(keep);
}

// A value that is not an object reaches the parser as an empty object; none is returned when the
// parser finds no groups in it.
std::optional<RegionGroups> regionGroupsOf(const QJsonValue& wrapped) {
  const std::optional<std::vector<std::vector<std::string>>> rows =
      parseRegionGroups(jsonFromQt(wrapped.toObject()));
  if (!rows) return std::nullopt;
  RegionGroups out;
  for (const auto& row : *rows) {
    QStringList texts;
    for (const auto& t : row) texts << QString::fromStdString(t);
    out << texts;
  }
  return out;
}

QStringList cleanedDomains(const QStringList& entries) {
  std::vector<std::string> in;
  for (const QString& e : entries) in.push_back(e.toStdString());
  QStringList out;
  for (const auto& e : cleanDomainList(in)) out << QString::fromStdString(e);
  return out;
}

// One turn of the event loop, so work queued by the earlier steps runs first.
QCoro::Task<void> yieldOnce() {
  // Lives in the coroutine's frame, so it stays alive until it has fired and the wait is over.
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(0);
  co_await timer;
}

}  // namespace

// Starts from the placeholder so that a missing application name keeps the placeholder's. A
// missing version becomes "0.0.0", which recordLastRunVersion takes as unknown.
PackageInfo processPackageInfo() {
  PackageInfo info = placeholderPackageInfo();
  const QString name = QCoreApplication::applicationName();
  if (!name.isEmpty()) info.appName = name.toStdString();
  const QString version = QCoreApplication::applicationVersion();
  info.version = version.isEmpty() ? std::string("0.0.0") : version.toStdString();
  info.buildNumber = "0";
  return info;
}

// The version is taken by value because the coroutine still needs it after its waits, when a
// caller's string might be gone. A storage failure is swallowed: it must not stop the start.
QCoro::Task<void> recordLastRunVersion(PreferencesStore& prefs, QString version) {
  // An unknown version is neither compared nor stored, so the last known one stays in place for a
  // later start.
  if (version.isEmpty() || version == QLatin1String("0.0.0")) co_return;
  try {
    const QString key = QString::fromLatin1(kLastRunVersionKey);
    const std::optional<QString> stored = co_await prefs.prefsGetString(key);
    const std::optional<std::string> storedText =
        stored ? std::optional<std::string>(stored->toStdString()) : std::nullopt;
    // The flag is stored before the new version. If its write throws, the old version remains and
    // the next start makes the same comparison again; the other order could lose the flag for
    // good.
    if (isOtherKnownVersion(storedText, version.toStdString()))
      co_await prefs.prefsSetBool(QString::fromLatin1(panel_api::prefkey::kPendingUpgradeReimport),
                                  true);
    co_await prefs.prefsSetString(key, version);
  } catch (...) {
  }
}

QCoro::Task<void> loadRuntimeSettings(GlobalAppState& global, PreferencesStore& prefs,
                                      RuntimeSettingsSources sources) {
  global.packageInfo = sources.packageInfo ? sources.packageInfo() : processPackageInfo();
  global.versionText = QString::fromStdString(global.packageInfo.version);
  // Service mode leaves the version record untouched, and the same flag makes the config load
  // below skip its migration.
  if (!global.serviceMode) co_await recordLastRunVersion(prefs, global.versionText);

  co_await loadSettingsSnapshot(global, prefs, global.serviceMode);

  // Read only after the snapshot is loaded, since the locale comes from the stored config; earlier
  // it would still be the default's.
  const std::optional<std::string>& locale = global.config.appSetting.locale;
  loadMessagesForConfig(locale ? std::optional<QString>(QString::fromStdString(*locale))
                               : std::nullopt);
}

QCoro::Task<void> loadSettingsSnapshot(GlobalAppState& global, PreferencesStore& prefs,
                                       bool skipMigration) {
  // Named before the wait (no temporaries inside a co_await expression with this compiler).
  QCoro::Task<Config> loading = loadTypedAppConfig<Config>(
      prefs, configDocumentCodec(), skipMigration,
      [](const QJsonObject& document) { return configFromDocument(document); });
  // Assigned only once the load has succeeded. If it throws, the previous config stays and none of
  // the single settings below are loaded.
  global.config = co_await std::move(loading);

  co_await loadLanBypass(prefs);
  QCoro::Task<void> quic = loadNamedSetting<QuicBlockMode>(
      prefs, QString::fromLatin1(prefkey::kQuicMode), quicModeSetting(),
      [](const std::optional<QString>& text) {
        // Holds the bytes the view refers to until the parse has returned.
        std::string keep;
        return quicBlockModeFromStored(viewOf(text, keep));
      });
  co_await std::move(quic);
  QCoro::Task<void> upstream = loadDnsUpstream<DnsUpstreamMode>(
      prefs, dnsUpstreamModeSetting(), [](const std::optional<QString>& text) {
        std::string keep;
        return dnsUpstreamModeFromStored(viewOf(text, keep));
      });
  co_await std::move(upstream);
  co_await loadNodeSortRegions(prefs, regionGroupsOf);
  co_await loadIpv6UserChoice(prefs);
  co_await loadFakeIpExclude(prefs, cleanedDomains);
  co_await loadUseLocalDns(prefs);
}

QCoro::Task<void> initGlobalState(GlobalAppState& global, int osBuild, PreferencesStore& prefs,
                                  RuntimeSettingsSources sources, qint64 nowSeconds) {
  // Everything gets a default before the first wait, so code that reads the state meanwhile, or
  // after a failed load, finds complete values.
  global.preReleaseBadge = false;
  global.appState = AppState::fresh(osBuild, nowSeconds);
  global.packageInfo = placeholderPackageInfo();
  global.config = defaultConfig();
  co_await loadRuntimeSettings(global, prefs, std::move(sources));
}

// The folder fills {1} and the reason {2}, so the argument order has to match the numbers in the
// text.
StartErrorText dataFolderUnwritableText(const QString& folder, const QString& reason) {
  return {userMessage("startErrorTitle", "Cannot start"),
          userMessage("dataFolderUnwritable",
                      "The data folder {1} cannot be written, so your settings cannot be kept. "
                      "Make the folder writable (or free some space) and start again. ({2})",
                      folder, reason)};
}

// The parts are held by value in the coroutine's frame, but global and prefs in them are pointers,
// used without a null check, whose targets must live until the sequence ends. The root state is a
// QPointer because it may be destroyed during a wait.
QCoro::Task<void> runBootSequence(QPointer<RootAppState> state, BootSequenceParts parts) {
  const board::InstanceLockOutcome lock =
      parts.acquireLock ? parts.acquireLock() : board::InstanceLockOutcome{};
  if (lock.state == board::InstanceLockOutcome::heldByAnother) {
    bootLog(QStringLiteral("boot:second-instance-exit"));
    // Code 0, as a second copy is no failure; an unwritable folder below ends with 1. The return
    // after it matters when no exit function was given or it comes back: the sequence must not go
    // on without the lock.
    if (parts.exitProcess) parts.exitProcess(0);
    co_return;
  }
  if (lock.state == board::InstanceLockOutcome::unavailable) {
    // Not another copy: this folder cannot hold the lock file, and so none of the settings.
    bootLog(QStringLiteral("boot:data-folder-unwritable"), lock.folder + QStringLiteral(": ") +
                                                             lock.reason);
    const StartErrorText text = dataFolderUnwritableText(lock.folder, lock.reason);
    // Shown before the exit call, which would otherwise take the message away with the process.
    if (parts.showStartError) parts.showStartError(text.caption, text.text);
    if (parts.exitProcess) parts.exitProcess(1);
    co_return;
  }
  bootLog(QStringLiteral("boot:single-instance-lock-acquired"));

  try {
    if (parts.initBoardConfigModule) {
      QCoro::Task<void> starting = parts.initBoardConfigModule();
      co_await std::move(starting);
    }
    bootLog(QStringLiteral("boot:xboard-services-ready"));
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    // The start continues without the services. The log then has this error line in place of the
    // services-ready one.
    bootLogError(QStringLiteral("xboard-services"), error);
    qWarning().noquote() << QStringLiteral("[Boot] XBoard服务初始化失败，应用将继续启动: ") +
                                uncaughtErrorText(error);
  }

  // Without a source the build is 0, and that value goes into the fresh application state.
  const int build = parts.osBuildNumber ? parts.osBuildNumber() : 0;
  bootLog(QStringLiteral("boot:os-version"), QStringLiteral("v=") + QString::number(build));

  try {
    co_await initGlobalState(*parts.global, build, *parts.prefs, parts.settings, parts.nowSeconds);
    bootLog(QStringLiteral("boot:global-state-init-done"));
  } catch (...) {
    // The global state keeps whatever was set before the throw, at least the defaults when the
    // loading failed.
    bootLogError(QStringLiteral("global-state-init"), std::current_exception());
  }

  co_await yieldOnce();

  if (parts.window.windows) {
    // Unless the caller gave its own check, the window set-up can ask for the lock again through
    // the same function. Only acquired counts as holding it; held by another and unavailable both
    // give false. The function is copied into the closure, which therefore does not depend on
    // these parts.
    if (!parts.window.holdsLock && parts.acquireLock)
      parts.window.holdsLock = [take = parts.acquireLock] {
        return take().state == board::InstanceLockOutcome::acquired;
      };
    if (!parts.window.exitProcess) parts.window.exitProcess = parts.exitProcess;
    try {
      co_await initWindow(parts.window);
    } catch (...) {
      // The window keeps the toolkit's defaults; the app still starts.
      appLog(QStringLiteral("[Boot] window set-up failed: ") +
             uncaughtErrorText(std::current_exception()));
    }
  }
  // Written as well when there is no window manager or the set-up failed, so it marks that the
  // step is over, not that it succeeded.
  bootLog(QStringLiteral("boot:window-init-done"));

  // Comes before the ready switch, so that whatever the application view starts finds the override
  // in place.
  if (parts.installHttpOverride) parts.installHttpOverride();

  // The root state may have gone during one of the waits; there is then nothing to switch, and the
  // ready line is not logged.
  if (!state) co_return;
  state->setReady();
  bootLog(QStringLiteral("boot:ready-switch-to-app"));
}

}  // namespace vusk::shell
