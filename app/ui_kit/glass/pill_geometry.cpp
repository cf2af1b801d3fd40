/*
 * Computes where the pill lies over one item's box and which parts of the content to draw there.
 * pillPlan combines pillRect with two content transforms, one for the item's own colour and one
 * for the enlarged foreground copy. It then either leaves the content whole or cuts it into bands
 * around the pill. Everything is in box coordinates and depends only on the arguments.
 */
#include "ui_kit/glass/pill_geometry.h"

#include <algorithm>

namespace vusk::ui {

namespace {

// Strict overlap on all four sides.
bool overlaps(const QRectF& a, const QRectF& b) {
  return a.left() < b.right() && b.left() < a.right() && a.top() < b.bottom() &&
         b.top() < a.bottom();
}

QRectF mapped(const std::optional<QTransform>& t, const QRectF& r) { return t ? t->mapRect(r) : r; }

}  // namespace

QRectF glassIndicatorRect(double height, double lift, double slotWidth, double slotPosition,
                          double stretch, double baseWidth) {
  // Lift grows both sides, while stretch widens and flattens. With height 40, baseWidth 60, lift 1
  // and stretch 0.1, w is 76 × 1.1 = 83.6 and h is 56 × 0.86 = 48.16, so top is -4.08, above the
  // row.
  const double w = (baseWidth + 16 * lift) * (1 + stretch);
  const double h = (height + 16 * lift) * (1 - 1.4 * stretch);
  const double left = (slotPosition + 0.5) * slotWidth - w / 2;
  const double top = (height - h) / 2;
  return QRectF(QPointF(left, top), QPointF(left + w, top + h));
}

QRectF pillRect(QSizeF box, const PillState& s) {
  // Subtracting the index makes this box slot 0. For position 1.5, index 1 and a 100 wide box, the
  // pill is centred at x = 100, on the edge shared with the next item.
  QRectF r = glassIndicatorRect(box.height(), s.pillLift, box.width(), s.position - s.index,
                                s.pillStretch, s.pillWidth);
  if (s.rightToLeft) {
    // Mirroring swaps the edges, so the new left comes from the old right: in a 100 wide box, 60
    // to 140 becomes -40 to 40.
    const double left = box.width() - r.right();
    const double right = box.width() - r.left();
    r = QRectF(QPointF(left, r.top()), QPointF(right, r.bottom()));
  }
  return r;
}

double pillInsideScale(double lift) { return 1 + 0.16 * lift; }

std::optional<QTransform> pillContentTransform(QSizeF box, double factor, const PillState& s) {
  const double shift = s.contentShift * box.width() * (s.rightToLeft ? -1 : 1);
  if (factor == 1 && shift == 0) return std::nullopt;
  const double cx = box.width() / 2;
  const double cy = box.height() / 2;
  // Scale about the centre, then shift: p' = (p - c) f + c + (shift, 0).
  return QTransform(factor, 0, 0, factor, cx * (1 - factor) + shift, cy * (1 - factor));
}

PillPlan pillPlan(QSizeF box, const PillState& s, IndicatorPlacement part) {
  PillPlan plan;
  const QRectF bounds(QPointF(0, 0), box);
  plan.pill = pillRect(box, s);
  const auto outsideT = pillContentTransform(box, 1, s);
  const auto insideT = pillContentTransform(box, pillInsideScale(s.pillLift), s);
  plan.outsideTransform = outsideT.value_or(QTransform());
  plan.insideTransform = insideT.value_or(QTransform());
  const bool paintOutside = part != IndicatorPlacement::inside;

  const QRectF narrowed = plan.pill.adjusted(4, 0, -4, 0);
  // Both transforms are tested because enlarged content reaches further: at scale 1.16 a 100 wide
  // box covers -8 to 108, so a pill beginning at 103 after narrowing touches only the inside
  // content.
  if (!overlaps(narrowed, mapped(outsideT, bounds)) &&
      !overlaps(narrowed, mapped(insideT, bounds))) {
    plan.outside = paintOutside;
    return plan;
  }

  if (paintOutside) {
    plan.outside = true;
    // Everything the outside content may cover, less the pill: up to four bands around it.
    const QRectF area = mapped(outsideT, bounds).united(bounds).adjusted(-2, -2, 2, 2);
    const QRectF& p = plan.pill;
    const auto add = [&plan](const QRectF& r) {
      // Drops bands the pill leaves no room for: with area.left() at -2 and the pill's left at
      // -10, the left band's width is -8.
      if (r.width() > 0 && r.height() > 0) plan.outsideClips.push_back(r);
    };
    add(QRectF(QPointF(area.left(), area.top()),
               QPointF(std::min(p.left(), area.right()), area.bottom())));
    add(QRectF(QPointF(std::max(p.right(), area.left()), area.top()),
               QPointF(area.right(), area.bottom())));
    // The top and bottom bands span only the gap between the full-height side bands, so no two
    // bands overlap.
    const double midL = std::max(p.left(), area.left());
    const double midR = std::min(p.right(), area.right());
    add(QRectF(QPointF(midL, area.top()), QPointF(midR, std::min(p.top(), area.bottom()))));
    add(QRectF(QPointF(midL, std::max(p.bottom(), area.top())), QPointF(midR, area.bottom())));
    // A pill that covers the whole area leaves no band: nothing of the outside shows.
    if (plan.outsideClips.empty()) plan.outside = false;
  }
  plan.inside = part != IndicatorPlacement::outside;
  return plan;
}

}  // namespace vusk::ui
