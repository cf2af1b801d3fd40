#include <gtest/gtest.h>

#include <QFile>
#include <fstream>

#include "fake_helper.h"
#include "foundation/started_task.h"
#include "helper_client/helper_client.h"
#include "helper_client/helper_http.h"
#include "platform/service_manager.h"
#include "qt_print.h"
#include "support/temp_root.h"

namespace vusk {
namespace {

using namespace std::chrono_literals;
using test::ScriptedPipeServer;
using test::SeenRequest;
using test::textReply;

const QString kDigest = QString(64, u'd');
const std::string kKey = std::string(64, 'a');

HttpResponse reply(int status, QByteArray body,
                   std::map<QByteArray, QList<QByteArray>> headers = {}) {
  HttpResponse r;
  r.status = status;
  r.body = std::move(body);
  r.headers = std::move(headers);
  return r;
}

TEST(RawHttp, RequestFraming) {
  HttpRequest post{"post", "/start", {}, {}};
  post.headers = {{"Host", "evil"},
                  {"CONNECTION", "keep-alive"},
                  {"content-length", "99"},
                  {"Transfer-Encoding", "chunked"},
                  {"x-a", "1\r\nx-injected: 1"},
                  {"x-b\n", "2"},
                  {"x-vusk-helper", "k"}};
  EXPECT_EQ(writeRawHttpRequest(post),
            "POST /start HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\nx-vusk-helper: k\r\n"
            "Content-Length: 0\r\n\r\n");
  HttpRequest get{"GET", "/ping", {}, {}};
  EXPECT_EQ(writeRawHttpRequest(get),
            "GET /ping HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n");
  HttpRequest body{"GET", "", {}, "abc"};
  EXPECT_TRUE(writeRawHttpRequest(body).endsWith("Content-Length: 3\r\n\r\nabc"));
  EXPECT_TRUE(writeRawHttpRequest(body).startsWith("GET / HTTP/1.1"));
}

TEST(RawHttp, TheSharedReadersReplyInTheHelpersTerms) {
  RawHttpResponse reply;
  reply.head.status = 200;
  reply.head.reason = QStringLiteral("OK");
  reply.head.headers[QStringLiteral("x-a")] = {QStringLiteral("1"), QStringLiteral("2")};
  reply.body = "ok";
  const HttpResponse ok = toHttpResponse(reply);
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.statusText, "OK");
  EXPECT_EQ(ok.body, "ok");
  // Repeated names keep every value, in order of arrival.
  EXPECT_EQ(ok.header("x-a"), "1,2");
  EXPECT_EQ(ok.header("x-a", "; "), "1; 2");
  EXPECT_EQ(ok.header("x-missing"), "");
}

TEST(HelperReplies, ForeignRejectAndDescription) {
  EXPECT_FALSE(
      isForeignHelperReply(reply(200, "x", {{"content-type", {"text/plain; charset=utf-8"}}})));
  EXPECT_FALSE(isForeignHelperReply(reply(200, "x")));
  EXPECT_TRUE(isForeignHelperReply(reply(200, "x", {{"server", {"nginx"}}})));
  EXPECT_TRUE(isForeignHelperReply(reply(200, "{}", {{"content-type", {"application/json"}}})));
  EXPECT_TRUE(isForeignHelperReply(reply(404, "not found")));
  EXPECT_FALSE(isForeignHelperReply(reply(403, "  ")));

  EXPECT_EQ(helperRejectReason(reply(403, "", {{"x-vusk-helper-reject", {" session0 "}}})),
            "session0");
  EXPECT_EQ(helperRejectReason(reply(403, "", {{"x-vusk-helper-reject", {"Bad-Word"}}})),
            std::nullopt);
  EXPECT_EQ(helperRejectReason(reply(403, "", {{"x-vusk-helper-reject", {QByteArray(33, 'a')}}})),
            std::nullopt);
  EXPECT_EQ(helperRejectReason(reply(401, "", {{"x-vusk-helper-reject", {"session0"}}})),
            std::nullopt);
  EXPECT_EQ(helperRejectReason(reply(403, "")), std::nullopt);

  const HttpResponse r = reply(502, "a \n\t b" + QByteArray(200, 'z'),
                               {{"server", {"x", "y"}}, {"content-length", {"205"}}});
  EXPECT_EQ(
      describeHelperResponse(r),
      "status=502 server=\"x,y\" via=\"\" content-type=\"\" content-length=\"205\" body=\"a b" +
          QString(117, u'z') + QStringLiteral("…\""));
}

TEST(HelperReplies, ScQueryAndLogs) {
  const QString sc = QStringLiteral(
      "SERVICE_NAME: svc\r\n        TYPE               : 10  WIN32_OWN_PROCESS\r\n"
      "        STATE              : 1  STOPPED\r\n        WIN32_EXIT_CODE    : 1077  (0x435)\r\n");
  EXPECT_EQ(parseScQueryOutput(sc), (ScQueryInfo{1, 1077}));
  EXPECT_EQ(parseScQueryOutput("[SC] EnumQueryServicesStatus:OpenService FAILED 1060:"),
            (ScQueryInfo{0, 0}));
  EXPECT_TRUE(hasServiceStateLine(sc));
  EXPECT_FALSE(hasServiceStateLine("STATE : running"));
  QStringList lines;
  for (int i = 1; i <= 31; ++i) lines << QStringLiteral("line %1").arg(i) << QString() << "  ";
  const QString last = lastHelperLogLines(lines.join(u'\n'));
  EXPECT_EQ(last.split(u'\n').size(), 30);
  EXPECT_TRUE(last.startsWith("line 2\n"));
  EXPECT_TRUE(last.endsWith("line 31"));
}

// The client against a scripted server on the helper's pipe name.
class HelperClientTest : public test::TempDirFixture {
 protected:
  void SetUp() override {
    loc = test::testHelperLocations(tempPath(), QStringLiteral("vusktestHelperService"));
    std::filesystem::create_directories(loc.appDataDirectory);
  }
  void writeKey(const std::string& text) { std::ofstream(loc.helperAuthFilePath()) << text; }
  std::unique_ptr<ScriptedPipeServer> serve(ScriptedPipeServer::Script script) {
    auto server =
        std::make_unique<ScriptedPipeServer>(loc.pipePath.toStdString(), std::move(script));
    EXPECT_TRUE(server->ok()) << server->error;
    return server;
  }
  HelperLocations loc;
  VirtualClock clock;
};

// A helper that follows the protocol, with one answer per route replaceable.
std::string goodHelper(const SeenRequest& r, const std::string& key, const QString& digest) {
  if (r.header("x-vusk-helper") != key) return textReply(403, "");
  if (r.target == "/ping") return textReply(200, digest.toStdString());
  if (r.target == "/auth") return textReply(200, "ok");
  if (r.target == "/version") return textReply(200, "14");
  return textReply(404, "");
}

TEST_F(HelperClientTest, HandshakeReasonTable) {
  struct Case {
    const char* name;
    std::function<std::string(const SeenRequest&)> script;  // none: no listener
    std::optional<QString> reason;
    bool passes;
  };
  const std::string digest = kDigest.toStdString();
  const Case cases[] = {
      {"pass", [&](const SeenRequest& r) { return goodHelper(r, kKey, kDigest); }, std::nullopt,
       true},
      {"foreign server header",
       [&](const SeenRequest&) {
         return textReply(200, digest, "text/plain", "Server: nginx\r\n");
       },
       "foreign_reply", false},
      {"foreign json", [&](const SeenRequest&) { return textReply(200, "{}", "application/json"); },
       "foreign_reply", false},
      {"peer refusal",
       [&](const SeenRequest&) {
         return textReply(403, "", "text/plain", "x-vusk-helper-reject: session0\r\n");
       },
       "peer_session0", false},
      {"user mismatch",
       [&](const SeenRequest&) {
         return textReply(403, "", "text/plain", "x-vusk-helper-reject: user_mismatch\r\n");
       },
       "peer_user_mismatch", false},
      {"gate refusal", [&](const SeenRequest&) { return textReply(403, ""); }, "http_403", false},
      {"server error", [&](const SeenRequest&) { return textReply(500, ""); }, "http_500", false},
      {"wrong digest", [&](const SeenRequest&) { return textReply(200, std::string(64, 'e')); },
       "token_mismatch", false},
      {"digest with line break", [&](const SeenRequest&) { return textReply(200, digest + "\n"); },
       "token_mismatch", false},
      {"auth refused",
       [&](const SeenRequest& r) {
         return r.target == "/auth" ? textReply(403, "") : goodHelper(r, kKey, kDigest);
       },
       "auth_403", false},
      {"wrong version",
       [&](const SeenRequest& r) {
         return r.target == "/version" ? textReply(200, "13") : goodHelper(r, kKey, kDigest);
       },
       "version_mismatch", false},
      {"not http", [&](const SeenRequest&) { return std::string("SSH-2.0-x\r\n\r\n"); },
       "no_listener", false},
      {"closes at once", [&](const SeenRequest&) { return std::string(); }, "no_listener", false},
      {"no listener", nullptr, "no_listener", false},
  };
  writeKey(" " + kKey + "\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ScriptedPipeServer> server;
    if (c.script) server = serve(c.script);
    HelperClient client(loc, clock, kDigest);
    EXPECT_EQ(test::awaitTask(client.probeHelper()), c.passes);
    EXPECT_EQ(client.lastHandshakeReason(), c.reason);
  }
}

TEST_F(HelperClientTest, EveryRequestCarriesTheKeyReadAnew) {
  auto server = serve([&](const SeenRequest& r) { return goodHelper(r, kKey, kDigest); });
  HelperClient client(loc, clock, kDigest);
  // No key file: the header goes out empty and the helper refuses.
  EXPECT_FALSE(test::awaitTask(client.probeHelper()));
  EXPECT_EQ(client.lastHandshakeReason(), "http_403");
  EXPECT_EQ(server->requests().at(0).header("x-vusk-helper"), "");
  writeKey(kKey + "\r\n");
  EXPECT_TRUE(test::awaitTask(client.probeHelper()));
  // The install's pending key wins, even when empty.
  client.setPendingInstallKey(QString());
  EXPECT_FALSE(test::awaitTask(client.probeHelper()));
  client.setPendingInstallKey(QString::fromStdString(kKey));
  EXPECT_TRUE(test::awaitTask(client.probeHelper()));
  const auto seen = server->requests();
  const SeenRequest& auth = seen.at(seen.size() - 2);
  EXPECT_EQ(auth.method, "POST");
  EXPECT_EQ(auth.header("content-length"), "0");
  EXPECT_EQ(auth.header("origin"), "\x01");
  EXPECT_EQ(auth.header("connection"), "close");
}

TEST_F(HelperClientTest, StartStopLogs) {
  std::string startReply = textReply(200, "");
  auto server = serve([&](const SeenRequest& r) {
    if (r.target == "/start") return startReply;
    if (r.target == "/stop") return textReply(200, "");
    if (r.target == "/logs") return textReply(200, "a\n\nb\n", "text/plain");
    return textReply(404, "");
  });
  writeKey(kKey);
  HelperClient client(loc, clock, kDigest);
  const QStringList args{"-d", "/home/x", "-f", "/home/x/running_config.yaml"};
  EXPECT_TRUE(test::awaitTask(client.requestHelperStart(args, false)));
  EXPECT_EQ(client.lastStartError(), "");
  const SeenRequest start = server->requests().back();
  EXPECT_EQ(start.header("content-type"), "application/json");
  const QString exe = QString::fromStdString((loc.clientDirectory / "VuskCore").string());
  EXPECT_EQ(QString::fromStdString(start.body),
            "{\"arg\":\"\",\"args\":[\"-d\",\"/home/x\",\"-f\",\"/home/x/"
            "running_config.yaml\"],\"path\":\"" +
                exe + "\"}");
  EXPECT_TRUE(test::awaitTask(client.requestHelperStart(args, true)));
  EXPECT_NE(server->requests().back().body.find("\"confine\":true"), std::string::npos);

  startReply = textReply(200, "invalid args: " + std::string(400, 'x'));
  EXPECT_FALSE(test::awaitTask(client.requestHelperStart(args, false)));
  EXPECT_EQ(client.lastStartError().size(), 300);
  EXPECT_TRUE(client.lastStartError().startsWith("invalid args: "));
  startReply = textReply(202, "later");
  EXPECT_FALSE(test::awaitTask(client.requestHelperStart(args, false)));
  EXPECT_EQ(client.lastStartError(), "HTTP 202: later");
  startReply = textReply(400, "");
  EXPECT_FALSE(test::awaitTask(client.requestHelperStart(args, false)));
  EXPECT_FALSE(client.lastStartError().isEmpty());

  EXPECT_TRUE(test::awaitTask(client.stopHelperCore()));
  EXPECT_EQ(test::awaitTask(client.fetchHelperLogs()), "a\nb");
}

TEST_F(HelperClientTest, StartTimeoutAndFailuresNeverThrow) {
  // A server that takes the request and never answers.
  std::atomic<bool> release{false};
  auto server = serve([&](const SeenRequest&) {
    while (!release) std::this_thread::sleep_for(1ms);
    return std::string();
  });
  writeKey(kKey);
  HelperClient client(loc, clock, kDigest);
  auto task = client.requestHelperStart({"-d", "/h", "-f", "/h/c.yaml"}, false);
  // Let the request reach the server, then run the 10 s limit out on the virtual clock.
  for (int i = 0; i < 2000 && server->requests().empty(); ++i) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(server->requests().size(), 1u);
  clock.advance(10s);
  EXPECT_FALSE(test::awaitTask(std::move(task)));
  EXPECT_EQ(client.lastStartError(), "timeout");
  release = true;
  server.reset();
  EXPECT_FALSE(test::awaitTask(client.stopHelperCore()));
  EXPECT_EQ(test::awaitTask(client.fetchHelperLogs()), "");
  EXPECT_FALSE(test::awaitTask(client.requestHelperStart({}, false)));
  EXPECT_EQ(client.lastStartError(), "pipe_open_not_found");
}

TEST_F(HelperClientTest, PresenceFromTheServiceTable) {
  HelperClient client(loc, clock, kDigest);
  EXPECT_EQ(test::awaitTask(client.queryHelperPresence()), WindowsHelperServiceStatus::none);
  platform::ServiceManager sm;
  ASSERT_TRUE(sm.createService(
      {loc.serviceName.toStdString(), "x", "/bin/true", platform::service::kDemandStart}));
  EXPECT_EQ(test::awaitTask(client.queryHelperPresence()), WindowsHelperServiceStatus::presence);
  auto server = serve([&](const SeenRequest& r) { return goodHelper(r, kKey, kDigest); });
  writeKey(kKey);
  EXPECT_EQ(test::awaitTask(client.queryHelperPresence()), WindowsHelperServiceStatus::running);
  EXPECT_TRUE(test::awaitTask(client.isHelperRunning()));
}

TEST_F(HelperClientTest, CancelEndsTheRequest) {
  std::atomic<bool> release{false};
  auto server = serve([&](const SeenRequest&) {
    while (!release) std::this_thread::sleep_for(1ms);
    return textReply(200, "late");
  });
  PipeHttpClient pipe(loc.pipePath.toStdString(), clock);
  auto cancel = std::make_shared<CancelSignal>();
  auto task = [&]() -> QCoro::Task<QString> {
    try {
      // Arguments built outside the co_await (GCC 12 destroys temporaries inside it twice).
      HttpRequest request{"GET", "/ping", {}, {}};
      PipeRequestOptions options{std::nullopt, cancel};
      auto exchange = pipe.fetch(std::move(request), std::move(options));
      co_await std::move(exchange);
    } catch (const ControllerError& e) {
      co_return e.kindName();
    }
    co_return QStringLiteral("answered");
  }();
  for (int i = 0; i < 2000 && server->requests().empty(); ++i) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(1ms);
  }
  cancel->cancel();
  EXPECT_EQ(test::awaitTask(std::move(task)), "cancel");
  release = true;
}

