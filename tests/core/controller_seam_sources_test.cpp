// The controller's seams that the core module answers itself: the generator behind the
// configuration builder and the stored preferences.
#include <gtest/gtest.h>

#include <string>

#include "core/controller_seam_sources.h"
#include "core_config/yaml_reader.h"
#include "foundation/single_key_settings.h"
#include "scripted_core_rig.h"
#include "state/app_holders.h"
#include "support/await.h"
#include "support/generator_env.h"

namespace vusk {
namespace {

using namespace std::chrono_literals;

// Runs the rig with an idle launcher, so the tests work on the container, the debouncer and the
// virtual clock. The builder test combines a profile stored by the rig with the text in
// `profileText`. The preference tests change settings or ask for saves, then read the outcome
// back.
class SeamSources : public test::ScriptedCoreRig {
 protected:
  void SetUp() override {
    startRig([] { return std::make_unique<test::IdleLauncher>(); });
  }
  void TearDown() override {
    // Set back before the rig stops, so a test that switched local DNS on does not leave it on.
    useLocalDnsSetting().set(false);
    stopRig();
  }

  // What the generator needs, with the profile's text from `profileText`.
  GeneratorEnv env() {
    // The environment gets a pointer to the member, so `profileText` has to outlive whatever is
    // built from it.
    GeneratorEnv e = test::standardGeneratorEnv(&profileText);
    e.profilesDirectory = tempPath("profiles");
    e.coreHome = tempPath("core");
    e.log = [](const std::string&) {};
    return e;
  }

  std::string profileText =
      "proxies:\n"
      "  - {name: HK 01, type: socks5, server: 198.51.100.7, port: 1080}\n"
      "proxy-groups:\n"
      "  - {name: Proxy, type: select, proxies: [HK 01]}\n";
};

TEST_F(SeamSources, BuilderReadsTheCurrentDocumentAndItsProfile) {
  // The remembered choice names a group and a node that `profileText` really defines.
  useProfile("1700000000000", [](Config& c) {
    c.profiles[0].selectedMap.insert_or_assign("Proxy", "HK 01");
    c.appSetting.testUrl = "http://probe.example/generate_204";
  });
  GeneratorSetupBuilder builder(container, *handler, env());
  ClashConfig clash = container.read(holders::patchClashConfigProvider);
  // Changed in this copy alone. The container keeps its own port, so 17890 in the result must have
  // come from the argument.
  clash.mixedPort = 17890;
  const SetupParams params = test::awaitTask(builder.buildSetupParams(clash), clock, 5s);
  EXPECT_EQ(params.config.value("mixed-port", 0), 17890);
  EXPECT_EQ(params.testUrl, "http://probe.example/generate_204");
  const auto picked = params.selectedMap.find("Proxy");
  ASSERT_NE(picked, params.selectedMap.end());
  EXPECT_EQ(picked->second, "HK 01");
}

TEST_F(SeamSources, PreferencesFollowTheSettingAndTheCoreLogLevel) {
  struct Case {
    bool localDns;
    LogLevel level;
    bool debug;
  };
  const Case cases[] = {{false, LogLevel::info, false},
                        {true, LogLevel::debug, true},
                        {false, LogLevel::warning, false}};
  // One object serves the three cases, so its getters have to read the current values and not
  // those found at construction.
  StoredControllerPreferences prefs(container, debouncer, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.level));
    useLocalDnsSetting().set(c.localDns);
    updateAppConfig(container, [&](const Config& cfg) {
      Config next = cfg;
      next.patchClashConfig.logLevel = c.level;
      return next;
    });
    EXPECT_EQ(prefs.useLocalDns(), c.localDns);
    EXPECT_EQ(prefs.userCoreLogLevelIsDebug(), c.debug);
  }
  prefs.scheduleSavePreferences();  // no save wired: nothing to run
  EXPECT_FALSE(debouncer.hasPendingTask(FunctionTag::savePreferences));
}

TEST_F(SeamSources, SaveRequestsInABurstSaveOnceAfterTheQuietSpell) {
  using namespace std::chrono_literals;
  int saves = 0;
  StoredControllerPreferences prefs(container, debouncer, [&]() -> QCoro::Task<void> {
    ++saves;
    co_return;
  });
  prefs.scheduleSavePreferences();
  clock.advance(400ms);
  prefs.scheduleSavePreferences();
  // The second request came at 400 ms. At 999 ms nothing may be saved, and at 1000 ms, 600 ms
  // after that request, the save runs.
  clock.advance(599ms);
  EXPECT_EQ(saves, 0);
  clock.advance(1ms);
  EXPECT_EQ(saves, 1);
  // A leftover of the first request would show up here as a second save.
  clock.advance(2s);
  EXPECT_EQ(saves, 1);
}

}  // namespace
}  // namespace vusk
