// The connect road end to end against the real stand-in core: the core starts with the built
// configuration, the system proxy follows the connected state through the proxy applier
// (registry emulation), a real HTTP request goes through the run's mixed port, a disconnect
// releases the proxy and leaves the core running, and the first tick after a reconnect shows
// zero session totals.
#include <gtest/gtest.h>

#include <qcoro/qcoronetworkreply.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>

#include "core/app_controller.h"
#include "core/external_core_handler.h"
#include "core_test_support.h"
#include "foundation/toasts.h"
#include "helper_client/system_proxy_applier.h"
#include "platform/system_proxy.h"
#include "real_core_rig.h"
#include "state/app_holders.h"
#include "state/views.h"
#include "support/await.h"

namespace vusk {
namespace {

using namespace std::chrono_literals;

using test::waitFor;

QCoro::Task<int> getThroughProxy(int proxyPort, QUrl url) {
  QNetworkAccessManager nam;
  nam.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"),
                             static_cast<quint16>(proxyPort)));
  QNetworkRequest request(url);
  QNetworkReply* reply = nam.get(request);
  co_await qCoro(reply).waitForFinished();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  reply->deleteLater();
  co_return status;
}

class StandInRoad : public test::RealCoreRig {
 protected:
  void SetUp() override {
    platform::registerSystemProxyChannel(platform::methodChannels(), systemProxy);
    useStandInBuilder();
    startRig();
    useProfile("1700000000001", [](Profile&, Config& c) { c.networkProps.systemProxy = true; });
    proxyFollower = container.holder(holders::proxyStateProvider)
                        .listen([this](const ProxyState&,
                                       const ProxyState& next) { proxyManager.onProxyState(next); },
                                true);
  }
  void TearDown() override {
    proxyFollower.reset();
    test::awaitTask(proxyManager.whenIdle(), 10s);
    stopRig();
  }
  std::optional<SystemProxySetting> proxySetting() { return readSystemProxySetting(); }

  platform::SystemProxy systemProxy;
  SystemProxyChannel channel{systemClock()};
  SystemProxyMarker marker{QStringLiteral("VuskRoadTest")};
  SystemProxyApplier applier{channel, marker, systemClock()};
  ProxyManager proxyManager{applier};
  state::Subscription proxyFollower;
};

