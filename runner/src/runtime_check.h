#pragma once

// What the client loads at run time and the box that names what is missing.

#include <QString>
#include <QStringList>

class QQmlEngine;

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

// The modules of `modules` that do not load in `engine` (its import paths count), in order.
QStringList missingQmlModules(QQmlEngine& engine, const QStringList& modules);

}  // namespace vusk::runner
