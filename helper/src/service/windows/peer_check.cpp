#include "service/windows/peer_check.h"

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <mutex>

#include "service/hub/helper_log.h"
#include "service/hub/text.h"

namespace vusk::helper {
namespace {

std::atomic<std::uint32_t> gLastPeerSession{0};

std::mutex gLogWindowMutex;
std::int64_t gLogWindowStart = 0;
std::atomic<std::uint64_t> gLogCounter{0};

PeerCheck reject(PeerRejectReason reason, std::string detail) {
  return PeerCheck{PeerRejection{reason, std::move(detail)}, 0};
}

}  // namespace

const char* wireText(PeerRejectReason reason) {
  switch (reason) {
    case PeerRejectReason::NoPeer:
      return "no_peer";
    case PeerRejectReason::Session0:
      return "session0";
    case PeerRejectReason::UserMismatch:
      return "user_mismatch";
    case PeerRejectReason::ExeMismatch:
      return "exe_mismatch";
    case PeerRejectReason::ExeMissing:
      return "exe_missing";
  }
  return "no_peer";
}

PeerFacts platformPeerFacts() {
  PeerFacts f;
  // The login session the kernel and the login manager keep for the peer, never one the peer
  // states itself; it follows the desktop's session (platform::processSessionId). A process
  // outside every login on a machine that keeps logins is a system process, as a service in
  // session 0 is on Windows: it is answered 0 and refused as "session0". A process that cannot
  // be read at all (gone already) is answered nothing and refused as "no_peer".
  f.sessionOf = [](pid_t pid) { return platform::processSessionId(pid); };
  f.processExists = [](pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; };
  f.userSidOf = [](pid_t pid) { return platform::processUserSid(pid); };
  f.fileIdentityOf = [](const std::string& path) {
    return platform::fileIdentity(std::filesystem::path(path));
  };
  f.imagePathOf = [](pid_t pid) -> std::optional<std::string> {
    auto p = platform::processImagePath(pid);
    if (!p) return std::nullopt;
    return p->string();
  };
  f.imageIdentityOf = [](pid_t pid) { return platform::processImageIdentity(pid); };
  return f;
}

PeerCheck checkPipePeer(const platform::PeerCredentials& peer,
                        const ClientRegistration& registration, const PeerFacts& facts) {
  const pid_t pid = peer.pid;
  if (pid <= 0) return reject(PeerRejectReason::NoPeer, "GetNamedPipeClientProcessId failed");
  const std::string p = std::to_string(pid);
  const auto session = facts.sessionOf(pid);
  if (!session) return reject(PeerRejectReason::NoPeer, "pid " + p + ": session unknown");
  if (*session == 0) return reject(PeerRejectReason::Session0, "pid " + p + " in session 0");
  if (!facts.processExists(pid))
    return reject(PeerRejectReason::NoPeer, "OpenProcess(" + p + ") failed");
  const auto sid = facts.userSidOf(pid);
  if (!sid) return reject(PeerRejectReason::NoPeer, "pid " + p + ": token unreadable");
  const std::string upper = asciiUpper(*sid);
  // The socket's credentials were taken at connect time; a process id reused since then
  // would show another user here, so both must name the registered user.
  if (upper != registration.userSid || asciiUpper(platform::sidForUid(peer.uid)) != upper)
    return reject(PeerRejectReason::UserMismatch, "pid " + p + " sid " + upper);
  gLastPeerSession.exchange(*session);
  const auto registered = facts.fileIdentityOf(registration.clientExe);
  if (!registered)
    return reject(PeerRejectReason::ExeMissing, registration.clientExe + " unreadable");
  const auto image = facts.imagePathOf(pid);
  if (!image) return reject(PeerRejectReason::NoPeer, "pid " + p + ": image unreadable");
  const auto identity = facts.imageIdentityOf(pid);
  if (!identity || *identity != *registered)
    return reject(PeerRejectReason::ExeMismatch, "pid " + p + " is " + *image);
  return PeerCheck{std::nullopt, *session};
}

std::uint32_t lastPeerSession() { return gLastPeerSession.load(); }

std::int64_t systemSecondsNow() {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
  return s < 0 ? 0 : s;
}

bool logPeerRejection(const PeerRejection& rejection, std::int64_t nowSeconds) {
  {
    std::lock_guard lock(gLogWindowMutex);
    if (gLogWindowStart / 60 != nowSeconds / 60) {
      gLogWindowStart = nowSeconds;
      gLogCounter.store(0);
    }
  }
  if (gLogCounter.fetch_add(1) >= 5) return false;
  appendHelperLog(std::string("[peer] 拒绝连接 ") + wireText(rejection.reason) + ": " +
                  rejection.detail);
  return true;
}

void resetPeerRejectLogForTesting() {
  std::lock_guard lock(gLogWindowMutex);
  gLogWindowStart = 0;
  gLogCounter.store(0);
}

std::string peerRejectReply(PeerRejectReason reason) {
  return std::string("HTTP/1.1 403 Forbidden\r\nx-vusk-helper-reject: ") + wireText(reason) +
         "\r\ncontent-length: 0\r\nconnection: close\r\n\r\n";
}

void writePeerReject(platform::PipeStream& stream, PeerRejectReason reason,
                     std::chrono::milliseconds deadline) {
  const auto until = std::chrono::steady_clock::now() + deadline;
  std::string buffer;
  buffer.reserve(1024);
  char chunk[1024];
  while (buffer.size() < 8192) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0 || stream.waitReadable(left) != 1) break;
    const long n = stream.read(chunk, sizeof chunk);
    if (n <= 0) break;
    const size_t from = buffer.size() >= 3 ? buffer.size() - 3 : 0;
    buffer.append(chunk, static_cast<size_t>(n));
    if (buffer.find("\r\n\r\n", from) != std::string::npos) break;
  }
  stream.writeAll(peerRejectReply(reason));
  stream.shutdownWrite();
}

bool RejectWriterPermits::tryAcquire() {
  int current = free_.load();
  while (current > 0)
    if (free_.compare_exchange_weak(current, current - 1)) return true;
  return false;
}

void RejectWriterPermits::release() { free_.fetch_add(1); }

}  // namespace vusk::helper
