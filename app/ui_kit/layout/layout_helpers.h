#pragma once

// Layout rules shared by the screens: the view mode of the runtime state's width, the text
// measurer that long lists use for row heights before their rows exist, and the content
// extent of the app's dialog frame.

#include <QFont>
#include <QSizeF>
#include <QString>
#include <optional>

#include "ui_kit/controls/kit_looks.h"

namespace vusk::state {
class Container;
}

namespace vusk::ui {

// The view mode of the runtime state's view width (the same rule as the width state's).
ViewMode viewModeForWidth(state::Container& container);

// How one text is laid out for measuring.
struct TextMeasureStyle {
  QFont font;
  Qt::LayoutDirection direction = Qt::LeftToRight;
  std::optional<int> maxLines;  // none: unlimited
};

// The laid-out width and height of `text` in `style`, its pixel size times `textScale`,
// wrapped at `maxWidth` (none: unbounded). Works without a window (offscreen).
QSizeF measureText(const QString& text, const TextMeasureStyle& style, double textScale = 1.0,
                   std::optional<double> maxWidth = std::nullopt);

// The app dialog frame's content area in a view of `view` size: the width the view width less
// 40, at most 300; the height at most the view height less 40, capped at 500.
QSizeF appDialogContentExtent(QSizeF view);

}  // namespace vusk::ui
