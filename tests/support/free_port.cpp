#include "support/free_port.h"

#include <unistd.h>

#include <QHostAddress>
#include <QTcpServer>
#include <random>
#include <set>

namespace vusk::test {

int freePort() {
  // Linux hands out ephemeral ports from 32768 up by default.
  static constexpr int kLow = 20000;
  static constexpr int kHigh = 32000;
  static std::mt19937 rng(std::random_device{}() ^ static_cast<unsigned>(::getpid()));
  static std::set<int> handedOut;
  std::uniform_int_distribution<int> pick(kLow, kHigh);
  for (int attempt = 0; attempt < 500; ++attempt) {
    const int port = pick(rng);
    if (handedOut.count(port)) continue;
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, static_cast<quint16>(port))) continue;
    handedOut.insert(port);
    return port;
  }
  QTcpServer fallback;
  fallback.listen(QHostAddress::LocalHost, 0);
  return fallback.serverPort();
}

}  // namespace vusk::test
