#include "core/http_exchange.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <mutex>
#include <thread>
#include <variant>

#include <platform/pipe.h>

#include "core/async_slot.h"
#include "core/controller_error.h"

namespace vusk {

CancelSignal::Id CancelSignal::add(std::function<void()> onCancel) {
  const Id id = next_++;
  if (fired_) {
    onCancel();
    return id;
  }
  entries_.emplace_back(id, std::move(onCancel));
  return id;
}

void CancelSignal::remove(Id id) {
  std::erase_if(entries_, [id](const auto& e) { return e.first == id; });
}

void CancelSignal::fire() {
  fired_ = true;
  auto entries = std::move(entries_);
  entries_.clear();
  for (auto& [id, fn] : entries) fn();
}

QString pipeWorkerErrorText(const QString& stage, int code) {
  QString name;
  switch (code) {
    case 2:
      name = QStringLiteral("not_found");
      break;
    case 5:
      name = QStringLiteral("access_denied");
      break;
    case 231:
      name = QStringLiteral("busy");
      break;
    default:
      name = QStringLiteral("win32_") + QString::number(code);
  }
  return QStringLiteral("pipe_") + stage + u'_' + name;
}

namespace {

using Outcome = std::variant<RawHttpResponse, ControllerError>;

// Cancels clock timers and the cancel registration when the exchange ends or is dropped.
struct ExchangeGuard {
  Clock& clock;
  std::vector<Clock::TimerId> timers;
  std::shared_ptr<CancelSignal> cancel;
  CancelSignal::Id cancelId = 0;
  ~ExchangeGuard() {
    for (auto t : timers) clock.cancel(t);
    if (cancel && cancelId) cancel->remove(cancelId);
  }
};

RawHttpResponse takeOutcome(Outcome&& o) {
  if (auto* e = std::get_if<ControllerError>(&o)) throw *e;
  return std::move(std::get<RawHttpResponse>(o));
}

}  // namespace

QCoro::Task<RawHttpResponse> tcpExchange(Clock& clock, QString host, quint16 port,
                                         QByteArray request, ExchangeLimits limits,
                                         std::shared_ptr<CancelSignal> cancel) {
  AsyncSlot<Outcome> done;
  ExchangeGuard guard{clock, {}, cancel};
  if (cancel) {
    guard.cancelId = cancel->add([done] {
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
};

// Receives the worker's messages on the event loop; the exchange clears it when it ends.
struct PipeSink {
  std::function<void(const QByteArray&)> onChunk;
  std::function<void()> onClosed;
  std::function<void(const QString&)> onError;
};

void post(std::weak_ptr<PipeSink> sink, std::function<void(PipeSink&)> fn) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [sink = std::move(sink), fn = std::move(fn)] {
        if (auto s = sink.lock()) fn(*s);
      },
      Qt::QueuedConnection);
}

void pipeWorker(std::string pipeName, QByteArray request, std::shared_ptr<PipeJob> job,
                std::weak_ptr<PipeSink> sink) {
  const uint32_t me = static_cast<uint32_t>(::geteuid());
  platform::PipeClientOptions options;
  options.expectedServerUid = me;
  auto opened = platform::openPipe(pipeName, options);
  if (!opened) {
    const QString text = pipeWorkerErrorText(QStringLiteral("open"), opened.code());
    post(sink, [text](PipeSink& s) { s.onError(text); });
    return;
  }
  std::unique_ptr<platform::PipeStream> stream = std::move(*opened);
  // The controller secret goes out only to a server that runs as this user.
  if (stream->peer().uid != me) {
    const QString text = pipeWorkerErrorText(QStringLiteral("open"), 5);
    post(sink, [text](PipeSink& s) { s.onError(text); });
    return;
  }
  platform::PipeStream* raw = stream.get();
  {
    std::lock_guard lock(job->mutex);
    if (job->cancelled) return;
    job->stream = std::move(stream);
  }
  if (!raw->writeAll(request.constData(), static_cast<size_t>(request.size()))) {
    const QString text = pipeWorkerErrorText(QStringLiteral("write"), 0);
    post(sink, [text](PipeSink& s) { s.onError(text); });
    return;
  }
  std::vector<char> buffer(65536);
  for (;;) {
    const long n = raw->read(buffer.data(), buffer.size());
    if (n > 0) {
      QByteArray chunk(buffer.data(), static_cast<qsizetype>(n));
      post(sink, [chunk](PipeSink& s) { s.onChunk(chunk); });
      continue;
    }
    if (n == 0) {
      post(sink, [](PipeSink& s) { s.onClosed(); });
    } else {
      post(sink, [](PipeSink& s) { s.onError(QStringLiteral("pipe_read_failed")); });
    }
    return;
  }
}

}  // namespace

QCoro::Task<RawHttpResponse> pipeExchange(Clock& clock, QString pipeName, QByteArray request,
                                          Millis receiveLimit,
                                          std::shared_ptr<CancelSignal> cancel) {
  AsyncSlot<Outcome> done;
  ExchangeGuard guard{clock, {}, cancel};
  auto job = std::make_shared<PipeJob>();
  struct JobCancel {
    std::shared_ptr<PipeJob> job;
    ~JobCancel() { job->cancel(); }
  } jobCancel{job};
  if (cancel) {
    guard.cancelId = cancel->add([done] {
      done.set(ControllerError(ControllerError::Kind::cancelled, QStringLiteral("cancelled")));
    });
  }
  guard.timers.push_back(clock.schedule(receiveLimit, [done] {
    done.set(ControllerError(ControllerError::Kind::receiveTimeout,
                             QStringLiteral("receive timed out")));
  }));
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
  auto sink = std::make_shared<PipeSink>();
  sink->onChunk = [&reader](const QByteArray& b) { reader.feed(b); };
  sink->onClosed = [&reader] { reader.closed(); };
  sink->onError = [&reader](const QString& text) { reader.fail(text); };
  std::thread(pipeWorker, pipeName.toStdString(), request, job, std::weak_ptr<PipeSink>(sink))
      .detach();
  Outcome outcome = co_await done;
  sink.reset();
  co_return takeOutcome(std::move(outcome));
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
  std::thread(pipeWorker, pipeName.toStdString(), request, shared_->job,
              std::weak_ptr<PipeSink>(shared_->sink))
      .detach();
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
