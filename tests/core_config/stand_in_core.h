#pragma once

// The stand-in core's configuration test (`-t`), run as a program on a written file.

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace vusk::test {

inline QString standInCoreProgram() {
  const char* bin = std::getenv("VUSK_TESTBED_BIN");
  const QString dir = bin ? QString::fromUtf8(bin) : QCoreApplication::applicationDirPath();
  return dir + QStringLiteral("/VuskCore");
}

// Whether the core accepts the configuration text, and what it printed.
inline std::pair<bool, std::string> standInCoreAccepts(const std::filesystem::path& home,
                                                       const std::string& text) {
  std::filesystem::create_directories(home);
  const auto file = home / "running_config.yaml";
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  QProcess core;
  core.setProcessChannelMode(QProcess::MergedChannels);
  core.start(standInCoreProgram(),
             {QStringLiteral("-t"), QStringLiteral("-d"), QString::fromStdString(home.string()),
              QStringLiteral("-f"), QString::fromStdString(file.string())});
  if (!core.waitForFinished(60000)) return {false, "core did not finish"};
  return {core.exitStatus() == QProcess::NormalExit && core.exitCode() == 0,
          core.readAll().toStdString()};
}

}  // namespace vusk::test
