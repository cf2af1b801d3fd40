// The remote configuration document: legacy layouts, the typed parse and the written form.

#include <gtest/gtest.h>

#include "panel/panel_errors.h"
#include "panel/remote_config_document.h"
#include "panel/remote_config_validator.h"

namespace vusk::board {
namespace {

const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1767225600000, Qt::UTC);

TEST(LegacyLayouts, DomainsWithEmptyTypeGiveXboardAndKeepContact) {
  const Json doc = {{"domains", Json::array({"https://a.example,b.example"})},
                    {"panel_type", ""},
                    {"contact", {{"website", "https://w.example"}}}};
  const auto out = normalizeLegacyRemoteConfig(doc);
  ASSERT_TRUE(out);
  EXPECT_EQ((*out)["panelType"], "xboard");
  const Json expected =
      Json::array({{{"url", "https://a.example"}, {"description", "https://a.example"}},
                   {{"url", "b.example"}, {"description", "b.example"}}});
  EXPECT_EQ((*out)["panels"]["xboard"], expected);
  EXPECT_EQ((*out)["contact"]["website"], "https://w.example");
  EXPECT_FALSE(out->contains("domains"));
  EXPECT_FALSE(out->contains("panel_type"));
  EXPECT_THROW(normalizeLegacyRemoteConfig(Json{{"domains", "x"}}), DocumentTypeError);
}

TEST(LegacyLayouts, PanelUrlsKeepOnlyTheirKeys) {
  const Json doc = {{"panel_urls", Json::array({"https://p.example", 7})},
                    {"node_lines", Json::array()},
                    {"contact", Json::object()}};
  const auto out = normalizeLegacyRemoteConfig(doc);
  ASSERT_TRUE(out);
  EXPECT_EQ((*out)["panels"]["xboard"][1]["url"], "7");
  EXPECT_FALSE(out->contains("node_lines"));
  EXPECT_TRUE(out->contains("contact"));
  EXPECT_EQ(normalizeLegacyRemoteConfig(Json{{"panel_urls", nullptr}}), std::nullopt);
}

TEST(LegacyLayouts, DocumentsWithoutPanelsConvertToNothing) {
  EXPECT_EQ(normalizeLegacyRemoteConfig(Json{{"update", Json::object()}}), std::nullopt);
  EXPECT_EQ(normalizeLegacyRemoteConfig(Json{{"contact", Json::object()}}), std::nullopt);
  const Json current = {{"panels", {{"xboard", Json::array()}}}, {"extra", 1}};
  EXPECT_EQ(normalizeLegacyRemoteConfig(current), current);
}

TEST(Parse, PanelTypeAndDefaults) {
  auto p = parsedConfigurationFromJson(Json{{"panelType", ""}, {"panel_type", "v2board"}}, "xboard",
                                       kNow);
  EXPECT_EQ(p.panelType, QStringLiteral("v2board"));
  p = parsedConfigurationFromJson(Json{{"panelType", ""}, {"panel_type", ""}}, "xboard", kNow);
  EXPECT_EQ(p.panelType, QStringLiteral("xboard"));
  EXPECT_EQ(p.panels.currentProvider, QStringLiteral("xboard"));
  EXPECT_EQ(p.metadata.version, QStringLiteral("1.0.0"));
  EXPECT_TRUE(p.metadata.sources.isEmpty());
  EXPECT_EQ(p.metadata.lastUpdated, kNow);
  EXPECT_FALSE(p.subscription);
  const auto q = parsedConfigurationFromJson(Json{{"panelType", "x"}}, "xboard", kNow);
  EXPECT_NE(p.sourceHash, q.sourceHash);
}

TEST(Parse, TypedSections) {
  const Json doc = {
      {"ws", Json::array({{{"url", "wss://w.example"}, {"description", "w"}, {"timeout", 5000}}})},
      {"subscription",
       {{"urls", Json::array({{{"url", "https://s.example"},
                               {"endpoints", {{"a", {{"path", "/x"}}}, {"skip", 1}}}}})}}},
      {"update",
       {{"source", " PANEL "},
        {"min_version", " 1.2 "},
        {"latest",
         {{"windows", {{"version", " 2.0 "}, {"force", "YES"}}},
          {"mac", "text"},
          {"linux", {{"force", "on"}}}}}}},
      {"proxy",
       Json::array({{{"url", "u"}, {"description", "d"}, {"protocol", "socks5"}, {"port", 1080}}})},
  };
  const auto p = parsedConfigurationFromJson(doc, "xboard", kNow);
  ASSERT_EQ(p.ws.size(), 1u);
  EXPECT_EQ(p.ws[0].timeout, std::chrono::milliseconds(5000));
  EXPECT_TRUE(p.ws[0].supportsPing);
  ASSERT_TRUE(p.subscription);
  EXPECT_TRUE(p.subscription->enableEncrypt);
  EXPECT_EQ(p.subscription->preferredEncryptVersion, QStringLiteral("v2"));
  ASSERT_EQ(p.subscription->urls[0].endpoints.size(), 1u);
  EXPECT_EQ(p.subscription->urls[0].endpoints[0].second.method, QStringLiteral("GET"));
  ASSERT_TRUE(p.update);
  EXPECT_EQ(p.update->source, QStringLiteral("panel"));
  EXPECT_EQ(p.update->minVersion, QStringLiteral("1.2"));
  ASSERT_EQ(p.update->platforms.size(), 2u);
  EXPECT_EQ(p.update->platforms[0].second.version, QStringLiteral("2.0"));
  EXPECT_TRUE(p.update->platforms[0].second.force);
  EXPECT_FALSE(p.update->platforms[1].second.force);
  EXPECT_EQ(p.proxies[0].port, 1080);
  EXPECT_EQ(webSocketInfoToJson(p.ws[0])["timeout"], 5000);
}

TEST(Parse, PortGivenAsTextFails) {
  const Json doc = {
      {"proxy",
       Json::array(
           {{{"url", "u"}, {"description", "d"}, {"protocol", "http"}, {"port", "1080"}}})}};
  EXPECT_THROW(parsedConfigurationFromJson(doc, "xboard", kNow), DocumentTypeError);
  try {
    parseAndValidateConfiguration(doc, "xboard", kNow);
    FAIL() << "no failure";
  } catch (const ConfigurationParseException& e) {
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("Failed to parse configuration: ")))
        << e.what();
  }
}

