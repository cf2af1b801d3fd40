// A 100,000-row list laid out through the app-wide row-height cache: the first pass measures
// every distinct row key once, later passes (scrolling back and forth, a reopened list) measure
// nothing, and the cache never holds more entries than the list has rows, also when the list
// shrinks. Printed per lookup against a floor (one plain map read per row), with the counts the
// claims rest on; the run fails when a claim does not hold.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "../bench_timing.h"
#include "state/global_app_state.h"
#include "ui_kit/controls/cached_extent.h"

namespace {

constexpr std::size_t kRows = 100'000;

// Row texts with repeats, as a log has: every tenth row repeats an earlier text.
std::vector<std::string> rowKeys() {
  std::vector<std::string> keys;
  keys.reserve(kRows);
  for (std::size_t i = 0; i < kRows; ++i)
    keys.push_back(i % 10 == 9 ? keys[i - 5] : "row " + std::to_string(i) + " dial tcp 10.0.0.1");
  return keys;
}

double measureText(const std::string& text) { return 20.0 + static_cast<double>(text.size() % 7); }

struct Counts {
  std::size_t measured = 0;
  std::size_t maxEntries = 0;
  std::size_t lookups = 0;
};

void pass(vusk::GlobalAppState& state, const std::vector<std::string>& keys, std::size_t rows,
          Counts& counts) {
  for (std::size_t i = 0; i < rows; ++i) {
    const std::string& key = keys[i];
    const std::optional<double> h = vusk::ui::cachedRowExtent(state, rows, key, [&] {
      ++counts.measured;
      return std::optional<double>(measureText(key));
    });
    benchmark::DoNotOptimize(h);
    ++counts.lookups;
  }
  counts.maxEntries = std::max(counts.maxEntries, vusk::rulesHeightCache(state)->size());
}

bool failed = false;
void claim(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "FAILED: %s\n", what);
    failed = true;
  }
}

void BM_RowHeights100k(benchmark::State& bs) {
  const std::vector<std::string> keys = rowKeys();
  std::unordered_map<std::string, std::size_t> distinct;
  for (const auto& k : keys) ++distinct[k];
  for (auto _ : bs) {
    vusk::GlobalAppState state;
    Counts first, again, shrunk;
    const double firstMs = vusk::bench::bestMillis(1, [&] { pass(state, keys, kRows, first); });
    const double againMs = vusk::bench::bestMillis(3, [&] { pass(state, keys, kRows, again); });
    pass(state, keys, kRows / 2, shrunk);  // the list lost half its rows

    // The floor: one read of a plain map per row, nothing else.
    std::unordered_map<std::string, double> plain;
    for (const auto& k : keys) plain.emplace(k, measureText(k));
    const double floorMs = vusk::bench::bestMillis(3, [&] {
      for (const auto& k : keys) benchmark::DoNotOptimize(plain.find(k));
    });

    claim(first.measured == distinct.size(), "the first pass measures each distinct key once");
    claim(again.measured == 0, "cached rows are not measured again");
    claim(first.maxEntries <= kRows && again.maxEntries <= kRows,
          "the cache never outgrows the row count");
    claim(shrunk.maxEntries <= kRows / 2, "a shorter list trims the cache to its rows");
    bs.SetIterationTime(againMs / 1000.0);
    bs.counters["measured_first"] = static_cast<double>(first.measured);
    bs.counters["measured_cached"] = static_cast<double>(again.measured);
    bs.counters["ratio"] = floorMs > 0 ? againMs / floorMs : 0;
    std::printf(
        "%zu rows (%zu distinct keys): first pass %.1f ms, %zu measured; cached pass %.1f ms "
        "(%.0f ns a row), %zu measured; at most %zu entries; after shrinking to %zu rows %zu "
        "entries; floor (plain map read) %.1f ms, cached / floor = %.2f\n",
        kRows, distinct.size(), firstMs, first.measured, againMs, againMs * 1e6 / kRows,
        again.measured, std::max(first.maxEntries, again.maxEntries), kRows / 2, shrunk.maxEntries,
        floorMs, floorMs > 0 ? againMs / floorMs : 0);
  }
}
BENCHMARK(BM_RowHeights100k)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  vusk::bench::runRegisteredBenchmarks(argc, argv);
  return failed ? 1 : 0;
}
