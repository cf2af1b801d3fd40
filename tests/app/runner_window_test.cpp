#include <gtest/gtest.h>

#include <QColor>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTimer>

#include "app_entry.h"
#include "shell/boot/root_view.h"
#include "support/qml_load.h"

// The runner's event loop ends with code 0 when the root window closes.
TEST(RunnerWindow, ClosingTheRootWindowEndsTheApplication) {
  QQmlEngine engine;
  vusk::shell::RootAppState state;
  const auto colors = vusk::shell::bootSplashColors(std::nullopt);
  QVariantList stops;
  for (const QString& s : colors.gradient) stops << s;
  auto loaded = vusk::test::loadQml(engine, vusk::appRootUrl(),
                                    {{"bootState", QVariant::fromValue<QObject*>(&state)},
                                     {"gradientColors", stops},
                                     {"foregroundColor", QColor(colors.foreground)},
                                     {"showGlow", colors.glow}});
  ASSERT_TRUE(loaded.object) << loaded.problems.join(u'\n').toStdString();
  auto* window = qobject_cast<QQuickWindow*>(loaded.object.get());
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
