#include <QGuiApplication>
#include <QQmlApplicationEngine>

#include "app_entry.h"

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  QGuiApplication::setApplicationName(QStringLiteral("Vusk"));
  vusk::installAppServices();

  QQmlApplicationEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/"));
  QObject::connect(
      &engine, &QQmlApplicationEngine::objectCreationFailed, &application,
      [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
  engine.load(vusk::appRootUrl());
  if (engine.rootObjects().isEmpty()) return 1;
  return application.exec();
}
