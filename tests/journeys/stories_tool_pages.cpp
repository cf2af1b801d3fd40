// Journeys of the tool pages the settings open: the connections page's clear-all action, asked
// first, closes every connection the core carries.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "journey.h"
#include "story_steps.h"

namespace vusk::journeys {

// Named, not anonymous: the stories' files may be compiled as one.
namespace tool_pages {

// A tunnel through the core's mixed port to a listener of the journey's own, held open until the
// core ends it. The listener never accepts: the system completes the handshake, which is all the
// core waits for.
class HeldTunnel {
 public:
  ~HeldTunnel() {
    if (client_ >= 0) ::close(client_);
    if (listener_ >= 0) ::close(listener_);
  }

  // Opens the tunnel through `proxyPort`; empty when it stands, else what went wrong.
  std::string open(int proxyPort) {
    if (client_ >= 0) return {};
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at = loopback(0);
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        ::listen(listener_, 4) != 0)
      return "no loopback listener";
    socklen_t size = sizeof at;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size);
    port_ = ntohs(at.sin_port);

    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in proxy = loopback(proxyPort);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&proxy), sizeof proxy) != 0) {
      if (fd >= 0) ::close(fd);
      return "the mixed port " + std::to_string(proxyPort) + " takes no connection";
    }
    const std::string target = "127.0.0.1:" + std::to_string(port_);
    const std::string ask = "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n\r\n";
    if (::send(fd, ask.data(), ask.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(ask.size())) {
      ::close(fd);
      return "the CONNECT could not be sent";
    }
    std::string answer;
    while (answer.find("\r\n\r\n") == std::string::npos) {
      pollfd p{fd, POLLIN, 0};
      char buffer[512];
      const ssize_t n = ::poll(&p, 1, 5000) == 1 ? ::recv(fd, buffer, sizeof buffer, 0) : -1;
      if (n <= 0) {
        ::close(fd);
        return "the core did not answer the CONNECT: \"" + answer + "\"";
      }
      answer.append(buffer, static_cast<std::size_t>(n));
    }
    if (answer.rfind("HTTP/1.1 200", 0) != 0 && answer.rfind("HTTP/1.0 200", 0) != 0) {
      ::close(fd);
      return "the core refused the tunnel: \"" + answer + "\"";
    }
    client_ = fd;
    return {};
  }

  int port() const { return port_; }

  // Whether the core has ended the tunnel: the journey's end reads the end of the stream.
  bool endedByTheCore() const {
    if (client_ < 0) return false;
    pollfd p{client_, POLLIN, 0};
    if (::poll(&p, 1, 0) != 1) return false;
    char byte = 0;
    return ::recv(client_, &byte, 1, MSG_PEEK) <= 0;
  }

 private:
  static sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
  }

  int listener_ = -1;
  int client_ = -1;
  int port_ = 0;
};

// How many of the core's connections go to `port`; -1 when the core does not answer.
int coreConnectionsTo(World& w, int port) {
  const nlohmann::json answer = coreJson(w, "/connections");
  if (!answer.is_object() || !answer["connections"].is_array()) return -1;
  int found = 0;
  for (const auto& c : answer["connections"])
    if (c.value("metadata", nlohmann::json::object()).value("destinationPort", std::string()) ==
        std::to_string(port))
      ++found;
  return found;
}

}  // namespace tool_pages

Journey clearConnections() {
  using namespace tool_pages;
  Journey j;
  j.id = "clear-connections";
  j.story =
      "connected, the user opens the connections page, sees a connection the core carries, "
      "and the title bar's delete action, once confirmed, has the core close it";
  auto tunnel = std::make_shared<HeldTunnel>();
  j.steps =
      signedIn() +
      std::vector<Step>{
          click("connect", t("uiConnect")),
          see("connected", t("uiDisconnect")).within(30s),
          expect("connection-held", "a connection through the core's mixed port stays open",
                 [tunnel](World& w) {
                   const nlohmann::json configs = coreJson(w, "/configs");
                   const int port = configs.is_object() ? configs.value("mixed-port", 0) : 0;
                   if (port <= 0) return "the core serves no mixed port: " + configs.dump();
                   const std::string problem = tunnel->open(port);
                   if (!problem.empty()) return problem;
                   w.notes["held-port"] = ":" + std::to_string(tunnel->port());
                   return coreConnectionsTo(w, tunnel->port()) == 1
                              ? std::string()
                              : "the core does not list the connection";
                 }),
          click("user-centre", t("userCenter")),
          click("settings", t("mineToolSettings")),
          click("connections", t("connections")),
          see("connection-row", partOf(noted("held-port"))).within(15s),
          click("clear-all", t("delete")),
          see("asked", t("resetTip")),
          click("confirm", t("confirm")),
          expect("core-closed-it", "the core carries the connection no more",
                 [tunnel](World& w) {
                   const int left = coreConnectionsTo(w, tunnel->port());
                   return left == 0 ? std::string()
                                    : "the core lists " + std::to_string(left) + " such";
                 })
              .within(10s),
          expect("tunnel-ended", "the held connection was ended by the core",
                 [tunnel](World&) {
                   return tunnel->endedByTheCore() ? std::string() : "the tunnel is still open";
                 })
              .within(10s),
          gone("row-gone", partOf(noted("held-port"))).within(10s),
      };
  return j;
}

}  // namespace vusk::journeys
