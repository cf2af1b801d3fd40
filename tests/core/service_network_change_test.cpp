// The service-mode network-change handler: DNS flush and connection close against the stand-in
// core, the provider re-probe 2 s later, and the IPv6 re-judgement over the "vpn" channel.

#include <gtest/gtest.h>

#include <platform/method_channel.h>

#include "support/log_capture.h"
#include "core/service_network_change.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "models/config.h"
#include "stand_in_fixture.h"

namespace vusk {
namespace {

using namespace std::chrono_literals;

Json configWithProviders() {
  Json cfg = test::standInConfig();
  cfg["proxy-providers"] = test::inlineProviders({"alpha", "beta", "broken"});
  return cfg;
}

class ServiceNetworkChangeStandIn : public test::StandInFixture {};

TEST_F(ServiceNetworkChangeStandIn, SwitchFlushesClosesAndReprobesProvidersLater) {
  startCore(configWithProviders(), {{"failHealthcheck", {"broken"}}});
  test::AppLogCapture logs;
  VirtualClock clock;
  ServiceNetworkChange handler(clock, {});
  test::awaitTask(handler.serviceNetworkChange(source(), true));
  EXPECT_TRUE(core_->waitForLog("[DNS] cache flushed", 2000));
  EXPECT_EQ(logs.count(QStringLiteral("[netchange] 切网清理: dns=true conn=true")), 1);
  EXPECT_EQ(handler.reprobesDone(), 0);  // not before 2 s

  clock.advance(1999ms);
  EXPECT_EQ(handler.reprobesDone(), 0);
  clock.advance(1ms);
  ASSERT_TRUE(test::spinUntil([&] { return handler.reprobesDone() == 1; }));
  EXPECT_EQ(logs.count(QStringLiteral("[health-check] 切网后重探 2 个 provider")), 1);
}

TEST_F(ServiceNetworkChangeStandIn, OtherEventsOnlyFlushAndNoCoreGivesFalse) {
  startCore(test::standInConfig());
  test::AppLogCapture logs;
  VirtualClock clock;
  ServiceNetworkChange handler(clock, {});
  test::awaitTask(handler.serviceNetworkChange(source(), false));
  EXPECT_EQ(logs.count(QStringLiteral("[netchange] 网络事件(非切网),只清 DNS 缓存: true")), 1);
  EXPECT_EQ(logs.count(QStringLiteral("切网清理")), 0);

  running_ = false;
  test::awaitTask(handler.serviceNetworkChange(source(), true));
  EXPECT_EQ(logs.count(QStringLiteral("[netchange] 切网清理: dns=false conn=false")), 1);
  clock.advance(2s);
  ASSERT_TRUE(test::spinUntil([&] { return handler.reprobesDone() == 1; }));
  EXPECT_EQ(logs.count(QStringLiteral("[health-check]")), 0);

  // A controller that is gone entirely counts as false as well.
  core_->stop();
  running_ = true;
  test::awaitTask(handler.serviceNetworkChange(source(), false));
  EXPECT_EQ(logs.count(QStringLiteral("只清 DNS 缓存: false")), 1);
}

TEST(ServiceNetworkChangeIpv6, RejudgementTable) {
  struct Case {
    const char* name;
    bool has;
    std::optional<bool> wants;
    bool serviceMode;
    bool nativeAnswer;
    std::vector<bool> wantCalls;  // what reached the channel
    const char* wantLine;         // none: no IPv6 line at all
    bool wantRebuildRequest;
  };
  const std::vector<Case> cases = {
      {"available and wanted",
       true,
       true,
       true,
       true,
       {true},
       "[ipv6] 切网后底层有可用 IPv6 且用户开着 → 恢复 ipv6=true (已下发)",
       true},
      {"available, native side refuses",
       true,
       true,
       true,
       false,
       {true},
       "恢复 ipv6=true (未下发:下发失败,见原生日志)",
       true},
      {"available, not in service mode",
       true,
       true,
       false,
       true,
       {},
       "恢复 ipv6=true (未下发:下发失败,见原生日志)",
       true},
      {"available, user setting off", true, false, true, true, {}, nullptr, false},
      {"available, no stored setting", true, std::nullopt, true, true, {}, nullptr, false},
      {"not available",
       false,
       true,
       true,
       true,
       {false},
       "[ipv6] 切网后底层无可用 IPv6 → 降级 ipv6=false (下发成功)",
       true},
      {"not available, push fails",
       false,
       std::nullopt,
       true,
       false,
       {false},
       "降级 ipv6=false (下发失败,下次切网再试)",
       true},
  };
  for (const auto& c : cases) {
    test::AppLogCapture logs;
    VirtualClock clock;
    platform::MethodChannelHub hub;
    std::vector<bool> calls;
    hub.setHandler(platform::channels::kVpn, [&](const std::string& method, const nlohmann::json& a,
                                                 platform::MethodReply reply) {
      ASSERT_EQ(method, "setCoreIpv6");
      calls.push_back(a.at("enable").get<bool>());
      reply(platform::MethodResult::success(c.nativeAnswer));
    });
    platform::MethodChannel vpn(platform::channels::kVpn, hub);
    int rebuildRequests = 0;
    ServiceNetworkChange::Hooks h;
    h.detectIpv6Route = [&]() -> QCoro::Task<bool> { co_return c.has; };
    h.readStoredConfigSetting = [&]() -> QCoro::Task<std::optional<bool>> { co_return c.wants; };
    h.runningInServiceMode = [&] { return c.serviceMode; };
    h.setCoreIpv6 = [&](bool enable) { return setCoreIpv6(&vpn, enable, clock); };
    h.requestIpv6Rebuild = [&] {
      ++rebuildRequests;
      return false;
    };
    ServiceNetworkChange handler(clock, h);
    test::awaitTask(handler.serviceNetworkChange([] { return nullptr; }, false));
    EXPECT_EQ(calls, c.wantCalls) << c.name;
    if (c.wantLine) {
      EXPECT_EQ(logs.count(QString::fromUtf8(c.wantLine)), 1) << c.name;
    } else {
      EXPECT_EQ(logs.count(QStringLiteral("[ipv6]")), 0) << c.name;
    }
    EXPECT_EQ(rebuildRequests, c.wantRebuildRequest ? 1 : 0) << c.name;
    if (c.wantRebuildRequest) {
      EXPECT_EQ(logs.count(QStringLiteral("[ipv6] 界面引擎不在,本次只热改了内核自己的 IPv6")), 1)
          << c.name;
    }
  }
}

TEST(ServiceNetworkChangeIpv6, FailuresAreLoggedAndWaitForTheNextChange) {
  test::AppLogCapture logs;
  VirtualClock clock;
  ServiceNetworkChange::Hooks h;
  h.detectIpv6Route = []() -> QCoro::Task<bool> {
    throw std::runtime_error("listing broke");
    co_return false;
  };
  ServiceNetworkChange handler(clock, h);
  test::awaitTask(handler.serviceNetworkChange([] { return nullptr; }, false));
  EXPECT_EQ(logs.count(QStringLiteral("[ipv6] 切网重判失败(忽略,下次切网再试): ")), 1);
  EXPECT_EQ(logs.count(QStringLiteral("listing broke")), 1);
}

TEST(ServiceNetworkChangeIpv6, ChannelAndRebuildPort) {
  VirtualClock clock;
  EXPECT_THROW(test::awaitTask(setCoreIpv6(nullptr, true, clock)), std::logic_error);

  platform::MethodChannelHub hub;
  platform::MethodChannel vpn(platform::channels::kVpn, hub);
  // No native handler: "not implemented" counts as false.
  EXPECT_FALSE(test::awaitTask(setCoreIpv6(&vpn, true, clock)));
  // An answer that never comes ends at the limit.
  hub.setHandler(platform::channels::kVpn,
                 [](const std::string&, const nlohmann::json&, platform::MethodReply) {});
  EXPECT_FALSE(test::awaitTask(setCoreIpv6(&vpn, true, clock), clock, 10s, 500ms));
  // A non-boolean answer is false too.
  hub.setHandler(platform::channels::kVpn,
                 [](const std::string&, const nlohmann::json&, platform::MethodReply reply) {
                   reply(platform::MethodResult::success("yes"));
                 });
  EXPECT_FALSE(test::awaitTask(setCoreIpv6(&vpn, true, clock)));

  EXPECT_FALSE(requestIpv6Rebuild());
  QStringList received;
  portNameRegistry().registerPort(QString::fromLatin1(kIpv6RebuildPortName),
                                  [&](const QString& m) { received << m; });
  EXPECT_TRUE(requestIpv6Rebuild());
  EXPECT_EQ(received, QStringList{QStringLiteral("ipv6")});
  portNameRegistry().registerPort(QString::fromLatin1(kIpv6RebuildPortName),
                                  [](const QString&) { throw std::runtime_error("closed"); });
  EXPECT_FALSE(requestIpv6Rebuild());
  portNameRegistry().removePort(QString::fromLatin1(kIpv6RebuildPortName));
  EXPECT_FALSE(requestIpv6Rebuild());
}

class StoredSettingTest : public test::TempDirFixture {};

TEST_F(StoredSettingTest, ReadsTheFileAsWrittenByAnotherEngine) {
  EXPECT_EQ(test::awaitTask(readStoredConfigSetting(nullptr)), std::nullopt);
  const auto file = tempPath("prefs.json");
  PreferencesStore store(SharedPreferences::load(file));
  EXPECT_EQ(test::awaitTask(readStoredConfigSetting(&store)), std::nullopt);  // no document

  Config config = defaultConfig();
  config.patchClashConfig.ipv6 = true;
  auto other = SharedPreferences::load(file);
  ASSERT_TRUE(
      other->setString(QStringLiteral("config"), QString::fromStdString(toJson(config).dump())));
  EXPECT_EQ(test::awaitTask(readStoredConfigSetting(&store)), true);
  config.patchClashConfig.ipv6 = false;
  ASSERT_TRUE(
      other->setString(QStringLiteral("config"), QString::fromStdString(toJson(config).dump())));
  EXPECT_EQ(test::awaitTask(readStoredConfigSetting(&store)), false);

  ASSERT_TRUE(other->setString(QStringLiteral("config"), QStringLiteral("{broken")));
  EXPECT_EQ(test::awaitTask(readStoredConfigSetting(&store)), std::nullopt);
}

}  // namespace
}  // namespace vusk
