// The node list of a 10,000-node group worked out again (search, hiding of failed nodes and
// the delay sort), against a floor measured in the same run: one pass that lower-cases each
// name, keeps the matches and stable-sorts them by a ready-made key, the least any such list
// can cost.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "state/group_views.h"

#include "../bench_timing.h"

namespace {

using vusk::bench::bestMillis;

using namespace vusk;

// Builds one synthetic group with its delays, then times proxyGroupNodeList on it beside
// floorPass, a bare filter and sort over the same nodes. Both work from the single instance behind
// fixture(), so they see identical data. The registered benchmarks report each side separately;
// main then times both again to print their ratio, which is reported without a pass or fail limit.
constexpr int kNodes = 10000;
const std::string kTestUrl = "http://cp.cloudflare.com/generate_204";

struct Fixture {
  std::vector<Group> groups;
  TextMap<std::string> selected;
  DelayMap delays;

  Fixture() {
    Group g;
    g.name = "Proxy";
    g.type = GroupType::Selector;
    TextMap<std::optional<std::int64_t>> byNode;
    const char* regions[] = {"HK", "JP", "SG", "US"};
    for (int i = 0; i < kNodes; ++i) {
      const std::string name = std::string(regions[i % 4]) + " Node " + std::to_string(i);
      g.all.push_back(Proxy{name, "ss", std::nullopt});
      // Most answered, some failed, some never tested.
      if (i % 10 == 3) {
        byNode.insert_or_assign(name, -1);
      } else if (i % 10 != 7) {
        // Values run from 20 to 919: node 4 gets 20 + 31676 % 900 = 196. 7919 and 900 share no
        // factor, so equal delays lie at least 900 nodes apart and the list does not start out
        // sorted.
        byNode.insert_or_assign(name, 20 + (i * 7919) % 900);
      }
    }
    g.now = g.all[5].name;
    groups.push_back(g);
    delays.insert_or_assign(kTestUrl, byNode);
  }

  // The result points into this Fixture, which must outlive it unchanged; fixture() ensures that
  // with one const static instance.
  NodeListInput input() const {
    NodeListInput in;
    in.group = &groups[0];
    in.query = "hk";
    in.sortByDelay = true;
    in.hideTimeout = true;
    // Has to be the key under which the constructor stored the delays.
    in.testUrl = kTestUrl;
    in.groups = &groups;
    in.selectedMap = &selected;
    in.delays = &delays;
    in.columns = 2;
    return in;
  }
};

const Fixture& fixture() {
  static const Fixture f;
  return f;
}

// The floor: lower-case, filter and stable-sort by a key computed beforehand.
std::vector<Proxy> floorPass(const Fixture& f, const std::vector<int>& keys) {
  // Pointers into the fixture let the sort move small pairs; nodes are copied only once, into out.
  std::vector<std::pair<int, const Proxy*>> kept;
  kept.reserve(kNodes);
  const auto& all = f.groups[0].all;
  for (size_t i = 0; i < all.size(); ++i) {
    std::string lower = all[i].name;
    // tolower is undefined for negative values, hence the unsigned char parameter.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.find("hk") != std::string::npos) kept.emplace_back(keys[i], &all[i]);
  }
  // Only the key is compared, so nodes 0 and 900, both with key 0, stay in list order.
  std::stable_sort(kept.begin(), kept.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Proxy> out;
  out.reserve(kept.size());
  for (const auto& k : kept) out.push_back(*k.second);
  return out;
}

// The formula of the fixture's delays without the added 20, which does not affect the order: node
// 4 has key 176.
std::vector<int> floorKeys() {
  std::vector<int> keys(kNodes);
  for (int i = 0; i < kNodes; ++i) keys[i] = (i * 7919) % 900;
  return keys;
}

void BM_NodeListRecompute(benchmark::State& state) {
  const NodeListInput in = fixture().input();
  for (auto _ : state) benchmark::DoNotOptimize(proxyGroupNodeList(in));
}
BENCHMARK(BM_NodeListRecompute)->Unit(benchmark::kMillisecond);

void BM_NodeListFloor(benchmark::State& state) {
  const std::vector<int> keys = floorKeys();
  for (auto _ : state) benchmark::DoNotOptimize(floorPass(fixture(), keys));
}
BENCHMARK(BM_NodeListFloor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  vusk::bench::runRegisteredBenchmarks(argc, argv);

  // This call and the keys come before the timing, so building the 10,000 nodes counts in neither
  // figure.
  const NodeListInput in = fixture().input();
  const std::vector<int> keys = floorKeys();
  const std::size_t shown = proxyGroupNodeList(in).proxies.size();
  const double recompute = bestMillis(7, [&] { benchmark::DoNotOptimize(proxyGroupNodeList(in)); });
  const double floor = bestMillis(7, [&] { benchmark::DoNotOptimize(floorPass(fixture(), keys)); });
  std::printf(
      "10000-node group, search + hiding + delay sort (%zu shown): recompute %.2f ms, floor "
      "%.2f ms, ratio %.2f\n",
      shown, recompute, floor, recompute / floor);
  return 0;
}
