// What every binding pays: the token getters, the colour and radius remaps, and the emoji-run
// split over 10,000 node names. Each is printed per call and as a ratio against a floor measured
// in the same run (a call that only reads a table, a scan that only looks at each code unit), with
// the heap allocations a call makes; a getter or remap that rebuilt its palette on every call, or
// a split that scanned a name more than once, would show as a ratio far above its neighbours.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QRgb>
#include <QString>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "../bench_timing.h"
#include "ui_kit/text/emoji_runs.h"
#include "ui_kit/theme/skin.h"

namespace {
std::atomic<long long> gAllocations{0};
}  // namespace

void* operator new(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kNames = 10'000;

std::vector<QString> nodeNames() {
  const std::array<QString, 10> shapes = {
      QString::fromUcs4(U"\U0001F1ED\U0001F1F0 HK Premium %1"),
      QStringLiteral("Tokyo %1 | IPLC"),
      QString::fromUcs4(U"\U0001F1FA\U0001F1F8 US-LA-%1 \u2708\uFE0F"),
      QString::fromUcs4(U"\U0001F1EF\U0001F1F5 \u65E5\u672C %1 [2x]"),
      QStringLiteral("SG-%1 Netflix"),
      QString::fromUcs4(U"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466 Family %1"),
      QStringLiteral("Relay %1 \u00A9 provider"),
      QStringLiteral("#%1 backup line"),
      QString::fromUcs4(
          U"\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F London %1"),
      QStringLiteral("DE Frankfurt %1 - 0.5x")};
  std::vector<QString> names;
  names.reserve(kNames);
  for (int i = 0; i < kNames; ++i)
    names.push_back(shapes[static_cast<std::size_t>(i) % shapes.size()].arg(i));
  return names;
}

const std::array<QRgb, 16> kStockColours = {
    0xFF1976D2, 0xFFF5F5F5, 0xFFFFFFFF, 0xFF000000, 0xFF29C9F2, 0xFF121A2B, 0xFF0B1120, 0xFFE0E0E0,
    0xFF4CAF50, 0xFFF44336, 0xFFFF9800, 0xFF9E9E9E, 0xFF212121, 0xFF7C5CFF, 0xFF2196F3, 0xFF123456};
const std::array<double, 8> kStockRadii = {4, 5, 6, 8, 12, 14, 16, 24};

[[gnu::noinline]] QRgb tableRead(std::size_t i) { return kStockColours[i % kStockColours.size()]; }

// The best of several passes, in nanoseconds a call.
template <class F>
double bestNsPerCall(F&& pass, long long calls, int passes = 15) {
  double best = 1e300;
  for (int p = 0; p < passes; ++p) {
    const auto t0 = Clock::now();
    pass();
    const double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
    best = std::min(best, ns / static_cast<double>(calls));
  }
  return best;
}

template <class F>
double allocationsPerCall(F&& pass, long long calls) {
  pass();  // warm: what is built once is not counted
  const long long before = gAllocations.load();
  pass();
  return static_cast<double>(gAllocations.load() - before) / static_cast<double>(calls);
}

void report(benchmark::State& state, const char* what, double ns, double floorNs,
            double allocations) {
  const double ratio = floorNs > 0 ? ns / floorNs : 0;
  state.counters["ns_per_call"] = ns;
  state.counters["floor_ns"] = floorNs;
  state.counters["ratio"] = ratio;
  state.counters["allocs_per_call"] = allocations;
  std::printf("%-34s %9.1f ns a call, floor %7.2f ns, ratio %8.1f, %.2f allocations a call\n", what,
              ns, floorNs, ratio, allocations);
}

// A call that only reads a value from a table: the least a getter can cost.
double getterFloor(long long calls) {
  return bestNsPerCall(
      [&] {
        for (long long i = 0; i < calls; ++i)
          benchmark::DoNotOptimize(tableRead(static_cast<std::size_t>(i)));
      },
      calls);
}

template <class Work>
void measureGetterLike(benchmark::State& state, const char* what, long long calls, Work work) {
  const auto pass = [&] {
    for (long long i = 0; i < calls; ++i) work(static_cast<std::size_t>(i));
  };
  for (auto _ : state) {
    const auto t0 = Clock::now();
    pass();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
  }
  report(state, what, bestNsPerCall(pass, calls), getterFloor(calls),
         allocationsPerCall(pass, calls));
}

void BM_TokenGetters(benchmark::State& state) {
  using Getter = QRgb (*)();
  static constexpr std::array<Getter, 9> kColours = {
      vusk::ui::skinBackgroundColor,      vusk::ui::skinSurfaceVariantColor,
      vusk::ui::skinBorderColor,          vusk::ui::skinAccentColor,
      vusk::ui::skinAccentSecondaryColor, vusk::ui::skinSuccessColor,
      vusk::ui::skinWarningColor,         vusk::ui::skinDangerColor,
      vusk::ui::skinTextPrimaryColor};
  using RadiusGetter = double (*)();
  static constexpr std::array<RadiusGetter, 3> kRadii = {
      vusk::ui::skinRadiusSmall, vusk::ui::skinRadiusMedium, vusk::ui::skinRadiusLarge};
  measureGetterLike(state, "token getters (12)", 120'000, [](std::size_t i) {
    const std::size_t k = i % 12;
    if (k < 9) {
      benchmark::DoNotOptimize(kColours[k]());
    } else {
      benchmark::DoNotOptimize(kRadii[k - 9]());
    }
  });
}
BENCHMARK(BM_TokenGetters)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_RemapColor(benchmark::State& state) {
  measureGetterLike(state, "remapColor", 100'000, [](std::size_t i) {
    benchmark::DoNotOptimize(vusk::ui::remapColor(kStockColours[i % kStockColours.size()]));
  });
}
BENCHMARK(BM_RemapColor)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_RemapRadius(benchmark::State& state) {
  measureGetterLike(state, "remapRadius", 100'000, [](std::size_t i) {
    benchmark::DoNotOptimize(vusk::ui::remapRadius(kStockRadii[i % kStockRadii.size()]));
  });
}
BENCHMARK(BM_RemapRadius)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// One look at every code unit of every name: the least a one-pass split can cost.
double scanFloor(const std::vector<QString>& names) {
  return bestNsPerCall(
      [&] {
        for (const QString& name : names) {
          int high = 0;
          for (const QChar c : name) high += c.unicode() >= 0x80;
          benchmark::DoNotOptimize(high);
        }
      },
      static_cast<long long>(names.size()));
}

