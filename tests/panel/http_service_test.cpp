// The panel HTTP service against the stand-in panel on loopback: envelope and error texts, the
// auth step and sign-out rules, failover between panel domains, the fallback through the
// built-in SOCKS5 proxy with its sticky route, and the clock-skew warning.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslSocket>
#include <QThread>
#include <filesystem>

#include "foundation/clock.h"
#include "foundation/toasts.h"
#include "net/download_backoff.h"
#include "panel/board_sdk.h"
#include "panel/certificate_audit.h"
#include "panel/clock_skew.h"
#include "panel/http_service.h"
#include "panel/panel_http.h"
#include "panel/token_manager.h"
#include "panel_test_support.h"
#include "platform/credential_store.h"
#include "support/await.h"
#include "support/free_port.h"
#include "support/qml_scene.h"
#include "testbed/panel/panel_server.h"
#include "testbed/socks/socks_server.h"

namespace vusk::board {
namespace {

using testbed::Fault;
using testbed::PanelServer;
using testbed::SocksServer;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Runs a task to its end while the virtual clock moves on, so that waits on that clock pass
// without real waiting. The thirty-second limit is real time and ends a task that hangs. A step of
// zero handles events and leaves the clock where it is.
template <class T>
T awaitVirtual(QCoro::Task<T> task, VirtualClock& clock, Millis step = Millis(10)) {
  return vusk::test::detail::finish<T>(std::move(task), std::chrono::seconds(30), [&] {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The short real sleep gives the network and server threads time to work; without it the
    // virtual clock would race far ahead of the sockets.
    QThread::usleep(1000);
    clock.advance(step);
    return true;
  });
}

// ---- pure rules -------------------------------------------------------------------------------

TEST(PanelEnvelope, UnwrapTable) {
  // The rows show the order in which the fields count. A "status" text decides first and yields
  // all five keys, with null for what was absent. An existing "success" passes unchanged. Without
  // either, "data" means success, even beside a message, and a message alone means failure. A body
  // that is no object becomes the data of a successful answer, an empty string included.
  struct Case {
    Json body;
    Json expected;
  } cases[] = {
      {Json{{"status", "fail"}, {"message", "x"}}, Json{{"success", false},
                                                        {"status", "fail"},
                                                        {"message", "x"},
                                                        {"data", nullptr},
                                                        {"total", nullptr}}},
      {Json{{"status", "success"}, {"data", 1}}, Json{{"success", true},
                                                      {"status", "success"},
                                                      {"message", nullptr},
                                                      {"data", 1},
                                                      {"total", nullptr}}},
      {Json{{"success", false}, {"message", "m"}}, Json{{"success", false}, {"message", "m"}}},
      {Json{{"data", 3}, {"message", "ok"}},
       Json{{"data", 3}, {"message", "ok"}, {"success", true}}},
      {Json{{"message", "denied"}}, Json{{"success", false}, {"message", "denied"}}},
      {Json::array({1, 2}), Json{{"success", true}, {"data", Json::array({1, 2})}}},
      {Json("plain"), Json{{"success", true}, {"data", "plain"}}},
      {Json(""), Json{{"success", true}, {"data", ""}}},
  };
  for (const Case& c : cases) EXPECT_EQ(unwrapPanelEnvelope(c.body), c.expected) << c.body.dump();
  // Text that holds JSON is decoded in spite of the blanks around it. Text that does not parse
  // comes back as it was, not as an error, so that the later steps can still treat it as a plain
  // message.
  EXPECT_EQ(decodeJsonBodyIfText(Json("  {\"a\":1} ")), (Json{{"a", 1}}));
  EXPECT_EQ(decodeJsonBodyIfText(Json("{broken")), Json("{broken"));
  try {
    throwIfPanelFailure(unwrapPanelEnvelope(Json{{"status", "fail"}, {"message", "x"}}));
    FAIL();
  } catch (const ApiError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("x"));
  }
  // With no message in the envelope, the error carries a general text instead of an empty one.
  try {
    throwIfPanelFailure(Json{{"success", false}});
    FAIL();
  } catch (const ApiError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("请求失败"));
  }
}

// Builds the failure of an answered request. The content type is JSON unless the caller says
// otherwise, so the HTML cases below have to be recognised by their body. The message "HTTP
// <status>" is what remains when the body offers nothing better.
HttpFailure failureWith(int status, Json body, const QString& contentType = "application/json") {
  PanelResponse r;
  r.status = status;
  r.body = std::move(body);
  r.headers["content-type"] = contentType;
  auto req = std::make_shared<PanelRequest>();
  req->path = QStringLiteral("/api/v1/user/info");
  return HttpFailure(HttpFailureKind::badResponse, req,
                     QStringLiteral("HTTP ") + QString::number(status), CauseKind::none,
                     std::nullopt, r);
}

TEST(PanelEnvelope, DescribeHttpErrorTexts) {
  const std::string page = "<!DOCTYPE html><html><body>blocked</body></html>";
  const QString busy = QStringLiteral("服务器繁忙或暂时不可用,请稍后重试;若持续出现,请联系客服");
  const QString cdn =
      QStringLiteral("服务器返回异常(可能被 CDN 拦截或网络中间设备干扰),请稍后重试或联系客服");
  // For a web page the status picks the text: 502 reads as a busy server, 403 as a block on the
  // way. Short plain text is shown as it is, but 201 characters are too long to be a reason and
  // get the general text. In JSON, "message", "error" and "data" can each supply the text if they
  // hold a string; the number 5 does not, so that row falls back to the status code, as the empty
  // bodies do.
  struct Case {
    int status;
    Json body;
    QString expected;
  } cases[] = {
      {502, Json(page), busy},
      {403, Json(page), cdn},
      {400, Json("short reason"), QStringLiteral("short reason")},
      {400, Json(std::string(201, 'a')), cdn},
      {400, Json(""), QStringLiteral("请求失败 (状态码: 400)")},
      {422, Json("{\"message\":\"bad email\"}"), QStringLiteral("bad email")},
      {500, Json("{\"error\":\"boom\"}"), QStringLiteral("boom")},
      {500, Json("{\"error\":5}"), QStringLiteral("请求失败 (状态码: 500)")},
      {500, Json("{\"data\":\"d\"}"), QStringLiteral("d")},
      {404, Json::array(), QStringLiteral("请求失败 (状态码: 404)")},
  };
  for (const Case& c : cases) {
    const HttpFailure d = describeHttpError(failureWith(c.status, c.body));
    EXPECT_EQ(d.message.value_or(QString()), c.expected) << c.status << ' ' << c.body.dump();
    // Only the text is replaced. The response stays attached, since later steps still decide by
    // its status.
    EXPECT_EQ(d.response->status, c.status);
  }
  // Without an answer the failure stays as it is; toSdkError names the kind.
  auto req = std::make_shared<PanelRequest>();
  HttpFailure bare(HttpFailureKind::connectionTimeout, req, std::nullopt);
  EXPECT_FALSE(describeHttpError(bare).message.has_value());
  try {
    // The rethrow does not return. An exception of a type other than the one caught here leaves
    // the test body and is reported as a failure, so the type is checked along with the message.
    std::rethrow_exception(toSdkError(std::make_exception_ptr(bare)));
  } catch (const NetworkError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("connectionTimeout"));
  }
  try {
    // The empty body gives no text of its own, so the failure's "HTTP 401" becomes the message of
    // the error.
    std::rethrow_exception(toSdkError(std::make_exception_ptr(failureWith(401, Json("")))));
  } catch (const UnauthorizedError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("HTTP 401"));
  }
}

// HTML is recognised in three ways: by its opening tags in the text, by the same text inside the
// data of a wrapped answer, and by the content type. The fragment "<p>hi</p>" has none of the tags
// looked for, so it counts as HTML only once the header says so.
TEST(PanelEnvelope, HtmlDetection) {
  EXPECT_TRUE(isHtmlText(QStringLiteral("  <!DOCTYPE html><p>")));
  EXPECT_TRUE(isHtmlText(QStringLiteral("<div><body>")));
  EXPECT_FALSE(isHtmlText(QStringLiteral("{\"a\":1}")));
  EXPECT_FALSE(isHtmlText(QStringLiteral("<xml/>")));
  PanelResponse wrapped;
  wrapped.body = Json{{"success", true}, {"data", "<html><body>x</body></html>"}};
  EXPECT_TRUE(responseIsHtmlInsteadOfJson(wrapped));
  PanelResponse typed;
  typed.body = Json("<p>hi</p>");
  EXPECT_FALSE(responseIsHtmlInsteadOfJson(typed));
  typed.headers["content-type"] = QStringLiteral("text/html");
  EXPECT_TRUE(responseIsHtmlInsteadOfJson(typed));
  EXPECT_FALSE(isPanelJsonErrorResponse(typed));
  PanelResponse json;
  json.body = Json("{\"message\":\"x\"}");
  // No content type is set here: a JSON text that can be decoded is enough to count as an answer
  // of the panel itself.
  EXPECT_TRUE(isPanelJsonErrorResponse(json));
}

