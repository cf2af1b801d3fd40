#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "platform/pipe.h"
#include "service/transport/helper_protocol.h"
#include "service/windows/peer_check.h"

namespace vusk::helper {

// "\\.\pipe\ProtectedPrefix\Administrators\<service name>".
std::string helperPipeName(const std::string& serviceName);
// "D:P(A;;GA;;;SY)(A;;GA;;;BA)(A;;GRGW;;;<user SID>)".
std::string helperPipeSddl(const std::string& userSid);

struct HelperServerOptions {
  HelperRoutes routes;
  PeerFacts peerFacts = platformPeerFacts();
  // Where a connection's credentials come from; the socket's by default (tests replace it).
  std::function<std::optional<platform::PeerCredentials>(int fd)> peerCredentials;
  std::chrono::milliseconds rejectDeadline = std::chrono::seconds(2);
  // The system time (seconds since the Unix epoch) the refusal log's minute is taken from.
  std::function<std::int64_t()> systemSeconds = systemSecondsNow;
  int rejectWriters = 32;
  size_t queueCapacity = 16;
};

// The protected pipe server: one acceptor that checks clients one at a time, a queue of
// verified connections, one thread per connection serving HTTP/1.1, bounded refusal writers.
class HelperServer {
 public:
  // Makes the start checks in their order (registration, service name, descriptor, first
  // pipe instance) and starts serving; the "拒绝启动:" text (already in the helper log) when
  // a check fails.
  static std::variant<std::unique_ptr<HelperServer>, std::string> start(
      HelperServerOptions options);
  ~HelperServer();
  HelperServer(const HelperServer&) = delete;
  HelperServer& operator=(const HelperServer&) = delete;

  // Ends serving: no new client is taken and open connections are cut.
  void stop();
  // Blocks until stop() was called.
  void wait();
  const std::string& pipeName() const;

  struct State;

 private:
  explicit HelperServer(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

// Starts the server and serves until it is stopped; the refusal text when it cannot start.
std::optional<std::string> runHelperServer(HelperServerOptions options);

}  // namespace vusk::helper
