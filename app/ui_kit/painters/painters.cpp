#include "ui_kit/painters/painters.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QPainterPath>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <cmath>
#include <numbers>

#include "foundation/controls/clip_shapes.h"
#include "ui_kit/shadow/gaussian_blur.h"
#include "ui_kit/theme/colour_blend.h"

namespace vusk::ui {

namespace {

// A NaN on either side counts as a difference.
bool differs(double a, double b) { return std::isnan(a) || std::isnan(b) || a != b; }
bool differs(const std::optional<double>& a, const std::optional<double>& b) {
  if (a.has_value() != b.has_value()) return true;
  return a && differs(*a, *b);
}

QColor colourAt(QRgb c, double alpha) { return QColor::fromRgba(withOpacity(c, alpha)); }

}  // namespace

void paintBlurred(QPainter& painter, const QRectF& area, double sigma,
                  const std::function<void(QPainter&)>& draw) {
  if (area.isEmpty()) return;
  const QPaintDevice* device = painter.device();
  const double dpr = device ? std::max(device->devicePixelRatioF(), 1.0) : 1.0;
  const double deviceSigma = sigma * dpr;
  const int pad = gaussianKernelRadius(deviceSigma) + 1;
  const QSize pixels(static_cast<int>(std::ceil(area.width() * dpr)) + 2 * pad,
                     static_cast<int>(std::ceil(area.height() * dpr)) + 2 * pad);
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(pad, pad);
    p.scale(dpr, dpr);
    p.translate(-area.topLeft());
    draw(p);
  }
  gaussianBlur(image, deviceSigma);
  image.setDevicePixelRatio(dpr);
  painter.drawImage(area.topLeft() - QPointF(pad / dpr, pad / dpr), image);
}

void paintInOneTask(QPainter& painter, QSizeF size, const std::function<void(QPainter&)>& draw) {
  if (size.isEmpty()) return;
  QThreadPool* pool = QThreadPool::globalInstance();
  const QPaintDevice* device = painter.device();
  const double dpr = device ? std::max(device->devicePixelRatioF(), 1.0) : 1.0;
  const QSize pixels(static_cast<int>(std::ceil(size.width() * dpr)),
                     static_cast<int>(std::ceil(size.height() * dpr)));
  if (!pool || pool->contains(QThread::currentThread()) || pixels.isEmpty()) {
    draw(painter);
    return;
  }
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  const QPainter::RenderHints hints = painter.renderHints();
  QSemaphore done;
  const bool started = pool->tryStart([&] {
    image.fill(Qt::transparent);
    {
      QPainter p(&image);
      p.setRenderHints(hints);
      draw(p);
    }
    done.release();
  });
  if (!started) {
    draw(painter);
    return;
  }
  done.acquire();
  painter.drawImage(QPointF(0, 0), image);
}

// --- ShieldPainter

void ShieldPainter::paint(QPainter& painter, QSizeF size) const {
  const double w = size.width(), h = size.height();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QPainterPath shape = shieldClipPath(size);
  const QRectF box(0, 0, w, h);

  if (shadowColor) {
    const QColor shadow = QColor::fromRgba(*shadowColor);
    const QPainterPath moved = shape.translated(0, 0.04 * h);
    paintBlurred(painter, box.translated(0, 0.04 * h), 0.16 * w,
                 [&](QPainter& p) { p.fillPath(moved, shadow); });
  }

  if (fillGradient) {
    QLinearGradient g(QPointF(w / 2, 0), QPointF(w / 2, h));
    g.setStops(*fillGradient);
    g.setSpread(QGradient::PadSpread);
    painter.fillPath(shape, g);
  }

  if (highlight) {
    painter.save();
    painter.setClipPath(shape);
    QPainterPath quad;
    quad.moveTo(0, 0);
    quad.lineTo(w, 0);
    quad.lineTo(w, 0.3 * h);
    quad.lineTo(0, 0.52 * h);
    quad.closeSubpath();
    QLinearGradient g(QPointF(w / 2, 0), QPointF(w / 2, h));
    g.setColorAt(0, colourAt(0xFFFFFFFF, 0.22));
    g.setColorAt(1, colourAt(0xFFFFFFFF, 0));
    painter.fillPath(quad, g);
    painter.restore();
  }

  QPen border(QColor::fromRgba(borderColor), borderWidth);
  border.setJoinStyle(Qt::RoundJoin);
  painter.strokePath(shape, border);

  if (spin) {
    const QRgb c = withOpacity(borderColor, 1);
    // The glow turns clockwise with the phase; a conical gradient turns the other way, so its
    // stops run backwards from a start angle turned back by the phase.
    QConicalGradient g(QPointF(w / 2, h / 2), -360.0 * *spin);
    const auto stop = [&](double at, QRgb colour) {
      g.setColorAt(1 - at, QColor::fromRgba(colour));
    };
    stop(0.0, withOpacity(c, 0));
    stop(0.5, withOpacity(c, 0));
    stop(0.9, withOpacity(c, 0.9));
    stop(0.985, lerpColor(c, 0xFFFFFFFF, 0.75));
    stop(1.0, withOpacity(c, 0));
    QPen wide(QBrush(g), 4 * borderWidth);
    wide.setJoinStyle(Qt::RoundJoin);
    paintBlurred(painter, box, 0.05 * w, [&](QPainter& p) { p.strokePath(shape, wide); });
    QPen narrow(QBrush(g), 2 * borderWidth);
    narrow.setJoinStyle(Qt::RoundJoin);
    painter.strokePath(shape, narrow);
  }
  painter.restore();
}

