#include "core_fixture.h"

#include <httplib.h>

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <fstream>

namespace vusk::testbed::test {

namespace fs = std::filesystem;

Json HttpReply::json() const {
  try {
    return Json::parse(body.toStdString());
  } catch (const std::exception&) {
    return Json();
  }
}

namespace {

std::unique_ptr<QIODevice> openDevice(const Endpoint& to, int timeoutMs) {
  if (!to.socket.empty()) {
    auto s = std::make_unique<QLocalSocket>();
    s->connectToServer(QString::fromStdString(to.socket.string()));
    if (!s->waitForConnected(timeoutMs)) return nullptr;
    return s;
  }
  auto s = std::make_unique<QTcpSocket>();
  s->connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(to.port));
  if (!s->waitForConnected(timeoutMs)) return nullptr;
  return s;
}

bool waitRead(QIODevice* d, int ms) {
  if (auto* t = qobject_cast<QTcpSocket*>(d)) return t->waitForReadyRead(ms);
  if (auto* l = qobject_cast<QLocalSocket*>(d)) return l->waitForReadyRead(ms);
  return false;
}

void waitWritten(QIODevice* d, int ms) {
  if (auto* t = qobject_cast<QTcpSocket*>(d)) t->waitForBytesWritten(ms);
  if (auto* l = qobject_cast<QLocalSocket*>(d)) l->waitForBytesWritten(ms);
}

// Parses one response from `buf`; true when complete.
bool parseReply(const QByteArray& buf, HttpReply& out) {
  const qsizetype end = buf.indexOf("\r\n\r\n");
  if (end < 0) return false;
  const QList<QByteArray> lines = buf.left(end).split('\n');
  const QList<QByteArray> first = lines[0].trimmed().split(' ');
  out.status = first.size() >= 2 ? first[1].toInt() : 0;
  out.headers.clear();
  for (int i = 1; i < lines.size(); ++i) {
    const qsizetype c = lines[i].indexOf(':');
    if (c > 0)
      out.headers[lines[i].left(c).trimmed().toLower().toStdString()] =
          lines[i].mid(c + 1).trimmed().toStdString();
  }
  const QByteArray rest = buf.mid(end + 4);
  if (out.status == 204 || out.status == 101) {
    out.body.clear();
    return true;
  }
  auto cl = out.headers.find("content-length");
  if (cl != out.headers.end()) {
    const qsizetype n = std::stoll(cl->second);
    if (rest.size() < n) return false;
    out.body = rest.left(n);
    return true;
  }
  return false;
}

}  // namespace

HttpReply httpRequest(const Endpoint& to, const std::string& method, const std::string& target,
                      const std::vector<std::pair<std::string, std::string>>& headers,
                      const QByteArray& body, int timeoutMs) {
  HttpReply reply;
  auto dev = openDevice(to, timeoutMs);
  if (!dev) return reply;
  QByteArray req = QByteArray::fromStdString(method + " " + target + " HTTP/1.1\r\n");
  req += "Host: localhost\r\nConnection: close\r\n";
  for (const auto& [k, v] : headers) req += QByteArray::fromStdString(k + ": " + v + "\r\n");
  if (!body.isEmpty() || method == "PUT" || method == "PATCH" || method == "POST")
    req += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
  req += "\r\n" + body;
  dev->write(req);
  waitWritten(dev.get(), timeoutMs);
  QByteArray buf;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < timeoutMs) {
    if (parseReply(buf, reply)) return reply;
    if (!waitRead(dev.get(), 50)) {
      buf += dev->readAll();
      auto* tcp = qobject_cast<QTcpSocket*>(dev.get());
      auto* loc = qobject_cast<QLocalSocket*>(dev.get());
      const bool closed = (tcp && tcp->state() != QAbstractSocket::ConnectedState) ||
                          (loc && loc->state() != QLocalSocket::ConnectedState);
      if (closed) break;
      continue;
    }
    buf += dev->readAll();
  }
  if (!parseReply(buf, reply)) reply.status = 0;
  return reply;
}

QByteArray rawExchange(const Endpoint& to, const QByteArray& bytes, int timeoutMs) {
  auto dev = openDevice(to, timeoutMs);
  if (!dev) return {};
  dev->write(bytes);
  waitWritten(dev.get(), timeoutMs);
  QByteArray buf;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < timeoutMs) {
    if (waitRead(dev.get(), static_cast<int>(std::min<qint64>(100, timeoutMs - t.elapsed() + 1)))) {
      buf += dev->readAll();
      continue;
    }
    buf += dev->readAll();
    auto* tcp = qobject_cast<QTcpSocket*>(dev.get());
    if (tcp && tcp->state() != QAbstractSocket::ConnectedState) break;
    if (!buf.isEmpty() && buf.contains("\r\n\r\n")) break;
  }
  return buf;
}

