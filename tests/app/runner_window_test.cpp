#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTimer>

#include "app_entry.h"

// The runner's event loop ends with code 0 when its last window closes.
TEST(RunnerWindow, ClosingTheRootWindowEndsTheApplication) {
  QQmlApplicationEngine engine;
  engine.addImportPath(QStringLiteral("qrc:/"));
  engine.load(vusk::appRootUrl());
  ASSERT_EQ(engine.rootObjects().size(), 1);
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
  QSignalSpy closed(qApp, &QGuiApplication::lastWindowClosed);
  QTimer::singleShot(0, window, [window] { window->close(); });
  // A safety net so that a window that does not close fails the test instead of hanging it.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
  guard.start(10000);
  EXPECT_EQ(QGuiApplication::exec(), 0);
  EXPECT_EQ(closed.count(), 1);
}
