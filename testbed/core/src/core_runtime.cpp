#include "core_runtime.h"

#include "util.h"

#include "testbed/common/text.h"

#include <platform/pipe.h>

#include <QHostInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTcpSocket>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <type_traits>

// POSIX leaves this variable for the program to declare. It has to stand at global scope, since
// inside the namespace it would name a different variable.
extern char** environ;

namespace vusk::testbed {

namespace {

constexpr const char* kVersion = "v1.19.0-vusk-testbed";
constexpr size_t kMaxHistory = 10;
// Oldest entries go first once this many are kept, so logs() and waitForLog() can miss a line that
// 4000 later ones have pushed out.
constexpr size_t kMaxLogHistory = 4000;

// Ranks both messages and thresholds; a message passes when its rank is at least the threshold's.
// With a threshold of "warning" (2), "error" (3) passes and "info" (1) does not. An unlisted level
// ranks 4, so as a threshold it holds back the four named ranks, and as a message it passes every
// threshold.
int levelRank(const std::string& level) {
  if (level == "debug") return 0;
  if (level == "info") return 1;
  if (level == "warning" || level == "warn") return 2;
  if (level == "error" || level == "fatal") return 3;
  return 4;  // silent
}

// The replace handler matters: by default dump() throws on invalid UTF-8, and log text or names
// from outside may hold some.
QByteArray dumpJson(const Json& j) {
  return QByteArray::fromStdString(j.dump(-1, ' ', false, Json::error_handler_t::replace));
}

Json message(const std::string& text) { return {{"message", text}}; }

// Accepts plain decimal digits with an optional leading minus, so "-5" gives -5 while "", "-",
// "+5" and " 5" give none. The limit of 12 characters keeps std::stoll from overflowing and
// throwing.
std::optional<long long> parseInt(const std::string& s) {
  if (s.empty() || s.size() > 12) return std::nullopt;
  size_t i = s[0] == '-' ? 1 : 0;
  if (i == s.size()) return std::nullopt;
  for (; i < s.size(); ++i)
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
  return std::stoll(s);
}

// Splits at the last colon so that IPv6 hosts work: "[::1]:9090" gives host "[::1]", then "::1"
// without its brackets, and port 9090. An empty host, as in ":9090", means every interface. Apart
// from "localhost" no names are resolved, so "myhost:9090" gives none. Port 0 is accepted and lets
// the system choose.
std::optional<std::pair<QHostAddress, int>> parseHostPort(const std::string& text) {
  const auto colon = text.rfind(':');
  if (colon == std::string::npos) return std::nullopt;
  std::string host = text.substr(0, colon);
  auto port = parseInt(text.substr(colon + 1));
  if (!port || *port < 0 || *port > 65535) return std::nullopt;
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  QHostAddress addr;
  if (host.empty() || host == "*")
    addr = QHostAddress::Any;
  else if (host == "localhost")
    addr = QHostAddress::LocalHost;
  else if (!addr.setAddress(QString::fromStdString(host)))
    return std::nullopt;
  return std::make_pair(addr, static_cast<int>(*port));
}

bool endsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// ControllerConnection

ControllerConnection::ControllerConnection(QIODevice* device, std::function<void()> closeDevice,
                                           bool overPipe, CoreRuntime* runtime)
    : QObject(runtime),
      device_(device),
      closeDevice_(std::move(closeDevice)),
      overPipe_(overPipe),
      runtime_(runtime) {
  // The connection owns its device from here on, so deleting the connection deletes the socket as
  // well.
  device->setParent(this);
  connect(device, &QIODevice::readyRead, this, &ControllerConnection::onData);
  // Bytes that arrived before the signal was connected cause no new readyRead, so a first read is
  // scheduled by hand. It is queued because the caller still has to connect the disconnected
  // signal before a request may run.
  if (device->bytesAvailable() > 0)
    QMetaObject::invokeMethod(this, &ControllerConnection::onData, Qt::QueuedConnection);
}

// The device is drained even when the bytes are then dropped, as they are while closing or during
// a chunked stream. The WebSocket test comes before the stream test because a WebSocket also has
// stream_ set and its frames still need reading.
void ControllerConnection::onData() {
  if (!device_) return;
  const QByteArray bytes = device_->readAll();
  if (closing_) return;
  if (webSocket_) return onWebSocketData(bytes);
  if (stream_ != StreamKind::none) return;  // a chunked stream has nothing more to read
  parser_.feed(bytes);
  processBuffered();
}

// Handles pipelined requests strictly in turn. busy_ is set before a request is handed over and
// cleared by its reply, so a delayed answer stops the loop and later requests wait in the parser.
// That keeps answers in the order of their requests.
void ControllerConnection::processBuffered() {
  while (!busy_ && !closing_ && stream_ == StreamKind::none) {
    const auto state = parser_.poll();
    if (state == HttpRequestParser::State::needMore) return;
    if (state == HttpRequestParser::State::error) {
      // After a parse error the start of the next request is unknown, so the connection ends with
      // this answer. busy_ has to be set first, since replyText() drops any reply that no request
      // is waiting for.
      keepAlive_ = false;
      busy_ = true;
      reply(parser_.errorStatus(), message(parser_.error()));
      return;
    }
    HttpRequest req = parser_.take();
    keepAlive_ = req.keepAlive();
    busy_ = true;
    runtime_->handle(*this, req);
  }
}

void ControllerConnection::reply(int status, const Json& body) {
  replyText(status, "application/json; charset=utf-8", dumpJson(body));
}

// Answers the current request once; a second reply, or one made after closing began, is dropped by
// the guard. On a kept connection the next buffered request is started through the event loop, so
// a run of pipelined requests does not nest call within call.
void ControllerConnection::replyText(int status, const QByteArray& contentType,
                                     const QByteArray& body) {
  if (!device_ || closing_ || !busy_) return;
  device_->write(httpResponse(status, contentType, body, keepAlive_));
  busy_ = false;
  if (!keepAlive_) return closeNow();
  QMetaObject::invokeMethod(this, &ControllerConnection::processBuffered, Qt::QueuedConnection);
}

// Doing nothing is the effect wanted: busy_ stays set, so the client gets no answer and no later
// request on this connection is looked at.
void ControllerConnection::hold() {}

// closing_ is set before the device is told to disconnect, so that data or replies turning up
// during the disconnect are ignored.
void ControllerConnection::closeNow() {
  closing_ = true;
  if (closeDevice_) closeDevice_();
}

// Turns the connection into a one-way stream by sending the response head without an end. busy_ is
// left set and stream_ is no longer none, and either one keeps processBuffered() from taking
// another request.
void ControllerConnection::beginStream(StreamKind kind, int minLevel, bool webSocket,
                                       const std::string& wsKey) {
  if (!device_) return;
  stream_ = kind;
  streamLevel_ = minLevel;
  webSocket_ = webSocket;
  if (webSocket) {
    device_->write(
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Accept: " +
        webSocketAccept(wsKey) + "\r\n\r\n");
  } else {
    device_->write(
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n"
        "Cache-Control: no-cache\r\n\r\n");
  }
}

void ControllerConnection::sendStreamMessage(const Json& msg) {
  if (!device_ || closing_ || stream_ == StreamKind::none) return;
  const QByteArray text = dumpJson(msg);
  if (webSocket_) {
    device_->write(webSocketFrame(1, text));
  } else {
    const QByteArray line = text + "\n";
    // A chunk is its length in hex, CRLF, the data, CRLF. The newline added to the JSON counts as
    // data: 25 bytes of JSON make a line of 26, announced as "1a".
    device_->write(QByteArray::number(line.size(), 16) + "\r\n" + line + "\r\n");
  }
}

// Frames may arrive split or several at once, so bytes collect in wsBuffer_ and the loop goes on
// until no whole frame is left. Only close and ping are acted on; frames with other opcodes are
// taken out and dropped, as the stream needs nothing from the client.
void ControllerConnection::onWebSocketData(const QByteArray& bytes) {
  wsBuffer_.append(bytes);
  while (!closing_) {
    bool bad = false;
    auto frame = takeWebSocketFrame(wsBuffer_, bad);
    if (bad) {
      device_->write(webSocketFrame(8, QByteArray("\x03\xea", 2)));  // 1002 protocol error
      return closeNow();
    }
    if (!frame) return;
    if (frame->opcode == 8) {
      // The first two payload bytes of a close frame are its status code; the answer repeats the
      // code and leaves out the reason text.
      device_->write(webSocketFrame(8, frame->payload.left(2)));
      return closeNow();
    }
    // A pong returns the ping's payload, and the protocol limits a control frame's payload to 125
    // bytes.
    if (frame->opcode == 9) device_->write(webSocketFrame(10, frame->payload.left(125)));
  }
}

// ---------------------------------------------------------------------------------------------
// CoreRuntime: lifecycle

CoreRuntime::CoreRuntime(CoreOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)), tracker_() {
  // These are members, yet they are made children too, because Qt moves an object's children along
  // with it when it changes thread. Members are destroyed before the QObject base deletes its
  // children, and each leaves the child list as it goes, so none is deleted twice.
  tracker_.setParent(this);
  tickTimer_.setParent(this);
  faultTimer_.setParent(this);
}

CoreRuntime::~CoreRuntime() { shutdown(); }

// Runs its body once, so an explicit call followed by the destructor is fine. Timers stop first,
// so no tick or fault reload starts another action on parts being taken down.
void CoreRuntime::shutdown() {
  if (stopped_) return;
  stopped_ = true;
  tickTimer_.stop();
  faultTimer_.stop();
  tracker_.closeAll();
  mixed_.reset();
  listeners_.clear();
  if (controller_) controller_->close();
  if (unix_) {
    unix_->close();
    QLocalServer::removeServer(QString::fromStdString(unixSocketPath_));
  }
  if (pipeServer_) {
    // The order matters: the accept thread uses the server through a raw pointer, so it is told to
    // stop, then joined, and only then is the server destroyed.
    pipeServer_->stop();
    if (pipeThread_.joinable()) pipeThread_.join();
    pipeServer_.reset();
  }
  // The connections are children of the runtime and would outlive this call otherwise; deleting
  // them drops their sockets now.
  for (auto* c : findChildren<ControllerConnection*>()) delete c;
  std::lock_guard lock(statusMutex_);
  status_.controllerPort = 0;
  status_.mixedPort = 0;
  status_.listenerPorts.clear();
}

// Returns false only when the configuration cannot be loaded or the controller address cannot be
// parsed. A port that fails to open is logged and the start goes on. The faults are read first
// because recordInvocation depends on them and because print() obeys their quiet flag.
bool CoreRuntime::start(std::string* error) {
  started_ = std::chrono::steady_clock::now();
  startedAt_ = nowRfc3339Nano();
  reloadFaults(true);
  if (faults_.recordInvocation) recordInvocation();

  emitLog("info", "Start initial configuration in progress");
  ConfigResult loaded = loadConfigFile(options_.configFile, options_.home);
  if (!loaded.config) {
    if (error) *error = loaded.error;
    return false;
  }
  applyConfig(std::move(*loaded.config), true);
  if (!openController(error)) return false;
  openUnixController();
  openPipe();
  emitLog("info", "Initial configuration complete, total time: 1ms");

  connect(&tickTimer_, &QTimer::timeout, this, &CoreRuntime::tick);
  // The floor of 10 ms keeps a zero or negative option from turning the timer into a busy loop.
  tickTimer_.start(std::max(10, options_.streamIntervalMs));
  connect(&faultTimer_, &QTimer::timeout, this, [this] { reloadFaults(false); });
  faultTimer_.start(std::max(10, options_.faultPollMs));
  // Log lines the fault file asks for come once the ports are open.
  reloadFaults(false);
  // When the fault text has not changed since the first read, the reload above returns early and
  // this loop emits the lines. When it has changed, the reload has already emitted them, since the
  // tick timer is running, and the counter leaves nothing to do here.
  for (; emittedFaultLogs_ < faults_.logLines.size(); ++emittedFaultLogs_)
    emitLog(faults_.logLines[emittedFaultLogs_].level, faults_.logLines[emittedFaultLogs_].payload);
  // Looked at only during start(), so adding an exit time to the fault file later has no effect.
  // The exit code is captured now as well.
  if (faults_.exitAfterMs) {
    const int code = faults_.exitCode;
    QTimer::singleShot(std::max(0, *faults_.exitAfterMs), this, [this, code] {
      if (options_.exitProcessOnFault) {
        // The process ends here: the system closes every port, and no worker thread is torn
        // down under a running accept loop.
        std::fflush(stdout);
        std::fflush(stderr);
        // _Exit runs no destructors or exit handlers and need not write out buffered output, hence
        // the two flushes before it.
        std::_Exit(code);
      }
      shutdown();
      {
        // Taken in its own scope: shutdown() has just used the same mutex, and a slot connected to
        // exitRequested may call status(), which needs it again. The code is stored before the
        // signal so that such a slot sees it.
        std::lock_guard lock(statusMutex_);
        status_.exitCode = code;
      }
      emit exitRequested(code);
    });
  }
  updateStatus();
  return true;
}

// Writes the arguments, environment and process id to a JSON file in the home directory, replacing
// an earlier one. Each entry is split at its first '=', so "A=b=c" gives the key "A" and the value
// "b=c"; an entry without '=' is skipped.
void CoreRuntime::recordInvocation() {
  Json env = Json::object();
  for (char** e = environ; e && *e; ++e) {
    std::string kv = *e;
    auto eq = kv.find('=');
    if (eq == std::string::npos) continue;
    env[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  Json doc = {{"argv", options_.argv}, {"env", env}, {"pid", static_cast<long long>(::getpid())}};
  std::ofstream out(options_.home / kInvocationFileName, std::ios::binary | std::ios::trunc);
  out << doc.dump(2, ' ', false, Json::error_handler_t::replace);
}

// Compares the whole text with the last one read, so an unchanged file costs one read per poll and
// repeats no warning. New settings replace the old ones as a unit. With initial set it stores them
// and emits no requested lines, which start() does later.
void CoreRuntime::reloadFaults(bool initial) {
  std::string text, err;
  Faults f = readFaults(options_.home, &text, &err);
  if (!initial && text == faultText_) return;
  faultText_ = text;
  if (!err.empty()) emitLog("warning", "fault-control file unreadable: " + err);
  faults_ = f;
  if (initial) return;
  // The counter marks how many lines have gone out and has to stay within the list. If 5 were
  // emitted and the file now has 2, it drops to 2, and a third line added later is emitted as new.
  if (faults_.logLines.size() < emittedFaultLogs_) emittedFaultLogs_ = faults_.logLines.size();
  // New lines appended while running are emitted at once; the first ones wait for start().
  if (tickTimer_.isActive())
    for (; emittedFaultLogs_ < faults_.logLines.size(); ++emittedFaultLogs_)
      emitLog(faults_.logLines[emittedFaultLogs_].level,
              faults_.logLines[emittedFaultLogs_].payload);
}

// Installs a configuration at start, on a reload or after a delayed PUT. The steps depend on each
// other: the name index and GLOBAL are built from the new config_, the selections are checked
// against both, and the ports are opened before updateStatus() publishes them. The delay history
// and alive marks are left as they were.
void CoreRuntime::applyConfig(CoreConfig cfg, bool initial) {
  const int oldMixed = config_.mixedPort;
  const bool oldLan = config_.allowLan;
  if (!initial) {
    // The controller endpoints are opened once, in start(). A reload therefore keeps their
    // settings, and the secret clients are using, whatever the new text says.
    cfg.controller = config_.controller;
    cfg.secret = config_.secret;
    cfg.pipe = config_.pipe;
    cfg.pipeSddl = config_.pipeSddl;
  }
  config_ = std::move(cfg);
  proxyByName_.clear();
  // The index holds pointers into config_.proxies, so that vector may not be changed without
  // rebuilding it. If a name occurs twice, emplace keeps the first.
  for (const auto& p : config_.proxies) proxyByName_.emplace(p.name, &p);
  // GLOBAL is not part of config_.groups; it is made here from the two built-in names, then all
  // groups, then all nodes. With no selection nowOf() takes the first member, so it starts out as
  // DIRECT.
  global_ = GroupSpec{};
  global_.name = "GLOBAL";
  global_.type = "Selector";
  global_.members = {"DIRECT", "REJECT"};
  for (const auto& g : config_.groups) global_.members.push_back(g.name);
  for (const auto& p : config_.proxies) global_.members.push_back(p.name);
  // A choice survives a reload as long as its group exists and still lists the chosen member. If
  // "G" had "a" selected and now holds only "b" and "c", the choice is erased and nowOf() picks
  // again.
  for (auto it = selected_.begin(); it != selected_.end();) {
    const GroupSpec* g = group(it->first);
    if (!g || std::find(g->members.begin(), g->members.end(), it->second) == g->members.end())
      it = selected_.erase(it);
    else
      ++it;
  }
  if (initial) {
    // A wanted port of 0 lets the system choose at start, and the ephemeral option opens a port
    // even when the configuration sets none. On a reload 0 means closed instead.
    mixedWanted_ = options_.ephemeralMixedPort ? 0 : config_.mixedPort;
    mixedLan_ = config_.allowLan;
    if (options_.ephemeralMixedPort || config_.mixedPort != 0) openMixedPort();
  } else if (config_.mixedPort != oldMixed || config_.allowLan != oldLan) {
    mixedWanted_ = config_.mixedPort;
    mixedLan_ = config_.allowLan;
    reopenMixedPort();
  }
  openListeners();
  updateStatus();
}

// The lookup ignores case by lowering the name, which relies on the map's keys being lower-case. A
// host without an entry comes back unchanged.
std::string CoreRuntime::staticHostAddress(const std::string& host) const {
  const auto it = config_.hosts.find(lowerAscii(host));
  return it == config_.hosts.end() ? host : it->second;
}

void CoreRuntime::reopenMixedPort() {
  if (mixedWanted_ != 0) return openMixedPort();
  mixed_.reset();
  mixedBound_ = 0;
}

void CoreRuntime::openMixedPort() {
  // The old listener goes before the new one binds, since both may want the same port. Clearing
  // mixedBound_ along with it makes a failed bind show up as port 0.
  mixed_.reset();
  mixedBound_ = 0;
  auto l = std::make_unique<ProxyListener>(
      ProxyListener::Kind::mixed, "DEFAULT-MIXED", std::vector<UserPass>{}, &tracker_,
      [this](const std::string& lvl, const std::string& text) { emitLog(lvl, text); });
  // The callback looks in config_ at each call, so a listener that stays open across a reload uses
  // the new hosts.
  l->setHostMap([this](const std::string& host) { return staticHostAddress(host); });
  const QHostAddress addr =
      mixedLan_ ? QHostAddress(QHostAddress::Any) : QHostAddress(QHostAddress::LocalHost);
  std::string err;
  if (!l->listen(addr, mixedWanted_, &err)) {
    emitLog("error", "Start Mixed(http+socks) server error: " + err);
    return;
  }
  mixedBound_ = l->port();
  emitLog("info",
          "Mixed(http+socks) proxy listening at: " + std::string(mixedLan_ ? "[::]" : "127.0.0.1") +
              ":" + std::to_string(mixedBound_));
  mixed_ = std::move(l);
}

// Brings the running listeners in line with the configuration: each entry is either carried over
// or opened anew, and those no entry claims are destroyed when the vector is replaced. An entry
// that cannot be served or bound is logged and skipped without stopping the others.
void CoreRuntime::openListeners() {
  std::vector<std::unique_ptr<ProxyListener>> keep;
  for (const auto& spec : config_.listeners) {
    ProxyListener::Kind kind;
    if (spec.type == "socks" || spec.type == "socks5")
      kind = ProxyListener::Kind::socks;
    else if (spec.type == "http")
      kind = ProxyListener::Kind::http;
    else if (spec.type == "mixed")
      kind = ProxyListener::Kind::mixed;
    else {
      emitLog("warning",
              "listener " + spec.name + ": type " + spec.type + " is not served by this core");
      continue;
    }
    // An unchanged listener keeps its port and its connections across a reload.
    auto same = std::find_if(listeners_.begin(), listeners_.end(), [&](const auto& l) {
      // The null test is needed because a listener matched by an earlier entry has been moved out
      // and leaves an empty pointer behind. A configured port of 0 matches any bound port, so a
      // port the system chose is kept.
      return l && l->name() == spec.name && l->kind() == kind && l->users() == spec.users &&
             (spec.port == 0 || l->port() == spec.port);
    });
    if (same != listeners_.end()) {
      keep.push_back(std::move(*same));
      continue;
    }
    QHostAddress addr;
    if (spec.listen.empty() || spec.listen == "0.0.0.0" || spec.listen == "::")
      addr = QHostAddress::Any;
    else if (!addr.setAddress(QString::fromStdString(spec.listen))) {
      emitLog("error",
              "Start inbound " + spec.name + " error: invalid listen address " + spec.listen);
      continue;
    }
    auto l = std::make_unique<ProxyListener>(
        kind, spec.name, spec.users, &tracker_,
        [this](const std::string& lvl, const std::string& text) { emitLog(lvl, text); });
    l->setHostMap([this](const std::string& host) { return staticHostAddress(host); });
    std::string err;
    if (!l->listen(addr, spec.port, &err)) {
      emitLog("error", "Start inbound " + spec.name + " error: " + err);
      continue;
    }
    const char* label = kind == ProxyListener::Kind::socks  ? "SOCKS"
                        : kind == ProxyListener::Kind::http ? "HTTP"
                                                            : "Mixed(http+socks)";
    emitLog("info", std::string(label) + "[" + spec.name + "] proxy listening at: " +
                        addr.toString().toStdString() + ":" + std::to_string(l->port()));
    keep.push_back(std::move(l));
  }
  listeners_ = std::move(keep);
}

namespace {
// Serves controller requests on an accepted socket (TCP, or a local socket for the pipe and
// unix controllers) until it closes; then the connection leaves the runtime's streams.
template <typename Socket>
void serveControllerOn(CoreRuntime* runtime, Socket* s) {
  // True for the unix controller as well as the pipe, as both use QLocalSocket. The fault that
  // makes the TCP controller hang therefore spares them both.
  constexpr bool overPipe = std::is_same_v<Socket, QLocalSocket>;
  std::function<void()> close;
  if constexpr (overPipe)
    close = [s] { s->disconnectFromServer(); };
  else
    close = [s] { s->disconnectFromHost(); };
  // The runtime becomes the connection's parent and the connection the socket's, so neither
  // pointer needs deleting by the caller.
  auto* conn = new ControllerConnection(s, std::move(close), overPipe, runtime);
  // Deletion is deferred because the signal can arrive while one of the connection's own methods
  // is still running, for instance from closeNow(). With conn as the context object, the slot is
  // gone once the connection is.
  QObject::connect(s, &Socket::disconnected, conn, [runtime, conn] {
    runtime->removeStream(conn);
    conn->deleteLater();
  });
}
}  // namespace

// An unparsable address fails the start, while a failed bind is logged and still returns true, so
// the core runs on with its other endpoints. An empty address means no TCP controller.
bool CoreRuntime::openController(std::string* error) {
  if (config_.controller.empty()) return true;
  auto hp = parseHostPort(config_.controller);
  if (!hp) {
    if (error) *error = "external-controller: invalid address " + config_.controller;
    return false;
  }
  controller_ = new QTcpServer(this);
  connect(controller_, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* s = controller_->nextPendingConnection()) serveControllerOn(this, s);
  });
  if (!controller_->listen(hp->first, static_cast<quint16>(hp->second))) {
    const std::string reason = controller_->serverError() == QAbstractSocket::AddressInUseError
                                   ? "bind: address already in use"
                                   : controller_->errorString().toStdString();
    emitLog("error",
            "External controller listen error: listen tcp " + config_.controller + ": " + reason);
    return true;
  }
  emitLog("info", "RESTful API listening at: " + hp->first.toString().toStdString() + ":" +
                      std::to_string(controller_->serverPort()));
  return true;
}

// Opens the pipe and starts a thread that waits for clients, as accept() blocks. The access
// descriptor comes from the configuration, else from the environment, else from the default below.
void CoreRuntime::openPipe() {
  if (config_.pipe.empty()) return;
  const char* envSddl = std::getenv("LISTEN_NAMEDPIPE_SDDL");
  std::string sddl = !config_.pipeSddl.empty() ? config_.pipeSddl : (envSddl ? envSddl : "");
  // Without a descriptor the pipe admits this user and the system account only.
  if (sddl.empty())
    sddl = "D:P(A;;GA;;;SY)(A;;GA;;;S-1-5-21-0-0-0-" + std::to_string(::getuid()) + ")";
  auto server = vusk::platform::PipeServer::create(config_.pipe, sddl);
  if (!server) {
    emitLog("error", "External controller pipe listen error: open " + config_.pipe + ": " +
                         server.status.message);
    return;
  }
  pipeServer_ = std::move(*server);
  pipeSocketPath_ = pipeServer_->socketPath().string();
  auto* srv = pipeServer_.get();
  // The thread and the queued calls hold a guarded pointer, so a call can tell whether the runtime
  // still exists when it runs.
  QPointer<CoreRuntime> self(this);
  pipeThread_ = std::thread([srv, self] {
    while (true) {
      auto stream = srv->accept();
      if (!stream) {
        // This code ends the loop, and shutdown() depends on that when it joins the thread after
        // stop(). Any other failure concerns one client, and the loop waits for the next.
        if (stream.code() == vusk::platform::win32::kOperationAborted) return;
        continue;
      }
      // The stream closes its own handle when it is reset, so a duplicate descriptor is made to
      // outlive it.
      const int fd = ::dup((*stream)->nativeHandle());
      stream->reset();
      if (fd < 0) continue;
      // The descriptor is handed to the runtime's thread because a Qt socket belongs to the thread
      // that creates it. Ownership travels with the call: adoptPipeClient() takes it over, or it
      // is closed when the runtime is gone.
      const bool queued = QMetaObject::invokeMethod(
          self.data(),
          [self, fd] {
            if (self)
              self->adoptPipeClient(fd);
            else
              ::close(fd);
          },
          Qt::QueuedConnection);
      // A call that could not be queued will not run its closing branch, so the descriptor is
      // closed here.
      if (!queued) ::close(fd);
    }
  });
  emitLog("info", "RESTful API pipe listening at: " + config_.pipe);
}

// Owns fd from the moment it is called. The socket takes it over on success; on failure it is
// closed here, and the socket, which has no parent yet, is deleted by hand.
void CoreRuntime::adoptPipeClient(int fd) {
  auto* s = new QLocalSocket();
  if (!s->setSocketDescriptor(fd, QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
    ::close(fd);
    delete s;
    return;
  }
  serveControllerOn(this, s);
}

// Takes the path from the raw configuration and does nothing when it is absent, empty or not a
// string. The path has to resolve inside the home directory. It is called from start() alone, so a
// reload neither opens nor moves the socket.
void CoreRuntime::openUnixController() {
  const Json& v = config_.raw.contains("external-controller-unix")
                      ? config_.raw["external-controller-unix"]
                      : Json();
  if (!v.is_string() || v.get<std::string>().empty()) return;
  const std::string name = v.get<std::string>();
  auto path = pathInsideHome(options_.home, name);
  if (!path) {
    emitLog(
        "error",
        "External controller unix listen error: path is not subpath of home directory: " + name);
    return;
  }
  const QString qpath = QString::fromStdString(path->string());
  {
    QLocalSocket probe;  // a live owner keeps its socket; only a stale file is taken over
    probe.connectToServer(qpath);
    if (probe.waitForConnected(200)) {
      emitLog("error", "External controller unix listen error: listen unix " + path->string() +
                           ": bind: address already in use");
      return;
    }
  }
  // A socket file left behind by an ended process would make the bind fail, so it is removed once
  // the probe has found nobody answering.
  QLocalServer::removeServer(qpath);
  unix_ = new QLocalServer(this);
  unix_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(unix_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* s = unix_->nextPendingConnection()) serveControllerOn(this, s);
  });
  if (!unix_->listen(qpath)) {
    emitLog("error", "External controller unix listen error: listen unix " + path->string() + ": " +
                         unix_->errorString().toStdString());
    return;
  }
  ::chmod(path->c_str(), 0600);
  unixSocketPath_ = path->string();
  emitLog("info", "RESTful API unix listening at: " + unixSocketPath_);
}