TEST(PanelAddresses, HostKeysAndTypes) {
  // The key is meant for comparing: lower case, no final dot, no path and no default port. A port
  // other than the default stays, because it leads to another server, and an IPv6 address keeps
  // its brackets so that its colons are not confused with the port's.
  EXPECT_EQ(panelHostKey(QStringLiteral("https://Panel.Example.COM.:443/x")),
            QStringLiteral("panel.example.com"));
  EXPECT_EQ(panelHostKey(QStringLiteral("https://a.com:8443")), QStringLiteral("a.com:8443"));
  EXPECT_EQ(panelHostKey(QStringLiteral("http://a.com:80")), QStringLiteral("a.com"));
  EXPECT_EQ(panelHostKey(QStringLiteral("[2001:db8::1]:9000")),
            QStringLiteral("[2001:db8::1]:9000"));
  EXPECT_EQ(parsePanelType(QStringLiteral("XBoard")), PanelType::xboard);
  EXPECT_EQ(parsePanelType(QStringLiteral("xv2b")), PanelType::xv2b);
  // An unknown type gives xboard and no error.
  EXPECT_EQ(parsePanelType(QStringLiteral("other")), PanelType::xboard);
  const QStringList list{QStringLiteral("https://b.com"), QStringLiteral("https://c.com")};
  // a.com is not in the list, so c.com, named by the third argument and present in the list, takes
  // its place. With nothing named, the next call leaves a.com as it is. An address that is kept
  // comes back as it was written, with its capitals and final slash.
  EXPECT_EQ(
      choosePanelAddress(QStringLiteral("https://a.com"), list, {QStringLiteral("https://c.com")}),
      QStringLiteral("https://c.com"));
  EXPECT_EQ(choosePanelAddress(QStringLiteral("https://a.com"), list, {}),
            QStringLiteral("https://a.com"));
  EXPECT_EQ(choosePanelAddress(QStringLiteral("https://B.com/"), list, {}),
            QStringLiteral("https://B.com/"));
  // An empty list puts no limit on addresses: even "x" is accepted.
  EXPECT_TRUE(panelListAccepts({}, QStringLiteral("x")));
  // The types are found in both spellings, the quoted JSON key and the bare YAML one. Two matches
  // give the count 2 and the names in the order of the text; no match gives a question mark.
  EXPECT_EQ(proxyTypesSummary(QStringLiteral("{\"type\": \"ss\"}, type: vmess")),
            QStringLiteral("2 个: ss/vmess"));
  EXPECT_EQ(proxyTypesSummary(QStringLiteral("none")), QStringLiteral("?"));
  EXPECT_EQ(maskIpForLog(QStringLiteral("1.2.3.4")), QStringLiteral("[ip]"));
  // Four parts joined by dots do not make an address: this name keeps its first letter and its
  // last label. A name of two labels keeps only its first letter.
  EXPECT_EQ(maskIpForLog(QStringLiteral("a.b.c.example.com")), QStringLiteral("a***.com"));
  EXPECT_EQ(maskIpForLog(QStringLiteral("panel.com")), QStringLiteral("p***"));
  // A language without a translation gets en-US. In zh_Hant_TW the region decides and the script
  // part is dropped, and a language without a region gets its usual one, as ru does.
  EXPECT_EQ(contentLanguageTag(QStringLiteral("ja_JP")), QStringLiteral("en-US"));
  EXPECT_EQ(contentLanguageTag(QStringLiteral("zh_Hant_TW")), QStringLiteral("zh-TW"));
  EXPECT_EQ(contentLanguageTag(QStringLiteral("zh_CN")), QStringLiteral("zh-CN"));
  EXPECT_EQ(contentLanguageTag(QStringLiteral("ru")), QStringLiteral("ru-RU"));
}

TEST(PanelAddresses, ProxyUrlSpec) {
  // The user name ends at the first colon, so the password may contain more of them. The brackets
  // belong to the notation of IPv6 addresses and are not part of the host.
  const ProxyUrlSpec a = parseProxyUrlSpec(QStringLiteral("socks5h://user:pa:ss@[::1]:1081"));
  EXPECT_EQ(a.host, QStringLiteral("::1"));
  EXPECT_EQ(a.port, QStringLiteral("1081"));
  EXPECT_EQ(a.username.value_or(QString()), QStringLiteral("user"));
  EXPECT_EQ(a.password.value_or(QString()), QStringLiteral("pa:ss"));
  // The scheme may be in capitals, and a missing port means 1080, the usual one for SOCKS.
  const ProxyUrlSpec b = parseProxyUrlSpec(QStringLiteral("SOCKS5://host.example"));
  EXPECT_EQ(b.host, QStringLiteral("host.example"));
  EXPECT_EQ(b.port, QStringLiteral("1080"));
  EXPECT_FALSE(b.username.has_value());
  // A scheme is not required. The two parts are decoded after they are split: "p%3A1" becomes
  // "p:1", and its colon does not count as a separator.
  const ProxyUrlSpec c = parseProxyUrlSpec(QStringLiteral("u%40x:p%3A1@1.2.3.4:99"));
  EXPECT_EQ(c.username.value_or(QString()), QStringLiteral("u@x"));
  EXPECT_EQ(c.password.value_or(QString()), QStringLiteral("p:1"));
  EXPECT_EQ(c.port, QStringLiteral("99"));
}

TEST(PanelRequests, TimingLineRules) {
  PanelRequest r;
  // A quick and successful request writes nothing, which keeps the log short: 100 ms gives an
  // empty line and 3000 ms does not.
  EXPECT_TRUE(requestTimingLine("GET", "/api/v1/plan/fetch", 100, "HTTP 200", &r).isEmpty());
  EXPECT_FALSE(requestTimingLine("GET", "/api/v1/plan/fetch", 3000, "HTTP 200", &r).isEmpty());
  // These two marks are what the failover and the proxy fallback leave on a request. The line
  // spells them out, and it drops the query "?x=1" from the path, so parameters do not reach the
  // log.
  r.extras[extra::kFailoverCount] = 2;
  r.extras[extra::kTlsFallback] = true;
  EXPECT_EQ(
      requestTimingLine("POST", "/api/v1/passport/auth/login?x=1", 5, "HTTP 200", &r),
      QStringLiteral(
          "[HttpService] ⏱ POST /api/v1/passport/auth/login → HTTP 200 5ms 换域名×2 走了兜底代理"));
}

// ---- token storage ----------------------------------------------------------------------------

class TokenStorageTest : public vusk::test::TempDirFixture {
 protected:
  std::unique_ptr<PreferencesStore> prefs = test::tempPreferences(root);
  platform::MemoryCredentialStore store;
};

TEST_F(TokenStorageTest, ProtectedStorageHoldsTheTokenAndNoCopyIsKept) {
  TokenManager tm(store, *prefs);
  vusk::test::awaitTask(tm.saveToken(QStringLiteral("Bearer secret-1")));
  EXPECT_EQ(store.read(kTokenKey).value_or(""), "Bearer secret-1");
  EXPECT_FALSE(vusk::test::awaitTask(prefs->prefsGetString(kTokenKey)).has_value());
  // A second manager over the same stores stands for the next run of the program. It has nothing
  // in memory, so its state has to come from the protected storage.
  TokenManager again(store, *prefs);
  vusk::test::awaitTask(again.initTokenState());
  EXPECT_EQ(again.authState(), AuthState::authenticated);
  EXPECT_EQ(vusk::test::awaitTask(again.getToken()).value_or(QString()),
            QStringLiteral("Bearer secret-1"));
}

TEST_F(TokenStorageTest, FailedProtectedWriteKeepsAFallbackCopyThatIsNotPlain) {
  // One write fails, and the save that follows later works again. That is what lets the same test
  // see the copy appear and go away.
  store.failWrites(kTokenKey, 1);
  TokenManager tm(store, *prefs);
  test::LogCapture logs;
  vusk::test::awaitTask(tm.saveToken(QStringLiteral("tok-123456")));
  const auto copy = vusk::test::awaitTask(prefs->prefsGetString(kTokenKey));
  ASSERT_TRUE(copy.has_value());
  EXPECT_TRUE(copy->startsWith(QStringLiteral("obf:")));
  EXPECT_FALSE(copy->contains(QStringLiteral("tok-123456")));
  EXPECT_FALSE(logs.joined().contains(QStringLiteral("tok-123456")));
  // The file that holds the copy is readable by its owner only.
  const auto perms = std::filesystem::status(root / "prefs.json").permissions();
  EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
            std::filesystem::perms::none);
  // A later successful save removes the copy.
  vusk::test::awaitTask(tm.saveToken(QStringLiteral("tok-2")));
  EXPECT_FALSE(vusk::test::awaitTask(prefs->prefsGetString(kTokenKey)).has_value());
  // Puts the scrambled copy back by hand. The next line takes "tok-2" out of the protected
  // storage, so the old token can be found in the copy and nowhere else.
  vusk::test::awaitTask(prefs->prefsSetString(kTokenKey, *copy));
  store.remove(kTokenKey);
  // The read falls back to it when the protected storage fails to read.
  store.failReads(kTokenKey, 1);
  TokenManager again(store, *prefs);
  EXPECT_EQ(vusk::test::awaitTask(again.readStoredToken()).value_or(QString()),
            QStringLiteral("tok-123456"));
}

