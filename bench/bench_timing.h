#pragma once

// The timing the benchmarks print beside Google Benchmark's own table: the best of a few runs,
// so a busy machine's stray pauses do not count.

#include <algorithm>
#include <chrono>

namespace vusk::bench {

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