TEST(Parse, ProvidersSkipNonListsAndEntriesMustBeObjects) {
  const auto p = parsedConfigurationFromJson(
      Json{{"panels", {{"xboard", Json::array({{{"url", "https://a.example"}}})}, {"other", "x"}}}},
      "v2board", kNow);
  ASSERT_EQ(p.panels.providers.size(), 1u);
  EXPECT_EQ(p.panels.providers[0].first, QStringLiteral("xboard"));
  EXPECT_EQ(p.panels.currentProvider, QStringLiteral("v2board"));
  EXPECT_THROW(parsedConfigurationFromJson(Json{{"proxy", Json::array({1})}}, "x", kNow),
               DocumentTypeError);
  EXPECT_THROW(parsedConfigurationFromJson(Json{{"subscription", Json::array()}}, "x", kNow),
               DocumentTypeError);
  EXPECT_FALSE(
      parsedConfigurationFromJson(Json{{"update", "x"}}, "xboard", kNow).update.has_value());
}

TEST(TextForms, EntriesHideCredentialsAndDownloadUrls) {
  const Json doc = {
      {"panelType", "xboard"},
      {"panels",
       {{"xboard",
         Json::array({{{"url", "https://a.example.com/api?token=abc123"}, {"description", "A"}}})},
        {"v2board", Json::array()}}},
      {"proxy", Json::array({{{"url", "socks5://user:pw@p.example.com:1080"},
                              {"host", "proxy.example.com"},
                              {"port", 1080},
                              {"username", "user"},
                              {"password", "pw"}},
                             {{"protocol", "socks5"}}})},
      {"ws", Json::array({{{"url", "wss://w.example.com/s"}, {"region", "hk"}},
                          {{"url", "WSS://w.example.com"}}})},
      {"update",
       {{"min_version", "  "},
        {"latest",
         {{"windows",
           {{"version", "1.2"}, {"url", "https://dl.example.com/x.exe"}, {"sha256", "abc"}}},
          {"linux", {{"version", 5}, {"force", Json::array()}}},
          {"bad", 1}}}}},
      {"subscription",
       {{"urls", Json::array({{{"url", "https://s.example.com"},
                               {"endpoints", {{"v1", {{"path", "/s"}}}, {"skip", 1}}}}})}}},
  };
  const auto p = parsedConfigurationFromJson(doc, "v2board", kNow);
  const QString proxy = p.proxies[0].toString();
  EXPECT_FALSE(proxy.contains(QStringLiteral("user"))) << proxy.toStdString();
  EXPECT_FALSE(proxy.contains(QStringLiteral("pw@"))) << proxy.toStdString();
  EXPECT_TRUE(proxy.contains(QStringLiteral(", protocol: http, host: pro***com, port: 1080)")))
      << proxy.toStdString();
  EXPECT_TRUE(p.proxies[1].toString().endsWith(QStringLiteral("host: null, port: null)")));
  EXPECT_FALSE(p.panels.providers[0].second[0].toString().contains(QStringLiteral("abc123")));
  EXPECT_TRUE(p.ws[0].isSecure());
  EXPECT_FALSE(p.ws[1].isSecure());
  EXPECT_TRUE(p.ws[0].toString().endsWith(QStringLiteral(", protocol: wss, region: hk)")));
  EXPECT_TRUE(p.ws[1].toString().endsWith(QStringLiteral(", protocol: ws, region: null)")));

  ASSERT_TRUE(p.update);
  EXPECT_FALSE(p.update->minVersion);
  ASSERT_EQ(p.update->platforms.size(), 2u);
  EXPECT_EQ(p.update->platforms[1].second.version, QStringLiteral("5"));
  EXPECT_FALSE(p.update->platforms[1].second.force);
  const QString platform = p.update->platforms[0].second.toString();
  EXPECT_FALSE(platform.contains(QStringLiteral("dl.example.com")));
  EXPECT_EQ(platform, QStringLiteral("UpdatePlatformInfo(version: 1.2, force: false, sha256: "
                                     "[present])"));
  EXPECT_EQ(p.update->toString(),
            QStringLiteral("UpdateRichConfig(platforms: windows, linux, minVersion: null)"));

  ASSERT_TRUE(p.subscription);
  EXPECT_EQ(p.subscription->toString(), QStringLiteral("SubscriptionInfo(urls: 1, encrypt: true)"));
  EXPECT_TRUE(p.subscription->urls[0].toString().endsWith(
      QStringLiteral(", encrypt: false, endpoints: 1)")));
  EXPECT_EQ(p.subscription->urls[0].endpoints[0].second.toString(),
            QStringLiteral("SubscriptionEndpoint(path: /s, method: GET, encrypt: false)"));

  EXPECT_EQ(p.toString(),
            QStringLiteral("ParsedConfiguration(panels: PanelConfiguration(currentProvider: "
                           "xboard, providers: xboard, v2board), proxies: 2, ws: 2, update: none, "
                           "subscription: 1)"));
  EXPECT_EQ(panelServiceText(p), QStringLiteral("PanelService(provider: xboard, panels: 1)"));
  EXPECT_EQ(proxyServiceText(p),
            QStringLiteral("ProxyService(proxies: 2, protocols: http, socks5)"));
  EXPECT_EQ(webSocketServiceText(p),
            QStringLiteral("WebSocketService(webSockets: 2, secure: 1, insecure: 1)"));
}

