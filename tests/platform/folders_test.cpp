/*
 * Checks that the platform folders exist as direct children of one root inside the test's
 * temporary folder, and that asking for a user folder is enough to create it with private
 * permissions.
 */
#include "platform/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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

TEST_F(Folders, UserFoldersArePrivateFromTheStart) {
  struct stat st {};
  // Mode 0700 is expected right after the call, with no separate tightening step.
  for (const auto& dir : {applicationSupportDir(), temporaryDir()}) {
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << dir;
  }
}

}  // namespace
}  // namespace vusk::platform
