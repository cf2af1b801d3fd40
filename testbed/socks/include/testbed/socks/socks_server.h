#pragma once

// Stand-in SOCKS5 proxy (RFC 1928 with RFC 1929 username/password): CONNECT to IPv4, IPv6 and
// domain targets, relaying both ways. It counts connections and tunnels so a test can assert
// that a request went through it, and it can misbehave on purpose (refuse, stall, reject
// credentials). A host map resolves test names (e.g. "panel-a.test" -> "127.0.0.2") without DNS.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vusk::testbed {

enum class SocksMode {
  Normal,
  RefuseConnect,      // answers every CONNECT with "connection refused" (REP 5)
  Stall,              // reads the greeting, then never answers
  RejectCredentials,  // username/password always fail (status 1), even the right ones
  CloseOnAccept,      // closes every connection at once
};

struct SocksOptions {
  std::string host = "127.0.0.1";
  int port = 0;  // 0: any free port
  // Both empty: no authentication (method 0). Otherwise method 2 is required.
  std::string username;
  std::string password;
  std::map<std::string, std::string> hostMap;  // domain -> address literal
};

struct SocksTarget {
  int addressType = 0;  // 1 IPv4, 3 domain, 4 IPv6
  std::string host;     // as requested (literal or domain)
  int port = 0;
  std::string username;
  bool connected = false;
};

class SocksServer {
 public:
  explicit SocksServer(SocksOptions options = {});  // binds and starts; throws on failure
  ~SocksServer();
  SocksServer(const SocksServer&) = delete;
  SocksServer& operator=(const SocksServer&) = delete;

  const std::string& host() const { return options_.host; }
  int port() const { return port_; }
  // "socks5://[user:pass@]host:port"
  std::string url() const;

  void setMode(SocksMode mode);
  void setCredentials(const std::string& username, const std::string& password);
  void mapHost(const std::string& name, const std::string& address);

  size_t connectionCount() const { return accepted_.load(); }  // TCP connections accepted
  size_t tunnelCount() const { return tunnels_.load(); }       // CONNECTs that succeeded
  size_t authFailures() const { return authFailures_.load(); }
  std::vector<SocksTarget> targets() const;  // every CONNECT request, in order
  void resetCounters();

  void stop();

 private:
  void acceptLoop();
  void serveClient(int fd);
  std::string resolve(const std::string& host) const;

  SocksOptions options_;
  int port_ = 0;
  int listenFd_ = -1;
  int wakePipe_[2] = {-1, -1};
  std::atomic<SocksMode> mode_{SocksMode::Normal};
  std::atomic<size_t> accepted_{0};
  std::atomic<size_t> tunnels_{0};
  std::atomic<size_t> authFailures_{0};
  mutable std::mutex mutex_;
  std::vector<SocksTarget> targets_;
  std::set<int> openFds_;
  std::vector<std::thread> workers_;
  std::thread acceptThread_;
  bool stopped_ = false;
};

}  // namespace vusk::testbed
