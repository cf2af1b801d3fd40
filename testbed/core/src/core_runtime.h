#pragma once

#include "core_config.h"
#include "fault_control.h"
#include "http_message.h"
#include "proxy_server.h"
#include "testbed/core/testbed_core.h"

#include <platform/pipe.h>
#include <QIODevice>
#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace vusk::testbed {

class CoreRuntime;

// One client of the controller, over TCP or the pipe socket: plain requests (keep-alive),
// then possibly a stream (WebSocket or newline-delimited JSON in chunks).
class ControllerConnection : public QObject {
  Q_OBJECT
 public:
  enum class StreamKind { none, traffic, logs, memory };
  ControllerConnection(QIODevice* device, std::function<void()> closeDevice, bool overPipe,
                       CoreRuntime* runtime);

  void reply(int status, const Json& body);
  void replyText(int status, const QByteArray& contentType, const QByteArray& body);
  void hold();  // never answers this request (the connection stays open)
  void beginStream(StreamKind kind, int minLevel, bool webSocket, const std::string& wsKey);
  void sendStreamMessage(const Json& message);
  StreamKind streamKind() const { return stream_; }
  int streamLevel() const { return streamLevel_; }
  bool overPipe() const { return overPipe_; }

 private:
  void onData();
  void processBuffered();
  void closeNow();
  void onWebSocketData(const QByteArray& bytes);

  QPointer<QIODevice> device_;
  std::function<void()> closeDevice_;
  bool overPipe_;
  CoreRuntime* runtime_;
  HttpRequestParser parser_;
  bool busy_ = false;  // a request is waiting for its answer
  bool keepAlive_ = true;
  bool closing_ = false;
  StreamKind stream_ = StreamKind::none;
  bool webSocket_ = false;
  int streamLevel_ = 0;
  QByteArray wsBuffer_;
};

// Everything the stand-in core does, on one event loop.
class CoreRuntime : public QObject {
  Q_OBJECT
 public:
  explicit CoreRuntime(CoreOptions options, QObject* parent = nullptr);
  ~CoreRuntime() override;

  bool start(std::string* error);
  void shutdown();  // closes every port (used when a fault ends the core in-process)

  void handle(ControllerConnection& conn, const HttpRequest& req);
  void emitLog(const std::string& level, const std::string& payload);
  void removeStream(ControllerConnection* conn);

  // Thread-safe views for TestbedCore.
  struct Status {
    int controllerPort = 0;
    int mixedPort = 0;
    std::map<std::string, int> listenerPorts;
    std::filesystem::path pipeSocket;
    std::filesystem::path unixSocket;
    std::string secret;
    std::optional<int> exitCode;
  };
  Status status() const;
  std::vector<LogEntry> logs() const;
  bool waitForLog(const std::string& text, int timeoutMs) const;

 signals:
  void exitRequested(int code);

 private:
  // controller routes
  void route(ControllerConnection& c, const HttpRequest& r);
  void routeProxies(ControllerConnection& c, const HttpRequest& r);
  void routeConfigs(ControllerConnection& c, const HttpRequest& r);
  void routeProviders(ControllerConnection& c, const HttpRequest& r);
  void routeConnections(ControllerConnection& c, const HttpRequest& r);
  void routeRuleMatch(ControllerConnection& c, const HttpRequest& r);
  void routeDnsQuery(ControllerConnection& c, const HttpRequest& r);
  void routeDiag(ControllerConnection& c);
  void routeStream(ControllerConnection& c, const HttpRequest& r,
                   ControllerConnection::StreamKind k);

  // state
  void applyConfig(CoreConfig cfg, bool initial);
  void openMixedPort();
  // The configuration's static address of a host name, else the name itself.
  std::string staticHostAddress(const std::string& host) const;
  // Opens the mixed port at mixedWanted_, or closes it when that is 0.
  void reopenMixedPort();
  void openListeners();
  bool openController(std::string* error);
  void openPipe();
  void openUnixController();
  void adoptPipeClient(int fd);
  void reloadFaults(bool initial);
  void tick();
  // One memory report: "inuse", and "oslimit" unless the faults leave it out.
  Json memoryReport() const;
  void recordInvocation();
  void updateStatus();

  Json configsJson() const;
  Json proxyEntry(const std::string& name) const;
  void appendProxyEntry(std::string& text, const std::string& name) const;
  QByteArray proxiesText() const;
  Json providerJson(const ProviderSpec& p) const;
  bool knownName(const std::string& name) const;
  const GroupSpec* group(const std::string& name) const;
  std::string nowOf(const GroupSpec& g) const;
  std::string resolveNode(const std::string& name, std::vector<std::string>* chain) const;
  DelayAnswer delayFor(const std::string& name) const;
  void recordDelay(const std::string& name, int delay);
  void print(const std::string& level, const std::string& payload);

  CoreOptions options_;
  CoreConfig config_;
  Faults faults_;
  std::string faultText_;
  size_t emittedFaultLogs_ = 0;
  GroupSpec global_;
  // The configuration's proxies by name (a large subscription's lookups stay cheap).
  std::unordered_map<std::string, const ProxySpec*> proxyByName_;

  ConnectionTracker tracker_;
  QTcpServer* controller_ = nullptr;
  std::unique_ptr<vusk::platform::PipeServer> pipeServer_;
  std::thread pipeThread_;
  std::unique_ptr<ProxyListener> mixed_;
  std::vector<std::unique_ptr<ProxyListener>> listeners_;
  int mixedBound_ = 0;
  int mixedWanted_ = -1;
  bool mixedLan_ = false;
  std::string pipeSocketPath_;
  QLocalServer* unix_ = nullptr;
  std::string unixSocketPath_;

  std::map<std::string, std::string> selected_;  // group -> chosen member
  std::map<std::string, Json> history_;          // node -> delay history
  std::map<std::string, bool> alive_;
  std::vector<QPointer<ControllerConnection>> streams_;
  QTimer tickTimer_;
  QTimer faultTimer_;
  quint64 lastUp_ = 0, lastDown_ = 0;
  std::chrono::steady_clock::time_point started_;
  std::string startedAt_;
  bool stopped_ = false;

  mutable std::mutex statusMutex_;
  mutable std::condition_variable logCond_;
  Status status_;
  std::deque<LogEntry> logs_;
};

}  // namespace vusk::testbed
