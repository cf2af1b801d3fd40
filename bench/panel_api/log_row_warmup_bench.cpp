// The logs page's row warm-up over 100,000 entries on the real event loop: the longest turn
// of the loop it takes, against a floor measured in the same run (the same measurer and cache
// doing ten rows with nothing around them). A turn that grew with the list would show here as
// a ratio far above 1.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "../bench_timing.h"
#include "foundation/clock.h"
#include "foundation/state/state_container.h"
#include "panel_api/screen_actions/log_rows.h"
#include "state/app_holders.h"
#include "state/global_app_state.h"

namespace {

using vusk::Log;

constexpr int kEntries = 100'000;

std::vector<Log> entries() {
  std::vector<Log> out;
  out.reserve(kEntries);
  for (int i = 0; i < kEntries; ++i) {
    std::string payload = "[TCP] 127.0.0.1:" + std::to_string(40000 + i % 20000) + " --> host-" +
                          std::to_string(i) + ".example.com:443 match " +
                          (i % 3 ? "DomainSuffix(example.com)" : "Match") + " using Proxy";
    out.push_back(Log{vusk::LogLevel::info, std::move(payload), "12:00:" + std::to_string(i)});
  }
  return out;
}

// A stand-in for laying out a row: wraps the text at a fixed width by character classes.
struct WrappingMeasurer final : vusk::panel_api::LogRowMeasurer {
  double measureRow(const Log& entry) override {
    double x = 0;
    int lines = 1;
    for (char c : entry.payload) {
      x += (c == ' ' ? 3.5 : (c >= 'A' && c <= 'Z') ? 8.2 : 6.9);
      if (x > 360) {
        ++lines;
        x = 0;
      }
    }
    return 18.0 * lines + 12.0;
  }
};

struct TurnTimes final : vusk::panel_api::WarmupTurnObserver {
  QElapsedTimer timer;
  qint64 began = 0;
  std::vector<qint64> nanos;
  std::size_t mostRows = 0;
  void turnBegan() override { began = timer.nsecsElapsed(); }
  void turnEnded(std::size_t measured) override {
    nanos.push_back(timer.nsecsElapsed() - began);
    mostRows = std::max(mostRows, measured);
  }
};

// Ten new rows measured and stored with nothing around them: the least a turn can cost.
qint64 floorOfTenRows(const std::vector<Log>& rows) {
  WrappingMeasurer measurer;
  qint64 best = -1;
  for (int rep = 0; rep < 2000; ++rep) {
    vusk::BoundedCache<std::string, double> cache(kEntries);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 10; ++i) {
      const Log& row = rows[static_cast<std::size_t>(rep * 10 + i) % rows.size()];
      const std::string key = vusk::panel_api::logRowKey(row);
      if (!cache.contains(key)) cache.put(key, measurer.measureRow(row));
    }
    const qint64 ns = t.nsecsElapsed();
    if (best < 0 || ns < best) best = ns;
  }
  return best;
}

void BM_LogRowWarmup100k(benchmark::State& state) {
  const std::vector<Log> rows = entries();
  for (auto _ : state) {
    vusk::state::Container container;
    container.overrideValue(vusk::holders::isMobileViewProvider, false);
    vusk::GlobalAppState global;
    WrappingMeasurer measurer;
    TurnTimes turns;
    turns.timer.start();
    vusk::panel_api::LogRowWarmup warmup(vusk::systemClock(), container, global, measurer);
    warmup.setTurnObserver(&turns);
    QElapsedTimer total;
    total.start();
    warmup.scheduleWarmUp(rows);
    while (warmup.measuring())
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    const double totalMs = static_cast<double>(total.nsecsElapsed()) / 1e6;

    const qint64 floor = floorOfTenRows(rows);
    std::vector<qint64> sorted = turns.nanos;
    std::sort(sorted.begin(), sorted.end());
    const qint64 longest = sorted.empty() ? 0 : sorted.back();
    const qint64 median = sorted.empty() ? 0 : sorted[sorted.size() / 2];
    const double ratio = floor > 0 ? static_cast<double>(longest) / floor : 0;
    state.SetIterationTime(totalMs / 1000.0);
    state.counters["turns"] = static_cast<double>(turns.nanos.size());
    state.counters["longest_turn_us"] = static_cast<double>(longest) / 1e3;
    state.counters["floor_us"] = static_cast<double>(floor) / 1e3;
    state.counters["ratio"] = ratio;
    std::printf(
        "%d entries: %zu turns, at most %zu rows a turn, %.1f ms in all; longest turn %.1f us, "
        "median %.1f us; floor (10 rows alone) %.1f us; longest / floor = %.2f\n",
        kEntries, turns.nanos.size(), turns.mostRows, totalMs, static_cast<double>(longest) / 1e3,
        static_cast<double>(median) / 1e3, static_cast<double>(floor) / 1e3, ratio);
  }
}
BENCHMARK(BM_LogRowWarmup100k)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  vusk::bench::runRegisteredBenchmarks(argc, argv);
  return 0;
}
