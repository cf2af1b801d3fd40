#pragma once

// A temporary platform root with the boot log written into it, on a virtual clock, and the
// process-wide start-up state put back between tests.

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <optional>

#include "foundation/clock.h"
#include "foundation/shared_preferences.h"
#include "foundation/uncaught_errors.h"
#include "net/download_backoff.h"
#include "panel/single_instance_lock.h"
#include "platform/credential_store.h"
#include "shell/boot/boot_log.h"
#include "shell/boot/crash_reporting.h"
#include "shell/boot/preference_store_load.h"
#include "shell/boot/root_view.h"
#include "shell/boot/startup.h"
#include "shell/boot/webview_environment.h"
#include "state/global_app_state.h"
#include "support/fake_window_manager.h"
#include "support/temp_root.h"
#include "support/test_language.h"

namespace vusk::shell::test {

namespace fs = std::filesystem;

// Sets or clears an environment variable while it lives.
class EnvScope {
 public:
  EnvScope(const char* name, const std::optional<std::string>& value) : name_(name) {
    had_ = qEnvironmentVariableIsSet(name);
    old_ = qgetenv(name);
    if (value)
      qputenv(name, QByteArray::fromStdString(*value));
    else
      qunsetenv(name);
  }
  ~EnvScope() {
    if (had_)
      qputenv(name_, old_);
    else
      qunsetenv(name_);
  }
  EnvScope(const EnvScope&) = delete;
  EnvScope& operator=(const EnvScope&) = delete;

 private:
  const char* name_;
  bool had_ = false;
  QByteArray old_;
};

inline void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

inline QString readText(const fs::path& path) {
  QFile file(QString::fromStdString(path.string()));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

class StartupFixture : public vusk::test::TempDirFixture {
 protected:
  void SetUp() override {
    resetProcessState();
    BootLogSettings settings;
    settings.folder = tempPath("temp");
    fs::create_directories(*settings.folder);
    settings.processId = 4242;
    settings.clock = &clock;
    configureBootLog(settings);
  }
  void TearDown() override { resetProcessState(); }

 public:
  static void resetProcessState() {
    detail::resetStartupForTest();
    board::detail::releaseSingleInstanceLockForTest();
    detail::resetBootLogForTest();
    vusk::detail::resetUncaughtErrorsForTest();
    detail::resetCrashReportingForTest();
    detail::resetWebViewEnvironmentForTest();
    SharedPreferences::forgetInstances();
    // A start seeds its view's state from the process's mirror of it (initialised, runtime and
    // configuration): the next start begins from nothing, as a new process would.
    globalAppState() = GlobalAppState{};
    // A start loads the catalogue of the language it finds (Chinese without preferences): a
    // later test begins without one, as a new process does.
    vusk::test::resetTestLanguage();
    // A start that recovered damaged preferences leaves its notice for the application view,
    // which these starts never build: it is not a later test's to show.
    takePreferencesResetNotice();
  }

 protected:
  fs::path logFile() const { return tempPath("temp") / "vusk-boot-diagnostics-4242.log"; }
  // The event lines of the boot log without their time stamps ("main:entry :: args=2").
  QStringList events() const {
    QStringList out;
    for (const QString& line : readText(logFile()).split(u'\n')) {
      const qsizetype at = line.indexOf(QLatin1String("ms] "));
      if (line.startsWith(u'[') && at > 0) out << line.mid(at + 4);
    }
    return out;
  }
  // Just the event texts, details cut off.
  QStringList eventNames() const {
    QStringList out;
    for (const QString& e : events()) out << e.section(QStringLiteral(" :: "), 0, 0);
    return out;
  }

  VirtualClock clock;
};

// A start-up on this machine's stand-ins: memory credentials, the support folder and lock file
// under the temporary root, preferences and secure storage read on this thread (so that the
// virtual clock the test moves cannot outrun a read), no crash reporting, and the recording
// window manager and screens. Each test sets what it looks at on the parts.
class LocalStartupFixture : public StartupFixture {
 protected:
  void SetUp() override {
    StartupFixture::SetUp();
    global = GlobalAppState{};
    lockPath = tempPath("support") / "Vusk.lock";
  }

  StartupParts localParts() {
    StartupParts p;
    p.clock = &clock;
    // A copy of a memory store shares its entries.
    p.credentials = std::make_shared<platform::MemoryCredentialStore>(credentials);
    p.supportDir = tempPath("support");
    p.executablePath = QStringLiteral("/opt/tolvi/TolviClient");
    p.startCrashReporting = []() -> QCoro::Task<void> { co_return; };
    p.backoff = &backoff;
    p.preferencesLoader = [](fs::path file) -> QCoro::Task<std::shared_ptr<SharedPreferences>> {
      co_return SharedPreferences::instanceFor(file);
    };
    p.secureRead = [this](QString key) -> QCoro::Task<std::optional<QString>> {
      platform::CredentialResult error;
      const auto value = credentials.read(key.toStdString(), &error);
      if (!error.ok) throw std::runtime_error("read failed");
      co_return value ? std::optional<QString>(QString::fromStdString(*value)) : std::nullopt;
    };
    p.boot.global = &global;
    p.boot.acquireLock = [this] { return board::takeSingleInstanceLock(lockPath); };
    p.boot.osBuildNumber = [] { return 19045; };
    p.boot.window.windows = &windows;
    p.boot.window.screens = &screens;
    p.boot.window.registerScheme = [](const QString&) {};
    return p;
  }

  GlobalAppState global;
  platform::MemoryCredentialStore credentials;
  DownloadBackoff backoff{clock};
  vusk::test::FakeWindowManager windows;
  vusk::test::FakeScreenRetriever screens;
  fs::path lockPath;
};

}  // namespace vusk::shell::test
