/*
 * Accepts proxy clients that speak SOCKS5 or HTTP, opens a direct TCP connection to the target
 * they name and copies bytes both ways. ProxyListener creates a ProxySession per client, and
 * socket signals move it from detecting the protocol through handshake and connecting to relay and
 * done. A session puts a record into the ConnectionTracker when its upstream connects and takes it
 * out in finish(). The tracker counts the traffic, reports it in snapshot() and can close a
 * session from outside.
 */
#include "proxy_server.h"

#include "util.h"

#include <QUrl>

#include <algorithm>

namespace vusk::testbed {

namespace {

constexpr int kMaxProxyHead = 64 * 1024;
constexpr int kConnectTimeoutMs = 10000;

std::string hostPortText(const std::string& host, int port) {
  // A colon in the host means an IPv6 literal, which needs brackets to stay apart from the port:
  // "::1" and 80 give "[::1]:80".
  if (host.find(':') != std::string::npos) return "[" + host + "]:" + std::to_string(port);
  return host + ":" + std::to_string(port);
}

std::string goListenError(const QHostAddress& address, int port, const QTcpServer& server) {
  std::string reason;
  switch (server.serverError()) {
    case QAbstractSocket::AddressInUseError:
      reason = "bind: address already in use";
      break;
    case QAbstractSocket::SocketAccessError:
      reason = "bind: permission denied";
      break;
    case QAbstractSocket::SocketAddressNotAvailableError:
      reason = "bind: cannot assign requested address";
      break;
    default:
      reason = server.errorString().toStdString();
  }
  // QHostAddress::Any is written as an empty host, so port 7890 in use reads "listen tcp :7890:
  // bind: address already in use".
  std::string host =
      address == QHostAddress::Any ? std::string() : address.toString().toStdString();
  return "listen tcp " + hostPortText(host, port) + ": " + reason;
}

}  // namespace

// ---- ConnectionTracker ----

std::string ConnectionTracker::add(Record record) {
  record.id = newUuid();
  record.start = nowRfc3339Nano();
  // The id is copied before the record is moved from, as it is needed afterwards for order_ and
  // the return value.
  const std::string id = record.id;
  records_[id] = std::move(record);
  order_.push_back(id);
  return id;
}

// The pointer refers into records_, so it must not be used after that record is removed.
ConnectionTracker::Record* ConnectionTracker::find(const std::string& id) {
  auto it = records_.find(id);
  return it == records_.end() ? nullptr : &it->second;
}

void ConnectionTracker::remove(const std::string& id) {
  // Both containers must change together: snapshot() looks up every id of order_ with at(), which
  // throws for a missing record.
  records_.erase(id);
  order_.erase(std::remove(order_.begin(), order_.end(), id), order_.end());
}

void ConnectionTracker::addUp(const std::string& id, quint64 n) {
  // The total grows even when the record is already gone, and removing a connection does not lower
  // it.
  upTotal_ += n;
  if (auto* r = find(id)) r->upload += n;
}

void ConnectionTracker::addDown(const std::string& id, quint64 n) {
  downTotal_ += n;
  if (auto* r = find(id)) r->download += n;
}

bool ConnectionTracker::close(const std::string& id) {
  auto* r = find(id);
  if (!r) return false;
  // The session pointer is copied because remove() destroys the record that r points to. With the
  // record gone first, the removal in the session's finish() finds nothing left to do.
  QPointer<ProxySession> s = r->session;
  remove(id);
  if (s) s->shutdown();
  return true;
}

void ConnectionTracker::closeAll() {
  // A copy is walked because each close() erases from order_.
  const auto ids = order_;
  for (const auto& id : ids) close(id);
}

Json ConnectionTracker::snapshot() const {
  Json list = Json::array();
  for (const auto& id : order_) {
    const Record& r = records_.at(id);
    Json meta = {{"network", "tcp"},
                 {"type", r.type},
                 {"sourceIP", r.sourceIP},
                 {"destinationIP", r.destinationIP},
                 {"sourcePort", r.sourcePort},
                 {"destinationPort", r.destinationPort},
                 {"inboundName", r.inbound},
                 {"host", r.host},
                 {"dnsMode", "normal"},
                 {"uid", 0},
                 {"process", ""},
                 {"processPath", ""},
                 {"specialProxy", ""},
                 {"remoteDestination", r.remoteDestination}};
    list.push_back({{"id", r.id},
                    {"metadata", meta},
                    {"upload", r.upload},
                    {"download", r.download},
                    {"start", r.start},
                    {"chains", Json::array({"DIRECT"})},
                    {"rule", "Match"},
                    {"rulePayload", ""}});
  }
  return {{"downloadTotal", downTotal_}, {"uploadTotal", upTotal_}, {"connections", list}};
}

// ---- ProxyListener ----

ProxyListener::ProxyListener(Kind kind, std::string name, std::vector<UserPass> users,
                             ConnectionTracker* tracker, LogFn log, QObject* parent)
    : QObject(parent),
      kind_(kind),
      name_(std::move(name)),
      users_(std::move(users)),
      tracker_(tracker),
      log_(std::move(log)) {
  // One signal can stand for several waiting clients, so the queue is emptied. The sessions become
  // children of the listener and later delete themselves.
  connect(&server_, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* s = server_.nextPendingConnection()) new ProxySession(this, s);
  });
}

