#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/error.h"

namespace vusk::platform {

// Writes `data` to a fresh temporary file beside `path` (created with `mode`, never wider),
// flushes it to disk and renames it over `path`: readers see the old or the new content,
// never a half-written file. The temporary file is removed when a step fails.
Status writeFileAtomically(const std::filesystem::path& path, const std::string& data,
                           unsigned mode = 0644);

// The whole file; none with `error` set when it cannot be read (2 when missing).
std::optional<std::string> readWholeFile(const std::filesystem::path& path,
                                         Status* error = nullptr);

// Moves a damaged file out of the way ("<name>.corrupt-<ms since epoch>") and logs
// "[<tag>] <why>: <path> set aside as <new path>". Gives the new path (empty on failure).
std::filesystem::path setFileAside(const std::filesystem::path& path, const std::string& tag,
                                   const std::string& why);

// An exclusive advisory lock (flock) on a lock file, held while the object lives. It excludes
// other processes and other objects of this process alike.
class FileLock {
 public:
  // Blocks until the lock is taken. The lock file is created (0600) when missing.
  explicit FileLock(const std::filesystem::path& lockFile);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  // Takes the lock without waiting; none when another holder has it (`error` then has
  // kLockViolation) or the file cannot be opened (`error` says why).
  static std::optional<FileLock> tryAcquire(const std::filesystem::path& lockFile,
                                            Status* error = nullptr);
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&&) = delete;
  bool held() const { return fd_ >= 0; }
  const Status& status() const { return status_; }

 private:
  FileLock() = default;
  int fd_ = -1;
  Status status_;
};

}  // namespace vusk::platform
