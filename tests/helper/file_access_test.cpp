#include "service/windows/file_access.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "helper_fixture.h"
#include "platform/folders.h"

namespace vusk::helper {
namespace {

namespace fs = std::filesystem;
using platform::AceEntry;
using platform::FileSecurity;
using test::HelperFixture;

constexpr std::uint8_t kAllow = platform::kAccessAllowedAceType;
constexpr std::uint8_t kDeny = platform::kAccessDeniedAceType;
constexpr std::uint8_t kInheritOnly = platform::kInheritOnlyAce;
const std::string kUser = "S-1-5-21-1-2-3";

AceEntry allow(const std::string& sid, std::uint32_t mask, std::uint8_t flags = 0) {
  return AceEntry{sid, mask, kAllow, flags};
}
AceEntry other(std::uint8_t type, std::uint8_t flags = 0) {
  return AceEntry{std::nullopt, 0, type, flags};
}

struct AccessCase {
  const char* name;
  FileSecurity security;
  bool expected;
};

TEST(IsOwnerOrFullAccess, EdgeCaseTable) {
  const std::string admins(platform::kAdministratorsSid);
  const AccessCase cases[] = {
      {"owner", {kUser, {}}, true},
      {"owner in other case", {"s-1-5-21-1-2-3", {}}, true},
      {"no list, not owner", {admins, {}}, false},
      {"full access entry", {admins, {allow(kUser, platform::kFileAllAccess)}}, true},
      {"generic all", {admins, {allow(kUser, platform::kGenericAll)}}, true},
      {"sid case ignored", {admins, {allow("s-1-5-21-1-2-3", platform::kFileAllAccess)}}, true},
      {"read only", {admins, {allow(kUser, platform::kFileGenericRead)}}, false},
      {"almost full", {admins, {allow(kUser, platform::kFileAllAccess & ~1u)}}, false},
      {"someone else full", {admins, {allow("S-1-5-21-9-9-9", platform::kFileAllAccess)}}, false},
      {"deny after match", {admins, {allow(kUser, platform::kFileAllAccess), other(kDeny)}}, false},
      {"deny before match",
       {admins, {other(kDeny), allow(kUser, platform::kFileAllAccess)}},
       false},
      {"inherit-only deny ignored",
       {admins, {other(kDeny, kInheritOnly), allow(kUser, platform::kFileAllAccess)}},
       true},
      {"inherit-only allow ignored",
       {admins, {allow(kUser, platform::kFileAllAccess, kInheritOnly)}},
       false},
      {"unreadable entry", {admins, {allow(kUser, platform::kFileAllAccess), other(255)}}, false},
      {"owner wins over deny", {kUser, {other(kDeny)}}, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isOwnerOrFullAccess(c.security, kUser), c.expected) << c.name;
}

class FileAccess : public HelperFixture {};

TEST_F(FileAccess, RunDirectoryFromServiceName) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {{"h", "--service-name", "  VuskHelper  "}, "VuskHelper"},
      {{"h", "--service-name", "a.b"}, std::nullopt},
      {{"h", "--service-name", "a/b"}, std::nullopt},
      {{"h", "--service-name", "a\\b"}, std::nullopt},
      {{"h", "--service-name", "c:"}, std::nullopt},
      {{"h", "--service-name", " "}, std::nullopt},
      {{"h"}, std::nullopt},
  };
  // The variable is a user's to set in a console start; it must not move the folder.
  ::setenv("ProgramData", tempPath("attacker").c_str(), 1);
  for (const auto& c : cases) {
    setProcessArguments(c.args);
    const auto r = helperRunDirectory();
    if (c.name) {
      ASSERT_TRUE(r.ok()) << r.error();
      EXPECT_EQ(r.value(), platform::programDataDir() / *c.name / "run");
    } else {
      EXPECT_EQ(r.error(), "no valid --service-name");
    }
  }
  ::unsetenv("ProgramData");
}

TEST_F(FileAccess, PrepareCreatesSecuredFolders) {
  setProcessArguments({"h", "--service-name", "Svc"});
  const auto run = helperRunDirectory().value();
  ASSERT_FALSE(fs::exists(run.parent_path()));
  ASSERT_EQ(prepareRunDirectory(run), std::nullopt);
  for (const auto& dir : {run.parent_path(), run, run / "providers"}) {
    struct stat st {};
    ASSERT_EQ(::lstat(dir.c_str(), &st), 0) << dir;
    EXPECT_EQ(st.st_mode & 07777, 0700u) << dir;
    EXPECT_EQ(st.st_uid, ::geteuid()) << dir;
  }
  // A second launch re-secures a loosened run folder.
  ::chmod(run.c_str(), 0777);
  ASSERT_EQ(prepareRunDirectory(run), std::nullopt);
  struct stat st {};
  ::lstat(run.c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(FileAccess, DataFolderOfAUserIsRefusedAndNothingIsCreated) {
  if (!isRoot()) GTEST_SKIP() << "needs root to give the folder to another user";
  setProcessArguments({"h", "--service-name", "Svc"});
  const auto run = helperRunDirectory().value();
  fs::create_directories(run.parent_path());
  test::chownTo(run.parent_path(), test::kUserUid);
  EXPECT_EQ(prepareRunDirectory(run),
            run.parent_path().string() + " is not owned by SYSTEM / Administrators");
  EXPECT_FALSE(fs::exists(run));
}

TEST_F(FileAccess, DataFolderAndRunFolderShapes) {
  setProcessArguments({"h", "--service-name", "Svc"});
  const auto run = helperRunDirectory().value();
  const auto data = run.parent_path();
  // A data folder that is a link.
  fs::create_directories(tempPath("real"));
  fs::create_symlink(tempPath("real"), data);
  EXPECT_EQ(prepareRunDirectory(run), data.string() + " is not a plain directory");
  EXPECT_FALSE(fs::exists(tempPath("real/run")));
  fs::remove(data);
  // A run folder that is a file.
  fs::create_directories(data);
  test::writeFile(run, "x");
  EXPECT_EQ(prepareRunDirectory(run), run.string() + " exists and is not a plain directory");
  EXPECT_EQ(prepareRunDirectory(fs::path("run")), std::string("run dir has no parent"));
}

TEST_F(FileAccess, ReadOwnedFileLimitsAndOwner) {
  const auto file = tempPath("home/a.yaml");
  test::writeFile(file, std::string(10, 'x'));
  const std::string mine = platform::fileOwnerSidForUid(::geteuid());
  EXPECT_EQ(readOwnedFile(file, mine, 10).value(), std::string(10, 'x'));
  EXPECT_EQ(readOwnedFile(file, mine, 9).error(), file.string() + " is too large");
  EXPECT_EQ(readOwnedFile(file, test::userSid(), 100).error(),
            file.string() + " does not belong to the registered user (owner " + mine + ")");
  EXPECT_EQ(readOwnedFile(tempPath("home"), mine, 100).error(),
            tempPath("home").string() + " is not a regular file");
  const auto link = tempPath("home/link.yaml");
  fs::create_symlink(file, link);
  EXPECT_EQ(readOwnedFile(link, mine, 100).error(), link.string() + " is not a regular file");
  EXPECT_EQ(
      readOwnedFile(tempPath("home/none"), mine, 100).error(),
      tempPath("home/none").string() + ": The system cannot find the file specified. (os error 2)");
}

TEST_F(FileAccess, ReadOwnedFileOfTheRegisteredUser) {
  if (!isRoot()) GTEST_SKIP() << "needs root to give the file to another user";
  const auto file = tempPath("home/a.yaml");
  test::writeFile(file, "abc");
  test::chownTo(file, test::kUserUid);
  EXPECT_EQ(readOwnedFile(file, test::userSid(), 3).value(), "abc");
  EXPECT_FALSE(readOwnedFile(file, platform::sidForUid(test::kOtherUid), 3).ok());
}

TEST_F(FileAccess, AtomicWriteTwiceLeavesNoTemporaryFile) {
  const auto dir = tempPath("run");
  fs::create_directories(dir);
  EXPECT_EQ(temporaryPathFor(dir / "config.json"), dir / "config.tmp");
  EXPECT_EQ(temporaryPathFor(dir / "proxy-1"), dir / "proxy-1.tmp");
  ASSERT_EQ(writeRunFileAtomically(dir / "config.json", "one"), std::nullopt);
  ASSERT_EQ(writeRunFileAtomically(dir / "config.json", "two"), std::nullopt);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"config.json"});
  EXPECT_EQ(test::readFile(dir / "config.json"), "two");
  // A leftover of an earlier failed write is replaced, not appended to.
  test::writeFile(dir / "config.tmp", "stale-and-longer");
  ASSERT_EQ(writeRunFileAtomically(dir / "config.json", "3"), std::nullopt);
  EXPECT_EQ(test::readFile(dir / "config.json"), "3");
  EXPECT_FALSE(fs::exists(dir / "config.tmp"));
  // A missing folder: the temporary file cannot be created.
  EXPECT_EQ(writeRunFileAtomically(dir / "no" / "x.json", "z"),
            (dir / "no" / "x.tmp").string() +
                ": The system cannot find the file specified. (os error 2)");
}

TEST_F(FileAccess, StreamedCopyRespectsLimitAndLeavesTargetOnFailure) {
  const std::string mine = platform::fileOwnerSidForUid(::geteuid());
  const auto src = tempPath("home/GeoIP.dat");
  const std::string big(300 * 1024, 'g');
  test::writeFile(src, big);
  fs::create_directories(tempPath("run"));
  const auto target = tempPath("run/GeoIP.dat");
  ASSERT_EQ(copyOwnedFile(src, mine, big.size(), target), std::nullopt);
  EXPECT_EQ(test::readFile(target), big);
  test::writeFile(src, big + "!");
  EXPECT_EQ(copyOwnedFile(src, mine, big.size(), target), src.string() + " is too large");
  EXPECT_EQ(test::readFile(target), big);
  EXPECT_FALSE(fs::exists(tempPath("run/GeoIP.tmp")));
}

}  // namespace
}  // namespace vusk::helper
