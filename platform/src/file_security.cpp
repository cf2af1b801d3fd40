/*
 * Presents Linux ownership, mode bits and POSIX ACLs as Windows-style SIDs and access entries, and
 * opens files and prepares directories without following a symbolic link in the last path
 * component. Both readFileSecurity overloads stat the target, then hand securityOf a getter for
 * its attributes; that reads the ACLs and has appendEntries translate them. The opening functions
 * settle on a descriptor early and work through it, so a path swapped meanwhile does not redirect
 * them.
 */
#include "platform/file_security.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace vusk::platform {
namespace fs = std::filesystem;

namespace {

// The gid is appended in decimal: group 100 becomes "S-1-5-21-0-0-1-100".
constexpr std::string_view kGroupSidPrefix = "S-1-5-21-0-0-1-";
constexpr const char* kAccessAclName = "system.posix_acl_access";
constexpr const char* kDefaultAclName = "system.posix_acl_default";

// The on-disk form of a POSIX ACL extended attribute.
constexpr std::uint32_t kAclXattrVersion = 2;
// Tag values as the kernel stores them in the attribute; they must not be renumbered.
constexpr std::uint16_t kAclUserObj = 0x01;
constexpr std::uint16_t kAclUser = 0x02;
constexpr std::uint16_t kAclGroupObj = 0x04;
constexpr std::uint16_t kAclGroup = 0x08;
constexpr std::uint16_t kAclMask = 0x10;
constexpr std::uint16_t kAclOther = 0x20;

// One decoded ACL entry; id matters only for named users and named groups.
struct AclItem {
  std::uint16_t tag = 0;
  std::uint16_t perm = 0;
  std::uint32_t id = 0;
};

std::uint32_t maskForPerm(unsigned perm) {
  const bool r = perm & 4, w = perm & 2, x = perm & 1;
  // Read plus write counts as full access whatever the execute bit says: 6 and 7 give the same
  // mask, while 5 gives read and execute.
  if (r && w) return kFileAllAccess;
  std::uint32_t mask = 0;
  if (r) mask |= kFileGenericRead;
  if (w) mask |= kFileGenericWrite;
  if (x) mask |= kFileGenericExecute;
  return mask;
}

// Parses an ACL attribute value; false when it is malformed.
bool parseAcl(const std::vector<char>& raw, std::vector<AclItem>& items) {
  // A 4-byte version is followed by 8-byte entries, so 28 bytes hold three. Size and version are
  // checked before anything is appended, so a false return leaves items unchanged.
  if (raw.size() < 4 || (raw.size() - 4) % 8 != 0) return false;
  std::uint32_t version = 0;
  std::memcpy(&version, raw.data(), 4);
  if (version != kAclXattrVersion) return false;
  for (size_t off = 4; off < raw.size(); off += 8) {
    AclItem item;
    std::memcpy(&item.tag, raw.data() + off, 2);
    std::memcpy(&item.perm, raw.data() + off + 2, 2);
    std::memcpy(&item.id, raw.data() + off + 4, 4);
    items.push_back(item);
  }
  return true;
}

// Reads one ACL attribute through `get`; an absent attribute (or a file system without ACLs)
// gives an empty list and true.
template <typename Get>
bool readAcl(Get get, std::vector<AclItem>& items, int& error) {
  std::vector<char> raw(256);
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t n = get(raw.data(), raw.size());
    if (n >= 0) {
      raw.resize(static_cast<size_t>(n));
      // A malformed value counts as no ACL, so for the access ACL the caller falls back to the
      // mode bits.
      if (!parseAcl(raw, items)) items.clear();
      return true;
    }
    if (errno == ENODATA || errno == ENOTSUP || errno == EOPNOTSUPP) return true;
    if (errno != ERANGE) {
      error = errno;
      return false;
    }
    // ERANGE means the buffer was too small. The size is asked for and 64 bytes, room for eight
    // entries, are added in case the ACL grows before the next read; after four attempts ERANGE is
    // reported.
    const ssize_t want = get(nullptr, 0);
    if (want < 0) {
      error = errno;
      return false;
    }
    raw.resize(static_cast<size_t>(want) + 64);
  }
  error = ERANGE;
  return false;
}

