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
#include "shell/boot/boot_log.h"
#include "shell/boot/crash_reporting.h"
#include "shell/boot/root_view.h"
#include "shell/boot/startup.h"
#include "shell/boot/webview_environment.h"
#include "support/temp_root.h"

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
    detail::resetBootLogForTest();
    vusk::detail::resetUncaughtErrorsForTest();
    detail::resetCrashReportingForTest();
    detail::resetWebViewEnvironmentForTest();
    SharedPreferences::forgetInstances();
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

}  // namespace vusk::shell::test
