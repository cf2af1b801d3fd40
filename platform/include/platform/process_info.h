#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vusk::platform {

// Facts about processes and users, in the shapes the Windows callers compare.

// The user of a uid as a SID-shaped text: "S-1-5-21-0-0-0-<uid>" for every uid, root
// included, so the client's S-1-5-21 patterns accept it. Service-owned files show the owners
// "S-1-5-18" (SYSTEM) and "S-1-5-32-544" (Administrators); both map back to uid 0.
std::string sidForUid(uint32_t uid);
std::optional<uint32_t> uidForSid(std::string_view sid);  // case-insensitive; none when foreign
std::string currentUserSid();                             // of the effective uid

// The credentials of the other end of a local socket (SO_PEERCRED).
struct PeerCredentials {
  pid_t pid = 0;
  uint32_t uid = 0;
  uint32_t gid = 0;
  bool operator==(const PeerCredentials&) const = default;
};
std::optional<PeerCredentials> socketPeerCredentials(int fd);

// The identity of a file on disk (device and inode): two paths name the same file when
// both are equal, so a hard link matches and a byte-identical copy does not.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> fileIdentity(const std::filesystem::path& path);  // follows links

std::optional<std::filesystem::path> processImagePath(pid_t pid);  // /proc/<pid>/exe
std::optional<FileIdentity> processImageIdentity(pid_t pid);       // stat of /proc/<pid>/exe
std::optional<uint32_t> processUserId(pid_t pid);                  // effective uid
std::optional<std::string> processUserSid(pid_t pid);

// The login session of a process. Order: the resolver set below, the process's
// VUSK_SESSION_ID environment entry (the service manager emulation gives its services 0),
// a logind "session-<n>.scope" cgroup, else the default session (1 unless changed).
// Session 0 is only the service manager's own.
std::optional<uint32_t> processSessionId(pid_t pid);
void setSessionResolver(std::function<std::optional<uint32_t>(pid_t)> resolver);  // tests
void setDefaultSessionId(uint32_t session);

// Whether this process runs elevated (effective uid 0).
bool isElevated();
// Whether this process was spawned by the service manager emulation (it carries the
// service's control environment). The dispatcher checks the rest.
bool startedByServiceManager();

}  // namespace vusk::platform
