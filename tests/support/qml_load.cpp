#include "support/qml_load.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlError>
#include <mutex>

namespace vusk::test {
namespace {
std::mutex gMutex;
QStringList* gSink = nullptr;
QtMessageHandler gPrevious = nullptr;

void collect(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
  {
    std::lock_guard lock(gMutex);
    if (gSink && type != QtDebugMsg && type != QtInfoMsg) gSink->append(msg);
  }
  if (gPrevious) gPrevious(type, ctx, msg);
}
}  // namespace

QmlLoadResult loadQml(QQmlEngine& engine, const QUrl& url, const QVariantMap& initial) {
  // As in the app: its QML modules are resources under their URI.
  if (!engine.importPathList().contains(QStringLiteral("qrc:/")))
    engine.addImportPath(QStringLiteral("qrc:/"));
  QmlLoadResult result;
  QStringList seen;
  {
    std::lock_guard lock(gMutex);
    gSink = &seen;
  }
  gPrevious = qInstallMessageHandler(collect);
  auto conn = QObject::connect(&engine, &QQmlEngine::warnings, [&seen](const QList<QQmlError>& w) {
    for (const auto& e : w) seen.append(e.toString());
  });
  engine.setOutputWarningsToStandardError(false);
  {
    QQmlComponent component(&engine, url);
    if (component.isError()) {
      for (const auto& e : component.errors()) seen.append(e.toString());
    } else {
      result.object.reset(component.createWithInitialProperties(initial));
      if (!result.object) {
        for (const auto& e : component.errors()) seen.append(e.toString());
        if (component.errors().isEmpty()) seen.append("component created no object");
      }
    }
    QCoreApplication::processEvents();
  }
  QObject::disconnect(conn);
  qInstallMessageHandler(gPrevious);
  {
    std::lock_guard lock(gMutex);
    gSink = nullptr;
  }
  result.problems = seen;
  return result;
}

void expectQmlLoadsClean(const QUrl& url, const QVariantMap& initial) {
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/"));
  auto r = loadQml(engine, url, initial);
  EXPECT_TRUE(r.object) << "page did not load: " << url.toString().toStdString();
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join("\n").toStdString();
}

}  // namespace vusk::test
