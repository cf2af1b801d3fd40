#pragma once

// What the benchmarks share: running Google Benchmark's table, and the timing they print beside
// it (the best of a few runs, so a busy machine's stray pauses do not count).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace vusk::bench {

// Runs the benchmarks the command line names (all by default) and prints their table.
inline void runRegisteredBenchmarks(int& argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}

template <typename F>
double bestMillis(int runs, F&& f) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  return best;
}

}  // namespace vusk::bench