TEST_F(StandInRoad, ConnectProxiesRealTrafficAndDisconnectReleasesTheProxyOnly) {
  test::awaitTask(controller->updateStatus(true), 40s);
  ASSERT_TRUE(session->connected()) << toasts.firstText();
  ASSERT_TRUE(handler->runState().coreRunning);
  ASSERT_TRUE(container.read(holders::runTimeProvider));

  // The core runs the configuration the builder made, on the run's mixed port.
  QFile running(handler->runState().runningConfigPath);
  ASSERT_TRUE(running.open(QIODevice::ReadOnly));
  const Json written = Json::parse(running.readAll().toStdString());
  EXPECT_EQ(written["mixed-port"].get<int>(), mixedPort);
  EXPECT_EQ(written["proxies"].size(), 2u);

  // The applier points the system proxy at that port.
  test::awaitTask(proxyManager.whenIdle(), 10s);
  ASSERT_TRUE(waitFor([&] { return proxySetting() && proxySetting()->enabled; }));
  EXPECT_EQ(proxySetting()->server, QStringLiteral("127.0.0.1:") + QString::number(mixedPort));

  // A real request through the mixed port reaches a loopback server.
  test::CaptureServer target(test::CaptureServer::Mode::answer,
                             "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
  const int status = test::awaitTask(
      getThroughProxy(mixedPort,
                      QUrl(QStringLiteral("http://127.0.0.1:%1/through-core").arg(target.port()))),
      20s);
  EXPECT_EQ(status, 200);
  ASSERT_FALSE(target.requests().empty());
  EXPECT_TRUE(target.requests().front().contains("/through-core"));

  // Disconnect: proxy released, core still answering.
  test::awaitTask(controller->updateStatus(false), 20s);
  EXPECT_FALSE(session->connected());
  EXPECT_FALSE(container.read(holders::runTimeProvider));
  test::awaitTask(proxyManager.whenIdle(), 10s);
  ASSERT_TRUE(waitFor([&] { return proxySetting() && !proxySetting()->enabled; }));
  EXPECT_TRUE(handler->runState().coreRunning);
  EXPECT_TRUE(test::awaitTask(handler->isCoreAlive(), 10s));

  // Reconnect takes the fast path (no restart) and its first tick shows zero session totals,
  // although the core's own counters carry the earlier request.
  const int starts = handler->runState().coreStarts;
  test::awaitTask(controller->updateStatus(true), 40s);
  ASSERT_TRUE(session->connected());
  EXPECT_EQ(handler->runState().coreStarts, starts);
  const TrafficSample total = container.read(holders::totalTrafficProvider);
  EXPECT_EQ(total.up.value, 0);
  EXPECT_EQ(total.down.value, 0);
  EXPECT_GT(total.time, 1'000'000'000'000);  // milliseconds since the epoch
  EXPECT_TRUE(toasts.shown.empty());
}

TEST_F(StandInRoad, MissingCoreExecutableIsAStartErrorAndLeavesNoCore) {
  ExternalCoreHandler missing(systemClock(), pause, dataPath, home,
                              home + QStringLiteral("/NoSuchCore"));
  SetupParams p;
  p.config = test::standInConfig(mixedPort);
  const QString text = test::awaitTask(missing.setupConfig(p), 20s);
  EXPECT_TRUE(text.contains(QStringLiteral("core_file_missing")));
  EXPECT_FALSE(missing.runState().coreRunning);
  EXPECT_FALSE(missing.runState().appliedFingerprint);
}

TEST_F(StandInRoad, ModeReappliedOnTheRunningCoreAndHotUpdatePersistsTheSubset) {
  test::awaitTask(controller->updateStatus(true), 40s);
  ASSERT_TRUE(handler->runState().coreRunning);
  const auto fingerprint = handler->runState().appliedFingerprint;
  Json update = toJson(container.read(holders::updateParamsProvider));
  update["mode"] = "global";
  update["log-level"] = "debug";
  EXPECT_EQ(test::awaitTask(handler->updateConfig(update), 20s), "");
  const auto configs = test::awaitTask(handler->controllerHttp().fetchConfigs(), 10s);
  ASSERT_TRUE(configs);
  EXPECT_EQ(configs->value("mode").toString(), QStringLiteral("global"));
  EXPECT_EQ(configs->value("log-level").toString(), QStringLiteral("info"));
  QFile running(handler->runState().runningConfigPath);
  ASSERT_TRUE(running.open(QIODevice::ReadOnly));
  const Json written = Json::parse(running.readAll().toStdString());
  EXPECT_EQ(written["mode"], "global");
  // The applied record follows the patch, so the same settings count as unchanged.
  EXPECT_TRUE(handler->runState().appliedFingerprint);
  EXPECT_NE(handler->runState().appliedFingerprint, fingerprint);
  EXPECT_EQ(handler->runState().appliedParams->config["mode"], "global");
}

}  // namespace
}  // namespace vusk

namespace vusk {
namespace {

TEST_F(StandInRoad, ProviderHealthChecksCountOnlySuccessesAndEncodeNames) {
  SetupParams p;
  p.config = test::standInConfig(mixedPort);
  p.config["proxy-providers"] = test::inlineProviders({"alpha", "with blank/slash", "broken"});
  test::writeFaults(home.toStdString(), {{"failHealthcheck", {"broken"}}});
  EXPECT_EQ(test::awaitTask(handler->healthCheckProviders(), 5s), 0);  // no core yet
  ASSERT_EQ(test::awaitTask(handler->setupConfig(p), 40s), "");
  ASSERT_TRUE(handler->runState().coreRunning);
  EXPECT_EQ(test::awaitTask(handler->healthCheckProviders(), 20s), 2);
  EXPECT_EQ(ControllerClient::encodeSegment(QStringLiteral("with blank/slash")),
            QStringLiteral("with%20blank%2Fslash"));
}

}  // namespace
}  // namespace vusk
