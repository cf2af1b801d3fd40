#pragma once

// The section header styles of the two skin palettes and the pointer kinds that may
// drag-scroll. (The switch of the skins is the UI kit's SettingSwitch.)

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

enum class PointerKind { touch, stylus, invertedStylus, trackpad, mouse, unknown };
// A new set each time: every kind, the mouse included.
std::set<PointerKind> dragScrollDevices();
QString pointerKindName(PointerKind kind);

}  // namespace vusk