TEST(TokenCopy, ScrambledFormRoundTripsAndOtherValuesAreNoToken) {
  // The token contains letters outside ASCII, which the scrambled form has to bring back
  // unchanged.
  const QString s = scrambleForDiagnostics(QStringLiteral("Bearer αβ"));
  EXPECT_EQ(deobfuscatePreferenceCopy(s).value_or(QString()), QStringLiteral("Bearer αβ"));
  // Cutting the four characters of "obf:" leaves a value without its mark. Such a value, like one
  // whose rest is not Base64, gives no token, so stray text is not sent as a credential.
  EXPECT_FALSE(deobfuscatePreferenceCopy(s.mid(4)).has_value());
  EXPECT_FALSE(deobfuscatePreferenceCopy(QStringLiteral("obf:***not base64***")).has_value());
}

TEST(DeviceText, SanitizedParts) {
  // Brackets and semicolons are removed, since they have a meaning of their own in a User-Agent,
  // and outer blanks are trimmed. The length is limited as well: 60 characters leave 48.
  EXPECT_EQ(sanitizeDevicePart(QStringLiteral(" Win (11); Pro ")), QStringLiteral("Win 11 Pro"));
  EXPECT_EQ(sanitizeDevicePart(QString(60, u'x')).size(), 48);
}

// ---- against the stand-in panel ---------------------------------------------------------------

class HttpServiceTest : public vusk::test::TempDirFixture {
 protected:
  void SetUp() override {
    vusk::test::TempDirFixture::SetUp();
    // Both listeners belong to one panel server and share its faults and its log. A fault set for
    // a path therefore hits whichever listener is asked first, and the listener's name in the log
    // tells where a request went.
    a = panel.addHttp("a", "127.0.0.1");
    b = panel.addHttp("b", "127.0.0.1");
    // The skew state and its hooks are kept for the whole process, so what an earlier test left
    // would change the offsets and warnings seen here.
    resetClockSkewStateForTest();
    installClockSkewHooks({});
    // The account's requests below are a signed-in client's unless a test signs out.
    vusk::test::awaitTask(tokens->saveToken(QStringLiteral("Bearer signed-in")));
  }
  void TearDown() override {
    // The listeners and the trusted roots outlive the fixture if they are not taken back, and
    // would then act on later tests.
    for (int id : authListeners) unlistenAuthExpired(id);
    setAdditionalTrustedRoots({});
    vusk::test::TempDirFixture::TearDown();
  }
  std::shared_ptr<HttpService> service(QString base, HttpConfig config = {},
                                       HttpService::NextCandidate next = {}) {
    // The service gets the fixture's clock and backoff table as plain pointers, so a test keeps it
    // in a local variable, which goes before the fixture does. A service that has to outlive them
    // must be detached first, as one test below does.
    HttpService::Params p;
    p.baseUrl = base;
    p.apiPrefix = QStringLiteral("/api/v1");
    p.config = std::move(config);
    p.nextCandidate = std::move(next);
    // Collects the address reported after a success, in the order of the reports.
    p.reportSuccess = [this](const QString& u) { successes << u; };
    p.tokens = tokens;
    p.clock = &clock;
    p.backoff = &backoff;
    return vusk::test::awaitTask(HttpService::create(std::move(p)));
  }
  // Hands out the given addresses one by one and then none. The lambda is mutable because the list
  // shrinks from call to call. Its captures live in the lambda object and not in the coroutine, so
  // the service has to hold on to that object while a lookup runs.
  HttpService::NextCandidate candidates(QStringList list) {
    return [this, list]() mutable -> QCoro::Task<std::optional<QString>> {
      // Counted before the list is looked at, so a lookup that finds nothing counts too.
      ++lookups;
      if (list.isEmpty()) co_return std::nullopt;
      co_return list.takeFirst();
    };
  }
  // Starts counting sign-out events; the count is read through *counter. The number is shared with
  // the listener, which therefore stays valid until TearDown removes it. A second call would begin
  // a new count.
  int countAuthExpired() {
    auto n = std::make_shared<int>(0);
    authListeners.push_back(listenAuthExpired([n] { ++*n; }));
    counter = n;
    return 0;
  }

  PanelServer panel;
  testbed::ListenerInfo a, b;
  // The order of the members matters from here on: the backoff table is built over the clock, and
  // the token manager over the store and the preferences. Members are destroyed in reverse, so
  // what others refer to goes last.
  VirtualClock clock;
  DownloadBackoff backoff{clock};
  std::unique_ptr<PreferencesStore> prefs = test::tempPreferences(root);
  platform::MemoryCredentialStore store;
  std::shared_ptr<TokenManager> tokens = std::make_shared<TokenManager>(store, *prefs);
  QStringList successes;
  int lookups = 0;
  std::vector<int> authListeners;
  std::shared_ptr<int> counter;
};

TEST_F(HttpServiceTest, GetJsonUnwrapsTheEnvelopeAndSendsTheToken) {
  panel.setGuestConfig({{"is_email_verify", 0}});
  vusk::test::awaitTask(tokens->saveToken(QStringLiteral("Bearer abc")));
  auto svc = service(q(a.baseUrl()));
  const Json guest = vusk::test::awaitTask(svc->getJson(QStringLiteral("/guest/comm/config")));
  EXPECT_EQ(guest.value("success", false), true);
  const auto logged = panel.log().last("/guest/comm/config");
  ASSERT_TRUE(logged);
  EXPECT_FALSE(logged->hasHeader("authorization"));  // auth-free path
  EXPECT_EQ(logged->header("user-agent"), "Vusk-SDK");
  EXPECT_EQ(logged->header("accept"), "application/json");
  // The answer is a failure envelope with status 200. send() returns it as it came, whereas
  // getJson() would turn it into an ApiError, and only the header sent matters here.
  panel.setFault("/user/info", Fault::json(200, "ignored"));
  vusk::test::awaitTask(
      svc->send(svc->newRequest(QStringLiteral("GET"), QStringLiteral("/user/info"))));
  EXPECT_EQ(panel.log().last("/user/info")->header("authorization"), "Bearer abc");
  // A request that worked reports the domain it used.
  EXPECT_EQ(successes.value(0), q(a.baseUrl()));
}

TEST_F(HttpServiceTest, SignedOutTheAccountsRequestsAreNotSent) {
  // SetUp has saved a token, so it has to be cleared for a signed-out client.
  vusk::test::awaitTask(tokens->clearToken());
  countAuthExpired();
  auto svc = service(q(a.baseUrl()));
  struct Case {
    const char* method;
    const char* path;
  };
  // The cases cover both methods and a path with a query, so the check for a token cannot depend
  // on the exact text of the path.
  for (const Case& c : {Case{"GET", "/user/notice/fetch"}, Case{"GET", "/user/checkin"},
                        Case{"POST", "/user/checkin"}, Case{"GET", "/user/invite/fetch"},
                        Case{"GET", "/user/info?t=1"}}) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    const QString path = QString::fromLatin1(c.path);
    try {
      if (std::string(c.method) == "GET")
        vusk::test::awaitTask(svc->getJson(path));
      else
        vusk::test::awaitTask(svc->postJson(path, Json::object()));
      ADD_FAILURE() << "sent";
    } catch (const UnauthorizedError& e) {
      EXPECT_EQ(e.message(), QStringLiteral("Please log in first"));
    }
    // The log is asked for the path without its query, so "/user/info?t=1" is counted as
    // "/user/info". Zero means that the request was stopped inside the client.
    EXPECT_EQ(panel.log().count(path.section(u'?', 0, 0).toStdString()), 0u);
  }
  // No sign-out follows a request that was never sent.
  EXPECT_EQ(*counter, 0);
  // The guest and sign-in requests still go out.
  panel.setGuestConfig({{"is_email_verify", 0}});
  vusk::test::awaitTask(svc->getJson(QStringLiteral("/guest/comm/config")));
  EXPECT_EQ(panel.log().count("/guest/comm/config"), 1u);
  // Signed in again, the same request is sent with the token.
  vusk::test::awaitTask(tokens->saveToken(QStringLiteral("Bearer again")));
  panel.setFault("/user/notice/fetch", Fault::json(200, "ignored"));
  vusk::test::awaitTask(
      svc->send(svc->newRequest(QStringLiteral("GET"), QStringLiteral("/user/notice/fetch"))));
  ASSERT_TRUE(panel.log().last("/user/notice/fetch"));
  EXPECT_EQ(panel.log().last("/user/notice/fetch")->header("authorization"), "Bearer again");
}

TEST_F(HttpServiceTest, PanelFailureEnvelopeBecomesApiError) {
  // The failure is in the envelope while the HTTP status is 200. The resulting error has the
  // panel's message but no status; the 502 page below gives an error with both.
  panel.setFault("/user/info", Fault::json(200, "no plan"));
  auto svc = service(q(a.baseUrl()));
  try {
    vusk::test::awaitTask(svc->getJson(QStringLiteral("/user/info")));
    FAIL();
  } catch (const ApiError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("no plan"));
    EXPECT_FALSE(e.status.has_value());
  }
  panel.setFault("/user/info", Fault::html(502));
  try {
    vusk::test::awaitTask(svc->getJson(QStringLiteral("/user/info")));
    FAIL();
  } catch (const ApiError& e) {
    EXPECT_EQ(e.status.value_or(0), 502);
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("服务器繁忙")));
  }
}

