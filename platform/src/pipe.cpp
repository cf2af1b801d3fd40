#include "platform/pipe.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <regex>

#include "platform/folders.h"
#include "platform/log.h"

namespace vusk::platform {
namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxSocketPath = 107;

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

uint64_t fnv1a(std::string_view s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string hex64(uint64_t v, int digits) {
  static const char* kHex = "0123456789abcdef";
  std::string s(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, v >>= 4) s[static_cast<size_t>(i)] = kHex[v & 15];
  return s;
}

std::string stripPipePrefix(std::string_view name) {
  const std::string l = lower(name);
  for (const char* p : {"\\\\.\\pipe\\", "//./pipe/"})
    if (l.rfind(p, 0) == 0) return std::string(name.substr(std::strlen(p)));
  return std::string(name);
}

// Sockets of ordinary names live in "<root>/pipe" (sticky and open to all, like /tmp, so each
// user may place sockets there and none can remove another's); protected names live in
// "<root>/pipe-admin", which only its owner (root, normally) writes.
fs::path pipeBaseDir(bool isProtected) {
  fs::path base = platformRoot() / (isProtected ? "pipe-admin" : "pipe");
  // leave room for the socket name (<= 53) and the bind folder ("/.bXXXXXXXX/s")
  if (base.string().size() + 1 + 53 + 13 > kMaxSocketPath)
    base = fs::path("/tmp") / ((isProtected ? "vusk-pipe-admin-" : "vusk-pipe-") +
                               hex64(fnv1a(platformRoot().string()), 16));
  return base;
}

bool setNonBlocking(int fd, bool on) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
  return ::fcntl(fd, F_SETFL, flags) == 0;
}

bool fillAddress(const fs::path& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  const std::string s = path.string();
  if (s.size() > kMaxSocketPath) return false;
  std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
  return true;
}

std::string randomHex8() {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  return hex64(rng(), 8);
}

// A folder sockets are placed in: created with `mode`; it must be a real folder owned by root
// or by us.
Status ensureSocketDir(const fs::path& dir, unsigned mode, bool checkOwner) {
  std::error_code ec;
  fs::create_directories(dir.parent_path(), ec);
  if (::mkdir(dir.c_str(), static_cast<mode_t>(mode)) == 0) {
    ::chmod(dir.c_str(), static_cast<mode_t>(mode));
  } else if (errno != EEXIST) {
    return Status::fromErrno(errno, dir.string());
  }
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0) return Status::fromErrno(errno, dir.string());
  if (!S_ISDIR(st.st_mode) || (checkOwner && st.st_uid != 0 && st.st_uid != ::geteuid()))
    return Status::error(win32::kAccessDenied,
                         dir.string() + ": " + systemErrorText(win32::kAccessDenied));
  return {};
}

}  // namespace

Result<PipeAccess> pipeAccessFromSddl(std::string_view sddl) {
  const std::string text(sddl);
  static const std::regex kWhole(R"(^D:[PAIRNO]*(\([^()]*\))+$)");
  static const std::regex kAce(R"(\(([AD]);([A-Z]*);([A-Z0-9x]*);([^;()]*);([^;()]*);([^;()]+)\))");
  if (!std::regex_match(text, kWhole)) return Status::error(win32::kInvalidSecurityDescriptor);
  PipeAccess access;
  std::set<uint32_t> denied;
  size_t aces = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kAce); it != std::sregex_iterator();
       ++it) {
    ++aces;
    const std::string type = (*it)[1];
    const std::string trustee = (*it)[6];
    std::optional<uint32_t> uid;
    bool everyone = false;
    if (trustee == "SY" || trustee == "BA")
      uid = 0;
    else if (trustee == "WD" || trustee == "S-1-1-0")
      everyone = true;
    else if (trustee.rfind("S-", 0) == 0 || trustee.rfind("s-", 0) == 0)
      uid = uidForSid(trustee);  // a SID of no local user admits no one
    else if (trustee.size() != 2)
      return Status::error(win32::kInvalidSecurityDescriptor);
    if (type == "A") {
      if (uid) access.uids.insert(*uid);
      if (everyone) access.everyone = true;
    } else if (uid) {
      denied.insert(*uid);
    }
  }
  // every parenthesised entry must have been a well-formed ACE
  size_t groups = 0;
  for (char c : text) groups += c == '(';
  if (aces != groups) return Status::error(win32::kInvalidSecurityDescriptor);
  for (uint32_t d : denied) access.uids.erase(d);
  return access;
}

bool isProtectedPipeName(std::string_view pipeName) {
  return lower(stripPipePrefix(pipeName)).rfind("protectedprefix\\administrators\\", 0) == 0;
}

