// The controller client against the stand-in core (in-process, real sockets and pipe) and a
// loopback peer that records or holds requests.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonDocument>

#include "core/controller_client.h"
#include "core/controller_naming.h"
#include "core_test_support.h"
#include "foundation/clock.h"
#include "net/http_exchange.h"
#include "support/await.h"
#include "support/qml_scene.h"
#include "testbed/core/testbed_core.h"

namespace vusk {
namespace {

using namespace std::chrono_literals;
using test::CaptureServer;

// Runs the controller client against two kinds of peer: an in-process core that really answers,
// and a loopback peer that records requests or leaves them unanswered. The fixture starts the core
// from a config file and a fault file and builds clients whose transport decisions land in a
// shared list. Tests then check three things: what goes out on the wire, what callers get back on
// success and failure, and when a client settles on TCP or on the named pipe. The last test drives
// the raw pipe stream without a client.
constexpr const char* kSecret = "Abcdefghijklmnopqrstuvwx";

class ControllerClientTest : public test::TempDirFixture {
 protected:
  std::filesystem::path home() const { return tempPath("home"); }

  // Starts the in-process stand-in; `tcp` false leaves it without a TCP controller.
  testbed::TestbedCore& startCore(bool tcp, std::optional<QString> pipe = std::nullopt,
                                  const Json& faults = Json::object()) {
    Json cfg = test::standInConfig();
    // Port 0 lets the system choose a free port, so tests must take the real one from
    // controllerPort() after the start. The empty string is the setup in which a client can only
    // get through by the pipe.
    cfg["external-controller"] = tcp ? "127.0.0.1:0" : "";
    cfg["secret"] = kSecret;
    if (pipe) cfg["external-controller-pipe"] = pipe->toStdString();
    test::writeJsonFile(home() / "config.json", cfg);
    // The config and the faults are on disk before the core is built and started, so the first
    // request already meets them.
    test::writeFaults(home(), faults);
    testbed::CoreOptions o;
    o.home = home();
    o.configFile = home() / "config.json";
    o.ephemeralMixedPort = true;
    o.faultPollMs = 20;
    core_ = std::make_unique<testbed::TestbedCore>(o);
    // An EXPECT and not an ASSERT, because gtest's ASSERT macros return without a value and this
    // method has to return a reference.
    EXPECT_TRUE(core_->start()) << core_->error();
    return *core_;
  }

  std::unique_ptr<ControllerClient> client(int port, QString secret = kSecret,
                                           std::optional<QString> pipe = std::nullopt,
                                           Millis receive = 10000ms) {
    ControllerClientOptions o;
    o.port = port;
    o.secret = std::move(secret);
    o.pipeName = std::move(pipe);
    o.receiveTimeout = receive;
    // The callback writes into the fixture, so a client must not outlive it; the tests keep their
    // clients as locals, which end before the fixture does.
    o.onTransportDecided = [this](ControlRoute r, const std::optional<QString>& reason) {
      decisions_.emplace_back(r, reason);
    };
    return std::make_unique<ControllerClient>(systemClock(), std::move(o));
  }

  void TearDown() override {
    // The core exists only in tests that called startCore, hence the check.
    if (core_) core_->stop();
  }