// A 401 from the panel ends the session: the token goes from memory and from the protected
// storage, and listeners hear of it once. A request marked kSkipAuthError gets the same exception
// but leaves the session alone.
TEST_F(HttpServiceTest, UnauthorizedClearsTheTokenAndEmitsOneEvent) {
  vusk::test::awaitTask(tokens->saveToken(QStringLiteral("Bearer t1")));
  countAuthExpired();
  auto svc = service(q(a.baseUrl()));
  panel.setFault("/user/info", Fault::json(401, "expired"));
  EXPECT_THROW(vusk::test::awaitTask(svc->getJson(QStringLiteral("/user/info"))),
               UnauthorizedError);
  EXPECT_EQ(*counter, 1);
  EXPECT_FALSE(vusk::test::awaitTask(tokens->hasToken()));
  EXPECT_FALSE(store.read(kTokenKey).has_value());
  // A probe's 401 never signs out.
  vusk::test::awaitTask(tokens->saveToken(QStringLiteral("Bearer t2")));
  EXPECT_THROW(vusk::test::awaitTask(
                   svc->getJson(QStringLiteral("/user/info"), Json{{extra::kSkipAuthError, true}})),
               UnauthorizedError);
  EXPECT_EQ(*counter, 1);
  EXPECT_TRUE(vusk::test::awaitTask(tokens->hasToken()));
}