// Copies the current ports, paths and secret into status_ under the lock, because other members
// may not be read from another thread. It has to be called after each change to them, or status()
// goes on returning the old values. A controller that is not listening shows as port 0.
void CoreRuntime::updateStatus() {
  std::lock_guard lock(statusMutex_);
  status_.controllerPort =
      controller_ && controller_->isListening() ? controller_->serverPort() : 0;
  status_.mixedPort = mixedBound_;
  status_.listenerPorts.clear();
  for (const auto& l : listeners_) status_.listenerPorts[l->name()] = l->port();
  status_.pipeSocket = pipeSocketPath_;
  status_.unixSocket = unixSocketPath_;
  status_.secret = config_.secret;
}

CoreRuntime::Status CoreRuntime::status() const {
  std::lock_guard lock(statusMutex_);
  return status_;
}

std::vector<LogEntry> CoreRuntime::logs() const {
  std::lock_guard lock(statusMutex_);
  return {logs_.begin(), logs_.end()};
}

// Checks the kept history first, so a line logged before the call counts at once; after that
// emitLog() wakes it to look again. It matches any part of the payload and returns false when the
// time runs out. The calling thread is blocked meanwhile.
bool CoreRuntime::waitForLog(const std::string& text, int timeoutMs) const {
  std::unique_lock lock(statusMutex_);
  return logCond_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
    return std::any_of(logs_.begin(), logs_.end(), [&](const LogEntry& e) {
      return e.payload.find(text) != std::string::npos;
    });
  });
}

