#pragma once

// The boot screen's sequence: one instance only, the panel configuration module, the global
// state with the stored settings and the catalogue, the window, the HTTP proxy rule of the app's
// clients, then the switch from the splash to the application view.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "models/config.h"
#include "panel/single_instance_lock.h"
#include "shell/boot/window_setup.h"

namespace vusk {
struct GlobalAppState;
class PreferencesStore;
}  // namespace vusk

namespace vusk::shell {

// The state behind RootApp: `ready` turns true once, when the boot sequence is done.
class RootAppState : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
 public:
  using QObject::QObject;
  bool ready() const { return ready_; }
  void setReady() {
    if (ready_) return;
    ready_ = true;
    emit readyChanged();
  }

 signals:
  void readyChanged();

 private:
  bool ready_ = false;
};

// "vusk_last_run_version" and the re-import flag: for a running version that is neither empty
// nor "0.0.0", a different known stored version sets "vusk_pending_upgrade_reimport"; the
// running version is then stored. Failures are ignored.
QCoro::Task<void> recordLastRunVersion(PreferencesStore& prefs, QString version);

struct RuntimeSettingsSources {
  // The platform's package information.
  std::function<PackageInfo()> packageInfo;
};
// The package information, the last-run version (not in service mode), the settings document,
// the seven single-key settings in their fixed order, then the catalogue of the chosen language.
QCoro::Task<void> loadRuntimeSettings(GlobalAppState& global, PreferencesStore& prefs,
                                      RuntimeSettingsSources sources);
// The settings document (migrated unless `skipMigration`) and the seven single-key settings in
// their fixed order: the part of loadRuntimeSettings that a second read repeats. Throws for an
// unreadable stored document.
QCoro::Task<void> loadSettingsSnapshot(GlobalAppState& global, PreferencesStore& prefs,
                                       bool skipMigration);
// A fresh runtime state for the build number with the placeholder package information and the
// default settings, then loadRuntimeSettings.
QCoro::Task<void> initGlobalState(GlobalAppState& global, int osBuild, PreferencesStore& prefs,
                                  RuntimeSettingsSources sources, qint64 nowSeconds);

// The package information of this process: the application's name and version ("0.0.0" when it
// has none), build number "0".
PackageInfo processPackageInfo();

struct BootSequenceParts {
  GlobalAppState* global = nullptr;
  PreferencesStore* prefs = nullptr;
  qint64 nowSeconds = 0;
  // Takes the lock file: taken, held by another copy, or not to be had (the folder cannot be
  // written).
  std::function<board::InstanceLockOutcome()> acquireLock;
  // Ends the process at once.
  std::function<void(int exitCode)> exitProcess;
  // Tells the user why the client cannot start (a caption and a text); returns once they have
  // read it. None: the text is only logged.
  std::function<void(const QString& caption, const QString& text)> showStartError;
  // The panel configuration module's start (may fail: the app then runs without it).
  std::function<QCoro::Task<void>()> initBoardConfigModule;
  std::function<int()> osBuildNumber;
  RuntimeSettingsSources settings;
  // The window set-up; skipped without a window manager.
  WindowSetup window;
  // The process-wide HTTP override of the app's clients.
  std::function<void()> installHttpOverride;
};

// The user's words for a data folder the client cannot write (its lock file cannot be created):
// a caption and a text naming the folder and the system's reason.
struct StartErrorText {
  QString caption;
  QString text;
};
StartErrorText dataFolderUnwritableText(const QString& folder, const QString& reason);

// The sequence in its fixed order. It never fails; a second instance ends the process with 0, a
// data folder that cannot hold the lock file is told to the user and ends it with 1.
// `state` may be destroyed meanwhile: then the switch does not happen.
QCoro::Task<void> runBootSequence(QPointer<RootAppState> state, BootSequenceParts parts);

}  // namespace vusk::shell
