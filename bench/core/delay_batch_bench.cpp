// A batch of 999 delay tests against a loopback controller that answers each after a fixed
// delay: the total time against the ideal of ceil(999 / 64) rounds of that delay.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <cmath>
#include <cstdio>

#include "../bench_timing.h"
#include "core/controller_client.h"
#include "core/delay_tests.h"
#include "foundation/clock.h"

namespace {

// Fifteen full rounds of 64 cover 960 nodes, which leaves a last round of 39.
constexpr int kNodes = 999;
constexpr int kDelayMs = 50;

// Answers every request with {"delay": kDelayMs} after kDelayMs and closes the connection.
class SlowController {
 public:
  SlowController() {
    // Port 0 lets the system pick a free port, which port() then reports to the client.
    server_.listen(QHostAddress::LocalHost, 0);
    server_.setMaxPendingConnections(4096);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      // Takes every waiting connection, since more than one may have queued up by the time this
      // runs.
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        // Shared with the readyRead handler, because a request may arrive in several pieces.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
          *buffer += s->readAll();
          // The blank line ends the request's headers; until it has arrived, the request is not
          // counted or answered.
          if (!buffer->contains("\r\n\r\n")) return;
          ++inFlight_;
          peak_ = std::max(peak_, inFlight_);
          // A timer instead of a sleep lets the one thread hold many requests at once, so their
          // delays overlap. With the socket as context, the callback does not run after the socket
          // is destroyed.
          QTimer::singleShot(kDelayMs, s, [this, s] {
            --inFlight_;
            // At 50 ms the body is {"delay":50}, so the Content-Length below is 12.
            const QByteArray body = "{\"delay\":" + QByteArray::number(kDelayMs) + "}";
            s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                     QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            // Closes only after the pending bytes are written, so the reply is not cut short.
            s->disconnectFromHost();
          });
        });
      }
    });
  }
  int port() const { return server_.serverPort(); }
  int peak() const { return peak_; }

 private:
  QTcpServer server_;
  int inFlight_ = 0;
  int peak_ = 0;
};

// The peer runs on a thread of its own, as a real core runs in a process of its own.
class PeerThread {
 public:
  PeerThread() {
    // Calls invoked on the anchor now run on the peer's thread. The server is created there, so
    // its sockets and timers use that thread's event loop. The blocking call makes sure peer_ is
    // set before the constructor returns.
    anchor_.moveToThread(&thread_);
    thread_.start();
    QMetaObject::invokeMethod(
        &anchor_, [this] { peer_ = new SlowController(); }, Qt::BlockingQueuedConnection);
  }
  ~PeerThread() {
    // The server must be deleted on the thread it lives on, and the blocking call needs that
    // thread's loop still running, so this comes before quit.
    QMetaObject::invokeMethod(
        &anchor_, [this] { delete peer_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
  }
  SlowController& peer() { return *peer_; }

 private:
  struct Anchor : QObject {};
  QThread thread_;
  Anchor anchor_;
  SlowController* peer_ = nullptr;
};

void BM_DelayBatch999(benchmark::State& state) {
  PeerThread peerThread;
  SlowController& peer = peerThread.peer();
  vusk::ControllerClientOptions o;
  o.port = peer.port();
  vusk::ControllerClient client(vusk::systemClock(), o);
  int publications = 0;
  vusk::LatencyHooks hooks;
  hooks.setDelays = [&](const std::vector<vusk::Delay>&) { ++publications; };
  vusk::AutoLatencyService service(
      vusk::systemClock(), [&] { return &client; }, hooks);
  std::vector<vusk::Proxy> nodes;
  for (int i = 0; i < kNodes; ++i)
    nodes.push_back(vusk::Proxy{"node-" + std::to_string(i), "ss", {}});
  // 999 / 64.0 is 15.6, rounded up to 16 rounds of 50 ms: 800 ms. The floating divisor matters, as
  // integer division would give 15 rounds and 750 ms. The target ratio of 1.2 therefore allows 960
  // ms.
  const double ideal = std::ceil(kNodes / 64.0) * kDelayMs;
  // One untimed batch first: the peer's thread and the loopback ports warm up.
  {
    bool done = false;
    // The closure, done and the task stay in scope until the loop below ends, because the
    // coroutine reaches its captures through the closure.
    auto run = [&]() -> QCoro::Task<void> {
      co_await service.runDelayBatch(nodes, "http://cp.cloudflare.com/generate_204");
      done = true;
    };
    auto task = run();
    while (!done)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
  }
  for (auto _ : state) {
    // Counted anew for each batch, whereas the peer's peak runs on from the warm-up.
    publications = 0;
    QElapsedTimer t;
    t.start();
    bool done = false;
    auto run = [&]() -> QCoro::Task<void> {
      co_await service.runDelayBatch(nodes, "http://cp.cloudflare.com/generate_204");
      done = true;
    };
    auto task = run();
    while (!done)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    const double ms = static_cast<double>(t.elapsed());
    // Google Benchmark takes seconds here, and uses the value because the benchmark is registered
    // with UseManualTime.
    state.SetIterationTime(ms / 1000.0);
    // Each iteration overwrites the counters, so the table shows those of the last one, while the
    // printed line appears for every batch.
    state.counters["total_ms"] = ms;
    state.counters["ideal_ms"] = ideal;
    state.counters["ratio"] = ms / ideal;
    state.counters["peak_in_flight"] = peer.peak();
    state.counters["publications"] = publications;
    std::printf(
        "999 nodes x %d ms: %.0f ms total, ideal %.0f ms, ratio %.2f (target <= 1.2), peak in "
        "flight %d, "
        "%d publications\n",
        kDelayMs, ms, ideal, ms / ideal, peer.peak(), publications);
  }
}
BENCHMARK(BM_DelayBatch999)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The application object must exist before the benchmarks, which process Qt events while they
  // wait.
  QCoreApplication app(argc, argv);
  vusk::bench::runRegisteredBenchmarks(argc, argv);
  return 0;
}
