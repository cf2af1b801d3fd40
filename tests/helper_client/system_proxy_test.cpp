/*
 * Checks how the client decides that the Windows proxy setting is its own, and how it sets and
 * releases it. The text tests cover the comparison of endpoints and ports alone. The fixture tests
 * send calls from the applier through the channel to an outer hub, which records them and may drop
 * or fail them before an inner hub hands them to the platform's proxy code. The marker and the
 * Windows setting live in one registry under a temp directory, so a test can prepare either by
 * hand and read both afterwards.
 */
#include <gtest/gtest.h>

#include "helper_client/system_proxy_applier.h"
#include "platform/system_proxy.h"
#include "qt_print.h"
#include "support/await.h"
#include "support/temp_root.h"

namespace vusk {
namespace {

using namespace std::chrono_literals;
using platform::RegHive;

TEST(SystemProxyText, EndpointIsComparedWhole) {
  struct Case {
    QString server, endpoint;
    bool ours;
  };
  const Case cases[] = {{"127.0.0.1:7890", "127.0.0.1:7890", true},
                        {"socks=127.0.0.1:7890", "127.0.0.1:7890", true},
                        {"http=127.0.0.1:7890;https=127.0.0.1:7890", "127.0.0.1:7890", true},
                        {"http://127.0.0.1:7890", "127.0.0.1:7890", true},
                        {"127.0.0.1:7890", "127.0.0.1:789", false},
                        {"127.0.0.1:17890", "127.0.0.1:7890", false},
                        {"127.0.0.1:78901", "127.0.0.1:7890", false},
                        {"10.0.0.2:3128", "127.0.0.1:7890", false},
                        {"", "127.0.0.1:7890", false},
                        {"127.0.0.1:7890", "", false}};
  for (const auto& c : cases)
    EXPECT_EQ(proxyServerNamesEndpoint(c.server, c.endpoint), c.ours)
        << c.server.toStdString() << " vs " << c.endpoint.toStdString();
  // Only an enabled setting with a different server counts as a change by others. No setting, a
  // disabled one or an empty endpoint gives false, so an empty endpoint is no proof of a takeover
  // although it matches no server.
  EXPECT_FALSE(proxyChangedByOthers(std::nullopt, "127.0.0.1:7890"));
  EXPECT_FALSE(proxyChangedByOthers(SystemProxySetting{false, "10.0.0.2:3128"}, "127.0.0.1:7890"));
  EXPECT_FALSE(proxyChangedByOthers(SystemProxySetting{true, "10.0.0.2:3128"}, ""));
  EXPECT_TRUE(proxyChangedByOthers(SystemProxySetting{true, "10.0.0.2:3128"}, "127.0.0.1:7890"));
  EXPECT_TRUE(proxyChangedByOthers(SystemProxySetting{true, "127.0.0.1:7890"}, "127.0.0.1:789"));
}

TEST(SystemProxyText, OtherLocalProxy) {
  const std::pair<SystemProxySetting, bool> cases[] = {
      {{true, "127.0.0.1:1080"}, true},   {{true, "127.0.0.1:7890"}, false},
      {{true, "localhost"}, false},       {{true, "192.168.1.2:1080"}, false},
      {{false, "127.0.0.1:1080"}, false}, {{true, "socks=localhost:1080"}, true},
      {{true, "[::1]:8080"}, true}};
  for (const auto& [setting, other] : cases)
    EXPECT_EQ(isOtherLocalProxyActive(setting, 7890), other) << setting.server.toStdString();
  EXPECT_EQ(parseProxyPort("127.0.0.1:7890"), 7890);
  // One digit is too short and six digits are too long to be taken as a port.
  EXPECT_EQ(parseProxyPort("127.0.0.1:7"), std::nullopt);
  EXPECT_EQ(parseProxyPort("127.0.0.1:123456"), std::nullopt);
  EXPECT_EQ(parseProxyPort("host"), std::nullopt);
}

// The real "proxy" channel of the platform behind a hub that records the calls.
class SystemProxyTest : public test::TempDirFixture {
 protected:
  void SetUp() override {
    registry = std::make_unique<platform::Registry>(tempPath("Registry"));
    proxy = std::make_unique<platform::SystemProxy>(*registry);
    platform::registerSystemProxyChannel(inner, *proxy);
    // The handler reads marker, which is created further down; this works because no call reaches
    // the hub before SetUp ends.
    outer.setHandler(
        platform::channels::kProxy,
        [this](const std::string& method, const nlohmann::json& args, platform::MethodReply reply) {
          // Recorded before the silent and failing switches, so calls that get no answer or an
          // error are counted as well.
          calls.push_back({method, args});
          if (markerSeenAtCall) *markerSeenAtCall = marker->read();
          if (silent) return;  // the plug-in never answers
          if (failing) return reply(platform::MethodResult::error("boom"));
          inner.invoke(platform::channels::kProxy, method, args, std::move(reply));
        });
    channel = std::make_unique<SystemProxyChannel>(clock, outer);
    marker = std::make_unique<SystemProxyMarker>("Vusk", *registry);
    applier = std::make_unique<SystemProxyApplier>(*channel, *marker, clock, *registry);
  }
  // Writes the setting straight to the registry, as another program would, so it leaves no entry
  // in calls.
  void setWindows(bool enabled, const std::string& server) {
    registry->setDword(RegHive::CurrentUser, platform::regkeys::kInternetSettings, "ProxyEnable",
                       enabled ? 1 : 0);
    registry->setString(RegHive::CurrentUser, platform::regkeys::kInternetSettings, "ProxyServer",
                        server);
  }
  std::optional<SystemProxySetting> windows() { return readSystemProxySetting(*registry); }
  int stopCalls() const {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                          [](const auto& c) { return c.first == "StopProxy"; }));
  }

