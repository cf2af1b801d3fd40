/*
 * Measures text with QTextLayout so that a log row's height can be computed as a number. One-line
 * heights are measured once and kept in the caller's LineMetrics, while the wrapped payload is
 * laid out again on each call; logRowHeight adds the two.
 */
#include "screens/tools/logs/log_layout.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>

namespace vusk::screens::tools {
namespace {

QFont bodyFont(double pixelSize) {
  QFont font = QGuiApplication::font();
  // QFont needs a pixel size above zero, hence the lower bound of 1: 15.4 rounds to 15, 0.3 to 0
  // and then up to 1.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
  return font;
}

double cachedLine(LineMetrics& metrics, const std::string& key, double size) {
  // The key holds no size, so a LineMetrics must stay at one scale: a height stored at scale 1
  // would also be returned at 1.5.
  if (std::optional<double> known = metrics.height(key)) return *known;
  const double height = oneLineHeight(metrics.scaled(size));
  metrics.storeHeight(key, height);
  return height;
}

}  // namespace

std::optional<double> PlainLineMetrics::height(const std::string& key) const {
  auto it = heights_.find(key);
  if (it == heights_.end()) return std::nullopt;
  return it->second;
}

double oneLineHeight(double pixelSize) {
  QTextLayout layout(QStringLiteral("X"), bodyFont(pixelSize));
  layout.beginLayout();
  QTextLine line = layout.createLine();
  // The line is laid out by setLineWidth, so its height is read after this.
  line.setLineWidth(1e6);
  layout.endLayout();
  return std::ceil(line.height());
}

double bodyMediumLineHeight(LineMetrics& metrics) {
  return cachedLine(metrics, kBodyMediumHeightKey, kBodyMediumSize);
}
double bodySmallLineHeight(LineMetrics& metrics) {
  return cachedLine(metrics, kBodySmallHeightKey, kBodySmallSize);
}

double wrappedBodyHeight(const QString& text, double width, const LineMetrics& metrics) {
  // The row's payload wraps like a Text with Text.Wrap: at word boundaries, else anywhere.
  QTextLayout layout(text, bodyFont(metrics.scaled(kBodyMediumSize)));
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  double height = 0;
  const double lineWidth = std::max(1.0, width);
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(lineWidth);
    height += line.height();
  }
  layout.endLayout();
  return std::ceil(height);
}

// Text parts follow the scale, the fixed 56 does not: payload 40, time 17 and tag 20 give 133.
double logRowHeight(const std::string& payload, double textWidth, LineMetrics& metrics) {
  return wrappedBodyHeight(QString::fromStdString(payload), textWidth, metrics) +
         bodySmallLineHeight(metrics) + 8 + bodyMediumLineHeight(metrics) + 40 + 8;
}

}  // namespace vusk::screens::tools