// The client going ends its requests there and then: the helper never answers and the event
// loop does not turn again, yet every caller has its failure and nothing is left suspended.
TEST_F(HelperClientTest, RequestsEndWhenTheirClientGoes) {
  std::atomic<bool> release{false};
  auto server = serve([&](const SeenRequest&) {
    while (!release) std::this_thread::sleep_for(1ms);
    return textReply(200, "late");
  });
  writeKey(kKey);
  auto client = std::make_unique<HelperClient>(loc, clock, kDigest);
  const StartedPtr<bool> running = startTask<bool>(client->isHelperRunning());
  const StartedPtr<bool> starting = startTask<bool>(client->requestHelperStart({}, false));
  for (int i = 0; i < 2000 && server->requests().empty(); ++i) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_FALSE(server->requests().empty());
  // Two callers wait on the silent helper, a third has only just asked.
  const StartedPtr<bool> unanswered = startTask<bool>(client->stopHelperCore());
  client.reset();
  ASSERT_TRUE(running->done);
  EXPECT_EQ(running->value, std::optional<bool>(false));
  ASSERT_TRUE(starting->done);
  EXPECT_EQ(starting->value, std::optional<bool>(false));
  ASSERT_TRUE(unanswered->done);
  EXPECT_EQ(unanswered->value, std::optional<bool>(false));
  release = true;
  // The workers' late reports find nobody.
  server.reset();
  for (int i = 0; i < 2000 && PipeHttpClient::requestsInFlight() > 0; ++i) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(PipeHttpClient::requestsInFlight(), 0);
}

TEST_F(HelperClientTest, AnEndedPipeClientCancelsANewRequestAtOnce) {
  PipeHttpClient pipe(loc.pipePath.toStdString(), clock);
  pipe.endPending();
  const int before = PipeHttpClient::requestsInFlight();
  HttpRequest request{"GET", "/ping", {}, {}};
  auto fetching = [](PipeHttpClient& p, HttpRequest r) -> QCoro::Task<QString> {
    try {
      auto exchange = p.fetch(std::move(r));
      co_await std::move(exchange);
    } catch (const ControllerError& e) {
      co_return e.kindName();
    }
    co_return QStringLiteral("answered");
  }(pipe, std::move(request));
  EXPECT_EQ(PipeHttpClient::requestsInFlight(), before);
  EXPECT_EQ(test::awaitTask(std::move(fetching)), "cancel");
}

}  // namespace
}  // namespace vusk