  VirtualClock clock;
  std::unique_ptr<platform::Registry> registry;
  std::unique_ptr<platform::SystemProxy> proxy;
  platform::MethodChannelHub inner, outer;
  std::vector<std::pair<std::string, nlohmann::json>> calls;
  // Null unless a test wants the marker's state during a call. The outer optional stays empty if
  // no call came; the inner one is empty if the call came without a marker.
  std::optional<std::optional<QString>>* markerSeenAtCall = nullptr;
  bool silent = false, failing = false;
  std::unique_ptr<SystemProxyChannel> channel;
  std::unique_ptr<SystemProxyMarker> marker;
  // Declared last and so destroyed first, before the channel, marker, clock and registry it was
  // built on.
  std::unique_ptr<SystemProxyApplier> applier;
};

TEST_F(SystemProxyTest, ApplyWritesTheMarkerBeforeStartProxy) {
  std::optional<std::optional<QString>> seen;
  markerSeenAtCall = &seen;
  EXPECT_EQ(test::awaitTask(applier->applySystemProxy(7890, {"localhost", "*.lan"})), true);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].first, "StartProxy");
  EXPECT_EQ(calls[0].second,
            (nlohmann::json{{"port", 7890}, {"bypassDomain", {"localhost", "*.lan"}}}));
  // The marker was already there while the plug-in worked: a crash now still leaves a trace
  // that the next start (or the runner) can release.
  EXPECT_EQ(seen, std::optional<QString>("127.0.0.1:7890"));
  EXPECT_EQ(marker->read(), "127.0.0.1:7890");
  EXPECT_EQ(registry->getValue(RegHive::CurrentUser, "Software\\VuskSysProxy", "Vusk")->type,
            platform::RegType::String);
  EXPECT_EQ(windows(), (SystemProxySetting{true, "127.0.0.1:7890"}));
}

// A refusal comes back as false and an error reply as an exception. Both must remove the marker,
// or a later release would act on a proxy that was never set.
TEST_F(SystemProxyTest, FailedOrThrowingStartProxyTakesTheMarkerBack) {
  // The plug-in refuses port 0.
  EXPECT_EQ(test::awaitTask(applier->applySystemProxy(0, {})), false);
  EXPECT_EQ(marker->read(), std::nullopt);
  // From here the outer hub replies with an error and the platform code is no longer reached.
  failing = true;
  EXPECT_THROW(test::awaitTask(applier->applySystemProxy(7890, {})), SystemProxyCallError);
  EXPECT_EQ(marker->read(), std::nullopt);
  EXPECT_FALSE(windows() && windows()->enabled);
}