void appendEntries(const struct stat& st, const std::vector<AclItem>& acl, std::uint8_t flags,
                   std::vector<AceEntry>& out) {
  auto add = [&](std::string sid, unsigned perm) {
    const auto mask = maskForPerm(perm);
    // Only allow entries are produced, so a class without rights is left out. Mode 0640 gives full
    // access for the owner, read for the group and nothing for everyone.
    if (mask == 0) return;
    out.push_back(AceEntry{std::move(sid), mask, kAccessAllowedAceType, flags});
  };
  if (acl.empty()) {
    add(sidForUid(st.st_uid), (st.st_mode >> 6) & 7);
    add(groupSidForGid(st.st_gid), (st.st_mode >> 3) & 7);
    add(std::string(kEveryoneSid), st.st_mode & 7);
    return;
  }
  // Without a mask entry nothing is filtered. With one, it limits named users, the owning group
  // and named groups, but not the owner or others: a named user with 6 under mask 4 ends up with
  // read only.
  unsigned aclMask = 7;
  bool hasMask = false;
  for (const auto& item : acl)
    if (item.tag == kAclMask) {
      aclMask = item.perm & 7;
      hasMask = true;
    }
  // Fixes the output order, whatever order the attribute stores.
  const auto order = {kAclUserObj, kAclUser, kAclGroupObj, kAclGroup, kAclOther};
  for (const auto tag : order) {
    for (const auto& item : acl) {
      if (item.tag != tag) continue;
      const unsigned perm = item.perm & 7;
      switch (tag) {
        case kAclUserObj:
          add(sidForUid(st.st_uid), perm);
          break;
        case kAclUser:
          add(sidForUid(item.id), perm & aclMask);
          break;
        case kAclGroupObj:
          add(groupSidForGid(st.st_gid), hasMask ? (perm & aclMask) : perm);
          break;
        case kAclGroup:
          add(groupSidForGid(item.id), perm & aclMask);
          break;
        default:
          add(std::string(kEveryoneSid), perm);
          break;
      }
    }
  }
}

template <typename GetAttr>
Result<FileSecurity> securityOf(const struct stat& st, GetAttr getAttr) {
  int error = 0;
  std::vector<AclItem> access;
  // Links carry no ACL on Linux, so their entries come from the mode bits alone.
  if (!S_ISLNK(st.st_mode)) {
    if (!readAcl([&](void* buf, size_t n) { return getAttr(kAccessAclName, buf, n); }, access,
                 error))
      return Status::fromErrno(error);
  }
  FileSecurity sec;
  sec.owner = fileOwnerSidForUid(st.st_uid);
  appendEntries(st, access, 0, sec.entries);
  if (S_ISDIR(st.st_mode)) {
    std::vector<AclItem> inherited;
    if (!readAcl([&](void* buf, size_t n) { return getAttr(kDefaultAclName, buf, n); }, inherited,
                 error))
      return Status::fromErrno(error);
    // The default ACL describes what new children receive, so its entries are inherit-only and
    // grant nothing on the directory itself.
    if (!inherited.empty())
      appendEntries(st, inherited, kObjectInheritAce | kContainerInheritAce | kInheritOnlyAce,
                    sec.entries);
  }
  return sec;
}

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

FileKind kindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::Regular;
  if (S_ISDIR(mode)) return FileKind::Directory;
  if (S_ISLNK(mode)) return FileKind::Link;
  return FileKind::Other;
}

}  // namespace

std::string groupSidForGid(gid_t gid) { return std::string(kGroupSidPrefix) + std::to_string(gid); }

// Root appears as the local system SID when it owns a file, whereas access entries go through
// sidForUid even for uid 0.
std::string fileOwnerSidForUid(uid_t uid) {
  return uid == 0 ? std::string(kLocalSystemSid) : sidForUid(uid);
}

bool isServiceOwnerSid(std::string_view sid) {
  return sid == kLocalSystemSid || sid == kAdministratorsSid;
}

Result<FileSecurity> readFileSecurity(const fs::path& path) {
  struct stat st {};
  // lstat is paired with lgetxattr so that both look at a link itself, not its target.
  if (::lstat(path.c_str(), &st) != 0) return Status::fromErrno(errno);
  return securityOf(st, [&](const char* name, void* buf, size_t n) {
    return ::lgetxattr(path.c_str(), name, buf, n);
  });
}

Result<FileSecurity> readFileSecurity(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Status::fromErrno(errno);
  return securityOf(
      st, [&](const char* name, void* buf, size_t n) { return ::fgetxattr(fd, name, buf, n); });
}

std::optional<std::string> fileOwnerSid(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return fileOwnerSidForUid(st.st_uid);
}

