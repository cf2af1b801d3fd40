// The root view's network-change handling is the core's one handler: the reported types
// without "vpn" and "none" and the primary local address decide, the first report only
// records, and a real change empties the download back-off table before the core's caches.

#include <gtest/gtest.h>

#include "core/network_change.h"
#include "foundation/clock.h"
#include "net/download_backoff.h"
#include "support/await.h"

namespace vusk {
namespace {

// Drives one handler through faked hooks that add a word to a shared step list, so a test can
// compare both which clean-ups ran and in what order. Each report is awaited to its end, and its
// bool answer tells whether it counted as a change. The address list is read through a hook while
// a report runs, so a test changes network by assigning that list between two reports.
QCoro::Task<bool> answer(bool value, QStringList* steps, QString name) {
  steps->append(name);
  co_return value;
}

class NetworkChangeRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    backoff.setChangeListener([this](const Json&) { steps << "backoff-changed"; });
    NetworkChangeHandler::Hooks h;
    h.interfaces = [this] { return nics; };
    h.clearLookupCaches = [this] {
      steps << "backoff";
      backoff.clearAll();
    };
    h.flushDnsCache = [this] { return answer(false, &steps, "dns"); };
    h.reapplyIpv6 = [this]() -> QCoro::Task<void> {
      steps << "ipv6";
      co_return;
    };
    h.closeAllConnections = [this] { return answer(false, &steps, "connections"); };
    h.clearNodeDelays = [this] { steps << "delays"; };
    h.scheduleCheckIpNumIncrement = [this] { ++checkIp; };
    h.log = [this](const QString& line) { steps << line; };
    handler = std::make_unique<NetworkChangeHandler>(std::move(h));
  }
  bool report(QStringList types) {
    return test::awaitTask(handler->cleanupAfterNetworkChange(std::move(types)));
  }

  VirtualClock clock;
  DownloadBackoff backoff{clock};
  std::vector<NetworkInterfaceInfo> nics{{"eth1", {"10.1.1.1"}, {}},
                                         {"wlan0", {"192.168.1.20"}, {"fe80::1"}}};
  std::unique_ptr<NetworkChangeHandler> handler;
  QStringList steps;
  int checkIp = 0;
};

TEST_F(NetworkChangeRoot, TypeSetsWithoutVpnAndTheFirstReportOnlyRecords) {
  EXPECT_FALSE(report({"wifi"})) << "the first report only records";
  EXPECT_EQ(handler->lastNetworkFingerprint(), QStringLiteral("192.168.1.20"));
  EXPECT_FALSE(report({"wifi", "vpn"})) << "{wifi, vpn} counts as {wifi}";
  EXPECT_TRUE(report({"vpn"})) << "only vpn is the set {vpn}, not {wifi}";
  EXPECT_EQ(*handler->lastConnectionTypes(), (std::set<QString>{"vpn"}));
  EXPECT_FALSE(report({"vpn"}));
  EXPECT_EQ(checkIp, 4) << "every report bumps the check-IP counter";
}

TEST_F(NetworkChangeRoot, ANewLocalAddressClearsInOrderAndAnUnchangedOneNothing) {
  backoff.recordDownloadFailure(QStringLiteral("sub.example"));
  // Emptied after the failure is recorded, so a listener word from the recording can't end up in
  // the steps compared below.
  steps.clear();
  report({"wifi"});
  report({"wifi"});
  EXPECT_TRUE(steps.isEmpty()) << "same types, same address";
  nics = {{"wlan0", {"192.168.7.9"}, {}}};  // another Wi-Fi network
  EXPECT_TRUE(report({"wifi"}));
  // The table's own listener fires inside clearAll(), which puts its word between the hook's and
  // "dns". Both answer() hooks return false, hence the two falses in the log line, and neither
  // stops the steps after it.
  EXPECT_EQ(steps, (QStringList{"backoff", "backoff-changed", "dns", "ipv6", "connections",
                                "[netchange] 清理: dns=false conn=false", "delays"}));
  EXPECT_FALSE(backoff.isDownloadBackedOff(QStringLiteral("sub.example")));
}

}  // namespace
}  // namespace vusk
