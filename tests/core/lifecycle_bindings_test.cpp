// The lifecycle's bindings through the real app controller and core owner against the
// stand-in core process: the forced full setup, the service-mode network change, the pages'
// controller reads and the chain page's rebuild.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "support/log_capture.h"
#include "core/app_controller.h"
#include "core/connection_pages.h"
#include "core/controller_lifecycle.h"
#include "core/external_core_handler.h"
#include "core/ipv6_probes.h"
#include "core_config/proxy_chain.h"
#include "core_test_support.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "foundation/toasts.h"
#include "platform/method_channel.h"
#include "real_core_rig.h"
#include "state/app_holders.h"
#include "state/views.h"
#include "support/await.h"

namespace vusk {
namespace {

using namespace std::chrono_literals;

using test::waitFor;

class LifecycleBindings : public test::LifecycleRig {
 protected:
  void SetUp() override {
    ControllerLifecycle::Hooks lh;
    lh.runningInServiceMode = [this] { return serviceMode; };
    startLifecycleRig("1700000000002", lh);
  }
  void TearDown() override {
    stopLifecycleRig();
    resetIpv6ProbeHooks();
    platform::methodChannels().setHandler(platform::channels::kVpn, {});
  }
  void connect() {
    test::awaitTask(controller->updateStatus(true), 40s);
    ASSERT_TRUE(session->connected());
    ASSERT_TRUE(handler->runningClient());
  }

  bool serviceMode = false;
  std::vector<bool> ipv6Sent;
};

TEST_F(LifecycleBindings, ForgottenAppliedConfigIsWrittenAndLoadedAgainBySetup) {
  connect();
  const QString path = handler->runState().runningConfigPath;
  ASSERT_TRUE(QFile::exists(path));
  ASSERT_TRUE(QFile::remove(path));
  // Unchanged: only the selections are pushed again, nothing is written.
  test::awaitTask(controller->setupWithDecryptRecovery(), 20s);
  EXPECT_FALSE(QFile::exists(path));
  invalidateCoreConfigCache(*handler);
  EXPECT_FALSE(handler->runState().appliedFingerprint);
  test::awaitTask(controller->setupWithDecryptRecovery(), 20s);
  EXPECT_TRUE(QFile::exists(path));
  EXPECT_TRUE(handler->runState().appliedFingerprint);
  EXPECT_TRUE(handler->runState().coreRunning);
}

TEST_F(LifecycleBindings, ServiceModeNetworkEventsFlushTheCoreAndDowngradeIpv6) {
  serviceMode = true;
  // The native side of the channel "vpn".
  platform::methodChannels().setHandler(
      platform::channels::kVpn,
      [this](const std::string& method, const nlohmann::json& args, platform::MethodReply reply) {
        if (method == "setCoreIpv6") ipv6Sent.push_back(args.at("enable").get<bool>());
        reply(platform::MethodResult::success(true));
      });
  ipv6ProbeHooks().listInterfaces = [] {
    return std::optional<std::vector<Ipv6Interface>>(std::vector<Ipv6Interface>{});
  };
  connect();
  test::AppLogCapture log;
  // The first event has nothing to compare with: DNS only.
  test::awaitTask(lifecycle->cleanupAfterNetworkChange({QStringLiteral("wifi")}), 20s);
  EXPECT_EQ(log.count(QString::fromUtf8("[netchange] 网络事件(非切网),只清 DNS 缓存: true")), 1)
      << log.lines().join(QLatin1Char('\n')).toStdString();
  // A new connection type is a switch: connections are closed as well.
  test::awaitTask(lifecycle->cleanupAfterNetworkChange({QStringLiteral("ethernet")}), 20s);
  EXPECT_EQ(log.count(QString::fromUtf8("[netchange] 切网清理: dns=true conn=true")), 1)
      << log.lines().join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(log.count(QStringLiteral("[netchange] 清理:")), 0);
  // No global IPv6 address: the core's IPv6 is turned off after each event, and the native
  // side's answer is taken.
  EXPECT_EQ(ipv6Sent, (std::vector<bool>{false, false}));
  EXPECT_EQ(log.count(QString::fromUtf8("降级 ipv6=false (下发成功)")), 2);
}

TEST_F(LifecycleBindings, PagesReadTheRunningCore) {
  EXPECT_EQ(test::awaitTask(lifecycle->fetchConnectionsText(), 10s),
            QString::fromLatin1(kEmptyConnectionsText));
  EXPECT_TRUE(test::awaitTask(lifecycle->readRunningCoreRules(), 10s).empty());
  EXPECT_FALSE(test::awaitTask(lifecycle->closeConnection(QStringLiteral("c1")), 10s));
  connect();
  const QJsonObject connections =
      QJsonDocument::fromJson(test::awaitTask(lifecycle->fetchConnectionsText(), 10s).toUtf8())
          .object();
  EXPECT_TRUE(connections.value(QStringLiteral("connections")).isArray());
  const std::vector<CoreRule> rules = test::awaitTask(lifecycle->readRunningCoreRules(), 10s);
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_TRUE(test::awaitTask(lifecycle->fetchRulesText(), 10s).contains(QStringLiteral("Proxy")));
  EXPECT_TRUE(test::awaitTask(lifecycle->closeConnection(QStringLiteral("c1")), 10s));
  // The memory stream opens on the first request; its reports arrive afterwards.
  lifecycle->memoryReportJson();
  EXPECT_TRUE(waitFor([this] {
    const QJsonObject m = QJsonDocument::fromJson(lifecycle->memoryReportJson().toUtf8()).object();
    return m.value(QStringLiteral("inuse")).toDouble() > 0;
  }));
}

TEST_F(LifecycleBindings, ChainPageRebuildsThroughTheController) {
  connect();
  ProxyChainStore store(tempPath("chains.bin"),
                        []() -> QCoro::Task<std::string> { co_return "0123456789abcdef"; });
  ProxyChainNotifier& chains = lifecycle->startProxyChains(store);
  EXPECT_EQ(&lifecycle->startProxyChains(store), &chains);
  ASSERT_TRUE(waitFor([&] { return chains.firstLoadDone(); }));
  test::awaitTask(controller->updateGroups(), 10s);
  const int before = handler->runState().setupRuns;
  test::awaitTask(chains.setProxyChainExit(std::string("node-b")), 30s);
  EXPECT_EQ(handler->runState().setupRuns, before + 1);
  EXPECT_EQ(chains.state().chains.at(0).exit, std::optional<std::string>("node-b"));
  EXPECT_TRUE(handler->runState().coreRunning);
}

}  // namespace
}  // namespace vusk