  std::unique_ptr<testbed::TestbedCore> core_;
  std::vector<std::pair<ControlRoute, std::optional<QString>>> decisions_;
};

TEST_F(ControllerClientTest, EmptySecretSendsNoAuthorizationHeader) {
  CaptureServer peer(CaptureServer::Mode::answer);
  auto anonymous = client(peer.port(), QString());
  EXPECT_TRUE(test::awaitTask(anonymous->flushDnsCache()));
  auto bearer = client(peer.port(), QStringLiteral("s3cret"));
  EXPECT_TRUE(test::awaitTask(bearer->flushDnsCache()));
  // ASSERT here, since the next lines index both entries and would read past the end if a request
  // were absent.
  ASSERT_EQ(peer.requests().size(), 2u);
  // Header names are case-insensitive, so the search runs on a lower-cased copy; otherwise a
  // differently spelled header would slip through.
  EXPECT_FALSE(peer.requests()[0].toLower().contains("authorization"));
  EXPECT_TRUE(peer.requests()[1].contains("\r\nAuthorization: Bearer s3cret\r\n"));
  EXPECT_TRUE(peer.requests()[1].startsWith("POST /cache/dns/flush HTTP/1.1\r\n"));
}

TEST_F(ControllerClientTest, EndpointsReadTheStandInOverTcp) {
  auto& core = startCore(true);
  auto c = client(core.controllerPort());
  EXPECT_TRUE(test::awaitTask(c->fetchCoreVersion()).has_value());
  EXPECT_FALSE(c->lastProbeError());
  const QJsonObject proxies = test::awaitTask(c->fetchProxies());
  EXPECT_TRUE(proxies.contains("Proxy"));
  EXPECT_EQ(test::awaitTask(c->putProxySelection("Proxy", "node-b")), 204);
  const auto group = test::awaitTask(c->fetchProxy("Proxy"));
  ASSERT_TRUE(group);
  // Reads the group back from the core, which shows that the 204 stood for a switch that took
  // effect and not merely for an accepted request.
  EXPECT_EQ(group->value("now").toString(), "node-b");
  const auto delay = QJsonDocument::fromJson(
      test::awaitTask(c->testDelay("node-a", "https://example.com/generate_204", 2000)).toUtf8());
  EXPECT_EQ(delay.object().value("value").toInt(), 42);
  EXPECT_TRUE(QJsonDocument::fromJson(test::awaitTask(c->fetchRules()).toUtf8())
                  .object()
                  .contains("rules"));
  EXPECT_TRUE(test::awaitTask(c->fetchConfigs()).has_value());
  EXPECT_EQ(c->route(), ControlRoute::tcp);
}

// Reads of the proxies map asked for while one is out share its request and its answer; one
// asked for after a change went out, or after the read ended, is a request of its own and sees
// the change; a close ends the shared reads with the failure's empty map.
TEST_F(ControllerClientTest, ProxiesReadsOutTogetherShareOneRequestUntilAChangeGoesOut) {
  const QByteArray body = R"({"proxies":{"GLOBAL":{"name":"GLOBAL","now":"DIRECT"}}})";
  CaptureServer peer(
      CaptureServer::Mode::answer,
      "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
  auto c = client(peer.port(), QString());
  // Both reads are started before either is awaited; awaiting the first at once would end it and
  // leave nothing to share.
  auto first = c->fetchProxies();
  auto second = c->fetchProxies();
  const QJsonObject a = test::awaitTask(std::move(first));
  const QJsonObject b = test::awaitTask(std::move(second));
  EXPECT_EQ(a.value("GLOBAL").toObject().value("now").toString(), "DIRECT");
  EXPECT_EQ(a, b);
  EXPECT_EQ(peer.requests().size(), 1u);
  EXPECT_FALSE(test::awaitTask(c->fetchProxies()).isEmpty());
  EXPECT_EQ(peer.requests().size(), 2u) << "a read after the shared one ended goes anew";
  // Read, change, read, with none awaited in between. Two requests are already recorded, so these
  // three make five: GET at index 2, PUT at 3, GET at 4. Had the last read joined the first, there
  // would be four.
  auto beforeChange = c->fetchProxies();
  auto change = c->putProxySelection("GLOBAL", "DIRECT");
  auto afterChange = c->fetchProxies();
  test::awaitTask(std::move(beforeChange));
  EXPECT_EQ(test::awaitTask(std::move(change)), 200);
  test::awaitTask(std::move(afterChange));
  ASSERT_EQ(peer.requests().size(), 5u);
  EXPECT_TRUE(peer.requests()[2].startsWith("GET /proxies HTTP/1.1"));
  EXPECT_TRUE(peer.requests()[3].startsWith("PUT /proxies/GLOBAL HTTP/1.1"));
  EXPECT_TRUE(peer.requests()[4].startsWith("GET /proxies HTTP/1.1"));

  // Against the stand-in core: the read asked for after the switch sees the switched node.
  auto& core = startCore(true);
  auto real = client(core.controllerPort());
  auto stale = real->fetchProxies();
  auto put = real->putProxySelection("Proxy", "node-b");
  auto fresh = real->fetchProxies();
  // Awaited without checking its content: this read went out before the switch, so either node
  // would be a fair answer.
  test::awaitTask(std::move(stale));
  EXPECT_EQ(test::awaitTask(std::move(put)), 204);
  EXPECT_EQ(test::awaitTask(std::move(fresh)).value("Proxy").toObject().value("now").toString(),
            "node-b");

  CaptureServer silent(CaptureServer::Mode::hold);
  auto held = client(silent.port(), QString());
  auto one = held->fetchProxies();
  auto other = held->fetchProxies();
  held->close();
  // The 5 s limit is shorter than the client's 10 s receive timeout, so an answer within it comes
  // from the close and not from the timeout.
  EXPECT_TRUE(test::awaitTask(std::move(one), 5s).isEmpty());
  EXPECT_TRUE(test::awaitTask(std::move(other), 5s).isEmpty());
}

TEST_F(ControllerClientTest, NeutralAnswersAndPassedErrors) {
  auto& core = startCore(
      true, std::nullopt,
      {{"delays", {{"node-a", "error"}, {"node-b", "timeout"}}}, {"patchConfigsStatus", 405}});
  auto c = client(core.controllerPort());
  // Gives the delay number from the answer's JSON. toInt() yields 0 for an absent or non-numeric
  // value, so a malformed answer can't pass for -1 or -2.
  auto value = [&](const QString& node) {
    return QJsonDocument::fromJson(
               test::awaitTask(c->testDelay(node, "https://x.test/", 1000)).toUtf8())
        .object()
        .value("value")
        .toInt();
  };
  EXPECT_EQ(value("node-a"), -2);  // 503
  EXPECT_EQ(value("missing-node"), -1);
  QJsonObject patch;
  patch.insert("mode", "global");
  try {
    // patchConfigs hands the HTTP error on to its caller, unlike the reads below, which turn a
    // failure into an empty but well-formed answer. The ADD_FAILURE catches the case where nothing
    // is thrown.
    test::awaitTask(c->patchConfigs(patch));
    ADD_FAILURE() << "PATCH passed";
  } catch (const ControllerError& e) {
    EXPECT_EQ(e.status(), 405);
    EXPECT_EQ(classifyControllerError(e), "http_405");
  }

  auto wrong = client(core.controllerPort(), QStringLiteral("wrong-secret"));
  EXPECT_FALSE(test::awaitTask(wrong->fetchCoreVersion()));
  EXPECT_EQ(wrong->lastProbeError(), QStringLiteral("http_401"));
  // Refused with 401, the reads still return JSON of the usual shape, so a caller can parse it
  // without a special case. The reason for a failed version probe is kept in lastProbeError().
  EXPECT_EQ(test::awaitTask(wrong->fetchConnections()), "{\"connections\":[]}");
  EXPECT_EQ(test::awaitTask(wrong->fetchRules()), "{\"rules\":[]}");
  EXPECT_TRUE(test::awaitTask(wrong->fetchProxies()).isEmpty());
}

TEST_F(ControllerClientTest, RefusedTcpProbeRecordsItsKindAndClosedClientFailsAtOnce) {
  // Nothing is started on this port, so the connection is refused, and without a pipe name the
  // client has no other way to go.
  auto c = client(test::freePort());
  EXPECT_FALSE(test::awaitTask(c->fetchCoreVersion()));
  EXPECT_EQ(c->lastProbeError(), QStringLiteral("connection_refused"));
  c->close();
  try {
    // After close() even an empty request fails, and its kind is cancelled, so callers can tell a
    // deliberate close from a network fault.
    test::awaitTask(c->send({}));
    ADD_FAILURE() << "closed client sent";
  } catch (const ControllerError& e) {
    EXPECT_EQ(e.kind(), ControllerError::Kind::cancelled);
  }
}

TEST_F(ControllerClientTest, RefusedTcpMovesToThePipeAfterTwoSuccesses) {
  const QString pipe = makeCorePipeName(QCoreApplication::applicationPid());
  startCore(false, pipe);
  // TCP is refused here while the core serves the pipe, so each call succeeds only through the
  // fallback. The first success leaves the route open, the second settles it on the pipe, and the
  // third must not report a decision again.
  auto c = client(test::freePort(), kSecret, pipe);
  EXPECT_EQ(c->route(), ControlRoute::undecided);
  EXPECT_TRUE(test::awaitTask(c->fetchCoreVersion()));
  EXPECT_EQ(c->route(), ControlRoute::undecided);  // one pipe success decides nothing
  EXPECT_TRUE(decisions_.empty());
  EXPECT_FALSE(test::awaitTask(c->fetchProxies()).isEmpty());
  EXPECT_EQ(c->route(), ControlRoute::pipe);
  ASSERT_EQ(decisions_.size(), 1u);
  EXPECT_EQ(decisions_[0].first, ControlRoute::pipe);
  // The decision carries the general kind of the TCP failure, not the finer "connection_refused"
  // text that a failed probe records.
  EXPECT_EQ(decisions_[0].second, QStringLiteral("connectionError"));
  EXPECT_TRUE(test::awaitTask(c->fetchCoreVersion()));
  EXPECT_EQ(decisions_.size(), 1u);  // decided once
}

TEST_F(ControllerClientTest, WorkingTcpSettlesOnTcpAndNeverTouchesThePipe) {
  const QString pipe = makeCorePipeName(QCoreApplication::applicationPid());
  auto& core = startCore(true, pipe);
  auto c = client(core.controllerPort(), kSecret, pipe);
  EXPECT_TRUE(test::awaitTask(c->fetchCoreVersion()));
  EXPECT_EQ(c->route(), ControlRoute::tcp);
  ASSERT_EQ(decisions_.size(), 1u);
  // One TCP success is enough to settle, whereas the pipe needs two. The reason is empty because
  // no failure led to the choice.
  EXPECT_EQ(decisions_[0], std::make_pair(ControlRoute::tcp, std::optional<QString>()));
  EXPECT_FALSE(c->selector()->tcpFailureKind());
  EXPECT_EQ(c->selector()->pipeSuccessesWhileUndecided(), 0);
}

TEST_F(ControllerClientTest, ReceiveTimeoutResendsGetsButNeverPosts) {
  const QString pipe = makeCorePipeName(QCoreApplication::applicationPid());
  startCore(false, pipe);
  CaptureServer silent(CaptureServer::Mode::hold);
  // The peer accepts requests but never answers, and the 300 ms limit keeps the test short. The
  // pipe is served by a working core, so a resend would succeed if one were made.
  auto c = client(silent.port(), kSecret, pipe, 300ms);
  // A POST that got no answer may still have been carried out, so sending it again could do the
  // work twice. The selector records neither a TCP failure nor a pipe success for it.
  EXPECT_FALSE(test::awaitTask(c->flushDnsCache()));  // POST: not resent
  EXPECT_FALSE(c->selector()->tcpFailureKind());
  EXPECT_EQ(c->selector()->pipeSuccessesWhileUndecided(), 0);
  EXPECT_EQ(silent.requests().size(), 1u);

  EXPECT_TRUE(test::awaitTask(c->fetchCoreVersion()));  // GET: the pipe answers
  EXPECT_EQ(c->selector()->tcpFailureKind(), QStringLiteral("receiveTimeout"));
  EXPECT_EQ(c->selector()->pipeSuccessesWhileUndecided(), 1);
  EXPECT_EQ(c->route(), ControlRoute::undecided);
}

TEST_F(ControllerClientTest, PipeFailureKeepsTheTcpErrorAndRecordsThePipeText) {
  const QString pipe = makeCorePipeName(QCoreApplication::applicationPid());  // nobody serves it
  auto c = client(test::freePort(), kSecret, pipe);
  EXPECT_FALSE(test::awaitTask(c->fetchCoreVersion()));
  // The caller is told of the TCP error, the first one met; the pipe's own error is kept apart in
  // the selector. With both ways failed the route stays open, so a later call can still settle it.
  EXPECT_EQ(c->lastProbeError(), QStringLiteral("connection_refused"));
  EXPECT_EQ(c->selector()->lastPipeError(), QStringLiteral("pipe_open_not_found"));
  EXPECT_EQ(c->route(), ControlRoute::undecided);
}

TEST(ControllerClientShape, StreamRequestCarriesTheBearerAndSegmentsAreEncoded) {
  ControllerClientOptions o;
  o.port = 9090;
  o.secret = "abc";
  ControllerClient c(systemClock(), o);
  const QNetworkRequest r = c.streamRequest("/logs?level=info");
  EXPECT_EQ(r.url().toString(), "ws://127.0.0.1:9090/logs?level=info");
  EXPECT_EQ(r.rawHeader("Authorization"), "Bearer abc");
  // The slash must become %2F, or a group name holding one would split into two path segments and
  // address another endpoint.
  EXPECT_EQ(ControllerClient::encodeSegment("My Group/1"), "My%20Group%2F1");
  EXPECT_EQ(c.route(), ControlRoute::tcp);
  // Without a pipe name there is nothing to choose between: the route is TCP from the start and no
  // selector exists. Tests that look at selector() therefore pass a pipe name.
  EXPECT_EQ(c.selector(), nullptr);
}

}  // namespace
}  // namespace vusk

namespace vusk {
namespace {

TEST_F(ControllerClientTest, PipeStreamDeliversTheHeadAtOnceAndStopsOnCancel) {
  const QString pipe = makeCorePipeName(QCoreApplication::applicationPid());
  startCore(false, pipe);
  std::optional<int> status;
  QByteArray body;
  QStringList errors;
  int ends = 0;
  RawHeaders headers = {{"Authorization", QStringLiteral("Bearer ") + kSecret}};
  // The worker count is not tied to this stream, so the test compares with the count before it
  // instead of with zero.
  const int workersBefore = pipeWorkersInFlight();
  // The callbacks write to the locals above by reference. The stream is declared after them and so
  // is destroyed first, which keeps the references valid for its whole life.
  PipeHttpStream stream(pipe, writeRawHttpRequest(headers, "GET", "/traffic"),
                        {.onHead = [&](const RawHttpHead& h) { status = h.status; },
                         .onBody = [&](const QByteArray& b) { body += b; },
                         .onEnd = [&] { ++ends; },
                         .onError = [&](const QString& e) { errors << e; }});
  vusk::test::waitUntil([&] { return body.contains("\"up\""); }, 10000);
  EXPECT_EQ(status, 200);
  EXPECT_TRUE(body.contains("\"up\"")) << body.toStdString();
  stream.cancel();
  // Taken right after the cancel and compared once the worker is gone: a piece read before the
  // cancel but delivered after it would make the body grow.
  const auto seen = body.size();
  // The cancel ends the worker; its last report, behind every piece it read, has then been
  // handled on the loop.
  vusk::test::waitUntil([&] { return pipeWorkersInFlight() == workersBefore; }, 10000);
  EXPECT_EQ(pipeWorkersInFlight(), workersBefore) << "the worker let go";
  EXPECT_EQ(errors, QStringList{QString::fromUtf8("已取消")});
  // A cancelled stream reports one error and no end, so a consumer gets a single closing callback.
  EXPECT_EQ(ends, 0);
  EXPECT_EQ(body.size(), seen);
  EXPECT_TRUE(stream.finished());
}

}  // namespace
}  // namespace vusk
