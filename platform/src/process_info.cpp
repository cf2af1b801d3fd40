#include "platform/process_info.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/files.h"

namespace vusk::platform {
namespace fs = std::filesystem;

std::string sidForUid(uint32_t uid) { return "S-1-5-21-0-0-0-" + std::to_string(uid); }

std::optional<uint32_t> uidForSid(std::string_view sid) {
  std::string s(sid);
  for (char& c : s)
    if (c == 's') c = 'S';
  if (s == "S-1-5-18" || s == "S-1-5-32-544") return 0u;
  const std::string prefix = "S-1-5-21-0-0-0-";
  if (s.rfind(prefix, 0) != 0) return std::nullopt;
  std::string rest = s.substr(prefix.size());
  if (rest.empty() || rest.size() > 10) return std::nullopt;
  uint64_t v = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<uint32_t>(v);
}

std::string currentUserSid() { return sidForUid(::geteuid()); }

std::optional<PeerCredentials> socketPeerCredentials(int fd) {
  struct ucred cred {};
  socklen_t len = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return std::nullopt;
  return PeerCredentials{cred.pid, cred.uid, cred.gid};
}

std::optional<FileIdentity> fileIdentity(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

std::optional<fs::path> processImagePath(pid_t pid) {
  std::error_code ec;
  auto p = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
  if (ec) return std::nullopt;
  return p;
}

std::optional<FileIdentity> processImageIdentity(pid_t pid) {
  return fileIdentity("/proc/" + std::to_string(pid) + "/exe");
}

std::optional<std::vector<std::string>> processArguments(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::string> out;
  for (std::string arg; std::getline(in, arg, '\0');) out.push_back(arg);
  return out;
}

std::optional<uint32_t> processUserId(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Uid:", 0) == 0) {
      std::istringstream ss(line.substr(4));
      uint32_t real = 0, effective = 0;
      if (ss >> real >> effective) return effective;
    }
  }
  return std::nullopt;
}

std::optional<std::string> processUserSid(pid_t pid) {
  auto uid = processUserId(pid);
  if (!uid) return std::nullopt;
  return sidForUid(*uid);
}

namespace {
std::mutex& resolverMutex() {
  static std::mutex m;
  return m;
}
std::function<std::optional<uint32_t>(pid_t)>& resolverRef() {
  static std::function<std::optional<uint32_t>(pid_t)> r;
  return r;
}

// A whole decimal number of 32 bits, nothing else.
std::optional<uint32_t> parseSessionNumber(std::string_view s) {
  if (s.empty() || s.size() > 10) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<uint32_t>(v);
}

// "<prefix><number><suffix>" -> the number, else none.
std::optional<uint32_t> numberBetween(std::string_view part, std::string_view prefix,
                                      std::string_view suffix) {
  if (part.size() < prefix.size() + suffix.size()) return std::nullopt;
  if (part.substr(0, prefix.size()) != prefix) return std::nullopt;
  if (part.substr(part.size() - suffix.size()) != suffix) return std::nullopt;
  return parseSessionNumber(
      part.substr(prefix.size(), part.size() - prefix.size() - suffix.size()));
}

constexpr uint32_t kAuditSessionUnset = 0xFFFFFFFFu;
}  // namespace

std::optional<uint32_t> auditSessionFromText(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  auto id = parseSessionNumber(text);
  if (!id || *id == kAuditSessionUnset) return std::nullopt;
  return id;
}

namespace {
// Calls `take` with the path of each line of the unified hierarchy or of the v1 "name=systemd"
// one, until it answers true.
template <typename F>
bool anySystemdPath(std::string_view text, F take) {
  while (!text.empty()) {
    const auto eol = text.find('\n');
    const std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    // "<hierarchy id>:<controllers>:<path>"
    const auto first = line.find(':');
    const auto second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const auto controllers = line.substr(first + 1, second - first - 1);
    if (!controllers.empty() && controllers != "name=systemd") continue;
    if (take(line.substr(second + 1))) return true;
  }
  return false;
}

constexpr std::string_view kUserSlice = "/user.slice/";

// "/user.slice/user-<uid>.slice/<rest>": the uid and the rest; none otherwise.
std::optional<std::pair<uint32_t, std::string_view>> userSlicePath(std::string_view path) {
  if (path.substr(0, kUserSlice.size()) != kUserSlice) return std::nullopt;
  path.remove_prefix(kUserSlice.size());
  const auto slash = path.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const auto uid = numberBetween(path.substr(0, slash), "user-", ".slice");
  if (!uid) return std::nullopt;
  return std::pair{*uid, path.substr(slash + 1)};
}
}  // namespace

