// The configuration file, the build-time settings over it, the settings checks and the module
// start with its registry.

#include <gtest/gtest.h>

#include "foundation/clock.h"
#include "panel/board_config.h"
#include "panel/build_constants.h"
#include "panel/config_file_loader.h"
#include "panel/module_initializer.h"
#include "panel/panel_errors.h"
#include "panel/remote_config_manager.h"
#include "panel_test_support.h"
#include "support/await.h"

namespace vusk::board {
namespace {

// Fixture for tests that change the process-wide build settings or register a board config. Both
// live outside the test object, so the constructor sets a known start and the destructor puts both
// back; without that, one test's values would reach the next.
class BuildGuard : public ::testing::Test {
 protected:
  BuildGuard() {
    BuildSettings s = BuildSettings::compiledDefaults();
    // With the build's own source addresses cleared, the sources a test sees come from its parsed
    // text until it sets addresses itself.
    s.ossUrls = {};
    setBuildSettingsForTest(s);
  }
  ~BuildGuard() override {
    setBuildSettingsForTest(BuildSettings::compiledDefaults());
    setProcessBoardConfig(nullptr);
  }
};

TEST(ConfigFile, ProviderKeysAndDefaults) {
  EXPECT_EQ(parseBundledConfigYaml("provider: v2board").provider, QStringLiteral("v2board"));
  // When both keys are present, panel_type decides: the result is xv2b, not v2board.
  EXPECT_EQ(parseBundledConfigYaml("panel_type: xv2b\nprovider: v2board").provider,
            QStringLiteral("xv2b"));
  // The text sets just the prefix, so the other values checked below are the parser's defaults.
  const ConfigSettings s = parseBundledConfigYaml("api_prefix: /api/v2\n");
  EXPECT_EQ(s.provider, QStringLiteral("xboard"));
  EXPECT_EQ(s.apiPrefix, QStringLiteral("/api/v2"));
  EXPECT_EQ(s.remoteConfig.maxRetries, 3);
  EXPECT_EQ(s.remoteConfig.timeout, Seconds(10));
  EXPECT_EQ(s.remoteConfig.retryDelay, Seconds(2));
  EXPECT_FALSE(s.subscription.preferEncrypt);
  EXPECT_TRUE(s.log.enabled);
  EXPECT_EQ(s.log.level, QStringLiteral("info"));
  EXPECT_FALSE(s.log.prefix.isEmpty());
}

TEST(ConfigFile, WrittenFormAndTextForms) {
  const ConfigSettings s = parseBundledConfigYaml("log:\n  level: debug\n");
  // The written form has its own key names and gives durations as plain numbers of seconds:
  // Seconds(10) becomes timeoutSeconds 10.
  const Json w = s.toJson();
  EXPECT_EQ(w["currentProvider"], "xboard");
  EXPECT_EQ(w["apiPrefix"], "/api/v1");
  EXPECT_EQ(w["remoteConfig"]["maxRetries"], 3);
  EXPECT_EQ(w["remoteConfig"]["timeoutSeconds"], 10);
  EXPECT_EQ(w["remoteConfig"]["retryDelaySeconds"], 2);
  EXPECT_EQ(w["subscription"]["preferEncrypt"], false);
  EXPECT_EQ(w["log"]["level"], "debug");
  // One value goes in, yet the text has an enableRace entry too; in both texts checked here it
  // equals preferEncrypt.
  EXPECT_EQ(SubscriptionSettings{true}.toString(),
            QStringLiteral("SubscriptionSettings(preferEncrypt: true, enableRace: true)"));
  EXPECT_EQ(s.toString(), QStringLiteral("ConfigSettings(provider: xboard, apiPrefix: /api/v1, "
                                         "subscription: SubscriptionSettings(preferEncrypt: "
                                         "false, enableRace: false))"));
  // The parser itself throws on a value of the wrong kind. loadBundledConfig gets the same text in
  // a later test and answers with the fallback settings instead.
  EXPECT_THROW(parseBundledConfigYaml("remote_config:\n  max_retries: many\n"), std::exception);
}

TEST(ConfigFile, SourcesNamesAndTimeouts) {
  const ConfigSettings s = parseBundledConfigYaml(R"(remote_config:
  sources:
    - name: main
      url: https://oss-a.example/c.json
      timeout_seconds: 4
    - url: https://oss-b.example/c.json
      name: ""
    - url: https://oss-c.example/c.json
      headers: {X-A: "1"}
)");
  ASSERT_EQ(s.remoteConfig.sources.size(), 3u);
  EXPECT_EQ(s.remoteConfig.sources[0].name, QStringLiteral("main"));
  EXPECT_EQ(s.remoteConfig.sources[0].timeout, Seconds(4));
  EXPECT_EQ(s.remoteConfig.sources[1].name, QStringLiteral("source_1"));
  // A source without a name gets source_ plus its zero-based place in the list, so the third entry
  // is source_2 although the first has a name of its own.
  EXPECT_EQ(s.remoteConfig.sources[2].name, QStringLiteral("source_2"));
  EXPECT_EQ(s.remoteConfig.sources[2].toJson()["headers"]["X-A"], "1");
  // A source without its own timeout leaves the key out of the written form instead of writing a
  // zero or the general timeout.
  EXPECT_FALSE(s.remoteConfig.sources[2].toJson().contains("timeoutSeconds"));
}

TEST(ConfigFile, UnreadableFilesGiveTheFallback) {
  for (const char* text :
       {"", "- a\n- b\n", "just text", "remote_config:\n  max_retries: many\n",
        "remote_config: [1]\n", "remote_config:\n  sources: [5]\n", "log:\n  enabled: maybe\n"}) {
    // The texts fail in different ways: a list or a bare text at the top, a word where a number or
    // a flag belongs, a list in place of a section. None of them may throw here.
    const ConfigSettings s = loadBundledConfig(QString::fromLatin1(text));
    // The settings are compared as a whole, so one bad value discards the entire file; nothing is
    // merged from the parts that could be read.
    EXPECT_EQ(s, fallbackConfigSettings()) << text;
  }
  // The fallback is not the same as the parser's defaults: no retries and 5 seconds here, against
  // 3 retries and 10 seconds for a readable file that leaves them out.
  const ConfigSettings f = fallbackConfigSettings();
  EXPECT_EQ(f.provider, QStringLiteral("Vusk"));
  EXPECT_TRUE(f.remoteConfig.sources.empty());
  EXPECT_EQ(f.remoteConfig.maxRetries, 0);
  EXPECT_EQ(f.remoteConfig.timeout, Seconds(5));
  EXPECT_EQ(f.log.prefix, QStringLiteral("[BoardConfig]"));
}

TEST_F(BuildGuard, BuildDefinesReplaceTypePrefixAndSources) {
  const ConfigSettings file = parseBundledConfigYaml(
      "panel_type: xboard\napi_prefix: /x\nremote_config:\n  sources:\n    - url: "
      "https://file.example/c.json\n  max_retries: 1\n");
  ConfigSettings s = applyBuildDefines(file);
  // The file says xboard and /x; the build's type and prefix replace both.
  EXPECT_EQ(s.provider, QStringLiteral("v2board"));
  EXPECT_EQ(s.apiPrefix, QStringLiteral("/api/v1"));
  // The build names no address at this point, so the file's own source stays.
  ASSERT_EQ(s.remoteConfig.sources.size(), 1u);
  EXPECT_EQ(s.remoteConfig.sources[0].url, QStringLiteral("https://file.example/c.json"));

  BuildSettings b = BuildSettings::compiledDefaults();
  // Four slots: a sealed address, an unset one, a plain one and another unset one. Sealed and
  // plain forms are both accepted, and unset slots are skipped.
  b.ossUrls = {sealBuildConstant(QStringLiteral("https://oss-1.example/c.json")), QString(),
               QStringLiteral("https://oss-3.example/c.json"), QString()};
  setBuildSettingsForTest(b);
  s = applyBuildDefines(file);
  ASSERT_EQ(s.remoteConfig.sources.size(), 2u);
  EXPECT_EQ(s.remoteConfig.sources[0].name, QStringLiteral("source_0"));
  EXPECT_EQ(s.remoteConfig.sources[0].url, QStringLiteral("https://oss-1.example/c.json"));
  // Names count the addresses kept, not the slots: the address from the third slot becomes
  // source_1.
  EXPECT_EQ(s.remoteConfig.sources[1].name, QStringLiteral("source_1"));
  // Retries are not a build setting, so the file's value of 1 survives the replacement of the
  // sources.
  EXPECT_EQ(s.remoteConfig.maxRetries, 1);
}

TEST(Settings, ValidationMessages) {
  // The parser accepts a timeout of zero; it is the settings check that refuses it.
  ConfigSettings s = parseBundledConfigYaml(
      "remote_config:\n  timeout_seconds: 0\n  sources:\n    - url: https://a.example\n");
  EXPECT_FALSE(isConfigSettingsValid(s));
  EXPECT_EQ(configSettingsErrors(s), QStringList{QStringLiteral("Timeout must be greater than 0")});
  s = parseBundledConfigYaml("log:\n  level: verbose\n");
  // Problems are collected instead of stopping at the first one, and the list comparison also
  // fixes their order: sources before log.
  EXPECT_EQ(configSettingsErrors(s),
            (QStringList{QStringLiteral("Remote config sources cannot be empty"),
                         QStringLiteral("Invalid log level: verbose")}));
  // Levels are compared without regard to case.
  s.log.level = QStringLiteral("INFO");
  EXPECT_TRUE(isLogSettingsValid(s.log));
  EXPECT_EQ(validateSourceUrl(QString()),
            QStringList{QStringLiteral("Source URL cannot be empty")});
  // value(0) gives an empty text when the list is empty, so a missing message fails the check
  // instead of reading out of range.
  EXPECT_TRUE(validateSourceUrl(QStringLiteral("no-scheme"))
                  .value(0)
                  .startsWith(QStringLiteral("Invalid URL format: ")));
  s = parseBundledConfigYaml("remote_config:\n  sources:\n    - url: ''\n");
  EXPECT_TRUE(isConfigSettingsValid(s));  // a bad address alone does not fail the start
  // Messages about one source carry its zero-based place. configSettingsErrors can thus report
  // something while isConfigSettingsValid still accepts the settings.
  EXPECT_EQ(configSettingsErrors(s),
            QStringList{QStringLiteral("sources[0]: Source URL cannot be empty")});
}

TEST_F(BuildGuard, ModuleStartRegistersOnceAndSharesBoardConfig) {
  VirtualClock clock;
  ConfigModule module({&clock, {}});
  try {
    vusk::test::awaitTask(module.registerConfigModule());
    // Reached only if the start did not throw. The try block is used instead of EXPECT_THROW
    // because the message is checked as well.
    FAIL();
  } catch (const PlainError& e) {
    EXPECT_EQ(e.message(),
              QStringLiteral("Invalid configuration: Remote config sources cannot be empty"));
  }
  EXPECT_FALSE(module.initialized());
  // A refused start must leave no process-wide config behind.
  EXPECT_EQ(boardConfigInstance(), nullptr);

  // The build settings are laid over the file before registering, which is why the panel type
  // below is v2board although this text names none.
  const ConfigSettings settings = applyBuildDefines(
      parseBundledConfigYaml("remote_config:\n  timeout_seconds: 7\n  sources:\n    - url: "
                             "https://a.example/c.json\n      name: a\n"));
  BoardConfig* config = vusk::test::awaitTask(module.registerConfigModule(settings));
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(&requireBoardConfig(), config);
  EXPECT_EQ(requireBoardConfigAccessor().requirePanelType(), QStringLiteral("v2board"));
  ASSERT_NE(config->remoteConfigManager(), nullptr);
  // The 7 seconds from the file reach the manager's source as 7000 ms.
  EXPECT_EQ(config->remoteConfigManager()->sources()[0].timeout, Millis(7000));
  // The capture starts here so that it covers the second registration.
  test::LogCapture log;
  // A repeated registration hands back the same object, so pointers taken earlier stay valid.
  EXPECT_EQ(vusk::test::awaitTask(module.registerConfigModule(settings)), config);
  EXPECT_TRUE(log.contains(QStringLiteral("Module already initialized")));
  // An unknown service name throws; callers do not get a null to test for.
  EXPECT_THROW(module.registry().serviceOf(QStringLiteral("Nothing")), PlainError);
}

TEST_F(BuildGuard, BootStepUsesTheBundledFile) {
  VirtualClock clock;
  ConfigModule module({&clock, {}});
  // The bundled file names no source and the build names none here: the start fails.
  EXPECT_THROW(vusk::test::awaitTask(module.initBoardConfigModule()), PlainError);
  BuildSettings b = BuildSettings::compiledDefaults();
  b.ossUrls = {QStringLiteral("https://oss.example/c.json"), {}, {}, {}};
  setBuildSettingsForTest(b);
  // The same module is started again after its failure. The failure is not remembered, and the new
  // build settings are read at this call, not when the module was made.
  vusk::test::awaitTask(module.initBoardConfigModule());
  EXPECT_EQ(requireBoardConfig().defaultPanelType(), QStringLiteral("v2board"));
  EXPECT_EQ(requireBoardConfig().remoteConfigManager()->sources().size(), 1u);
}

}  // namespace
}  // namespace vusk::board