Status setFileOwner(const fs::path& path, std::string_view sid) {
  const auto uid = uidForSid(sid);
  if (!uid) return Status::error(win32::kInvalidParameter);
  // A gid of -1 leaves the group as it is, and lchown changes a link rather than its target.
  if (::lchown(path.c_str(), *uid, static_cast<gid_t>(-1)) != 0) return Status::fromErrno(errno);
  return Status::success();
}

NoFollowFile::~NoFollowFile() { closeFd(fd_); }

NoFollowFile::NoFollowFile(NoFollowFile&& other) noexcept
    : fd_(other.fd_), kind_(other.kind_), size_(other.size_), st_(other.st_) {
  // The source gives up the descriptor, so its destructor does not close one that now belongs
  // here.
  other.fd_ = -1;
}

NoFollowFile& NoFollowFile::operator=(NoFollowFile&& other) noexcept {
  if (this != &other) {
    closeFd(fd_);
    fd_ = other.fd_;
    kind_ = other.kind_;
    size_ = other.size_;
    st_ = other.st_;
    other.fd_ = -1;
  }
  return *this;
}

Status openNoFollow(const fs::path& path, NoFollowFile& out) {
  // Drops whatever out held before. Failures after the probe's fstat leave kind, size and stat
  // filled in but no descriptor.
  out = NoFollowFile();
  // O_PATH looks at the entry without opening what it is (a FIFO or device is never opened).
  int probe = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (probe < 0) return Status::fromErrno(errno);
  struct stat st {};
  if (::fstat(probe, &st) != 0) {
    // errno is saved because the close may overwrite it.
    const int err = errno;
    closeFd(probe);
    return Status::fromErrno(err);
  }
  out.kind_ = kindOf(st.st_mode);
  out.st_ = st;
  out.size_ = static_cast<std::uint64_t>(st.st_size);
  // Links, directories and special files count as success, but only regular files get a
  // descriptor, so callers must check the kind before reading.
  if (out.kind_ != FileKind::Regular) {
    closeFd(probe);
    return Status::success();
  }
  // Reopen the very inode the probe holds, for reading.
  const std::string self = "/proc/self/fd/" + std::to_string(probe);
  const int fd = ::open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  const int err = errno;
  closeFd(probe);
  if (fd < 0) return Status::fromErrno(err);
  struct stat again {};
  if (::fstat(fd, &again) != 0 || again.st_dev != st.st_dev || again.st_ino != st.st_ino) {
    ::close(fd);
    return Status::fromErrno(EIO);
  }
  out.fd_ = fd;
  return Status::success();
}

SecureDirResult ensureSecureDirectory(const fs::path& dir) {
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) {
    if (::mkdir(dir.c_str(), 0700) != 0)
      return {SecureDirStatus::CreateFailed, Status::fromErrno(errno)};
  } else if (!S_ISDIR(st.st_mode)) {
    return {SecureDirStatus::NotPlainDirectory, {}};
  }
  // The entry may have changed since lstat, so the open itself refuses links and non-directories.
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP || errno == ENOTDIR) return {SecureDirStatus::NotPlainDirectory, {}};
    return {SecureDirStatus::SetAclFailed, Status::fromErrno(errno)};
  }
  SecureDirResult result;
  auto fail = [&](int err) {
    // Only the first failure is kept; the later steps still run.
    if (result.status == SecureDirStatus::Ok)
      result = {SecureDirStatus::SetAclFailed, Status::fromErrno(err)};
  };
  if (::fstat(fd, &st) != 0) fail(errno);
  const uid_t self = ::geteuid();
  if (result.status == SecureDirStatus::Ok && st.st_uid != self &&
      ::fchown(fd, self, static_cast<gid_t>(-1)) != 0)
    fail(errno);
  // ACLs go before the chmod: while an access ACL has a mask, chmod's group bits set that mask
  // instead of the owning group's entry. An absent attribute or a file system without ACLs is no
  // failure.
  for (const char* name : {kAccessAclName, kDefaultAclName}) {
    if (::fremovexattr(fd, name) != 0 && errno != ENODATA && errno != ENOTSUP &&
        errno != EOPNOTSUPP)
      fail(errno);
  }
  // Sets the exact mode, for an existing directory as well as a new one that the umask may have
  // narrowed.
  if (::fchmod(fd, 0700) != 0) fail(errno);
  ::close(fd);
  return result;
}

}  // namespace vusk::platform
