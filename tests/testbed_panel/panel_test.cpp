// The stand-in panel seen from a Qt client: sign-in in both flavours, account reads, the
// subscription download, the request log, auth checks, fault switches, TLS names and bad input.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimeZone>

#include "qt_http.h"
#include "testbed/http/cipher.h"
#include "testbed/panel/panel_server.h"

namespace vusk::testbed {
namespace {

using test::get;
using test::HttpResult;
using test::makeRequest;
using test::postJson;
using test::postRaw;

constexpr char kEmail[] = "alice@vusk.test";
constexpr char kPassword[] = "correct-horse-9";

// Runs each test once per flavour against a panel of its own that knows one seeded user. Tests
// reach it in two ways: through HTTP with nam and api(), as a client would, and directly through
// the panel object to set faults or read the store.
class PanelTest : public ::testing::TestWithParam<Flavour> {
 protected:
  void SetUp() override {
    PanelOptions opts;
    opts.flavour = GetParam();
    // The subscription test opens the payload by hand with this same text; change both together.
    opts.xorKey = "shared-key-123";
    panel = std::make_unique<PanelServer>(opts);
    http = panel->addHttp("http");
    UserSeed seed;
    seed.email = kEmail;
    seed.password = kPassword;
    // These numbers come back as literals in the usage header check: 10737418240 is 10 GiB in
    // bytes and 1893456000 is the start of 2030 in UTC, as Unix seconds.
    seed.upload = 1024;
    seed.download = 2048;
    seed.transferEnable = 10737418240;
    seed.expiredAt = 1893456000;
    seed.subscriptionName = "Alice Plan";
    panel->addUser(seed);
  }

  // The path starts with a slash and may carry a query. The request log is asked for the same
  // paths without the /api/v1 prefix.
  std::string api(const std::string& path) const { return http.baseUrl() + "/api/v1" + path; }

  // Returns auth_data exactly as the panel sent it: with a "Bearer " prefix for XBoard, as a bare
  // token for V2Board. Either form goes into the Authorization header unchanged. A failed sign-in
  // records a failure and returns an empty string; ASSERT can't be used here, since it needs a
  // void function.
  std::string signIn() {
    HttpResult r = postJson(nam, makeRequest(api("/passport/auth/login")),
                            {{"email", kEmail}, {"password", kPassword}});
    EXPECT_EQ(r.status, 200) << r.body.toStdString();
    return r.json().value("data").toObject().value("auth_data").toString().toStdString();
  }

  // Built in SetUp(), because the flavour comes from GetParam(). Members are destroyed in reverse
  // order, so the network manager with its open connections goes before the server.
  std::unique_ptr<PanelServer> panel;
  ListenerInfo http;
  QNetworkAccessManager nam;
};

// The printed flavour becomes part of the test name, so toString() must give unique names made of
// letters, digits or underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Flavours, PanelTest, ::testing::Values(Flavour::XBoard, Flavour::V2Board),
                         [](const auto& info) { return std::string(toString(info.param)); });

// The acceptance road: sign in, user info, subscription record, subscription download with the
// usage header; the log shows Authorization only where the client must send it.
TEST_P(PanelTest, SignInReadAccountAndDownloadSubscription) {
  HttpResult config = get(nam, makeRequest(api("/guest/comm/config")));
  ASSERT_EQ(config.status, 200);
  EXPECT_TRUE(config.json().value("data").isObject());

  HttpResult login = postJson(nam, makeRequest(api("/passport/auth/login")),
                              {{"email", kEmail}, {"password", kPassword}});
  ASSERT_EQ(login.status, 200) << login.body.toStdString();
  QJsonObject envelope = login.json();
  QJsonObject data = envelope.value("data").toObject();
  QString auth = data.value("auth_data").toString();
  EXPECT_FALSE(data.value("token").toString().isEmpty());
  // The flavours differ in envelope and token: XBoard adds "status" and prefixes the token,
  // V2Board sends neither a status nor a success field and uses a token of three parts separated
  // by dots.
  if (GetParam() == Flavour::XBoard) {
    EXPECT_EQ(envelope.value("status").toString(), "success");
    EXPECT_TRUE(auth.startsWith("Bearer "));
  } else {
    EXPECT_FALSE(envelope.contains("status"));
    EXPECT_FALSE(envelope.contains("success"));
    // A three-part token whose middle part carries the session id.
    QStringList parts = auth.split('.');
    // Guards the access to parts[1]. A middle part that doesn't decode gives an empty object,
    // which then fails the session check.
    ASSERT_EQ(parts.size(), 3);
    QJsonObject payload =
        QJsonDocument::fromJson(
            QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding))
            .object();
    EXPECT_FALSE(payload.value("session").toString().isEmpty());
  }

  HttpResult info = get(nam, makeRequest(api("/user/info"), auth.toStdString()));
  ASSERT_EQ(info.status, 200);
  EXPECT_EQ(info.json().value("data").toObject().value("email").toString(), kEmail);

  HttpResult sub = get(nam, makeRequest(api("/user/getSubscribe"), auth.toStdString()));
  ASSERT_EQ(sub.status, 200);
  QJsonObject subData = sub.json().value("data").toObject();
  EXPECT_EQ(subData.value("u").toInteger(), 1024);
  EXPECT_EQ(subData.value("d").toInteger(), 2048);
  QString subscribeUrl = subData.value("subscribe_url").toString();
  // No Host override is sent here, so the link has to point back at the listener the client used.
  // It already has a query with the token, which is why the flag is appended with "&" below.
  ASSERT_TRUE(subscribeUrl.startsWith(QString::fromStdString(http.baseUrl())))
      << subscribeUrl.toStdString();
  EXPECT_TRUE(subscribeUrl.contains(QString::fromStdString(panel->subscriptionToken(kEmail))));

  // The download is a separate client: no Authorization, "flag" added by the client.
  HttpResult yaml = get(nam, makeRequest(subscribeUrl.toStdString() + "&flag=meta"));
  ASSERT_EQ(yaml.status, 200);
  EXPECT_TRUE(yaml.body.contains("proxies:"));
  // Built from the seed: u and d are the upload and download counters, followed by the limit and
  // the expiry time. The file name in the next header is the seed's subscriptionName.
  EXPECT_EQ(yaml.header("subscription-userinfo"),
            "upload=1024; download=2048; total=10737418240; expire=1893456000");
  EXPECT_EQ(yaml.header("content-disposition"), "attachment; filename=\"Alice Plan\"");

  auto& log = panel->log();
  // Looks at the latest entry for a path. A path without an entry returns false but also records a
  // failure, so the EXPECT_FALSE checks below can't pass just because a request was not logged.
  auto hasAuth = [&](const std::string& path) {
    auto e = log.last(path);
    EXPECT_TRUE(e.has_value()) << path;
    return e && e->hasHeader("authorization");
  };
  EXPECT_FALSE(hasAuth("/guest/comm/config"));
  EXPECT_FALSE(hasAuth("/passport/auth/login"));
  EXPECT_TRUE(hasAuth("/user/info"));
  EXPECT_TRUE(hasAuth("/user/getSubscribe"));
  EXPECT_FALSE(hasAuth("/client/subscribe"));
  EXPECT_EQ(log.last("/client/subscribe")->queryValue("flag"), "meta");
  EXPECT_EQ(log.last("/user/info")->header("authorization"), auth.toStdString());
}