fs::path pipeSocketPath(std::string_view pipeName) {
  const std::string rest = stripPipePrefix(pipeName);
  std::string shown;
  size_t from =
      isProtectedPipeName(pipeName) ? std::strlen("ProtectedPrefix\\Administrators\\") : 0;
  for (size_t i = from; i < rest.size() && shown.size() < 40; ++i) {
    char c = rest[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_' || c == '.';
    shown.push_back(ok ? c : '_');
  }
  // pipe names compare without regard to case; the hash keeps distinct names apart
  const std::string file = shown + "-" + hex64(fnv1a(lower(rest)), 8) + ".sock";
  return pipeBaseDir(isProtectedPipeName(pipeName)) / file;
}

int removeDeadPipeSockets(std::string_view prefix) {
  const std::string wanted = lower(prefix);
  const fs::path dir = pipeBaseDir(false);
  const uid_t me = ::geteuid();
  int removed = 0;
  std::error_code ec;
  for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(wanted, 0) != 0 || name.size() < 5 ||
        name.compare(name.size() - 5, 5, ".sock") != 0)
      continue;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != me) continue;
    // A live server holds the lock for its whole life.
    const fs::path lockPath = fs::path(it->path().string() + ".lock");
    const int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (lockFd >= 0 && ::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
      ::close(lockFd);
      continue;
    }
    if (::unlink(it->path().c_str()) == 0) ++removed;
    if (lockFd >= 0) {
      ::unlink(lockPath.c_str());
      ::close(lockFd);
    }
  }
  return removed;
}

// ---------------------------------------------------------------------------- PipeStream

PipeStream::PipeStream(int fd, PeerCredentials peer) : fd_(fd), peer_(peer) {}

PipeStream::~PipeStream() {
  if (fd_ >= 0) ::close(fd_);
}

