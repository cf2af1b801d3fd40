/*
 * Redirects the process folders, then runs the GoogleTest tests without Qt.
 */
#include <gtest/gtest.h>

#include "support/process_root.h"

int main(int argc, char** argv) {
  const vusk::test::ProcessRoot folders;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
