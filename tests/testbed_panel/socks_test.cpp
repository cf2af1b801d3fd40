// The stand-in SOCKS5 proxy: a Qt client reaches the HTTPS panel verified for "panel-a.test" on
// 127.0.0.2 through it; raw handshakes cover the address types, credentials and the modes.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <QNetworkProxy>
#include <optional>

#include "qt_http.h"
#include "testbed/panel/panel_server.h"
#include "testbed/socks/socks_server.h"

namespace vusk::testbed {
namespace {

using test::get;
using test::HttpResult;
using test::makeRequest;

// A minimal blocking SOCKS5 client for handshakes the Qt client cannot be made to send.
class RawClient {
 public:
  // A failed connect is recorded rather than thrown, so a caller that needs the connection asserts
  // connected() itself.
  explicit RawClient(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    // The 2 s receive limit turns a silent proxy into a failed recv, so a broken handshake fails
    // its expectation instead of hanging the test run.
    timeval tv{2, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~RawClient() { close(fd_); }
  bool connected() const { return connected_; }
  // MSG_NOSIGNAL matters when the proxy has already closed the socket: a plain send could raise
  // SIGPIPE and end the whole test process. The result is dropped, since the read that follows
  // shows what happened.
  void send(const std::string& bytes) { ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  // Reads exactly n bytes; none when the peer closed or nothing came within 2 s.
  std::optional<std::string> read(size_t n) {
    std::string out(n, '\0');
    size_t got = 0;
    // TCP may deliver a reply in pieces, so the loop goes on until n bytes are in. Asking for 10
    // and getting 4 leads to a second recv for the other 6.
    while (got < n) {
      ssize_t r = recv(fd_, out.data() + got, n - got, 0);
      // Zero is an orderly close and a negative value a timeout or an error. Bytes already
      // received are dropped, so a short reply looks the same as none.
      if (r <= 0) return std::nullopt;
      got += static_cast<size_t>(r);
    }
    return out;
  }
  // Collects until the peer closes, an error occurs or the receive limit passes without data. The
  // caller gets whatever arrived and cannot tell which of these ended it.
  std::string readAll() {
    std::string out;
    char buf[4096];
    ssize_t r;
    while ((r = recv(fd_, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<size_t>(r));
    return out;
  }
  // Cuts the limit to 200 ms for cases where silence is the expected outcome and would otherwise
  // cost the full 2 s.
  void shortTimeout() {
    timeval tv{0, 200000};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }

 private:
  // Owned by this object and closed in the destructor, so leaving a client's scope ends its
  // connection.
  int fd_ = -1;
  bool connected_ = false;
};

// The port in network order, high byte first: 8080 is 0x1F90 and gives the bytes 1F 90.
std::string portBytes(int port) {
  return {static_cast<char>(port >> 8), static_cast<char>(port & 0xff)};
}

// The username/password message: version 1, then each string behind a one-byte length, so neither
// may exceed 255 bytes. "proxy-user" and "proxy-pass" both have the length byte 0x0A.
std::string authMessage(const std::string& user, const std::string& pass) {
  return std::string("\x01", 1) + static_cast<char>(user.size()) + user +
         static_cast<char>(pass.size()) + pass;
}

// GoogleTest builds a new fixture for each test, so the counters and the request log start from
// zero and the exact counts below hold in any test order.
class SocksTest : public ::testing::Test {
 protected:
  SocksTest() {
    SocksOptions o;
    o.username = "proxy-user";
    o.password = "proxy-pass";
    // The proxy has to turn this name into an address itself; names under .test do not exist in
    // public DNS.
    o.hostMap["panel-a.test"] = "127.0.0.2";
    socks = std::make_unique<SocksServer>(o);
    panelHttps = panel.addHttps("a", "127.0.0.2", {"panel-a.test"});
    // The raw client speaks no TLS, so its tunnels end at this plain listener.
    panelHttp = panel.addHttp("plain", "127.0.0.1");
  }

  QNetworkProxy proxy(const QString& user, const QString& pass) const {
    return QNetworkProxy(QNetworkProxy::Socks5Proxy, "127.0.0.1",
                         static_cast<quint16>(socks->port()), user, pass);
  }

  PanelServer panel;
  ListenerInfo panelHttps;
  ListenerInfo panelHttp;
  // Held by pointer because the options are filled in the constructor body. Declared after the
  // panel, it is destroyed first, while the panel behind its tunnels still exists.
  std::unique_ptr<SocksServer> socks;
};

TEST_F(SocksTest, QtClientReachesVerifiedPanelThroughTheProxy) {
  QNetworkAccessManager nam;
  nam.setProxy(proxy("proxy-user", "proxy-pass"));
  const std::string url = panelHttps.baseUrlFor("panel-a.test") + "/api/v1/guest/comm/config";
  HttpResult r = get(nam, makeRequest(url, {}, panel.ca().certPem()));
  ASSERT_EQ(r.status, 200) << r.errorText.toStdString();
  EXPECT_TRUE(r.json().value("data").isObject());

  // Only a lower bound, as Qt may open more than one connection to the proxy; the number of
  // tunnels is exact.
  EXPECT_GE(socks->connectionCount(), 1u);
  EXPECT_EQ(socks->tunnelCount(), 1u);
  auto targets = socks->targets();
  ASSERT_EQ(targets.size(), 1u);
  // Type 3 is a domain name: Qt left the lookup to the proxy. A name resolved on the client side
  // would arrive as type 1 or 4.
  EXPECT_EQ(targets[0].addressType, 3);
  EXPECT_EQ(targets[0].host, "panel-a.test");
  EXPECT_EQ(targets[0].port, panelHttps.port);
  EXPECT_EQ(targets[0].username, "proxy-user");
  auto logged = panel.log().last("/guest/comm/config");
  ASSERT_TRUE(logged);
  EXPECT_EQ(logged->listener, "a");
  EXPECT_EQ(logged->header("host"), "panel-a.test:" + std::to_string(panelHttps.port));
}

TEST_F(SocksTest, WrongCredentialsFailAndReachNothing) {
  QNetworkAccessManager nam;
  nam.setProxy(proxy("proxy-user", "wrong"));
  const std::string url = panelHttps.baseUrlFor("panel-a.test") + "/api/v1/guest/comm/config";
  HttpResult r = get(nam, makeRequest(url, {}, panel.ca().certPem()));
  // Status 0 means that no HTTP answer came at all; the failure belongs to the proxy handshake, as
  // the error code shows.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.error, QNetworkReply::ProxyAuthenticationRequiredError) << r.errorText.toStdString();
  EXPECT_EQ(socks->tunnelCount(), 0u);
  EXPECT_GE(socks->authFailures(), 1u);
  EXPECT_EQ(panel.log().size(), 0u);
}

// CONNECT with each address type, then a plain HTTP request through the tunnel.
TEST_F(SocksTest, ConnectsToIpv4DomainAndIpv6Targets) {
  PanelServer v6panel;
  // Stays empty when the listener cannot be opened, and the IPv6 case is then not added.
  std::optional<ListenerInfo> v6;
  try {
    v6 = v6panel.addHttp("v6", "::1");
  } catch (const std::exception&) {
    // No IPv6 loopback on this machine: that case is skipped below.
  }
  struct Case {
    const char* name;
    std::string address;  // ATYP and DST.ADDR
    int port;
  };
  std::vector<Case> cases = {
      {"ipv4", std::string("\x01\x7f\x00\x00\x01", 5), panelHttp.port},
      {"domain", std::string("\x03", 1) + static_cast<char>(9) + "localhost", panelHttp.port},
  };
  if (v6) {
    // Fifteen zero bytes and a final 1 spell ::1 in network order.
    std::string addr(16, '\0');
    addr[15] = 1;
    cases.push_back({"ipv6", std::string("\x04", 1) + addr, v6->port});
  }
  for (const auto& c : cases) {
    RawClient client(socks->port());
    ASSERT_TRUE(client.connected());
    // Greeting: version 5, one method offered, method 2 (username and password).
    client.send(std::string("\x05\x01\x02", 3));
    // An empty optional equals no string, so a close or a timeout fails here too.
    EXPECT_EQ(client.read(2), std::string("\x05\x02", 2)) << c.name;
    client.send(authMessage("proxy-user", "proxy-pass"));
    EXPECT_EQ(client.read(2), std::string("\x01\x00", 2)) << c.name;
    // Version 5, command 1 (CONNECT) and a reserved zero, followed by the target.
    client.send(std::string("\x05\x01\x00", 3) + c.address + portBytes(c.port));
    // Ten bytes are a reply with an IPv4 bound address: 4 of header, 4 of address, 2 of port. The
    // count must be exact, as leftover bytes would stand before the HTTP answer and break the
    // prefix check below.
    auto rep = client.read(10);
    ASSERT_TRUE(rep) << c.name;
    EXPECT_EQ((*rep)[1], 0) << c.name;
    // "Connection: close" lets readAll() end when the panel closes instead of waiting for the
    // receive limit.
    client.send("GET /api/v1/guest/comm/config HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    std::string answer = client.readAll();
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << c.name << ": " << answer;
  }
  EXPECT_EQ(socks->tunnelCount(), cases.size());
}

TEST_F(SocksTest, ModesMisbehaveOnPurpose) {
  // Returns the two-byte answer to the credentials. The method choice is read and dropped first,
  // or it would be taken for that answer.
  auto handshake = [&](RawClient& client) {
    client.send(std::string("\x05\x01\x02", 3));
    client.read(2);
    client.send(authMessage("proxy-user", "proxy-pass"));
    return client.read(2);
  };
  const std::string connect =
      std::string("\x05\x01\x00\x01\x7f\x00\x00\x01", 8) + portBytes(panelHttp.port);

  socks->setMode(SocksMode::RefuseConnect);
  {
    RawClient client(socks->port());
    EXPECT_EQ(handshake(client), std::string("\x01\x00", 2));
    client.send(connect);
    auto rep = client.read(10);
    ASSERT_TRUE(rep);
    // Reply code 5 is "connection refused"; the login before it succeeds, so this mode acts on the
    // CONNECT alone.
    EXPECT_EQ((*rep)[1], 5);
  }
  socks->setMode(SocksMode::RejectCredentials);
  {
    RawClient client(socks->port());
    // Any status but zero is a failed login, here in spite of the right credentials.
    EXPECT_EQ(handshake(client), std::string("\x01\x01", 2));
  }
  socks->setMode(SocksMode::Stall);
  {
    RawClient client(socks->port());
    client.shortTimeout();
    client.send(std::string("\x05\x01\x02", 3));
    EXPECT_FALSE(client.read(2));  // nothing ever comes back
  }
  socks->setMode(SocksMode::CloseOnAccept);
  {
    RawClient client(socks->port());
    // The peer may be gone by now, which is where the signal-free send is needed.
    client.send(std::string("\x05\x01\x02", 3));
    EXPECT_FALSE(client.read(2));
  }
  // Checked before the mode returns to normal, because the CONNECT below does go through.
  EXPECT_EQ(socks->tunnelCount(), 0u);
  EXPECT_EQ(panel.log().size(), 0u);
  // Back to normal: a CONNECT works again.
  socks->setMode(SocksMode::Normal);
  RawClient client(socks->port());
  EXPECT_EQ(handshake(client), std::string("\x01\x00", 2));
  client.send(connect);
  auto rep = client.read(10);
  ASSERT_TRUE(rep);
  EXPECT_EQ((*rep)[1], 0);
}

TEST_F(SocksTest, BadInputIsRefusedAndTheProxyGoesOn) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string expect;  // what comes back before the close
  };
  // The second case offers only method 0, no authentication, to a proxy that has credentials, and
  // gets FF for "none acceptable". The third announces five methods and sends one, leaving the
  // message incomplete.
  const Case cases[] = {
      {"wrong version", "\x04\x01\x00\x50garbage", ""},
      {"no acceptable method", std::string("\x05\x01\x00", 3), std::string("\x05\xff", 2)},
      {"truncated", std::string("\x05\x05\x02", 3), ""},
  };
  for (const auto& c : cases) {
    RawClient client(socks->port());
    client.send(c.bytes);
    // The proxy may still be waiting for the rest of a truncated greeting, so readAll() must be
    // able to end on the short limit.
    client.shortTimeout();
    std::string got = client.readAll();
    EXPECT_EQ(got, c.expect) << c.name;
  }
  // Unsupported command (BIND) and address type after a good handshake.
  for (const auto& [req, rep] : std::vector<std::pair<std::string, char>>{
           {std::string("\x05\x02\x00\x01\x7f\x00\x00\x01\x00\x50", 10), 7},
           {std::string("\x05\x01\x00\x09\x00\x50", 6), 8}}) {
    RawClient client(socks->port());
    client.send(std::string("\x05\x01\x02", 3));
    client.read(2);
    client.send(authMessage("proxy-user", "proxy-pass"));
    client.read(2);
    client.send(req);
    auto r = client.read(10);
    ASSERT_TRUE(r);
    // Code 7 is "command not supported" and 8 "address type not supported"; both come after a
    // successful login, in the reply to the request.
    EXPECT_EQ((*r)[1], rep);
  }
  // After five refused clients the same proxy still has to carry a complete verified request.
  QNetworkAccessManager nam;
  nam.setProxy(proxy("proxy-user", "proxy-pass"));
  HttpResult ok =
      get(nam, makeRequest(panelHttps.baseUrlFor("panel-a.test") + "/api/v1/guest/comm/config", {},
                           panel.ca().certPem()));
  EXPECT_EQ(ok.status, 200);
}

TEST(SocksUrl, UrlCarriesCredentialsWhenSet) {
  SocksServer open;
  EXPECT_EQ(open.url(), "socks5://127.0.0.1:" + std::to_string(open.port()));
  open.setCredentials("u", "p");
  EXPECT_EQ(open.url(), "socks5://u:p@127.0.0.1:" + std::to_string(open.port()));
}

}  // namespace
}  // namespace vusk::testbed
