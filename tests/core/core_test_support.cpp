#include "core_test_support.h"

#include <fstream>
#include <sstream>

#include <QCoreApplication>
#include <QDir>

namespace vusk::test {

Json standInConfig(int mixedPort) {
  Json cfg = Json::parse(R"({
    "mixed-port": 7890, "allow-lan": false, "mode": "rule", "log-level": "info", "ipv6": false,
    "proxies": [
      {"name": "node-a", "type": "ss", "server": "192.0.2.1", "port": 443, "cipher": "aes-128-gcm", "password": "p"},
      {"name": "node-b", "type": "trojan", "server": "192.0.2.3", "port": 443, "password": "p"}
    ],
    "proxy-groups": [
      {"name": "Proxy", "type": "select", "proxies": ["node-a", "node-b", "DIRECT"]}
    ],
    "rules": ["MATCH,Proxy"]
  })");
  // The port in the literal is always replaced: a positive argument is taken as is, 0 or a
  // negative one asks freePort().
  cfg["mixed-port"] = mixedPort > 0 ? mixedPort : freePort();
  return cfg;
}

void writeJsonFile(const std::filesystem::path& path, const Json& value) {
  // Opening an ofstream does not create directories, so the parent has to exist first.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << value.dump();
}

void writeFaults(const std::filesystem::path& home, const Json& faults) {
  writeJsonFile(home / "testbed-core-faults.json", faults);
}

Json readInvocation(const std::filesystem::path& home) {
  std::ifstream in(home / "testbed-core-invocation.json", std::ios::binary);
  // A missing file gives JSON null, but text that does not parse gives a discarded value, because
  // the last argument of parse turns exceptions off.
  if (!in) return nullptr;
  std::stringstream ss;
  ss << in.rdbuf();
  return Json::parse(ss.str(), nullptr, false);
}

QString standInExecutable() { return QStringLiteral(VUSK_CORE_EXE); }

CaptureServer::CaptureServer(Mode mode, QByteArray reply) : mode_(mode), reply_(std::move(reply)) {
  // Port 0 lets the system pick a free port, which port() then reports.
  server_.listen(QHostAddress::LocalHost, 0);
  QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
    while (QTcpSocket* s = server_.nextPendingConnection()) {
      auto buffer = std::make_shared<QByteArray>();
      QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, buffer] {
        *buffer += s->readAll();
        // Headers may arrive over several reads, so bytes gather in this connection's own buffer
        // until the blank line is there.
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0) return;
        requests_.push_back(*buffer);
        buffer->clear();
        if (mode_ == Mode::answer) {
          s->write(reply_);
          s->disconnectFromHost();
        } else {
          // The sockets belong to the server as its children; this list does not own them.
          held_.push_back(s);
        }
      });
    }
  });
}

CaptureServer::~CaptureServer() { server_.close(); }

Json inlineProviders(const std::vector<std::string>& names) {
  const Json node = Json::parse(
      R"({"name": "pn", "type": "ss", "server": "192.0.2.5", "port": 443, "cipher": "aes-128-gcm", "password": "p"})");
  Json providers = Json::object();
  for (const std::string& name : names) {
    Json provider = {{"type", "inline"}, {"payload", Json::array()}};
    // Each provider gets its own copy of the template node; a repeated name overwrites its earlier
    // entry.
    Json n = node;
    n["name"] = "pn-" + name;
    provider["payload"].push_back(n);
    providers[name] = provider;
  }
  return providers;
}

Json connectionEntry(const std::string& id, const std::string& start, const Json& upload,
                     const Json& download, const Json& chains) {
  return {{"id", id},
          {"upload", upload},
          {"download", download},
          {"start", start},
          {"metadata",
           {{"uid", 0},
            {"network", "tcp"},
            {"sourceIP", "127.0.0.1"},
            {"sourcePort", "5000"},
            {"destinationIP", "1.1.1.1"},
            {"destinationPort", "443"},
            {"host", "example.com"},
            {"process", ""},
            {"remoteDestination", ""}}},
          {"chains", chains}};
}

}  // namespace vusk::test
