// The exit's release of the system proxy over the real applier: the verdict on the marker, and
// a whole exit that clears the client's own setting and keeps a foreign one.
#include <gtest/gtest.h>

#include <QStringList>
#include <vector>

#include "core/exit_handler.h"
#include "foundation/clock.h"
#include "helper_client/system_proxy_applier.h"
#include "helper_client/system_proxy_cleanup.h"
#include "platform/method_channel.h"
#include "platform/registry.h"
#include "support/await.h"
#include "support/temp_root.h"

namespace vusk {
namespace {

using namespace std::chrono_literals;

// The temp directory gives the whole-exit test a registry location of its own; the verdict table
// does not use it.
class ExitSystemProxy : public test::TempDirFixture {};

// Answers every method with success and writes nothing to the registry itself, so the setting
// stays as the test wrote it and the count alone tells whether a stop was asked for.
struct RecordingProxyPlugin {
  int stops = 0;
  void install(platform::MethodChannelHub& hub) {
    // The handler keeps this, so the plugin must stay at its address for as long as the hub can
    // call it.
    hub.setHandler("proxy", [this](const std::string& method, const nlohmann::json&,
                                   platform::MethodReply reply) {
      if (method == "StopProxy") ++stops;
      reply(platform::MethodResult::success(true));
    });
  }
};

TEST_F(ExitSystemProxy, VerdictTable) {
  struct Case {
    std::optional<QString> marker;
    std::optional<SystemProxySetting> setting;
    SysProxyRelease want;
  };
  // Without a marker the verdict is noMarker, even when the address looks like the client's. With
  // one, only an enabled setting that names another endpoint is takenOver; a disabled or absent
  // setting still gives stop. The last case has port 789 against a marker with 7890: a shared
  // prefix is not a match.
  const std::vector<Case> cases = {
      {std::nullopt, SystemProxySetting{true, "127.0.0.1:7890"}, SysProxyRelease::noMarker},
      {QString("127.0.0.1:7890"), SystemProxySetting{true, "127.0.0.1:7890"},
       SysProxyRelease::stop},
      {QString("127.0.0.1:7890"), SystemProxySetting{false, "10.0.0.1:3128"},
       SysProxyRelease::stop},
      {QString("127.0.0.1:7890"), std::nullopt, SysProxyRelease::stop},
      {QString("127.0.0.1:7890"), SystemProxySetting{true, "10.0.0.1:3128"},
       SysProxyRelease::takenOver},
      {QString("127.0.0.1:7890"), SystemProxySetting{true, "127.0.0.1:789"},
       SysProxyRelease::takenOver},
  };
  for (const auto& c : cases)
    EXPECT_EQ(decideSystemProxyCleanup(c.marker, c.setting), c.want)
        << (c.setting ? c.setting->server.toStdString() : "none");
  EXPECT_EQ(parseProxyPort("127.0.0.1:7890"), 7890);
  EXPECT_EQ(parseProxyPort("localhost"), std::nullopt);
  // A one-digit port is treated like a missing one.
  EXPECT_EQ(parseProxyPort("host:7"), std::nullopt);
}

TEST_F(ExitSystemProxy, ExitReleasesTheProxyTheClientSetAndKeepsAForeignOne) {
  for (bool foreign : {false, true}) {
    VirtualClock clock;
    platform::MethodChannelHub hub;
    RecordingProxyPlugin plugin;
    plugin.install(hub);
    // Each round has its own location, so the marker and setting of the first cannot leak into the
    // second.
    platform::Registry registry(tempPath(foreign ? "reg-foreign" : "reg-own"));
    SystemProxyChannel channel(clock, hub);
    SystemProxyMarker marker(QStringLiteral("Vusk"), registry);
    SystemProxyApplier applier(channel, marker, clock, registry);
    // The marker has to exist before the exit runs; without it the own round would end as noMarker
    // and no stop would be sent.
    ASSERT_TRUE(marker.mark(7899));
    registry.setDword(platform::RegHive::CurrentUser, platform::regkeys::kInternetSettings,
                      "ProxyEnable", 1);
    registry.setString(platform::RegHive::CurrentUser, platform::regkeys::kInternetSettings,
                       "ProxyServer", foreign ? "10.1.1.1:3128" : "127.0.0.1:7899");

    ProxyManager manager(applier);
    ExitProxyRelease release(manager, applier);
    // The real steps, with the port the exit hands over kept.
    struct Recording final : ExitProxySteps {
      ExitProxySteps& inner;
      // Starts at a value that differs from 7899, so the later check also fails when the exit
      // never reaches the release step.
      int port = -1;
      explicit Recording(ExitProxySteps& i) : inner(i) {}
      QCoro::Task<void> freezeProxyManager() override { return inner.freezeProxyManager(); }
      QCoro::Task<bool> releaseOwnSystemProxy(int p, Millis limit) override {
        port = p;
        return inner.releaseOwnSystemProxy(p, limit);
      }
    } steps(release);
    ExitHandler::Hooks hooks;
    hooks.mixedPortInEffect = [] { return 7899; };
    ExitHandler exit(clock, steps, nullptr, hooks);
    test::awaitTask(exit.handleExit(), clock, 10s, 10ms);
    EXPECT_EQ(steps.port, 7899);
    EXPECT_TRUE(manager.frozen());
    EXPECT_EQ(plugin.stops, foreign ? 0 : 1) << foreign;
    EXPECT_FALSE(marker.read().has_value()) << "the marker goes in both cases";
  }
}

}  // namespace
}  // namespace vusk