TEST_P(PanelTest, RejectsMissingWrongAndRevokedTokens) {
  // V2Board answers 403 where XBoard answers 401; a client has to treat both as a lost session.
  const int expected = GetParam() == Flavour::V2Board ? 403 : 401;
  HttpResult none = get(nam, makeRequest(api("/user/info")));
  EXPECT_EQ(none.status, expected);
  EXPECT_FALSE(none.json().value("message").toString().isEmpty());
  HttpResult wrong = get(nam, makeRequest(api("/user/info"), "Bearer 9|not-a-session"));
  EXPECT_EQ(wrong.status, expected);

  std::string auth = signIn();
  // The stored value is accepted with or without a (differently cased) "Bearer " prefix.
  std::string bare = auth.rfind("Bearer ", 0) == 0 ? auth.substr(7) : auth;
  // Works for both flavours: a token that came with the prefix loses it first, then both get a
  // lower-case one, so the scheme name has to be matched without regard to case.
  EXPECT_EQ(get(nam, makeRequest(api("/user/info"), "bearer " + bare)).status, 200);
  // The token worked one line earlier and the password hasn't changed, so the refusal that follows
  // comes from the revoked session alone.
  panel->revokeSessions(kEmail);
  EXPECT_EQ(get(nam, makeRequest(api("/user/info"), auth)).status, expected);
}

TEST_P(PanelTest, WrongPasswordAndBadBodiesGiveJson400) {
  HttpResult bad = postJson(nam, makeRequest(api("/passport/auth/login")),
                            {{"email", kEmail}, {"password", "nope"}});
  EXPECT_EQ(bad.status, 400);
  EXPECT_FALSE(bad.json().value("message").toString().isEmpty());

  // The bodies go from broken syntax through valid JSON of the wrong shape to bytes that aren't
  // text. The last one starts with a zero byte, so its length of 4 is given explicitly.
  struct Case {
    const char* name;
    QByteArray body;
  };
  const Case cases[] = {
      {"truncated JSON", R"({"email": "a@b.c", "password")"},
      {"JSON list", R"(["a", "b"])"},
      {"missing field", R"({"email": "a@b.c"})"},
      {"object as email", R"({"email": {"x": 1}, "password": "p"})"},
      {"binary", QByteArray("\x00\xff\xfe{", 4)},
  };
  for (const auto& c : cases) {
    HttpResult r = postRaw(nam, makeRequest(api("/passport/auth/login")), c.body);
    EXPECT_EQ(r.status, 400) << c.name;
    EXPECT_TRUE(r.json().contains("message")) << c.name << ": " << r.body.toStdString();
  }
  // Bad query values on an authenticated path.
  std::string auth = signIn();
  // The session is valid, so the 400 is about "current=abc" and not about the sign-in.
  HttpResult q = get(nam, makeRequest(api("/user/invite/details?current=abc&page_size=10"), auth));
  EXPECT_EQ(q.status, 400);
  // Still serving normally afterwards.
  EXPECT_EQ(get(nam, makeRequest(api("/user/info"), auth)).status, 200);
}

TEST_P(PanelTest, MalformedHttpGetsJson400AndServerGoesOn) {
  // A bare socket is used because Qt's network manager would not send a line that isn't HTTP.
  QTcpSocket sock;
  sock.connectToHost(QString::fromStdString(http.host), static_cast<quint16>(http.port));
  ASSERT_TRUE(sock.waitForConnected(5000));
  sock.write("THIS IS NOT HTTP\r\n\r\n");
  ASSERT_TRUE(sock.waitForReadyRead(5000));
  // The answer may come in several pieces; reading goes on until nothing arrives for 500 ms or the
  // connection closes. Checking after the first piece could miss the body.
  QByteArray answer = sock.readAll();
  while (sock.waitForReadyRead(500)) answer += sock.readAll();
  EXPECT_TRUE(answer.startsWith("HTTP/1.1 400")) << answer.toStdString();
  EXPECT_TRUE(answer.contains("\"message\"")) << answer.toStdString();
  EXPECT_EQ(get(nam, makeRequest(api("/guest/comm/config"))).status, 200);
}

TEST_P(PanelTest, EveryAnswerCarriesDateAndOffsetShiftsIt) {
  // No session is sent, so the three paths cover a normal answer and two refusals. A client that
  // measures clock skew needs the header on both.
  for (const char* path : {"/guest/comm/config", "/user/info", "/no/such/path"}) {
    HttpResult r = get(nam, makeRequest(api(path)));
    EXPECT_FALSE(r.header("date").isEmpty()) << path;
  }
  // An answer replaced by a fault has to carry the header as well.
  panel->setFault("/guest/comm/config", Fault::html(502));
  EXPECT_FALSE(get(nam, makeRequest(api("/guest/comm/config"))).header("date").isEmpty());
  panel->clearFaults();

  // Moves the panel's clock two hours back. The skew is counted from server time to local time, so
  // it comes out as plus 7200 seconds; the 120 seconds of tolerance cover the request itself and
  // the whole-second header.
  panel->setDateOffset(std::chrono::seconds(-7200));
  HttpResult r = get(nam, makeRequest(api("/guest/comm/config")));
  QDateTime server = QDateTime::fromString(QString::fromLatin1(r.header("date")),
                                           "ddd, dd MMM yyyy HH:mm:ss 'GMT'");
  // The quoted GMT in the format is matched as plain text, so the parsed value counts as local
  // time. This call relabels it as UTC without shifting the clock; leaving it out would add the
  // machine's zone offset to the skew.
  server.setTimeZone(QTimeZone::utc());
  ASSERT_TRUE(server.isValid()) << r.header("date").toStdString();
  qint64 skew = server.secsTo(QDateTime::currentDateTimeUtc());
  EXPECT_NEAR(static_cast<double>(skew), 7200.0, 120.0);
}

// Fault switches per path: each replaces the answer of that path only.
TEST_P(PanelTest, FaultSwitchesShapeTheAnswer) {
  // The session is opened before any fault is set, so the answers below differ from the normal
  // ones because of the fault and nothing else.
  std::string auth = signIn();
  struct Case {
    const char* name;
    Fault fault;
    int status;
    const char* contentType;
    const char* bodyStart;
  };
  // Status and body kind vary independently, since a client can't rely on either alone: a 403
  // comes as JSON and as HTML, a 429 with and without a message, and HTML or plain text can arrive
  // with status 200.
  const Case cases[] = {
      {"401 json", Fault::json(401, "expired"), 401, "application/json",
       "{\"message\":\"expired\""},
      {"403 json", Fault::json(403, "forbidden"), 403, "application/json", "{\"message\""},
      {"403 html", Fault::html(403), 403, "text/html", "<!DOCTYPE html>"},
      {"429 message", Fault::json(429, "too frequent"), 429, "application/json", "{\"message\""},
      {"429 bare", Fault::emptyJson(429), 429, "application/json", "{}"},
      {"502 html", Fault::html(502), 502, "text/html", "<!DOCTYPE html>"},
      {"500 json", Fault::json(500, "boom"), 500, "application/json", "{\"message\""},
      {"html at 200", Fault::html(200), 200, "text/html", "<!DOCTYPE html>"},
      {"non-json", Fault::text(200, "ok but not json"), 200, "text/plain", "ok but not json"},
  };
  for (const auto& c : cases) {
    // setFault() replaces what was set for the path, so the loop needs no clearing between cases.
    // addFault() in the next test queues instead.
    panel->setFault("/user/info", c.fault);
    HttpResult r = get(nam, makeRequest(api("/user/info"), auth));
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_TRUE(r.header("content-type").startsWith(c.contentType)) << c.name;
    EXPECT_TRUE(r.body.startsWith(c.bodyStart)) << c.name << ": " << r.body.toStdString();
    // Other paths are untouched.
    EXPECT_EQ(get(nam, makeRequest(api("/user/getSubscribe"), auth)).status, 200) << c.name;
  }
  panel->setFault("/user/info", Fault::longText(5000));
  HttpResult longText = get(nam, makeRequest(api("/user/info"), auth));
  EXPECT_EQ(longText.body.size(), 5000);
  // The text must not look like the start of a JSON object, so that a client has to cope with a
  // long answer that isn't JSON.
  EXPECT_NE(longText.body.front(), '{');

  // A one-shot fault applies to the next request only.
  panel->setFault("/user/info", Fault::json(503, "busy").once());
  // The first read uses the fault up and gets 503; the second gets the normal answer without any
  // clearing.
  EXPECT_EQ(get(nam, makeRequest(api("/user/info"), auth)).status, 503);
  EXPECT_EQ(get(nam, makeRequest(api("/user/info"), auth)).status, 200);
  // "*" hits every path; clearing restores them.
  panel->setFault("*", Fault::json(500, "all down"));
  EXPECT_EQ(get(nam, makeRequest(api("/guest/comm/config"))).status, 500);
  panel->clearFaults();
  EXPECT_EQ(get(nam, makeRequest(api("/guest/comm/config"))).status, 200);
}

