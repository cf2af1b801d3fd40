#include "core_config/generator.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core_config/conversions.h"
#include "core_config/core_start_patch.h"
#include "core_config/real_nodes.h"
#include "core_config/yaml_reader.h"
#include "stand_in_core.h"
#include "support/await.h"
#include "support/generator_env.h"
#include "support/temp_root.h"
#include "test_helpers.h"

namespace vusk {
namespace {

using test::Y;

const std::filesystem::path kFixtures =
    std::filesystem::path(VUSK_CORE_CONFIG_FIXTURES) / "generator";

// Binary mode keeps line ends as stored, which the text comparison with golden files depends on. A
// file that can't be opened gives an empty string rather than an error, so a wrong fixture name
// shows up as an empty profile.
std::string readText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The id goes into both the profile list and currentProfileId, so the generator has a current
// profile to work on. The test for the missing profile starts from this and resets
// currentProfileId.
Config settingsWithProfile(const std::string& id = "p1") {
  Config c;
  Profile p;
  p.id = id;
  p.selectedMap.insert_or_assign("Proxy", "HK 01");
  p.selectedMap.insert_or_assign("Smart", "JP 01");
  c.profiles.push_back(p);
  c.currentProfileId = id;
  return c;
}

struct Harness {
  // Passed to the environment by address, so a test may replace the text between runs.
  std::string profileText;
  std::vector<std::string> lines;
  std::optional<QuicEffective> summary;
  bool ipv6Route = false;
  std::filesystem::path coreHome = "/vusk/core";

  // Starts from the standard test environment and replaces what these tests steer or observe. The
  // lambdas hold this and the standard part holds a pointer to profileText, so the Harness must
  // stay in place and outlive the returned environment. As they read the members when called, a
  // change to ipv6Route also reaches an environment built earlier.
  GeneratorEnv env() {
    GeneratorEnv e = test::standardGeneratorEnv(&profileText);
    e.detectIpv6Route = [this]() -> QCoro::Task<bool> { co_return ipv6Route; };
    e.profilesDirectory = "/vusk/profiles";
    e.coreHome = coreHome;
    e.publishRulesSummary = [this](QuicEffective q) { summary = q; };
    e.ownExecutableName = std::string("Vusk.exe");
    e.log = [this](const std::string& l) { lines.push_back(l); };
    return e;
  }

