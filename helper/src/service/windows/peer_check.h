#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/pipe.h"
#include "platform/process_info.h"
#include "service/windows/registration.h"

namespace vusk::helper {

enum class PeerRejectReason : std::uint8_t {
  NoPeer = 0,
  Session0 = 1,
  UserMismatch = 2,
  ExeMismatch = 3,
  ExeMissing = 4,
};
// "no_peer", "session0", "user_mismatch", "exe_mismatch", "exe_missing".
const char* wireText(PeerRejectReason reason);

struct PeerRejection {
  PeerRejectReason reason = PeerRejectReason::NoPeer;
  std::string detail;  // for the log only, never sent
};

// What the check learns of a connecting process. The platform's answers by default; tests
// replace single facts to reach the refusals a real peer cannot produce.
struct PeerFacts {
  std::function<std::optional<std::uint32_t>(pid_t)> sessionOf;
  std::function<bool(pid_t)> processExists;
  std::function<std::optional<std::string>(pid_t)> userSidOf;
  std::function<std::optional<platform::FileIdentity>(const std::string&)> fileIdentityOf;
  std::function<std::optional<std::string>(pid_t)> imagePathOf;
  std::function<std::optional<platform::FileIdentity>(pid_t)> imageIdentityOf;
};
PeerFacts platformPeerFacts();

// The outcome of the check: the session of an accepted peer, or the refusal.
struct PeerCheck {
  std::optional<PeerRejection> rejection;
  std::uint32_t session = 0;
  bool accepted() const { return !rejection; }
};

// Checks a connected client before any byte of its request is read: a known process outside
// session 0, running as the registered user (the socket's credentials and the process agree),
// from the registered executable (same file identity: a hard link passes, a copy does not).
PeerCheck checkPipePeer(const platform::PeerCredentials& peer,
                        const ClientRegistration& registration,
                        const PeerFacts& facts = platformPeerFacts());

// The session of the latest peer that passed the user check.
std::uint32_t lastPeerSession();

// Appends "[peer] 拒绝连接 <reason>: <detail>" for at most 5 refusals per clock minute
// (`nowSeconds`: seconds since the Unix epoch). True when the line was written.
bool logPeerRejection(const PeerRejection& rejection, std::int64_t nowSeconds);
std::int64_t systemSecondsNow();
void resetPeerRejectLogForTesting();

// The raw refusal reply: "HTTP/1.1 403 Forbidden", the reason header, no body.
std::string peerRejectReply(PeerRejectReason reason);

// Drains the client's request head (until "\r\n\r\n", 8192 bytes, the end, an error or
// `deadline`), writes the refusal reply and ends the connection.
void writePeerReject(platform::PipeStream& stream, PeerRejectReason reason,
                     std::chrono::milliseconds deadline = std::chrono::seconds(2));

// At most 32 refusal writers run at once.
class RejectWriterPermits {
 public:
  explicit RejectWriterPermits(int permits = 32) : free_(permits) {}
  bool tryAcquire();
  void release();
  int available() const { return free_.load(); }

 private:
  std::atomic<int> free_;
};

}  // namespace vusk::helper