// Faults queued on one route apply in turn; the same switches are reachable over HTTP (what a
// ./run.sh user has), where a bad description is refused and never applies.
TEST_P(PanelTest, QueuedFaultsApplyInTurnAndTheControlRouteSetsThem) {
  std::string auth = signIn();
  // Two one-shot faults on one path form a queue: the first request gets the 500, the second a 200
  // whose body is broken JSON, and the third finds the queue empty and gets real data.
  panel->addFault("/user/info", Fault::json(500, "boom").once());
  panel->addFault("/user/info", Fault::malformedJson().once());
  HttpResult first = get(nam, makeRequest(api("/user/info"), auth));
  EXPECT_EQ(first.status, 500);
  HttpResult second = get(nam, makeRequest(api("/user/info"), auth));
  EXPECT_EQ(second.status, 200);
  // The broken body keeps status 200 and the JSON content type, so neither gives it away; only
  // parsing does.
  EXPECT_TRUE(second.header("content-type").startsWith("application/json"));
  QJsonParseError parse{};
  QJsonDocument::fromJson(second.body, &parse);
  EXPECT_NE(parse.error, QJsonParseError::NoError) << second.body.toStdString();
  HttpResult third = get(nam, makeRequest(api("/user/info"), auth));
  EXPECT_EQ(third.status, 200);
  EXPECT_TRUE(third.json().contains("data"));

  // The control route hangs directly off the listener's base URL and not under /api/v1, so api()
  // can't be used for it.
  const std::string control = http.baseUrl() + kFaultControlPath;
  struct Case {
    const char* name;
    QJsonObject fault;
    int status;  // 0: the connection is dropped
  };
  // "times" limits how often a fault applies. The dropped case leaves it out and stays active, so
  // the loop has to clear it by hand.
  const Case cases[] = {
      {"status", {{"path", "/user/info"}, {"status", 503}, {"times", 1}}, 503},
      {"malformed", {{"path", "/user/info"}, {"malformed", true}, {"times", 1}}, 200},
      // Until cleared: the client's own retry of a dropped request is dropped as well.
      {"dropped", {{"path", "/user/info"}, {"drop", true}}, 0},
      {"slow, then normal", {{"path", "/user/info"}, {"delayMs", 30}, {"times", 1}}, 200},
  };
  for (const Case& c : cases) {
    HttpResult set = postJson(nam, makeRequest(control), c.fault);
    ASSERT_EQ(set.status, 200) << c.name << ": " << set.body.toStdString();
    // Each round sets a fault over HTTP, meets it once, then expects a normal answer. A fault that
    // outlived its count would fail its own round and not confuse the next one.
    HttpResult r = get(nam, makeRequest(api("/user/info"), auth));
    EXPECT_EQ(r.status, c.status) << c.name;
    if (c.status == 0) panel->clearFault("/user/info");
    EXPECT_EQ(get(nam, makeRequest(api("/user/info"), auth)).status, 200) << c.name;
  }
  // Faults never reach the control route itself; DELETE clears, GET lists.
  ASSERT_EQ(postJson(nam, makeRequest(control), {{"path", "*"}, {"status", 500}}).status, 200);
  // With "*" active a normal path answers 500, yet the control route still lists and clears. If
  // the wildcard covered it too, a user could not get out of this state over HTTP.
  EXPECT_EQ(get(nam, makeRequest(api("/guest/comm/config"))).status, 500);
  HttpResult listed = get(nam, makeRequest(control));
  EXPECT_EQ(listed.status, 200);
  EXPECT_TRUE(listed.body.contains("\"path\":\"*\"")) << listed.body.toStdString();
  HttpResult cleared =
      test::awaitTask(test::sendTask(&nam, makeRequest(control), "DELETE", QByteArray()));
  EXPECT_EQ(cleared.status, 200);
  EXPECT_EQ(get(nam, makeRequest(api("/guest/comm/config"))).status, 200);
  // The descriptions lack a path, give a status that isn't an HTTP one, give a delay as text, or
  // aren't JSON. Two of them name /user/info, so the normal read after the loop shows that a
  // refused description left no fault behind.
  for (const QByteArray& bad :
       {QByteArray("{\"status\": 500}"), QByteArray("{\"path\": \"/user/info\", \"status\": 7}"),
        QByteArray("{\"path\": \"/user/info\", \"delayMs\": \"soon\"}"), QByteArray("{oops")}) {
    EXPECT_EQ(postRaw(nam, makeRequest(control), bad).status, 400) << bad.toStdString();
  }
  EXPECT_EQ(get(nam, makeRequest(api("/user/info"), auth)).status, 200);
}

TEST_P(PanelTest, ResetFaultCutsTheConnectionWithoutAnswer) {
  panel->setFault("/guest/comm/config", Fault::connectionReset());
  HttpResult r = get(nam, makeRequest(api("/guest/comm/config")));
  // Status 0 means that no HTTP answer arrived, so a caller has to look at the network error
  // instead.
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.error, QNetworkReply::NoError);
  auto entry = panel->log().last("/guest/comm/config");
  ASSERT_TRUE(entry);
  // The request was received and logged even though nothing was sent back; the log marks this with
  // status 0 as well.
  EXPECT_EQ(entry->status, 0);
  panel->clearFaults();
  EXPECT_EQ(get(nam, makeRequest(api("/guest/comm/config"))).status, 200);
}

TEST_P(PanelTest, DelayFaultOutlastsAClientLimit) {
  panel->setFault("/guest/comm/config", Fault::delayed(std::chrono::seconds(3)));
  QNetworkRequest req = makeRequest(api("/guest/comm/config"));
  // The client gives up after 300 ms, well inside the 3 second delay. Qt reports an expired
  // transfer timeout as a cancelled operation and not as a timeout error.
  req.setTransferTimeout(300);
  HttpResult r = get(nam, req);
  EXPECT_EQ(r.error, QNetworkReply::OperationCanceledError) << r.errorText.toStdString();
  // A delay-only fault answers normally once the delay is over.
  panel->setFault("/guest/comm/config", Fault::delayed(std::chrono::milliseconds(50)));
  EXPECT_EQ(get(nam, makeRequest(api("/guest/comm/config"))).status, 200);
}

