#include "runtime_check.h"

#include <QQmlComponent>
#include <QQmlEngine>

namespace vusk::runner {

RuntimeBox runtimeMissingBox(const QStringList& missing, const RuntimePackage& package) {
  RuntimeBox box;
  box.caption = QStringLiteral("Tolvi Tolvi") + QStringLiteral(" 启动失败");
  box.text = QStringLiteral("启动失败：缺少 ") + package.product + QStringLiteral(" 运行库\n\n") +
             QStringLiteral("缺失文件：") + missing.join(QStringLiteral(", ")) +
             QStringLiteral("\n\n") + package.installFrom + QStringLiteral("\n") +
             QStringLiteral("  ") + package.address + QStringLiteral("\n\n") +
             QStringLiteral("安装后重启电脑再运行本程序。");
  return box;
}

RuntimePackage windowsRuntimePackage() {
  return {QStringLiteral("Microsoft Visual C++ 2015-2022 Redistributable (x64)"),
          QStringLiteral("请到微软官网下载并安装："),
          QStringLiteral("https://aka.ms/vs/17/release/vc_redist.x64.exe")};
}

RuntimePackage qtRuntimePackage(const QStringList& missingModules) {
  QStringList packages;
  for (const QString& m : missingModules) {
    const QString p = qmlModulePackage(m);
    if (!packages.contains(p)) packages << p;
  }
  return {QStringLiteral("Qt 6 QML"), QStringLiteral("请用系统的软件包管理器安装："),
          QStringLiteral("sudo apt install ") + packages.join(u' ')};
}

QStringList runtimeRequirements(bool withWebEngine) {
  QStringList modules = {QStringLiteral("QtQml"), QStringLiteral("QtQuick"),
                         QStringLiteral("QtQuick.Window"), QStringLiteral("QtQuick.Controls"),
                         QStringLiteral("QtQuick.Layouts")};
  if (withWebEngine) modules << QStringLiteral("QtWebEngine");
  return modules;
}

QString qmlModulePackage(const QString& module) {
  // Qt ships QtQml's and QtQuick's helper modules with their parent's package.
  QString name = module.toLower();
  if (name == u"qtqml" || name.startsWith(u"qtqml.")) return QStringLiteral("qml6-module-qtqml");
  if (name == u"qtquick.window") return QStringLiteral("qml6-module-qtquick-window");
  name.replace(u'.', u'-');
  return QStringLiteral("qml6-module-") + name;
}

QStringList missingQmlModules(QQmlEngine& engine, const QStringList& modules) {
  QStringList missing;
  for (const QString& module : modules) {
    QQmlComponent probe(&engine);
    probe.setData(("import " + module + "\nimport QtQml\nQtObject {}\n").toUtf8(), QUrl());
    if (probe.isError()) missing << module;
  }
  return missing;
}

}  // namespace vusk::runner