OriginServer::OriginServer() : server_(std::make_unique<httplib::Server>()) {
  server_->Get("/hello", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(helloBody(), "text/plain");
  });
  port_ = server_->bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

OriginServer::~OriginServer() {
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string OriginServer::helloBody() { return "hello from the origin " + std::string(2000, 'x'); }

Json baseConfig() {
  return Json::parse(R"({
    "mixed-port": 7890, "allow-lan": false, "mode": "rule", "log-level": "info", "ipv6": false,
    "external-controller": "127.0.0.1:0", "secret": "Abcdefghijklmnopqrstuvwx",
    "proxies": [
      {"name": "node-a", "type": "ss", "server": "192.0.2.1", "port": 443, "cipher": "aes-128-gcm", "password": "p"},
      {"name": "node-b", "type": "vmess", "server": "192.0.2.2", "port": 443, "uuid": "u"},
      {"name": "node-c", "type": "trojan", "server": "192.0.2.3", "port": 443, "password": "p"}
    ],
    "proxy-groups": [
      {"name": "Proxy", "type": "select", "proxies": ["Auto", "node-a", "node-b", "DIRECT"]},
      {"name": "Auto", "type": "url-test", "proxies": ["node-a", "node-b", "node-c"], "url": "https://example.com/generate_204"},
      {"name": "Smart Pick", "type": "smart", "proxies": ["node-a", "node-b"]},
      {"name": "My Group/1", "type": "select", "proxies": ["node-c", "node-a"], "hidden": true, "icon": "https://example.com/i.png"}
    ],
    "rules": ["DOMAIN-SUFFIX,google.com,Proxy", "DOMAIN-KEYWORD,ads,REJECT", "IP-CIDR,10.0.0.0/8,DIRECT,no-resolve", "MATCH,Proxy"],
    "dns": {"enable": true, "nameserver": ["https://doh.example/dns-query"]},
    "sniffer": {"enable": true}, "profile": {"store-selected": true}, "unified-delay": true
  })");
}

void CoreFixture::SetUp() {
  fs::create_directories(home());
  writeConfig(baseConfig());
}

void CoreFixture::TearDown() {
  if (core_) core_->stop();
  core_.reset();
}

void CoreFixture::writeConfig(const Json& config) const {
  std::ofstream(configPath(), std::ios::trunc) << config.dump();
}

void CoreFixture::writeFaults(const Json& faults) const {
  const fs::path tmp = home() / "faults.tmp";
  std::ofstream(tmp, std::ios::trunc) << faults.dump();
  fs::rename(tmp, home() / "testbed-core-faults.json");
}

TestbedCore& CoreFixture::startCore(bool ephemeralMixed, int streamIntervalMs) {
  CoreOptions o;
  o.home = home();
  o.configFile = configPath();
  o.ephemeralMixedPort = ephemeralMixed;
  o.streamIntervalMs = streamIntervalMs;
  o.faultPollMs = 20;
  core_ = std::make_unique<TestbedCore>(o);
  EXPECT_TRUE(core_->start()) << core_->error();
  return *core_;
}

HttpReply CoreFixture::get(const std::string& target, const Endpoint* to) {
  return httpRequest(to ? *to : tcp(), "GET", target,
                     {{"Authorization", std::string("Bearer ") + kSecret}});
}

HttpReply CoreFixture::call(const std::string& method, const std::string& target, const Json& body,
                            const Endpoint* to) {
  return httpRequest(
      to ? *to : tcp(), method, target,
      {{"Authorization", std::string("Bearer ") + kSecret}, {"Content-Type", "application/json"}},
      body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump()));
}

CoreFixture::ProcessResult CoreFixture::runExe(const QStringList& args, int timeoutMs) const {
  QProcess p;
  p.start(QStringLiteral(VUSK_CORE_EXE), args);
  ProcessResult r;
  if (!p.waitForStarted(5000)) return r;
  r.finished = p.waitForFinished(timeoutMs);
  if (!r.finished) {
    p.kill();
    p.waitForFinished(2000);
  }
  r.exitCode = r.finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = p.readAllStandardOutput().toStdString();
  r.err = p.readAllStandardError().toStdString();
  return r;
}

std::unique_ptr<QProcess> CoreFixture::startExe(const QStringList& args) const {
  auto p = std::make_unique<QProcess>();
  p->start(QStringLiteral(VUSK_CORE_EXE), args);
  p->waitForStarted(5000);
  return p;
}

std::optional<std::string> curl(const QStringList& args, int timeoutMs) {
  QProcess p;
  p.start(QStringLiteral("curl"), QStringList{"-sS", "--max-time", "8"} + args);
  if (!p.waitForStarted(5000)) return std::nullopt;
  if (!p.waitForFinished(timeoutMs)) {
    p.kill();
    p.waitForFinished(2000);
    return std::nullopt;
  }
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return std::nullopt;
  return p.readAllStandardOutput().toStdString();
}

}  // namespace vusk::testbed::test