TEST_P(PanelTest, EncipheredSubscriptionOpensWithTheSharedKey) {
  std::string token = panel->subscriptionToken(kEmail);
  // Fills the token into a path template; 7 is the length of "{token}". The template is taken by
  // value because it is changed in place, and one without the placeholder would make replace()
  // throw.
  auto endpoint = [&](std::string tmpl) {
    tmpl.replace(tmpl.find("{token}"), 7, token);
    return http.baseUrl() + tmpl + "?flag=vusk";
  };
  const std::string expected = PanelServer::demoSubscriptionYaml();
  HttpResult enc = get(nam, makeRequest(endpoint(panel->encryptedSubscriptionPath())));
  ASSERT_EQ(enc.status, 200);
  EXPECT_FALSE(enc.header("subscription-userinfo").isEmpty());
  // Opened here independently: Base64 -> XOR with the key -> Base64 -> text.
  QByteArray outer = QByteArray::fromBase64(enc.json().value("data").toString().toLatin1());
  QByteArray key = "shared-key-123";
  // The key repeats along the data: it has 14 bytes, so byte 14 is combined with key[0] again. XOR
  // undoes itself, so the same step serves for enciphering and opening.
  for (qsizetype i = 0; i < outer.size(); ++i)
    outer[i] = static_cast<char>(outer[i] ^ key[i % key.size()]);
  EXPECT_EQ(QByteArray::fromBase64(outer).toStdString(), expected);

  HttpResult plain = get(nam, makeRequest(endpoint(panel->plainSubscriptionPath())));
  EXPECT_EQ(plain.json().value("data").toString().toStdString(), expected);

  // Switches the answer from a JSON envelope with "data" to the bare enciphered text, so the body
  // itself is compared from here on.
  panel->setEncryptedAnswerAsJson(false);
  HttpResult raw = get(nam, makeRequest(endpoint(panel->encryptedSubscriptionPath())));
  // Comparing with a fresh encipherment works because the same text and key give the same output.
  EXPECT_EQ(raw.body.toStdString(), encipherSubscription(expected, "shared-key-123"));
  EXPECT_EQ(decipherSubscription(raw.body.toStdString(), "shared-key-123"), expected);

  // Unknown token: no payload.
  HttpResult unknown = get(nam, makeRequest(http.baseUrl() + "/api/v1/vusk/subscribe-encrypt/zzz"));
  EXPECT_EQ(unknown.status, 404);
  // The section for the remote configuration points at these endpoints.
  auto section = panel->remoteSubscriptionSection(http.baseUrl());
  // The path is given as the template, with the token placeholder still in it; the reader of the
  // configuration has to fill it in.
  EXPECT_EQ(section["urls"][0]["endpoints"]["v2"]["path"], panel->encryptedSubscriptionPath());
  EXPECT_EQ(section["urls"][0]["endpoints"]["v2"]["isEncrypt"], true);
}

// The order reads along its script; the first read that shows it completed puts the account
// on the order's plan.
TEST_P(PanelTest, OrderStatusFollowsItsScript) {
  std::string auth = signIn();
  // Copies an existing plan and changes its id and name, so the new one has the other fields a
  // plan needs.
  nlohmann::json premium = panel->plans().at(0);
  premium["id"] = 2;
  premium["name"] = "Premium";
  panel->addPlan(premium);
  // The pairs are a status and the number of reads that show it; a count of 0 on the last pair
  // holds it for good. So {0, 1}, {1, 2}, {3, 0} reads as 0, 1, 1, 3, 3. It is set before the
  // order is saved.
  panel->setDefaultOrderStatusScript({{0, 1}, {1, 2}, {3, 0}});
  HttpResult save =
      postJson(nam, makeRequest(api("/user/order/save"), auth),
               {{"plan_id", 2}, {"period", "month_price"}, {"coupon_code", QJsonValue()}});
  ASSERT_EQ(save.status, 200) << save.body.toStdString();
  QString tradeNo = save.json().value("data").toString();
  ASSERT_FALSE(tradeNo.isEmpty());
  std::vector<int> seen;
  std::vector<int> plans;
  for (int i = 0; i < 5; ++i) {
    HttpResult d =
        get(nam, makeRequest(api("/user/order/detail?trade_no=" + tradeNo.toStdString()), auth));
    ASSERT_EQ(d.status, 200);
    seen.push_back(d.json().value("data").toObject().value("status").toInt());
    // Read straight after the detail request in the same round, so both lists line up: the plan
    // changes from 1 to 2 at index 3, the read that first shows status 3, and stays there on the
    // next read.
    plans.push_back(panel->userSeed(kEmail).planId);
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 1, 3, 3}));
  EXPECT_EQ(plans, (std::vector<int>{1, 1, 1, 2, 2}));

  HttpResult checkout = postJson(nam, makeRequest(api("/user/order/checkout"), auth),
                                 {{"trade_no", tradeNo}, {"method", 1}});
  ASSERT_EQ(checkout.status, 200) << checkout.body.toStdString();
  QJsonObject body = checkout.json();
  // The same checkout answer is wrapped differently: V2Board has "type" and "data" at the top
  // level, XBoard puts both inside its "data" object.
  if (GetParam() == Flavour::V2Board) {
    EXPECT_EQ(body.value("type").toInt(), 1);
    EXPECT_TRUE(body.value("data").toString().contains(tradeNo));
  } else {
    EXPECT_EQ(body.value("data").toObject().value("type").toInt(), 1);
  }
}

TEST_P(PanelTest, MethodsPaidAtOnceOrWithAnAppLinkAnswerTheirCheckout) {
  std::string auth = signIn();
  // The two methods are told apart by their ids 7 and 8, which the loop below sends as "method".
  panel->addPaymentMethod(PanelServer::methodPaidAtOnce(7, "Balance"));
  panel->addPaymentMethod(PanelServer::methodWithAppLink(8, "Wallet", "alipays://pay?x=1"));
  const bool v2 = GetParam() == Flavour::V2Board;
  // Reads the status from the panel's store, not over HTTP. An order that isn't found gives -1,
  // which matches none of the expected values.
  auto statusOf = [&](const QString& tradeNo) {
    for (const auto& o : panel->orders(kEmail))
      if (o.value("trade_no", std::string()) == tradeNo.toStdString()) return o.value("status", -1);
    return -1;
  };
  for (int method : {7, 8}) {
    HttpResult save =
        postJson(nam, makeRequest(api("/user/order/save"), auth),
                 {{"plan_id", 1}, {"period", "month_price"}, {"coupon_code", QJsonValue()}});
    ASSERT_EQ(save.status, 200) << save.body.toStdString();
    const QString tradeNo = save.json().value("data").toString();
    HttpResult checkout = postJson(nam, makeRequest(api("/user/order/checkout"), auth),
                                   {{"trade_no", tradeNo}, {"method", method}});
    ASSERT_EQ(checkout.status, 200) << checkout.body.toStdString();
    // Takes the flavour's wrapping off once, so that the checks below are the same for both.
    const QJsonObject answer = v2 ? checkout.json() : checkout.json().value("data").toObject();
    // Type -1 with data true means there is nothing left to open: the order is already at 3, the
    // completed status. Type 1 hands the client a link, and the order stays at 0 since nobody has
    // paid.
    if (method == 7) {
      EXPECT_EQ(answer.value("type").toInt(), -1);
      EXPECT_EQ(answer.value("data").toBool(), true);
      EXPECT_EQ(statusOf(tradeNo), 3) << "paid at once";
    } else {
      EXPECT_EQ(answer.value("type").toInt(), 1);
      EXPECT_EQ(answer.value("data").toString(), QStringLiteral("alipays://pay?x=1"));
      EXPECT_EQ(statusOf(tradeNo), 0);
    }
  }
  // The answer itself is not listed with the methods.
  HttpResult list = get(nam, makeRequest(api("/user/order/getPaymentMethod"), auth));
  // The methods added above carry their prepared checkout answer inside the panel; a client must
  // not find it in the list.
  EXPECT_FALSE(list.body.contains("checkout")) << list.body.toStdString();
}

