// The mixed port and the socks listeners: real traffic, DIRECT, listed and counted.
#include "core_fixture.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace vusk::testbed::test {
namespace {

class MixedPortTest : public CoreFixture {
 protected:
  OriginServer origin;
  std::string helloUrl() const {
    return "http://127.0.0.1:" + std::to_string(origin.port()) + "/hello";
  }
  std::string helloByName() const {
    return "http://localhost:" + std::to_string(origin.port()) + "/hello";
  }
};

TEST_F(MixedPortTest, CurlThroughHttpAndSocks5hReachesTheOriginAndCountsBytes) {
  startCore();
  const std::string proxyHttp = "http://127.0.0.1:" + std::to_string(core_->mixedPort());
  const std::string proxySocks = "socks5h://127.0.0.1:" + std::to_string(core_->mixedPort());
  const struct {
    const char* label;
    QStringList args;
  } cases[] = {
      {"plain http", {"-x", QString::fromStdString(proxyHttp), QString::fromStdString(helloUrl())}},
      {"http connect",
       {"-p", "-x", QString::fromStdString(proxyHttp), QString::fromStdString(helloByName())}},
      {"socks5h",
       {"-x", QString::fromStdString(proxySocks), QString::fromStdString(helloByName())}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto out = curl(c.args);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(*out, OriginServer::helloBody());
  }
  const Json conns = get("/connections").json();
  EXPECT_GE(conns["downloadTotal"].get<long long>(), 3 * 2000);
  EXPECT_GT(conns["uploadTotal"].get<long long>(), 0);

  // The traffic stream's totals carry the same bytes.
  QTcpSocket s;
  s.connectToHost("127.0.0.1", static_cast<quint16>(core_->controllerPort()));
  ASSERT_TRUE(s.waitForConnected(2000));
  s.write(QByteArray("GET /traffic HTTP/1.1\r\nAuthorization: Bearer ") + kSecret + "\r\n\r\n");
  QByteArray buf;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 3000 && !buf.contains("downTotal")) {
    s.waitForReadyRead(100);
    buf += s.readAll();
  }
  const qsizetype at = buf.indexOf("{\"up\"");
  ASSERT_GE(at, 0) << buf.toStdString();
  const Json sample = Json::parse(buf.mid(at, buf.indexOf('\n', at) - at).toStdString());
  EXPECT_EQ(sample["downTotal"], conns["downloadTotal"]);
}

TEST_F(MixedPortTest, OpenConnectionIsListedWithMetadataAndCanBeClosed) {
  startCore();
  QTcpSocket tunnel;
  tunnel.connectToHost("127.0.0.1", static_cast<quint16>(core_->mixedPort()));
  ASSERT_TRUE(tunnel.waitForConnected(2000));
  tunnel.write("CONNECT localhost:" + QByteArray::number(origin.port()) +
               " HTTP/1.1\r\nHost: x\r\n\r\n");
  ASSERT_TRUE(tunnel.waitForReadyRead(3000));
  EXPECT_TRUE(tunnel.readAll().startsWith("HTTP/1.1 200"));

  const Json list = get("/connections").json()["connections"];
  ASSERT_EQ(list.size(), 1u);
  const Json& c = list[0];
  EXPECT_TRUE(c["id"].is_string());
  EXPECT_EQ(c["chains"], Json::array({"DIRECT"}));
  EXPECT_EQ(c["metadata"]["host"], "localhost");
  EXPECT_EQ(c["metadata"]["destinationPort"], std::to_string(origin.port()));
  EXPECT_EQ(c["metadata"]["network"], "tcp");
  EXPECT_EQ(c["metadata"]["sourceIP"], "127.0.0.1");
  EXPECT_EQ(c["metadata"]["sourcePort"], std::to_string(tunnel.localPort()));
  EXPECT_TRUE(c["metadata"]["uid"].is_number_integer());
  // RFC 3339 with nanoseconds.
  const std::string start = c["start"];
  ASSERT_EQ(start.size(), 30u) << start;
  EXPECT_EQ(start[19], '.');
  EXPECT_EQ(start.back(), 'Z');

  const std::string id = c["id"];
  EXPECT_EQ(call("DELETE", "/connections/" + id, nullptr).status, 204);
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 3000 && tunnel.state() == QAbstractSocket::ConnectedState)
    tunnel.waitForDisconnected(100);
  EXPECT_NE(tunnel.state(), QAbstractSocket::ConnectedState);
  EXPECT_TRUE(get("/connections").json()["connections"].empty());
}

