#include "models/remote_configuration.h"

#include <gtest/gtest.h>

namespace vusk {
namespace {

const Timestamp kNow = QDateTime::fromSecsSinceEpoch(1700000000);

ParsedConfiguration read(const char* json, std::optional<std::string> fallback = std::nullopt) {
  return parsedConfigurationFromJson(Json::parse(json), fallback, kNow, "42");
}

TEST(RemoteConfiguration, PanelTypeAndProviders) {
  const auto c = read(R"({"panelType": "", "panel_type": "v2board",
      "panels": {"xboard": [{"url": "https://a.example.com", "description": "A"}], "other": "x"}})");
  EXPECT_EQ(c.panelType, "v2board");
  EXPECT_EQ(c.panels.currentProvider, "v2board");
  ASSERT_EQ(c.panels.providers.size(), 1u);
  EXPECT_TRUE(c.panels.providers.contains("xboard"));
  EXPECT_EQ(read("{}", std::string("xboard")).panelType, "xboard");
  EXPECT_EQ(c.parsedAt, kNow);
  EXPECT_EQ(c.sourceId, "42");
  EXPECT_EQ(c.metadata.version, "1.0.0");
  EXPECT_EQ(c.metadata.lastUpdated, kNow);
  EXPECT_EQ(panelServiceText(c), "PanelService(provider: v2board, panels: 0)");
}

TEST(RemoteConfiguration, EntriesTable) {
  const auto c =
      read(R"({"proxy": [{"url": "socks5://p.example.com:1080", "host": "proxy.example.com",
      "port": 1080, "username": "user", "password": "pw"}],
      "ws": [{"url": "wss://w.example.com/s", "timeout": 5000}, {"url": "WSS://w.example.com"}]})");
  ASSERT_EQ(c.proxies.size(), 1u);
  EXPECT_EQ(c.proxies[0].protocol, "http");
  const auto text = toString(c.proxies[0]);
  EXPECT_EQ(text.find("user"), std::string::npos);
  EXPECT_EQ(text.find("pw"), std::string::npos);
  EXPECT_NE(text.find("host: pro***com"), std::string::npos) << text;
  EXPECT_EQ(c.ws[0].timeout, std::chrono::seconds(5));
  EXPECT_TRUE(c.ws[0].isSecure());
  EXPECT_FALSE(c.ws[1].isSecure());
  EXPECT_EQ(webSocketServiceText(c), "WebSocketService(webSockets: 2, secure: 1, insecure: 1)");
  EXPECT_EQ(proxyServiceText(c), "ProxyService(proxies: 1, protocols: http)");
  EXPECT_THROW(read(R"({"proxy": [{"port": "1080"}]})"), JsonReadError);
  EXPECT_THROW(read(R"({"proxy": [1]})"), JsonReadError);
  // Entries compare as entries: url and description.
  ProxyInfo a{.url = "u", .description = "d", .port = 1};
  ProxyInfo b{.url = "u", .description = "d", .port = 2};
  EXPECT_EQ(a, b);
}

TEST(RemoteConfiguration, UpdateSection) {
  EXPECT_FALSE(read(R"({"update": "x"})").update.has_value());
  const auto c = read(R"({"update": {"min_version": "  ", "source": " Panel ",
      "latest": {"windows": {"version": " 1.2 ", "url": "https://dl/x.exe", "force": "Yes ",
                 "sha256": "abc"}, "mac": {"force": 0}, "linux": {"version": 5, "force": []}, "bad": 1}}})");
  ASSERT_TRUE(c.update.has_value());
  EXPECT_FALSE(c.update->minVersion.has_value());
  EXPECT_EQ(c.update->source, "panel");
  EXPECT_TRUE(c.update->latest.at("windows").force);
  EXPECT_EQ(c.update->latest.at("windows").version, "1.2");
  EXPECT_FALSE(c.update->latest.at("mac").force);
  EXPECT_FALSE(c.update->latest.contains("bad"));
  EXPECT_NE(toString(c).find(", update: none,"), std::string::npos) << toString(c);
  const auto platform = toString(c.update->latest.at("windows"));
  EXPECT_EQ(platform.find("dl/x.exe"), std::string::npos);
  EXPECT_NE(platform.find("[present]"), std::string::npos);
  EXPECT_EQ(read(R"({"update": {"source": "cdn"}})").update->source, "oss");
}

TEST(RemoteConfiguration, SubscriptionSection) {
  const auto c = read(R"({"subscription": {"urls": [{"url": "https://s.example.com",
      "endpoints": {"v1": {"path": "/s"}, "skip": 1}}]}})");
  ASSERT_TRUE(c.subscription.has_value());
  const auto& url = c.subscription->urls[0];
  EXPECT_FALSE(url.encrypt);
  EXPECT_EQ(url.endpoints.size(), 1u);
  EXPECT_EQ(url.endpoints.at("v1").method, "GET");
  EXPECT_TRUE(c.subscription->enableEncrypt);
  EXPECT_EQ(toString(*c.subscription), "SubscriptionInfo(urls: 1, encrypt: true)");
  EXPECT_THROW(read(R"({"subscription": []})"), JsonReadError);
}

TEST(RemoteConfiguration, ResultTexts) {
  EXPECT_EQ(toString(DomainRacingResult{"panel.example.com", false, std::nullopt, 120}),
            "DomainRacingResult(domain: pan***com [直连], responseTime: 120ms)");
  EXPECT_EQ(toString(DomainRacingResult{"panel.example.com", true, std::string("HK"), 80}),
            "DomainRacingResult(domain: pan***com [代理: HK], responseTime: 80ms)");
  EXPECT_EQ(toString(UnlockResult{UnlockService::netflix, UnlockStatus::failed, std::nullopt,
                                  UnlockReason::timeout, std::nullopt}),
            "UnlockResult(netflix, failed, region=null, reason=timeout, detail=null)");
  const DomainStatusState s{.status = DomainStatus::success,
                            .currentDomain = "panel.example.com",
                            .error = "boom",
                            .availableDomains = {"a", "b"}};
  EXPECT_EQ(toString(s),
            "DomainStatusState(status: DomainStatus.success, currentDomain: pan***com, "
            "isReady: true, availableDomains: 2, hasError: true)");
  const HttpConfig h{.userAgent = "UA",
                     .certificatePath = "assets/cert.pem",
                     .fallbackProxyUrl = "socks5://127.0.0.1:7890"};
  const auto text = toString(h);
  EXPECT_EQ(text,
            "HttpConfig(userAgent: UA, enableCertificatePinning: false, "
            "ignoreCertificateHostname: false, proxyUrl: null)");
}

}  // namespace
}  // namespace vusk