TEST_F(SystemProxyTest, ReleaseTable) {
  struct Case {
    const char* name;
    std::optional<std::string> marker;
    bool enabled;
    std::string server;
    bool stop;
    bool result;
  };
  const Case cases[] = {
      {"ours", "127.0.0.1:7890", true, "127.0.0.1:7890", true, true},
      {"taken over", "127.0.0.1:7890", true, "10.0.0.2:3128", false, false},
      {"scheme entry still ours", "127.0.0.1:7890", true, "socks=127.0.0.1:7890", true, true},
      {"prefix is not ours", "127.0.0.1:789", true, "127.0.0.1:7890", false, false},
      {"proxy already off", "127.0.0.1:7890", false, "10.0.0.2:3128", true, true},
      {"empty marker", "", true, "10.0.0.2:3128", true, true},
      {"no marker", std::nullopt, true, "127.0.0.1:7890", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls.clear();
    // The cases share one fixture, so the marker is cleared first; otherwise the case without a
    // marker could inherit one.
    marker->remove();
    setWindows(c.enabled, c.server);
    if (c.marker)
      registry->setString(RegHive::CurrentUser, "Software\\VuskSysProxy", "Vusk", *c.marker);
    EXPECT_EQ(test::awaitTask(applier->releaseOwnSystemProxy()), c.result);
    EXPECT_EQ(stopCalls(), c.stop ? 1 : 0);
    // The marker is gone after every case, also when a foreign setting is left in place.
    EXPECT_EQ(marker->read(), std::nullopt);
    // Without a stop the setting must be exactly what the case wrote; with one, only the enabled
    // flag is checked.
    if (!c.stop) {
      EXPECT_EQ(windows(), (SystemProxySetting{c.enabled, QString::fromStdString(c.server)}));
    } else {
      EXPECT_FALSE(windows()->enabled);
    }
  }
}

TEST_F(SystemProxyTest, ReleaseTimeoutKeepsTheMarker) {
  // The setting has to match the marker, or the release would end as taken over without calling
  // the silent plug-in.
  setWindows(true, "127.0.0.1:7890");
  marker->mark(7890);
  silent = true;
  auto task = applier->releaseOwnSystemProxy(5s);
  // The task is already waiting for its reply here, so moving the virtual clock by the full 5s
  // limit triggers the timeout without real waiting.
  clock.advance(5s);
  EXPECT_THROW(test::awaitTask(std::move(task)), SystemProxyTimeout);
  // It is unknown whether the proxy was stopped, so the marker stays and a later release can try
  // again.
  EXPECT_EQ(marker->read(), "127.0.0.1:7890");
}

TEST_F(SystemProxyTest, ManagerFollowsTheStateInOrder) {
  int failures = 0;
  ProxyManager manager(*applier, {[&] { ++failures; }});
  // A marker left by an earlier run is released by the first (disconnected) state.
  setWindows(true, "127.0.0.1:7890");
  marker->mark(7890);
  manager.onProxyState(ProxyState{false, true, {}, 7890});
  test::awaitTask(manager.whenIdle());
  EXPECT_EQ(stopCalls(), 1);
  EXPECT_EQ(marker->read(), std::nullopt);

  const ProxyState on{true, true, {"localhost"}, 7890};
  manager.onProxyState(on);
  manager.onProxyState(on);  // the same state twice: one application
  test::awaitTask(manager.whenIdle());
  // The first release was one application and the repeated state adds just one more, which makes
  // 2.
  EXPECT_EQ(manager.applications(), 2);
  EXPECT_EQ(marker->read(), "127.0.0.1:7890");

  manager.onProxyState(ProxyState{true, true, {}, 0});  // the plug-in refuses
  test::awaitTask(manager.whenIdle());
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(marker->read(), std::nullopt);

  // A throwing plug-in does not break the queue.
  failing = true;
  // Queued while the plug-in fails. The count goes from 3 to 5, so the second state is still
  // processed after the first one threw.
  manager.onProxyState(on);
  manager.onProxyState(ProxyState{false, true, {}, 7890});
  test::awaitTask(manager.whenIdle());
  EXPECT_EQ(manager.applications(), 5);
  // The callback reports a refusal, not an exception, so the count stays at 1.
  EXPECT_EQ(failures, 1);

  manager.freeze();
  failing = false;
  // Emptied after the freeze, so that a call caused by the next state would be the only entry.
  calls.clear();
  manager.onProxyState(on);
  test::awaitTask(manager.whenIdle());
  EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace vusk
