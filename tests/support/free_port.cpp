/*
 * Finds loopback ports for tests by drawing random candidates from a fixed range and probing each
 * with a real listen. Single ports and runs share one process-wide record, so a port drawn from
 * the range is not given twice. HeldPort draws from the same picker, then binds the port itself.
 */
#include "support/free_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QHostAddress>
#include <QTcpServer>
#include <random>
#include <set>
#include <stdexcept>

namespace vusk::test {

namespace {

// Linux hands out ephemeral ports from 32768 up by default.
constexpr int kLow = 20000;
constexpr int kHigh = 32000;

std::mt19937& rng() {
  static std::mt19937 r(std::random_device{}() ^ static_cast<unsigned>(::getpid()));
  return r;
}

std::set<int>& handedOut() {
  static std::set<int> ports;
  return ports;
}

// The probe closes on return, so true describes that moment only and reserves nothing.
bool listenable(int port) {
  QTcpServer probe;
  return probe.listen(QHostAddress::LocalHost, static_cast<quint16>(port));
}

}  // namespace

int freePortRun(int count) {
  // With count 3 the highest start is 31997, so the run ends at 31999, inside the range.
  std::uniform_int_distribution<int> pick(kLow, kHigh - count);
  for (int attempt = 0; attempt < 500; ++attempt) {
    const int first = pick(rng());
    bool free = true;
    for (int p = first; free && p < first + count; ++p)
      free = !handedOut().count(p) && listenable(p);
    if (!free) continue;
    // Recorded only once the whole run has passed, so a rejected run uses up no ports.
    for (int p = first; p < first + count; ++p) handedOut().insert(p);
    return first;
  }
  throw std::runtime_error("no run of free loopback ports");
}

int freePort() {
  std::uniform_int_distribution<int> pick(kLow, kHigh);
  for (int attempt = 0; attempt < 500; ++attempt) {
    const int port = pick(rng());
    if (handedOut().count(port) || !listenable(port)) continue;
    handedOut().insert(port);
    return port;
  }
  QTcpServer fallback;
  fallback.listen(QHostAddress::LocalHost, 0);
  return fallback.serverPort();
}

HeldPort::HeldPort() {
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    const int port = freePort();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) break;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Another process may bind the port after the probe; the loop then draws another.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
      fd_ = fd;
      port_ = port;
    } else {
      ::close(fd);
    }
  }
  if (fd_ < 0) throw std::runtime_error("no loopback port to hold");
}

HeldPort::~HeldPort() { release(); }

void HeldPort::release() {
  if (fd_ >= 0) ::close(fd_);
  // Makes a second release, or the destructor after one, do nothing; port_ stays readable for the
  // listener that follows.
  fd_ = -1;
}

}  // namespace vusk::test
