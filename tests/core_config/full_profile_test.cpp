// A provider profile with every node kind, the five group kinds and proxy providers, with groups
// that name nodes which are not there: the generated and patched configuration is one the core
// loads, with TUN off and on, and every surviving node keeps what the provider wrote.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "core_config/core_start_patch.h"
#include "core_config/generator.h"
#include "core_config/rule_checks.h"
#include "core_config/yaml_reader.h"
#include "models/clash_config.h"
#include "stand_in_core.h"
#include "support/await.h"
#include "support/generator_env.h"
#include "support/temp_root.h"
#include "test_helpers.h"

namespace vusk {
namespace {

using test::Y;

std::string readProfileFixture(const std::string& name) {
  std::ifstream in(std::filesystem::path(VUSK_CORE_CONFIG_FIXTURES) / name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

Config fullSettingsWithProfile() {
  Config c;
  Profile p;
  p.id = "full";
  c.profiles.push_back(p);
  c.currentProfileId = "full";
  return c;
}

const ConfigValue* findByName(const ConfigValue& list, const std::string& name) {
  for (const auto& e : list)
    if (cfg::entryName(e) == name) return &e;
  return nullptr;
}

class FullProfile : public test::TempDirFixture {
 protected:
  std::string profileText = readProfileFixture("full_profile.yaml");
  std::vector<std::string> lines;

  ConfigValue generate(const ClashConfig& clash) {
    GeneratorEnv env = test::standardGeneratorEnv(&profileText);
    env.coreHome = tempPath("core");
    env.profilesDirectory = tempPath("core") / "profiles";
    env.log = [this](const std::string& l) { lines.push_back(l); };
    return test::awaitTask(buildSetupParams(fullSettingsWithProfile(), clash, env)).config;
  }

  bool logged(const std::string& part) const {
    for (const auto& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
};

// Every name a group, a `use` list or a rule gives resolves in the configuration itself.
void expectNoMissingName(const ConfigValue& m) {
  std::set<std::string> present = {"DIRECT", "REJECT", "REJECT-DROP", "PASS", "COMPATIBLE"};
  for (const auto& p : m["proxies"]) present.insert(cfg::entryName(p).value_or(""));
  for (const auto& g : m["proxy-groups"]) present.insert(cfg::entryName(g).value_or(""));
  std::set<std::string> providers;
  for (auto it = m["proxy-providers"].begin(); it != m["proxy-providers"].end(); ++it)
    providers.insert(it.key());
  for (const auto& g : m["proxy-groups"]) {
    const std::string group = cfg::entryName(g).value_or("");
    if (const ConfigValue* members = cfg::get(g, "proxies")) {
      for (const auto& member : *members)
        EXPECT_TRUE(present.count(cfg::textForm(member))) << group << " names " << member;
    }
    if (const ConfigValue* use = cfg::get(g, "use")) {
      for (const auto& u : *use)
        EXPECT_TRUE(providers.count(cfg::textForm(u))) << group << " uses " << u;
    }
  }
  present.insert("GLOBAL");
  for (const auto& r : m["rules"]) {
    const auto target = ruleTarget(r.get<std::string>());
    ASSERT_TRUE(target) << r;
    EXPECT_TRUE(present.count(*target)) << r;
  }
}

TEST_F(FullProfile, TheProfileAsWrittenIsRefusedByTheCore) {
  // The fixture carries the faults: without the builder the core refuses it.
  const auto [accepted, output] =
      test::standInCoreAccepts(tempPath("raw"), configToJsonText(Y(profileText)));
  EXPECT_FALSE(accepted);
  EXPECT_NE(output.find("not found"), std::string::npos) << output;
}

TEST_F(FullProfile, GeneratedConfigurationIsAcceptedWithTunOffAndOn) {
  for (const bool tun : {false, true}) {
    SCOPED_TRACE(tun ? "tun on" : "tun off");
    lines.clear();
    // The settings as stored: their default stack is one the core does not know.
    const ClashConfig clash = clashConfigFromJson(clashConfigToJson(ClashConfig{}));
    ASSERT_EQ(clash.tun.stack, TunStack::mips);
    const ConfigValue m = generate(clash);
    EXPECT_EQ(clashConfigToJson(clash)["tun"]["stack"], "mips");

    expectNoMissingName(m);
    EXPECT_FALSE(m.contains("ebpf"));
    EXPECT_FALSE(m["tun"].contains("stack")) << m["tun"];

    CoreStartInputs in;
    in.controllerPort = 45678;
    in.secret = "abcdefghijklmnopqrstuvwx";
    in.tunEnabled = tun;
    const ConfigValue patched = patchConfigForCoreStart(m, in);
    if (tun) {
      EXPECT_EQ(patched["tun"]["stack"], "gvisor");  // the TUN minimums
    }
    const auto file = writeRunningConfig(tempPath("core"), patched);
    std::ifstream written(file, std::ios::binary);
    std::stringstream text;
    text << written.rdbuf();
    const auto [accepted, output] = test::standInCoreAccepts(tempPath("core"), text.str());
    EXPECT_TRUE(accepted) << output;
  }
}

TEST_F(FullProfile, MissingMembersGoAndWhatNamedThemIsRepaired) {
  const ConfigValue m = generate(ClashConfig{});
  const ConfigValue& groups = m["proxy-groups"];

  // The relay chain with an invalid hop is gone as a whole; the other chain stays as written.
  EXPECT_EQ(findByName(groups, "Chain"), nullptr);
  ASSERT_NE(findByName(groups, "Chain OK"), nullptr);
  EXPECT_EQ((*findByName(groups, "Chain OK"))["proxies"], Y("[SOCKS5, HTTPS]"));
  EXPECT_TRUE(logged("relay 组「Chain」的一跳「Bad Hop」"));

  // The select group that listed it keeps its other members; the one that held only the chain
  // and is the final route is pointed at the main select group.
  EXPECT_EQ((*findByName(groups, "Proxy"))["proxies"],
            Y("[Auto, Backup, Balance, Chain OK, SS obfs, DIRECT]"));
  EXPECT_EQ((*findByName(groups, "Final"))["proxies"], Y("[Proxy]"));
  EXPECT_EQ((*findByName(groups, "Auto"))["proxies"], Y("[VMess ws, VLESS reality, Hysteria2]"));
  EXPECT_EQ((*findByName(groups, "Lost"))["proxies"], Y("[DIRECT]"));
  EXPECT_EQ((*findByName(groups, "Everything"))["use"], Y("[remote, inline]"));
  EXPECT_EQ((*findByName(groups, "Nobody"))["use"], Y("[]"));
  EXPECT_EQ((*findByName(groups, "Nobody"))["proxies"], Y("[DIRECT]"));

  // One line per missing member, naming group and member.
  for (const char* part :
       {"组「Proxy」的成员「US 09」", "组「Proxy」的成员「prov-node-1」",
        "组「Auto」的成员「Gone 1」", "组「Lost」的成员「US 09」", "组「Lost」的成员「Gone 2」",
        "组「Everything」的 use「nobody」", "组「Nobody」的 use「nobody」"})
    EXPECT_TRUE(logged(part)) << part;

  // Rules aimed at a missing node or at the dropped chain are gone; the DNS server that went
  // through the chain resolves directly.
  EXPECT_EQ(m["rules"].back(), "MATCH,Final");
  for (const auto& r : m["rules"]) {
    EXPECT_EQ(r.get<std::string>().find("gone.example"), std::string::npos) << r;
    EXPECT_EQ(r.get<std::string>().find("relay.example"), std::string::npos) << r;
  }
  EXPECT_EQ(m["dns"]["nameserver"][1], "https://dns.example.org/dns-query");
}

TEST_F(FullProfile, SurvivingNodesKeepEveryFieldTheProviderWrote) {
  const ConfigValue original = Y(profileText);
  const ConfigValue m = generate(ClashConfig{});
  int kept = 0;
  for (const auto& node : original["proxies"]) {
    const std::string name = cfg::entryName(node).value_or("");
    const ConfigValue* out = findByName(m["proxies"], name);
    if (name == "Bad Hop") {
      EXPECT_EQ(out, nullptr);
      continue;
    }
    ASSERT_NE(out, nullptr) << name;
    ++kept;
    for (auto it = node.begin(); it != node.end(); ++it)
      EXPECT_EQ((*out)[it.key()], it.value()) << name << " " << it.key();
  }
  EXPECT_EQ(kept, 25);
  // Spot checks of the fields most easily lost.
  EXPECT_EQ((*findByName(m["proxies"], "Hysteria"))["up"], "30 Mbps");
  EXPECT_EQ((*findByName(m["proxies"], "WireGuard"))["private-key"],
            "zmQIkRmmL+Mb0RtFpF8Q2Cb41h1h7NrsfXJs62U0Hdg=");
  EXPECT_EQ((*findByName(m["proxies"], "SS obfs"))["plugin-opts"],
            Y("{mode: http, host: cdn.example.com}"));
  EXPECT_EQ((*findByName(m["proxies"], "VMess h2"))["h2-opts"]["host"],
            Y("[h2a.example.com, h2b.example.com]"));
  EXPECT_EQ((*findByName(m["proxies"], "VLESS grpc"))["grpc-opts"]["grpc-service-name"], "vl-grpc");
}

}  // namespace
}  // namespace vusk