template <class Split>
void measureSplit(benchmark::State& state, const char* what, Split split) {
  const std::vector<QString> names = nodeNames();
  const auto pass = [&] {
    for (const QString& name : names) split(name);
  };
  for (auto _ : state) {
    const auto t0 = Clock::now();
    pass();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
  }
  const auto calls = static_cast<long long>(names.size());
  report(state, what, bestNsPerCall(pass, calls, 5), scanFloor(names),
         allocationsPerCall(pass, calls));
}

void BM_SplitEmojiRunSpans10k(benchmark::State& state) {
  measureSplit(state, "splitEmojiRunSpans (10,000 names)", [](const QString& name) {
    benchmark::DoNotOptimize(vusk::ui::splitEmojiRunSpans(name));
  });
}
BENCHMARK(BM_SplitEmojiRunSpans10k)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  vusk::ui::setDarkActive(true);
  // The matcher is built once, before anything is timed.
  benchmark::DoNotOptimize(vusk::ui::splitEmojiRunSpans(QStringLiteral("x")));
  const std::string_view skin = vusk::ui::activeSkin().id;
  std::printf("skin %.*s, %s\n", static_cast<int>(skin.size()), skin.data(),
              vusk::ui::isSkinActive() ? "palette in force" : "stock look");
  vusk::bench::runRegisteredBenchmarks(argc, argv);
  return 0;
}