TEST_P(PanelTest, ADepositOrderNeedsNoPlan) {
  std::string auth = signIn();
  // Plan id 0 is accepted here because the period is "deposit". The amount travels as 1250.0, as a
  // client using floating-point numbers sends it, and must end up as the whole number 1250 in the
  // order.
  HttpResult save = postJson(nam, makeRequest(api("/user/order/save"), auth),
                             {{"plan_id", 0}, {"period", "deposit"}, {"deposit_amount", 1250.0}});
  ASSERT_EQ(save.status, 200) << save.body.toStdString();
  const nlohmann::json order = panel->orders(kEmail).back();
  EXPECT_EQ(order.value("total_amount", -1), 1250);
  EXPECT_EQ(order.value("plan_id", -1), 0);
  // The key must be present with a null value: at() throws when it is missing, which would fail
  // the test too.
  EXPECT_TRUE(order.at("plan").is_null());
  // The same plan id 0 with an ordinary period is refused, so the exception hangs on the period
  // and not on the id.
  HttpResult noPlan = postJson(nam, makeRequest(api("/user/order/save"), auth),
                               {{"plan_id", 0}, {"period", "month_price"}});
  EXPECT_EQ(noPlan.status, 400) << "a plan order still needs its plan";
}

TEST_P(PanelTest, FlavourSpecificPathsAndShapes) {
  std::string auth = signIn();
  panel->addGiftCard("GIFT-1");
  const bool v2 = GetParam() == Flavour::V2Board;
  HttpResult own =
      postJson(nam, makeRequest(api(v2 ? "/user/redeemgiftcard" : "/user/gift-card/redeem"), auth),
               {{v2 ? "giftcard" : "code", "GIFT-1"}});
  EXPECT_EQ(own.status, 200) << own.body.toStdString();
  // Sends the code under both field names, so a refusal can't be blamed on a missing field; the
  // 404 must come from the path.
  HttpResult other =
      postJson(nam, makeRequest(api(v2 ? "/user/gift-card/redeem" : "/user/redeemgiftcard"), auth),
               {{"code", "GIFT-1"}, {"giftcard", "GIFT-1"}});
  EXPECT_EQ(other.status, 404);

  HttpResult sessions = get(nam, makeRequest(api("/user/getActiveSession"), auth));
  ASSERT_EQ(sessions.status, 200);
  QJsonValue data = sessions.json().value("data");
  // V2Board lists sessions as an object, with one entry after the single sign-in, while XBoard
  // sends an array. A client that expects one shape finds nothing in the other.
  if (v2) {
    ASSERT_TRUE(data.isObject());
    EXPECT_EQ(data.toObject().size(), 1);
  } else {
    ASSERT_TRUE(data.isArray());
    EXPECT_TRUE(data.toArray().at(0).toObject().value("name").toString().startsWith("vuskdev1|"));
  }

  panel->addTicket(kEmail, {{"subject", "help"}, {"message", "first"}},
                   nlohmann::json::array({{{"id", 1},
                                           {"ticket_id", 1},
                                           {"is_me", true},
                                           {"message", "first"},
                                           {"created_at", 1},
                                           {"updated_at", 1}}}));
  HttpResult detail = get(nam, makeRequest(api("/user/ticket/fetch?id=1"), auth));
  ASSERT_EQ(detail.status, 200);
  QJsonObject t = detail.json().value("data").toObject();
  // For V2Board the conversation sits under "message", although that is also the name of a text
  // field inside its entries; XBoard uses "messages".
  EXPECT_TRUE(t.value(v2 ? "message" : "messages").isArray());
}

// The order of the checks every request meets: outside the API prefix nothing answers; a path
// that is neither public nor known asks for a session first; a known one refuses the wrong
// method only after the session check; the other flavour's gift-card path does not exist.
TEST_P(PanelTest, SessionComesBeforePathAndMethod) {
  std::string auth = signIn();
  const bool v2 = GetParam() == Flavour::V2Board;
  const int unauthorized = v2 ? 403 : 401;
  struct Case {
    std::string url;
    bool withSession;
    int status;
  };
  // All requests are GETs. The POST route /user/order/save shows the order best: without a session
  // it answers the unauthorized status, with one 405. The sign-in route is public, so it gives 405
  // right away. The last path has one segment too many for the public subscription route and is
  // treated like an unknown one.
  const std::vector<Case> cases = {
      {http.baseUrl() + "/elsewhere/user/info", true, 404},
      {api("/no/such/path"), false, unauthorized},
      {api("/no/such/path"), true, 404},
      {api("/guest/comm/config"), false, 200},
      {api("/passport/auth/login"), false, 405},
      {api("/user/order/save"), false, unauthorized},
      {api("/user/order/save"), true, 405},
      {api(v2 ? "/user/redeemgiftcard" : "/user/gift-card/redeem"), true, 405},
      {api(v2 ? "/user/gift-card/redeem" : "/user/redeemgiftcard"), true, 404},
      {api("/vusk/subscribe/nested/token"), false, unauthorized},
  };
  for (const Case& c : cases) {
    HttpResult r = get(nam, makeRequest(c.url, c.withSession ? auth : std::string()));
    EXPECT_EQ(r.status, c.status) << c.url << (c.withSession ? " with" : " without") << " session";
    // Refusals have to carry a JSON message whichever check produced them, so that a client can
    // show it.
    if (c.status != 200) {
      EXPECT_TRUE(r.json().contains("message")) << c.url << ": " << r.body.toStdString();
    }
  }
}

TEST_P(PanelTest, ServerListEtagAndNodesFingerprint) {
  std::string auth = signIn();
  HttpResult list = get(nam, makeRequest(api("/user/server/fetch"), auth));
  ASSERT_EQ(list.status, 200);
  QByteArray etag = list.header("etag");
  ASSERT_FALSE(etag.isEmpty());
  QNetworkRequest again = makeRequest(api("/user/server/fetch"), auth);
  // The tag goes back byte for byte, quotes included, since it is compared as an opaque value. As
  // the list hasn't changed, 304 saves sending it again.
  again.setRawHeader("If-None-Match", etag);
  EXPECT_EQ(get(nam, again).status, 304);

  HttpResult fp = get(nam, makeRequest(api("/user/vusk/nodes-fp"), auth));
  ASSERT_EQ(fp.status, 200);
  QString value = fp.json().value("data").toObject().value("fp").toString();
  // The form is a fixed prefix, a decimal number, a dash and 40 lower-case hex digits. The anchors
  // make any extra text fail.
  EXPECT_TRUE(QRegularExpression("^vuskfp1:\\d+-[0-9a-f]{40}$").match(value).hasMatch())
      << value.toStdString();
  // The fingerprint has to follow the server list, since its use is to tell a client that the list
  // changed without loading it.
  panel->setServerList(nlohmann::json::array({{{"id", 9}, {"name", "new"}}}));
  QString changed = get(nam, makeRequest(api("/user/vusk/nodes-fp"), auth))
                        .json()
                        .value("data")
                        .toObject()
                        .value("fp")
                        .toString();
  EXPECT_NE(changed, value);
  panel->setNodesFingerprintEnabled(false);
  // The session is still valid, so the 404 means that the route is gone, as on a panel that
  // doesn't offer fingerprints.
  EXPECT_EQ(get(nam, makeRequest(api("/user/vusk/nodes-fp"), auth)).status, 404);
}

TEST_P(PanelTest, KnowledgePerLanguageWithAnEmptyOne) {
  std::string auth = signIn();
  panel->addKnowledge("zh-CN",
                      {{"id", 7}, {"category", "入门"}, {"title", "开始"}, {"body", "# 你好"}});
  HttpResult zh = get(nam, makeRequest(api("/user/knowledge/fetch?language=zh-CN"), auth));
  ASSERT_EQ(zh.status, 200);
  // Articles are grouped by category: the data is an object keyed by category name, with an array
  // under each key.
  EXPECT_TRUE(zh.json().value("data").toObject().value("入门").isArray());
  HttpResult ja = get(nam, makeRequest(api("/user/knowledge/fetch?language=ja"), auth));
  // Nothing was added for this language, so the list is empty; it doesn't fall back to the
  // articles of another one.
  EXPECT_TRUE(ja.json().value("data").toArray().isEmpty());
  // Asking by id needs no language and returns the article itself, without the category grouping.
  HttpResult one = get(nam, makeRequest(api("/user/knowledge/fetch?id=7"), auth));
  EXPECT_EQ(one.json().value("data").toObject().value("body").toString(), "# 你好");
}

