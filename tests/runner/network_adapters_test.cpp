// The adapters VUSK_NETWORK_ADAPTERS states: each address under its family, and any text that
// cannot be read leaves the system's list in place; likewise the reachability that
// VUSK_NETWORK_REACHABILITY states, and the graph's reachability that follows it.

#include <gtest/gtest.h>

#include "network_adapters.h"
#include "shell/composition/controller_graph.h"
#include "support/await.h"

namespace vusk::runner {
namespace {

TEST(NetworkAdapters, TheTextNamesEachAdapterWithItsAddresses) {
  const auto adapters =
      networkAdaptersFrom(QStringLiteral(" eth9 = 198.18.5.9, fdfe:dcba:9876::5 ;wlan0=10.0.0.5"));
  ASSERT_TRUE(adapters);
  ASSERT_EQ(adapters->size(), 2u);
  EXPECT_EQ((*adapters)[0].name, QStringLiteral("eth9"));
  EXPECT_EQ((*adapters)[0].ipv4, QStringList{QStringLiteral("198.18.5.9")});
  EXPECT_EQ((*adapters)[0].ipv6, QStringList{QStringLiteral("fdfe:dcba:9876::5")});
  EXPECT_EQ((*adapters)[1].name, QStringLiteral("wlan0"));
  EXPECT_EQ((*adapters)[1].ipv4, QStringList{QStringLiteral("10.0.0.5")});
  EXPECT_TRUE((*adapters)[1].ipv6.isEmpty());
}

TEST(NetworkAdapters, ATextThatCannotBeReadGivesNone) {
  for (const char* text : {"", "  ", "=10.0.0.5", "eth0=not-an-address", "eth0"}) {
    EXPECT_FALSE(networkAdaptersFrom(QString::fromLatin1(text))) << text;
  }
  qunsetenv(kNetworkAdaptersVariable);
  EXPECT_FALSE(networkAdaptersFromEnvironment());
  qputenv(kNetworkAdaptersVariable, "eth9=198.18.5.9");
  const auto fromEnvironment = networkAdaptersFromEnvironment();
  qunsetenv(kNetworkAdaptersVariable);
  ASSERT_TRUE(fromEnvironment);
  EXPECT_EQ(fromEnvironment->front().ipv4, QStringList{QStringLiteral("198.18.5.9")});
}

TEST(NetworkReachability, TheStatedStateStandsForThePlatformsReport) {
  struct Case {
    const char* text;
    std::optional<bool> stated;
  };
  for (const Case& c : {Case{"online", true}, Case{" Offline ", false}, Case{"", std::nullopt},
                        Case{"up", std::nullopt}, Case{"1", std::nullopt}}) {
    EXPECT_EQ(networkReachabilityFrom(QString::fromLatin1(c.text)), c.stated) << c.text;
    qputenv(kNetworkReachabilityVariable, c.text);
    EXPECT_EQ(networkReachabilityFromEnvironment(), c.stated) << c.text;
  }
  qunsetenv(kNetworkReachabilityVariable);
  EXPECT_EQ(networkReachabilityFromEnvironment(), std::nullopt);
  // Stated, the graph's reachability answers it whatever the platform reports.
  for (const bool stated : {true, false}) {
    shell::SystemNetworkReachability reachability(stated);
    EXPECT_EQ(test::awaitTask(reachability.isNetworkReachable()), stated);
  }
}

}  // namespace
}  // namespace vusk::runner