  // Builds a new environment for each call, but lines and summary stay in the Harness: log lines
  // of several runs pile up unless the test clears them.
  SetupParams run(const Config& config, const ClashConfig& clash) {
    return test::awaitTask(buildSetupParams(config, clash, env()));
  }
};

ClashConfig goldenSettings() {
  ClashConfig c;
  c.mixedPort = 7890;
  c.logLevel = LogLevel::debug;
  c.mode = Mode::rule;
  c.allowLan = false;
  c.snifferEnable = false;
  c.hosts.insert_or_assign("a.example", "1.1.1.1, 2.2.2.2");
  c.hosts.insert_or_assign("b.example", "3.3.3.3");
  c.hosts.insert_or_assign("c.example", "4.4.4.4,,");
  return c;
}

// Compares with the golden file; VUSK_UPDATE_GOLDEN=1 writes it instead.
void expectGolden(const ConfigValue& value, const std::string& name) {
  const auto file = kFixtures / (name + ".expected.json");
  const std::string text = value.dump(2) + "\n";
  // Only the presence of the variable counts, so setting it to 0 rewrites the files as well. In
  // this mode the function returns before comparing, and a golden mismatch can't fail the test.
  if (std::getenv("VUSK_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(file, std::ios::binary) << text;
    return;
  }
  // ASSERT leaves only this helper, so after a missing golden file the calling test still runs its
  // remaining checks.
  ASSERT_TRUE(std::filesystem::exists(file)) << file;
  EXPECT_EQ(text, readText(file)) << "golden " << name << " differs (key order counts)";
}

TEST(Generator, GoldenBaseProfile) {
  Harness h;
  h.profileText = readText(kFixtures / "base.yaml");
  const SetupParams params = h.run(settingsWithProfile(), goldenSettings());
  const ConfigValue& m = params.config;
  expectGolden(m, "base");

  // Settings win over the profile's own values.
  EXPECT_EQ(m["mixed-port"], 7890);
  EXPECT_EQ(m["port"], 0);
  EXPECT_EQ(m["socks-port"], 0);
  EXPECT_EQ(m["allow-lan"], false);
  EXPECT_EQ(m["mode"], "rule");
  // goldenSettings asks for debug, so the level is not copied straight through: info is what the
  // core must be given.
  EXPECT_EQ(m["log-level"], "info");
  // The profile's "secret" is replaced at every launch by the core-start patch.
  // Hosts text -> list only with two or more pieces.
  EXPECT_EQ(m["hosts"]["a.example"], Y(R"(["1.1.1.1", "2.2.2.2"])"));
  EXPECT_EQ(m["hosts"]["b.example"], "3.3.3.3");
  EXPECT_EQ(m["hosts"]["c.example"], "4.4.4.4,,");
  // This host is not among those of goldenSettings, so the settings are merged into the hosts map
  // and don't replace it.
  EXPECT_EQ(m["hosts"]["own.example"], "10.0.0.1");
  EXPECT_EQ(m["sniffer"], Y("{enable: false}"));
  for (auto it = m.begin(); it != m.end(); ++it)
    EXPECT_FALSE(cfg::startsWith(it.key(), "veltra-")) << it.key();
  // The profile's listener is gone, the app's API listener went in through the user group.
  ASSERT_EQ(m["listeners"].size(), 1u);
  EXPECT_EQ(m["listeners"][0]["name"], "__vusk_api_inbound__");
  EXPECT_EQ(m["listeners"][0]["proxy"], "Proxy");
  EXPECT_EQ(m["profile"]["store-selected"], false);
  EXPECT_EQ(m["tun"]["dns-mode"], "hijack");  // auto-route is on after the route mode
  // The panel's information entry left the url-test group.
  EXPECT_EQ(m["proxy-groups"][1]["proxies"], Y(R"([JP 01, Info])"));
  // The enabled profile DNS block is kept (overrideDns off).
  EXPECT_EQ(m["dns"]["nameserver"], Y("[223.5.5.5]"));
  EXPECT_EQ(params.selectedMap.size(), 2u);
  EXPECT_EQ(params.testUrl, Config().appSetting.testUrl);
  EXPECT_FALSE(params.ipv6Intent);
  EXPECT_TRUE(h.summary.has_value());
}

TEST(Generator, DnsCases) {
  Harness h;
  // 1. No enabled profile DNS: the app's DNS with "system://" last, fallback keys gone.
  h.profileText = readText(kFixtures / "dns_off.yaml");
  ConfigValue m = h.run(settingsWithProfile(), goldenSettings()).config;
  expectGolden(m["dns"], "dns_profile_disabled");
  EXPECT_EQ(m["dns"]["nameserver"].back(), "system://");
  EXPECT_FALSE(m["dns"].contains("fallback"));
  EXPECT_FALSE(m["dns"].contains("fallback-filter"));
  EXPECT_EQ(m["dns"]["enable"], true);

  // 2. overrideDns on and an enabled profile block: the app's DNS without "system://".
  h.profileText = readText(kFixtures / "base.yaml");
  // Same profile as case 3; only overrideDns differs, so the two golden files show what that
  // switch alone changes.
  Config over = settingsWithProfile();
  over.overrideDns = true;
  m = h.run(over, goldenSettings()).config;
  expectGolden(m["dns"], "dns_override");
  for (const auto& s : m["dns"]["nameserver"]) EXPECT_NE(s, "system://");
  EXPECT_FALSE(m["dns"].contains("fallback"));

  // 3. overrideDns off and an enabled profile block: the profile's own block.
  m = h.run(settingsWithProfile(), goldenSettings()).config;
  expectGolden(m["dns"], "dns_profile_kept");
  EXPECT_EQ(m["dns"]["fallback"], Y("[8.8.8.8]"));
}

TEST(Generator, NoCurrentProfileGivesEmptyParams) {
  Harness h;
  Config c = settingsWithProfile();
  c.currentProfileId.reset();
  ClashConfig clash;
  clash.ipv6 = true;
  const SetupParams params = h.run(c, clash);
  EXPECT_TRUE(params.config.empty());
  EXPECT_TRUE(params.selectedMap.empty());
  // The intent follows the user's setting, so it is true even though no configuration was built
  // and the Harness reports no IPv6 route.
  EXPECT_TRUE(params.ipv6Intent);
  EXPECT_FALSE(hasRealNodes(params.config));
  test::LogLines log;
  // The refusal must be logged as well as thrown, and logged once: the sink is compared as a whole
  // below.
  EXPECT_THROW(requireRealNodes(params, log.sink()), NoUsableNodesError);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"[setup] 配置里没有真节点,放弃起核"}));
}

