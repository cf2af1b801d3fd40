#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <memory>

namespace vusk::test {

struct QmlLoadResult {
  std::unique_ptr<QObject> object;
  QStringList problems;  // every QML warning or error seen while loading
};

// Loads the component at `url` into `engine` with the given initial properties and collects
// every QML warning and error (engine warnings and qWarning/qCritical output alike). The
// engine gets the resources' root as an import path, as the app's engine has it.
QmlLoadResult loadQml(QQmlEngine& engine, const QUrl& url, const QVariantMap& initial = {});

// Fails the current test when the page does not load or prints any QML warning.
void expectQmlLoadsClean(const QUrl& url, const QVariantMap& initial = {});

}  // namespace vusk::test
