/*
 * Creates a QML component in an engine while a collector listens, and hands back the object
 * together with the problem texts. Component errors are added by hand, while engine warnings and
 * logged messages arrive through the collector. The expecting variant turns that result into test
 * failures.
 */
#include "support/qml_load.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlError>

#include "support/qml_warnings.h"

namespace vusk::test {

QmlLoadResult loadQml(QQmlEngine& engine, const QUrl& url, const QVariantMap& initial) {
  // As in the app: its QML modules are resources under their URI.
  if (!engine.importPathList().contains(QStringLiteral("qrc:/")))
    engine.addImportPath(QStringLiteral("qrc:/"));
  QmlLoadResult result;
  QmlWarningCollector collector;
  collector.watch(engine);
  {
    QQmlComponent component(&engine, url);
    if (component.isError()) {
      for (const auto& e : component.errors()) collector.add(e.toString());
    } else {
      result.object.reset(component.createWithInitialProperties(initial));
      if (!result.object) {
        for (const auto& e : component.errors()) collector.add(e.toString());
        if (component.errors().isEmpty())
          collector.add(QStringLiteral("component created no object"));
      }
    }
    // Runs while the component and collector still live, so warnings from events posted during
    // creation are in the list read below.
    QCoreApplication::processEvents();
  }
  result.problems = collector.seen();
  return result;
}

void expectQmlLoadsClean(const QUrl& url, const QVariantMap& initial) {
  QQmlEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/"));
  // Declared after the engine, so the loaded object is destroyed before it.
  auto r = loadQml(engine, url, initial);
  EXPECT_TRUE(r.object) << "page did not load: " << url.toString().toStdString();
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join("\n").toStdString();
}

}  // namespace vusk::test
