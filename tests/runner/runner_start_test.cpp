#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQuickWindow>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "runner_start.h"
#include "runtime_check.h"
#include "shell/boot/window_setup.h"
#include "shell/router/app_links.h"
#include "support/temp_root.h"

namespace {
using namespace vusk::runner;

TEST(RunnerArguments, InvalidTextBecomesAnEmptyEntryInPlaceAndLongOnesAreCut) {
  struct Case {
    std::string in;
    QString out;
  } cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"\xE4\xBD\xA0\xE5\xA5\xBD", QString::fromUtf8("你好")},
      {"\xF0\x9F\x98\x80", QString::fromUtf8("😀")},
      {"\xC3(", ""},         // broken sequence
      {"\xED\xA0\x80", ""},  // an encoded lone surrogate
      {"ok\xFF", ""},        // a byte that is never UTF-8
      {"\xC0\xAF", ""},      // an overlong form
  };
  for (const Case& c : cases) EXPECT_EQ(argumentText(c.in.c_str()), c.out) << c.in;
  EXPECT_EQ(argumentText(nullptr), QString());

  EXPECT_EQ(argumentText(std::string(40000, 'a').c_str()).size(), 32767);
  // A pair across the cut is dropped whole rather than split.
  std::string pairs = std::string(32766, 'a') + "\xF0\x9F\x98\x80";
  EXPECT_EQ(argumentText(pairs.c_str()), QString(32766, u'a'));

  std::string a0 = "Vusk", a1 = "x", a2 = "\xC3(", a3 = "y";
  char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
  EXPECT_EQ(commandLineArguments(4, argv), (QStringList{"x", "", "y"}));
  EXPECT_TRUE(commandLineArguments(1, argv).isEmpty());
}

TEST(RuntimeBox, GoldenTextOfTheWindowsRuntimeAndOfQtsModules) {
  const RuntimeBox all = runtimeMissingBox(
      {"vcruntime140.dll", "vcruntime140_1.dll", "msvcp140.dll"}, windowsRuntimePackage());
  EXPECT_EQ(all.caption, QString::fromUtf8("Tolvi Tolvi 启动失败"));
  EXPECT_EQ(all.text,
            QString::fromUtf8(
                "启动失败：缺少 Microsoft Visual C++ 2015-2022 Redistributable (x64) 运行库\n\n"
                "缺失文件：vcruntime140.dll, vcruntime140_1.dll, msvcp140.dll\n\n"
                "请到微软官网下载并安装：\n"
                "  https://aka.ms/vs/17/release/vc_redist.x64.exe\n\n"
                "安装后重启电脑再运行本程序。"));
  const RuntimeBox one = runtimeMissingBox({"msvcp140.dll"}, windowsRuntimePackage());
  EXPECT_TRUE(one.text.contains(QString::fromUtf8("\n\n缺失文件：msvcp140.dll\n\n")));

  const QStringList missing = {"QtQuick.Controls", "QtQuick.Window", "QtQml.Models", "QtWebEngine"};
  const RuntimeBox qt = runtimeMissingBox(missing, qtRuntimePackage(missing));
  EXPECT_EQ(qt.text, QString::fromUtf8(
                         "启动失败：缺少 Qt 6 QML 运行库\n\n"
                         "缺失文件：QtQuick.Controls, QtQuick.Window, QtQml.Models, QtWebEngine\n\n"
                         "请用系统的软件包管理器安装：\n"
                         "  sudo apt install qml6-module-qtquick-controls "
                         "qml6-module-qtquick-window qml6-module-qtqml qml6-module-qtwebengine\n\n"
                         "安装后重启电脑再运行本程序。"));
}

