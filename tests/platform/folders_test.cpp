#include "platform/folders.h"

#include <gtest/gtest.h>

#include "support/temp_root.h"

namespace vusk::platform {
namespace {

class Folders : public test::TempDirFixture {};

TEST_F(Folders, AllLiveUnderThePlatformRoot) {
  const auto root = platformRoot();
  EXPECT_EQ(root, tempPath("platform"));
  for (const auto& dir :
       {applicationSupportDir(), temporaryDir(), downloadsDir(), programDataDir()}) {
    EXPECT_EQ(dir.parent_path(), root);
    EXPECT_TRUE(std::filesystem::is_directory(dir)) << dir;
  }
}

}  // namespace
}  // namespace vusk::platform