// ---------------------------------------------------------------------------------------------
// Logs and streams

void CoreRuntime::print(const std::string& level, const std::string& payload) {
  // The configured log level and the quiet fault affect printed output only; the kept history and
  // the log streams still get the line. Errors go to stderr and the rest to stdout.
  if (!options_.printLogs || faults_.quiet) return;
  if (levelRank(level) < levelRank(config_.logLevel)) return;
  const std::string line =
      "time=\"" + nowRfc3339Nano() + "\" level=" + level + " msg=" + quoteLogText(payload) + "\n";
  FILE* out = levelRank(level) >= 3 ? stderr : stdout;
  std::fwrite(line.data(), 1, line.size(), out);
  std::fflush(out);
}

// Sends one line to three places: the history, the printed output and the log streams, each stream
// with its own threshold. The lock covers the history alone and is released before the writing
// starts, so a waiting thread is not held up by it.
void CoreRuntime::emitLog(const std::string& level, const std::string& payload) {
  const std::string lvl = level == "warn" ? "warning" : level;
  {
    std::lock_guard lock(statusMutex_);
    logs_.push_back({lvl, payload});
    if (logs_.size() > kMaxLogHistory) logs_.pop_front();
  }
  logCond_.notify_all();
  print(lvl, payload);
  const Json msg = {{"type", lvl}, {"payload", payload}};
  for (const auto& s : streams_)
    if (s && s->streamKind() == ControllerConnection::StreamKind::logs &&
        levelRank(lvl) >= s->streamLevel())
      s->sendStreamMessage(msg);
}

