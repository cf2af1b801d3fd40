/*
 * Tries two repairs of the data folder on real files in a temporary root: putting back a backup
 * that lies beside the folder, and giving entries of another user to the running one. Both answer
 * with a short status text, which the cases compare together with what is then on disk. The owner
 * walk stops at a fixed number of paths and counts the data folder itself, so the folder sizes
 * here are chosen just around that limit.
 */
#include "shell/boot/data_folder_repair.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/temp_root.h"

namespace vusk::shell {
namespace {

namespace fs = std::filesystem;

// Makes missing parent folders and replaces the content of an existing file.
void writeRepairFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// A file that cannot be opened reads as empty text, so a missing file fails the comparison instead
// of throwing.
std::string readFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

QString q(const fs::path& path) { return QString::fromStdString(path.string()); }

// Fills a folder with `count` entries below it: files spread over sub-folders (which count).
void fillEntries(const fs::path& folder, int count) {
  // A sub-folder counts as one entry and holds at most 99 files, so each full one makes 100. 5100
  // gives 51 full sub-folders; 4999 gives 49 full ones and a last one with 98 files. The outer
  // folder is not in the count.
  int made = 0;
  for (int dir = 0; made < count; ++dir) {
    const fs::path sub = folder / ("d" + std::to_string(dir));
    fs::create_directories(sub);
    ++made;
    for (int i = 0; i < 99 && made < count; ++i, ++made)
      std::ofstream(sub / ("f" + std::to_string(i)));
  }
}

class DataFolderRepairTest : public test::TempDirFixture {
 protected:
  fs::path support() const { return tempPath("AppData/Vusk"); }
  fs::path backup() const { return tempPath("AppData/.Vusk.upgrade-backup"); }
};

TEST_F(DataFolderRepairTest, TheBackupIsTheDottedSiblingOfTheFolder) {
  EXPECT_EQ(upgradeBackupDir(QStringLiteral("/data/AppData/Vusk")),
            fs::path("/data/AppData/.Vusk.upgrade-backup"));
  // Trailing separators, a backslash included, are cut off before the name is taken; otherwise the
  // last path part would be empty or keep the backslash.
  EXPECT_EQ(upgradeBackupDir(QStringLiteral("/data/AppData/Vusk//")),
            fs::path("/data/AppData/.Vusk.upgrade-backup"));
  EXPECT_EQ(upgradeBackupDir(QStringLiteral("/data/AppData/Vusk\\")),
            fs::path("/data/AppData/.Vusk.upgrade-backup"));
}

TEST_F(DataFolderRepairTest, NoBackupChangesNothing) {
  writeRepairFile(support() / "config.yaml", "mine");
  EXPECT_EQ(restoreUpgradeBackup(q(support())), QStringLiteral("none"));
  EXPECT_EQ(readFile(support() / "config.yaml"), "mine");
}

TEST_F(DataFolderRepairTest, AFullCopyRestoresTheBackupAndRemovesIt) {
  writeRepairFile(support() / "config.yaml", "after the failed upgrade");
  writeRepairFile(support() / "only-here.txt", "stays");
  writeRepairFile(backup() / "config.yaml", "before the upgrade");
  writeRepairFile(backup() / "profiles/a.yaml", "profile a");
  writeRepairFile(tempPath("outside/secret.txt"), "not copied");
  // Both links lead out of the backup. They must be left out of the copy without making the
  // restore fail.
  fs::create_directory_symlink(tempPath("outside"), backup() / "linked-folder");
  fs::create_symlink(tempPath("outside/secret.txt"), backup() / "linked-file");

  EXPECT_EQ(restoreUpgradeBackup(q(support())), QStringLiteral("restored"));
  EXPECT_FALSE(fs::exists(backup()));
  EXPECT_EQ(readFile(support() / "config.yaml"), "before the upgrade");
  EXPECT_EQ(readFile(support() / "profiles/a.yaml"), "profile a");
  // The restore writes over files of the same name but does not clear the folder first, so a file
  // the backup lacks survives.
  EXPECT_EQ(readFile(support() / "only-here.txt"), "stays");
  // symlink_status() looks at the link itself, so even a copied link with a missing target would
  // be noticed.
  EXPECT_FALSE(fs::exists(fs::symlink_status(support() / "linked-folder")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(support() / "linked-file")));
}

TEST_F(DataFolderRepairTest, ABrokenCopyIsReportedAndTheBackupStays) {
  writeRepairFile(backup() / "a.txt", "first");
  writeRepairFile(backup() / "profiles", "a file where the support folder has a folder");
  // A filled folder stands where the backup has a plain file of the same name, so this entry
  // cannot be copied. The backup must outlive such a failure, being the only full copy of the
  // earlier state.
  fs::create_directories(support() / "profiles");
  writeRepairFile(support() / "profiles/keep.yaml", "kept");

  EXPECT_EQ(restoreUpgradeBackup(q(support())), QStringLiteral("failed"));
  EXPECT_TRUE(fs::exists(backup() / "profiles"));
  EXPECT_EQ(readFile(support() / "profiles/keep.yaml"), "kept");
}

TEST_F(DataFolderRepairTest, AFolderOwnedByTheUserIsOk) {
  writeRepairFile(support() / "a.txt", "a");
  writeRepairFile(support() / "sub/b.txt", "b");
  const OwnerFixer fixer;
  // Four paths: the folder itself, a.txt, sub and sub/b.txt. The other fields are fixed, failed
  // and truncated.
  EXPECT_EQ(walkAndFixOwner(support(), fixer), (OwnerFixResult{4, 0, 0, false}));
  EXPECT_EQ(fixDataFolderOwner(q(support())), QStringLiteral("ok"));
}

TEST_F(DataFolderRepairTest, TheWalkStopsAtFiveThousandPaths) {
  // With the folder itself there are 5101 paths, more than the walk's limit.
  fillEntries(support(), 5100);
  const OwnerFixer fixer;
  const OwnerFixResult result = walkAndFixOwner(support(), fixer);
  EXPECT_EQ(result.scanned, kOwnerFixEntryLimit);
  EXPECT_TRUE(result.truncated);
  EXPECT_EQ(ownerFixSummary(result), QStringLiteral("ok,truncated"));
}

TEST_F(DataFolderRepairTest, FourThousandNineHundredNinetyNineEntriesAreAllExamined) {
  // 4999 entries and the folder make exactly 5000. Reaching the limit is not truncation; only a
  // path left over is.
  fillEntries(support(), 4999);
  const OwnerFixer fixer;
  EXPECT_EQ(walkAndFixOwner(support(), fixer), (OwnerFixResult{5000, 0, 0, false}));
}

TEST_F(DataFolderRepairTest, LinksAreNeitherFollowedNorCounted) {
  writeRepairFile(support() / "a.txt", "a");
  fillEntries(tempPath("elsewhere"), 50);
  fs::create_directory_symlink(tempPath("elsewhere"), support() / "linked");
  fs::create_symlink(support() / "a.txt", support() / "a-link");
  const OwnerFixer fixer;
  // The folder and a.txt. Neither the two links nor the fifty entries behind one of them add to
  // the count.
  EXPECT_EQ(walkAndFixOwner(support(), fixer).scanned, 2);
}

TEST_F(DataFolderRepairTest, ALinkedOrMissingDataFolderIsSkipped) {
  fillEntries(tempPath("real"), 10);
  // Only the parent is created, because the data folder's own path has to be the link.
  fs::create_directories(support().parent_path());
  fs::create_directory_symlink(tempPath("real"), support());
  EXPECT_EQ(fixDataFolderOwner(q(support())), QStringLiteral("skipped"));
  EXPECT_EQ(fixDataFolderOwner(q(tempPath("missing"))), QStringLiteral("skipped"));
}

TEST_F(DataFolderRepairTest, EntriesOfAnotherUserAreGivenToTheUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can hand files to another user";
  const uid_t other = 4321;
  fillEntries(support(), 5100);
  // The iterator does not yield its starting folder, so that one is handed over separately below.
  // A group of -1 leaves the group as it is.
  for (const auto& entry : fs::recursive_directory_iterator(support()))
    ASSERT_EQ(::lchown(entry.path().c_str(), other, static_cast<gid_t>(-1)), 0);
  ASSERT_EQ(::lchown(support().c_str(), other, static_cast<gid_t>(-1)), 0);

  // Every path the walk reached was fixed, the folder among them; 101 of the 5101 remain with the
  // other user.
  EXPECT_EQ(fixDataFolderOwner(q(support())), QStringLiteral("fixed=5000,truncated"));
  struct stat st {};
  ASSERT_EQ(::lstat(support().c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, ::geteuid());
  // The walk visits the same first paths again: they are the user's now.
  EXPECT_EQ(fixDataFolderOwner(q(support())), QStringLiteral("ok,truncated"));
}

TEST(OwnerFixSummary, EveryShape) {
  // Nothing scanned means "skipped", and "ok" needs both counts at zero. Otherwise only the counts
  // above zero are named, with the truncation mark last.
  struct Case {
    OwnerFixResult result;
    const char* text;
  } cases[] = {{{0, 0, 0, false}, "skipped"},
               {{1, 0, 0, false}, "ok"},
               {{5000, 0, 0, true}, "ok,truncated"},
               {{10, 3, 0, false}, "fixed=3"},
               {{10, 0, 2, false}, "failed=2"},
               {{10, 3, 2, false}, "fixed=3,failed=2"},
               {{5000, 5000, 0, true}, "fixed=5000,truncated"},
               {{5000, 0, 7, true}, "failed=7,truncated"}};
  for (const auto& c : cases)
    EXPECT_EQ(ownerFixSummary(c.result), QString::fromLatin1(c.text)) << c.text;
}

}  // namespace
}  // namespace vusk::shell