ProxyListener::~ProxyListener() { server_.close(); }

bool ProxyListener::listen(const QHostAddress& address, int port, std::string* error) {
  if (server_.listen(address, static_cast<quint16>(port))) return true;
  if (error) *error = goListenError(address, port, server_);
  return false;
}

// Gives the port really bound, which differs from the requested one when listen() was called with
// 0.
int ProxyListener::port() const { return server_.isListening() ? server_.serverPort() : 0; }

bool ProxyListener::checkUser(const std::string& user, const std::string& pass) const {
  // The operators | and & do not short-circuit, so both parts of every entry are compared whatever
  // matched before. An empty user list gives false; the handshakes ask only when users exist.
  bool ok = false;
  for (const auto& u : users_)
    ok |= equalSecrets(u.username, user) & equalSecrets(u.password, pass);
  return ok;
}

// ---- ProxySession ----

ProxySession::ProxySession(ProxyListener* listener, QTcpSocket* client)
    : QObject(listener), listener_(listener), client_(client) {
  // The socket was owned by the server; as a child of the session it is deleted together with it.
  client->setParent(this);
  connect(client, &QTcpSocket::readyRead, this, &ProxySession::onClientData);
  connect(client, &QTcpSocket::disconnected, this, [this] {
    if (stage_ == Stage::done) return maybeDelete();
    // The client's last bytes are passed on first; disconnectFromHost() then closes the upstream
    // once its pending writes are out.
    if (stage_ == Stage::relay && upstream_) {
      relayFromClient();
      upstream_->disconnectFromHost();
    }
    finish();
  });
  connectTimer_.setSingleShot(true);
  connect(&connectTimer_, &QTimer::timeout, this,
          [this] { onUpstreamFailed("i/o timeout", false); });
  // Bytes that arrived before readyRead was connected may raise no further signal, so a first read
  // is queued to run once control is back in the event loop.
  if (client->bytesAvailable() > 0)
    QMetaObject::invokeMethod(this, &ProxySession::onClientData, Qt::QueuedConnection);
}

ProxySession::~ProxySession() {
  if (!connId_.empty()) listener_->tracker()->remove(connId_);
}

void ProxySession::shutdown() {
  // abort() can emit disconnected at once and run finish() from inside this call; its stage check
  // makes the later call do nothing.
  if (client_) client_->abort();
  if (upstream_) upstream_->abort();
  finish();
}

void ProxySession::finish() {
  if (stage_ == Stage::done) return;
  // The stage changes first, so signals raised by the disconnects below end in maybeDelete() and
  // do not start a second shutdown.
  stage_ = Stage::done;
  connectTimer_.stop();
  if (!connId_.empty()) {
    listener_->tracker()->remove(connId_);
    // Clearing the id keeps the destructor from removing the record a second time.
    connId_.clear();
  }
  // Let pending bytes drain before the sockets go; a safety timer ends a peer that lingers.
  if (client_ && client_->state() != QAbstractSocket::UnconnectedState)
    client_->disconnectFromHost();
  if (upstream_ && upstream_->state() != QAbstractSocket::UnconnectedState)
    upstream_->disconnectFromHost();
  // The timer is bound to this session and lapses if maybeDelete() gets it deleted sooner.
  QTimer::singleShot(5000, this, [this] { deleteLater(); });
  maybeDelete();
}