long PipeStream::read(void* buffer, size_t size) {
  for (;;) {
    if (cancelled_) return -1;
    ssize_t n = ::recv(fd_, buffer, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (cancelled_) return -1;
    return static_cast<long>(n);
  }
}

bool PipeStream::writeAll(const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    if (cancelled_) return false;
    ssize_t n = ::send(fd_, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return !cancelled_;
}

std::optional<std::string> PipeStream::readToEnd(size_t limit) {
  std::string out;
  char buf[65536];
  for (;;) {
    long n = read(buf, sizeof buf);
    if (n < 0) return std::nullopt;
    if (n == 0) return out;
    out.append(buf, static_cast<size_t>(n));
    if (out.size() > limit) return std::nullopt;
  }
}

int PipeStream::waitReadable(std::chrono::milliseconds timeout) {
  if (cancelled_) return -1;
  pollfd p{fd_, POLLIN, 0};
  for (;;) {
    int r = ::poll(&p, 1, static_cast<int>(timeout.count()));
    if (r < 0 && errno == EINTR) continue;
    if (cancelled_) return -1;
    if (r < 0) return -1;
    return r == 0 ? 0 : 1;
  }
}

void PipeStream::shutdownWrite() { ::shutdown(fd_, SHUT_WR); }

void PipeStream::cancel() {
  cancelled_ = true;
  ::shutdown(fd_, SHUT_RDWR);  // wakes a blocked read or write on another thread
}

// ---------------------------------------------------------------------------- client

Result<std::unique_ptr<PipeStream>> openPipe(std::string_view pipeName,
                                             const PipeClientOptions& options) {
  const fs::path path = pipeSocketPath(pipeName);
  sockaddr_un addr{};
  if (!fillAddress(path, addr)) return Status::error(win32::kFileNotFound);
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return Status::fromErrno(errno);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    const int err = errno;
    ::close(fd);
    switch (err) {
      case ENOENT:
      case ECONNREFUSED:  // a socket left behind by a server that is gone
      case ENOTDIR:
        return Status::error(win32::kFileNotFound);
      case EACCES:
      case EPERM:
        return Status::error(win32::kAccessDenied);
      case EAGAIN:
        return Status::error(win32::kPipeBusy);
      default:
        return Status::fromErrno(err);
    }
  }
  setNonBlocking(fd, false);
  auto server = socketPeerCredentials(fd);
  bool trusted = server.has_value();
  if (trusted && isProtectedPipeName(pipeName))
    trusted = server->uid == 0 || server->uid == ::geteuid();
  if (trusted && options.expectedServerUid) trusted = server->uid == *options.expectedServerUid;
  if (!trusted) {
    ::close(fd);
    return Status::error(win32::kAccessDenied);
  }
  return std::make_unique<PipeStream>(fd, *server);
}

Status waitNamedPipe(std::string_view pipeName) {
  struct stat st {};
  if (::lstat(pipeSocketPath(pipeName).c_str(), &st) != 0 || !S_ISSOCK(st.st_mode))
    return Status::error(win32::kFileNotFound);
  return {};
}

// ---------------------------------------------------------------------------- server

Result<std::unique_ptr<PipeServer>> PipeServer::create(std::string_view pipeName,
                                                       std::string_view sddl) {
  auto access = pipeAccessFromSddl(sddl);
  if (!access) return access.status;
  PipeServerOptions options;
  options.access = *access;
  return create(pipeName, std::move(options));
}

Result<std::unique_ptr<PipeServer>> PipeServer::create(std::string_view pipeName,
                                                       PipeServerOptions options) {
  std::unique_ptr<PipeServer> server(new PipeServer);
  server->name_ = std::string(pipeName);
  server->path_ = pipeSocketPath(pipeName);
  server->options_ = std::move(options);
  const fs::path dir = server->path_.parent_path();
  const bool isProtected = isProtectedPipeName(pipeName);
  if (auto st = ensureSocketDir(dir, isProtected ? 0711 : 01777, isProtected); !st) return st;

  // One live server per name: the lock is held for the server's life.
  const fs::path lockPath = fs::path(server->path_.string() + ".lock");
  server->lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (server->lockFd_ < 0) return Status::fromErrno(errno, lockPath.string());
  if (::flock(server->lockFd_, LOCK_EX | LOCK_NB) != 0) return Status::error(win32::kAccessDenied);
  ::unlink(server->path_.c_str());  // whatever is there belongs to no live server

  // Bind in a private folder, set owner and mode, then move the socket into place, so it never
  // exists at its public path with a wider mode.
  const fs::path bindDir = dir / (".b" + randomHex8());
  if (::mkdir(bindDir.c_str(), 0700) != 0) return Status::fromErrno(errno, bindDir.string());
  const fs::path bindPath = bindDir / "s";
  auto cleanupBind = [&] {
    ::unlink(bindPath.c_str());
    ::rmdir(bindDir.c_str());
  };
  sockaddr_un addr{};
  if (!fillAddress(bindPath, addr)) {
    cleanupBind();
    return Status::error(win32::kInvalidParameter, "pipe path too long");
  }
  server->listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (server->listenFd_ < 0) {
    cleanupBind();
    return Status::fromErrno(errno);
  }
  if (::bind(server->listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    int err = errno;
    cleanupBind();
    return Status::fromErrno(err, server->path_.string());
  }
  // Owner and mode that let exactly the admitted uids connect (root always can; the peer check
  // below stops it when the descriptor leaves it out).
  const auto& acc = server->options_.access;
  std::set<uint32_t> others;
  for (uint32_t u : acc.uids)
    if (u != 0) others.insert(u);
  mode_t mode = 0600;
  const uint32_t me = ::geteuid();
  if (acc.everyone) {
    mode = 0666;
  } else if (others.size() == 1 && *others.begin() != me) {
    if (me == 0) {
      if (::chown(bindPath.c_str(), *others.begin(), static_cast<gid_t>(-1)) != 0) mode = 0666;
    } else {
      mode = 0666;  // cannot hand the socket over; the peer check alone decides
    }
  } else if (others.size() > 1) {
    mode = 0666;
  }
  ::chmod(bindPath.c_str(), mode);
  if (::listen(server->listenFd_, server->options_.backlog) != 0 ||
      ::rename(bindPath.c_str(), server->path_.c_str()) != 0) {
    int err = errno;
    cleanupBind();
    return Status::fromErrno(err, server->path_.string());
  }
  ::rmdir(bindDir.c_str());
  struct stat st {};
  if (::lstat(server->path_.c_str(), &st) == 0) server->inode_ = st.st_ino;
  server->wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (server->wakeFd_ < 0) return Status::fromErrno(errno);
  return server;
}

PipeServer::~PipeServer() {
  struct stat st {};
  if (inode_ && ::lstat(path_.c_str(), &st) == 0 && st.st_ino == inode_) ::unlink(path_.c_str());
  if (listenFd_ >= 0) ::close(listenFd_);
  if (wakeFd_ >= 0) ::close(wakeFd_);
  if (lockFd_ >= 0) ::close(lockFd_);
}

void PipeServer::stop() {
  stopped_ = true;
  uint64_t one = 1;
  if (wakeFd_ >= 0) (void)!::write(wakeFd_, &one, sizeof one);
}

Result<std::unique_ptr<PipeStream>> PipeServer::accept(
    std::optional<std::chrono::milliseconds> timeout) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = timeout ? Clock::now() + *timeout : Clock::time_point::max();
  for (;;) {
    if (stopped_) return Status::error(win32::kOperationAborted);
    int waitMs = -1;
    if (timeout) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return Status::error(win32::kWaitTimeout);
      waitMs = static_cast<int>(left.count());
    }
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    int r = ::poll(fds, 2, waitMs);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return Status::fromErrno(errno);
    if (stopped_ || (fds[1].revents & POLLIN)) return Status::error(win32::kOperationAborted);
    if (r == 0) continue;  // the deadline check above ends the wait
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN) continue;
      return Status::fromErrno(errno);
    }
    auto creds =
        options_.peerCredentials ? options_.peerCredentials(fd) : socketPeerCredentials(fd);
    if (!creds || !options_.access.allows(creds->uid)) {
      ++refused_;
      logLine("[pipe] " + name_ + ": refused peer pid " + std::to_string(creds ? creds->pid : 0) +
              " uid " + (creds ? std::to_string(creds->uid) : std::string("?")));
      ::close(fd);
      continue;
    }
    return std::make_unique<PipeStream>(fd, *creds);
  }
}

}  // namespace vusk::platform
