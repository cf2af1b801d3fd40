// The pure pieces every subscription request shares: usage header, proxy addresses, URL and
// flag, user agent, file names, error predicates, the cancel token and the deadline.

#include <gtest/gtest.h>

#include "subscription/download_error.h"
#include "subscription/download_support.h"
#include "subscription/subscription_settings.h"

namespace vusk {
namespace {

struct UserinfoCase {
  const char* value;
  SubscriptionInfo expected;
};

TEST(Userinfo, HeaderGrammarTable) {
  const UserinfoCase cases[] = {
      {"upload=1; download=2; total=30; expire=40", {1, 2, 30, 40}},
      {"Upload=5; download=2", {0, 2, 0, 0}},                // keys are case-sensitive
      {"upload=12abc; download=7", {0, 7, 0, 0}},            // not decimal -> 0
      {"upload=; total=9", {0, 0, 9, 0}},                    // empty value -> 0
      {"upload=3=4; expire=5", {3, 0, 0, 5}},                // second "=" ends the value
      {"upload=1; upload=8", {8, 0, 0, 0}},                  // later piece wins
      {"=5; download", {0, 0, 0, 0}},                        // empty key, no "="
      {"  total=0x10 ; expire = 99", {0, 0, 0, 0}},          // hex is no number; "expire " key
      {"upload=9223372036854775807", {INT64_MAX, 0, 0, 0}},  // 64-bit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(parseSubscriptionUserinfo(QString::fromUtf8(c.value)), c.expected);
  }
}

TEST(Userinfo, HeaderLookupFallsBackToSuffixMatch) {
  const HeaderList exact = {{"Content-Type", "text/plain"}, {"Subscription-Userinfo", "upload=1"}};
  EXPECT_EQ(subscriptionUserinfoHeader(exact), QStringLiteral("upload=1"));
  const HeaderList blankExact = {{"subscription-userinfo", "  "},
                                 {"X-Subscription-UserInfo", "total=5"}};
  EXPECT_EQ(subscriptionUserinfoHeader(blankExact), QStringLiteral("total=5"));
  const HeaderList none = {{"x-other", "a"}, {"x-subscription-userinfo", " "}};
  EXPECT_FALSE(subscriptionUserinfoHeader(none));
}

struct ProxyCase {
  const char* text;
  const char* host;
  const char* port;
  std::optional<QString> user;
  std::optional<QString> pass;
};

TEST(ProxyAddress, ParseTable) {
  const ProxyCase cases[] = {
      {"127.0.0.1:1080", "127.0.0.1", "1080", {}, {}},
      {"socks5://u:p@h.example:7", "h.example", "7", QStringLiteral("u"), QStringLiteral("p")},
      {"HTTP://u:pa:ss@h:9", "h", "9", QStringLiteral("u"), QStringLiteral("pa:ss")},
      {"https://user@h:9", "h", "9", {}, {}},
      {"[::1]:1080", "[::1]", "1080", {}, {}},
      {"  a@b@host:5  ", "host", "5", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto p = parseProxyHostPort(QString::fromUtf8(c.text));
    EXPECT_EQ(p.host, QString::fromUtf8(c.host));
    EXPECT_EQ(p.port, QString::fromUtf8(c.port));
    EXPECT_EQ(p.username, c.user);
    EXPECT_EQ(p.password, c.pass);
  }
}

TEST(ProxyAddress, MissingPortAndEmptyPartsAreFormatErrors) {
  try {
    parseProxyHostPort(QStringLiteral("hostonly"));
    FAIL();
  } catch (const DownloadError& e) {
    EXPECT_EQ(e.kind(), DownloadErrorKind::format);
    EXPECT_EQ(e.message(), QStringLiteral("代理配置格式错误，缺少端口号: hostonly"));
  }
  for (const char* t : {"host:", ":80"}) {
    try {
      parseProxyHostPort(QString::fromUtf8(t));
      FAIL() << t;
    } catch (const DownloadError& e) {
      EXPECT_EQ(e.message(), QStringLiteral("代理配置格式错误: ") + QString::fromUtf8(t));
    }
  }
}

TEST(ProxyAddress, SocksUrlIsPercentDecoded) {
  const auto p = parseDownloadProxy(QStringLiteral("socks5h://us%40r:p%3Ass@10.0.0.1:28910"));
  EXPECT_EQ(p.host, QStringLiteral("10.0.0.1"));
  EXPECT_EQ(p.port, QStringLiteral("28910"));
  EXPECT_EQ(p.username, QStringLiteral("us@r"));
  EXPECT_EQ(p.password, QStringLiteral("p:ss"));
  EXPECT_THROW(parseDownloadProxy(QStringLiteral("socks5://nohost")), DownloadError);
}

TEST(Urls, NormaliseAndFlag) {
  EXPECT_EQ(normalizeSubscriptionUrl(QStringLiteral(" sub.example/api?x=1 ")),
            QStringLiteral("https://sub.example/api?x=1"));
  EXPECT_EQ(normalizeSubscriptionUrl(QStringLiteral("//sub.example/p")),
            QStringLiteral("https://sub.example/p"));
  EXPECT_EQ(normalizeSubscriptionUrl(QStringLiteral("http://a.example/p")),
            QStringLiteral("http://a.example/p"));
  EXPECT_EQ(normalizeSubscriptionUrl(QString()), QString());
  EXPECT_EQ(withHttpsScheme(QStringLiteral("http://x")), QStringLiteral("http://x"));
  EXPECT_EQ(withHttpsScheme(QStringLiteral("x.example")), QStringLiteral("https://x.example"));

  SubscriptionSettings s;
  s.clientFlag = QStringLiteral("vuskapp");
  installSubscriptionSettings(s);
  EXPECT_EQ(withMetaFlag(QStringLiteral("https://a.example/s?token=abc")),
            QStringLiteral("https://a.example/s?token=abc&flag=vuskapp"));
  EXPECT_EQ(withMetaFlag(QStringLiteral("https://a.example/s?flag=clash&token=abc")),
            QStringLiteral("https://a.example/s?flag=clash&token=abc"));
  s.subscriptionFlagSwitch = QStringLiteral(" False ");
  installSubscriptionSettings(s);
  EXPECT_EQ(withMetaFlag(QStringLiteral("a.example/s")),
            QStringLiteral("https://a.example/s?flag=meta"));
  installSubscriptionSettings({});
}

TEST(UserAgent, PrintableAscii) {
  EXPECT_EQ(subscriptionUserAgent(std::nullopt, QStringLiteral("1.2.3")),
            QStringLiteral("TolviClient/v1.2.3"));
  EXPECT_EQ(subscriptionUserAgent(QStringLiteral("客户端"), QStringLiteral("1")),
            QStringLiteral("TolviClient"));
  const QString withTab = subscriptionUserAgent(QStringLiteral("My\tUA\n"), QStringLiteral("1"));
  EXPECT_EQ(withTab, QStringLiteral("My\tUA"));
  EXPECT_EQ(toPrintableAscii(withTab), QStringLiteral("My?UA"));
  SubscriptionSettings s;
  s.userAgent = [] { return QStringLiteral("A\tB"); };
  installSubscriptionSettings(s);
  EXPECT_EQ(printableSubscriptionUserAgent(UserAgentScenario::subscriptionRacing),
            QStringLiteral("A?B"));
  installSubscriptionSettings({});
}

TEST(FileName, ContentDispositionIsMadeSafe) {
  const std::pair<const char*, std::optional<QString>> cases[] = {
      {"attachment; filename=\"Vusk Demo\"", QStringLiteral("Vusk Demo")},
      {"attachment; filename=plain.yaml; size=3", QStringLiteral("plain.yaml")},
      {"attachment; filename=\"../../etc/passwd\"", QStringLiteral("passwd")},
      {"attachment; filename=\"..\\\\..\\\\x.yaml\"", QStringLiteral("x.yaml")},
      {"attachment; filename=\"..\"", std::nullopt},
      {"attachment; filename=\"a\x01"
       "b\"",
       QStringLiteral("ab")},
      {"inline", std::nullopt},
  };
  for (const auto& [header, expected] : cases) {
    SCOPED_TRACE(header);
    EXPECT_EQ(contentDispositionFileName(QString::fromUtf8(header)), expected);
  }
}

TEST(Timeouts, BodyReadGetsAtLeastThirtySeconds) {
  EXPECT_EQ(bodyReadTimeout(Millis(10'000)), Millis(30'000));
  EXPECT_EQ(bodyReadTimeout(Millis(45'000)), Millis(45'000));
}

struct PredicateCase {
  DownloadError error;
  bool retryable, clientError, cut, statusError, networkClass;
};

TEST(DownloadErrors, PredicateTable) {
  const PredicateCase cases[] = {
      {DownloadError::httpStatus(404), false, true, false, true, false},
      {DownloadError::httpStatus(502), true, false, false, true, false},
      {DownloadError::http(QStringLiteral("Connection closed before full header")), true, false,
       true, false, false},
      {DownloadError::socket(QStringLiteral("x"), QStringLiteral("Connection reset by peer")), true,
       false, true, false, true},
      {DownloadError::socket(QStringLiteral("Connection refused")), true, false, false, false,
       true},
      {DownloadError::tls(QStringLiteral("Connection terminated during handshake")), true, false,
       true, false, true},
      {DownloadError::tls(QStringLiteral("certificate verify failed")), true, false, false, false,
       true},
      {DownloadError::timeout(QStringLiteral("下载超时"), Millis(10'000)), true, false, false,
       false, true},
      {DownloadError::cancelled(), false, false, false, false, false},
      {DownloadError::format(QStringLiteral("bad")), false, false, false, false, false},
      {DownloadError::tooLarge(QStringLiteral("big")), false, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error.text().toStdString());
    EXPECT_EQ(isRetryableDownloadError(c.error), c.retryable);
    EXPECT_EQ(isHttpClientError(c.error), c.clientError);
    EXPECT_EQ(isConnectionCutError(c.error), c.cut);
    EXPECT_EQ(isHttpStatusError(c.error), c.statusError);
    EXPECT_EQ(isNetworkClassError(c.error), c.networkClass);
  }
  EXPECT_TRUE(isNetworkClassError(std::runtime_error("网络连接失败")));
  EXPECT_EQ(DownloadError::cancelled().text(), QStringLiteral("Exception: 任务已取消"));
  EXPECT_TRUE(DownloadError::socket(QStringLiteral("m")).text().contains(u"SocketException"));
}

}  // namespace
}  // namespace vusk