void ProxySession::maybeDelete() {
  if (stage_ != Stage::done) return;
  // A socket that was never made counts as gone, as with upstream_ when the handshake failed.
  const bool clientGone = !client_ || client_->state() == QAbstractSocket::UnconnectedState;
  const bool upstreamGone = !upstream_ || upstream_->state() == QAbstractSocket::UnconnectedState;
  if (clientGone && upstreamGone) deleteLater();
}

void ProxySession::onClientData() {
  if (!client_ || stage_ == Stage::done) return;
  // In relay the bytes go straight to the upstream; before that they gather in in_ until a handler
  // has a whole message.
  if (stage_ == Stage::relay) {
    relayFromClient();
    return;
  }
  in_.append(client_->readAll());
  process();
}

void ProxySession::process() {
  if (stage_ == Stage::detect) {
    if (in_.isEmpty()) return;
    // The first byte decides: 0x05 is the SOCKS version, while an HTTP method starts with a
    // letter. It stays in in_ because the handlers parse it again.
    const char first = in_[0];
    if (first == 0x05) {
      if (listener_->kind() == ProxyListener::Kind::http) return finish();
      socks_ = true;
      stage_ = Stage::socksGreeting;
    } else {
      if (listener_->kind() == ProxyListener::Kind::socks) return finish();
      stage_ = Stage::httpHead;
    }
  }
  switch (stage_) {
    case Stage::socksGreeting:
      handleSocksGreeting();
      break;
    case Stage::socksAuth:
      handleSocksAuth();
      break;
    case Stage::socksRequest:
      handleSocksRequest();
      break;
    case Stage::httpHead:
      handleHttpHead();
      break;
    // Data sent ahead of the connection is held in in_ and written once the upstream is up; this
    // caps it at 4 MiB.
    case Stage::connecting:
      if (in_.size() > 4 * 1024 * 1024) finish();  // a client that never waits
      break;
    default:
      break;
  }
}

void ProxySession::handleSocksGreeting() {
  // The greeting is version, method count, methods: 05 01 00 has n = 1 and takes 3 bytes.
  // Returning early leaves in_ as it is, and the handler starts over when more data comes.
  if (in_.size() < 2) return;
  const int n = static_cast<unsigned char>(in_[1]);
  if (in_.size() < 2 + n) return;
  const QByteArray methods = in_.mid(2, n);
  in_.remove(0, 2 + n);
  const bool needAuth = !listener_->users().empty();
  // Exactly one method is acceptable: 0x02 (user name and password) when users are configured,
  // otherwise 0x00 (none). A client that offers just 0x00 to a listener with users is answered
  // with 0xff and closed.
  const char want = needAuth ? 0x02 : 0x00;
  if (!methods.contains(want)) {
    client_->write(QByteArray("\x05\xff", 2));
    return finish();
  }
  client_->write(QByteArray(1, 0x05) + QByteArray(1, want));
  stage_ = needAuth ? Stage::socksAuth : Stage::socksRequest;
  // A client may send its next message without waiting, and bytes already in in_ raise no new
  // readyRead.
  if (!in_.isEmpty()) process();
}

void ProxySession::handleSocksAuth() {
  // RFC 1929: VER ULEN UNAME PLEN PASSWD
  if (in_.size() < 2) return;
  if (in_[0] != 0x01) return finish();
  const int ulen = static_cast<unsigned char>(in_[1]);
  // With a 3-byte name the password length is at index 5 and the password starts at 6, so each
  // length must be in the buffer before it is read.
  if (in_.size() < 2 + ulen + 1) return;
  const int plen = static_cast<unsigned char>(in_[2 + ulen]);
  if (in_.size() < 3 + ulen + plen) return;
  const std::string user = in_.mid(2, ulen).toStdString();
  const std::string pass = in_.mid(3 + ulen, plen).toStdString();
  in_.remove(0, 3 + ulen + plen);
  if (!listener_->checkUser(user, pass)) {
    client_->write(QByteArray("\x01\x01", 2));
    // The user name is half of a credential: it stays out of the log.
    listener_->log("warning", "[Inbound] " + listener_->name() + ": socks5 authentication failed");
    return finish();
  }
  client_->write(QByteArray("\x01\x00", 2));
  stage_ = Stage::socksRequest;
  if (!in_.isEmpty()) process();
}

