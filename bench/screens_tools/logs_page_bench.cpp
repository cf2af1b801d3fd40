// The logs page's work over a full in-app log (500 lines): measuring every row into an empty
// row-height cache (the open's measurement), the second pass that only reads the cache (a
// rebuild), and one filter with level chips, a search text and the level threshold. Each is
// printed against a floor measured in the same run: the plainest form of the same work (one
// line of one letter laid out per row; a map read per row; a byte search of the text per row),
// so the ratios say what the page's own steps add, whatever the machine.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "../bench_timing.h"
#include "panel_api/screen_actions/log_rows.h"
#include "screens/tools/logs/log_layout.h"
#include "screens/tools/logs/logs_page.h"

namespace {

using vusk::Log;
using vusk::LogLevel;
using namespace vusk::screens::tools;

constexpr std::size_t kLines = vusk::kMaxLogs;
constexpr double kTextWidth = 360;  // a 400-wide page

std::vector<Log> fullLog() {
  std::vector<Log> out;
  for (std::size_t i = 0; i < kLines; ++i) {
    const std::string n = std::to_string(i);
    const LogLevel level = i % 7 == 0   ? LogLevel::error
                           : i % 5 == 0 ? LogLevel::warning
                           : i % 3 == 0 ? LogLevel::app
                                        : LogLevel::info;
    std::string payload = "[TCP] 10.0.0.1:" + std::to_string(50000 + i) + " --> host-" + n +
                          ".example.com:443 match DomainSuffix(example.com) using Proxy";
    if (i % 4 == 0) payload += " error: connect timed out after 5s, retrying on the next node";
    out.push_back(Log{level, std::move(payload), "2027-01-01 05:00:00." + n});
  }
  return out;
}

// Every row measured into an empty cache, as the open does.
double measureAll(const std::vector<Log>& lines, vusk::HeightCache& cache) {
  PlainLineMetrics metrics;
  double sum = 0;
  for (const Log& entry : lines)
    sum += cachePutIfAbsent(cache, vusk::panel_api::logRowKey(entry),
                            [&] { return logRowHeight(entry.payload, kTextWidth, metrics); });
  return sum;
}

double measureFloor(std::size_t rows) {
  double sum = 0;
  for (std::size_t i = 0; i < rows; ++i) sum += oneLineHeight(kBodyMediumSize);
  return sum;
}

double relookup(const std::vector<Log>& lines, vusk::HeightCache& cache) {
  double sum = 0;
  for (const Log& entry : lines) sum += cache.get(vusk::panel_api::logRowKey(entry)).value_or(0);
  return sum;
}

double relookupFloor(const std::vector<Log>& lines,
                     const std::unordered_map<std::string, double>& map) {
  double sum = 0;
  for (const Log& entry : lines) sum += map.at(entry.dateTime);
  return sum;
}

std::size_t filterOnce(const std::vector<Log>& lines) {
  return filterLogs(lines, {"info", "error"}, "Example.COM", LogLevel::info).size();
}

std::size_t filterFloor(const std::vector<Log>& lines) {
  std::size_t n = 0;
  for (const Log& entry : lines) n += entry.payload.find("example.com") != std::string::npos;
  return n;
}

void report(benchmark::State& state, const char* what, double ms, double floorMs) {
  const double ratio = floorMs > 0 ? ms / floorMs : 0;
  state.SetIterationTime(ms / 1000.0);
  state.counters["ms"] = ms;
  state.counters["floor_ms"] = floorMs;
  state.counters["ratio"] = ratio;
  std::printf("%s, %zu lines: %.3f ms; floor %.3f ms; ratio %.2f\n", what, kLines, ms, floorMs,
              ratio);
}

void BM_LogsMeasureAll500(benchmark::State& state) {
  const std::vector<Log> lines = fullLog();
  for (auto _ : state) {
    const double ms = vusk::bench::bestMillis(5, [&] {
      vusk::HeightCache cache(kLines);
      benchmark::DoNotOptimize(measureAll(lines, cache));
    });
    const double floorMs =
        vusk::bench::bestMillis(5, [&] { benchmark::DoNotOptimize(measureFloor(kLines)); });
    report(state, "measure every row", ms, floorMs);
  }
}
BENCHMARK(BM_LogsMeasureAll500)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LogsRelookup500(benchmark::State& state) {
  const std::vector<Log> lines = fullLog();
  vusk::HeightCache cache(kLines);
  measureAll(lines, cache);
  std::unordered_map<std::string, double> plain;
  for (const Log& entry : lines) plain.emplace(entry.dateTime, 1.0);
  for (auto _ : state) {
    const double ms =
        vusk::bench::bestMillis(20, [&] { benchmark::DoNotOptimize(relookup(lines, cache)); });
    const double floorMs =
        vusk::bench::bestMillis(20, [&] { benchmark::DoNotOptimize(relookupFloor(lines, plain)); });
    report(state, "rebuild from the cache", ms, floorMs);
  }
}
BENCHMARK(BM_LogsRelookup500)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LogsFilter500(benchmark::State& state) {
  const std::vector<Log> lines = fullLog();
  for (auto _ : state) {
    const double ms =
        vusk::bench::bestMillis(20, [&] { benchmark::DoNotOptimize(filterOnce(lines)); });
    const double floorMs =
        vusk::bench::bestMillis(20, [&] { benchmark::DoNotOptimize(filterFloor(lines)); });
    report(state, "filter (chips, search, level)", ms, floorMs);
  }
}
BENCHMARK(BM_LogsFilter500)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Laying out text needs the platform's fonts.
  QGuiApplication app(argc, argv);
  vusk::bench::runRegisteredBenchmarks(argc, argv);
  return 0;
}
