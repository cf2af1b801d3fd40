#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// The arguments the process was started with (/proc/<pid>/cmdline), its program first; none
// when it cannot be read.
std::optional<std::vector<std::string>> processArguments(pid_t pid);
std::optional<std::string> processUserSid(pid_t pid);

// The login session of a process, as the kernel and the login manager keep it for the
// process: never anything the process says about itself (its environment, its arguments), so a
// client cannot pick the session it is judged by. First the audit session id
// (/proc/<pid>/sessionid: a login opens it by setting the login uid, the kernel numbers it,
// every child inherits it, and no process can pick its number or join another one); when that
// is unset, the logind session scope the process was placed in (/proc/<pid>/cgroup); for an
// app the desktop started through the user's own service manager (below
// user@<uid>.service), the user's graphical session as logind records it
// (/run/systemd/users/<uid>, "DISPLAY="). A process in none of these is outside every login,
// as the system's services are, and gets session 0, the services' session on Windows; except
// on a machine that keeps no login sessions at all (no logind), where the desktop itself runs
// outside every login: there a process that is not one of the system's services (its cgroup
// outside /system.slice and /init.scope) is on that desktop, session 1 (the first interactive
// session on Windows). None when the process cannot be read (gone, or no such pid). A resolver
// set below replaces all of this (tests).
std::optional<uint32_t> processSessionId(pid_t pid);
void setSessionResolver(std::function<std::optional<uint32_t>(pid_t)> resolver);  // tests

// The session of a desktop on a machine that keeps no login sessions.
inline constexpr uint32_t kDesktopWithoutLoginSession = 1;

// What processSessionId reads of a process and of the machine.
struct LoginFacts {
  std::optional<std::string> sessionIdText;  // /proc/<pid>/sessionid, none when unreadable
  std::optional<std::string> cgroupText;     // /proc/<pid>/cgroup, none when unreadable
  // logind's record of a user (/run/systemd/users/<uid>), none when there is none.
  std::function<std::optional<std::string>(uint32_t uid)> userRecord;
  // logind keeps the machine's login sessions (its seat0 or a session of its own is there).
  bool machineKeepsLogins = true;
};
LoginFacts processLoginFacts(pid_t pid);
// The session the facts give, as processSessionId tells; none when neither file was read.
std::optional<uint32_t> loginSessionOf(const LoginFacts& facts);

// The pieces of processSessionId, given the two files' text (none when unreadable).
// The audit session id: the number, none when unset (4294967295) or not a number.
std::optional<uint32_t> auditSessionFromText(std::string_view text);
// The logind session scope: a line of the unified hierarchy ("0::<path>") or of the v1
// "name=systemd" one whose path is exactly /user.slice/user-<uid>.slice/session-<n>.scope.
// A scope further down does not count: below user@<uid>.service the user may create cgroups
// of any name, "session-<n>.scope" included. None without such a line, or when n is no number.
std::optional<uint32_t> sessionScopeFromCgroup(std::string_view text);
// The uid of the user service manager whose tree the process runs in (a path that begins with
// /user.slice/user-<uid>.slice/user@<uid>.service), none outside such a tree.
std::optional<uint32_t> userManagerFromCgroup(std::string_view text);
// Whether the process is one of the system's services: its path is /init.scope or lies in
// /system.slice.
bool systemServiceFromCgroup(std::string_view text);
// The number of the graphical session in logind's record of a user ("DISPLAY=<n>"), none when
// the record names none or a session that is no number.
std::optional<uint32_t> displaySessionFromUserRecord(std::string_view text);
// The audit session when set, else the session scope, else 0; none when neither file was read.
std::optional<uint32_t> loginSessionFrom(const std::optional<std::string>& sessionIdText,
                                         const std::optional<std::string>& cgroupText);

// Whether this process runs elevated (effective uid 0).
bool isElevated();
// Whether this process was spawned by the service manager emulation (it carries the
// service's control environment). The dispatcher checks the rest.
bool startedByServiceManager();

}  // namespace vusk::platform
