#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdlib>

#include "support/process_root.h"

int main(int argc, char** argv) {
  const vusk::test::ProcessRoot folders;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