void CoreRuntime::removeStream(ControllerConnection* conn) {
  // Entries whose connection has already been destroyed are dropped along the way.
  streams_.erase(std::remove_if(streams_.begin(), streams_.end(),
                                [conn](const auto& p) { return !p || p == conn; }),
                 streams_.end());
}

// "up" and "down" are bytes since the previous tick, not per second: a total going from 1000 to
// 1500 gives 500 whatever the interval. The last totals move on with every tick, even with no one
// listening, so a new stream does not start with one large jump.
void CoreRuntime::tick() {
  const quint64 up = tracker_.uploadTotal(), down = tracker_.downloadTotal();
  const Json traffic = {
      {"up", up - lastUp_}, {"down", down - lastDown_}, {"upTotal", up}, {"downTotal", down}};
  lastUp_ = up;
  lastDown_ = down;
  const Json memory = memoryReport();
  for (const auto& s : streams_) {
    if (!s) continue;
    if (s->streamKind() == ControllerConnection::StreamKind::traffic) s->sendStreamMessage(traffic);
    if (s->streamKind() == ControllerConnection::StreamKind::memory) s->sendStreamMessage(memory);
  }
}

Json CoreRuntime::memoryReport() const {
  Json report = {{"inuse", residentBytes()}};
  if (!faults_.memoryWithoutOslimit) report["oslimit"] = 0;
  return report;
}

// ---------------------------------------------------------------------------------------------
// Proxies and groups

const GroupSpec* CoreRuntime::group(const std::string& name) const {
  // GLOBAL is answered first because it is kept outside config_.groups. The pointer returned
  // points into the current configuration and is good until the next applyConfig().
  if (name == "GLOBAL") return &global_;
  for (const auto& g : config_.groups)
    if (g.name == name) return &g;
  return nullptr;
}

bool CoreRuntime::knownName(const std::string& name) const {
  return isBuiltinProxyName(name) || group(name) || proxyByName_.count(name);
}

// A delay set for the name itself wins, even for a group. Otherwise a group takes the answer of
// the node it currently leads to, the reject names give an error, and the rest get the default
// delay.
DelayAnswer CoreRuntime::delayFor(const std::string& name) const {
  auto it = faults_.delays.find(name);
  if (it != faults_.delays.end()) return it->second;
  if (group(name)) return delayFor(resolveNode(name, nullptr));
  if (name == "REJECT" || name == "REJECT-DROP") return {DelayAnswer::Kind::error, 0};
  return {DelayAnswer::Kind::value, faults_.defaultDelay};
}

