// What a glass host pays each frame for 20 shapes: size the captures, assign the depth levels,
// build each shape's 209-float block and compare it with the previous frame's, which is all a
// frame costs when nothing changed. Printed per frame and as a ratio against a floor measured in
// the same run (copying and comparing 20 blocks that are already built), with the heap
// allocations a frame makes; a block rebuilt through a slower path, or a comparison that copied,
// would show as a ratio far above a few dozen.
#include <benchmark/benchmark.h>

#include <QRectF>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "../bench_timing.h"
#include "ui_kit/glass/glass_capture.h"
#include "ui_kit/glass/glass_shader_inputs.h"
#include "ui_kit/theme/glass.h"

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

using namespace vusk::ui;
using Clock = std::chrono::steady_clock;
constexpr int kShapes = 20;
constexpr int kFrames = 2'000;

struct Shape {
  QRectF rect;  // in the host
  double radius;
  GlassSettings settings;
  GlassLight light;
};

// A screenful: a bar of pills, cards in a grid, a few frosted panels over them.
std::vector<Shape> screenShapes() {
  std::vector<Shape> shapes;
  for (int i = 0; i < kShapes; ++i) {
    GlassSettings s = GlassSettings::themeDefault();
    s.blur = 2 + (i % 5) * 3;
    s.frostMix = i % 4 == 0 ? 0.72 : 0;
    s.displacement = i % 3;
    const QRectF r = i < 4    ? QRectF(20 + i * 90, 600, 80, 40)
                     : i < 16 ? QRectF(20 + (i % 4) * 220, 40 + ((i - 4) / 4) * 180, 200, 160)
                              : QRectF(100 + (i - 16) * 40, 120 + (i - 16) * 60, 500, 120);
    shapes.push_back({r, std::min(r.width(), r.height()) / 2, s,
                      GlassLight{r.center() - r.topLeft(), r.height() / 1.41421356, 0.16, 0}});
  }
  return shapes;
}

struct Frame {
  std::vector<GlassFloatBlock> blocks;
  int changed = 0;
};

// One frame of the host's preparation over the shapes, against the previous frame's blocks.
[[gnu::noinline]] void prepareFrame(const std::vector<Shape>& shapes, Frame& frame) {
  const QRectF host(0, 0, 900, 680);
  std::array<GlassCaptureSize, kShapes> mains{};
  std::array<GlassLevelEntry, kShapes> levelEntries{};
  static thread_local std::vector<GlassLevelEntry> entries;
  entries.clear();
  int accepted = 0;
  for (const Shape& s : shapes) {
    const auto main = glassCaptureSize(glassCaptureInput(s.rect, 1, host, 2, s.settings, false));
    if (!main) continue;
    mains[std::size_t(accepted)] = *main;
    levelEntries[std::size_t(accepted)] = {s.rect, main->samplingRegion, 0, {}};
    ++accepted;
  }
  entries.assign(levelEntries.begin(), levelEntries.begin() + accepted);
  benchmark::DoNotOptimize(glassDepthLevels(entries));
  frame.changed = 0;
  for (int i = 0; i < accepted; ++i) {
    const Shape& s = shapes[std::size_t(i)];
    const GlassCaptureSize& m = mains[std::size_t(i)];
    const QRectF local(0, 0, s.rect.width(), s.rect.height());
    const GlassTransform t{1, 1, s.rect.left(), s.rect.top()};
    const GlassPassPlacement pass{m.captureRect, m.pixelScale, m.sigma,
                                  QRectF(0, 0, m.pixelSize.width(), m.pixelSize.height())};
    std::optional<GlassPassPlacement> frostPass;
    if (s.settings.frostMix > 0) {
      if (const auto f = glassCaptureSize(glassCaptureInput(s.rect, 1, host, 2, s.settings, true)))
        frostPass = GlassPassPlacement{f->captureRect, f->pixelScale, f->sigma,
                                       QRectF(0, 0, f->pixelSize.width(), f->pixelSize.height())};
    }
    const GlassEntryBlock entry =
        glassEntryBlock(t, local, pass, frostPass ? &*frostPass : nullptr, s.settings.frostMix, 2);
    const double r = s.radius;
    const GlassFloatBlock block = glassFloatBlock(
        QSizeF(m.pixelSize), local, entry, glassUniforms(local, {r, r, r, r}, s.settings, s.light));
    GlassFloatBlock& previous = frame.blocks[std::size_t(i)];
    if (block != previous) {
      previous = block;
      ++frame.changed;
    }
  }
}

// The least a frame can cost: compare 20 built blocks with the previous ones.
[[gnu::noinline]] void compareOnly(const std::vector<GlassFloatBlock>& built, Frame& frame) {
  frame.changed = 0;
  for (std::size_t i = 0; i < built.size(); ++i)
    if (built[i] != frame.blocks[i]) ++frame.changed;
}

void BM_GlassBlocks20Shapes(benchmark::State& state) {
  const std::vector<Shape> shapes = screenShapes();
  Frame frame;
  frame.blocks.assign(kShapes, GlassFloatBlock{});
  prepareFrame(shapes, frame);
  const int firstChanged = frame.changed;
  const auto frames = [&] {
    for (int f = 0; f < kFrames; ++f) prepareFrame(shapes, frame);
  };
  for (auto _ : state) {
    const auto t0 = Clock::now();
    frames();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
  }
  const double ms = vusk::bench::bestMillis(5, frames);
  const std::vector<GlassFloatBlock> built = frame.blocks;
  Frame still;
  still.blocks = built;
  const double floorMs = vusk::bench::bestMillis(5, [&] {
    for (int f = 0; f < kFrames; ++f) compareOnly(built, still);
  });
  frames();  // warm
  const long long before = gAllocations.load();
  prepareFrame(shapes, frame);
  const long long allocations = gAllocations.load() - before;
  const double us = ms * 1000 / kFrames;
  const double floorUs = floorMs * 1000 / kFrames;
  state.counters["us_per_frame"] = us;
  state.counters["floor_us"] = floorUs;
  state.counters["ratio"] = floorUs > 0 ? us / floorUs : 0;
  state.counters["allocs_per_frame"] = double(allocations);
  state.counters["changed_on_first_frame"] = firstChanged;
  state.counters["changed_when_still"] = frame.changed;
  std::printf(
      "glass blocks (20 shapes)   %8.2f us a frame, floor %6.3f us, ratio %6.1f, %lld allocations "
      "a frame; %d blocks new on the first frame, %d when still\n",
      us, floorUs, floorUs > 0 ? us / floorUs : 0, allocations, firstChanged, frame.changed);
}
BENCHMARK(BM_GlassBlocks20Shapes)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  vusk::bench::runRegisteredBenchmarks(argc, argv);
  return 0;
}
