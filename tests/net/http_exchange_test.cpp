// The loopback and pipe exchanges against real local peers.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <optional>

#include "net/controller_error.h"
#include "net/http_exchange.h"
#include "support/await.h"
#include "support/qml_scene.h"
#include "support/temp_root.h"

namespace vusk {
namespace {

// A loopback peer that reads each request and, when told to, answers it and closes.
class LoopbackPeer {
 public:
  explicit LoopbackPeer(std::optional<QByteArray> answer) : answer_(std::move(answer)) {
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        ++connections;
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
          s->readAll();
          if (!answer_) return;
          s->write(*answer_);
          s->disconnectFromHost();
        });
      }
    });
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
  }
  quint16 port() const { return server_.serverPort(); }
  int connections = 0;

 private:
  QTcpServer server_;
  std::optional<QByteArray> answer_;
};

QCoro::Task<QString> outcome(Clock& clock, quint16 port, std::shared_ptr<CancelSignal> cancel) {
  try {
    const RawHttpResponse r = co_await tcpExchange(clock, QStringLiteral("127.0.0.1"), port,
                                                   writeRawHttpRequest({}, "GET", "/"), {}, cancel);
    co_return QString::number(r.head.status) + u' ' + QString::fromLatin1(r.body);
  } catch (const ControllerError& e) {
    co_return e.kindName();
  }
}

TEST(TcpExchange, AnAnsweredExchangeLeavesNoRegistrationOnItsSignal) {
  VirtualClock clock;
  LoopbackPeer peer(QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
  auto cancel = std::make_shared<CancelSignal>();
  EXPECT_EQ(test::awaitTask(outcome(clock, peer.port(), cancel)), QStringLiteral("200 ok"));
  EXPECT_FALSE(cancel->cancelled());
  EXPECT_EQ(cancel->listenerCount(), 0u);
  EXPECT_EQ(tcpExchangesInFlight(), 0);
}

TEST(TcpExchange, CancellingTheSignalEndsAnExchangeInFlight) {
  VirtualClock clock;
  LoopbackPeer peer(std::nullopt);  // reads the request and never answers
  auto cancel = std::make_shared<CancelSignal>();
  auto task = outcome(clock, peer.port(), cancel);
  vusk::test::waitUntil([&] { return peer.connections != 0; }, 5000);
  EXPECT_EQ(cancel->listenerCount(), 1u);
  cancel->cancel();
  EXPECT_EQ(test::awaitTask(std::move(task)), QStringLiteral("cancel"));
}

TEST(TcpExchange, AnAlreadyCancelledSignalFailsAtOnce) {
  VirtualClock clock;
  LoopbackPeer peer(std::nullopt);
  auto cancel = std::make_shared<CancelSignal>();
  cancel->cancel();
  EXPECT_EQ(test::awaitTask(outcome(clock, peer.port(), cancel)), QStringLiteral("cancel"));
}

TEST(PipeStream, MissingPipeFailsWithTheOpenError) {
  test::TempRoot root;
  std::optional<QString> error;
  PipeHttpStream stream(
      QStringLiteral("\\\\.\\pipe\\vuskcore-9-00000000"), writeRawHttpRequest({}, "GET", "/logs"),
      {.onHead = {}, .onBody = {}, .onEnd = {}, .onError = [&](const QString& e) { error = e; }});
  vusk::test::waitUntil([&] { return error.has_value(); }, 5000);
  EXPECT_EQ(error, QStringLiteral("pipe_open_not_found"));
}

}  // namespace
}  // namespace vusk