// Gives the member a group currently uses, or an empty string for a group without members. A
// stored selection comes first for every group type, so one made on a URLTest or Fallback group
// pins it until it is deleted.
std::string CoreRuntime::nowOf(const GroupSpec& g) const {
  if (g.members.empty()) return {};
  auto sel = selected_.find(g.name);
  if (sel != selected_.end()) return sel->second;
  // Picks the smallest positive delay, the earlier member winning a tie: with a=200, b=80 and c=80
  // the result is b. If no member has a usable delay, the first one stands.
  if (g.type == "URLTest") {
    std::string best = g.members.front();
    int bestDelay = -1;
    for (const auto& m : g.members) {
      // Nested groups are left out, since asking for a group's delay would lead back into this
      // function.
      if (group(m)) continue;
      const DelayAnswer a = delayFor(m);
      if (a.kind == DelayAnswer::Kind::value && a.value > 0 &&
          (bestDelay < 0 || a.value < bestDelay)) {
        best = m;
        bestDelay = a.value;
      }
    }
    return best;
  }
  if (g.type == "Fallback") {
    for (const auto& m : g.members) {
      auto a = alive_.find(m);
      // A member that was never tested has no mark and counts as alive, so Fallback starts with
      // its first member and moves on once recordDelay() has noted a failure.
      if (a == alive_.end() || a->second) return m;
    }
  }
  return g.members.front();
}

std::string CoreRuntime::resolveNode(const std::string& name,
                                     std::vector<std::string>* chain) const {
  std::string cur = name;
  // Follows groups to the node they end at, adding each name passed to chain, the starting one
  // included. The limit of 64 steps ends the walk when groups refer to each other in a circle. A
  // group without members is returned as its own result.
  for (int depth = 0; depth < 64; ++depth) {
    if (chain) chain->push_back(cur);
    const GroupSpec* g = group(cur);
    if (!g) return cur;
    const std::string next = nowOf(*g);
    if (next.empty()) return cur;
    cur = next;
  }
  return cur;
}

// A delay of 0 stands for a failed test and marks the name as not alive, which is what Fallback
// groups look at. The history keeps the last 10 results, oldest first.
void CoreRuntime::recordDelay(const std::string& name, int delay) {
  Json& h = history_[name];
  if (!h.is_array()) h = Json::array();
  h.push_back({{"time", nowRfc3339Nano()}, {"delay", delay}});
  while (h.size() > kMaxHistory) h.erase(h.begin());
  alive_[name] = delay > 0;
}

namespace {

// A text as JSON writes it (invalid UTF-8 replaced); plain ASCII goes in as it is.
void appendJsonText(std::string& out, const std::string& s) {
  // Control characters, quotes, backslashes and bytes from 0x80 up need escaping or checking and
  // take the slower path through the library. Everything else can be copied between quotes
  // unchanged.
  const bool plain = std::all_of(s.begin(), s.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x20 && u < 0x80 && c != '"' && c != '\\';
  });
  if (!plain) {
    out += Json(s).dump(-1, ' ', false, Json::error_handler_t::replace);
    return;
  }
  out += '"';
  out += s;
  out += '"';
}

const char* truth(bool b) { return b ? "true" : "false"; }

}  // namespace

// The entry's text is written key by key: a large configuration's map of 40,000 entries (and
// its groups' member lists) is answered without building and copying a tree for each entry.
void CoreRuntime::appendProxyEntry(std::string& t, const std::string& name) const {
  const auto hist = history_.find(name);
  const auto alive = alive_.find(name);
  t += "{\"name\":";
  appendJsonText(t, name);
  t += ",\"alive\":";
  // A name without a test result is reported as alive, the same reading nowOf() uses for Fallback
  // groups.
  t += truth(alive == alive_.end() || alive->second);
  t += ",\"history\":";
  t += hist == history_.end() ? std::string("[]")
                              : hist->second.dump(-1, ' ', false, Json::error_handler_t::replace);
  t += ",\"extra\":{},\"tfo\":false,\"mptcp\":false,\"smux\":false,\"interface\":\"\","
       "\"dialer-proxy\":\"\",\"routing-mark\":0,\"id\":";
  appendJsonText(t, name);
  auto type = [&](const std::string& text) {
    t += ",\"type\":";
    appendJsonText(t, text);
  };
  // The lookup order decides what a name means: group, then built-in, then node. A name that is
  // none of these yields an entry without a type, so callers check it first or take it from the
  // configuration.
  if (const GroupSpec* g = group(name)) {
    type(g->type);
    if (g->type != "Relay") {
      t += ",\"now\":";
      appendJsonText(t, nowOf(*g));
    }
    t += ",\"all\":[";
    for (std::size_t i = 0; i < g->members.size(); ++i) {
      if (i != 0) t += ',';
      appendJsonText(t, g->members[i]);
    }
    t += "],\"hidden\":";
    t += truth(g->hidden);
    t += ",\"testUrl\":";
    appendJsonText(t, g->testUrl);
    t += ",\"icon\":";
    appendJsonText(t, g->icon);
    t += ",\"udp\":true,\"xudp\":false,\"fixed\":";
    // "fixed" shows a choice pinned on a group that normally picks by itself. After selecting "jp"
    // on a URLTest group both "now" and "fixed" say "jp"; for a Selector the choice appears in
    // "now" and "fixed" stays empty.
    const auto fixed = selected_.find(g->name);
    appendJsonText(
        t, fixed != selected_.end() && g->type != "Selector" ? fixed->second : std::string());
  } else if (isBuiltinProxyName(name)) {
    static const std::map<std::string, std::string> kTypes = {{"DIRECT", "Direct"},
                                                              {"REJECT", "Reject"},
                                                              {"REJECT-DROP", "RejectDrop"},
                                                              {"PASS", "Pass"},
                                                              {"COMPATIBLE", "Compatible"}};
    // at() throws for a missing key, so each name isBuiltinProxyName() accepts needs an entry in
    // this table. handle() would turn the exception into a 500 answer.
    type(kTypes.at(name));
    t += ",\"udp\":true,\"xudp\":false";
  } else if (const auto it = proxyByName_.find(name); it != proxyByName_.end()) {
    const ProxySpec& p = *it->second;
    type(p.type);
    t += ",\"udp\":";
    t += truth(p.udp);
    t += ",\"xudp\":false";
    if (!p.provider.empty()) {
      t += ",\"provider-name\":";
      appendJsonText(t, p.provider);
    }
  }
  t += '}';
}

// Parses the text from appendProxyEntry() instead of building the object separately, so a single
// entry and the full list cannot differ.
Json CoreRuntime::proxyEntry(const std::string& name) const {
  std::string text;
  appendProxyEntry(text, name);
  return Json::parse(text);
}

QByteArray CoreRuntime::proxiesText() const {
  // The answer's text written entry by entry: a large configuration's map is never built as one
  // tree (and copied into its wrapper) only to be written out. The names are unique (the
  // configuration refuses a repeated one), so no key repeats.
  std::string text = "{\"proxies\":{";
  // An estimate to avoid repeated growth, not a limit: 1,000 nodes reserve about 256,000 bytes,
  // and a longer text still fits because the string grows.
  text.reserve(256 * (builtinProxyNames().size() + config_.proxies.size()) +
               64 * config_.groups.size());
  bool first = true;
  auto add = [&](const std::string& name) {
    if (!first) text += ',';
    first = false;
    appendJsonText(text, name);
    text += ':';
    appendProxyEntry(text, name);
  };
  for (const auto& b : builtinProxyNames()) add(b);
  for (const auto& p : config_.proxies) add(p.name);
  for (const auto& g : config_.groups) add(g.name);
  // GLOBAL has to be added by name because the loop above goes over config_.groups, which does not
  // hold it.
  add("GLOBAL");
  text += "}}";
  return QByteArray::fromStdString(text);
}

Json CoreRuntime::providerJson(const ProviderSpec& p) const {
  Json list = Json::array();
  for (const auto& n : p.proxies) list.push_back(proxyEntry(n.name));
  // "updatedAt" is the time the core started; a reload does not move it.
  return {{"name", p.name},         {"type", "Proxy"},      {"vehicleType", p.vehicle},
          {"proxies", list},        {"testUrl", p.testUrl}, {"expectedStatus", "*"},
          {"updatedAt", startedAt_}};
}

// Reports the port actually bound, so a failed bind shows 0 and an ephemeral port its real number.
// "enable" is filled in as false when the tun section lacks it, so clients can rely on the key.
Json CoreRuntime::configsJson() const {
  Json tun = config_.tun.is_object() ? config_.tun : Json::object();
  if (!tun.contains("enable")) tun["enable"] = false;
  return {{"port", 0},
          {"socks-port", 0},
          {"redir-port", 0},
          {"tproxy-port", 0},
          {"mixed-port", mixedBound_},
          {"tun", tun},
          {"allow-lan", config_.allowLan},
          {"bind-address", "*"},
          {"mode", config_.mode},
          {"log-level", config_.logLevel},
          {"ipv6", config_.ipv6},
          {"unified-delay", config_.raw.value("unified-delay", Json(false))},
          {"tcp-concurrent", config_.raw.value("tcp-concurrent", Json(false))},
          {"find-process-mode", config_.raw.value("find-process-mode", Json("strict"))},
          {"geodata-mode", false},
          {"interface-name", ""},
          {"routing-mark", 0},
          {"sniffing", false}};
}

