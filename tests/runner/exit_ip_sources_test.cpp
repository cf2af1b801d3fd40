// The egress lookups' sources the runner takes from its environment: the one geo-IP service
// VUSK_GEOIP_URL names (asked over a real stand-in on loopback), none while it is unset, and
// none with a log line when it names no http(s) address.

#include <gtest/gtest.h>

#include <QByteArray>
#include <memory>

#include "core/check_ip_service.h"
#include "exit_ip_sources.h"
#include "foundation/clock.h"
#include "net/cancel_signal.h"
#include "support/await.h"
#include "support/log_capture.h"
#include "testbed/geoip/geoip_server.h"

namespace {
using namespace vusk;
using namespace vusk::runner;

// Sets VUSK_GEOIP_URL (or unsets it) for a test and puts the earlier value back.
class GeoIpVariable {
 public:
  // The old state is read in the initializers, before the body changes the variable. A null value
  // means unset, which differs from an empty string.
  explicit GeoIpVariable(const char* value)
      : had_(qEnvironmentVariableIsSet(kGeoIpAddressVariable)),
        old_(qgetenv(kGeoIpAddressVariable)) {
    if (value)
      qputenv(kGeoIpAddressVariable, value);
    else
      qunsetenv(kGeoIpAddressVariable);
  }
  ~GeoIpVariable() {
    if (had_)
      qputenv(kGeoIpAddressVariable, old_);
    else
      qunsetenv(kGeoIpAddressVariable);
  }

 private:
  // Needed beside old_ because qgetenv gives an empty array both for an unset variable and for an
  // empty one.
  bool had_;
  QByteArray old_;
};

TEST(ExitIpSources, OnlyAnHttpOrHttpsAddressWithAHostNamesTheOneSource) {
  struct Case {
    const char* address;
    const char* source;  // null: none, the built-in services stay
  } cases[] = {
      {"http://127.0.0.1:41234/json", "http://127.0.0.1:41234/json"},
      {"https://geo.example/json", "https://geo.example/json"},
      {"  http://127.0.0.2:80/json\n", "http://127.0.0.2:80/json"},
      {"HTTP://127.0.0.1:8080/json", "HTTP://127.0.0.1:8080/json"},
      {"", nullptr},
      {"   ", nullptr},
      {"ftp://127.0.0.1/json", nullptr},
      {"file:///tmp/geo.json", nullptr},
      {"127.0.0.1:41234/json", nullptr},
      {"geo.example", nullptr},
      {"http://", nullptr},
      {"http://exa mple/json", nullptr},
  };
  // Space around the address is dropped and an upper-case scheme is accepted but kept as written,
  // so the third address comes back without its blanks and newline. A text without a scheme,
  // without a host or with a space in the host gives no source.
  for (const Case& c : cases) {
    const auto sources = exitIpSourcesAt(QString::fromUtf8(c.address));
    if (!c.source) {
      EXPECT_FALSE(sources) << c.address;
      continue;
    }
    ASSERT_TRUE(sources) << c.address;
    ASSERT_EQ(sources->size(), 1u) << c.address;
    EXPECT_EQ(sources->front().url, QString::fromUtf8(c.source));
    // The stand-in's answer shape: {"ip", "country_code"}.
    const IpInfo read = sources->front().read(R"({"ip":"203.0.113.7","country_code":"DE"})");
    EXPECT_EQ(read, (IpInfo{"203.0.113.7", "DE"}));
    // The country is under another key here; the reader must throw rather than return an address
    // without its country.
    EXPECT_THROW(sources->front().read(R"({"ip":"203.0.113.7","country":"DE"})"), GeoIpFormatError);
  }
}

TEST(ExitIpSources, TheStandInTheEnvironmentNamesAnswersTheLookup) {
  testbed::GeoIpServer geo;
  geo.setAnswer("203.0.113.7", "DE");
  geo.addHttp("geo", "127.0.0.1");
  // The address is known once the route has been added. Declared after the server, the variable is
  // put back before the server goes away.
  const GeoIpVariable variable(geo.routeUrl("geo").c_str());
  // Has to exist before the environment is read, since the chosen address is logged during that
  // call.
  test::LogCapture logs;

  const auto sources = exitIpSourcesFromEnvironment();
  ASSERT_TRUE(sources);
  ASSERT_EQ(sources->size(), 1u);
  EXPECT_EQ(sources->front().url.toStdString(), geo.routeUrl("geo"));
  EXPECT_TRUE(logs.contains(QString::fromStdString(geo.routeUrl("geo"))))
      << logs.joined().toStdString();

  auto token = std::make_shared<CancelSignal>();
  // The task runs the request over loopback to the server above, using only the source that came
  // from the environment.
  const EgressLookupResult result =
      test::awaitTask(lookupEgressIp(RequestService::instance(), token, *sources, systemClock()));
  EXPECT_EQ(result.type, ResultType::success);
  EXPECT_EQ(result.data, (IpInfo{"203.0.113.7", "DE"}));
  EXPECT_EQ(geo.log().count(testbed::GeoIpServer::kRoute), 1u);
  geo.stop();
}

TEST(ExitIpSources, UnsetOrNoHttpAddressKeepsTheBuiltInServicesAndOnlyTheLatterIsLogged) {
  test::LogCapture logs;
  {
    const GeoIpVariable unset(nullptr);
    EXPECT_FALSE(exitIpSourcesFromEnvironment());
    // Scopes nest: this one saves the unset state left by the one before, and they are undone in
    // reverse order, which restores the original value.
    const GeoIpVariable empty("");
    EXPECT_FALSE(exitIpSourcesFromEnvironment());
  }
  // Checked before the invalid value is set, because the capture keeps collecting and the later
  // line does name the variable.
  EXPECT_FALSE(logs.contains(QLatin1String(kGeoIpAddressVariable))) << logs.joined().toStdString();

  const GeoIpVariable invalid("ftp://127.0.0.1/json");
  EXPECT_FALSE(exitIpSourcesFromEnvironment());
  // One line for one read, and the next check wants the refused address in the log.
  EXPECT_EQ(logs.count(QLatin1String(kGeoIpAddressVariable)), 1) << logs.joined().toStdString();
  EXPECT_TRUE(logs.contains(QStringLiteral("ftp://127.0.0.1/json"))) << logs.joined().toStdString();
}

}  // namespace
