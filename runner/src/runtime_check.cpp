#include "runtime_check.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <optional>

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
  // QtQml itself is part of the engine library the runner links.
  // The chain page draws its diagram with QtQuick.Shapes.
  QStringList modules = {QStringLiteral("QtQuick"), QStringLiteral("QtQuick.Window"),
                         QStringLiteral("QtQuick.Controls"), QStringLiteral("QtQuick.Layouts"),
                         QStringLiteral("QtQuick.Shapes")};
  if (withWebEngine) modules << QStringLiteral("QtWebEngine");
  return modules;
}

QString qmlModulePackage(const QString& module) {
  // Qt ships QtQml's and QtQuick's helper modules with their parent's package.
  QString name = module.toLower();
  if (name == u"qtqml" || name.startsWith(u"qtqml.")) return QStringLiteral("qml6-module-qtqml");
  if (name == u"qtquick.window") return QStringLiteral("qml6-module-qtquick-window");
  if (name == u"qtquick.shapes") return QStringLiteral("qml6-module-qtquick-shapes");
  name.replace(u'.', u'-');
  return QStringLiteral("qml6-module-") + name;
}

QStringList qmlImportPaths() {
  // The program's own folder first, as the engine has it.
  QStringList paths;
  if (QCoreApplication::instance()) paths << QCoreApplication::applicationDirPath();
  for (const char* var : {"QML_IMPORT_PATH", "QML2_IMPORT_PATH"})
    for (const QString& p : qEnvironmentVariable(var).split(u':', Qt::SkipEmptyParts))
      if (!paths.contains(p)) paths << p;
  const QString qt = QLibraryInfo::path(QLibraryInfo::QmlImportsPath);
  if (!paths.contains(qt)) paths << qt;
  return paths;
}

namespace {
// Whether the module folder's qmldir is there with every plugin it requires.
std::optional<bool> moduleUsable(const QDir& folder) {
  QFile qmldir(folder.filePath(QStringLiteral("qmldir")));
  if (!qmldir.open(QIODevice::ReadOnly | QIODevice::Text)) return std::nullopt;  // not here
  while (!qmldir.atEnd()) {
    const QStringList words =
        QString::fromUtf8(qmldir.readLine()).simplified().split(u' ', Qt::SkipEmptyParts);
    if (words.size() < 2 || words[0] != u"plugin") continue;  // "optional plugin" needs none
    const QDir where = words.size() > 2 ? QDir(folder.filePath(words[2])) : folder;
    if (!QFile::exists(where.filePath(QStringLiteral("lib") + words[1] + QStringLiteral(".so"))))
      return false;
  }
  return true;
}
}  // namespace

QStringList missingQmlModules(const QStringList& modules, const QStringList& importPaths) {
  QStringList missing;
  for (const QString& module : modules) {
    const QString relative = QString(module).replace(u'.', u'/');
    // As the engine does: a copy whose plugin is gone gives way to the next path's.
    bool usable = false;
    for (const QString& path : importPaths) {
      const auto found = moduleUsable(QDir(QDir(path).filePath(relative)));
      if (found && *found) {
        usable = true;
        break;
      }
    }
    if (!usable) missing << module;
  }
  return missing;
}

}  // namespace vusk::runner
