#pragma once

// The section header styles of the two skin palettes, the switch styles, and the pointer kinds
// that may drag-scroll.

#include <QMarginsF>
#include <QString>
#include <QStringList>
#include <set>

namespace vusk {

enum class SectionHeaderSkin { ios, plain };

struct SectionHeaderStyle {
  QString palette;  // "iosPalette" or "plainPalette"
  double fontSize = 0;
  double lineHeight = 0;
  int weight = 400;
  QMarginsF padding;  // left, top, right, bottom
  int maxLines = 2;
  bool operator==(const SectionHeaderStyle&) const = default;
};
SectionHeaderStyle sectionHeaderStyle(SectionHeaderSkin skin);

// The control styles: "ios" tints the switch with the palette's success colour, the standard
// one keeps the toolkit's colours.
enum class ControlStyleKind { ios, standard };

enum class PointerKind { touch, stylus, invertedStylus, trackpad, mouse, unknown };
// A new set each time: every kind, the mouse included.
std::set<PointerKind> dragScrollDevices();
QString pointerKindName(PointerKind kind);

}  // namespace vusk
