#include "core/core_ports.h"

#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include "net/async_slot.h"
#include "net/controller_error.h"

namespace vusk {

namespace {

std::optional<int> bindAnyPort() {
  QTcpServer server;
  server.setProxy(QNetworkProxy::NoProxy);
  if (!server.listen(QHostAddress::LocalHost, 0)) return std::nullopt;
  const int port = server.serverPort();
  server.close();
  return port;
}

}  // namespace

int pickControllerPort(int fallback) { return bindAnyPort().value_or(fallback); }

int pickFreeLocalPort() {
  if (auto p = bindAnyPort()) return *p;
  throw SocketError("no free local port");
}

QCoro::Task<bool> isPortFree(Clock& clock, int port, bool allowLan) {
  if (port < 1 || port > 65535) co_return false;
  {
    AsyncSlot<bool> answered;
    QTcpSocket probe;
    probe.setProxy(QNetworkProxy::NoProxy);
    QObject::connect(&probe, &QTcpSocket::connected, &probe, [answered] { answered.set(true); });
    QObject::connect(&probe, &QTcpSocket::errorOccurred, &probe,
                     [answered](QAbstractSocket::SocketError) { answered.set(false); });
    const auto timer = clock.schedule(Millis(300), [answered] { answered.set(false); });
    const LifeWatch clockLife = clock.life();
    probe.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    const bool someoneListens = co_await answered;
    if (clockLife) clock.cancel(timer);
    probe.disconnect();
    probe.abort();
    if (someoneListens) co_return false;
  }
  const QHostAddress address =
      allowLan ? QHostAddress(QHostAddress::AnyIPv4) : QHostAddress(QHostAddress::LocalHost);
  QTcpServer server;
  server.setProxy(QNetworkProxy::NoProxy);
  if (!server.listen(address, static_cast<quint16>(port))) co_return false;
  server.close();
  QUdpSocket udp;
  udp.setProxy(QNetworkProxy::NoProxy);
  if (!udp.bind(address, static_cast<quint16>(port))) co_return false;
  udp.close();
  co_return true;
}

QCoro::Task<int> pickMixedPort(Clock& clock, int port, bool allowLan) {
  if (port < 1) co_return port;
  const LifeWatch clockLife = clock.life();
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (co_await isPortFree(clock, port, allowLan)) co_return port;
    if (!clockLife) co_return port;
    if (attempt < 2) co_await clock.sleep(Millis(400));
  }
  for (int p = port + 1; p <= port + 20 && p <= 65535; ++p) {
    if (!clockLife) co_return port;
    if (co_await isPortFree(clock, p, allowLan)) co_return p;
  }
  co_return pickFreeLocalPort();
}

}  // namespace vusk
