#include "service/transport/pipe_server.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "service/hub/helper_clock.h"
#include "service/hub/helper_log.h"
#include "service/transport/http.h"
#include "service/windows/command_line.h"
#include "service/windows/helper_main.h"

namespace vusk::helper {

using platform::PipeStream;

std::string helperPipeName(const std::string& serviceName) {
  return kHelperPipePrefix + serviceName;
}

std::string helperPipeSddl(const std::string& userSid) {
  return "D:P(A;;GA;;;SY)(A;;GA;;;BA)(A;;GRGW;;;" + userSid + ")";
}

struct VerifiedConnection {
  std::unique_ptr<PipeStream> stream;
  std::uint32_t session = 0;
};

struct HelperServer::State {
  HelperServerOptions options;
  ClientRegistration registration;
  std::string pipeName;
  std::unique_ptr<platform::PipeServer> pipe;
  RejectWriterPermits permits{32};

  std::mutex mutex;
  std::condition_variable changed;
  std::deque<VerifiedConnection> queue;
  bool stopping = false;
  int workers = 0;                // connection and refusal threads still running
  std::set<PipeStream*> streams;  // open streams, cut at stop
  std::thread acceptor, dispatcher;

  explicit State(HelperServerOptions o) : options(std::move(o)), permits(options.rejectWriters) {}

