#pragma once

// The app's own shapes that no stock control offers: the shield (with its shadow, gloss,
// border and travelling glow), the outlined shield emblem, the expanding pulse rings, the
// hint bubble's pointer and the rate sparkline. Each painter is an immutable value: paint()
// draws it afresh at a size, and shouldRepaint() tells whether it looks different from the one
// it replaces. Blurred parts are drawn on an image blurred by the kit's gaussianBlur, so they
// show on every scene-graph backend, the software one included.

#include <QGradientStops>
#include <QPainter>
#include <QRgb>
#include <QSizeF>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vusk::ui {

struct ShieldPainter {
  std::optional<QRgb> shadowColor;             // soft shadow under the shield
  bool highlight = false;                      // glossy upper highlight
  QRgb borderColor = 0xFFFFFFFF;               // also the base of the spin glow
  std::optional<QGradientStops> fillGradient;  // top to bottom; none: no body fill
  double borderWidth = 1;
  std::optional<double> spin;  // glow phase 0–1; none: no glow

  void paint(QPainter& painter, QSizeF size) const;
  bool shouldRepaint(const ShieldPainter& previous) const;
};

struct ShieldOutlinePainter {
  QRgb color = 0xFFFFFFFF;
  void paint(QPainter& painter, QSizeF size) const;
  bool shouldRepaint(const ShieldOutlinePainter& previous) const;
};

struct PulseRingsPainter {
  double progress = 0;
  QRgb color = 0xFFFFFFFF;  // its alpha is ignored
  double innerRadius = 0;
  double outerRadius = 0;
  int ringCount = 3;  // the paint draws three rings whatever it says

  void paint(QPainter& painter, QSizeF size) const;
  bool shouldRepaint(const PulseRingsPainter& previous) const;
};

struct PointerTrianglePainter {
  QRgb color = 0xFFFFFFFF;
  void paint(QPainter& painter, QSizeF size) const;
  bool shouldRepaint(const PointerTrianglePainter& previous) const;
};

// Whether a sparkline of these values draws anything: two values or more, one of them above 0.
bool sparklineDraws(const std::vector<double>& values);

struct SparklinePainter {
  // Oldest first; compared by identity, so an owner hands over a new list for new samples.
  std::shared_ptr<const std::vector<double>> values;
  QRgb color = 0xFFFFFFFF;

  void paint(QPainter& painter, QSizeF size) const;
  bool shouldRepaint(const SparklinePainter& previous) const;
};

// 0.012 × width held within 1.2 … 3.0.
double pulseRingStrokeWidth(double width);
// One ring of the pulse: its radius and alpha at `progress`, none when it is skipped.
struct PulseRing {
  double radius = 0;
  double alpha = 0;
};
std::vector<PulseRing> pulseRings(double progress, double innerRadius, double outerRadius);

// Draws what `draw` paints over `size` (logical units from the painter's origin) on an image at
// the device's pixel ratio and lays it over the painter. The drawing runs as one task of the
// global thread pool while the caller waits: the raster engine splits every blend of a hundred
// rows or more into pieces for that pool, and for a shape a few hundred pixels tall repainted
// every step the hand-offs cost several times the drawing; inside one of the pool's threads it
// keeps the pieces on that thread. With no thread free at once it draws in place.
void paintInOneTask(QPainter& painter, QSizeF size, const std::function<void(QPainter&)>& draw);

// Draws what `draw` paints (in the painter's logical units) on an image covering `area` plus
// the blur's reach, at the device's pixel ratio, blurs it with `sigma` and lays it over the
// painter.
void paintBlurred(QPainter& painter, const QRectF& area, double sigma,
                  const std::function<void(QPainter&)>& draw);

}  // namespace vusk::ui