void ProxySession::handleSocksRequest() {
  // Five bytes reach as far as in_[4], the name length of a domain request.
  if (in_.size() < 5) return;
  if (in_[0] != 0x05) return finish();
  const int cmd = static_cast<unsigned char>(in_[1]);
  const int atyp = static_cast<unsigned char>(in_[3]);
  // The length of the whole request with its port. For the 11-byte name "example.com" it is 4 + 1
  // + 11 + 2 = 18.
  qsizetype need = 0;
  std::string host;
  if (atyp == 1) {
    need = 4 + 4 + 2;
  } else if (atyp == 4) {
    need = 4 + 16 + 2;
  } else if (atyp == 3) {
    need = 4 + 1 + static_cast<unsigned char>(in_[4]) + 2;
  } else {
    client_->write(QByteArray("\x05\x08\x00\x01\x00\x00\x00\x00\x00\x00", 10));
    return finish();
  }
  if (in_.size() < need) return;
  if (atyp == 1) {
    quint32 ip = 0;
    for (int i = 0; i < 4; ++i) ip = (ip << 8) | static_cast<unsigned char>(in_[4 + i]);
    host = QHostAddress(ip).toString().toStdString();
  } else if (atyp == 4) {
    Q_IPV6ADDR a;
    for (int i = 0; i < 16; ++i) a[i] = static_cast<quint8>(in_[4 + i]);
    host = QHostAddress(a).toString().toStdString();
  } else {
    host = in_.mid(5, static_cast<unsigned char>(in_[4])).toStdString();
  }
  // The port is sent high byte first: 0x01 0xbb is 256 + 187 = 443.
  const int port =
      (static_cast<unsigned char>(in_[need - 2]) << 8) | static_cast<unsigned char>(in_[need - 1]);
  // Whatever follows the request is early data for the target and stays in in_.
  in_.remove(0, need);
  // Only CONNECT is served; BIND and UDP requests get reply 0x07, command not supported.
  if (cmd != 0x01) {
    client_->write(QByteArray("\x05\x07\x00\x01\x00\x00\x00\x00\x00\x00", 10));
    return finish();
  }
  if (host.empty() || port == 0) {
    client_->write(QByteArray("\x05\x01\x00\x01\x00\x00\x00\x00\x00\x00", 10));
    return finish();
  }
  startUpstream(host, port);
}

void ProxySession::failHttp(int status, const QByteArray& text, bool authenticate) {
  QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + " " + text + "\r\n";
  if (authenticate) out += "Proxy-Authenticate: Basic realm=\"proxy\"\r\n";
  out += "Content-Length: 0\r\nConnection: close\r\n\r\n";
  // finish() closes with disconnectFromHost(), which still sends this pending reply.
  client_->write(out);
  finish();
}