// Every user-API path the client calls answers in the flavour's envelope with the data kind the
// client reads.
TEST_P(PanelTest, EveryClientPathAnswers) {
  std::string auth = signIn();
  // Gives the panel a notice, a coupon, a commission and traffic records before the table runs;
  // the coupon check below needs SAVE10 to exist.
  panel->addNotice({{"id", 1}, {"title", "t"}, {"content", "c"}, {"show", 1}});
  panel->addCoupon({{"code", "SAVE10"}, {"type", 2}, {"value", 10}, {"name", "ten"}});
  panel->addCommission(kEmail, {{"id", 1},
                                {"order_amount", 1500},
                                {"trade_no", "T1"},
                                {"get_amount", 150},
                                {"created_at", 1700000000}});
  panel->setTrafficLog(
      kEmail, nlohmann::json::array(
                  {{{"record_at", 1700000000}, {"u", 1}, {"d", 2}, {"server_rate", "1"}}}));
  std::string token = panel->subscriptionToken(kEmail);
  // The JSON kind of the "data" field. The kinds matter because Qt's conversions quietly give an
  // empty value for a wrong kind, so a client would see no error.
  enum Kind { Object, Array, Text, Bool };
  struct Case {
    const char* method;
    std::string path;
    QJsonObject body;
    Kind kind;
  };
  // The rows run in order against one panel, and some build on earlier ones: the ticket reply and
  // close use id 1 after the save row, and the invite overview comes after the row that creates a
  // code. Keep resetSecurity last, as the getVersion row uses a token read before the loop.
  const Case cases[] = {
      {"GET", "/guest/node-sort/config", {}, Object},
      {"GET", "/user/info", {}, Object},
      {"GET", "/user/getSubscribe", {}, Object},
      {"POST", "/user/update", {{"remind_expire", 0}, {"remind_traffic", 1}}, Bool},
      {"POST", "/user/getQuickLoginUrl", {}, Text},
      {"GET", "/user/getActiveSession", {}, GetParam() == Flavour::V2Board ? Object : Array},
      {"GET", "/user/checkin", {}, Object},
      {"POST", "/user/checkin", {}, Object},
      {"GET", "/user/comm/config", {}, Object},
      {"GET", "/user/stat/getTrafficLog", {}, Array},
      {"GET", "/user/notice/fetch", {}, Array},
      {"GET", "/user/plan/fetch", {}, Array},
      {"GET", "/user/plan/fetch?id=1", {}, Object},
      {"GET", "/user/order/fetch", {}, Array},
      {"GET", "/user/order/getPaymentMethod", {}, Array},
      {"POST",
       "/user/coupon/check",
       {{"code", "SAVE10"}, {"plan_id", 1}, {"period", "month_price"}},
       Object},
      {"GET", "/user/invite/save", {}, Bool},
      {"GET", "/user/invite/fetch", {}, Object},
      {"GET", "/user/invite/details?current=1&page_size=10", {}, Array},
      {"GET", "/user/ticket/fetch", {}, Array},
      {"POST", "/user/ticket/save", {{"subject", "s"}, {"level", 1}, {"message", "m"}}, Bool},
      {"POST", "/user/ticket/reply", {{"id", 1}, {"message", "again"}}, Bool},
      {"POST",
       "/user/ticket/close",
       {{"id", GetParam() == Flavour::V2Board ? QJsonValue(1) : QJsonValue("1")}},
       Bool},
      {"POST",
       "/user/ticket/withdraw",
       {{"withdraw_method", "USDT"}, {"withdraw_account", "addr"}},
       Bool},
      {"GET", "/user/server/fetch", {}, Array},
      {"GET", "/user/vusk/nodes-fp", {}, Object},
      {"GET", "/client/app/getVersion?token=" + token, {}, Object},
      {"GET", "/user/resetSecurity", {}, Text},
  };
  for (const auto& c : cases) {
    QNetworkRequest req = makeRequest(api(c.path), auth);
    // Any method other than GET is sent as a POST with the row's body, so a row with a third
    // method would need a change here.
    HttpResult r = std::string(c.method) == "GET" ? get(nam, req) : postJson(nam, req, c.body);
    ASSERT_EQ(r.status, 200) << c.method << " " << c.path << ": " << r.body.toStdString();
    QJsonObject env = r.json();
    // Both directions are checked: XBoard answers must have the status field, and V2Board answers
    // must not.
    EXPECT_EQ(env.contains("status"), GetParam() == Flavour::XBoard) << c.path;
    QJsonValue data = env.value("data");
    bool kindOk = c.kind == Object  ? data.isObject()
                  : c.kind == Array ? data.isArray()
                  : c.kind == Text  ? data.isString()
                                    : data.isBool();
    EXPECT_TRUE(kindOk) << c.path << ": " << r.body.toStdString();
  }
  // The invite overview: codes and the five statistics.
  QJsonObject invite =
      get(nam, makeRequest(api("/user/invite/fetch"), auth)).json().value("data").toObject();
  // One code, from the single /user/invite/save row above. Another such row would change this
  // count.
  EXPECT_EQ(invite.value("codes").toArray().size(), 1);
  EXPECT_EQ(invite.value("stat").toArray().size(), 5);
  // Each is logged with Authorization.
  for (const auto& e : panel->log().all())
    if (e.path.find("/user/") != std::string::npos) {
      // Goes through the whole log, so a path added to the table is covered without a change here.
      // The sign-in itself lies under /passport/ and is not matched.
      EXPECT_TRUE(e.hasHeader("authorization")) << e.path;
    }
}

