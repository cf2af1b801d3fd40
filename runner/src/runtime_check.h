#pragma once

// What the client loads at run time and the box that names what is missing.

#include <QString>
#include <QStringList>

namespace vusk::runner {

// The package that provides what is missing, as the box names it.
struct RuntimePackage {
  QString product;      // "… 运行库" names it
  QString installFrom;  // the line that says where to get it, without its line break
  QString address;      // shown indented on its own line
};

struct RuntimeBox {
  QString caption;
  QString text;
};

// The box of a failed check: caption "Tolvi Tolvi 启动失败", the text pieces in their order,
// the missing names joined by ", ".
RuntimeBox runtimeMissingBox(const QStringList& missing, const RuntimePackage& package);

// The Microsoft runtime of a Windows build (its three libraries) and Qt's modules here.
RuntimePackage windowsRuntimePackage();
RuntimePackage qtRuntimePackage(const QStringList& missingModules);

// The modules the root page imports, and Qt WebEngine's when the build carries it.
QStringList runtimeRequirements(bool withWebEngine);

// The distribution package that holds a QML module ("QtQuick.Controls" →
// "qml6-module-qtquick-controls").
QString qmlModulePackage(const QString& module);

// Where QML modules are looked for, as the engine has them: the program's folder (once the
// application object exists), QML_IMPORT_PATH and QML2_IMPORT_PATH (":"-separated), then Qt's
// own QML folder.
QStringList qmlImportPaths();

// The modules of `modules` that are not installed, in order. A module is installed when an
// import path holds its "qmldir" together with every plugin library that file requires (an
// optional plugin's types are in a linked library already); a copy whose plugin is gone gives
// way to the next path's, as in the engine. Nothing is loaded: the check costs a few file
// look-ups, not a QML engine.
QStringList missingQmlModules(const QStringList& modules, const QStringList& importPaths);

}  // namespace vusk::runner
