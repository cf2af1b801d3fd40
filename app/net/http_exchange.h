#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "net/cancel_signal.h"
#include "net/raw_http.h"

namespace vusk {

struct ExchangeLimits {
  Millis connect{3000};   // TCP: until the connection stands
  Millis receive{10000};  // the rest of the exchange (pipe: the whole exchange)
};

// One request over a fresh loopback TCP connection that never goes through a proxy. Fails with
// ControllerError (connectionTimeout, receiveTimeout, connectionError, cancelled).
QCoro::Task<RawHttpResponse> tcpExchange(Clock& clock, QString host, quint16 port,
                                         QByteArray request, ExchangeLimits limits,
                                         std::shared_ptr<CancelSignal> cancel = nullptr);

// How a pipe exchange opens its pipe and how long it may take.
struct PipeExchangeOptions {
  // A limit around the whole exchange; none waits until the server closes or a cancel.
  std::optional<Millis> limit;
  std::shared_ptr<CancelSignal> cancel;
  // When set, the server must run as this uid: it is checked before a byte is sent.
  std::optional<std::uint32_t> expectedServerUid;
  // Opening tries while the server answers busy, waiting for a free instance between them.
  int busyTries = 1;
  // A reply body over this size fails the exchange instead of growing without end.
  std::optional<qsizetype> maxBodyBytes;
  // Fired as the exchange's owner goes: the exchange ends with cancelled there and then, its
  // awaiting coroutine resumed before the signal returns (no event loop may turn again).
  std::shared_ptr<CancelSignal> ownerGone;
};

// TCP exchanges still running (process-wide); lets tests move a virtual clock only while no
// loopback exchange is in flight.
int tcpExchangesInFlight();

// One request over a named pipe, on a worker thread of its own (the pipe calls block); the
// worker reports to the event loop, and a cancel, a time-out or dropping the task cancels its
// stream so it ends at once. Fails with ControllerError: connectionError carrying
// "pipe_<stage>_<code name>" or the reader's text, receiveTimeout, cancelled.
QCoro::Task<RawHttpResponse> pipeExchange(Clock& clock, QString pipeName, QByteArray request,
                                          PipeExchangeOptions options);

// The controller's pipe: the server must run as this user (the bearer goes out only to it).
QCoro::Task<RawHttpResponse> pipeExchange(Clock& clock, QString pipeName, QByteArray request,
                                          Millis receiveLimit,
                                          std::shared_ptr<CancelSignal> cancel = nullptr);

// Pipe workers whose last report has not yet reached the event loop (process-wide); lets tests
// move a virtual clock only while no pipe exchange is in flight.
int pipeWorkersInFlight();

// One streaming exchange over a named pipe (a controller stream when the route is the pipe):
// the head as soon as it is read, then the body piece by piece until the server closes it, a
// failure, or cancel(). Callbacks run on the event loop; none runs after cancel() or after the
// object is gone. The same peer check as pipeExchange applies.
class PipeHttpStream {
 public:
  PipeHttpStream(QString pipeName, QByteArray request, RawHttpResponseReader::Callbacks callbacks);
  ~PipeHttpStream();
  PipeHttpStream(const PipeHttpStream&) = delete;
  PipeHttpStream& operator=(const PipeHttpStream&) = delete;
  // Stops the exchange; the reader reports "已取消" once, unless it had already finished.
  void cancel();
  bool finished() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

// "pipe_" + stage + "_" + ("not_found" 2, "access_denied" 5, "busy" 231, else "win32_<code>"):
// the text of a failed pipe stage (the models' PipeWorkerError carries the same).
QString pipeWorkerErrorText(const QString& stage, int code);

}  // namespace vusk
