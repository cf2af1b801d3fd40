// The unlock check's HTTP client on loopback, through the stand-in core's mixed port: redirects
// it follows and those it returns, the credentials that never cross to another host, the run's
// cookie jar and its domain rule, and the body cut past 4 MiB.

#include <gtest/gtest.h>

#include <QNetworkProxy>

#include "support/await.h"
#include "unlock_stand_ins.h"

namespace vusk::screens::tools {
namespace {

using test::awaitTask;

class UnlockProbeClientTest : public test::UnlockStandIns {};

TEST_F(UnlockProbeClientTest, HttpsToHttpIsNotFollowed) {
  services_->setRedirect("a.test", "/start", httpUrlText("a.test", "/plain"), 301);
  route("a.test", "/plain", 200, "plain");
  auto client = newClient();
  const ProbeResponse r = awaitTask(probeGet(client, httpsUrl("a.test", "/start")));
  // The refused redirect is not an error: the caller gets the 301 itself, with the URL that gave
  // it and its Location header.
  EXPECT_EQ(r.statusCode, 301);
  EXPECT_EQ(r.finalUrl.path(), QStringLiteral("/start"));
  EXPECT_EQ(r.header("location").toStdString(), httpUrlText("a.test", "/plain"));
  EXPECT_TRUE(services_->requestsTo("a.test", "/plain").empty());
  // Plain http to https is fine, and relative locations resolve against the current URL.
  services_->setRedirect("a.test", "/up", "/done", 302);
  route("a.test", "/done", 200, "done");
  const ProbeResponse up = awaitTask(probeGet(client, httpsUrl("a.test", "/up")));
  EXPECT_EQ(up.statusCode, 200);
  EXPECT_EQ(up.body, QStringLiteral("done"));
  // "/done" has no host or scheme of its own, so reaching it shows that it was resolved against
  // the URL of the redirect.
  EXPECT_EQ(up.finalUrl.path(), QStringLiteral("/done"));
}

TEST_F(UnlockProbeClientTest, TheApplicationsProxyRuleDoesNotApply) {
  route("a.test", "/own", 200, "own way");
  // An application-wide proxy that leads nowhere.
  const QNetworkProxy before = QNetworkProxy::applicationProxy();
  // The setting holds for the whole process, so the old value is kept and put back as soon as the
  // request is done, ahead of the checks.
  QNetworkProxy::setApplicationProxy(
      QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 1));
  auto client = newClient();
  const ProbeResponse r = awaitTask(probeGet(client, httpsUrl("a.test", "/own")));
  QNetworkProxy::setApplicationProxy(before);
  EXPECT_EQ(r.body, QStringLiteral("own way"));
  // It came through the core's mixed port (the core lists the tunnel it made).
  EXPECT_TRUE(core_->waitForLog("a.test:" + std::to_string(https_.port), 2000));
}

TEST_F(UnlockProbeClientTest, PostRedirectsOnlyFollow303AsGet) {
  services_->setRedirect("a.test", "/p302", "/after", 302);
  services_->setRedirect("a.test", "/p307", "/after", 307);
  services_->setRedirect("a.test", "/p303", "/after", 303);
  route("a.test", "/after", 200, "after");
  auto client = newClient();
  // For a POST both statuses come back unfollowed, and the service must have received the body and
  // content type unchanged.
  for (int status : {302, 307}) {
    const std::string path = "/p" + std::to_string(status);
    const ProbeResponse r =
        awaitTask(probePost(client, httpsUrl("a.test", path), QStringLiteral("{\"k\":1}"),
                            QStringLiteral("application/json"), {}));
    EXPECT_EQ(r.statusCode, status);
    EXPECT_EQ(services_->requestsTo("a.test", path).at(0).body, "{\"k\":1}");
    EXPECT_EQ(services_->requestsTo("a.test", path).at(0).header("content-type"),
              "application/json");
  }
  // Has to come before the 303 case, which does reach "/after".
  EXPECT_TRUE(services_->requestsTo("a.test", "/after").empty());
  const ProbeResponse r =
      awaitTask(probePost(client, httpsUrl("a.test", "/p303"), QStringLiteral("x=1"),
                          QStringLiteral("application/x-www-form-urlencoded"), {}));
  EXPECT_EQ(r.statusCode, 200);
  const auto after = services_->requestsTo("a.test", "/after");
  ASSERT_EQ(after.size(), 1u);
  // Following a 303 turns the POST into a GET, and the body "x=1" is dropped.
  EXPECT_EQ(after[0].method, "GET");
  EXPECT_EQ(after[0].body, "");
}

TEST_F(UnlockProbeClientTest, CredentialsStayOnTheirHostWhileJarCookiesFollow) {
  route("b.test", "/hello", 200, "hi", {{"Set-Cookie", "bsid=2; Path=/"}});
  services_->setRedirect("a.test", "/x", "/x2", 302);
  services_->setRedirect("a.test", "/x2", httpsUrlText("b.test", "/y"), 302);
  route("b.test", "/y", 200, "landed");
  auto client = newClient();
  // Fills the jar with a cookie of b.test before the redirects start, so there is one to send when
  // they arrive there.
  awaitTask(probeGet(client, httpsUrl("b.test", "/hello")));
  const ProbeResponse r = awaitTask(
      probeGet(client, httpsUrl("a.test", "/x"),
               {{"Authorization", "Bearer secret"}, {"Cookie", "given=1"}, {"X-Extra", "kept"}}));
  EXPECT_EQ(r.body, QStringLiteral("landed"));
  // The hop from "/x" to "/x2" stays on a.test, so the given credentials are sent on both
  // requests.
  for (const char* path : {"/x", "/x2"}) {
    const testbed::LoggedRequest a = services_->requestsTo("a.test", path).at(0);
    EXPECT_EQ(a.header("authorization"), "Bearer secret") << path;
    EXPECT_EQ(a.header("cookie"), "given=1") << path;
  }
  const testbed::LoggedRequest b = services_->requestsTo("b.test", "/y").at(0);
  // The second hop changes the host: Authorization and the given Cookie are left behind, the jar's
  // cookie for b.test is sent instead, and a header that is no credential goes along.
  EXPECT_FALSE(b.hasHeader("authorization"));
  EXPECT_EQ(b.header("cookie"), "bsid=2");
  EXPECT_EQ(b.header("x-extra"), "kept");
  EXPECT_EQ(b.header("user-agent"), kUnlockUserAgent);
}

TEST_F(UnlockProbeClientTest, CookieDomainsFollowTheHostRule) {
  // Four cookies for four outcomes: no Domain keeps it to this host, ".shop.test" opens it to
  // sibling hosts, and the single label "test" and the foreign domain are both rejected.
  route("www.shop.test", "/set", 200, "set",
        {{"Set-Cookie", "host1=a"},
         {"Set-Cookie", "wide=b; Domain=.shop.test"},
         {"Set-Cookie", "single=c; Domain=test"},
         {"Set-Cookie", "other=d; Domain=elsewhere.test"}});
  route("www.shop.test", "/again", 200, "");
  route("api.shop.test", "/read", 200, "");
  route("elsewhere.test", "/read", 200, "");
  auto client = newClient();
  awaitTask(probeGet(client, httpsUrl("www.shop.test", "/set")));
  awaitTask(probeGet(client, httpsUrl("www.shop.test", "/again")));
  awaitTask(probeGet(client, httpsUrl("api.shop.test", "/read")));
  awaitTask(probeGet(client, httpsUrl("elsewhere.test", "/read")));
  EXPECT_EQ(services_->requestsTo("www.shop.test", "/again").at(0).header("cookie"),
            "host1=a; wide=b");
  EXPECT_EQ(services_->requestsTo("api.shop.test", "/read").at(0).header("cookie"), "wide=b");
  EXPECT_FALSE(services_->requestsTo("elsewhere.test", "/read").at(0).hasHeader("cookie"));

  EXPECT_EQ(cookieDomainFor(QStringLiteral("WWW.Shop.test"), QString()),
            QStringLiteral("www.shop.test"));
  // Blanks are trimmed, the leading dot is removed and the case is lowered before the domain is
  // compared with the host.
  EXPECT_EQ(cookieDomainFor(QStringLiteral("www.shop.test"), QStringLiteral(" .Shop.Test ")),
            QStringLiteral("shop.test"));
  EXPECT_EQ(cookieDomainFor(QStringLiteral("www.shop.test"), QStringLiteral("com")), std::nullopt);
  // "op.test" is the end of "shop.test" as text, but it does not start at a label, so it must not
  // match.
  EXPECT_EQ(cookieDomainFor(QStringLiteral("www.shop.test"), QStringLiteral("op.test")),
            std::nullopt);
  EXPECT_EQ(cookieDomainFor(QStringLiteral("www.shop.test"), QStringLiteral("shop..test")),
            std::nullopt);
  // A new client starts with an empty jar.
  auto fresh = newClient();
  awaitTask(probeGet(fresh, httpsUrl("api.shop.test", "/read")));
  // Index 1 is the new client's request; index 0 was made by the first client, which did send a
  // cookie.
  EXPECT_FALSE(services_->requestsTo("api.shop.test", "/read").at(1).hasHeader("cookie"));
}

TEST_F(UnlockProbeClientTest, TenRedirectsAreFollowedAndTheEleventhIsReturned) {
  // Builds the chain /r1 to /r12. Ten hops from /r1 end at /r11, whose own redirect is the
  // eleventh and is returned. From /r2 the ten hops end at /r12.
  for (int i = 1; i <= 11; ++i)
    services_->setRedirect("a.test", "/r" + std::to_string(i), "/r" + std::to_string(i + 1), 302);
  route("a.test", "/r12", 200, "end");
  auto client = newClient();
  const ProbeResponse r = awaitTask(probeGet(client, httpsUrl("a.test", "/r1")));
  EXPECT_EQ(r.statusCode, 302);
  EXPECT_EQ(r.finalUrl.path(), QStringLiteral("/r11"));
  // Checked before the request from "/r2", which does get to the end of the chain.
  EXPECT_TRUE(services_->requestsTo("a.test", "/r12").empty());
  const ProbeResponse ten = awaitTask(probeGet(client, httpsUrl("a.test", "/r2")));
  EXPECT_EQ(ten.statusCode, 200);
  EXPECT_EQ(ten.body, QStringLiteral("end"));
  // Without follow-redirects the first answer comes back.
  const ProbeResponse none = awaitTask(probeGet(client, httpsUrl("a.test", "/r1"), {}, false));
  EXPECT_EQ(none.statusCode, 302);
  // With following switched off, the Location header is handed over as sent, still relative.
  EXPECT_EQ(none.header("location"), QStringLiteral("/r2"));
}

TEST_F(UnlockProbeClientTest, BodiesAreCutPastFourMebibytesAndDecodedLeniently) {
  // Of a type the server does not compress, so the transfer is really 5 MiB long.
  testbed::ServiceHosts::Route plain;
  plain.body = std::string(5 * 1024 * 1024, 'x');
  plain.contentType = "application/octet-stream";
  services_->setRoute("a.test", "/big", plain);
  route("a.test", "/bad", 200, std::string("ok\xff\xfe", 4));
  auto client = newClient();
  const ProbeResponse big = awaitTask(probeGet(client, httpsUrl("a.test", "/big")));
  EXPECT_EQ(big.statusCode, 200);
  // The cut comes after the limit has been passed and not exactly on it, so the length is only
  // bounded from both sides. The body is plain ASCII, so its characters count as bytes.
  EXPECT_GT(big.body.size(), kProbeBodyLimit);
  EXPECT_LT(big.body.size(), 5 * 1024 * 1024);
  const ProbeResponse bad = awaitTask(probeGet(client, httpsUrl("a.test", "/bad")));
  EXPECT_TRUE(bad.body.startsWith(QStringLiteral("ok")));
  // The two bytes that are not valid UTF-8 become replacement characters, and the text before them
  // is kept.
  EXPECT_TRUE(bad.body.contains(QChar(0xFFFD)));
}

TEST_F(UnlockProbeClientTest, NoAnswerWithinEightSecondsIsARequestError) {
  services_->setFault("/slow", testbed::Fault::delayed(std::chrono::seconds(20)));
  // The client measures its limit on this clock, so the test need not wait the real 20 s of the
  // delayed answer.
  VirtualClock clock;
  auto client = newClient(clock);
  try {
    // The 9 s allowed here lie beyond the client's 8 s, so its own limit is what ends the request.
    awaitTask(probeGet(client, httpsUrl("a.test", "/slow")), clock, std::chrono::seconds(9));
    ADD_FAILURE() << "the slow answer was waited for";
  } catch (const ProbeRequestError& e) {
    EXPECT_STREQ(e.what(), "no answer within 8 s");
  }
  EXPECT_GE(clock.monotonic(), kProbeConnectLimit);
}

TEST_F(UnlockProbeClientTest, FailuresAndAClosedClientAreRequestErrors) {
  auto client = newClient();
  // A name the core cannot dial: its 502 to CONNECT is a failed request.
  EXPECT_THROW(awaitTask(probeGet(client, QStringLiteral("https://unknown.invalid/"))),
               ProbeRequestError);
  // Once closed, the client refuses new requests with the same error type as a failed one, so
  // callers need only one catch.
  closeProbeClient(client);
  EXPECT_THROW(awaitTask(probeGet(client, httpsUrl("a.test", "/x"))), ProbeRequestError);
}

}  // namespace
}  // namespace vusk::screens::tools
