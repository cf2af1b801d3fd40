/*
 * Answers layout questions from plain values, without any item on screen. Text is broken into
 * lines by a QTextLayout and the line sizes are added up, while the dialog extent is a clamp on
 * the view size.
 */
#include "ui_kit/layout/layout_helpers.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <limits>

#include "state/app_holders.h"

namespace vusk::ui {

ViewMode viewModeForWidth(state::Container& container) {
  return layoutModeForWidth(container.read(holders::viewSizeProvider).width);
}

QSizeF measureText(const QString& text, const TextMeasureStyle& style, double textScale,
                   std::optional<double> maxWidth) {
  QFont font = style.font;
  // Zero, negative and NaN scales all fail the test and count as 1.
  const double scale = textScale > 0 ? textScale : 1.0;
  // A font set in points reports pixel size -1 and takes the other branch. Pixel sizes round to
  // whole numbers: 13 at 1.25 gives 16.25, so 16.
  if (font.pixelSize() > 0)
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pixelSize() * scale))));
  else
    font.setPointSizeF(font.pointSizeF() * scale);

  QTextLayout layout(text, font);
  QTextOption option;
  option.setTextDirection(style.direction);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  const double lineWidth =
      maxWidth && *maxWidth > 0 ? *maxWidth : std::numeric_limits<double>::max() / 4;
  double width = 0;
  double height = 0;
  int lines = 0;
  layout.beginLayout();
  while (true) {
    // Checked before a line is made, so text past the limit adds neither width nor height.
    if (style.maxLines && lines >= *style.maxLines) break;
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(lineWidth);
    line.setPosition(QPointF(0, height));
    width = std::max(width, line.naturalTextWidth());
    height += line.height();
    ++lines;
  }
  layout.endLayout();
  // A maxLines of 0 ends here, with one line's height and width 0.
  if (lines == 0) height = QFontMetricsF(font).height();
  return {std::ceil(width), std::ceil(height)};
}

QSizeF appDialogContentExtent(QSizeF view) {
  // A view 320 wide gives 280, 800 gives 300, and 30 gives 0 rather than -10.
  const double width = std::clamp(view.width() - 40, 0.0, 300.0);
  const double height = std::clamp(view.height() - 40, 0.0, 500.0);
  return {width, height};
}

}  // namespace vusk::ui