TEST_F(MixedPortTest, StaticHostsAreDialledAtTheirAddressForEveryKindOfRequest) {
  Json cfg = baseConfig();
  cfg["hosts"] = {{"Service.Example.test", "127.0.0.1"}};
  writeConfig(cfg);
  startCore();
  const std::string port = std::to_string(origin.port());
  const std::string proxyHttp = "http://127.0.0.1:" + std::to_string(core_->mixedPort());
  const std::string proxySocks = "socks5h://127.0.0.1:" + std::to_string(core_->mixedPort());
  const QString url = QString::fromStdString("http://service.example.test:" + port + "/hello");
  const struct {
    const char* label;
    QStringList args;
  } cases[] = {
      {"plain http", {"-x", QString::fromStdString(proxyHttp), url}},
      {"http connect", {"-p", "-x", QString::fromStdString(proxyHttp), url}},
      {"socks5h", {"-x", QString::fromStdString(proxySocks), url}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto out = curl(c.args);
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(*out, OriginServer::helloBody());
  }
  // A name outside the map is looked up as before (and this one does not exist).
  auto r = rawExchange({core_->mixedPort(), {}},
                       "CONNECT other.example.invalid:" + QByteArray::number(origin.port()) +
                           " HTTP/1.1\r\nHost: x\r\n\r\n",
                       5000);
  EXPECT_TRUE(r.startsWith("HTTP/1.1 502")) << r.toStdString();
}

TEST_F(MixedPortTest, UnreachableTargetGetsBadGatewayAndAWarning) {
  startCore();
  const int closedPort = freePort();
  auto r = rawExchange(
      {core_->mixedPort(), {}},
      "GET http://127.0.0.1:" + QByteArray::number(closedPort) + "/ HTTP/1.1\r\nHost: x\r\n\r\n",
      3000);
  EXPECT_TRUE(r.startsWith("HTTP/1.1 502")) << r.toStdString();
  EXPECT_TRUE(core_->waitForLog("connection refused", 2000));
  auto bad = rawExchange({core_->mixedPort(), {}}, "GET /relative HTTP/1.1\r\n\r\n");
  EXPECT_TRUE(bad.startsWith("HTTP/1.1 400")) << bad.toStdString();
}

TEST_F(MixedPortTest, SocksListenerWithUsersRefusesWrongCredentials) {
  Json cfg = baseConfig();
  cfg["listeners"] = Json::parse(R"([{"name": "__vusk_api_inbound__", "type": "socks", "port": 0,
      "listen": "127.0.0.1", "proxy": "Proxy",
      "users": [{"username": "0123456789ab", "password": "0123456789abcdef0123456789abcdef"}]}])");
  writeConfig(cfg);
  startCore();
  const int port = core_->listenerPort("__vusk_api_inbound__");
  ASSERT_GT(port, 0);
  const QString good =
      QString("socks5h://0123456789ab:0123456789abcdef0123456789abcdef@127.0.0.1:%1").arg(port);
  const QString wrong = QString("socks5h://0123456789ab:nope@127.0.0.1:%1").arg(port);
  const QString anonymous = QString("socks5h://127.0.0.1:%1").arg(port);
  auto ok = curl({"-x", good, QString::fromStdString(helloByName())});
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(*ok, OriginServer::helloBody());
  EXPECT_FALSE(curl({"-x", wrong, QString::fromStdString(helloByName())}).has_value());
  EXPECT_FALSE(curl({"-x", anonymous, QString::fromStdString(helloByName())}).has_value());
  EXPECT_TRUE(core_->waitForLog("socks5 authentication failed", 1000));
  for (const auto& line : core_->logs())
    EXPECT_EQ(line.payload.find("0123456789ab"), std::string::npos);
  // A socks listener does not speak HTTP.
  EXPECT_FALSE(
      curl({"-x", QString("http://127.0.0.1:%1").arg(port), QString::fromStdString(helloUrl())})
          .has_value());
}

TEST_F(MixedPortTest, BusyMixedPortIsReportedAndTheCoreRunsOn) {
  QTcpServer squatter;
  ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
  const int ctl = freePort();
  Json cfg = baseConfig();
  cfg["mixed-port"] = squatter.serverPort();
  cfg["external-controller"] = "127.0.0.1:" + std::to_string(ctl);
  writeConfig(cfg);
  auto p = startExe({"-d", QString::fromStdString(home().string()), "-f",
                     QString::fromStdString(configPath().string())});
  HttpReply r;
  QElapsedTimer t;
  t.start();
  // A loaded machine may take seconds to start the process.
  while (t.elapsed() < 15000 && r.status != 200 && p->state() != QProcess::NotRunning) {
    r = httpRequest({ctl, {}}, "GET", "/configs",
                    {{"Authorization", std::string("Bearer ") + kSecret}}, {}, 500);
    if (r.status != 200) QTest::qWait(50);
  }
  ASSERT_EQ(r.status, 200) << "state " << p->state() << ", exit " << p->exitCode() << "\n"
                           << p->readAllStandardOutput().toStdString()
                           << p->readAllStandardError().toStdString();
  EXPECT_EQ(r.json()["mixed-port"], 0);
  p->terminate();
  p->waitForFinished(3000);
  const std::string err = p->readAllStandardError().toStdString();
  EXPECT_NE(
      err.find("level=error msg=\"Start Mixed(http+socks) server error: listen tcp 127.0.0.1:" +
               std::to_string(squatter.serverPort()) + ": bind: address already in use"),
      std::string::npos)
      << err;
}

TEST_F(MixedPortTest, PatchToABusyPortLeavesTheMixedPortOff) {
  startCore();
  QTcpServer squatter;
  ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
  EXPECT_EQ(call("PATCH", "/configs", {{"mixed-port", squatter.serverPort()}}).status, 204);
  EXPECT_EQ(get("/configs").json()["mixed-port"], 0);
  EXPECT_TRUE(core_->waitForLog("Start Mixed(http+socks) server error", 1000));
  const int free = freePort();
  EXPECT_EQ(call("PATCH", "/configs", {{"mixed-port", free}}).status, 204);
  EXPECT_EQ(get("/configs").json()["mixed-port"], free);
}

TEST_F(MixedPortTest, NoMixedPortWhenConfiguredZero) {
  Json cfg = baseConfig();
  cfg["mixed-port"] = 0;
  writeConfig(cfg);
  startCore(false);
  EXPECT_EQ(core_->mixedPort(), 0);
  EXPECT_EQ(get("/configs").json()["mixed-port"], 0);
}

}  // namespace
}  // namespace vusk::testbed::test
