#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/process_info.h"

namespace vusk::platform {

// Windows named pipes, stood in by Unix domain sockets.
//
// A pipe name ("\\.\pipe\ProtectedPrefix\Administrators\<service>", "\\.\pipe\vuskcore-...")
// maps to a socket path under "<platform root>/pipe" (kept under the 107-byte limit). Names in
// the administrators' protected namespace live in "pipe-admin", a folder only root (or the
// folder's owner) may create sockets in; clients of such a name insist that the server runs
// as root or as themselves. The security descriptor's allow entries become a set of uids:
// the socket's owner and mode let exactly those connect (others fail with 5), and the
// server checks every peer's SO_PEERCRED uid again before handing it out.
//
// Client errors as Windows gives them: 2 no such pipe (or no live server), 5 access denied,
// 231 busy (the server's queue is full).

// The uids a descriptor admits. "SY", "BA", "S-1-5-18" and "S-1-5-32-544" admit root;
// "WD" admits everyone; "S-1-5-21-0-0-0-<uid>" admits that uid; deny entries remove one.
struct PipeAccess {
  std::set<uint32_t> uids;
  bool everyone = false;
  bool allows(uint32_t uid) const { return everyone || uids.count(uid) > 0; }
  bool operator==(const PipeAccess&) const = default;
};
// Parses an SDDL text such as "D:P(A;;GA;;;SY)(A;;GA;;;BA)(A;;GRGW;;;S-1-5-21-0-0-0-1000)".
// A text that is not a DACL of such entries fails with 1338.
Result<PipeAccess> pipeAccessFromSddl(std::string_view sddl);

std::filesystem::path pipeSocketPath(std::string_view pipeName);
bool isProtectedPipeName(std::string_view pipeName);
// Removes the sockets (and their lock files) of ordinary pipe names that begin with `prefix`
// (compared in lower case), belong to this user and have no live server: what a server killed
// before it could clean up leaves behind. Gives the number of sockets removed.
int removeDeadPipeSockets(std::string_view prefix);

// One connection, either end. A blocking byte stream; cancel() may be called from any thread
// and makes pending and later reads and writes fail at once.
class PipeStream {
 public:
  PipeStream(int fd, PeerCredentials peer);
  ~PipeStream();
  PipeStream(const PipeStream&) = delete;
  PipeStream& operator=(const PipeStream&) = delete;

  // Bytes read (> 0), 0 at the end of the stream, -1 on an error or after cancel().
  long read(void* buffer, size_t size);
  // Writes everything; false on an error or after cancel().
  bool writeAll(const void* data, size_t size);
  bool writeAll(std::string_view text) { return writeAll(text.data(), text.size()); }
  // Reads until the other end closes (at most `limit` bytes); none on an error.
  std::optional<std::string> readToEnd(size_t limit = 64 * 1024 * 1024);
  // 1 readable (data or end), 0 time-out, -1 error or cancelled.
  int waitReadable(std::chrono::milliseconds timeout);
  void shutdownWrite();
  void cancel();
  bool cancelled() const { return cancelled_.load(); }
  const PeerCredentials& peer() const { return peer_; }
  int nativeHandle() const { return fd_; }

 private:
  int fd_;
  PeerCredentials peer_;
  std::atomic<bool> cancelled_{false};
};

struct PipeClientOptions {
  // When set, the server must run as this uid (else 5).
  std::optional<uint32_t> expectedServerUid;
};
Result<std::unique_ptr<PipeStream>> openPipe(std::string_view pipeName,
                                             const PipeClientOptions& options = {});

// WaitNamedPipe: ok when a server of that name lives (its socket is in place), else 2.
Status waitNamedPipe(std::string_view pipeName);

struct PipeServerOptions {
  PipeAccess access;
  // Where a peer's credentials come from; SO_PEERCRED unless a test replaces it.
  std::function<std::optional<PeerCredentials>(int fd)> peerCredentials;
  int backlog = 64;
};

// The listening end. Only one live server per name: a second create() while the first lives
// fails with 5 (as the first-instance flag does); a socket left by a dead server is replaced.
class PipeServer {
 public:
  static Result<std::unique_ptr<PipeServer>> create(std::string_view pipeName,
                                                    PipeServerOptions options);
  static Result<std::unique_ptr<PipeServer>> create(std::string_view pipeName,
                                                    std::string_view sddl);
  ~PipeServer();
  PipeServer(const PipeServer&) = delete;
  PipeServer& operator=(const PipeServer&) = delete;

  // The next admitted client. Peers outside the access list are closed unanswered (and
  // logged) and the wait goes on. 995 after stop(), 258 when `timeout` runs out.
  Result<std::unique_ptr<PipeStream>> accept(
      std::optional<std::chrono::milliseconds> timeout = std::nullopt);
  void stop();  // any thread; wakes accept()
  const std::filesystem::path& socketPath() const { return path_; }
  const std::string& name() const { return name_; }
  int refusedPeers() const { return refused_.load(); }

 private:
  PipeServer() = default;
  std::string name_;
  std::filesystem::path path_;
  PipeServerOptions options_;
  int listenFd_ = -1;
  int wakeFd_ = -1;
  int lockFd_ = -1;
  uint64_t inode_ = 0;
  std::atomic<int> refused_{0};
  std::atomic<bool> stopped_{false};
};

}  // namespace vusk::platform