TEST(WrittenForm, ParsesBackToEqualContent) {
  const Json doc = {
      {"panelType", "xboard"},
      {"panels",
       {{"xboard",
         Json::array(
             {{{"url", "https://p.example"}, {"description", "p"}, {"metadata", {{"r", "hk"}}}}})},
        {"v2board", Json::array({{{"url", "https://q.example"}, {"description", "q"}}})}}},
      {"proxy", Json::array({{{"url", "u"},
                              {"description", "d"},
                              {"protocol", "socks5"},
                              {"username", "a"},
                              {"password", "b"},
                              {"host", "h"},
                              {"port", 1},
                              {"region", "r"}}})},
      {"ws", Json::array({{{"url", "wss://w"},
                           {"description", "w"},
                           {"headers", {{"X", "1"}}},
                           {"timeout", 3000},
                           {"supportsPing", false}}})},
      {"update",
       {{"min_version", "1"},
        {"changelog", " c "},
        {"latest",
         {{"win", {{"version", "2"}, {"url", "u"}, {"force", true}, {"sha256", "ab"}}}}}}},
      {"subscription",
       {{"urls", Json::array({{{"url", "s"},
                               {"description", "d"},
                               {"supportEncrypt", true},
                               {"endpoints",
                                {{"e",
                                  {{"path", "/p"},
                                   {"requiresToken", true},
                                   {"method", "POST"},
                                   {"isEncrypt", true}}}}}}})},
        {"enableEncrypt", false},
        {"preferredEncryptVersion", "v1"}}},
      {"metadata",
       {{"sources", Json::array({"a"})},
        {"lastUpdated", "2026-05-01T10:00:00.000Z"},
        {"version", "3"},
        {"statistics", {{"n", 1}}}}},
  };
  const auto p = parseAndValidateConfiguration(doc, "v2board", kNow);
  const Json written = parsedConfigurationToJson(p);
  // Keys in the documented order.
  std::vector<std::string> keys;
  for (auto it = written.begin(); it != written.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"panels", "proxy", "ws", "update", "subscription",
                                            "parsedAt", "sourceHash", "metadata"}));
  Json back = written;
  back["panelType"] = "xboard";
  const auto q = parseAndValidateConfiguration(back, "v2board", kNow.addSecs(60));
  EXPECT_TRUE(p.sameContent(q));
  EXPECT_EQ(p.metadata.lastUpdated, q.metadata.lastUpdated);
  EXPECT_FALSE(written["update"].contains("source"));
}