// ---------------------------------------------------------------------------------------------
// Controller routes

void CoreRuntime::handle(ControllerConnection& c, const HttpRequest& r) {
  // Whatever a request holds, it gets an answer and the core keeps running.
  try {
    route(c, r);
  } catch (const std::exception& e) {
    // If the route had already answered before it threw, this second reply is dropped by the busy_
    // check in replyText().
    c.reply(500, message(std::string("internal error: ") + e.what()));
  }
}

void CoreRuntime::route(ControllerConnection& c, const HttpRequest& r) {
  // Comes before the secret check, so even an unauthorised TCP request hangs.
  if (faults_.tcpControllerHangs && !c.overPipe()) return c.hold();
  // An empty secret turns the check off; otherwise it applies to the pipe and unix controllers as
  // well as TCP. The "Bearer " prefix is compared exactly, so "bearer x" gets a 401.
  if (!config_.secret.empty()) {
    const std::string auth = r.header("authorization");
    const std::string prefix = "Bearer ";
    const bool ok =
        auth.rfind(prefix, 0) == 0 && equalSecrets(auth.substr(prefix.size()), config_.secret);
    if (!ok) return c.reply(401, message("Unauthorized"));
  }
  const auto& s = r.segments;
  const std::string& m = r.method;
  auto wrongMethod = [&] { c.reply(405, message("Method Not Allowed")); };
  if (s.empty()) return m == "GET" ? c.reply(200, {{"hello", "VuskCore"}}) : wrongMethod();
  const std::string& head = s[0];
  if (head == "version" && s.size() == 1) {
    if (m != "GET") return wrongMethod();
    if (faults_.versionHangs) return c.hold();
    return c.reply(200, {{"meta", true}, {"version", kVersion}});
  }
  if (head == "configs") return routeConfigs(c, r);
  if (head == "proxies") return routeProxies(c, r);
  if (head == "group" && s.size() == 3 && s[2] == "weights") {
    if (m != "GET") return wrongMethod();
    const GroupSpec* g = group(s[1]);
    if (!g) return c.reply(404, message("Resource not found"));
    if (g->type != "Smart")
      return c.reply(400, message("group " + g->name + " is not a Smart group"));
    // The weights are made up from the member order: 1, 0.5, 0.333 and so on.
    Json list = Json::array();
    for (size_t i = 0; i < g->members.size(); ++i)
      list.push_back({{"Name", g->members[i]}, {"Weight", 1.0 / static_cast<double>(i + 1)}});
    if (faults_.weightsDelayMs <= 0) return c.reply(200, {{"weights", list}});
    // The client may disconnect before the timer fires, so the connection is held by a guarded
    // pointer. The list is moved into the callback, so a reload in between does not change the
    // answer.
    QPointer<ControllerConnection> conn(&c);
    QTimer::singleShot(faults_.weightsDelayMs, Qt::PreciseTimer, this,
                       [conn, list = std::move(list)] {
                         if (conn) conn->reply(200, {{"weights", list}});
                       });
    return;
  }
  if (head == "providers") return routeProviders(c, r);
  if (head == "connections") return routeConnections(c, r);
  if (head == "rules" && s.size() == 1) {
    if (m != "GET") return wrongMethod();
    Json list = Json::array();
    int i = 0;
    // "index" counts from 0 in configuration order, and "size" is -1 for every rule type other
    // than RuleSet.
    for (const auto& rule : config_.rules)
      list.push_back({{"index", i++},
                      {"type", rule.type},
                      {"payload", rule.payload},
                      {"proxy", rule.target},
                      {"size", rule.type == "RuleSet" ? 0 : -1}});
    return c.reply(200, {{"rules", list}});
  }
  if (head == "vusk" && s.size() == 2 && s[1] == "rule-match") {
    if (m != "GET") return wrongMethod();
    return routeRuleMatch(c, r);
  }
  if (head == "vusk" && s.size() == 2 && s[1] == "diag") {
    if (m != "GET") return wrongMethod();
    return routeDiag(c);
  }
  using K = ControllerConnection::StreamKind;
  if (s.size() == 1 && (head == "traffic" || head == "logs" || head == "memory")) {
    if (m != "GET") return wrongMethod();
    return routeStream(c, r, head == "traffic" ? K::traffic : head == "logs" ? K::logs : K::memory);
  }
  if (head == "cache" && s.size() == 3 && (s[1] == "dns" || s[1] == "fakeip") && s[2] == "flush") {
    if (m != "POST") return wrongMethod();
    emitLog("info", s[1] == "dns" ? "[DNS] cache flushed" : "[FakeIP] pool flushed");
    return c.reply(204, nullptr);
  }
  if (head == "dns" && s.size() == 2 && s[1] == "query") {
    if (m != "GET") return wrongMethod();
    return routeDnsQuery(c, r);
  }
  return c.reply(404, message("no such endpoint"));
}

void CoreRuntime::routeStream(ControllerConnection& c, const HttpRequest& r,
                              ControllerConnection::StreamKind kind) {
  // The level matters to log streams alone; for those a missing or empty query value means "info",
  // and an unknown one is refused before anything is sent.
  int level = 1;
  if (kind == ControllerConnection::StreamKind::logs) {
    auto it = r.query.find("level");
    const std::string lvl = it == r.query.end() || it->second.empty() ? "info" : it->second;
    auto norm = normaliseLogLevel(lvl == "warn" ? "warning" : lvl);
    if (!norm) return c.reply(400, message("invalid log level " + lvl));
    level = levelRank(*norm);
  }
  const bool ws = r.wantsWebSocket();
  if (ws) {
    const std::string key = r.header("sec-websocket-key");
    // The Connection header can list several tokens, such as "keep-alive, Upgrade", so it is
    // searched without regard to case instead of compared. A refused handshake gets an ordinary
    // 400 and the connection can go on.
    if (key.empty() || r.header("sec-websocket-version") != "13" ||
        lowerAscii(r.header("connection")).find("upgrade") == std::string::npos)
      return c.reply(400, message("bad WebSocket handshake"));
    c.beginStream(kind, level, true, key);
  } else {
    c.beginStream(kind, level, false, {});
  }
  // Added after the response head has been written, so that no message can come before it.
  // removeStream() takes it out again when the socket disconnects.
  streams_.push_back(&c);
  if (kind == ControllerConnection::StreamKind::traffic) {
    // A first message goes out at once so that the client need not wait for the next tick. Its
    // rates are 0 because nothing has been measured for this stream yet.
    const quint64 up = tracker_.uploadTotal(), down = tracker_.downloadTotal();
    c.sendStreamMessage({{"up", 0}, {"down", 0}, {"upTotal", up}, {"downTotal", down}});
  } else if (kind == ControllerConnection::StreamKind::memory) {
    c.sendStreamMessage(memoryReport());
  }
}

