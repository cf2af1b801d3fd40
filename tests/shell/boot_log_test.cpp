#include "shell/boot/boot_log.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <fstream>

#include "foundation/clock.h"
#include "support/temp_root.h"

namespace vusk::shell {
namespace {

namespace fs = std::filesystem;

QString readText(const fs::path& path) {
  QFile file(QString::fromStdString(path.string()));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

// A process of its own: a fresh boot-log state whose folder is TEMP inside the test root.
class BootLogTest : public test::TempDirFixture {
 protected:
  void SetUp() override {
    temp = tempPath("temp");
    fs::create_directories(temp);
    savedTemp = qEnvironmentVariable("TEMP");
    hadTemp = qEnvironmentVariableIsSet("TEMP");
    qputenv("TEMP", QByteArray::fromStdString(temp.string()));
    startProcess(4242);
  }
  void TearDown() override {
    detail::resetBootLogForTest();
    if (hadTemp)
      qputenv("TEMP", savedTemp.toUtf8());
    else
      qunsetenv("TEMP");
  }
  void startProcess(qint64 pid) {
    detail::resetBootLogForTest();
    BootLogSettings settings;
    settings.processId = pid;
    settings.clock = &clock;
    configureBootLog(settings);
  }
  QStringList eventLines() const {
    QStringList lines;
    for (const QString& line : readText(temp / "vusk-boot-diagnostics-4242.log").split(u'\n'))
      if (line.startsWith(u'[')) lines << line;
    return lines;
  }

  VirtualClock clock;
  fs::path temp;
  QString savedTemp;
  bool hadTemp = false;
};

TEST_F(BootLogTest, FirstLineShowsZeroMillisecondsRightAligned) {
  bootLog(QStringLiteral("main:entry"), QStringLiteral("args=2"));
  clock.advance(Millis(1234));
  bootLog(QStringLiteral("main:after-webview-titlebar-check"));
  const QStringList lines = eventLines();
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0], QStringLiteral("[     0ms] main:entry :: args=2"));
  EXPECT_EQ(lines[1], QStringLiteral("[  1234ms] main:after-webview-titlebar-check"));
}

}  // namespace
}  // namespace vusk::shell
