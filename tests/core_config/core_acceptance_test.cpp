// Configurations produced by the builder steps are accepted by the stand-in core, while the
// subscription as it came is refused.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core_config/dns_rewrites.h"
#include "core_config/domain_patterns.h"
#include "core_config/node_compat.h"
#include "core_config/node_pruning.h"
#include "core_config/rule_checks.h"
#include "core_config/rule_rewrites.h"
#include "core_config/tun_sniffer.h"
#include "core_config/yaml_reader.h"
#include "stand_in_core.h"
#include "support/temp_root.h"
#include "test_helpers.h"

namespace vusk {
namespace {

using test::LogLines;

std::string readFixture(const std::string& name) {
  std::ifstream in(std::string(VUSK_CORE_CONFIG_FIXTURES) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class CoreAcceptance : public test::TempDirFixture {
 protected:
  std::pair<bool, std::string> coreAccepts(const std::string& jsonText) {
    return test::standInCoreAccepts(tempPath("home"), jsonText);
  }
};

TEST_F(CoreAcceptance, RepairedSubscriptionIsAcceptedWhereTheOriginalIsRefused) {
  const ConfigValue original = parseYamlText(readFixture("subscription_faults.yaml"));
  const auto [refused, why] = coreAccepts(configToJsonText(original));
  EXPECT_FALSE(refused) << why;
  EXPECT_NE(why.find("missing name"), std::string::npos) << why;

  ConfigValue config = original;
  LogLines log;
  dropRejectedNodes(config, log.sink());
  checkDomainPatterns(config, log.sink());
  mergeOverrideRules(config, {"DOMAIN,own.example,HK 01", "DOMAIN,gone.example,JP 01"}, log.sink());
  applyQuicBlock(config, QuicBlockMode::block, log.sink());
  writeQuicBlockFlag(config, QuicBlockMode::block);
  prependProcessDirectRules(config, {"https://panel.example.com"}, std::string("Vusk.exe"));
  routeForeignDohViaProxy(config, {});
  ensureDirectNameserver(config["dns"]);
  appendFakeIpFilterDefaults(config["dns"]);
  localizeDnsListen(config["dns"], configAllowsLan(config));
  applyHealthCheckDefaults(config, log.sink());
  forceIpv4Prefer(config);
  addRealityFingerprint(config);
  forceGvisorIpStack(config);

  const auto [accepted, output] = coreAccepts(configToJsonText(config, log.sink()));
  EXPECT_TRUE(accepted) << output;
  EXPECT_EQ(config["dns"]["listen"], "127.0.0.1:1053");
  EXPECT_EQ(config["proxy-groups"][1]["proxies"], ConfigValue::array({"DIRECT"}));
  EXPECT_EQ(config["rules"].back(), "MATCH,Proxy");
  EXPECT_EQ(config["dns"]["nameserver"][1], "https://cloudflare-dns.com/dns-query#Proxy");
}

TEST_F(CoreAcceptance, RuleAimedAtAMissingGroupIsRefusedByTheCore) {
  // The stand-in core is strict about targets: this is what the checks protect against.
  const ConfigValue config = parseYamlText(
      "proxies: [{name: a, type: trojan, server: s, port: 443, password: p}]\n"
      "rules: ['MATCH,Nowhere']");
  EXPECT_FALSE(coreAccepts(configToJsonText(config)).first);
}

}  // namespace
}  // namespace vusk