void CoreRuntime::routeConfigs(ControllerConnection& c, const HttpRequest& r) {
  const auto& s = r.segments;
  const std::string& m = r.method;
  if (s.size() == 2 && s[1] == "geo") {
    if (m != "POST") return c.reply(405, message("Method Not Allowed"));
    emitLog("info", "[GEO] geo data files are up to date");
    return c.reply(204, nullptr);
  }
  if (s.size() != 1) return c.reply(404, message("no such endpoint"));
  if (m == "GET") return c.reply(200, configsJson());
  Json body;
  if (m == "PATCH" || m == "PUT") {
    try {
      body = Json::parse(r.body.toStdString());
    } catch (const std::exception&) {
      return c.reply(400, message("Body invalid"));
    }
    // Valid JSON is not enough: the body has to be an object nested no deeper than 32 levels,
    // because PATCH copies its values into the stored configuration.
    if (!body.is_object() || nestedDeeperThan(body, 32))
      return c.reply(400, message("Body invalid"));
  }
  if (m == "PATCH") {
    if (faults_.patchConfigsStatus) {
      const int st = *faults_.patchConfigsStatus;
      return c.reply(st, message(reasonPhrase(st)));
    }
    // Check everything first so that a bad patch changes nothing.
    std::optional<std::string> mode, level;
    std::optional<int> port;
    if (body.contains("mode")) {
      // The assignment inside the condition is deliberate: it keeps the normalised mode for the
      // second half, and an empty result means the mode is unknown. The log level below works the
      // same way.
      if (!body["mode"].is_string() || !(mode = normaliseMode(body["mode"].get<std::string>())))
        return c.reply(400, message("Body invalid: mode"));
    }
    if (body.contains("log-level")) {
      if (!body["log-level"].is_string() ||
          !(level = normaliseLogLevel(body["log-level"].get<std::string>())))
        return c.reply(400, message("Body invalid: log-level"));
    }
    if (body.contains("mixed-port")) {
      // The range is tested on the wide type before the cast to int, so 70000 is refused rather
      // than stored.
      if (!body["mixed-port"].is_number_integer() || body["mixed-port"].get<long long>() < 0 ||
          body["mixed-port"].get<long long>() > 65535)
        return c.reply(400, message("Body invalid: mixed-port"));
      port = static_cast<int>(body["mixed-port"].get<long long>());
    }
    for (const char* k : {"ipv6", "allow-lan"})
      if (body.contains(k) && !body[k].is_boolean())
        return c.reply(400, message(std::string("Body invalid: ") + k));
    if (body.contains("tun") && (!body["tun"].is_object() || (body["tun"].contains("enable") &&
                                                              !body["tun"]["enable"].is_boolean())))
      return c.reply(400, message("Body invalid: tun"));

    if (mode && *mode != config_.mode) {
      config_.mode = *mode;
      emitLog("info", "Switch mode to: " + *mode);
    }
    if (level) config_.logLevel = *level;
    if (body.contains("ipv6")) config_.ipv6 = body["ipv6"].get<bool>();
    // The tun section is merged key by key: a patch holding only "enable" leaves the other tun
    // settings in place.
    if (body.contains("tun"))
      for (auto it = body["tun"].begin(); it != body["tun"].end(); ++it)
        config_.tun[it.key()] = it.value();
    const bool lan = body.contains("allow-lan") ? body["allow-lan"].get<bool>() : config_.allowLan;
    const bool lanChanged = lan != config_.allowLan;
    config_.allowLan = lan;
    // A port named in the patch reopens the listener even if the number is the same, and port 0
    // closes it. A changed allow-lan also needs a reopen, because the address is fixed when the
    // listener binds.
    if (port || lanChanged) {
      if (port) {
        config_.mixedPort = *port;
        mixedWanted_ = *port;
      }
      mixedLan_ = lan;
      reopenMixedPort();
    }
    // configsJson() reads some keys, such as "unified-delay", from raw, so a patched value has to
    // be copied there to show up in the next GET.
    for (auto it = body.begin(); it != body.end(); ++it) config_.raw[it.key()] = it.value();
    updateStatus();
    return c.reply(204, nullptr);
  }
  if (m == "PUT") {
    std::string text;
    // Inline text wins over a path, and an empty string counts as not given. A path is accepted
    // only when it resolves inside the home directory.
    if (body.contains("payload") && body["payload"].is_string() &&
        !body["payload"].get<std::string>().empty()) {
      text = body["payload"].get<std::string>();
    } else if (body.contains("path") && body["path"].is_string() &&
               !body["path"].get<std::string>().empty()) {
      auto p = pathInsideHome(options_.home, body["path"].get<std::string>());
      if (!p) return c.reply(400, message("path is not subpath of home directory"));
      std::ifstream in(*p, std::ios::binary);
      if (!in) return c.reply(400, message("cannot read " + body["path"].get<std::string>()));
      text.assign(std::istreambuf_iterator<char>(in), {});
    } else {
      return c.reply(400, message("Body invalid: payload is required"));
    }
    // Parsing finishes before anything is touched, so a bad configuration is answered with 400 and
    // the running one stays in use.
    ConfigResult res = parseConfigText(text, options_.home);
    if (!res.config) return c.reply(400, message(res.error));
    QPointer<ControllerConnection> conn(&c);
    // Owns the parsed configuration and moves it on, so it can run only once. It may run after a
    // delay: the configuration is applied even if the client has gone, and only the answer is
    // skipped.
    auto finish = [this, conn, cfg = std::move(*res.config)]() mutable {
      applyConfig(std::move(cfg), false);
      emitLog("info", "Configuration reloaded");
      if (conn) conn->reply(204, nullptr);
    };
    if (faults_.putConfigsDelayMs > 0)
      QTimer::singleShot(faults_.putConfigsDelayMs, this, std::move(finish));
    else
      finish();
    return;
  }
  c.reply(405, message("Method Not Allowed"));
}

void CoreRuntime::routeProxies(ControllerConnection& c, const HttpRequest& r) {
  const auto& s = r.segments;
  const std::string& m = r.method;
  if (s.size() == 1) {
    if (m != "GET") return c.reply(405, message("Method Not Allowed"));
    return c.replyText(200, "application/json; charset=utf-8", proxiesText());
  }
  const std::string& name = s[1];
  if (!knownName(name)) return c.reply(404, message("Resource not found"));
  if (s.size() == 2) {
    if (m == "GET") return c.reply(200, proxyEntry(name));
    if (m == "DELETE") {
      // Removing the choice returns the group to its own way of picking; erasing a name that has
      // none does nothing and still gets a 204.
      selected_.erase(name);
      return c.reply(204, nullptr);
    }
    if (m != "PUT") return c.reply(405, message("Method Not Allowed"));
    if (faults_.selectStatus) {
      const int st = *faults_.selectStatus;
      return c.reply(st, message(reasonPhrase(st)));
    }
    Json body;
    try {
      body = Json::parse(r.body.toStdString());
    } catch (const std::exception&) {
      return c.reply(400, message("Body invalid"));
    }
    if (!body.is_object() || !body.contains("name") || !body["name"].is_string())
      return c.reply(400, message("Body invalid"));
    const GroupSpec* g = group(name);
    // A choice can be stored for these three group types; nodes, built-in names and other groups
    // are refused.
    if (!g || (g->type != "Selector" && g->type != "URLTest" && g->type != "Fallback"))
      return c.reply(400, message("Must be a Selector"));
    const std::string node = body["name"].get<std::string>();
    if (std::find(g->members.begin(), g->members.end(), node) == g->members.end())
      return c.reply(400, message("Selector update error: proxy not exist"));
    // The member may itself be a group, which resolveNode() then follows. Having checked
    // membership here, nowOf() can return the stored name unchecked; applyConfig() repeats the
    // check on a reload.
    selected_[name] = node;
    emitLog("info", "[Selector] " + name + " selected " + node);
    return c.reply(204, nullptr);
  }
  if (s.size() == 3 && s[2] == "delay") {
    if (m != "GET") return c.reply(405, message("Method Not Allowed"));
    auto t = r.query.find("timeout");
    std::optional<long long> timeout = t == r.query.end() ? std::nullopt : parseInt(t->second);
    if (!timeout || *timeout <= 0) return c.reply(400, message("Body invalid"));
    // No network test takes place; the answer comes from the fault settings. The result is
    // recorded under the requested name, so testing a group leaves the record of the node behind
    // it unchanged.
    const DelayAnswer a = delayFor(name);
    switch (a.kind) {
      case DelayAnswer::Kind::hang:
        return c.hold();
      case DelayAnswer::Kind::error:
        recordDelay(name, 0);
        return c.reply(503, message("An error occurred in the delay test"));
      case DelayAnswer::Kind::timeout:
        recordDelay(name, 0);
        return c.reply(504, message("Timeout"));
      case DelayAnswer::Kind::value:
        // The caller's limit is applied to the configured delay: with timeout=100 and a delay of
        // 120 the answer is 504 at once, and a 0 is recorded as a failure.
        if (a.value <= 0 || a.value > *timeout) {
          recordDelay(name, 0);
          return c.reply(504, message("Timeout"));
        }
        recordDelay(name, a.value);
        return c.reply(200, {{"delay", a.value}});
    }
  }
  c.reply(404, message("no such endpoint"));
}

void CoreRuntime::routeProviders(ControllerConnection& c, const HttpRequest& r) {
  const auto& s = r.segments;
  if (s.size() < 2 || s[1] != "proxies") return c.reply(404, message("no such endpoint"));
  if (r.method != "GET") return c.reply(405, message("Method Not Allowed"));
  if (s.size() == 2) {
    Json all = Json::object();
    for (const auto& p : config_.providers) all[p.name] = providerJson(p);
    return c.reply(200, {{"providers", all}});
  }
  const ProviderSpec* prov = nullptr;
  for (const auto& p : config_.providers)
    if (p.name == s[2]) prov = &p;
  if (!prov) return c.reply(404, message("Resource not found"));
  if (s.size() == 3) return c.reply(200, providerJson(*prov));
  if (s.size() == 4 && s[3] == "healthcheck") {
    // A provider listed as failing is answered before its nodes are visited, so their history and
    // alive marks stay as they were.
    if (std::find(faults_.failHealthcheck.begin(), faults_.failHealthcheck.end(), prov->name) !=
        faults_.failHealthcheck.end())
      return c.reply(503, message("health check failed"));
    for (const auto& n : prov->proxies) {
      const DelayAnswer a = delayFor(n.name);
      // Errors, timeouts and hangs are all recorded as 0, so a node set to hang is marked as
      // failed here without holding up the request.
      recordDelay(n.name, a.kind == DelayAnswer::Kind::value ? std::max(0, a.value) : 0);
    }
    return c.reply(204, nullptr);
  }
  c.reply(404, message("no such endpoint"));
}