TEST_P(PanelTest, RegistrationResetAndMailLinkFlows) {
  // With e-mail verification switched on, registering needs a mailed code; forced invites are off,
  // so no invite code is sent.
  panel->setGuestConfig({{"is_email_verify", 1}, {"is_invite_force", 0}});
  const QJsonObject reg{
      {"email", "bob@vusk.test"}, {"password", "bob-password-1"}, {"email_code", "000000"}};
  // Refused before any code has been mailed. The same body is refused again after the mailing,
  // which shows that having a code on file isn't enough: it has to match.
  EXPECT_EQ(postJson(nam, makeRequest(api("/passport/auth/register")), reg).status, 400);
  ASSERT_EQ(postJson(nam, makeRequest(api("/passport/comm/sendEmailVerify")),
                     {{"email", "bob@vusk.test"}})
                .status,
            200);
  HttpResult wrongCode = postJson(nam, makeRequest(api("/passport/auth/register")), reg);
  EXPECT_EQ(wrongCode.status, 400);
  // password() gives an empty string for an address without an account, so this proves that no
  // account exists.
  EXPECT_EQ(panel->password("bob@vusk.test"), "");  // nothing created by the failures
  // The code the stand-in "mailed" works, also for an address without an account yet.
  QJsonObject good = reg;
  good["email_code"] = QString::fromStdString(panel->lastEmailCode("bob@vusk.test"));
  HttpResult registered = postJson(nam, makeRequest(api("/passport/auth/register")), good);
  ASSERT_EQ(registered.status, 200) << registered.body.toStdString();
  EXPECT_FALSE(registered.json().value("data").toObject().value("auth_data").toString().isEmpty());
  EXPECT_EQ(panel->password("bob@vusk.test"), "bob-password-1");
  // The very same request succeeded a moment ago; repeating it must not create or overwrite an
  // account.
  EXPECT_EQ(postJson(nam, makeRequest(api("/passport/auth/register")), good).status, 400);

  // Password reset by e-mail code for an existing user; a wrong code changes nothing.
  ASSERT_EQ(
      postJson(nam, makeRequest(api("/passport/comm/sendEmailVerify")), {{"email", kEmail}}).status,
      200);
  std::string code = panel->lastEmailCode(kEmail);
  // Codes have six characters, so the three-character "111" sent next is wrong whatever code was
  // drawn.
  ASSERT_EQ(code.size(), 6u);
  EXPECT_EQ(postJson(nam, makeRequest(api("/passport/auth/forget")),
                     {{"email", kEmail}, {"password", "new-password-1"}, {"email_code", "111"}})
                .status,
            400);
  // Checked between the two attempts, since the second one sends the same new password and would
  // hide a change made by the first.
  EXPECT_EQ(panel->password(kEmail), kPassword);
  EXPECT_EQ(postJson(nam, makeRequest(api("/passport/auth/forget")),
                     {{"email", kEmail},
                      {"password", "new-password-1"},
                      {"email_code", QString::fromStdString(code)}})
                .status,
            200);
  EXPECT_EQ(panel->password(kEmail), "new-password-1");

  // Mail link: the link token signs in once.
  ASSERT_EQ(postJson(nam, makeRequest(api("/passport/auth/loginWithMailLink")), {{"email", kEmail}})
                .status,
            200);
  std::string link = panel->lastMailLinkToken(kEmail);
  ASSERT_FALSE(link.empty());
  HttpResult viaLink = get(nam, makeRequest(api("/passport/auth/token2Login?verify=" + link)));
  ASSERT_EQ(viaLink.status, 200);
  // The link gives the same kind of sign-in data as the password does, and the next line proves
  // that it opens the account.
  std::string auth =
      viaLink.json().value("data").toObject().value("auth_data").toString().toStdString();
  EXPECT_EQ(get(nam, makeRequest(api("/user/info"), auth)).status, 200);
  // The token was used up by the first sign-in, so the same link is now refused.
  EXPECT_EQ(get(nam, makeRequest(api("/passport/auth/token2Login?verify=" + link))).status, 400);
  for (const char* p :
       {"/passport/auth/register", "/passport/comm/sendEmailVerify", "/passport/auth/forget",
        "/passport/auth/loginWithMailLink", "/passport/auth/token2Login"})
    for (const auto& e : panel->log().forPath(p)) EXPECT_FALSE(e.hasHeader("authorization")) << p;
}

TEST_P(PanelTest, HumanVerificationWantsTheTokenFieldOfTheConfiguredKind) {
  // Pairs a guest configuration with the name of the field that must hold the token. " Turnstile "
  // shows that the kind is matched without regard to case or outer spaces. With is_captcha off, a
  // set is_recaptcha still asks for recaptcha_data.
  const struct {
    nlohmann::json config;
    const char* field;
  } cases[] = {
      {{{"is_captcha", 1}, {"captcha_type", " Turnstile "}}, "turnstile_token"},
      {{{"is_captcha", 1}, {"captcha_type", "recaptcha-v3"}}, "recaptcha_v3_token"},
      {{{"is_captcha", 1}, {"captcha_type", "recaptcha"}}, "recaptcha_data"},
      {{{"is_captcha", 0}, {"is_recaptcha", 1}}, "recaptcha_data"},
      // Panels write their switches as true, 1, "1" or "true" in any case.
      {{{"is_captcha", "TRUE"}, {"captcha_type", "turnstile"}}, "turnstile_token"},
      {{{"is_captcha", "1"}, {"captcha_type", "recaptcha-v3"}}, "recaptcha_v3_token"},
      {{{"is_captcha", true}, {"captcha_type", "recaptcha"}}, "recaptcha_data"},
      {{{"is_captcha", "0"}, {"is_recaptcha", "true"}}, "recaptcha_data"},
  };
  for (const auto& c : cases) {
    panel->setGuestConfig(c.config);
    // The panel lives on through all rounds, so from the second one on an earlier code is already
    // stored. Comparing with it shows that the refused request mailed nothing new; checking for an
    // empty value would fail.
    const std::string codeBefore = panel->lastEmailCode("carol@vusk.test");
    HttpResult bare = postJson(nam, makeRequest(api("/passport/comm/sendEmailVerify")),
                               {{"email", "carol@vusk.test"}});
    EXPECT_EQ(bare.status, 400) << c.field;
    // The text ties the 400 to human verification, as other faults in the request would give the
    // same status.
    EXPECT_TRUE(bare.body.contains("人机")) << bare.body.toStdString();
    EXPECT_EQ(panel->lastEmailCode("carol@vusk.test"), codeBefore) << c.field;
    EXPECT_EQ(postJson(nam, makeRequest(api("/passport/auth/register")),
                       {{"email", "carol@vusk.test"}, {"password", "carol-password-1"}})
                  .status,
              400);
    // Registration without the token must not create the account. It also keeps the address free
    // for the successful registration after the loop.
    EXPECT_EQ(panel->password("carol@vusk.test"), "");
    EXPECT_EQ(postJson(nam, makeRequest(api("/passport/comm/sendEmailVerify")),
                       {{"email", "carol@vusk.test"}, {QString::fromLatin1(c.field), "tok"}})
                  .status,
              200)
        << c.field;
    EXPECT_FALSE(panel->lastEmailCode("carol@vusk.test").empty()) << c.field;
  }
  // Off can be written as text as well. A reader that took any non-empty string as on would still
  // demand a token here and refuse this registration.
  panel->setGuestConfig({{"is_captcha", "false"}, {"is_recaptcha", "0"}});
  EXPECT_EQ(postJson(nam, makeRequest(api("/passport/auth/register")),
                     {{"email", "carol@vusk.test"}, {"password", "carol-password-1"}})
                .status,
            200);
}

TEST_P(PanelTest, SubscribeUrlFollowsTheNameUsedButNotABadHost) {
  std::string auth = signIn();
  QNetworkRequest named = makeRequest(api("/user/getSubscribe"), auth);
  // Replaces the Host header while the connection still goes to the test listener, as if the
  // client had reached the panel under another name. Name and port must both appear in the link.
  named.setRawHeader("Host", "panel-b.test:8443");
  QString url = get(nam, named).json().value("data").toObject().value("subscribe_url").toString();
  EXPECT_TRUE(url.startsWith("http://panel-b.test:8443/api/v1/client/subscribe?token="))
      << url.toStdString();
  QNetworkRequest bad = makeRequest(api("/user/getSubscribe"), auth);
  // The header holds characters that can't be part of a host name. It must not be copied into the
  // link, which falls back to the listener's own address.
  bad.setRawHeader("Host", "evil.test/\"><script>");
  url = get(nam, bad).json().value("data").toObject().value("subscribe_url").toString();
  EXPECT_TRUE(url.startsWith(QString::fromStdString(http.baseUrl() + "/api/v1/client/subscribe")))
      << url.toStdString();
  // A configured base address takes the place of the one derived from the request, scheme
  // included.
  panel->setSubscribeBaseUrl("https://sub.vusk.test");
  url = get(nam, makeRequest(api("/user/getSubscribe"), auth))
            .json()
            .value("data")
            .toObject()
            .value("subscribe_url")
            .toString();
  EXPECT_EQ(url.toStdString(), panel->subscribeUrl(kEmail, "https://sub.vusk.test"));
}

