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
std::atomic<uint32_t> gDefaultSession{1};

std::optional<uint32_t> parseSession(const std::string& s) {
  if (s.empty() || s.size() > 10) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<uint32_t>(v);
}
}  // namespace

std::optional<uint32_t> processSessionId(pid_t pid) {
  {
    std::function<std::optional<uint32_t>(pid_t)> r;
    {
      std::lock_guard lock(resolverMutex());
      r = resolverRef();
    }
    if (r) return r(pid);
  }
  const std::string proc = "/proc/" + std::to_string(pid);
  if (!fs::exists(proc)) return std::nullopt;
  if (auto env = readWholeFile(proc + "/environ")) {
    size_t pos = 0;
    while (pos < env->size()) {
      size_t end = env->find('\0', pos);
      if (end == std::string::npos) end = env->size();
      std::string entry = env->substr(pos, end - pos);
      if (entry.rfind("VUSK_SESSION_ID=", 0) == 0) {
        if (auto s = parseSession(entry.substr(16))) return s;
      }
      pos = end + 1;
    }
  }
  if (auto cg = readWholeFile(proc + "/cgroup")) {
    auto at = cg->find("session-");
    if (at != std::string::npos) {
      auto end = cg->find(".scope", at);
      if (end != std::string::npos)
        if (auto s = parseSession(cg->substr(at + 8, end - at - 8))) return s;
    }
  }
  return gDefaultSession.load();
}

void setSessionResolver(std::function<std::optional<uint32_t>(pid_t)> resolver) {
  std::lock_guard lock(resolverMutex());
  resolverRef() = std::move(resolver);
}

void setDefaultSessionId(uint32_t session) { gDefaultSession = session; }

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
