#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/clock.h"
#include "helper_client/helper_names.h"
#include "helper_client/pipe_http_client.h"
#include "platform/pipe.h"
#include "support/await.h"

namespace vusk::test {

// The helper's places inside a test's temporary folder, with a service (and so a pipe) of the
// test's own, so tests running side by side never meet on one pipe.
inline HelperLocations testHelperLocations(const std::filesystem::path& root,
                                           const QString& serviceName) {
  HelperLocations loc;
  loc.clientDirectory = root / "install";
  loc.clientExecutable = loc.clientDirectory / "Vusk";
  loc.appDataDirectory = root / "appdata";
  loc.helperDataDirectory = root / "programdata/svc";
  loc.serviceName = serviceName;
  loc.pipePath = helperPipePath(serviceName);
  return loc;
}

// One request as the scripted server read it.
struct SeenRequest {
  std::string method, target, head, body;
  std::string header(const std::string& lowerName) const {
    const std::string needle = "\r\n" + lowerName + ": ";
    std::string lower = head;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto at = lower.find(needle);
    if (at == std::string::npos) return "\x01";  // absent
    const auto start = at + needle.size();
    return head.substr(start, head.find("\r\n", start) - start);
  }
};

// A scripted server on a named pipe: reads each request (head and Content-Length body),
// answers with the bytes the script gives and closes.
class ScriptedPipeServer {
 public:
  using Script = std::function<std::string(const SeenRequest&)>;
  // `concurrent`: each connection is answered on a thread of its own, so a request the script
  // holds (a reply that never comes in time) does not keep the next one waiting.
  ScriptedPipeServer(const std::string& pipeName, Script script, bool concurrent = false)
      : script_(std::move(script)), concurrent_(concurrent) {
    platform::PipeServerOptions options;
    options.access.everyone = true;
    auto server = platform::PipeServer::create(pipeName, options);
    if (!server) {
      error = server.status.message;
      return;
    }
    server_ = std::move(*server);
    thread_ = std::thread([this] { run(); });
  }
  ~ScriptedPipeServer() {
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
    for (std::thread& t : handlers_) t.join();
  }
  bool ok() const { return server_ != nullptr; }
  std::vector<SeenRequest> requests() {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  std::string error;

 private:
  void run() {
    for (;;) {
      auto conn = server_->accept();
      if (!conn) {
        if (conn.code() == platform::win32::kOperationAborted) return;
        continue;
      }
      std::shared_ptr<platform::PipeStream> stream(std::move(*conn));
      if (concurrent_)
        handlers_.emplace_back([this, stream] { answer(*stream); });
      else
        answer(*stream);
    }
  }
  void answer(platform::PipeStream& stream) {
    std::string data;
    char buf[4096];
    size_t headEnd = std::string::npos;
    size_t need = 0;
    while (true) {
      if (headEnd == std::string::npos) {
        headEnd = data.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
          SeenRequest probe;
          probe.head = data.substr(0, headEnd + 2);
          const std::string length = probe.header("content-length");
          need = headEnd + 4 + (length == "\x01" ? 0 : std::stoul(length));
        }
      }
      if (headEnd != std::string::npos && data.size() >= need) break;
      const long got = stream.read(buf, sizeof buf);
      if (got <= 0) break;
      data.append(buf, static_cast<size_t>(got));
    }
    SeenRequest req;
    if (headEnd != std::string::npos) {
      req.head = data.substr(0, headEnd + 2);
      req.body = data.substr(headEnd + 4);
      const auto sp1 = req.head.find(' ');
      const auto sp2 = req.head.find(' ', sp1 + 1);
      req.method = req.head.substr(0, sp1);
      req.target = req.head.substr(sp1 + 1, sp2 - sp1 - 1);
    }
    {
      std::lock_guard lock(mutex_);
      seen_.push_back(req);
    }
    const std::string reply = script_(req);
    if (!reply.empty()) stream.writeAll(reply);
  }
  Script script_;
  bool concurrent_ = false;
  std::vector<std::thread> handlers_;
  std::unique_ptr<platform::PipeServer> server_;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<SeenRequest> seen_;
};

inline std::string textReply(int status, const std::string& body,
                             const std::string& type = "text/plain; charset=utf-8",
                             const std::string& extra = {}) {
  return "HTTP/1.1 " + std::to_string(status) + " X\r\ncontent-type: " + type +
         "\r\ncontent-length: " + std::to_string(body.size()) + "\r\n" + extra + "\r\n" + body;
}

// Runs the event loop until `task` ends, moving the virtual clock by `step` only while no pipe
// exchange is in flight, so the real work of a worker never races virtual time.
template <typename T>
T driveTask(QCoro::Task<T> task, VirtualClock& clock, Millis maxVirtual,
            std::function<bool()> busy = {}, Millis step = Millis(50),
            Millis realLimit = std::chrono::seconds(60)) {
  const auto start = clock.monotonic();
  return detail::finish<T>(std::move(task), realLimit, [&] {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (PipeHttpClient::requestsInFlight() > 0 || (busy && busy())) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      return true;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (PipeHttpClient::requestsInFlight() > 0) return true;
    if (clock.monotonic() - start >= maxVirtual) return false;
    clock.advance(step);
    return true;
  });
}

}  // namespace vusk::test
