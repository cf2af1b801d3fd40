// The builder on a large subscription: YAML parse time against generator + core-start patch
// time (target: the build and patch take at most three times the parse). The network lookups
// (AAAA probes, the IPv6 route probe, the inbound port check) are stubbed, so this measures the
// builder itself.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core_config/core_start_patch.h"
#include "core_config/generator.h"
#include "core_config/yaml_reader.h"

#include "../bench_timing.h"

namespace {

using vusk::bench::bestMillis;

using namespace vusk;

// Even numbers become ss nodes addressed by host name, odd ones trojan nodes addressed by IPv4
// literal. Each of the three groups lists every node again, so 10,000 nodes also bring 30,000
// group members for the builder to walk.
std::string subscriptionText(int nodes) {
  std::string t =
      "mixed-port: 7890\nmode: rule\nlog-level: info\ndns:\n  enable: true\n"
      "  enhanced-mode: fake-ip\n  nameserver: [223.5.5.5, 119.29.29.29]\n"
      "proxies:\n";
  for (int i = 0; i < nodes; ++i) {
    const std::string n = std::to_string(i);
    if (i % 2 == 0) {
      t += "  - {name: 'HK " + n + "', type: ss, server: hk" + n +
           ".example.com, port: 8388, cipher: aes-128-gcm, password: pw" + n + ", udp: true}\n";
    } else {
      // The third and fourth octets stay below 250: node 9999 gets 10.0.39.249. Addresses would
      // start to repeat at 62,500 nodes.
      t += "  - {name: 'JP " + n + "', type: trojan, server: 10.0." +
           std::to_string(i / 250 % 250) + "." + std::to_string(i % 250) +
           ", port: 443, password: pw" + n + ", sni: jp.example.com, skip-cert-verify: false}\n";
    }
  }
  t += "proxy-groups:\n";
  for (const char* g : {"Proxy", "Auto", "Fallback"}) {
    const std::string type = std::string(g) == "Proxy"  ? "select"
                             : std::string(g) == "Auto" ? "url-test"
                                                        : "fallback";
    t += "  - name: " + std::string(g) + "\n    type: " + type +
         "\n    url: https://www.gstatic.com/generate_204\n    interval: 300\n    proxies:\n";
    // The parity test must match the one in the proxies loop, or a group would name a node that
    // does not exist; node 7 is 'JP 7' in both.
    for (int i = 0; i < nodes; ++i)
      t += std::string("      - '") + (i % 2 == 0 ? "HK " : "JP ") + std::to_string(i) + "'\n";
  }
  t += "rules:\n";
  for (int i = 0; i < 2000; ++i)
    t += "  - DOMAIN-SUFFIX,site" + std::to_string(i) + ".example,Proxy\n";
  // Clash rules are matched from the top and MATCH takes everything, so it has to stay last.
  t += "  - MATCH,Proxy\n";
  return t;
}

const std::string& text() {
  // Built on the first call and kept for the whole run, so later calls return the same string
  // without building it again.
  static const std::string t = subscriptionText(10000);
  return t;
}

// The asynchronous hooks co_return a fixed answer and await nothing, so no build waits on the
// network or the disk through them, and each build sees the same inputs.
GeneratorEnv stubEnv(const ConfigValue& parsed) {
  GeneratorEnv e;
  // The captured value lives in the lambda, not in the coroutine's frame. If an await were added
  // before the co_return, the GeneratorEnv would have to outlive the task.
  e.getProfileConfig = [parsed](std::string) -> QCoro::Task<ConfigValue> { co_return parsed; };
  e.detectIpv6Route = []() -> QCoro::Task<bool> { co_return false; };
  // This answers with an optional that holds false, which is a different answer from an empty one.
  e.ipv6.lookupHasFamily = [](std::string, HostFamily) -> QCoro::Task<std::optional<bool>> {
    co_return false;
  };
  e.quicMode = [] { return QuicBlockMode::block; };
  e.fakeIpExclusions = [] { return std::vector<std::string>{}; };
  e.useLocalDns = [] { return false; };
  e.dnsUpstream = [] { return DnsUpstreamChoice{}; };
  e.readStoredNodeLine = []() -> QCoro::Task<std::optional<NodeLine>> { co_return std::nullopt; };
  e.remote = [] { return GeneratorRemoteView{}; };
  // The set passed in is ignored, so the port is the same in each build.
  e.ensureUniqueApiInboundPort = [](std::set<int>) -> QCoro::Task<int> { co_return 28910; };
  e.apiInboundCredentials = []() -> QCoro::Task<ApiInboundCredentials> {
    co_return ApiInboundCredentials{"0123456789ab", "0123456789abcdef0123456789abcdef"};
  };
  e.loadProxyChainForBuild = []() -> QCoro::Task<ProxyChainConfig> {
    co_return defaultProxyChainConfig();
  };
  e.profilesDirectory = "/bench/profiles";
  e.coreHome = "/bench/core";
  e.log = [](const std::string&) {};
  return e;
}

// The current id has to equal the id of the profile in the list, otherwise the settings would
// select a profile that is not there.
Config benchSettings() {
  Config c;
  Profile p;
  p.id = "bench";
  c.profiles.push_back(p);
  c.currentProfileId = "bench";
  return c;
}

ConfigValue buildAndPatch(const ConfigValue& parsed) {
  // The temporaries passed here live until the end of the full expression, so they are still valid
  // while waitFor runs the task to its end. Making the settings and the stub environment is part
  // of the measured time.
  SetupParams params =
      QCoro::waitFor(buildSetupParams(benchSettings(), ClashConfig{}, stubEnv(parsed)));
  CoreStartInputs in;
  in.controllerPort = 45000;
  in.secret = "abcdefghijklmnopqrstuvwx";
  return patchConfigForCoreStart(params.config, in);
}

void BM_ParseYaml(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(parseProfileYaml(text()));
}
BENCHMARK(BM_ParseYaml)->Unit(benchmark::kMillisecond);

void BM_BuildAndPatch(benchmark::State& state) {
  // Parsed before the loop, so the timed part holds only the build and the patch.
  const ConfigValue parsed = *parseProfileYaml(text()).map;
  for (auto _ : state) benchmark::DoNotOptimize(buildAndPatch(parsed));
}
BENCHMARK(BM_BuildAndPatch)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // QCoro::waitFor may spin a Qt event loop, which needs an application object, so this comes
  // before any benchmark runs.
  QCoreApplication app(argc, argv);
  vusk::bench::runRegisteredBenchmarks(argc, argv);

  const ConfigValue parsed = *parseProfileYaml(text()).map;
  const double parse = bestMillis(5, [] { benchmark::DoNotOptimize(parseProfileYaml(text())); });
  const double build = bestMillis(5, [&] { benchmark::DoNotOptimize(buildAndPatch(parsed)); });
  // Both figures come from the same text in the same process, so the ratio depends less on the
  // machine than the times do: a parse of 200 ms and a build of 500 ms print 2.50, within the
  // target.
  std::printf(
      "10000-node subscription: YAML parse %.1f ms, build + patch %.1f ms, ratio %.2f "
      "(target <= 3.00)\n",
      parse, build, build / parse);
  return 0;
}