void writeFile(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

TEST(RuntimeCheck, NamesTheModulesThatAreNotInstalledOrLackTheirPlugin) {
  vusk::test::TempRoot root;
  const auto first = root / "first";
  const auto second = root / "second";
  writeFile(first / "Good/A/qmldir", "module Good.A\nplugin goodplugin\n");
  writeFile(first / "Good/A/libgoodplugin.so", "");
  writeFile(first / "Broken/B/qmldir", "module Broken.B\nplugin brokenplugin\n");
  writeFile(first / "Optional/C/qmldir", "module Optional.C\noptional plugin optplugin\n");
  writeFile(first / "Elsewhere/D/qmldir", "module Elsewhere.D\nplugin dplugin ../lib\n");
  writeFile(first / "Elsewhere/lib/libdplugin.so", "");
  // A copy whose plugin is gone gives way to a whole one further on, as in the engine.
  writeFile(first / "Shadowed/E/qmldir", "module Shadowed.E\nplugin eplugin\n");
  writeFile(second / "Shadowed/E/qmldir", "module Shadowed.E\n");
  writeFile(first / "Twice/G/qmldir", "module Twice.G\nplugin gplugin\n");
  writeFile(second / "Twice/G/qmldir", "module Twice.G\nplugin gplugin\n");
  writeFile(second / "Later/F/qmldir", "module Later.F\n");
  const QStringList paths = {QString::fromStdString(first.string()),
                             QString::fromStdString(second.string())};
  EXPECT_EQ(missingQmlModules({"Good.A", "Broken.B", "Optional.C", "Elsewhere.D", "Shadowed.E",
                               "Later.F", "Twice.G", "Not.There"},
                              paths),
            (QStringList{"Broken.B", "Twice.G", "Not.There"}));
}

TEST(RuntimeCheck, WhatTheRootPageImportsIsInstalledHere) {
  EXPECT_TRUE(missingQmlModules(runtimeRequirements(false), qmlImportPaths()).isEmpty());
  EXPECT_TRUE(missingQmlModules(runtimeRequirements(true), qmlImportPaths()).isEmpty());
  EXPECT_TRUE(runtimeRequirements(true).contains("QtWebEngine"));
  EXPECT_TRUE(runtimeRequirements(false).contains("QtQuick.Shapes"));
  EXPECT_EQ(qmlModulePackage("QtQuick.Shapes"), "qml6-module-qtquick-shapes");
  EXPECT_FALSE(runtimeRequirements(false).contains("QtWebEngine"));
  qputenv("QML_IMPORT_PATH", "/nonexistent/a:/nonexistent/b");
  const QStringList paths = qmlImportPaths();
  qunsetenv("QML_IMPORT_PATH");
  ASSERT_GE(paths.size(), 4);
  EXPECT_EQ(paths[0], QCoreApplication::applicationDirPath());
  EXPECT_EQ(paths[1], "/nonexistent/a");
  EXPECT_EQ(paths[2], "/nonexistent/b");
}

TEST(RunnerWebEngine, FlagsAlwaysAndTheSandboxSwitchOnlyForRoot) {
  qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
  vusk::prepareWebEngineEnvironment(false);
  EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"),
            "--disable-gpu --disable-background-networking --disable-component-update "
            "--disable-sync --no-first-run");
  EXPECT_FALSE(qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"));
  vusk::prepareWebEngineEnvironment(true);
  EXPECT_EQ(qgetenv("QTWEBENGINE_DISABLE_SANDBOX"), "1");
  // What the user set stays.
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--mine");
  vusk::prepareWebEngineEnvironment(true);
  EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), "--mine");
  qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
}

TEST(RunnerActivation, TheWindowComesBackAndOnlyTheClientsLinksReachTheStream) {
  QQuickWindow window;
  window.resize(200, 100);
  QStringList links;
  auto subscription =
      vusk::shell::appLinkChannel().subscribe([&](const QString& l) { links << l; });
  const QString scheme = vusk::shell::clientUrlScheme();
  const QString link = scheme + "://install-config?url=https%3A%2F%2Fa.test%2Fs";

  // Hidden to the tray: shown.
  handActivationOver({"--flag", link, "https://other.test/"}, &window);
  EXPECT_TRUE(window.isVisible());
  QCoreApplication::processEvents();
  EXPECT_EQ(links, QStringList{link});  // handed over on the next turn, never inside the call

  // Minimised: restored.
  window.showMinimized();
  QCoreApplication::processEvents();
  handActivationOver({}, &window);
  EXPECT_FALSE(window.windowStates() & Qt::WindowMinimized);
  EXPECT_TRUE(window.isVisible());

  // Still starting, no window: the link still waits for the app's listener.
  links.clear();
  handActivationOver({link.toUpper()}, nullptr);
  QCoreApplication::processEvents();
  EXPECT_EQ(links, QStringList{link.toUpper()});
}

}  // namespace
