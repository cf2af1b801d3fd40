#pragma once

// File ownership and access lists as the Windows side sees them (owner SID, DACL entries),
// mapped onto this machine's POSIX owner, mode bits and access ACLs.
//
// SID texts on this backend:
//   - a user uid maps to "S-1-5-21-0-0-0-<uid>", a group gid to "S-1-5-21-0-0-1-<gid>";
//   - files owned by root are service-owned, so their owner reads as "S-1-5-18" (LocalSystem);
//     "S-1-5-32-544" (Administrators) names root as well; the permission entries name users by
//     their user SID, root's included ("S-1-5-21-0-0-0-0"), so a client that runs as root
//     holds full access to its own root-owned files;
//   - the mode bits for others read as an entry for "S-1-1-0" (Everyone).
// Read and write permission together read as FILE_ALL_ACCESS: whoever may read and replace the
// bytes controls the file's content, which is what the callers ask about.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/process_info.h"

namespace vusk::platform {

inline constexpr std::uint32_t kFileAllAccess = 0x1F01FF;
inline constexpr std::uint32_t kFileGenericRead = 0x120089;
inline constexpr std::uint32_t kFileGenericWrite = 0x120116;
inline constexpr std::uint32_t kFileGenericExecute = 0x1200A0;
inline constexpr std::uint32_t kGenericAll = 0x10000000;

inline constexpr std::uint8_t kAccessAllowedAceType = 0;
inline constexpr std::uint8_t kAccessDeniedAceType = 1;
inline constexpr std::uint8_t kUnreadableAceType = 255;

inline constexpr std::uint8_t kObjectInheritAce = 0x1;
inline constexpr std::uint8_t kContainerInheritAce = 0x2;
inline constexpr std::uint8_t kInheritOnlyAce = 0x8;

inline constexpr std::string_view kLocalSystemSid = "S-1-5-18";
inline constexpr std::string_view kAdministratorsSid = "S-1-5-32-544";
inline constexpr std::string_view kEveryoneSid = "S-1-1-0";

// User SIDs are those of process_info.h (sidForUid, uidForSid: "S-1-5-21-0-0-0-<uid>";
// "S-1-5-18" and "S-1-5-32-544" map back to root).
// "S-1-5-21-0-0-1-<gid>".
std::string groupSidForGid(gid_t gid);
// The SID a file owned by `uid` reports: "S-1-5-18" for root, else sidForUid.
std::string fileOwnerSidForUid(uid_t uid);
// True for "S-1-5-18" and "S-1-5-32-544" (exact text).
bool isServiceOwnerSid(std::string_view sid);

// One entry of an access list, in the shape the Windows DACL reader gives.
struct AceEntry {
  std::optional<std::string> sid;  // present only for allow entries (type 0)
  std::uint32_t accessMask = 0;    // 0 for every type other than allow
  std::uint8_t type = kAccessAllowedAceType;
  std::uint8_t flags = 0;
  bool operator==(const AceEntry&) const = default;
};

struct FileSecurity {
  std::string owner;              // SID text, upper case
  std::vector<AceEntry> entries;  // in list order
  bool operator==(const FileSecurity&) const = default;
};

// The owner and allow entries of a file: the owner entry, named users, the owning group, named
// groups (access ACL entries limited by the ACL mask) and Everyone; entries without any
// permission are left out. Directories add their default ACL entries as inherit-only entries.
// Errors carry the system error code (errno mapped as error.h does).
Result<FileSecurity> readFileSecurity(const std::filesystem::path& path);  // the link itself
Result<FileSecurity> readFileSecurity(int fd);

// The owner SID of a path, not following a link at its end; none when it cannot be read.
std::optional<std::string> fileOwnerSid(const std::filesystem::path& path);
// Gives the path (a link itself, not its target) to the owner the SID names (invalid
// parameter for a SID that names no uid of this machine).
Status setFileOwner(const std::filesystem::path& path, std::string_view sid);

enum class FileKind { Regular, Directory, Link, Other };

// A file opened without following a link at its last component. A link, folder or special
// file is reported by kind and not opened for reading (fd stays -1); a regular file is open
// for reading. Move-only; closes its descriptor.
class NoFollowFile {
 public:
  NoFollowFile() = default;
  ~NoFollowFile();
  NoFollowFile(NoFollowFile&& other) noexcept;
  NoFollowFile& operator=(NoFollowFile&& other) noexcept;
  NoFollowFile(const NoFollowFile&) = delete;
  NoFollowFile& operator=(const NoFollowFile&) = delete;

  int fd() const { return fd_; }
  FileKind kind() const { return kind_; }
  std::uint64_t size() const { return size_; }
  const struct stat& status() const { return st_; }

 private:
  friend Status openNoFollow(const std::filesystem::path& path, NoFollowFile& out);
  int fd_ = -1;
  FileKind kind_ = FileKind::Other;
  std::uint64_t size_ = 0;
  struct stat st_ {};
};

// Opens `path` as above; the error of a failed open.
Status openNoFollow(const std::filesystem::path& path, NoFollowFile& out);

// Creates or re-secures a folder that only the service account may use: a missing folder is
// created (parents are not) with mode 0700 and no inherited ACL; an existing plain folder has
// its mode set to 0700, its extended ACLs removed and, when it belongs to someone else, its
// owner given to this process's user (root for the service). A link or a non-folder is left
// alone and reported.
enum class SecureDirStatus { Ok, CreateFailed, SetAclFailed, NotPlainDirectory };
struct SecureDirResult {
  SecureDirStatus status = SecureDirStatus::Ok;
  Status error;  // the system error of CreateFailed and SetAclFailed
};
SecureDirResult ensureSecureDirectory(const std::filesystem::path& dir);

}  // namespace vusk::platform