void ProxySession::handleHttpHead() {
  const qsizetype end = in_.indexOf("\r\n\r\n");
  if (end < 0) {
    if (in_.size() > kMaxProxyHead) failHttp(431, "Request Header Fields Too Large");
    return;
  }
  const QByteArray head = in_.left(end);
  // Bytes behind the head, such as a request body, stay in in_ and follow once the upstream is
  // connected.
  in_.remove(0, end + 4);
  // Splitting at the line feed leaves a carriage return on each line, which trimmed() takes off.
  const QList<QByteArray> lines = head.split('\n');
  const QList<QByteArray> rl = lines[0].trimmed().split(' ');
  if (rl.size() != 3 || !rl[2].startsWith("HTTP/1.")) return failHttp(400, "Bad Request");
  const QByteArray method = rl[0];
  const QByteArray target = rl[1];

  QList<QPair<QByteArray, QByteArray>> headers;
  for (int i = 1; i < lines.size(); ++i) {
    const QByteArray l = lines[i].trimmed();
    if (l.isEmpty()) continue;
    const qsizetype colon = l.indexOf(':');
    if (colon <= 0) return failHttp(400, "Bad Request");
    headers.append({l.left(colon).trimmed(), l.mid(colon + 1).trimmed()});
  }
  if (!listener_->users().empty()) {
    bool ok = false;
    for (const auto& [k, v] : headers) {
      if (k.toLower() != "proxy-authorization" || !v.startsWith("Basic ")) continue;
      const QByteArray dec = QByteArray::fromBase64(v.mid(6).trimmed());
      // The first colon ends the user name, so a password may contain colons: "user:a:b" gives
      // "user" and "a:b". An empty name is not accepted.
      const qsizetype c = dec.indexOf(':');
      if (c > 0) ok = listener_->checkUser(dec.left(c).toStdString(), dec.mid(c + 1).toStdString());
    }
    if (!ok) return failHttp(407, "Proxy Authentication Required", true);
  }

  if (method == "CONNECT") {
    // The scheme is added so that QUrl can split host and port, bracketed IPv6 included. port() is
    // -1 when none was given, which is refused.
    const QUrl u = QUrl::fromUserInput("http://" + QString::fromLatin1(target));
    if (!u.isValid() || u.host().isEmpty() || u.port() <= 0) return failHttp(400, "Bad Request");
    httpConnect_ = true;
    return startUpstream(u.host().toStdString(), u.port());
  }
  const QUrl u(QString::fromLatin1(target), QUrl::StrictMode);
  // Plain requests must name the full URL; a bare path has no scheme or host to connect to.
  if (!u.isValid() || u.scheme().toLower() != "http" || u.host().isEmpty())
    return failHttp(400, "Bad Request");
  QByteArray path = u.path(QUrl::FullyEncoded).toLatin1();
  if (path.isEmpty()) path = "/";
  if (u.hasQuery()) path += "?" + u.query(QUrl::FullyEncoded).toLatin1();
  QByteArray out = method + " " + path + " " + rl[2] + "\r\n";
  bool haveHost = false;
  for (const auto& [k, v] : headers) {
    const QByteArray lk = k.toLower();
    // These headers concern the hop between client and proxy; dropping proxy-authorization also
    // keeps the credentials from reaching the target.
    if (lk == "proxy-connection" || lk == "proxy-authorization" || lk == "connection" ||
        lk == "keep-alive")
      continue;
    if (lk == "host") haveHost = true;
    out += k + ": " + v + "\r\n";
  }
  if (!haveHost) out += "Host: " + u.authority(QUrl::FullyEncoded).toLatin1() + "\r\n";
  // The session stays tied to this one target, so the server is told to close; a later request on
  // the same connection could be meant for another host.
  out += "Connection: close\r\n\r\n";
  forwardHead_ = out;
  startUpstream(u.host().toStdString(), u.port(80));
}

void ProxySession::startUpstream(const std::string& host, int port) {
  // The stage must be set before dialling, because the error handler and the timeout act only
  // while it is connecting.
  stage_ = Stage::connecting;
  targetHost_ = host;
  targetPort_ = port;
  upstream_ = new QTcpSocket(this);
  connect(upstream_, &QTcpSocket::connected, this, &ProxySession::onUpstreamConnected);
  connect(upstream_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
    if (stage_ == Stage::connecting) {
      onUpstreamFailed(e == QAbstractSocket::ConnectionRefusedError
                           ? QStringLiteral("connect: connection refused")
                           : upstream_->errorString(),
                       e == QAbstractSocket::ConnectionRefusedError);
    }
  });
  connect(upstream_, &QTcpSocket::readyRead, this, &ProxySession::relayFromUpstream);
  connect(upstream_, &QTcpSocket::disconnected, this, [this] {
    if (stage_ == Stage::done) return maybeDelete();
    if (stage_ != Stage::relay) return;
    // Data that came in just before the close is read first, as finish() ends the relay stage.
    relayFromUpstream();
    finish();
  });
  connectTimer_.start(kConnectTimeoutMs);
  listener_->log("debug", "[TCP] dial DIRECT to " + hostPortText(host, port) + " (inbound " +
                              listener_->name() + ")");
  // Only the dialled address goes through dialAddress(); log lines and the record keep the host
  // the client asked for.
  upstream_->connectToHost(QString::fromStdString(listener_->dialAddress(host)),
                           static_cast<quint16>(port));
}

