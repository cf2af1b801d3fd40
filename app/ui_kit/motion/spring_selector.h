#pragma once

// The springs of a multi-item selector: one main spring carries the sliding indicator to the
// selected item, and one small spring per item leans it toward the finger while a drag runs.
// The selector's drawing and gestures set the inputs and call inputsChanged().

#include <memory>
#include <optional>
#include <vector>

#include "ui_kit/motion/spring_item.h"

namespace vusk::ui {

struct SpringSelector {
  SpringSelector(FrameTicker& frames, int itemCount, int selectedIndex);

  FrameTicker* frames;
  int itemCount = 0;
  int selectedIndex = 0;
  std::optional<double> dragPosition;  // in item units, while a drag runs
  bool locked = false;                 // the gesture code moves the indicator itself
  SpringItem main;
  std::vector<std::unique_ptr<SpringItem>> items;

  // After any change of the inputs above: the item springs follow the count and the drag, and
  // unless locked the indicator settles on its visual position.
  void inputsChanged();
};

// The selected index held within 0 … last (last = max(count − 1, 0)).
int springSelectedIndex(const SpringSelector& s);
// x rounded to the nearest item (halves away from zero), held within 0 … last.
int springIndexAt(const SpringSelector& s, double x);
// i + (x − i) × 0.2 with i = springIndexAt(x): the indicator follows the finger a little.
double springEasedPosition(const SpringSelector& s, double x);
// The eased drag position while the finger is over the selected item, else the selected index.
double springVisualPosition(const SpringSelector& s);
// As many item springs as items: extra ones go, missing ones are added at rest at 0.
void syncSpringItems(SpringSelector& s);
// Each item leans 0.1 × (p − j) toward a drag at p within half an item of it, else rests at 0.
void retargetAllSpringItems(SpringSelector& s);

}  // namespace vusk::ui
