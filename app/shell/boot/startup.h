#pragma once

// The process entry of the client module: the start-up sequence in its fixed order, each step
// marked in the boot log, inside a guard whose escaping errors are logged and reported. The
// marker texts and their order are read by the runner's boot watchdog.

#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/uncaught_errors.h"
#include "shell/boot/boot_sequence.h"
#include "shell/boot/panel_sdk_hooks.h"
#include "shell/boot/preference_store_load.h"
#include "shell/boot/root_view.h"
#include "shell/boot/token_probe.h"

namespace vusk {
class Clock;
class DownloadBackoff;
class WindowManager;
namespace platform {
class CredentialStore;
}
}  // namespace vusk

namespace vusk::shell {

class FirstFrameWatchdog;

// What the start-up works with. Every part left empty takes this machine's own.
struct StartupParts {
  Clock* clock = nullptr;
  // The secure storage of the panel token and of the stored-value key.
  std::shared_ptr<platform::CredentialStore> credentials;
  // How the token probe reads it (default: the credentials, on a thread of their own).
  SecureStorageRead secureRead;
  // How the preference store is loaded (default: the process's instance, on a thread).
  PreferencesLoader preferencesLoader;
  // The application-support folder (default: the platform's).
  std::optional<std::filesystem::path> supportDir;
  // The running executable (default: the application's file path).
  QString executablePath;
  // The crash-reporting start (default: the build's collector address).
  std::function<QCoro::Task<void>()> startCrashReporting;
  // The connection's data path for the SDK's replay slots.
  DataPathSources dataPath;
  // The back-off table of direct downloads (default: the process's).
  DownloadBackoff* backoff = nullptr;
  // The active skin's identifier (default: the build's).
  QString skinId;
  // The boot sequence's parts; the start-up fills what it owns (the preference store).
  BootSequenceParts boot;
  // What runs once the boot has switched the root view to the application view, with the
  // start-up's arguments (default: the application assembly over this process's parts, then
  // its start).
  std::function<void(RootView& view, const QStringList& args)> assemble;
};


// True when the arguments start a web-view title bar ("web_view_title_bar", an integer window
// id, an optional further integer); the title bar itself runs inside the web view here.
bool runWebViewTitleBarIfChild(const QStringList& args);

// The framework-error hook until the post-frame start replaces it: the toolkit's default
// console output, then the uncaught-error sink unless it was handled.
void reportFrameworkErrorEarly(const FrameworkErrorDetails& details);
using FrameworkErrorHook = std::function<void(const FrameworkErrorDetails&)>;
const FrameworkErrorHook& frameworkErrorHook();
void setFrameworkErrorHook(FrameworkErrorHook hook);

// The escaping-error handler of the guard: "zone-guarded" error line, then the uncaught-error
// sink. Never throws.
void onZoneError(std::exception_ptr error, const std::optional<QString>& stack);

// The sequence: "main:entry" ... "main:after-runApp", then the end of the boot phase. A
// failure that no step absorbs escapes (the start-up ends there, without a root view).
QCoro::Task<void> runStartup(QStringList args, StartupParts parts);
// runStartup inside the guard: escaping errors reach onZoneError and are told to the user in the
// start error box. Never throws.
QCoro::Task<void> runMain(QStringList args, StartupParts parts = {});

// The box the start's fatal errors are told in (the runner's desktop error box): a data folder
// that cannot be written, a start that ended without its window. Until one is set such errors
// are only logged.
using StartErrorBox = std::function<void(const QString& caption, const QString& text)>;
void setStartErrorBox(StartErrorBox box);
void showStartError(const QString& caption, const QString& text);
// The user's text for an error that ended the start-up.
QString startFailureText(std::exception_ptr error);

// The first-frame watchdog of this process (none before step 15).
FirstFrameWatchdog* firstFrameWatchdog();

namespace detail {
// Drops the watchdog, the framework-error hook, the root view with its router and the board
// configuration module, and puts the certificate audit back on the system clock (the start-up installs them
// with its own clock); tests only.
void resetStartupForTest();
}  // namespace detail

}  // namespace vusk::shell
