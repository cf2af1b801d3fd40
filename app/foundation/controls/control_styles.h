#pragma once

// The section header styles of the two skin palettes. (The switch of the skins is the UI kit's
// SettingSwitch.)

#include <QMarginsF>
#include <QString>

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

}  // namespace vusk
