/*
 * Checks that the client module uses the shell's root view and that this view loads without QML
 * warnings when given the start-up's inputs.
 */
#include <gtest/gtest.h>

#include <QColor>

#include "app_entry.h"
#include "shell/boot/root_view.h"
#include "support/qml_load.h"

namespace {

// The root view's inputs as the start-up gives them, without a build brand colour.
QVariantMap rootInputs(QObject* state) {
  const auto colors = vusk::shell::bootSplashColors(std::nullopt);
  QVariantList stops;
  for (const QString& s : colors.gradient) stops << s;
  return {{"bootState", QVariant::fromValue(state)},
          {"gradientColors", stops},
          {"foregroundColor", QColor(colors.foreground)},
          {"showGlow", colors.glow}};
}

TEST(RootPage, TheClientsRootIsTheShellsRootView) {
  EXPECT_EQ(vusk::appRootUrl(), vusk::shell::rootAppUrl());
}

TEST(RootPage, LoadsWithoutQmlWarnings) {
  // The inputs carry a plain pointer to this object, so it has to live until the load check
  // returns.
  vusk::shell::RootAppState state;
  vusk::test::expectQmlLoadsClean(vusk::appRootUrl(), rootInputs(&state));
}

}  // namespace