#include "panel/built_in_proxy.h"
#include "platform/credential_store.h"

namespace vusk::board {
namespace {

class ProxyProviderTest : public vusk::test::TempDirFixture {};

TEST_F(ProxyProviderTest, FollowsTheAppliedConfiguration) {
  auto prefs = test::tempPreferences(root);
  platform::MemoryCredentialStore creds;
  ApiInbound inbound(*prefs, creds);
  auto provider = builtInProxyUrlProvider(inbound);
  setProcessBoardConfig(nullptr);
  // The provider already exists while no config is set, and then answers with no value.
  EXPECT_EQ(vusk::test::awaitTask(provider()), std::nullopt);
  VirtualClock clock;
  BoardConfig config(nullptr, clock, QStringLiteral("xboard"), QStringLiteral("/api/v1"));
  setProcessBoardConfig(&config);
  Json doc = {{"panels", {{"xboard", Json::array()}}},
              {"contact", {{"api_proxy_url", "socks5://127.0.0.1:1081"}}}};
  config.applyRemoteConfigJson(doc, QStringLiteral("oss"));
  // The same provider now gives the address, so it looks up the process-wide config at each call
  // instead of keeping what it saw first.
  EXPECT_EQ(vusk::test::awaitTask(provider()), QStringLiteral("socks5://127.0.0.1:1081"));
  // The config is a local of this test; the process-wide pointer must let go of it before it is
  // destroyed.
  setProcessBoardConfig(nullptr);
}

}  // namespace
}  // namespace vusk::board
