#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>

#include "runner_start.h"
#include "runtime_check.h"
#include "shell/boot/window_setup.h"
#include "shell/router/app_links.h"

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

TEST(RuntimeCheck, NamesOnlyTheModulesThatDoNotLoad) {
  QQmlEngine engine;
  EXPECT_EQ(missingQmlModules(engine,
                              {"QtQuick", "Vusk.Missing.A", "QtQuick.Controls", "Vusk.Missing.B"}),
            (QStringList{"Vusk.Missing.A", "Vusk.Missing.B"}));
  EXPECT_TRUE(missingQmlModules(engine, runtimeRequirements(false)).isEmpty());
  EXPECT_TRUE(runtimeRequirements(true).contains("QtWebEngine"));
  EXPECT_FALSE(runtimeRequirements(false).contains("QtWebEngine"));
}

TEST(RunnerWebEngine, FlagsAlwaysAndTheSandboxSwitchOnlyForRoot) {
  qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
  prepareWebEngineEnvironment(false);
  EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"),
            "--disable-gpu --disable-background-networking --disable-component-update "
            "--disable-sync --no-first-run");
  EXPECT_FALSE(qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"));
  prepareWebEngineEnvironment(true);
  EXPECT_EQ(qgetenv("QTWEBENGINE_DISABLE_SANDBOX"), "1");
  // What the user set stays.
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--mine");
  prepareWebEngineEnvironment(true);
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