TEST_F(HttpServiceTest, LateUnauthorizedForAReplacedTokenIsIgnored) {
  vusk::test::awaitTask(tokens->saveToken(QStringLiteral("Bearer old")));
  countAuthExpired();
  auto svc = service(q(a.baseUrl()));
  Fault slow = Fault::json(401, "expired");
  // The delay keeps the answer back long enough for the second sign-in to be saved before the 401
  // arrives. It is real time, since the panel does not run on the virtual clock.
  slow.delay = std::chrono::milliseconds(300);
  panel.setFault("/user/info", slow);
  auto started = startTask<Json>(svc->getJson(QStringLiteral("/user/info")));
  // The request is on its way with the old token; the user signs in again meanwhile.
  vusk::test::awaitTask(tokens->saveToken(QStringLiteral("bearer new")));
  vusk::test::waitUntil([&] { return started->done; }, 20'000);
  ASSERT_TRUE(started->done);
  // The request itself still fails. What must not happen is that its 401, which concerns the old
  // token, removes the new one.
  EXPECT_TRUE(started->error);
  EXPECT_EQ(*counter, 0);
  EXPECT_EQ(vusk::test::awaitTask(tokens->getToken()).value_or(QString()),
            QStringLiteral("bearer new"));
}

// The owner of the clock, stores and backoff table a service was made over goes while a
// request is under way (a quit, a logout, a test's teardown): the request ends at once as
// cancelled, and its late answer signs nobody out and reaches none of what went.
TEST_F(HttpServiceTest, ADetachedServicesRequestInFlightEndsWithoutTouchingWhatWent) {
  // These objects are the test's own and not the fixture's, so that they can be destroyed while
  // the request is still open.
  auto ownClock = std::make_unique<VirtualClock>();
  auto ownBackoff = std::make_unique<DownloadBackoff>(*ownClock);
  auto ownPrefs =
      std::make_unique<PreferencesStore>(SharedPreferences::load(root / "owner-prefs.json"));
  auto ownStore = std::make_unique<platform::MemoryCredentialStore>();
  auto ownTokens = std::make_shared<TokenManager>(*ownStore, *ownPrefs);
  vusk::test::awaitTask(ownTokens->saveToken(QStringLiteral("Bearer owned")));
  HttpService::Params p;
  p.baseUrl = q(a.baseUrl());
  p.apiPrefix = QStringLiteral("/api/v1");
  // A next domain is on offer, so a failover that wrongly followed the cancellation would show in
  // lookups.
  p.nextCandidate = candidates({q(b.baseUrl())});
  p.tokens = ownTokens;
  p.clock = ownClock.get();
  p.backoff = ownBackoff.get();
  auto svc = vusk::test::awaitTask(HttpService::create(std::move(p)));
  countAuthExpired();
  Fault slow = Fault::json(401, "expired");
  slow.delay = std::chrono::milliseconds(400);
  panel.setFault("/user/info", slow);
  auto started = startTask<Json>(svc->getJson(QStringLiteral("/user/info")));
  // The stand-in logs the request as it answers (after the delay): the log is looked at between
  // short sleeps, before the client's next turn reads the answer.
  for (int i = 0; i < 400 && panel.log().count("/user/info") == 0; ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(2);
  }
  ASSERT_EQ(panel.log().count("/user/info"), 1u);
  // If the client had already read the answer, the detach would have nothing left to cancel and
  // the test would prove nothing.
  ASSERT_FALSE(started->done);

  // The detach aborts the running reply once. Qt may print "QNetworkReplyImplPrivate::error:
  // Internal problem, this method must only be called once." after it: the 401's error, on its way
  // from the network thread, reaches the reply after the abort's own cancel (an answer
  // without an error status leaves no such print). The print is Qt's, not a second abort.
  svc->detach();
  // The objects go in the order of their dependence: the manager before its stores, the backoff
  // table before its clock. The service still shares the token manager, so this first reset does
  // not destroy it, and it can be asked further down.
  ownTokens.reset();
  ownStore.reset();
  ownPrefs.reset();
  ownBackoff.reset();
  ownClock.reset();
  // The virtual clock is gone, so this waits in real time. The detach has to end the request by
  // itself, without any timer of the old clock.
  vusk::test::waitUntil([&] { return started->done; }, 3000);
  ASSERT_TRUE(started->done);
  EXPECT_TRUE(started->error);
  // The panel's late answer has gone out whole. A request sent after it over the same event
  // loop comes back only once the loop has read every connection that was readable before it:
  // the late answer has been taken in (or dropped), and it found nobody to sign out.
  for (int i = 0; i < 2000 && panel.answersWritten("/user/info") == 0; ++i) QThread::msleep(5);
  ASSERT_EQ(panel.answersWritten("/user/info"), 1);
  vusk::test::awaitTask(service(q(a.baseUrl()))->getJson(QStringLiteral("/guest/comm/config")));
  EXPECT_EQ(*counter, 0);
  EXPECT_EQ(lookups, 0);  // no failover either
  EXPECT_TRUE(svc->detached());
  EXPECT_TRUE(svc->tokenManager().detached());
  EXPECT_FALSE(vusk::test::awaitTask(svc->tokenManager().readStoredToken()).has_value());
  // A detached service stays detached: a new request is refused with an error and does not reach
  // for the objects that are gone.
  EXPECT_THROW(vusk::test::awaitTask(svc->getJson(QStringLiteral("/user/info"))), SdkError);
}

TEST_F(HttpServiceTest, ForbiddenSignsOutOnlyForJson) {
  vusk::test::awaitTask(tokens->saveToken(QStringLiteral("Bearer t")));
  countAuthExpired();
  auto svc = service(q(a.baseUrl()));
  // A web page with status 403 may come from something between client and panel, so it says
  // nothing about the account. Only the JSON answer below is taken as the panel's own word. Both
  // end as ApiError, unlike a 401.
  panel.setFault("/user/info", Fault::html(403));
  EXPECT_THROW(vusk::test::awaitTask(svc->getJson(QStringLiteral("/user/info"))), ApiError);
  EXPECT_EQ(*counter, 0);
  EXPECT_TRUE(vusk::test::awaitTask(tokens->hasToken()));
  panel.setFault("/user/info", Fault::json(403, "banned"));
  EXPECT_THROW(vusk::test::awaitTask(svc->getJson(QStringLiteral("/user/info"))), ApiError);
  EXPECT_EQ(*counter, 1);
  EXPECT_FALSE(vusk::test::awaitTask(tokens->hasToken()));
}

// Which failures move a request to the next panel domain.
TEST_F(HttpServiceTest, FailoverTableByMethodAndFailure) {
  // The rows show what may be sent again. A GET moves on after a 503, but not after a 404, which
  // another domain would answer the same way. A POST could take effect twice, so a 503 does not
  // move it. A 429 moves even a POST if a web page came with it, but not if the panel gave a
  // reason. kNeverResend overrules all of this.
  struct Case {
    const char* name;
    QString method;
    Fault fault;
    Json extras;
    bool movesOn;
  } cases[] = {
      {"GET 503", "GET", Fault::json(503, "down"), Json::object(), true},
      {"GET 404", "GET", Fault::json(404, "missing"), Json::object(), false},
      {"POST 503", "POST", Fault::json(503, "down"), Json::object(), false},
      {"POST 429 message", "POST", Fault::json(429, "slow down"), Json::object(), false},
      {"POST 429 page", "POST", Fault::html(429), Json::object(), true},
      {"GET 429 empty json", "GET", Fault::emptyJson(429), Json::object(), true},
      {"GET 503 never resend", "GET", Fault::json(503, "down"), Json{{extra::kNeverResend, true}},
       false},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The panel is shared by all rows, so faults, log and lookup count are cleared; otherwise a
    // row would inherit requests from the one before.
    panel.clearFaults();
    panel.log().clear();
    lookups = 0;
    // The fault is used up by the first listener asked, so a request that moves on gets a normal
    // answer from the second.
    panel.setFault("/guest/comm/config", c.fault.once());
    auto svc = service(q(a.baseUrl()), {}, candidates({q(b.baseUrl())}));
    auto req = svc->newRequest(c.method, QStringLiteral("/guest/comm/config"), c.extras);
    // Whether the request fails in the end differs from row to row and is not checked. The log and
    // the counters show what it did.
    try {
      vusk::test::awaitTask(svc->send(req));
    } catch (const HttpFailure&) {
    }
    EXPECT_EQ(lookups, c.movesOn ? 1 : 0);
    // This holds the requests on both listeners: one if the request stayed, two if it moved, the
    // last of them on "b".
    const auto onB = panel.log().forPath("/guest/comm/config");
    EXPECT_EQ(onB.size(), c.movesOn ? 2u : 1u);
    if (c.movesOn) {
      EXPECT_EQ(onB.back().listener, "b");
      EXPECT_EQ(req->intExtra(extra::kFailoverCount), 1);
      // The move also changes the service, so the next request starts on the domain that answered.
      EXPECT_EQ(svc->baseUrl(), q(b.baseUrl()));
    }
  }
}

// The HTTP client sends a reset request once more by itself, so a failure needs two resets.
Fault resetTwice() {
  Fault f = Fault::connectionReset();
  f.times = 2;
  return f;
}

TEST_F(HttpServiceTest, ReplaySafePostFailsOverOnConnectionError) {
  panel.setFault("/passport/auth/login", resetTwice());
  auto svc = service(q(a.baseUrl()), {}, candidates({q(b.baseUrl())}));
  // A lost connection does not tell whether the panel acted on the POST. Without the mark it is
  // therefore not sent to another domain, although one is on offer.
  auto plain = svc->newRequest("POST", "/passport/auth/login");
  EXPECT_THROW(vusk::test::awaitTask(svc->send(plain)), HttpFailure);
  EXPECT_EQ(lookups, 0);
  panel.clearFaults();
  panel.setFault("/passport/auth/login", resetTwice());
  // With kReplaySafe the caller states that a repetition does no harm, and the same kind of
  // failure now leads to one lookup and a request on "b".
  auto safe = svc->newRequest("POST", "/passport/auth/login", Json{{extra::kReplaySafe, true}});
  safe->body = "{}";
  try {
    vusk::test::awaitTask(svc->send(safe));
  } catch (const HttpFailure& f) {
    // The stand-in may refuse the empty login; what matters is where it went.
    EXPECT_TRUE(f.response.has_value());
  }
  EXPECT_EQ(lookups, 1);
  EXPECT_EQ(panel.log().forPath("/passport/auth/login").back().listener, "b");
}

TEST_F(HttpServiceTest, FourthFailoverAndOldRequestsAreRefused) {
  auto c = panel.addHttp("c");
  auto d = panel.addHttp("d");
  auto e = panel.addHttp("e");
  panel.setFault("/user/info", Fault::json(503, "down"));
  // Four further domains are on offer, one more than a request may use. The fault has no limit, so
  // it hits them all.
  auto svc = service(q(a.baseUrl()), {},
                     candidates({q(b.baseUrl()), q(c.baseUrl()), q(d.baseUrl()), q(e.baseUrl())}));
  test::LogCapture logs;
  auto req = svc->newRequest("GET", "/user/info");
  // A step of zero keeps the clock still, so the limit of 45 seconds cannot end the request before
  // the limit on the count does.
  EXPECT_THROW(awaitVirtual(svc->send(req), clock, Millis(0)), HttpFailure);
  EXPECT_EQ(req->intExtra(extra::kFailoverCount), 3);
  // One first attempt and three moves make four requests, on a, b, c and d. The domain e is left
  // out.
  EXPECT_EQ(panel.log().count("/user/info"), 4u);
  EXPECT_TRUE(logs.contains(QStringLiteral("故障转移次数已达上限 (3)")));
  // A request that started more than 45 s ago is not moved again.
  auto old = svc->newRequest("GET", "/user/info");
  // Stamps the request with the present time by hand. Moving the clock by 45001 ms then puts it
  // one millisecond past the limit, and the service refuses before it asks for a candidate.
  old->extras[extra::kStartedMs] = qint64(clock.monotonic().count());
  clock.advance(Millis(45'001));
  lookups = 0;
  EXPECT_THROW(vusk::test::awaitTask(svc->send(old)), HttpFailure);
  EXPECT_EQ(lookups, 0);
  EXPECT_TRUE(logs.contains(QStringLiteral("这个请求已经折腾超过 45 秒")));
}

TEST_F(HttpServiceTest, FirstDomainDyingMidSessionMovesRequestsOn) {
  // This server is separate from the fixture's, so it can be stopped without taking the next
  // domain down with it.
  auto first = std::make_unique<PanelServer>();
  const auto dying = first->addHttp("dying");
  first->setGuestConfig({{"x", 1}});
  panel.setGuestConfig({{"x", 2}});
  auto svc = service(q(dying.baseUrl()), {}, candidates({q(b.baseUrl())}));
  EXPECT_EQ(vusk::test::awaitTask(svc->getJson(QStringLiteral("/guest/comm/config")))["data"]["x"],
            1);
  EXPECT_EQ(lookups, 0);
  // The first domain goes away mid-session: the refused connection fails over to the next.
  first->stop();
  first.reset();
  // The value 2 comes from the second panel's config. It proves that the answer is fresh and not a
  // repeat of the first one.
  const Json r = vusk::test::awaitTask(svc->getJson(QStringLiteral("/guest/comm/config")));
  EXPECT_EQ(r["data"]["x"], 2);
  EXPECT_EQ(lookups, 1);
  EXPECT_EQ(panel.log().last("/guest/comm/config")->listener, "b");
  EXPECT_EQ(svc->baseUrl(), q(b.baseUrl()));
  // Later requests start on the new domain without another lookup.
  vusk::test::awaitTask(svc->getJson(QStringLiteral("/guest/comm/config")));
  EXPECT_EQ(lookups, 1);
}

TEST_F(HttpServiceTest, FailuresWithinTwoSecondsShareOneLookup) {
  auto c = panel.addHttp("c");
  panel.setFault("/guest/comm/config", Fault::json(503, "down").once());
  auto svc = service(q(a.baseUrl()), {}, candidates({q(b.baseUrl()), q(c.baseUrl())}));
  vusk::test::awaitTask(svc->send(svc->newRequest("GET", "/guest/comm/config")));
  // A second request still on the old domain reuses the recent target.
  panel.setFault("/guest/comm/config", Fault::json(503, "down").once());
  auto stale = svc->newRequest("GET", "/guest/comm/config");
  // Puts the request on the old domain, as if it had been made before the move. The clock has not
  // moved since then, so the earlier lookup is recent enough to be used again. Were it not, the
  // request would go on to "c".
  stale->baseUrl = q(a.baseUrl());
  vusk::test::awaitTask(svc->send(stale));
  EXPECT_EQ(lookups, 1);
  EXPECT_EQ(panel.log().forPath("/guest/comm/config").back().listener, "b");
  // A failure on the new domain asks for a new candidate.
  panel.setFault("/guest/comm/config", Fault::json(503, "down").once());
  // This request starts on "b", which is itself the recent target. Sending it there again would
  // not help, so a new candidate is fetched.
  vusk::test::awaitTask(svc->send(svc->newRequest("GET", "/guest/comm/config")));
  EXPECT_EQ(lookups, 2);
  EXPECT_EQ(panel.log().forPath("/guest/comm/config").back().listener, "c");
}

// ---- fallback through the built-in proxy ------------------------------------------------------

class FallbackTest : public HttpServiceTest {
 protected:
  void SetUp() override {
    HttpServiceTest::SetUp();
    // Makes the panel's test authority trusted, so that a certificate it has issued passes the
    // usual check. The base fixture's TearDown takes this back.
    QList<QSslCertificate> roots =
        QSslCertificate::fromData(QByteArray::fromStdString(panel.ca().certPem()));
    setAdditionalTrustedRoots(roots);
  }
};

TEST_F(FallbackTest, CertificateFailureIsResentThroughTheProxy) {
  // Directly "localhost" reaches a listener with a self-signed leaf; through the proxy the
  // same name leads to a listener with a valid one.
  auto bad = panel.addHttps("bad", "127.0.0.1", {"localhost"}, testbed::CertKind::SelfSigned);
  // Both listeners use the same port number on different loopback addresses. One and the same URL
  // can therefore lead to either of them, depending on who resolves the name.
  auto good =
      panel.addHttps("good", "127.0.0.2", {"localhost"}, testbed::CertKind::Valid, bad.port);
  testbed::SocksOptions so;
  so.hostMap["localhost"] = "127.0.0.2";
  SocksServer socks(so);
  HttpConfig config;
  config.fallbackProxyUrl = q(socks.url());
  panel.setGuestConfig({{"y", 2}});
  auto svc = service(q(bad.baseUrlFor("localhost")), config);
  // The proxy is examined in the background after the service is made. A request sent before that
  // is finished might find no proxy to fall back on.
  vusk::test::awaitTask(svc->waitForPrecheck());
  ASSERT_TRUE(svc->fallbackSocks().has_value());
  test::LogCapture logs;
  auto req = svc->newRequest("GET", "/guest/comm/config");
  const PanelResponse r = vusk::test::awaitTask(svc->send(req));
  EXPECT_EQ(r.body.value("success", false), true);
  EXPECT_TRUE(req->flag(extra::kTlsFallback));
  EXPECT_EQ(req->extras.value(extra::kFallbackReason, ""), "tls");
  EXPECT_EQ(panel.log().last("/guest/comm/config")->listener, "good");
  // At least one tunnel was opened, so the answer did come through the proxy.
  EXPECT_GE(socks.tunnelCount(), 1u);
  EXPECT_TRUE(logs.contains(QStringLiteral("[METRIC:fallback_triggered] 🔓 TLS 握手失败")));
}

TEST_F(FallbackTest, NeverResendRequestIsNotSentThroughTheProxy) {
  auto bad = panel.addHttps("bad", "127.0.0.1", {"localhost"}, testbed::CertKind::SelfSigned);
  testbed::SocksOptions so;
  so.hostMap["localhost"] = "127.0.0.2";
  SocksServer socks(so);
  HttpConfig config;
  config.fallbackProxyUrl = q(socks.url());
  // Both ways out are open, a proxy and a next domain, so the test shows that the mark closes the
  // two of them.
  auto svc = service(q(bad.baseUrlFor("localhost")), config, candidates({q(b.baseUrl())}));
  vusk::test::awaitTask(svc->waitForPrecheck());
  auto req = svc->newRequest("GET", "/user/resetSecurity", Json{{extra::kNeverResend, true}});
  EXPECT_THROW(vusk::test::awaitTask(svc->send(req)), HttpFailure);
  EXPECT_EQ(socks.tunnelCount(), 0u);
  EXPECT_EQ(lookups, 0);
  EXPECT_EQ(panel.log().count("/user/resetSecurity"), 0u);  // the handshake never completed
}

TEST_F(FallbackTest, NetworkFallbackMakesTheHostStickyUntilADirectAnswer) {
  // Nothing listens on 127.0.0.1:P; the proxy maps "localhost" to 127.0.0.2:P. P is held on
  // 127.0.0.1 (refusing) until the direct road comes back, so no other socket of the machine
  // answers there or takes it meanwhile.
  vusk::test::HeldPort direct;
  // Shares the port number with the refused address, so the URL works through the proxy and fails
  // directly.
  auto far = panel.addHttp("far", "127.0.0.2", direct.port());
  testbed::SocksOptions so;
  so.hostMap["localhost"] = "127.0.0.2";
  SocksServer socks(so);
  HttpConfig config;
  config.fallbackProxyUrl = q(socks.url());
  panel.setGuestConfig({{"z", 3}});
  auto svc = service(q(far.baseUrlFor("localhost")), config);
  vusk::test::awaitTask(svc->waitForPrecheck());
  test::LogCapture logs;
  auto first = svc->newRequest("GET", "/guest/comm/config");
  vusk::test::awaitTask(svc->send(first));
  EXPECT_EQ(first->extras.value(extra::kFallbackReason, ""), "network");
  EXPECT_TRUE(logs.contains(QStringLiteral("[METRIC:fallback_sticky_on]")));
  // The sticky mark is an entry in the backoff table under host and port. The table is passed in
  // from outside, so it can be checked here.
  const QString key = QStringLiteral("localhost:") + QString::number(far.port);
  EXPECT_TRUE(backoff.isDownloadBackedOff(key, false));
  // The next request goes straight through the proxy.
  const size_t tunnels = socks.tunnelCount();
  auto second = svc->newRequest("GET", "/guest/comm/config");
  vusk::test::awaitTask(svc->send(second));
  EXPECT_TRUE(second->flag(extra::kTlsFallback));
  // Equal is allowed, because a kept connection can carry the second request through the tunnel
  // that is already there.
  EXPECT_GE(socks.tunnelCount(), tunnels);
  EXPECT_EQ(panel.log().last("/guest/comm/config")->listener, "far");
  // After the sticky period a probe goes direct; once the direct road works it clears the mark.
  direct.release();
  auto near = panel.addHttp("near", "127.0.0.1", far.port);
  // One millisecond past five minutes, so the sticky period is over and the request goes direct
  // again.
  clock.advance(Millis(5 * 60'000 + 1));
  auto third = svc->newRequest("GET", "/guest/comm/config");
  vusk::test::awaitTask(svc->send(third));
  EXPECT_FALSE(third->flag(extra::kTlsFallback));
  EXPECT_EQ(panel.log().last("/guest/comm/config")->listener, "near");
  EXPECT_TRUE(logs.contains(QStringLiteral("直连恢复,回到直连优先")));
  EXPECT_FALSE(backoff.isDownloadBackedOff(key, false));
}

TEST_F(FallbackTest, PrecheckRefusesABadPortAndSkipsTheLocalConnect) {
  HttpConfig config;
  // 70000 is above 65535, the highest port number, so no proxy is set and the log says why.
  config.fallbackProxyUrl = QStringLiteral("socks5://127.0.0.1:70000");
  test::LogCapture logs;
  auto svc = service(q(a.baseUrl()), config);
  vusk::test::awaitTask(svc->waitForPrecheck());
  EXPECT_FALSE(svc->fallbackSocks().has_value());
  EXPECT_TRUE(logs.contains(QStringLiteral("兜底代理端口异常 (70000)")));
  // 127.0.0.1 is taken as it is, without a test connection (nothing listens on port 9).
  svc->updateFallbackProxyInPlace(QStringLiteral("socks5://u:p@127.0.0.1:9"));
  vusk::test::awaitTask(svc->waitForPrecheck());
  ASSERT_TRUE(svc->fallbackSocks().has_value());
  EXPECT_EQ(svc->fallbackSocks()->username.value_or(QString()), QStringLiteral("u"));
  // Taking the proxy away works at once; there is nothing to examine, so no wait is needed.
  svc->updateFallbackProxyInPlace(std::nullopt);
  EXPECT_FALSE(svc->fallbackSocks().has_value());
}

// ---- clock skew -------------------------------------------------------------------------------

class RecordingToasts : public ToastHost {
 public:
  // Returning true tells the caller that the toast was shown.
  bool showToastOnHost(const ToastRequest& r) override {
    shown.push_back(r);
    return true;
  }
  std::vector<ToastRequest> shown;
};

// The offset is measured against the installed clock, never against the wall clock: a
// virtual clock set far from today gives exact offsets, and moving it moves them.
TEST(ClockSkew, OffsetIsMeasuredAgainstTheInstalledClock) {
  // Writes a time as the Date header has it. The C locale keeps the names of days and months
  // English on any machine.
  auto httpDate = [](const QDateTime& t) {
    return QLocale::c().toString(t.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
  };
  VirtualClock clock(QDateTime(QDate(2031, 3, 4), QTime(5, 6, 7), Qt::UTC));
  resetClockSkewStateForTest();
  bool warningDue = false;
  installClockSkewHooks({&clock, [&warningDue] {
                           warningDue = true;
                           return false;  // in the background: no toast
                         }});
  observeServerDate(httpDate(clock.now().addSecs(40)));
  EXPECT_EQ(panelClockOffset(), std::chrono::seconds(40));
  // The clock now stands where the panel's was, so the next offset starts from zero and not from
  // 40 s.
  clock.setNow(clock.now().addSecs(40));
  observeServerDate(httpDate(clock.now().addSecs(20)));
  EXPECT_EQ(panelClockOffset(), Millis(0));  // under 30 s counts as none
  // An offset counts in both directions. This one is large enough to start the wait for the
  // warning.
  observeServerDate(httpDate(clock.now().addSecs(-150)));
  EXPECT_EQ(panelClockOffset(), std::chrono::seconds(-150));
  // The warning's three-second wait runs out on this clock.
  clock.advance(Millis(2999));
  EXPECT_FALSE(warningDue);
  clock.advance(Millis(1));
  EXPECT_TRUE(warningDue);
  // The callback returned false, so the warning was due but does not count as shown.
  EXPECT_FALSE(clockWarningShown());

  // Without an installed clock the process's own clock is the local time.
  installClockSkewHooks({});
  // The header has whole seconds and some time passes between the two readings, so this compares
  // with a margin of two seconds and not exactly.
  observeServerDate(httpDate(systemClock().now().addSecs(40)));
  EXPECT_NEAR(double(panelClockOffset().count()), 40'000.0, 2000.0);
  resetClockSkewStateForTest();
}

// The hooks go with the application whose clock they read: another clock leaves them, its own
// removes them, and a large offset then schedules nothing on it.
TEST(ClockSkew, TheHooksGoWithTheirClock) {
  auto httpDate = [](const QDateTime& t) {
    return QLocale::c().toString(t.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
  };
  VirtualClock clock(QDateTime(QDate(2031, 3, 4), QTime(5, 6, 7), Qt::UTC));
  VirtualClock other;
  resetClockSkewStateForTest();
  installClockSkewHooks({&clock, {}});
  // The hooks belong to another clock, so this call must leave them in place. Otherwise one
  // application that ends could remove the hooks of one that still runs.
  removeClockSkewHooks(other);
  observeServerDate(httpDate(clock.now().addSecs(150)));
  EXPECT_EQ(clock.pendingTimers(), 1u) << "still installed: the warning is scheduled";
  // Lets the scheduled timer run out, so the count of zero at the end cannot be spoilt by one left
  // over.
  clock.advance(Millis(5000));
  // Forgets the first warning. Without this, the second offset might schedule nothing for that
  // reason alone, and the removal would not be tested.
  resetClockSkewStateForTest();
  removeClockSkewHooks(clock);
  observeServerDate(httpDate(clock.now().addSecs(150)));
  EXPECT_EQ(clock.pendingTimers(), 0u) << "removed: nothing is scheduled on the clock";
  resetClockSkewStateForTest();
}

TEST_F(HttpServiceTest, ClockSkewWarnsOnceAfterThreeSeconds) {
  RecordingToasts toasts;
  setToastHost(&toasts);
  installClockSkewHooks({&clock, {}});
  // The panel's Date header follows real time plus the offset set on it, so the virtual clock has
  // to start at the real time for the difference to be right.
  clock.setNow(QDateTime::currentDateTimeUtc());
  auto svc = service(q(a.baseUrl()));
  panel.setDateOffset(std::chrono::seconds(40));
  vusk::test::awaitTask(
      svc->send(svc->newRequest(QStringLiteral("GET"), QStringLiteral("/guest/comm/config"))));
  EXPECT_NEAR(double(panelClockOffset().count()), 40'000.0, 2500.0);
  // An offset of 40 s is recorded but does not warn, even after more than the three seconds of
  // waiting.
  clock.advance(Millis(5000));
  EXPECT_TRUE(toasts.shown.empty());

  panel.setDateOffset(std::chrono::seconds(150));
  vusk::test::awaitTask(
      svc->send(svc->newRequest(QStringLiteral("GET"), QStringLiteral("/guest/comm/config"))));
  clock.advance(Millis(2900));
  EXPECT_TRUE(toasts.shown.empty());
  // 2900 + 200 = 3100 ms passes the three seconds, so the toast falls between the two checks.
  clock.advance(Millis(200));
  ASSERT_EQ(toasts.shown.size(), 1u);
  EXPECT_EQ(toasts.shown[0].kind, ToastKind::error);
  EXPECT_EQ(toasts.shown[0].duration, Millis(8000));
  EXPECT_TRUE(toasts.shown[0].text.contains(QStringLiteral("about 2 minutes")))
      << toasts.shown[0].text.toStdString();
  // The same offset again shows nothing more.
  vusk::test::awaitTask(
      svc->send(svc->newRequest(QStringLiteral("GET"), QStringLiteral("/guest/comm/config"))));
  clock.advance(Millis(5000));
  EXPECT_EQ(toasts.shown.size(), 1u);
  // The host is a local object known to the process by its address, so it has to be taken back
  // before the test ends.
  setToastHost(nullptr);
  installClockSkewHooks({});
}

// Once shown, the warning comes again only after an answer whose offset is under 45 s: one
// between 45 s and 90 s neither warns nor re-arms it.
TEST_F(HttpServiceTest, ClockSkewWarnsAgainOnlyAfterAnOffsetUnderFortyFiveSeconds) {
  RecordingToasts toasts;
  setToastHost(&toasts);
  installClockSkewHooks({&clock, {}});
  resetClockSkewStateForTest();
  auto svc = service(q(a.baseUrl()));
  // An answer from a panel whose clock is `seconds` ahead, measured against the real time now.
  const auto answerWith = [&](int seconds) {
    // Brings the clock back to real time before every answer. The 3500 ms added after each one
    // would otherwise build up and falsify the next offset.
    clock.setNow(QDateTime::currentDateTimeUtc());
    panel.setDateOffset(std::chrono::seconds(seconds));
    vusk::test::awaitTask(
        svc->send(svc->newRequest(QStringLiteral("GET"), QStringLiteral("/guest/comm/config"))));
    clock.advance(Millis(3500));
  };
  struct Step {
    int seconds;
    // The total number of toasts so far, not the number that this step adds.
    std::size_t toasts;
    bool shown;
    const char* what;
  } steps[] = {
      {150, 1, true, "the first large offset warns"},
      {150, 1, true, "the same offset again shows nothing"},
      {60, 1, true, "between 45 s and 90 s: no warning, nothing re-armed"},
      {150, 1, true, "still nothing"},
      {44, 1, false, "under 45 s re-arms the warning"},
      {60, 1, false, "between 45 s and 90 s warns nothing"},
      {-120, 2, true, "a large offset warns again"},
  };
  // The steps depend on one another and must run in this order: the last one warns only because
  // the answer with 44 s came before it.
  for (const Step& step : steps) {
    answerWith(step.seconds);
    EXPECT_EQ(toasts.shown.size(), step.toasts) << step.what;
    EXPECT_EQ(clockWarningShown(), step.shown) << step.what;
  }
  ASSERT_EQ(toasts.shown.size(), 2u);
  // The last offset is negative. The text gives its size, so -120 s also reads as about 2 minutes.
  EXPECT_TRUE(toasts.shown[1].text.contains(QStringLiteral("about 2 minutes")))
      << toasts.shown[1].text.toStdString();
  setToastHost(nullptr);
  installClockSkewHooks({});
  resetClockSkewStateForTest();
}

}  // namespace
}  // namespace vusk::board

namespace vusk::board {
namespace {

TEST_F(HttpServiceTest, DataPathRebuildReplaysOnceInPlace) {
  qint64 epoch = 1;
  int waits = 0;
  // The first hook tells the current epoch of the data path, and the second waits until the path
  // is stable. A changed epoch after the wait is how the service learns that the path was rebuilt
  // while its request was open.
  installDataPathHooks({[&epoch] { return std::optional<qint64>(epoch); },
                        [&waits, &epoch]() -> QCoro::Task<bool> {
                          ++waits;
                          epoch = 2;  // the tunnel was rebuilt meanwhile
                          co_return true;
                        }});
  panel.setGuestConfig({{"r", 1}});
  Fault reset = Fault::connectionReset();
  reset.times = 2;  // the client itself resends a reset GET once
  panel.setFault("/guest/comm/config", reset);
  // No next domain is on offer, so a success can come only from sending again to the same one. The
  // two resets use up the client's first attempt and its own repeat, and the third request is
  // answered.
  auto svc = service(q(a.baseUrl()), {}, candidates({}));
  test::LogCapture logs;
  auto req = svc->newRequest("GET", "/guest/comm/config");
  vusk::test::awaitTask(svc->send(req));
  EXPECT_EQ(waits, 1);
  EXPECT_TRUE(req->flag(extra::kTransitionRetried));
  // The request remembers the epoch after the rebuild, which is 2, and the mark that it was
  // replayed.
  EXPECT_EQ(req->extras.value(extra::kTransitionEpoch, 0), 2);
  EXPECT_TRUE(logs.contains(QStringLiteral("数据通路重建打断了请求,稳定后原地重发一次")));
  // A request marked never-resend is not replayed.
  panel.setFault("/user/invite/save", reset);
  auto once = svc->newRequest("GET", "/user/invite/save", Json{{extra::kNeverResend, true}});
  EXPECT_THROW(vusk::test::awaitTask(svc->send(once)), HttpFailure);
  // Still one wait: the request that must not be repeated fails without asking the hook.
  EXPECT_EQ(waits, 1);
  // The hooks refer to the local variables epoch and waits, so they must go before the test
  // returns.
  installDataPathHooks({});
}

TEST_F(HttpServiceTest, PinningWithoutItsCertificateRefusesEveryHttpsConnection) {
  // The listener's authority is trusted here, so a refusal cannot come from the ordinary check of
  // the chain. It has to come from the pinning.
  setAdditionalTrustedRoots(
      QSslCertificate::fromData(QByteArray::fromStdString(panel.ca().certPem())));
  auto tls = panel.addHttps("tls", "127.0.0.1", {"localhost"});
  HttpConfig config;
  config.enableCertificatePinning = true;
  config.certificatePath = QStringLiteral("/nonexistent/client-cert.crt");
  test::LogCapture logs;
  auto svc = service(q(tls.baseUrlFor("localhost")), config);
  // A certificate file that cannot be read does not switch pinning off. The service is still made,
  // but it refuses HTTPS from then on.
  EXPECT_TRUE(svc->pinnedCertificateFailed());
  EXPECT_TRUE(logs.contains(QStringLiteral("所有 HTTPS 连接将被拒绝")));
  try {
    vusk::test::awaitTask(svc->send(svc->newRequest("GET", "/guest/comm/config")));
    FAIL();
  } catch (const HttpFailure& f) {
    EXPECT_EQ(f.kind, HttpFailureKind::badCertificate);
  }
  EXPECT_EQ(panel.log().count("/guest/comm/config"), 0u);
}

TEST(SdkHttpConfig, TextFormNamesFourFieldsOnly) {
  HttpConfig c;
  // The path and the fallback proxy are set so that the test can show that they stay out of the
  // text. The fallback address may hold a password. An unset proxyUrl prints as null.
  c.userAgent = QStringLiteral("UA");
  c.certificatePath = QStringLiteral("assets/cert.pem");
  c.fallbackProxyUrl = QStringLiteral("socks5://127.0.0.1:7890");
  EXPECT_EQ(c.toString(), QStringLiteral("HttpConfig(userAgent: UA, enableCertificatePinning: "
                                         "false, ignoreCertificateHostname: false, proxyUrl: "
                                         "null)"));
}

TEST(SdkHttpConfig, ConfiguredSocksUrlWinsAndHasNoProbe) {
  // Two sources for the proxy are given at once, and the configured address wins over the one of
  // the inbound. It is taken without a probe.
  FallbackProxyInputs in;
  in.apiProxySpec = QStringLiteral("socks5://u:p@10.0.0.1:1080");
  in.inboundSocksUrl = []() -> QCoro::Task<QString> {
    co_return QStringLiteral("socks5://x:y@127.0.0.1:28910");
  };
  in.userAgent = []() -> QCoro::Task<QString> {
    co_return QStringLiteral("UA (Windows; id=0011aabb)");
  };
  const HttpConfig c = vusk::test::awaitTask(resolveSdkFallbackProxy(in));
  EXPECT_EQ(c.fallbackProxyUrl, QStringLiteral("socks5://u:p@10.0.0.1:1080"));
  EXPECT_FALSE(c.fallbackProbe);
  EXPECT_EQ(c.userAgent.value_or(QString()), QStringLiteral("UA (Windows; id=0011aabb)"));
  EXPECT_FALSE(c.enableCertificatePinning);
  EXPECT_FALSE(c.certificatePath.has_value());
  // With no configured address left, the inbound one is used, and it comes with a probe. That the
  // core is not running does not prevent this.
  in.apiProxySpec.clear();
  in.coreRunning = []() -> QCoro::Task<bool> { co_return false; };
  in.userAgent = []() -> QCoro::Task<QString> {
    throw std::runtime_error("no device");
    // This line is not reached, but the co_return makes the lambda a coroutine. The exception then
    // arrives through the task, where the await finds it, and the fixed user agent takes over.
    co_return QString();
  };
  in.fallbackUserAgent = QStringLiteral("UA");
  const HttpConfig inbound = vusk::test::awaitTask(resolveSdkFallbackProxy(in));
  EXPECT_EQ(inbound.fallbackProxyUrl, QStringLiteral("socks5://x:y@127.0.0.1:28910"));
  EXPECT_TRUE(inbound.fallbackProbe);
  EXPECT_EQ(inbound.userAgent.value_or(QString()), QStringLiteral("UA"));
}

}  // namespace
}  // namespace vusk::board

namespace vusk::board {
namespace {

TEST_F(TokenStorageTest, BearerPrefixIsIgnoredInAnyCaseWhenComparingTokens) {
  auto tm = std::make_shared<TokenManager>(store, *prefs);
  vusk::test::awaitTask(tm->saveToken(QStringLiteral("Bearer same")));
  int expired = 0;
  const int id = listenAuthExpired([&expired] { ++expired; });
  AuthInterceptor auth(tm);
  auto req = std::make_shared<PanelRequest>();
  req->path = QStringLiteral("/api/v1/user/info");
  // The same token as the saved one but with a small "b" in the prefix. If the two were compared
  // letter by letter, the 401 would look like one for a replaced token and would be ignored.
  req->headers["authorization"] = "bearer same";
  PanelResponse r;
  r.status = 401;
  r.body = Json::object();
  // The interceptor is called directly, without a server or a service, and what it returns is not
  // used. The event and the cleared token are the result.
  vusk::test::awaitTask(auth.onError(HttpFailure(HttpFailureKind::badResponse, req, std::nullopt,
                                                 CauseKind::none, std::nullopt, r)));
  EXPECT_EQ(expired, 1);
  EXPECT_FALSE(vusk::test::awaitTask(tm->hasToken()));
  unlistenAuthExpired(id);
}

TEST_F(TokenStorageTest, InstallIdWithCapitalDigitsIsReplaced) {
  // The id is also cached for the whole process. The cache is emptied so that the call reads the
  // stored value and not one from an earlier test.
  resetInstallIdCacheForTest();
  vusk::test::awaitTask(prefs->prefsSetString(kInstallIdKey, QStringLiteral("ABCDEF12")));
  const QString id = vusk::test::awaitTask(installId(*prefs));
  EXPECT_NE(id, QStringLiteral("ABCDEF12"));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{8}$")).match(id).hasMatch());
  // The new id is written back, so the replacement happens once and not at every start.
  EXPECT_EQ(vusk::test::awaitTask(prefs->prefsGetString(kInstallIdKey)).value_or(QString()), id);
  // Emptying the cache again makes the next call read the preferences, as a new run would.
  resetInstallIdCacheForTest();
  EXPECT_EQ(vusk::test::awaitTask(installId(*prefs)), id);  // kept once valid
  resetInstallIdCacheForTest();
}

}  // namespace
}  // namespace vusk::board

namespace vusk::board {
namespace {

// The certificate a listener presents, read with a socket that verifies nothing.
QSslCertificate presentedCertificate(const testbed::ListenerInfo& l) {
  QSslSocket socket;
  socket.setPeerVerifyMode(QSslSocket::VerifyNone);
  // Connects to the listener's numeric address but names "localhost" as the peer, the name its
  // certificate is made for.
  socket.connectToHostEncrypted(QString::fromStdString(l.host), quint16(l.port), "localhost");
  // A failed handshake gives a null certificate, which the caller has to check for.
  if (!socket.waitForEncrypted(5000)) return QSslCertificate();
  return socket.peerCertificate();
}

TEST_F(HttpServiceTest, PinnedSelfSignedCertificateIsAcceptedAndAuditedOnce) {
  auto tls = panel.addHttps("pinned", "127.0.0.1", {"localhost"}, testbed::CertKind::SelfSigned);
  const QSslCertificate offered = presentedCertificate(tls);
  ASSERT_FALSE(offered.isNull());
  // Other line breaks and trailing blanks than the server's text still match.
  const std::string pinned = (root / "pinned.crt").string();
  {
    // The file object lives in its own block, so the text is written out and the file closed
    // before the service reads it.
    QFile f(QString::fromStdString(pinned));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Each line break becomes a Windows one followed by two blanks, so the text differs from the
    // server's although the certificate is the same.
    f.write(offered.toPem().replace("\n", "\r\n  "));
  }
  test::IssueCapture issues(clock);
  clock.setNow(QDateTime::currentDateTimeUtc());
  installPanelCertificateAudit(clock, prefs.get());
  HttpConfig config;
  config.enableCertificatePinning = true;
  config.certificatePath = QString::fromStdString(pinned);
  auto svc = service(q(tls.baseUrlFor("localhost")), config);
  ASSERT_FALSE(svc->pinnedCertificateFailed());
  panel.setGuestConfig({{"is_email_verify", 0}});
  // Two requests meet the same certificate, and a single event is expected below: the audit must
  // not report again for every connection.
  for (int i = 0; i < 2; ++i) {
    const Json answer = vusk::test::awaitTask(svc->getJson("/guest/comm/config"));
    EXPECT_EQ(answer.value("success", false), true);
  }
  vusk::test::awaitTask(prefs->prefsGetBool("tls_audit_v1_api_self_signed"));
  ASSERT_EQ(issues.events.size(), 1u);
  EXPECT_EQ(issues.events.front().tag("tls_channel"), QStringLiteral("api"));
  EXPECT_EQ(issues.events.front().tag("tls_reason"), QStringLiteral("self_signed"));
  // Removes the audit's hold on the preferences, which go with the fixture.
  installPanelCertificateAudit(clock, nullptr);
}

TEST_F(HttpServiceTest, PinningRefusesAValidCertificateThatIsNotThePinnedOne) {
  setAdditionalTrustedRoots(
      QSslCertificate::fromData(QByteArray::fromStdString(panel.ca().certPem())));
  auto tls = panel.addHttps("other", "127.0.0.1", {"localhost"});
  const std::string pinned = (root / "pinned.crt").string();
  {
    QFile f(QString::fromStdString(pinned));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Pins the authority's own certificate. The listener's certificate is valid under that trusted
    // authority and is refused all the same, because pinning asks for the very certificate in the
    // file.
    f.write(QByteArray::fromStdString(panel.ca().certPem()));
  }
  HttpConfig config;
  config.enableCertificatePinning = true;
  config.certificatePath = QString::fromStdString(pinned);
  auto svc = service(q(tls.baseUrlFor("localhost")), config);
  EXPECT_THROW(vusk::test::awaitTask(svc->send(svc->newRequest("GET", "/guest/comm/config"))),
               HttpFailure);
  // The refusal comes during the handshake, before the request is sent, so the panel has nothing
  // in its log.
  EXPECT_EQ(panel.log().count("/guest/comm/config"), 0u);
}

}  // namespace
}  // namespace vusk::board
