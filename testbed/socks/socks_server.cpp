#include "testbed/socks/socks_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace vusk::testbed {

namespace {

bool readExact(int fd, void* buf, size_t n) {
  auto* p = static_cast<unsigned char*>(buf);
  while (n > 0) {
    ssize_t r = recv(fd, p, n, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

bool writeAll(int fd, const void* buf, size_t n) {
  const auto* p = static_cast<const unsigned char*>(buf);
  while (n > 0) {
    ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// REP codes of RFC 1928 section 6.
constexpr unsigned char kSucceeded = 0, kGeneralFailure = 1, kNetworkUnreachable = 3,
                        kHostUnreachable = 4, kConnectionRefused = 5, kCommandNotSupported = 7,
                        kAddressTypeNotSupported = 8;

void reply(int fd, unsigned char rep) {
  unsigned char r[10] = {5, rep, 0, 1, 0, 0, 0, 0, 0, 0};
  writeAll(fd, r, sizeof r);
}

// Connects to host:port (address literals only; names were mapped before). Returns the socket
// or -1 with `rep` set.
int connectTo(const std::string& host, int port, unsigned char& rep) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* res = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &res) != 0 || !res) {
    rep = kHostUnreachable;
    return -1;
  }
  int fd = socket(res->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    freeaddrinfo(res);
    rep = kGeneralFailure;
    return -1;
  }
  if (connect(fd, res->ai_addr, res->ai_addrlen) != 0) {
    int err = errno;
    close(fd);
    freeaddrinfo(res);
    rep = err == ECONNREFUSED  ? kConnectionRefused
          : err == ENETUNREACH ? kNetworkUnreachable
                               : kHostUnreachable;
    return -1;
  }
  freeaddrinfo(res);
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

void relay(int a, int b) {
  pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
  char buf[16384];
  for (;;) {
    int r = poll(fds, 2, -1);
    if (r < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
        ssize_t n = recv(fds[i].fd, buf, sizeof buf, 0);
        if (n <= 0) return;
        if (!writeAll(fds[1 - i].fd, buf, static_cast<size_t>(n))) return;
      }
    }
  }
}

}  // namespace

SocksServer::SocksServer(SocksOptions options) : options_(std::move(options)) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_PASSIVE;
  addrinfo* res = nullptr;
  if (getaddrinfo(options_.host.c_str(), std::to_string(options_.port).c_str(), &hints, &res) !=
          0 ||
      !res)
    throw std::runtime_error("socks stand-in: bad host " + options_.host);
  listenFd_ = socket(res->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (listenFd_ < 0 || bind(listenFd_, res->ai_addr, res->ai_addrlen) != 0 ||
      listen(listenFd_, 64) != 0) {
    freeaddrinfo(res);
    if (listenFd_ >= 0) close(listenFd_);
    throw std::runtime_error("socks stand-in: cannot listen on " + options_.host);
  }
  freeaddrinfo(res);
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&ss), &len);
  port_ = ss.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port)
                                   : ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
  if (pipe2(wakePipe_, O_CLOEXEC) != 0) throw std::runtime_error("socks stand-in: pipe");
  acceptThread_ = std::thread([this] { acceptLoop(); });
}

SocksServer::~SocksServer() { stop(); }

std::string SocksServer::url() const {
  std::lock_guard lock(mutex_);
  std::string auth;
  if (!options_.username.empty() || !options_.password.empty())
    auth = options_.username + ":" + options_.password + "@";
  std::string h =
      options_.host.find(':') != std::string::npos ? "[" + options_.host + "]" : options_.host;
  return "socks5://" + auth + h + ":" + std::to_string(port_);
}

void SocksServer::setMode(SocksMode mode) { mode_ = mode; }

void SocksServer::setCredentials(const std::string& username, const std::string& password) {
  std::lock_guard lock(mutex_);
  options_.username = username;
  options_.password = password;
}

void SocksServer::mapHost(const std::string& name, const std::string& address) {
  std::lock_guard lock(mutex_);
  options_.hostMap[name] = address;
}

std::vector<SocksTarget> SocksServer::targets() const {
  std::lock_guard lock(mutex_);
  return targets_;
}

void SocksServer::resetCounters() {
  std::lock_guard lock(mutex_);
  accepted_ = 0;
  tunnels_ = 0;
  authFailures_ = 0;
  targets_.clear();
}

std::string SocksServer::resolve(const std::string& host) const {
  std::lock_guard lock(mutex_);
  auto it = options_.hostMap.find(host);
  if (it != options_.hostMap.end()) return it->second;
  if (host == "localhost") return "127.0.0.1";
  return host;  // literals pass; other names fail to connect (no DNS on the test machine)
}

void SocksServer::stop() {
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    stopped_ = true;
    for (int fd : openFds_) shutdown(fd, SHUT_RDWR);
  }
  if (wakePipe_[1] >= 0) {
    char c = 'x';
    (void)!write(wakePipe_[1], &c, 1);
  }
  if (acceptThread_.joinable()) acceptThread_.join();
  {
    std::lock_guard lock(mutex_);
    workers.swap(workers_);
  }
  for (auto& t : workers)
    if (t.joinable()) t.join();
  if (listenFd_ >= 0) close(listenFd_);
  for (int& fd : wakePipe_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  listenFd_ = -1;
}

