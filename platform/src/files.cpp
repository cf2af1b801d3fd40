/*
 * Provides whole-file reads, replacement by rename, moving damaged files aside and advisory locks.
 * A write goes to a temporary sibling that is flushed, closed and only then renamed over the
 * target, so readers see the old content or the new. Locks are tied to an open descriptor and last
 * until the owning FileLock is destroyed.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <random>

#include "platform/log.h"

namespace vusk::platform {
namespace fs = std::filesystem;

namespace {
std::string randomSuffix() {
  // One generator per thread needs no lock. Twelve hex digits use the low 48 bits of one draw.
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  static const char* kHex = "0123456789abcdef";
  std::string s;
  auto v = rng();
  for (int i = 0; i < 12; ++i, v >>= 4) s.push_back(kHex[v & 15]);
  return s;
}
}  // namespace

Status writeFileAtomically(const fs::path& path, const std::string& data, unsigned mode) {
  fs::path tmp = path;
  // The temporary file sits beside the target because rename cannot cross file systems.
  tmp += ".tmp-" + std::to_string(::getpid()) + "-" + randomSuffix();
  // O_EXCL makes a name collision fail instead of overwriting another writer's file.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return Status::fromErrno(errno, tmp.string());
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int err = n < 0 ? errno : EIO;
      ::close(fd);
      ::unlink(tmp.c_str());
      return Status::fromErrno(err, tmp.string());
    }
    // write may accept only part of the data, so the loop continues from where it stopped.
    done += static_cast<size_t>(n);
  }
  // A file system may report a full disk or a failed device only when the data is flushed or
  // the file closed: either refusal keeps the old file in place.
  int flushed = ::fsync(fd);
  const int flushError = flushed != 0 ? errno : 0;
  const int closed = ::close(fd);
  const int closeError = closed != 0 ? errno : 0;
  // EINTR from close is tolerated because fsync has already reported the data as written.
  if (flushError != 0 || (closeError != 0 && closeError != EINTR)) {
    ::unlink(tmp.c_str());
    return Status::fromErrno(flushError != 0 ? flushError : closeError, tmp.string());
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return Status::fromErrno(err, path.string());
  }
  return {};
}

std::optional<std::string> readWholeFile(const fs::path& path, Status* error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = Status::fromErrno(errno, path.string());
    return std::nullopt;
  }
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (error) *error = Status::fromErrno(errno, path.string());
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  // Success clears an earlier error in the caller's Status. An empty file returns an empty string,
  // not nullopt.
  if (error) *error = {};
  return out;
}

fs::path setFileAside(const fs::path& path, const std::string& tag, const std::string& why) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  fs::path aside = path;
  // The millisecond stamp keeps earlier set-aside copies apart, as in
  // "store.key.corrupt-1700000000000".
  aside += ".corrupt-" + std::to_string(ms);
  std::error_code ec;
  fs::rename(path, aside, ec);
  if (ec) {
    logLine("[" + tag + "] " + why + ": " + path.string() + " could not be set aside (" +
            ec.message() + ")");
    // An empty path tells the caller that the file is still in its old place.
    return {};
  }
  logLine("[" + tag + "] " + why + ": " + path.string() + " set aside as " + aside.string());
  return aside;
}

FileLock::FileLock(const fs::path& lockFile) {
  fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    status_ = Status::fromErrno(errno, lockFile.string());
    return;
  }
  // Waits without a time limit and resumes after signals. A constructor cannot return an error, so
  // callers must check held() before relying on the lock.
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    status_ = Status::fromErrno(errno, lockFile.string());
    ::close(fd_);
    fd_ = -1;
    return;
  }
}

std::optional<FileLock> FileLock::tryAcquire(const fs::path& lockFile, Status* error) {
  FileLock lock;
  lock.fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock.fd_ < 0) {
    if (error) *error = Status::fromErrno(errno, lockFile.string());
    return std::nullopt;
  }
  // LOCK_NB returns at once instead of waiting. On failure the local lock's destructor closes the
  // descriptor.
  if (::flock(lock.fd_, LOCK_EX | LOCK_NB) != 0) {
    if (error) *error = Status::error(win32::kLockViolation, lockFile.string());
    return std::nullopt;
  }
  if (error) *error = {};
  return std::optional<FileLock>(std::move(lock));
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_), status_(std::move(other.status_)) {
  // Without this the moved-from object would close the descriptor and release the lock early.
  other.fd_ = -1;
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the descriptor releases the lock
}

}  // namespace vusk::platform
