// Large subscriptions through the configuration steps: YAML reading, node validation and
// pruning, domain patterns and the QUIC rule scans, and the JSON text handed to the core.

#include <benchmark/benchmark.h>

#include <yaml-cpp/yaml.h>

#include <string>

#include "core_config/domain_patterns.h"
#include "core_config/node_pruning.h"
#include "core_config/node_validation.h"
#include "core_config/rule_rewrites.h"
#include "core_config/yaml_reader.h"

namespace {

// A subscription with `nodes` nodes (one in fifty malformed), three groups and `rules` rules.
std::string subscription(int nodes, int rules) {
  // The text is YAML, so the leading spaces in each piece set the nesting and must stay aligned.
  std::string y = "mixed-port: 7890\ndns:\n  enable: true\n  fake-ip-filter:\n";
  for (int i = 0; i < 200; ++i) y += "    - \"+.site" + std::to_string(i) + ".example\"\n";
  y += "proxies:\n";
  for (int i = 0; i < nodes; ++i) {
    const std::string n = std::to_string(i);
    // Nodes 7, 57, 107 and so on get the quoted port '08': 20 of 1000 nodes, 100 of 5000.
    y += "  - {name: \"node " + n + "\", type: vless, server: s" + n +
         ".example.com, port: " + (i % 50 == 7 ? "'08'" : "443") + ", uuid: " + n +
         ", tls: true, network: ws, ws-opts: {path: /p, headers: {Host: cdn.example.com}}}\n";
  }
  y += "proxy-groups:\n  - name: Proxy\n    type: select\n    proxies:\n";
  for (int i = 0; i < nodes; ++i) y += "      - \"node " + std::to_string(i) + "\"\n";
  // Names one malformed node and one sound one, so at least 9 nodes are needed for both to exist.
  y += "  - {name: Auto, type: url-test, proxies: [\"node 7\", \"node 8\"]}\n";
  y += "rules:\n";
  // Rules 0, 100, 200 and so on point at malformed node 7, which makes 200 of 20000. Its name thus
  // occurs in both groups and in the rules, not just in the node list.
  for (int i = 0; i < rules; ++i)
    y += "  - DOMAIN-SUFFIX,d" + std::to_string(i) + ".example," +
         (i % 100 == 0 ? "node 7" : "Proxy") + "\n";
  y += "  - MATCH,Proxy\n";
  return y;
}

void BM_ParseYaml(benchmark::State& state) {
  // Built once outside the timed loop. The rule count stays at 20000, so the two sizes differ only
  // in their nodes.
  const std::string text = subscription(static_cast<int>(state.range(0)), 20000);
  for (auto _ : state) benchmark::DoNotOptimize(vusk::parseYamlText(text));
  // Total bytes read over all iterations, from which the table gets its bytes per second.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseYaml)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// A map with many keys ("hosts", "nameserver-policy" of large subscriptions).
void BM_ParseLargeMap(benchmark::State& state) {
  std::string text = "hosts:\n";
  // The keys are all different while the values repeat: h251 gets 10.0.1.1. The remainder keeps
  // that part of the address at 249 or below.
  for (int i = 0; i < state.range(0); ++i)
    text += "  h" + std::to_string(i) + ".example.com: 10.0." + std::to_string(i % 250) + ".1\n";
  for (auto _ : state) benchmark::DoNotOptimize(vusk::parseYamlText(text));
}
BENCHMARK(BM_ParseLargeMap)->Arg(20000)->Unit(benchmark::kMillisecond);

// The YAML library's own document load, for comparison with the full read.
void BM_YamlLibraryLoadOnly(benchmark::State& state) {
  // The same text as BM_ParseYaml builds for 5000 nodes, so the two times can be set side by side.
  const std::string text = subscription(static_cast<int>(state.range(0)), 20000);
  for (auto _ : state) benchmark::DoNotOptimize(YAML::Load(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_YamlLibraryLoadOnly)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_ValidateNodes(benchmark::State& state) {
  // Parsing stays outside the loop, and ten rules are enough because only the nodes are validated.
  const vusk::ConfigValue config =
      vusk::parseYamlText(subscription(static_cast<int>(state.range(0)), 10));
  for (auto _ : state)
    for (const auto& node : config["proxies"])
      benchmark::DoNotOptimize(vusk::validateProxyNode(node));
  // Counts nodes, not passes over the list, so the rate reads as nodes per second.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ValidateNodes)->Arg(5000);

void BM_DropRejectedNodes(benchmark::State& state) {
  const vusk::ConfigValue config =
      vusk::parseYamlText(subscription(static_cast<int>(state.range(0)), 20000));
  for (auto _ : state) {
    // Pruning changes the config in place, so each iteration needs a fresh copy or it would start
    // from one already pruned. Making the copy is kept out of the time; destroying it at the end
    // of the body is not.
    state.PauseTiming();
    vusk::ConfigValue copy = config;
    state.ResumeTiming();
    vusk::dropRejectedNodes(copy, {});
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_DropRejectedNodes)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_RuleScans(benchmark::State& state) {
  // Here the argument is the number of rules, and ten nodes still include the two that the Auto
  // group names.
  vusk::ConfigValue config =
      vusk::parseYamlText(subscription(10, static_cast<int>(state.range(0))));
  for (auto _ : state) {
    // The generated rules are DOMAIN-SUFFIX lines and a closing MATCH, none of them about QUIC, so
    // these scans run on a config with nothing to find. The reported time is the sum of all three
    // checks.
    benchmark::DoNotOptimize(vusk::hasPartialQuicReject(config));
    benchmark::DoNotOptimize(vusk::hasLeadingQuicBlock(&config["rules"]));
    benchmark::DoNotOptimize(vusk::checkDomainPatterns(config, {}));
  }
}
BENCHMARK(BM_RuleScans)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_JsonText(benchmark::State& state) {
  // Parsed beforehand, so only the writing of the JSON text is timed.
  const vusk::ConfigValue config =
      vusk::parseYamlText(subscription(static_cast<int>(state.range(0)), 20000));
  for (auto _ : state) benchmark::DoNotOptimize(vusk::configToJsonText(config, {}));
}
BENCHMARK(BM_JsonText)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies a main that reads the benchmark flags and runs what the BENCHMARK lines registered;
// nothing here needs a Qt application.
BENCHMARK_MAIN();