  void track(PipeStream* s) {
    std::lock_guard lock(mutex);
    streams.insert(s);
  }
  void untrack(PipeStream* s) {
    std::lock_guard lock(mutex);
    streams.erase(s);
    --workers;
    changed.notify_all();
  }
  // Starts a worker thread unless the server is stopping; false then.
  template <typename Fn>
  bool spawn(PipeStream* stream, Fn fn) {
    {
      std::lock_guard lock(mutex);
      if (stopping) return false;
      ++workers;
      streams.insert(stream);
    }
    // Shared, so that when no thread can be had the stream outlives its removal from the
    // open set (stop() may be cancelling the open streams at that moment).
    auto task = std::make_shared<Fn>(std::move(fn));
    try {
      std::thread([task] { (*task)(); }).detach();
    } catch (const std::system_error&) {
      // Resources exhausted: this connection is dropped, the server goes on.
      std::lock_guard lock(mutex);
      streams.erase(stream);
      --workers;
      changed.notify_all();
      return false;
    }
    return true;
  }
};

namespace {

// A verified client that goes quiet this long loses its connection (and its thread).
constexpr auto kIdleLimit = std::chrono::seconds(60);

void serveConnection(const std::shared_ptr<HelperServer::State>& state, PipeStream& stream,
                     std::uint32_t session) {
  HttpRequestReader reader([&](char* buffer, size_t size) -> long {
    if (stream.waitReadable(kIdleLimit) != 1) return -1;
    return stream.read(buffer, size);
  });
  const RequestContext context{session};
  for (;;) {
    HttpRequest request;
    const auto outcome = reader.next(request);
    if (outcome == HttpRequestReader::Outcome::Malformed) {
      // As any HTTP server: an unreadable request is answered 400 and the connection ends.
      stream.writeAll(
          serializeResponse(HttpResponse{400, "text/plain; charset=utf-8", "", {}}, true));
      break;
    }
    if (outcome != HttpRequestReader::Outcome::Request) break;
    const HttpResponse response = serveHelperRequest(request, state->options.routes, context);
    const bool close = request.wantsClose();
    if (!stream.writeAll(serializeResponse(response, close)) || close) break;
  }
  stream.shutdownWrite();
}

void acceptLoop(std::shared_ptr<HelperServer::State> state) {
  for (;;) {
    auto accepted = state->pipe->accept();
    if (!accepted) {
      if (accepted.code() == platform::win32::kOperationAborted) break;  // stopped
      helperClock().sleepFor(std::chrono::milliseconds(200));
      continue;
    }
    std::unique_ptr<PipeStream> stream = std::move(*accepted);
    const auto check = checkPipePeer(stream->peer(), state->registration, state->options.peerFacts);
    if (!check.accepted()) {
      logPeerRejection(*check.rejection, state->options.systemSeconds
                                             ? state->options.systemSeconds()
                                             : systemSecondsNow());
      if (!state->permits.tryAcquire()) continue;  // dropped unanswered
      PipeStream* raw = stream.get();
      const auto reason = check.rejection->reason;
      const bool started = state->spawn(raw, [state, s = std::move(stream), reason]() mutable {
        writePeerReject(*s, reason, state->options.rejectDeadline);
        state->permits.release();
        state->untrack(s.get());
      });
      if (!started) state->permits.release();
      continue;
    }
    std::unique_lock lock(state->mutex);
    state->changed.wait(lock, [&] {
      return state->stopping || state->queue.size() < state->options.queueCapacity;
    });
    if (state->stopping) break;
    state->queue.push_back({std::move(stream), check.session});
    state->changed.notify_all();
  }
}

void dispatchLoop(std::shared_ptr<HelperServer::State> state) {
  for (;;) {
    VerifiedConnection connection;
    {
      std::unique_lock lock(state->mutex);
      state->changed.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
      if (state->stopping) break;
      connection = std::move(state->queue.front());
      state->queue.pop_front();
      state->changed.notify_all();
    }
    PipeStream* raw = connection.stream.get();
    state->spawn(raw, [state, c = std::move(connection)]() mutable {
      serveConnection(state, *c.stream, c.session);
      state->untrack(c.stream.get());
    });
  }
}

}  // namespace

std::variant<std::unique_ptr<HelperServer>, std::string> HelperServer::start(
    HelperServerOptions options) {
  auto state = std::make_shared<State>(std::move(options));
  std::optional<platform::PipeAccess> access;
  ServerStartSteps steps;
  steps.buildPipeSecurity = [&]() -> std::optional<std::string> {
    const auto registration = loadClientRegistration();
    auto parsed = platform::pipeAccessFromSddl(helperPipeSddl(registration.value().userSid));
    if (!parsed) return parsed.status.message;
    access = *parsed;
    return std::nullopt;
  };
  steps.createFirstPipeInstance = [&]() -> std::optional<std::string> {
    state->pipeName = helperPipeName(*serviceNameArg());
    platform::PipeServerOptions pipeOptions;
    pipeOptions.access = *access;
    if (state->options.peerCredentials)
      pipeOptions.peerCredentials = state->options.peerCredentials;
    auto created = platform::PipeServer::create(state->pipeName, std::move(pipeOptions));
    if (!created) return created.status.message;
    state->pipe = std::move(*created);
    return std::nullopt;
  };
  if (auto refusal = serverStartRefusal(steps)) return *refusal;
  state->registration = loadClientRegistration().value();
  try {
    state->acceptor = std::thread(acceptLoop, state);
    state->dispatcher = std::thread(dispatchLoop, state);
  } catch (const std::system_error& e) {
    // Without its threads the server cannot serve: close what is open and refuse the start.
    std::unique_ptr<HelperServer> partial(new HelperServer(state));
    partial->stop();
    return refuseStartup(e.what());
  }
  return std::unique_ptr<HelperServer>(new HelperServer(state));
}

void HelperServer::stop() {
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->pipe) return;
    state_->stopping = true;
    for (auto* s : state_->streams) s->cancel();
    state_->queue.clear();
    state_->changed.notify_all();
  }
  state_->pipe->stop();
  if (state_->acceptor.joinable()) state_->acceptor.join();
  if (state_->dispatcher.joinable()) state_->dispatcher.join();
  // Close the listening end now: worker threads may hold the shared state a moment longer.
  state_->pipe.reset();
  std::unique_lock lock(state_->mutex);
  for (auto* s : state_->streams) s->cancel();
  state_->changed.wait(lock, [&] { return state_->workers == 0; });
}

void HelperServer::wait() {
  std::unique_lock lock(state_->mutex);
  state_->changed.wait(lock, [&] { return state_->stopping; });
}

const std::string& HelperServer::pipeName() const { return state_->pipeName; }

HelperServer::~HelperServer() { stop(); }

std::optional<std::string> runHelperServer(HelperServerOptions options) {
  auto started = HelperServer::start(std::move(options));
  if (std::holds_alternative<std::string>(started)) return std::get<std::string>(started);
  std::get<std::unique_ptr<HelperServer>>(started)->wait();
  return std::nullopt;
}

}  // namespace vusk::helper
