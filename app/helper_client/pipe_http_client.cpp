#include "helper_client/pipe_http_client.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <coroutine>
#include <mutex>
#include <thread>
#include <variant>

namespace vusk {

void PipeCancel::cancel() {
  if (cancelled_) return;
  cancelled_ = true;
  auto listeners = std::move(listeners_);
  listeners_.clear();
  for (auto& [id, fn] : listeners) fn();
}

int PipeCancel::subscribe(std::function<void()> fn) {
  const int id = next_++;
  listeners_.emplace_back(id, std::move(fn));
  return id;
}

void PipeCancel::unsubscribe(int id) {
  std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

namespace {

std::atomic<int> gInFlight{0};

constexpr size_t kChunk = 65536;
constexpr size_t kReplyLimit = 64u * 1024 * 1024;
constexpr int kBrokenPipe = 109;  // ERROR_BROKEN_PIPE

// Shared by the worker and the UI side; the mutex guards the stream pointer only.
struct WorkerShared {
  std::mutex mutex;
  std::atomic<bool> cancel{false};
  platform::PipeStream* stream = nullptr;

  void requestCancel() {
    std::lock_guard lock(mutex);
    cancel = true;
    if (stream) stream->cancel();
  }
};

using Outcome = std::variant<std::monostate, QByteArray, PipeWorkerError, HttpError>;

// The UI side of one request. Only touched on the UI thread.
struct PipeCall {
  std::shared_ptr<WorkerShared> worker = std::make_shared<WorkerShared>();
  bool finished = false;
  bool workerReported = false;
  Outcome outcome;
  std::coroutine_handle<> waiter;

  void finish(Outcome result) {
    if (finished) return;
    finished = true;
    outcome = std::move(result);
    if (!std::holds_alternative<QByteArray>(outcome)) worker->requestCancel();
    if (auto h = std::exchange(waiter, {})) h.resume();
  }
  void workerDone(Outcome result) {
    if (!workerReported) {
      workerReported = true;
      --gInFlight;
    }
    finish(std::move(result));
  }
};

// Holds a plain pointer: the caller's frame keeps the call alive, and the awaiter stays
// trivially safe to destroy more than once.
struct PipeCallAwaiter {
  PipeCall* call;
  bool await_ready() const noexcept { return call->finished; }
  void await_suspend(std::coroutine_handle<> h) noexcept { call->waiter = h; }
  void await_resume() noexcept {}
  ~PipeCallAwaiter() {
    // The awaiting coroutine went away while suspended: stop the worker, forget the waiter.
    if (!call->finished) {
      call->waiter = {};
      call->finished = true;
      call->worker->requestCancel();
    }
  }
};

// Where workers post their outcome: the application object, forgotten as soon as the
// application starts to go away, so a worker that ends late never posts into a dying loop.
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

void postToUi(const std::shared_ptr<PipeCall>& call, Outcome result) {
  std::lock_guard lock(gPostMutex);
  if (!gPostContext) return;
  QMetaObject::invokeMethod(
      gPostContext,
      [call, result = std::move(result)]() mutable { call->workerDone(std::move(result)); },
      Qt::QueuedConnection);
}

void pipeWorkerMain(std::shared_ptr<PipeCall> call, std::string pipeName, QByteArray bytes,
                    platform::PipeClientOptions options) {
  auto& shared = *call->worker;
  std::unique_ptr<platform::PipeStream> stream;
  int lastError = 0;
  for (int attempt = 0; attempt < 3 && !shared.cancel; ++attempt) {
    auto opened = platform::openPipe(pipeName, options);
    if (opened) {
      stream = std::move(*opened);
      break;
    }
    lastError = opened.code();
    if (lastError != platform::win32::kPipeBusy) break;
    platform::waitNamedPipe(pipeName);
    std::this_thread::yield();
  }
  if (!stream) {
    postToUi(call, PipeWorkerError("open", lastError));
    return;
  }
  {
    std::lock_guard lock(shared.mutex);
    shared.stream = stream.get();
    if (shared.cancel) stream->cancel();
  }
  auto detach = [&] {
    std::lock_guard lock(shared.mutex);
    shared.stream = nullptr;
  };
  for (qsizetype pos = 0; pos < bytes.size() && !shared.cancel;) {
    const size_t n = std::min<size_t>(kChunk, static_cast<size_t>(bytes.size() - pos));
    if (!stream->writeAll(bytes.constData() + pos, n)) {
      detach();
      if (shared.cancel)
        postToUi(call, QByteArray());
      else
        postToUi(call, PipeWorkerError("write", kBrokenPipe));
      return;
    }
    pos += static_cast<qsizetype>(n);
  }
  QByteArray reply;
  std::vector<char> buffer(kChunk);
  while (!shared.cancel) {
    const long got = stream->read(buffer.data(), buffer.size());
    if (got <= 0) break;  // the server closed the pipe, or the read failed
    reply.append(buffer.data(), got);
    if (static_cast<size_t>(reply.size()) > kReplyLimit) break;
  }
  detach();
  postToUi(call, reply);
}

}  // namespace

PipeHttpClient::PipeHttpClient(std::string pipeName, Clock& clock,
                               platform::PipeClientOptions options)
    : pipeName_(std::move(pipeName)), clock_(&clock), options_(options) {}

int PipeHttpClient::requestsInFlight() { return gInFlight.load(); }

QCoro::Task<HttpResponse> PipeHttpClient::fetch(HttpRequest request, PipeRequestOptions options) {
  auto call = std::make_shared<PipeCall>();
  if (options.cancel && options.cancel->cancelled())
    throw HttpError(HttpError::Kind::cancelled, QStringLiteral("request cancelled"));
  const QByteArray bytes = writeRawHttpRequest(request);
  ensurePostContext();
  ++gInFlight;
  try {
    std::thread(pipeWorkerMain, call, pipeName_, bytes, options_).detach();
  } catch (const std::exception&) {
    --gInFlight;
    call->workerReported = true;
    call->finish(PipeWorkerError("spawn", 0));
  }
  Clock::TimerId timer = 0;
  if (options.timeout && !call->finished) {
    timer = clock_->schedule(*options.timeout, [call] {
      call->finish(HttpError(HttpError::Kind::receiveTimeout, QStringLiteral("receive timeout")));
    });
  }
  int cancelId = 0;
  if (options.cancel) {
    cancelId = options.cancel->subscribe([call] {
      call->finish(HttpError(HttpError::Kind::cancelled, QStringLiteral("request cancelled")));
    });
  }
  co_await PipeCallAwaiter{call.get()};
  if (timer) clock_->cancel(timer);
  if (options.cancel) options.cancel->unsubscribe(cancelId);

  if (auto* error = std::get_if<HttpError>(&call->outcome)) throw *error;
  if (auto* error = std::get_if<PipeWorkerError>(&call->outcome))
    throw HttpError(HttpError::Kind::connection, QString::fromStdString(error->toString()));
  const QByteArray* reply = std::get_if<QByteArray>(&call->outcome);
  if (!reply) throw HttpError(HttpError::Kind::connection, QStringLiteral("pipe worker ended"));
  try {
    co_return readRawHttpResponse(*reply);
  } catch (const HttpError& e) {
    throw HttpError(HttpError::Kind::connection, e.message());
  }
}

}  // namespace vusk