TEST(Generator, Ipv6WantedWithoutRoute) {
  Harness h;
  h.profileText = readText(kFixtures / "dns_off.yaml");
  ClashConfig clash;
  clash.ipv6 = true;
  const SetupParams params = h.run(settingsWithProfile(), clash);
  // Setting and effect are kept apart: without a route the configuration says false, while
  // ipv6Intent still records that the user wanted IPv6.
  EXPECT_EQ(params.config["ipv6"], false);
  EXPECT_TRUE(params.ipv6Intent);
  // Counts rather than searches, so a notice repeated within one run would fail here.
  EXPECT_EQ(std::count(h.lines.begin(), h.lines.end(),
                       "[ipv6] 底层网络无可用 IPv6 → 本次配置按 ipv6=false 下发"),
            1);
  h.ipv6Route = true;
  const SetupParams on = h.run(settingsWithProfile(), clash);
  EXPECT_EQ(on.config["ipv6"], true);
  EXPECT_EQ(on.config["dns"]["ipv6"], true);
}

TEST(Generator, NotYamlPropagatesAndBadShapesFail) {
  Harness h;
  h.profileText = "proxies: [unclosed";
  EXPECT_THROW(h.run(settingsWithProfile(), ClashConfig{}), YamlParseError);
  // These texts are valid YAML with the wrong type under a known key: a number for rules, a list
  // for proxy-providers, a number for profile. They must raise some error instead of passing
  // through, but the exact type is left open, unlike the parse error above.
  for (const char* text : {"rules: 5\nproxies: []", "proxy-providers: [1]", "profile: 3"}) {
    h.profileText = text;
    EXPECT_THROW(h.run(settingsWithProfile(), ClashConfig{}), std::exception) << text;
  }
}

TEST(Generator, EmptyKeysReadAsMissing) {
  Harness h;
  // A YAML key with nothing after it reads as null. Such a key must act as if it were absent and
  // not fall under the wrong-type errors of the test above.
  h.profileText =
      "profile:\nproxy-providers:\nrule-providers:\nrules:\nproxies:\n"
      "  - {name: A, type: ss, server: 1.2.3.4, port: 1, cipher: aes-128-gcm, password: x}\n";
  const ConfigValue m = h.run(settingsWithProfile(), ClashConfig{}).config;
  EXPECT_EQ(m["profile"], Y("{store-selected: false}"));
  EXPECT_TRUE(hasRealNodes(m));
}

TEST(Generator, SnifferOnKeepsProfileBlockWithTextPorts) {
  Harness h;
  h.profileText = readText(kFixtures / "base.yaml");
  ClashConfig clash;
  clash.snifferEnable = true;
  const ConfigValue m = h.run(settingsWithProfile(), clash).config;
  // With the sniffer off the golden run expects just {enable: false}. Switched on, the profile's
  // sniff block stays and its ports must be strings.
  EXPECT_EQ(m["sniffer"], Y(R"({enable: true, sniff: {TLS: {ports: ["443", "8443"]}}})"));
}

