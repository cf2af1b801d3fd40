/*
 * Checks how POSIX ownership, mode bits and access ACLs are presented as Windows-style owners and
 * access entries, and how files and directories are opened, created and repaired on that basis.
 * The tests set up real files in a temporary root with system calls, then compare what the
 * platform functions report with what lstat says. Steps that change owners run only as root, and
 * the ACL test is skipped where the file system refuses the attribute. Paths that are symbolic
 * links matter throughout: the link itself is judged or changed, not its target.
 */
#include "platform/file_security.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "support/temp_root.h"

namespace vusk::platform {
namespace {

namespace fs = std::filesystem;

class FileSecurityTest : public test::TempDirFixture {
 protected:
  // Makes missing parent folders first, so a test may name a nested path, and returns the full
  // path for the calls that follow.
  fs::path file(const std::string& name, const std::string& text = "x") {
    const auto p = tempPath(name);
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
    return p;
  }
  static bool isRoot() { return ::geteuid() == 0; }
};

// A POSIX access ACL in its extended-attribute form.
std::string aclValue(
    std::initializer_list<std::tuple<std::uint16_t, std::uint16_t, std::uint32_t>> items) {
  // The value is a four-byte version followed by eight bytes per entry: tag, permissions and id.
  // Six entries, for example, give 4 + 6 * 8 = 52 bytes.
  std::string raw(4, '\0');
  const std::uint32_t version = 2;
  std::memcpy(raw.data(), &version, 4);
  for (const auto& [tag, perm, id] : items) {
    char entry[8];
    std::memcpy(entry, &tag, 2);
    std::memcpy(entry + 2, &perm, 2);
    std::memcpy(entry + 4, &id, 4);
    raw.append(entry, 8);
  }
  return raw;
}

TEST_F(FileSecurityTest, SidMapping) {
  // Uid 0 maps to the SYSTEM account. Other users and groups differ in the number before the last
  // one, so uid 5 and gid 5 get different SIDs.
  EXPECT_EQ(fileOwnerSidForUid(0), "S-1-5-18");
  EXPECT_EQ(fileOwnerSidForUid(1000), "S-1-5-21-0-0-0-1000");
  EXPECT_EQ(groupSidForGid(5), "S-1-5-21-0-0-1-5");
  EXPECT_TRUE(isServiceOwnerSid("S-1-5-18"));
  EXPECT_TRUE(isServiceOwnerSid("S-1-5-32-544"));
  // The user-style SID ending in 0 does not count as a service owner, although uid 0 itself does
  // under its SYSTEM name.
  EXPECT_FALSE(isServiceOwnerSid("S-1-5-21-0-0-0-0"));
}

TEST_F(FileSecurityTest, ModeBitsReadAsEntries) {
  const auto p = file("a");
  // chmod sets the bits exactly, whatever the umask did at creation. In 0640 the owner's 6 reads
  // as full access, the group's 4 as generic read, and the 0 for others yields no entry.
  ASSERT_EQ(::chmod(p.c_str(), 0640), 0);
  struct stat st {};
  ::lstat(p.c_str(), &st);
  const auto sec = readFileSecurity(p);
  ASSERT_TRUE(sec.ok()) << sec.status.message;
  EXPECT_EQ(sec->owner, fileOwnerSidForUid(st.st_uid));
  const std::vector<AceEntry> expected = {
      {sidForUid(st.st_uid), kFileAllAccess, kAccessAllowedAceType, 0},
      {groupSidForGid(st.st_gid), kFileGenericRead, kAccessAllowedAceType, 0},
  };
  EXPECT_EQ(sec->entries, expected);
  // In 0602 the group has no bits and drops out, so the entry for everyone moves up to index 1
  // with generic write.
  ASSERT_EQ(::chmod(p.c_str(), 0602), 0);
  const auto open = readFileSecurity(p);
  ASSERT_EQ(open->entries.size(), 2u);
  EXPECT_EQ(open->entries[1], (AceEntry{std::string(kEveryoneSid), kFileGenericWrite, 0, 0}));
  // Through an open descriptor the same record comes back.
  const int fd = ::open(p.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(readFileSecurity(fd)->entries, open->entries);
  ::close(fd);
  EXPECT_EQ(readFileSecurity(tempPath("missing")).code(), win32::kFileNotFound);
}

TEST_F(FileSecurityTest, AccessAclEntriesAreMasked) {
  const auto p = file("acl");
  // Tags 0x01, 0x02, 0x04, 0x10 and 0x20 are owner, named user, group, mask and others. The mask
  // of 4 cuts the named users to 7 & 4 = 4 and 6 & 4 = 4, while the owner's 6 is not masked. The
  // mask and the empty entry for others produce no entries of their own.
  const auto value = aclValue(
      {{0x01, 6, 0}, {0x02, 7, 1000}, {0x02, 6, 1001}, {0x04, 4, 0}, {0x10, 4, 0}, {0x20, 0, 0}});
  if (::setxattr(p.c_str(), "system.posix_acl_access", value.data(), value.size(), 0) != 0)
    GTEST_SKIP() << "no POSIX ACLs on this file system: " << std::strerror(errno);
  const auto sec = readFileSecurity(p);
  ASSERT_TRUE(sec.ok());
  struct stat st {};
  ::lstat(p.c_str(), &st);
  // The mask limits named users to read: nobody but the owner has full access.
  const std::vector<AceEntry> expected = {
      {sidForUid(st.st_uid), kFileAllAccess, 0, 0},
      {sidForUid(1000), kFileGenericRead, 0, 0},
      {sidForUid(1001), kFileGenericRead, 0, 0},
      {groupSidForGid(st.st_gid), kFileGenericRead, 0, 0},
  };
  EXPECT_EQ(sec->entries, expected);
  // With the mask raised to 6, the named user keeps 6 & 6 = 6, and read plus write is enough to be
  // reported as full access.
  const auto full =
      aclValue({{0x01, 6, 0}, {0x02, 6, 1000}, {0x04, 4, 0}, {0x10, 6, 0}, {0x20, 0, 0}});
  ASSERT_EQ(::setxattr(p.c_str(), "system.posix_acl_access", full.data(), full.size(), 0), 0);
  EXPECT_EQ(readFileSecurity(p)->entries[1], (AceEntry{sidForUid(1000), kFileAllAccess, 0, 0}));
}

TEST_F(FileSecurityTest, NoFollowOpenTellsKinds) {
  const auto p = file("f", "hello");
  // One object serves all the opens below; each successful open replaces the kind, size and
  // descriptor of the one before.
  NoFollowFile f;
  ASSERT_TRUE(openNoFollow(p, f).ok());
  EXPECT_EQ(f.kind(), FileKind::Regular);
  EXPECT_EQ(f.size(), 5u);
  char buf[8] = {};
  EXPECT_EQ(::read(f.fd(), buf, sizeof buf), 5);
  fs::create_symlink(p, tempPath("l"));
  ASSERT_TRUE(openNoFollow(tempPath("l"), f).ok());
  EXPECT_EQ(f.kind(), FileKind::Link);
  // A link is recognised but not opened for reading, so callers have to check the kind before they
  // use the descriptor.
  EXPECT_EQ(f.fd(), -1);
  ASSERT_TRUE(openNoFollow(tempPath(), f).ok());
  EXPECT_EQ(f.kind(), FileKind::Directory);
  // A plain blocking open of a FIFO for reading waits for a writer, and none exists here, so a
  // wrong open mode would hang the test.
  ASSERT_EQ(::mkfifo(tempPath("fifo").c_str(), 0600), 0);
  ASSERT_TRUE(openNoFollow(tempPath("fifo"), f).ok());  // never blocks on the FIFO
  EXPECT_EQ(f.kind(), FileKind::Other);
  EXPECT_EQ(openNoFollow(tempPath("none"), f).code, win32::kFileNotFound);
}

TEST_F(FileSecurityTest, SecureDirectoryCreationAndRepair) {
  const auto d = tempPath("svc");
  ::umask(022);
  ASSERT_EQ(ensureSecureDirectory(d).status, SecureDirStatus::Ok);
  struct stat st {};
  ASSERT_EQ(::lstat(d.c_str(), &st), 0);
  // The umask of 022 alone would have allowed 0755, so the 0700 has to come from the function
  // itself.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(st.st_uid, ::geteuid());
  // Giving a directory away takes root, so other users check only the creation above and the
  // refusals below.
  if (isRoot()) {
    EXPECT_EQ(fileOwnerSid(d), "S-1-5-18");
    // Loosened and given away: the next call takes it back.
    ASSERT_EQ(::chown(d.c_str(), 1000, 0), 0);
    ASSERT_EQ(::chmod(d.c_str(), 0777), 0);
    ASSERT_EQ(ensureSecureDirectory(d).status, SecureDirStatus::Ok);
    ::lstat(d.c_str(), &st);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
  }
  const auto f = file("plain");
  EXPECT_EQ(ensureSecureDirectory(f).status, SecureDirStatus::NotPlainDirectory);
  // The link points to a directory that passes on its own, yet it is refused: accepting it would
  // let the link decide which directory is used.
  fs::create_directory_symlink(d, tempPath("dlink"));
  EXPECT_EQ(ensureSecureDirectory(tempPath("dlink")).status, SecureDirStatus::NotPlainDirectory);
  // Just the last path component is created; a missing parent is an error and carries the
  // underlying code.
  const auto r = ensureSecureDirectory(tempPath("no/parents"));
  EXPECT_EQ(r.status, SecureDirStatus::CreateFailed);
  EXPECT_EQ(r.error.code, win32::kFileNotFound);
}

TEST_F(FileSecurityTest, OwnerRepair) {
  const auto p = file("o");
  // This SID stands for no uid, and it is rejected as a parameter before any change is tried, so
  // the check works without root too.
  EXPECT_EQ(setFileOwner(p, "S-1-5-99").code, win32::kInvalidParameter);
  if (!isRoot()) GTEST_SKIP() << "changing owners needs root";
  // The SID is accepted in lower case and reads back in upper case.
  ASSERT_TRUE(setFileOwner(p, "s-1-5-21-0-0-0-1000").ok());
  EXPECT_EQ(fileOwnerSid(p), "S-1-5-21-0-0-0-1000");
  // A link is changed itself, its target stays.
  fs::create_symlink(p, tempPath("ol"));
  ASSERT_TRUE(setFileOwner(tempPath("ol"), "S-1-5-21-0-0-0-1001").ok());
  EXPECT_EQ(fileOwnerSid(tempPath("ol")), "S-1-5-21-0-0-0-1001");
  EXPECT_EQ(fileOwnerSid(p), "S-1-5-21-0-0-0-1000");
  // The Administrators group also maps to uid 0, so it reads back as SYSTEM: the round trip does
  // not keep which of the two was given.
  ASSERT_TRUE(setFileOwner(p, "S-1-5-32-544").ok());
  EXPECT_EQ(fileOwnerSid(p), "S-1-5-18");
}

}  // namespace
}  // namespace vusk::platform