void ProxySession::onUpstreamConnected() {
  connectTimer_.stop();
  if (!client_ || stage_ != Stage::connecting) return finish();
  const QHostAddress peer = upstream_->peerAddress();
  // Null when the target is a name. The record shows a host for names alone; an IP literal leaves
  // it empty.
  const QHostAddress literal(QString::fromStdString(targetHost_));
  ConnectionTracker::Record rec;
  rec.type = socks_ ? "Socks5" : (httpConnect_ ? "HTTPS" : "HTTP");
  rec.inbound = listener_->name();
  rec.sourceIP = client_->peerAddress().toString().toStdString();
  rec.sourcePort = std::to_string(client_->peerPort());
  rec.destinationIP = peer.toString().toStdString();
  rec.destinationPort = std::to_string(targetPort_);
  rec.host = literal.isNull() ? targetHost_ : std::string();
  rec.remoteDestination = peer.toString().toStdString();
  rec.session = this;
  // The record must exist before the first bytes are counted, or addUp() would raise just the
  // total.
  connId_ = listener_->tracker()->add(std::move(rec));
  listener_->log(
      "info",
      "[TCP] " +
          hostPortText(client_->peerAddress().toString().toStdString(), client_->peerPort()) +
          " --> " + hostPortText(targetHost_, targetPort_) + " match Match using DIRECT");
  // The relay functions return at once in any other stage, so this comes before they are called
  // below.
  stage_ = Stage::relay;
  if (socks_) {
    QByteArray reply("\x05\x00\x00\x01", 4);
    const quint32 ip = upstream_->localAddress().toIPv4Address();
    for (int i = 3; i >= 0; --i) reply.append(static_cast<char>((ip >> (8 * i)) & 0xff));
    const quint16 lp = upstream_->localPort();
    reply.append(static_cast<char>(lp >> 8));
    reply.append(static_cast<char>(lp & 0xff));
    client_->write(reply);
  } else if (httpConnect_) {
    client_->write("HTTP/1.1 200 Connection established\r\n\r\n");
  } else {
    // The rewritten head has to go out before in_, which may hold the start of the request body.
    upstream_->write(forwardHead_);
    listener_->tracker()->addUp(connId_, static_cast<quint64>(forwardHead_.size()));
  }
  // Early bytes are older than anything still in the client socket, so they are written before
  // relayFromClient() runs.
  if (!in_.isEmpty()) {
    upstream_->write(in_);
    listener_->tracker()->addUp(connId_, static_cast<quint64>(in_.size()));
    in_.clear();
  }
  relayFromClient();
  relayFromUpstream();
}

void ProxySession::onUpstreamFailed(const QString& reason, bool refused) {
  // Timeout and socket error can both report the same attempt; the first ends in finish(), which
  // makes a second one return here.
  if (stage_ != Stage::connecting) return;
  listener_->log("warning",
                 "[TCP] dial DIRECT (match Match/) " +
                     (client_ ? hostPortText(client_->peerAddress().toString().toStdString(),
                                             client_->peerPort())
                              : std::string("?")) +
                     " --> " + hostPortText(targetHost_, targetPort_) + " error: dial tcp " +
                     hostPortText(targetHost_, targetPort_) + ": " + reason.toStdString());
  if (client_) {
    if (socks_) {
      // SOCKS clients learn the cause from the second byte: 0x04 is host unreachable, 0x05 is
      // connection refused. HTTP clients get 502 for both.
      QByteArray r("\x05\x04\x00\x01\x00\x00\x00\x00\x00\x00", 10);
      if (refused) r[1] = 0x05;
      client_->write(r);
    } else {
      client_->write("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    }
  }
  finish();
}

void ProxySession::relayFromClient() {
  if (!client_ || !upstream_ || stage_ != Stage::relay || !client_->isOpen()) return;
  const QByteArray data = client_->readAll();
  if (data.isEmpty()) return;
  upstream_->write(data);
  // Bytes count as soon as they are queued on the other socket, not when the peer has received
  // them.
  listener_->tracker()->addUp(connId_, static_cast<quint64>(data.size()));
}

void ProxySession::relayFromUpstream() {
  // The stage check also stops late upstream data after finish(), when connId_ is empty and
  // nothing more should reach the client.
  if (!client_ || !upstream_ || stage_ != Stage::relay || !upstream_->isOpen()) return;
  const QByteArray data = upstream_->readAll();
  if (data.isEmpty()) return;
  client_->write(data);
  listener_->tracker()->addDown(connId_, static_cast<quint64>(data.size()));
}

}  // namespace vusk::testbed
