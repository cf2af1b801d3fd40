/*
 * Turns the selector's count, selection and drag position into targets for its springs. A change
 * first matches the number of item springs to the count, then retargets them, then moves the main
 * spring unless the selector is locked. Positions are in item units, so 1.4 lies between items 1
 * and 2.
 */
#include "ui_kit/motion/spring_selector.h"

#include <algorithm>
#include <cmath>

namespace vusk::ui {

namespace {

int lastIndex(const SpringSelector& s) { return std::max(s.itemCount - 1, 0); }

void retargetWhenChanged(SpringItem& item, const SpringParams& preset, double target) {
  // An unchanged target must not start a new spring, as inputsChanged() may run many times during
  // one motion.
  if (target != item.currentTarget()) retargetSpringItem(item, preset, target);
}

}  // namespace

SpringSelector::SpringSelector(FrameTicker& f, int count, int selected)
    : frames(&f),
      itemCount(count),
      selectedIndex(selected),
      main(f, std::clamp(selected, 0, std::max(count - 1, 0))) {
  syncSpringItems(*this);
}

void SpringSelector::inputsChanged() {
  syncSpringItems(*this);
  retargetAllSpringItems(*this);
  const double a = springVisualPosition(*this);
  if (!locked) retargetWhenChanged(main, settleSpring(), a);
}

int springSelectedIndex(const SpringSelector& s) {
  return std::clamp(s.selectedIndex, 0, lastIndex(s));
}

int springIndexAt(const SpringSelector& s, double x) {
  const double r = std::round(x);
  return static_cast<int>(std::clamp(r, 0.0, static_cast<double>(lastIndex(s))));
}

double springEasedPosition(const SpringSelector& s, double x) {
  const int i = springIndexAt(s, x);
  // For x = 1.4 the nearest item is 1, and the result is 1 + 0.4 × 0.2 = 1.08.
  return i + (x - i) * 0.2;
}

double springVisualPosition(const SpringSelector& s) {
  if (s.dragPosition && springIndexAt(s, *s.dragPosition) == springSelectedIndex(s))
    return springEasedPosition(s, *s.dragPosition);
  return springSelectedIndex(s);
}

void syncSpringItems(SpringSelector& s) {
  const std::size_t n = static_cast<std::size_t>(std::max(s.itemCount, 0));
  while (s.items.size() > n) s.items.pop_back();
  while (s.items.size() < n) s.items.push_back(std::make_unique<SpringItem>(*s.frames, 0));
}

void retargetAllSpringItems(SpringSelector& s) {
  for (int j = 0; j < s.itemCount && j < static_cast<int>(s.items.size()); ++j) {
    const double a = s.dragPosition ? *s.dragPosition - j : 0;
    // With a drag at 1.4, item 1 has a = 0.4 and leans 0.04, while item 2 has a = −0.6 and goes
    // back to 0.
    const double target = (a != 0 && std::abs(a) > 0.5) ? 0 : 0.1 * a;
    retargetWhenChanged(*s.items[j], itemSpring(), target);
  }
}

}  // namespace vusk::ui
