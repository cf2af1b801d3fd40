// Token getters and remaps run in every binding: once the palettes are built, a lookup
// allocates nothing. The global allocation functions of this test executable count the
// allocations made while a window is open.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "settings_actions/settings_holders.h"
#include "ui_kit/skins/icon_remap.h"
#include "ui_kit/skins/remaps.h"
#include "ui_kit/theme/palettes.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace vusk::ui {
namespace {

TEST(LookupAllocation, CacheHitsAndRemapsAllocateNothing) {
  const IconGlyph home = *stockIcon("home");
  for (const char* id : {"shield", "aurora", "ios", "plain", "classic"}) {
    setBuildTimeSkinId(id);
    for (bool dark : {true, false}) {
      setDarkActive(dark);
      // The first round fills the caches and the icon maps.
      for (int round = 0; round < 2; ++round) {
        const long before = allocations.load();
        const long builds = paletteBuildCount();
        counting = round == 1;
        QRgb sink = 0;
        for (int i = 0; i < 50; ++i) {
          sink ^= skinAccentColor() ^ skinCardColor() ^ skinTextSecondaryColor() ^
                  pageBackgroundColor() ^ skinOnAccentColor() ^ skinDividerColor();
          sink ^= remapColor(0xFFF5F5F5) ^ dividerOrColor(0xFFE0E5EC);
          sink ^= QRgb(remapRadius(16) + skinRadiusLarge());
          sink ^= remapIcon(home).codePoint;
          sink ^= QRgb(skinCardShadows().size());
          sink ^= skinFrameBackground(dark) ^ skinHomeBackground(dark);
        }
        counting = false;
        if (round == 1) {
          EXPECT_EQ(allocations.load(), before) << id << " dark=" << dark;
          EXPECT_EQ(paletteBuildCount(), builds) << id << " dark=" << dark;
        }
        EXPECT_NE(sink, 0xDEADBEEFu);
      }
    }
  }
  setBuildTimeSkinId(kBuildTimeSkinId);
  setDarkActive(true);
}

}  // namespace
}  // namespace vusk::ui
