#pragma once

// The configuration builder's environment as the tests run it: a profile read from `profileText`,
// no IPv6 route, default settings and chain, a fixed API inbound port and credentials. Callers
// set the folders and whatever their case changes.

#include <string>

#include "core_config/generator.h"
#include "core_config/yaml_reader.h"

namespace vusk::test {

inline GeneratorEnv standardGeneratorEnv(const std::string* profileText) {
  GeneratorEnv e;
  e.getProfileConfig = [profileText](std::string) -> QCoro::Task<ConfigValue> {
    auto parsed = parseProfileYaml(*profileText);
    co_return parsed.map.value_or(ConfigValue::object());
  };
  e.detectIpv6Route = []() -> QCoro::Task<bool> { co_return false; };
  e.quicMode = [] { return QuicBlockMode::block; };
  e.fakeIpExclusions = [] { return std::vector<std::string>{}; };
  e.useLocalDns = [] { return false; };
  e.dnsUpstream = [] { return DnsUpstreamChoice{}; };
  e.readStoredNodeLine = []() -> QCoro::Task<std::optional<NodeLine>> { co_return std::nullopt; };
  e.remote = [] { return GeneratorRemoteView{}; };
  e.ensureUniqueApiInboundPort = [](std::set<int>) -> QCoro::Task<int> { co_return 28910; };
  e.apiInboundCredentials = []() -> QCoro::Task<ApiInboundCredentials> {
    co_return ApiInboundCredentials{"0123456789ab", "0123456789abcdef0123456789abcdef"};
  };
  e.loadProxyChainForBuild = []() -> QCoro::Task<ProxyChainConfig> {
    co_return defaultProxyChainConfig();
  };
  e.log = [](const std::string&) {};
  return e;
}

}  // namespace vusk::test