TEST(HolderKeys, RecommendedAppsOrderAndGeo) {
  EXPECT_EQ(parseRecommendedApps(
                Json::array({{{"name", " A "}, {"url", "https://a"}}, {{"name", "no url"}}, 3}))
                .size(),
            1u);
  EXPECT_THROW(parseRecommendedApps(Json::array({{{"name", 5}, {"url", "u"}}})), DocumentTypeError);
  EXPECT_EQ(parseCustomerServiceOrder(Json::array({" Crisp ", 3, ""})),
            QStringList{QStringLiteral("crisp")});
  const auto geo = parseGeoXUrls(Json{{"geoip", " https://g "}, {"geosite", ""}, {"mmdb", 1}});
  ASSERT_EQ(geo.size(), 1u);
  EXPECT_EQ(geo[0].second, QStringLiteral("https://g"));
}

TEST(DeepEquality, IgnoresKeyOrderOnly) {
  EXPECT_TRUE(jsonDeepEqual(Json::parse(R"({"a":1,"b":[1,{"x":2,"y":3}]})"),
                            Json::parse(R"({"b":[1,{"y":3,"x":2}],"a":1})")));
  EXPECT_FALSE(jsonDeepEqual(Json::parse(R"({"b":[1,2]})"), Json::parse(R"({"b":[2,1]})")));
}

}  // namespace
}  // namespace vusk::board