// Out of the box the panel knows one coupon of each type, and its plan list reads back as set.
TEST_P(PanelTest, DemoCouponsOfBothTypesAndThePlansReadBack) {
  std::string auth = signIn();
  struct Case {
    const char* code;
    int type;
    int value;
  };
  for (const Case& c : {Case{"SAVE5", 1, 500}, Case{"VIP10", 2, 10}}) {
    // Each coupon is checked against plan 1, the one the panel has at the start. The answer must
    // return the type together with the value, because the number can't be read without it.
    HttpResult r = postJson(nam, makeRequest(api("/user/coupon/check"), auth),
                            {{"code", c.code}, {"plan_id", 1}, {"period", "month_price"}});
    ASSERT_EQ(r.status, 200) << c.code;
    const QJsonObject data = r.json().value("data").toObject();
    EXPECT_EQ(data.value("type").toInt(), c.type) << c.code;
    EXPECT_EQ(data.value("value").toInt(), c.value) << c.code;
  }
  EXPECT_EQ(postJson(nam, makeRequest(api("/user/coupon/check"), auth), {{"code", "NOPE"}}).status,
            400);

  ASSERT_EQ(panel->plans().size(), 1u);
  EXPECT_EQ(panel->plans()[0].value("name", ""), "Standard");
  // Clearing before adding keeps the size at 1, so the id tells whether the old plan was really
  // replaced.
  panel->clearPlans();
  panel->addPlan({{"id", 7}, {"name", "Seven"}});
  ASSERT_EQ(panel->plans().size(), 1u);
  EXPECT_EQ(panel->plans()[0].value("id", 0), 7);
}

TEST_P(PanelTest, RefusedChangesKeepTheStore) {
  std::string auth = signIn();
  // A wrong old password must leave the stored one alone. The last request of the test repeats the
  // change with the right password and succeeds, which shows that the route works and the refusal
  // came from the password.
  EXPECT_EQ(postJson(nam, makeRequest(api("/user/changePassword"), auth),
                     {{"old_password", "wrong"}, {"new_password", "whatever-123"}})
                .status,
            400);
  EXPECT_EQ(panel->password(kEmail), kPassword);
  // One order names a plan that doesn't exist, the other an existing plan with a period it isn't
  // sold for. Neither may leave an order behind, not even an unfinished one, hence the empty list
  // checked below.
  EXPECT_EQ(postJson(nam, makeRequest(api("/user/order/save"), auth),
                     {{"plan_id", 99}, {"period", "month_price"}})
                .status,
            400);
  EXPECT_EQ(postJson(nam, makeRequest(api("/user/order/save"), auth),
                     {{"plan_id", 1}, {"period", "two_year_price"}})
                .status,
            400);
  EXPECT_TRUE(panel->orders(kEmail).empty());
  EXPECT_EQ(
      postJson(nam, makeRequest(api("/user/transfer"), auth), {{"transfer_amount", 100}}).status,
      400);
  // The body stops in the middle of an object. It must be refused before a ticket is stored, which
  // the next check reads from the panel.
  EXPECT_EQ(postRaw(nam, makeRequest(api("/user/ticket/save"), auth), "{\"subject\": ").status,
            400);
  EXPECT_TRUE(panel->tickets(kEmail).empty());
  EXPECT_EQ(postJson(nam, makeRequest(api("/user/changePassword"), auth),
                     {{"old_password", kPassword}, {"new_password", "changed-pass-1"}})
                .status,
            200);
  EXPECT_EQ(panel->password(kEmail), "changed-pass-1");
}

// Several listeners act as several panel domains; TLS verifies the configured name while the
// client connects to the loopback address.
TEST(PanelListeners, HttpsVerifiesTestNamesOnLoopbackAddresses) {
  // Built directly and without PanelTest, so it runs once with the default options and only the
  // listeners added here.
  PanelServer panel;
  auto a = panel.addHttps("a", "127.0.0.2", {"panel-a.test"});
  auto b = panel.addHttps("b", "127.0.0.3", {"panel-b.test"});
  QNetworkAccessManager nam;
  // Both listeners' certificates are checked against this one CA. The last argument of makeRequest
  // is the name to verify, which lets the URL keep its loopback address.
  const std::string ca = panel.ca().certPem();
  EXPECT_EQ(get(nam, makeRequest(a.baseUrl() + "/api/v1/guest/comm/config", {}, ca, "panel-a.test"))
                .status,
            200);
  EXPECT_EQ(get(nam, makeRequest(b.baseUrl() + "/api/v1/guest/comm/config", {}, ca, "panel-b.test"))
                .status,
            200);
  // The wrong name for a listener fails verification.
  HttpResult wrong =
      get(nam, makeRequest(b.baseUrl() + "/api/v1/guest/comm/config", {}, ca, "panel-a.test"));
  EXPECT_EQ(wrong.error, QNetworkReply::SslHandshakeFailedError);
  // Without the CA the certificate is not trusted (a fresh client: no connection to reuse).
  QNetworkAccessManager fresh;
  HttpResult untrusted =
      get(fresh, makeRequest(a.baseUrl() + "/api/v1/guest/comm/config", {}, {}, "panel-a.test"));
  EXPECT_EQ(untrusted.error, QNetworkReply::SslHandshakeFailedError);

  auto log = panel.log().all();
  // Four requests were made but two are logged: the other two failed in the TLS handshake, before
  // any HTTP reached the panel. The entries also tell which listener was used.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].listener, "a");
  EXPECT_EQ(log[1].listener, "b");
}

TEST(PanelListeners, ResetAndFaultsWorkOverTls) {
  PanelServer panel;
  auto a = panel.addHttps("a", "127.0.0.2", {"panel-a.test"});
  QNetworkAccessManager nam;
  const std::string url = a.baseUrl() + "/api/v1/guest/comm/config";
  const std::string ca = panel.ca().certPem();
  // Persistent: the Qt client itself resends once after a connection closed without answer.
  panel.setFault("/guest/comm/config", Fault::connectionReset());
  HttpResult cut = get(nam, makeRequest(url, {}, ca, "panel-a.test"));
  EXPECT_EQ(cut.status, 0);
  EXPECT_NE(cut.error, QNetworkReply::NoError);
  // At least one and not exactly one, because the client's resend may add a second entry.
  EXPECT_GE(panel.log().count("/guest/comm/config"), 1u);
  // Takes the place of the lasting reset on this path. Being one-shot, it gives a 403 first and
  // the normal answer next, so no clearing is needed.
  panel.setFault("/guest/comm/config", Fault::html(403).once());
  EXPECT_EQ(get(nam, makeRequest(url, {}, ca, "panel-a.test")).status, 403);
  EXPECT_EQ(get(nam, makeRequest(url, {}, ca, "panel-a.test")).status, 200);
}

TEST(PanelListeners, BadCertificatesFailVerification) {
  // The name is printed with a failed check, since the three kinds end in the same error code.
  const std::pair<CertKind, const char*> kinds[] = {
      {CertKind::SelfSigned, "self-signed"},
      {CertKind::Expired, "expired"},
      {CertKind::WrongName, "wrong name"},
  };
  PanelServer panel;
  QNetworkAccessManager nam;
  int i = 0;
  for (const auto& [kind, name] : kinds) {
    // Every kind gets a listener with its own name. The client is given the panel's CA and asks
    // for the name the listener was added with, so the failure comes from the certificate and not
    // from missing trust settings on the client's side.
    auto l = panel.addHttps("bad" + std::to_string(i++), "127.0.0.4", {"panel-a.test"}, kind);
    HttpResult r = get(nam, makeRequest(l.baseUrl() + "/api/v1/guest/comm/config", {},
                                        panel.ca().certPem(), "panel-a.test"));
    EXPECT_EQ(r.error, QNetworkReply::SslHandshakeFailedError) << name;
  }
}

}  // namespace
}  // namespace vusk::testbed
