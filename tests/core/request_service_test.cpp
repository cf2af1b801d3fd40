/*
 * Checks how lookup requests are shaped and their answers read. The GeoIP readers turn JSON into
 * an address and country code or throw, and a proxy rule text is first chosen for a URL and port,
 * then turned into a QNetworkProxy. The user agent source lives on the shared RequestService
 * instance, so the test that sets it also clears it at the end.
 */
#include <gtest/gtest.h>

#include "core/request_service.h"

namespace vusk {
namespace {

TEST(RequestService, GeoIpReadersTakeTheirKeysOrRefuse) {
  EXPECT_EQ(parseGeoIpCountryCode(R"({"ip":"203.0.113.9","country_code":"JP"})"),
            (IpInfo{"203.0.113.9", "JP"}));
  EXPECT_EQ(parseGeoIpCountry(R"({"ip":"203.0.113.9","country":"DE"})"),
            (IpInfo{"203.0.113.9", "DE"}));
  // Each input fails for its own reason: no country key, an address that is not a string, text
  // that is not JSON, and JSON that is not an object.
  for (const char* bad : {R"({"ip":"x"})", R"({"ip":1,"country_code":"JP"})", "not json", "[]"}) {
    EXPECT_THROW(parseGeoIpCountryCode(bad), GeoIpFormatError) << bad;
  }
  EXPECT_THROW(parseGeoIpCountry(R"({"ip":"x","country_code":"JP"})"), GeoIpFormatError);
  ASSERT_EQ(exitIpServices().size(), 4u);
  EXPECT_EQ(exitIpServices()[3].read(R"({"ip":"a","country":"FR"})").countryCode, "FR");
}

TEST(RequestService, UserAgentAndProxyRule) {
  EXPECT_EQ(sanitizedUserAgent(QString::fromUtf8("Vusk/1.0 (名; ü)\n")), "Vusk/1.0 (?; ?)?");
  // A loopback address goes direct even when a proxy port is given.
  EXPECT_EQ(proxyRuleFor(QUrl("http://127.0.0.1:9090/x"), 7890), "DIRECT");
  EXPECT_EQ(proxyRuleFor(QUrl("https://panel.example/api"), 7890), "PROXY localhost:7890");
  EXPECT_EQ(proxyRuleFor(QUrl("https://panel.example/api"), std::nullopt), "DIRECT");
  EXPECT_EQ(selfCheckProxyRule(7890), "PROXY localhost:7890");
  EXPECT_EQ(proxyForRule(selfCheckProxyRule(17890)).port(), 17890);
  const QNetworkProxy p = proxyForRule("PROXY localhost:7890");
  EXPECT_EQ(p.type(), QNetworkProxy::HttpProxy);
  EXPECT_EQ(p.hostName(), "localhost");
  EXPECT_EQ(p.port(), 7890);
  EXPECT_EQ(proxyForRule("DIRECT").type(), QNetworkProxy::NoProxy);
  RequestService::instance().setUserAgent([] { return QString::fromUtf8("Vusk 名"); });
  EXPECT_EQ(RequestService::instance()
                .prepareProxied(QNetworkRequest())
                .header(QNetworkRequest::UserAgentHeader),
            "Vusk ?");
  // The general request keeps the raw text, while the proxied one above has 名 replaced by a
  // question mark.
  EXPECT_EQ(RequestService::instance()
                .prepareGeneral(QNetworkRequest())
                .header(QNetworkRequest::UserAgentHeader),
            QString::fromUtf8("Vusk 名"));
  RequestService::instance().setUserAgent({});
  EXPECT_EQ(RequestService::instance().userAgent(), "Vusk");
}

}  // namespace
}  // namespace vusk
