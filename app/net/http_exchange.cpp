#include "net/http_exchange.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>
#include <variant>

#include <platform/pipe.h>

#include "net/async_slot.h"
#include "net/controller_error.h"

namespace vusk {

QString pipeWorkerErrorText(const QString& stage, int code) {
  QString reason;
  switch (code) {
    case 2:
      reason = QStringLiteral("not_found");
      break;
    case 5:
      reason = QStringLiteral("access_denied");
      break;
    case 231:
      reason = QStringLiteral("busy");
      break;
    default:
      reason = QStringLiteral("win32_") + QString::number(code);
  }
  return QStringLiteral("pipe_") + stage + u'_' + reason;
}

namespace {

using Outcome = std::variant<RawHttpResponse, ControllerError>;

// Cancels clock timers and the cancel registration when the exchange ends or is dropped. An
// exchange that ends on a later turn than its clock (the test or client that owned the clock has
// gone) leaves the clock alone.
struct ExchangeGuard {
  Clock& clock;
  std::vector<Clock::TimerId> timers;
  std::shared_ptr<CancelSignal> cancel;
  CancelSignal::ListenerId cancelId = 0;
  LifeWatch clockLife = clock.life();
  ~ExchangeGuard() {
    if (clockLife)
      for (auto t : timers) clock.cancel(t);
    if (cancel && cancelId) cancel->removeCancelListener(cancelId);
  }
};

std::atomic<int> gTcpInFlight{0};

struct InFlight {
  std::atomic<int>& count;
  explicit InFlight(std::atomic<int>& c) : count(c) { ++count; }
  ~InFlight() { --count; }
  InFlight(const InFlight&) = delete;
  InFlight& operator=(const InFlight&) = delete;
};

RawHttpResponse takeOutcome(Outcome&& o) {
  if (auto* e = std::get_if<ControllerError>(&o)) throw *e;
  return std::move(std::get<RawHttpResponse>(o));
}

}  // namespace

int tcpExchangesInFlight() { return gTcpInFlight.load(); }

QCoro::Task<RawHttpResponse> tcpExchange(Clock& clock, QString host, quint16 port,
                                         QByteArray request, ExchangeLimits limits,
                                         std::shared_ptr<CancelSignal> cancel) {
  const InFlight inFlight(gTcpInFlight);
  AsyncSlot<Outcome> done;
  ExchangeGuard guard{clock, {}, cancel};
  if (cancel) {
    guard.cancelId = cancel->addCancelListener([done] {
      done.set(ControllerError(ControllerError::Kind::cancelled, QStringLiteral("cancelled")));
    });
  }
  RawHttpResponse response;
  RawHttpResponseReader reader({
      .onHead = [&response](const RawHttpHead& h) { response.head = h; },
      .onBody = [&response](const QByteArray& b) { response.body += b; },
      .onEnd = [&response, done] { done.set(response); },
      .onError =
          [done](const QString& text) {
            done.set(ControllerError(ControllerError::Kind::connectionError, text));
          },
  });
  auto socket = std::make_unique<QTcpSocket>();
  socket->setProxy(QNetworkProxy::NoProxy);
  QTcpSocket* s = socket.get();
  guard.timers.push_back(clock.schedule(limits.connect, [done] {
    done.set(ControllerError(ControllerError::Kind::connectionTimeout,
                             QStringLiteral("connection timed out")));
  }));
  QObject::connect(s, &QTcpSocket::connected, s, [&, s, done] {
    if (!guard.clockLife) return;
    for (auto t : guard.timers) clock.cancel(t);
    guard.timers.clear();
    guard.timers.push_back(clock.schedule(limits.receive, [done] {
      done.set(ControllerError(ControllerError::Kind::receiveTimeout,
                               QStringLiteral("receive timed out")));
    }));
    s->write(request);
  });
  QObject::connect(s, &QTcpSocket::readyRead, s, [&reader, s] { reader.feed(s->readAll()); });
  QObject::connect(s, &QTcpSocket::disconnected, s, [&reader, s] {
    reader.feed(s->readAll());
    reader.closed();
  });
  QObject::connect(s, &QTcpSocket::errorOccurred, s, [s, done](QAbstractSocket::SocketError e) {
    // A close by the server is the normal end of an exchange; "disconnected" handles it.
    if (e == QAbstractSocket::RemoteHostClosedError) return;
    done.set(ControllerError(ControllerError::Kind::connectionError, s->errorString()));
  });
  s->connectToHost(host, port);
  Outcome outcome = co_await done;
  s->disconnect();
  s->abort();
  co_return takeOutcome(std::move(outcome));
}

namespace {

constexpr size_t kPipeChunk = 65536;
constexpr int kBrokenPipe = 109;  // ERROR_BROKEN_PIPE

// What the pipe worker shares with the exchange on the event loop.
struct PipeJob {
  std::mutex mutex;
  std::unique_ptr<platform::PipeStream> stream;
  bool cancelled = false;
  void cancel() {
    std::lock_guard lock(mutex);
    cancelled = true;
    if (stream) stream->cancel();
  }
  bool isCancelled() {
    std::lock_guard lock(mutex);
    return cancelled;
  }
};

// Receives the worker's messages on the event loop; the exchange clears it when it ends.
struct PipeSink {
  std::function<void(const QByteArray&)> onChunk;
  std::function<void()> onClosed;
  std::function<void(const QString&)> onError;
};

struct PipeWorkerSetup {
  std::string pipeName;
  QByteArray request;
  platform::PipeClientOptions client;
  int busyTries = 1;
};

std::atomic<int> gWorkersInFlight{0};

// Where workers post: the application object, forgotten as soon as the application starts to
// go away, so a worker that ends late never posts into a dying event loop.
std::mutex gPostMutex;
QObject* gPostContext = nullptr;

void forgetPostContext() {
  std::lock_guard lock(gPostMutex);
  gPostContext = nullptr;
}

void ensurePostContext() {
  std::lock_guard lock(gPostMutex);
  QObject* app = QCoreApplication::instance();
  if (gPostContext == app) return;
  gPostContext = app;
  if (app) qAddPostRoutine(forgetPostContext);
}

bool postToLoop(std::function<void()> fn) {
  std::lock_guard lock(gPostMutex);
  if (!gPostContext) return false;
  QMetaObject::invokeMethod(gPostContext, std::move(fn), Qt::QueuedConnection);
  return true;
}

void post(const std::weak_ptr<PipeSink>& sink, std::function<void(PipeSink&)> fn) {
  postToLoop([sink, fn = std::move(fn)] {
    if (auto s = sink.lock()) fn(*s);
  });
}

// The worker's last report: it also ends the worker's count.
void postLast(const std::weak_ptr<PipeSink>& sink, std::function<void(PipeSink&)> fn) {
  const bool posted = postToLoop([sink, fn = std::move(fn)] {
    --gWorkersInFlight;
    if (auto s = sink.lock()) fn(*s);
  });
  if (!posted) --gWorkersInFlight;
}

void postError(const std::weak_ptr<PipeSink>& sink, const QString& text) {
  postLast(sink, [text](PipeSink& s) { s.onError(text); });
}

void pipeWorker(PipeWorkerSetup setup, std::shared_ptr<PipeJob> job, std::weak_ptr<PipeSink> sink) {
  std::unique_ptr<platform::PipeStream> stream;
  int lastError = 0;
  for (int attempt = 0; attempt < std::max(1, setup.busyTries) && !job->isCancelled(); ++attempt) {
    auto opened = platform::openPipe(setup.pipeName, setup.client);
    if (opened) {
      stream = std::move(*opened);
      break;
    }
    lastError = opened.code();
    if (lastError != platform::win32::kPipeBusy) break;
    platform::waitNamedPipe(setup.pipeName);
  }
  if (!stream) return postError(sink, pipeWorkerErrorText(QStringLiteral("open"), lastError));
  // Whatever the request carries goes out only to the server the caller expects.
  if (setup.client.expectedServerUid && stream->peer().uid != *setup.client.expectedServerUid)
    return postError(sink, pipeWorkerErrorText(QStringLiteral("open"), 5));
  platform::PipeStream* raw = stream.get();
  {
    std::lock_guard lock(job->mutex);
    if (job->cancelled) return postError(sink, QStringLiteral("已取消"));
    job->stream = std::move(stream);
  }
  const QByteArray& bytes = setup.request;
  for (qsizetype pos = 0; pos < bytes.size();) {
    const size_t n = std::min<size_t>(kPipeChunk, static_cast<size_t>(bytes.size() - pos));
    if (!raw->writeAll(bytes.constData() + pos, n))
      return postError(sink, pipeWorkerErrorText(QStringLiteral("write"), kBrokenPipe));
    pos += static_cast<qsizetype>(n);
  }
  std::vector<char> buffer(kPipeChunk);
  for (;;) {
    const long n = raw->read(buffer.data(), buffer.size());
    if (n > 0) {
      QByteArray chunk(buffer.data(), static_cast<qsizetype>(n));
      post(sink, [chunk](PipeSink& s) { s.onChunk(chunk); });
      continue;
    }
    if (n == 0) return postLast(sink, [](PipeSink& s) { s.onClosed(); });
    return postError(sink, QStringLiteral("pipe_read_failed"));
  }
}

// Starts the worker; false when no thread could be made (the sink then hears nothing).
bool startPipeWorker(PipeWorkerSetup setup, std::shared_ptr<PipeJob> job,
                     std::weak_ptr<PipeSink> sink) {
  ensurePostContext();
  ++gWorkersInFlight;
  try {
    std::thread(pipeWorker, std::move(setup), std::move(job), std::move(sink)).detach();
  } catch (const std::system_error&) {
    --gWorkersInFlight;
    return false;
  }
  return true;
}

}  // namespace

int pipeWorkersInFlight() { return gWorkersInFlight.load(); }

QCoro::Task<RawHttpResponse> pipeExchange(Clock& clock, QString pipeName, QByteArray request,
                                          PipeExchangeOptions options) {
  AsyncSlot<Outcome> done;
  ExchangeGuard guard{clock, {}, options.cancel};
  auto job = std::make_shared<PipeJob>();
  struct JobCancel {
    std::shared_ptr<PipeJob> job;
    ~JobCancel() { job->cancel(); }
  } jobCancel{job};
  if (options.cancel) {
    guard.cancelId = options.cancel->addCancelListener([done] {
      done.set(ControllerError(ControllerError::Kind::cancelled, QStringLiteral("cancelled")));
    });
  }
  ExchangeGuard ownerGuard{clock, {}, options.ownerGone};
  if (options.ownerGone) {
    ownerGuard.cancelId = options.ownerGone->addCancelListener([done] {
      done.setAndResumeNow(
          ControllerError(ControllerError::Kind::cancelled, QStringLiteral("cancelled")));
    });
  }
  if (options.limit) {
    guard.timers.push_back(clock.schedule(*options.limit, [done] {
      done.set(ControllerError(ControllerError::Kind::receiveTimeout,
                               QStringLiteral("receive timed out")));
    }));
  }
  RawHttpResponse response;
  const std::optional<qsizetype> maxBody = options.maxBodyBytes;
  RawHttpResponseReader reader({
      .onHead = [&response](const RawHttpHead& h) { response.head = h; },
      .onBody =
          [&response, done, maxBody](const QByteArray& b) {
            if (done.isSet()) return;
            response.body += b;
            if (maxBody && response.body.size() > *maxBody)
              done.set(ControllerError(ControllerError::Kind::connectionError,
                                       QStringLiteral("响应正文过长")));
          },
      .onEnd = [&response, done] { done.set(response); },
      .onError =
          [done](const QString& text) {
            done.set(ControllerError(ControllerError::Kind::connectionError, text));
          },
  });
  auto sink = std::make_shared<PipeSink>();
  sink->onChunk = [&reader](const QByteArray& b) { reader.feed(b); };
  sink->onClosed = [&reader] { reader.closed(); };
  sink->onError = [&reader](const QString& text) { reader.fail(text); };
  if (!done.isSet()) {
    platform::PipeClientOptions client;
    client.expectedServerUid = options.expectedServerUid;
    const bool started =
        startPipeWorker({pipeName.toStdString(), request, client, options.busyTries}, job,
                        std::weak_ptr<PipeSink>(sink));
    if (!started)
      done.set(ControllerError(ControllerError::Kind::connectionError,
                               pipeWorkerErrorText(QStringLiteral("spawn"), 0)));
  }
  Outcome outcome = co_await done;
  sink.reset();
  co_return takeOutcome(std::move(outcome));
}

QCoro::Task<RawHttpResponse> pipeExchange(Clock& clock, QString pipeName, QByteArray request,
                                          Millis receiveLimit,
                                          std::shared_ptr<CancelSignal> cancel) {
  PipeExchangeOptions options;
  options.limit = receiveLimit;
  options.cancel = std::move(cancel);
  options.expectedServerUid = static_cast<std::uint32_t>(::geteuid());
  return pipeExchange(clock, std::move(pipeName), std::move(request), std::move(options));
}

struct PipeHttpStream::Shared {
  std::shared_ptr<PipeJob> job = std::make_shared<PipeJob>();
  std::shared_ptr<PipeSink> sink = std::make_shared<PipeSink>();
  // Shared with the sink's handlers, so a handler may drop the stream while the reader runs.
  std::shared_ptr<RawHttpResponseReader> reader;
};

PipeHttpStream::PipeHttpStream(QString pipeName, QByteArray request,
                               RawHttpResponseReader::Callbacks callbacks)
    : shared_(std::make_shared<Shared>()) {
  shared_->reader = std::make_shared<RawHttpResponseReader>(std::move(callbacks));
  std::shared_ptr<RawHttpResponseReader> reader = shared_->reader;
  shared_->sink->onChunk = [reader](const QByteArray& b) { reader->feed(b); };
  shared_->sink->onClosed = [reader] { reader->closed(); };
  shared_->sink->onError = [reader](const QString& text) { reader->fail(text); };
  platform::PipeClientOptions client;
  client.expectedServerUid = static_cast<std::uint32_t>(::geteuid());
  const bool started = startPipeWorker({pipeName.toStdString(), request, client, 1}, shared_->job,
                                       std::weak_ptr<PipeSink>(shared_->sink));
  // Reported from the event loop, like every other outcome of the stream.
  if (!started) {
    post(shared_->sink,
         [](PipeSink& s) { s.onError(pipeWorkerErrorText(QStringLiteral("spawn"), 0)); });
  }
}

PipeHttpStream::~PipeHttpStream() {
  shared_->sink.reset();
  shared_->job->cancel();
}

void PipeHttpStream::cancel() {
  shared_->job->cancel();
  if (!shared_->sink) return;
  shared_->sink.reset();
  shared_->reader->cancel();
}

bool PipeHttpStream::finished() const { return shared_->reader->finished(); }

}  // namespace vusk