TEST(Generator, NodeLineOverIpv6NeedsEffectiveIpv6) {
  Harness h;
  h.profileText = readText(kFixtures / "dns_off.yaml");
  // The environment is built here and passed to buildSetupParams directly, because Harness::run
  // makes a fresh one and would lose the callbacks set below.
  auto env = h.env();
  env.readStoredNodeLine = []() -> QCoro::Task<std::optional<NodeLine>> {
    co_return NodeLine{"Line6", "2001:db8::5"};
  };
  // IPv6 is not in effect in this run, so a line whose entry is an IPv6 address is skipped and the
  // node keeps its server.
  const ConfigValue off =
      test::awaitTask(buildSetupParams(settingsWithProfile(), ClashConfig{}, env)).config;
  EXPECT_EQ(off["proxies"][0]["server"], "1.2.3.4");
  EXPECT_NE(std::find(h.lines.begin(), h.lines.end(),
                      "[node_line] 线路「Line6」入口是 IPv6 地址但 IPv6 未生效,本次不套用"),
            h.lines.end());
  // With IPv6 in effect the line applies; a keep-list entry keeps its node's entry.
  h.ipv6Route = true;
  env.remote = [] {
    GeneratorRemoteView r;
    // The entry exempts the node, so the line is accepted but applied to 0 nodes with 1 exception.
    // The server is therefore the same as in the first run, and only the log line tells the two
    // outcomes apart.
    r.nodeLineKeep = {"=hk 01"};
    return r;
  };
  ClashConfig clash;
  clash.ipv6 = true;
  h.lines.clear();
  const ConfigValue on =
      test::awaitTask(buildSetupParams(settingsWithProfile(), clash, env)).config;
  EXPECT_EQ(on["proxies"][0]["server"], "1.2.3.4");
  EXPECT_NE(std::find(h.lines.begin(), h.lines.end(),
                      "[node_line] 线路「Line6」已套用到 0 个节点,例外 1 个保持原入口"),
            h.lines.end());
}

TEST(Generator, HttpProviderWithoutUrlKeepsItsPath) {
  Harness h;
  h.profileText = R"(
proxy-providers:
  own: {type: http, path: ./mine.yaml}
proxies: []
)";
  const ConfigValue m = h.run(settingsWithProfile(), ClashConfig{}).config;
  // The cache path is derived from the URL; without one there is nothing to derive it from, and
  // the profile's path stays as written.
  EXPECT_EQ(m["proxy-providers"]["own"]["path"], "./mine.yaml");
}

TEST(Generator, SmartGroupSelectionsAreDropped) {
  const TextMap<std::string> sel{{"Proxy", "HK"}, {"Smart", "JP"}};
  // The bare 3 in the group list is not a map and must be skipped without an error. "Smart" names
  // a group of type smart and is dropped; "Proxy" matches no such group and stays.
  const auto out =
      dropSmartGroupSelections(sel, Y("{proxy-groups: [{name: Smart, type: smart}, 3]}"));
  EXPECT_EQ(out.size(), 1u);
  EXPECT_TRUE(out.contains("Proxy"));
  EXPECT_EQ(dropSmartGroupSelections(sel, Y("{}")).size(), 2u);
}

// --- provider paths: outside input naming files ---

struct PathCase {
  const char* path;
  bool allowed;
};