std::optional<uint32_t> sessionScopeFromCgroup(std::string_view text) {
  std::optional<uint32_t> found;
  anySystemdPath(text, [&](std::string_view path) {
    const auto slice = userSlicePath(path);
    if (!slice || slice->second.find('/') != std::string_view::npos) return false;
    found = numberBetween(slice->second, "session-", ".scope");
    return found.has_value();
  });
  return found;
}

std::optional<uint32_t> userManagerFromCgroup(std::string_view text) {
  std::optional<uint32_t> found;
  anySystemdPath(text, [&](std::string_view path) {
    const auto slice = userSlicePath(path);
    if (!slice) return false;
    const std::string manager = "user@" + std::to_string(slice->first) + ".service";
    const std::string_view rest = slice->second;
    if (rest.substr(0, manager.size()) != manager ||
        (rest.size() > manager.size() && rest[manager.size()] != '/'))
      return false;
    found = slice->first;
    return true;
  });
  return found;
}

bool systemServiceFromCgroup(std::string_view text) {
  return anySystemdPath(text, [](std::string_view path) {
    return path == "/init.scope" || path == "/system.slice" ||
           path.substr(0, std::string_view("/system.slice/").size()) == "/system.slice/";
  });
}

std::optional<uint32_t> displaySessionFromUserRecord(std::string_view text) {
  constexpr std::string_view kKey = "DISPLAY=";
  while (!text.empty()) {
    const auto eol = text.find('\n');
    const std::string_view line = text.substr(0, eol);
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    if (line.substr(0, kKey.size()) == kKey) return parseSessionNumber(line.substr(kKey.size()));
  }
  return std::nullopt;
}

std::optional<uint32_t> loginSessionFrom(const std::optional<std::string>& sessionIdText,
                                         const std::optional<std::string>& cgroupText) {
  if (!sessionIdText && !cgroupText) return std::nullopt;
  if (sessionIdText)
    if (auto audit = auditSessionFromText(*sessionIdText)) return audit;
  if (cgroupText)
    if (auto scope = sessionScopeFromCgroup(*cgroupText)) return scope;
  return 0u;
}

std::optional<uint32_t> loginSessionOf(const LoginFacts& facts) {
  const auto session = loginSessionFrom(facts.sessionIdText, facts.cgroupText);
  if (!session || *session != 0) return session;
  const std::string_view cgroup = facts.cgroupText ? *facts.cgroupText : std::string_view();
  if (const auto uid = userManagerFromCgroup(cgroup)) {
    const auto record = facts.userRecord ? facts.userRecord(*uid) : std::nullopt;
    if (const auto display = record ? displaySessionFromUserRecord(*record) : std::nullopt)
      return display;
    return 0u;
  }
  if (!facts.machineKeepsLogins && !systemServiceFromCgroup(cgroup))
    return kDesktopWithoutLoginSession;
  return 0u;
}

LoginFacts processLoginFacts(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  LoginFacts facts;
  facts.sessionIdText = readWholeFile(proc + "/sessionid");
  facts.cgroupText = readWholeFile(proc + "/cgroup");
  facts.userRecord = [](uint32_t uid) {
    return readWholeFile("/run/systemd/users/" + std::to_string(uid));
  };
  // logind keeps the machine's seats from its start (seat0 always) and its sessions there; an
  // image may carry the empty folders without logind running.
  std::error_code ec;
  facts.machineKeepsLogins =
      fs::exists("/run/systemd/seats/seat0", ec) ||
      (fs::is_directory("/run/systemd/sessions", ec) &&
       fs::directory_iterator("/run/systemd/sessions", ec) != fs::directory_iterator());
  return facts;
}

std::optional<uint32_t> processSessionId(pid_t pid) {
  {
    std::function<std::optional<uint32_t>(pid_t)> r;
    {
      std::lock_guard lock(resolverMutex());
      r = resolverRef();
    }
    if (r) return r(pid);
  }
  if (pid <= 0) return std::nullopt;
  return loginSessionOf(processLoginFacts(pid));
}

void setSessionResolver(std::function<std::optional<uint32_t>(pid_t)> resolver) {
  std::lock_guard lock(resolverMutex());
  resolverRef() = std::move(resolver);
}

bool isElevated() { return ::geteuid() == 0; }

namespace detail {
std::atomic<bool> gServiceDispatcherConnected{false};
}

bool startedByServiceManager() {
  if (detail::gServiceDispatcherConnected) return true;
  const char* token = std::getenv("VUSK_SCM_TOKEN");
  return token && *token && std::getenv("VUSK_SCM_SERVICE");
}

}  // namespace vusk::platform