void SocksServer::acceptLoop() {
  for (;;) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
    int r = poll(fds, 2, -1);
    if (r < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    ++accepted_;
    std::lock_guard lock(mutex_);
    if (stopped_) {
      close(fd);
      return;
    }
    openFds_.insert(fd);
    workers_.emplace_back([this, fd] { serveClient(fd); });
  }
}

void SocksServer::serveClient(int fd) {
  int upstream = -1;
  auto finish = [&] {
    std::lock_guard lock(mutex_);
    openFds_.erase(fd);
    if (upstream >= 0) openFds_.erase(upstream);
  };
  auto track = [&](int ufd) {
    std::lock_guard lock(mutex_);
    if (stopped_) return false;
    openFds_.insert(ufd);
    return true;
  };
  [&] {
    SocksMode mode = mode_.load();
    if (mode == SocksMode::CloseOnAccept) return;
    // Greeting: VER, NMETHODS, METHODS.
    unsigned char head[2];
    if (!readExact(fd, head, 2) || head[0] != 5) return;
    std::vector<unsigned char> methods(head[1]);
    if (!methods.empty() && !readExact(fd, methods.data(), methods.size())) return;
    if (mode == SocksMode::Stall) {
      char sink[256];
      while (recv(fd, sink, sizeof sink, 0) > 0) {
      }
      return;
    }
    std::string wantUser, wantPass;
    {
      std::lock_guard lock(mutex_);
      wantUser = options_.username;
      wantPass = options_.password;
    }
    const bool needAuth = !wantUser.empty() || !wantPass.empty();
    const unsigned char method = needAuth ? 2 : 0;
    bool offered = false;
    for (unsigned char m : methods) offered = offered || m == method;
    if (!offered) {
      // Counted before answering, so a client that saw the refusal also sees the count.
      if (needAuth) ++authFailures_;
      unsigned char no[2] = {5, 0xff};
      writeAll(fd, no, 2);
      return;
    }
    unsigned char chosen[2] = {5, method};
    if (!writeAll(fd, chosen, 2)) return;
    std::string user;
    if (needAuth) {
      // RFC 1929: VER(1) ULEN UNAME PLEN PASSWD.
      unsigned char v[2];
      if (!readExact(fd, v, 2) || v[0] != 1) return;
      user.resize(v[1]);
      if (v[1] && !readExact(fd, user.data(), user.size())) return;
      unsigned char plen;
      if (!readExact(fd, &plen, 1)) return;
      std::string pass(plen, '\0');
      if (plen && !readExact(fd, pass.data(), pass.size())) return;
      bool good = mode != SocksMode::RejectCredentials && user == wantUser && pass == wantPass;
      if (!good) ++authFailures_;
      unsigned char status[2] = {1, static_cast<unsigned char>(good ? 0 : 1)};
      writeAll(fd, status, 2);
      if (!good) return;
    }
    // Request: VER CMD RSV ATYP DST.ADDR DST.PORT.
    unsigned char req[4];
    if (!readExact(fd, req, 4) || req[0] != 5) return;
    SocksTarget target;
    target.addressType = req[3];
    target.username = user;
    if (req[3] == 1) {
      unsigned char a[4];
      if (!readExact(fd, a, 4)) return;
      char buf[INET_ADDRSTRLEN];
      inet_ntop(AF_INET, a, buf, sizeof buf);
      target.host = buf;
    } else if (req[3] == 4) {
      unsigned char a[16];
      if (!readExact(fd, a, 16)) return;
      char buf[INET6_ADDRSTRLEN];
      inet_ntop(AF_INET6, a, buf, sizeof buf);
      target.host = buf;
    } else if (req[3] == 3) {
      unsigned char n;
      if (!readExact(fd, &n, 1)) return;
      target.host.resize(n);
      if (n && !readExact(fd, target.host.data(), n)) return;
    } else {
      reply(fd, kAddressTypeNotSupported);
      return;
    }
    unsigned char p[2];
    if (!readExact(fd, p, 2)) return;
    target.port = (p[0] << 8) | p[1];
    auto record = [&](bool connected) {
      target.connected = connected;
      std::lock_guard lock(mutex_);
      targets_.push_back(target);
    };
    if (req[1] != 1) {
      record(false);
      reply(fd, kCommandNotSupported);
      return;
    }
    if (mode == SocksMode::RefuseConnect) {
      record(false);
      reply(fd, kConnectionRefused);
      return;
    }
    unsigned char rep = kSucceeded;
    upstream = connectTo(resolve(target.host), target.port, rep);
    if (upstream < 0) {
      record(false);
      reply(fd, rep);
      return;
    }
    if (!track(upstream)) return;
    record(true);
    ++tunnels_;
    reply(fd, kSucceeded);
    relay(fd, upstream);
  }();
  finish();
  if (upstream >= 0) close(upstream);
  close(fd);
}

}  // namespace vusk::testbed