TEST(ProviderPaths, ConfinedToTheCoreHome) {
  const std::filesystem::path home = "/vusk/core";
  // A relative path counts from the home and ".." is resolved before the check:
  // providers/../../etc/passwd becomes /vusk/etc/passwd, which is outside. The comparison goes by
  // whole path components, so /vusk/corex does not pass as /vusk/core, and the home itself is no
  // file inside it. Drive letters, backslashes and share names are refused too.
  const PathCase cases[] = {
      {"./providers/a.yaml", true},
      {"providers/a.yaml", true},
      {"/vusk/core/providers/a.yaml", true},
      {"/vusk/core/./x.yaml", true},
      {"../outside.yaml", false},
      {"providers/../../etc/passwd", false},
      {"/vusk/core/../secret", false},
      {"/etc/passwd", false},
      {"/vusk/corex/a.yaml", false},
      {"/vusk/core", false},
      {"C:\\Windows\\x.yaml", false},
      {"..\\x.yaml", false},
      {"\\\\server\\share\\x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isConfinedProviderPath(c.path, home), c.allowed) << c.path;
  // With an empty home there is no folder to be inside of, so even a path accepted above is
  // refused.
  EXPECT_FALSE(isConfinedProviderPath("/vusk/core/a", ""));
}

TEST(ProviderPaths, RefusedProvidersAreRemovedAndLogged) {
  Harness h;
  h.profileText = R"(
proxy-providers:
  good: {type: file, path: ./p/good.yaml}
  climb: {type: file, path: ../../etc/passwd}
  abs: {type: http, path: /etc/shadow}
  cached: {type: http, url: "https://sub.example/p", path: ../../anything}
rule-providers:
  bad: {type: file, behavior: domain, path: /tmp/x.yaml}
proxy-groups:
  - {name: P, type: select, use: [good, climb, abs, cached]}
rules:
  - RULE-SET,bad,DIRECT
  - MATCH,P
)";
  const ConfigValue m = h.run(settingsWithProfile(), ClashConfig{}).config;
  EXPECT_TRUE(m["proxy-providers"].contains("good"));
  EXPECT_FALSE(m["proxy-providers"].contains("climb"));
  EXPECT_FALSE(m["proxy-providers"].contains("abs"));
  // A provider with a URL has its path replaced by the shared cache path, so the climbing path it
  // came with is neither used nor counted as a refusal.
  EXPECT_EQ(m["proxy-providers"]["cached"]["path"],
            (std::filesystem::path("/vusk/profiles/providers/_shared/proxies") /
             providerCacheFileName("https://sub.example/p"))
                .string());
  EXPECT_FALSE(m["rule-providers"].contains("bad"));
  // A rule that still named the removed provider would point at nothing, so the RULE-SET line has
  // to go with it.
  for (const auto& r : m["rules"])
    EXPECT_EQ(r.get<std::string>().find("RULE-SET,bad"), std::string::npos);
  int refusals = 0;
  for (const auto& l : h.lines) refusals += l.find("已拒绝") != std::string::npos;
  // One refusal each for climb, abs and bad.
  EXPECT_EQ(refusals, 3);
}

// --- the stand-in core accepts what is generated and patched ---

class GeneratedAcceptance : public test::TempDirFixture {};

TEST_F(GeneratedAcceptance, StandInCoreAcceptsPatchedConfigurations) {
  if (!QFile::exists(test::standInCoreProgram())) GTEST_SKIP() << "no stand-in core";
  for (const char* fixture : {"base.yaml", "dns_off.yaml"}) {
    for (bool tun : {false, true}) {
      Harness h;
      // Unlike the other tests this one writes to disk, so the made-up default home is replaced by
      // a temporary folder.
      h.coreHome = tempPath("core");
      h.profileText = readText(kFixtures / fixture);
      const SetupParams params = h.run(settingsWithProfile(), goldenSettings());
      CoreStartInputs in;
      in.controllerPort = 45678;
      in.secret = "abcdefghijklmnopqrstuvwx";
      in.tunEnabled = tun;
      const auto file = writeRunningConfig(h.coreHome, patchConfigForCoreStart(params.config, in));
      // Reads the configuration back from disk, so the bytes that were written are judged and not
      // the value in memory.
      const auto [accepted, output] = test::standInCoreAccepts(h.coreHome, readText(file));
      EXPECT_TRUE(accepted) << fixture << " tun=" << tun << "\n" << output;
    }
  }
}

}  // namespace
}  // namespace vusk
