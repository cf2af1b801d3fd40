// Streams: WebSocket over TCP, newline-delimited JSON in chunks over the pipe socket.
#include "core_fixture.h"

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

namespace vusk::testbed::test {
namespace {

// Adds a WebSocket collector to CoreFixture. The tests wait with QTest::qWait or a signal spy,
// which run the event loop; a plain sleep would deliver no messages.
class StreamsTest : public CoreFixture {
 protected:
  // Opens a WebSocket stream and collects messages until `enough` says so.
  std::vector<Json> wsCollect(const std::string& path,
                              const std::function<bool(const std::vector<Json>&)>& enough,
                              int timeoutMs = 5000, const std::string& secret = kSecret) {
    QWebSocket ws;
    std::vector<Json> got;
    QObject::connect(&ws, &QWebSocket::textMessageReceived, [&](const QString& m) {
      // Parsing with exceptions off turns a broken message into a discarded value, so nothing is
      // thrown through Qt's signal delivery.
      got.push_back(Json::parse(m.toStdString(), nullptr, false));
    });
    QNetworkRequest req(QUrl(QString("ws://127.0.0.1:%1%2")
                                 .arg(core_->controllerPort())
                                 .arg(QString::fromStdString(path))));
    req.setRawHeader("Authorization", QByteArray::fromStdString("Bearer " + secret));
    ws.open(req);
    QElapsedTimer t;
    t.start();
    // Attaching the spy after open() loses nothing, since the connection makes progress in the
    // event loop that first runs in the wait below. The wait ends on enough messages, on the time
    // limit or on a disconnect.
    QSignalSpy closed(&ws, &QWebSocket::disconnected);
    while (t.elapsed() < timeoutMs && !enough(got) && closed.isEmpty()) QTest::qWait(20);
    ws.close();
    // May hold fewer messages than asked for when the wait ended early, so callers assert the size
    // before they index.
    return got;
  }
};

TEST_F(StreamsTest, TrafficOverWebSocketAndMemory) {
  startCore();
  auto traffic = wsCollect("/traffic", [](const auto& m) { return m.size() >= 3; });
  ASSERT_GE(traffic.size(), 3u);
  for (const auto& m : traffic) {
    EXPECT_TRUE(m["up"].is_number());
    EXPECT_TRUE(m["down"].is_number());
    EXPECT_TRUE(m["upTotal"].is_number());
    EXPECT_TRUE(m["downTotal"].is_number());
  }
  auto memory = wsCollect("/memory", [](const auto& m) { return m.size() >= 2; });
  ASSERT_GE(memory.size(), 2u);
  EXPECT_GT(memory[1]["inuse"].get<long long>(), 0);
  EXPECT_TRUE(memory[1]["oslimit"].is_number());
}

TEST_F(StreamsTest, WebSocketWithoutSecretIsRefused) {
  startCore();
  // That nothing arrives can only be shown by waiting, so the limit is cut to 1500 ms to bound the
  // test when no disconnect is signalled.
  auto got = wsCollect(
      "/traffic", [](const auto& m) { return !m.empty(); }, 1500, "wrong");
  EXPECT_TRUE(got.empty());
}

TEST_F(StreamsTest, LogsFollowTheRequestedLevel) {
  startCore();
  QWebSocket info, debug;
  std::vector<Json> gotInfo, gotDebug;
  QObject::connect(&info, &QWebSocket::textMessageReceived,
                   [&](const QString& m) { gotInfo.push_back(Json::parse(m.toStdString())); });
  QObject::connect(&debug, &QWebSocket::textMessageReceived,
                   [&](const QString& m) { gotDebug.push_back(Json::parse(m.toStdString())); });
  // Both clients must be connected before a line is logged; otherwise a late one could miss it and
  // the counts below would be off. The spy is set up before open() for the same reason.
  for (auto [ws, level] : {std::pair{&info, "info"}, std::pair{&debug, "debug"}}) {
    QNetworkRequest req(
        QUrl(QString("ws://127.0.0.1:%1/logs?level=%2").arg(core_->controllerPort()).arg(level)));
    req.setRawHeader("Authorization", QByteArray("Bearer ") + kSecret);
    QSignalSpy connected(ws, &QWebSocket::connected);
    ws->open(req);
    ASSERT_TRUE(connected.wait(3000));
  }
  // The debug line goes first. If the info stream let it through, it would arrive ahead of the
  // warning and show up in the exact count and in gotInfo[0].
  core_->log("debug", "a debug line");
  core_->log("warning", "a warning line");
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 3000 && (gotInfo.size() < 1 || gotDebug.size() < 2)) QTest::qWait(20);
  ASSERT_EQ(gotInfo.size(), 1u);
  EXPECT_EQ(gotInfo[0]["type"], "warning");
  EXPECT_EQ(gotInfo[0]["payload"], "a warning line");
  ASSERT_EQ(gotDebug.size(), 2u);
  EXPECT_EQ(gotDebug[0]["type"], "debug");
  // An unknown level is refused with a plain HTTP status, before any stream starts.
  EXPECT_EQ(get("/logs?level=loud").status, 400);
}

TEST_F(StreamsTest, PipeStreamsAreChunkedJsonLines) {
  Json cfg = baseConfig();
  cfg["external-controller-pipe"] = "\\\\.\\pipe\\vuskcore-7-deadbeef";
  writeConfig(cfg);
  startCore();
  QLocalSocket s;
  // The config carries a Windows pipe name, while the client connects to the socket path that the
  // core reports for it.
  s.connectToServer(QString::fromStdString(core_->pipeSocket().string()));
  ASSERT_TRUE(s.waitForConnected(3000));
  s.write(QByteArray("GET /traffic HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n"
                     "Authorization: Bearer ") +
          kSecret + "\r\n\r\n");
  QByteArray buf;
  QElapsedTimer t;
  t.start();
  // Counting over the whole buffer finds a key even when two reads split it. The short wait per
  // round keeps the 3000 ms limit effective.
  while (t.elapsed() < 3000 && buf.count("upTotal") < 2) {
    s.waitForReadyRead(100);
    buf += s.readAll();
  }
  ASSERT_TRUE(buf.startsWith("HTTP/1.1 200")) << buf.toStdString();
  EXPECT_NE(buf.indexOf("Transfer-Encoding: chunked"), -1);
  // Undo the chunking and check each line is one JSON object.
  QByteArray body = buf.mid(buf.indexOf("\r\n\r\n") + 4), lines;
  // Takes one chunk per round: a hex size line, the data, then a line break. For "5\r\nhello\r\n",
  // nl is 1 and size 5, so five bytes are copied from offset 3 and 1 + 2 + 5 + 2 = 10 bytes are
  // removed.
  while (true) {
    const qsizetype nl = body.indexOf("\r\n");
    if (nl < 0) break;
    bool ok = false;
    const int size = body.left(nl).toInt(&ok, 16);
    // The stream is still open when reading stops, so the last chunk may be incomplete; it is left
    // out and not parsed in part.
    if (!ok || body.size() < nl + 2 + size) break;
    lines += body.mid(nl + 2, size);
    body.remove(0, nl + 2 + size + 2);
  }
  // Lines are split after the chunks are joined, so the check doesn't depend on a chunk holding
  // exactly one line.
  const auto parts = lines.split('\n');
  int objects = 0;
  for (const auto& l : parts) {
    // The newline that ends the last object leaves an empty part behind it.
    if (l.isEmpty()) continue;
    EXPECT_TRUE(Json::parse(l.toStdString())["upTotal"].is_number());
    ++objects;
  }
  EXPECT_GE(objects, 2);
}

}  // namespace
}  // namespace vusk::testbed::test