bool ShieldPainter::shouldRepaint(const ShieldPainter& previous) const {
  return borderColor != previous.borderColor || fillGradient != previous.fillGradient ||
         differs(borderWidth, previous.borderWidth) || differs(spin, previous.spin) ||
         shadowColor != previous.shadowColor || highlight != previous.highlight;
}

// --- ShieldOutlinePainter

void ShieldOutlinePainter::paint(QPainter& painter, QSizeF size) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QPainterPath shape = shieldClipPath(size);
  painter.fillPath(shape, colourAt(color, 0.1));
  QPen pen(colourAt(color, 0.7), 1.6);
  pen.setJoinStyle(Qt::RoundJoin);
  painter.strokePath(shape, pen);
  painter.restore();
}

bool ShieldOutlinePainter::shouldRepaint(const ShieldOutlinePainter& previous) const {
  return color != previous.color;
}

// --- PulseRingsPainter

double pulseRingStrokeWidth(double width) { return std::clamp(0.012 * width, 1.2, 3.0); }

std::vector<PulseRing> pulseRings(double progress, double innerRadius, double outerRadius) {
  std::vector<PulseRing> rings;
  const double span = std::max(outerRadius - innerRadius, 0.0);
  if (!(span > 0)) return rings;
  for (int j = 0; j < 3; ++j) {
    const double phase = j / 3.0 + progress;
    const double t = phase - std::floor(phase);
    const double alpha = 0.5 * (1 - t);
    if (alpha <= 0.02) continue;
    rings.push_back({innerRadius + span * t, alpha});
  }
  return rings;
}

void PulseRingsPainter::paint(QPainter& painter, QSizeF size) const {
  const std::vector<PulseRing> rings = pulseRings(progress, innerRadius, outerRadius);
  if (rings.empty()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  const QPointF centre(size.width() / 2, size.height() / 2);
  const double stroke = pulseRingStrokeWidth(size.width());
  for (const PulseRing& ring : rings) {
    painter.setPen(QPen(colourAt(color, ring.alpha), stroke));
    painter.drawEllipse(centre, ring.radius, ring.radius);
  }
  painter.restore();
}

bool PulseRingsPainter::shouldRepaint(const PulseRingsPainter& previous) const {
  return differs(progress, previous.progress) || color != previous.color ||
         differs(innerRadius, previous.innerRadius) || differs(outerRadius, previous.outerRadius);
}

// --- PointerTrianglePainter

void PointerTrianglePainter::paint(QPainter& painter, QSizeF size) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath p;
  p.moveTo(0, 0);
  p.lineTo(size.width(), 0);
  p.lineTo(size.width() / 2, size.height());
  p.closeSubpath();
  painter.fillPath(p, QColor::fromRgba(color));
  painter.restore();
}

bool PointerTrianglePainter::shouldRepaint(const PointerTrianglePainter& previous) const {
  return color != previous.color;
}

// --- SparklinePainter

bool sparklineDraws(const std::vector<double>& values) {
  return values.size() >= 2 && *std::max_element(values.begin(), values.end()) > 0;
}

void SparklinePainter::paint(QPainter& painter, QSizeF size) const {
  if (!values || !sparklineDraws(*values)) return;
  const std::vector<double>& v = *values;
  const double m = *std::max_element(v.begin(), v.end());
  const double w = size.width(), h = size.height();
  const std::size_t n = v.size();
  QPainterPath line;
  for (std::size_t i = 0; i < n; ++i) {
    const QPointF p(i * w / (n - 1), h - v[i] / m * h);
    if (i == 0)
      line.moveTo(p);
    else
      line.lineTo(p);
  }
  QPainterPath area = line;
  area.lineTo(w, h);
  area.lineTo(0, h);
  area.closeSubpath();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(area, colourAt(color, 0.12));
  QPen pen(QColor::fromRgba(color), 2);
  pen.setCapStyle(Qt::RoundCap);
  painter.strokePath(line, pen);
  painter.restore();
}

bool SparklinePainter::shouldRepaint(const SparklinePainter& previous) const {
  return values != previous.values || color != previous.color;
}

}  // namespace vusk::ui
