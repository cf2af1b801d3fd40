#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdlib>

#include "support/process_root.h"

int main(int argc, char** argv) {
  const vusk::test::ProcessRoot folders;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  // As the client starts: a page's web view may load the web engine later on, which wants its
  // contexts shared from the application object's start.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