void CoreRuntime::routeConnections(ControllerConnection& c, const HttpRequest& r) {
  const auto& s = r.segments;
  if (s.size() == 1) {
    if (r.method == "GET") {
      Json snap = tracker_.snapshot();
      if (!snap["connections"].is_array()) snap["connections"] = Json::array();
      // The extra entries are added to this answer alone; the tracker does not know them, so
      // closing connections does not remove them.
      for (const auto& extra : faults_.extraConnections) snap["connections"].push_back(extra);
      snap["memory"] = residentBytes();
      return c.reply(200, snap);
    }
    if (r.method == "DELETE") {
      tracker_.closeAll();
      return c.reply(204, nullptr);
    }
    return c.reply(405, message("Method Not Allowed"));
  }
  if (s.size() == 2) {
    if (r.method != "DELETE") return c.reply(405, message("Method Not Allowed"));
    // The answer is 204 whether or not a connection with this id exists.
    tracker_.close(s[1]);
    return c.reply(204, nullptr);
  }
  c.reply(404, message("no such endpoint"));
}

void CoreRuntime::routeRuleMatch(ControllerConnection& c, const HttpRequest& r) {
  if (faults_.ruleMatchMissing) return c.reply(404, message("no such endpoint"));
  auto h = r.query.find("host");
  if (h == r.query.end() || h->second.empty()) return c.reply(400, message("host is required"));
  auto p = r.query.find("port");
  std::optional<long long> port = p == r.query.end() ? std::nullopt : parseInt(p->second);
  if (!port || *port < 0 || *port > 65535) return c.reply(400, message("invalid port"));
  std::string host = h->second;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  const std::string lhost = lowerAscii(host);
  // Stays null when the host is a name, and this decides which rules can match: domain rules need
  // a name, and IPCIDR needs a literal address. No name is looked up, which the answer states as
  // "dns": false.
  const QHostAddress ip(QString::fromStdString(host));

  std::string ruleType, payload, target;
  if (config_.mode == "direct") {
    target = "DIRECT";
  } else if (config_.mode == "global") {
    target = "GLOBAL";
  } else {
    // Rules are tried in configuration order and the first hit wins. Rule types not named below do
    // not match here. A DomainSuffix of "example.com" matches "example.com" and "a.example.com"
    // but not "myexample.com", because of the dot put in front.
    for (const auto& rule : config_.rules) {
      bool hit = false;
      const std::string pl = lowerAscii(rule.payload);
      if (rule.type == "Domain")
        hit = !ip.isNull() ? false : lhost == pl;
      else if (rule.type == "DomainSuffix")
        hit = ip.isNull() && (lhost == pl || endsWith(lhost, "." + pl));
      else if (rule.type == "DomainKeyword")
        hit = ip.isNull() && lhost.find(pl) != std::string::npos;
      else if (rule.type == "IPCIDR" && !ip.isNull()) {
        // parseSubnet() signals a malformed payload with a prefix length of -1, which counts as no
        // match.
        auto subnet = QHostAddress::parseSubnet(QString::fromStdString(rule.payload));
        hit = subnet.second >= 0 && ip.isInSubnet(subnet);
      } else if (rule.type == "DstPort")
        hit = rule.payload == std::to_string(*port);
      else if (rule.type == "Match")
        hit = true;
      if (hit) {
        ruleType = rule.type;
        payload = rule.payload;
        target = rule.target;
        break;
      }
    }
    // With no matching rule the traffic goes direct, and the rule and payload fields stay empty to
    // show that none applied.
    if (target.empty()) target = "DIRECT";
  }
  std::vector<std::string> chain;
  const std::string proxy = resolveNode(target, &chain);
  // resolveNode() lists names from the target down to the node, and the answer wants the node
  // first: "Proxy", "Auto", "hk1" becomes "hk1", "Auto", "Proxy".
  std::reverse(chain.begin(), chain.end());
  c.reply(200, {{"mode", config_.mode},
                {"host", host},
                {"port", std::to_string(*port)},
                {"rule", ruleType},
                {"payload", payload},
                {"target", target},
                {"proxy", proxy},
                {"chains", chain},
                {"ip", ip.isNull() ? "" : ip.toString().toStdString()},
                {"dns", false},
                {"dnsError", ""},
                {"error", ""}});
}

void CoreRuntime::routeDnsQuery(ControllerConnection& c, const HttpRequest& r) {
  auto n = r.query.find("name");
  // 253 characters is the longest a domain name can be in written form.
  if (n == r.query.end() || n->second.empty() || n->second.size() > 253)
    return c.reply(400, message("name is required"));
  auto t = r.query.find("type");
  const std::string type = t == r.query.end() || t->second.empty() ? "A" : lowerAscii(t->second);
  if (type != "a" && type != "aaaa") return c.reply(400, message("invalid query type"));
  const bool v6 = type == "aaaa";
  const std::string name = n->second;
  // The lookup finishes later, on the event loop, and the client may have gone by then. Until the
  // answer is sent the connection stays busy and takes no further request.
  QPointer<ControllerConnection> conn(&c);
  QHostInfo::lookupHost(
      QString::fromStdString(name), this, [conn, name, v6](const QHostInfo& info) {
        if (!conn) return;
        const std::string fq = name.back() == '.' ? name : name + ".";
        Json answers = Json::array();
        for (const auto& a : info.addresses()) {
          const bool is6 = a.protocol() == QAbstractSocket::IPv6Protocol;
          // The system lookup can return both address families, so those that were not asked for
          // are left out.
          if (is6 != v6) continue;
          answers.push_back({{"name", fq},
                             {"type", v6 ? 28 : 1},
                             {"TTL", 60},
                             {"data", a.toString().toStdString()}});
        }
        // Follows the DNS JSON form: type 1 is A, 28 is AAAA, and status 3 means no such name,
        // used here for any lookup error. A name with no address of the wanted family gives status
        // 0 and no "Answer" key.
        Json body = {
            {"Status", info.error() == QHostInfo::NoError ? 0 : 3},
            {"Question", Json::array({{{"Name", fq}, {"Qtype", v6 ? 28 : 1}, {"Qclass", 1}}})},
            {"TC", false},
            {"RD", true},
            {"RA", true},
            {"AD", false},
            {"CD", false}};
        if (!answers.empty()) body["Answer"] = answers;
        conn->reply(200, body);
      });
}

void CoreRuntime::routeDiag(ControllerConnection& c) {
  if (faults_.diagEmpty) return c.replyText(200, "text/plain; charset=utf-8", QByteArray());
  const auto up =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started_);
  std::string text;
  text += "version: " + std::string(kVersion) + "\n";
  text += "uptime: " + std::to_string(up.count()) + "s\n";
  text += "mode: " + config_.mode + "\n";
  text += "log-level: " + config_.logLevel + "\n";
  text += "mixed-port: " + std::to_string(mixedBound_) + "\n";
  // Each step is checked before the next so that a tun section of an unexpected shape reads as
  // "off" instead of throwing.
  const bool tunOn = config_.tun.is_object() && config_.tun.contains("enable") &&
                     config_.tun["enable"].is_boolean() && config_.tun["enable"].get<bool>();
  text += "tun: " + std::string(tunOn ? "on" : "off") + "\n";
  text += "proxies: " + std::to_string(config_.proxies.size()) + "\n";
  text += "groups: " + std::to_string(config_.groups.size()) + "\n";
  text += "rules: " + std::to_string(config_.rules.size()) + "\n";
  text += "connections: " + std::to_string(tracker_.size()) + "\n";
  text += "upload-total: " + std::to_string(tracker_.uploadTotal()) + "\n";
  text += "download-total: " + std::to_string(tracker_.downloadTotal()) + "\n";
  // The socket path is set only once the pipe has opened, so a configured pipe that failed to open
  // is shown as "off".
  text +=
      "controller-pipe: " + (pipeSocketPath_.empty() ? std::string("off") : config_.pipe) + "\n";
  c.replyText(200, "text/plain; charset=utf-8", QByteArray::fromStdString(text));
}

}  // namespace vusk::testbed
