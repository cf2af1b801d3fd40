#include "foundation/controls/control_styles.h"

namespace vusk {

SectionHeaderStyle sectionHeaderStyle(SectionHeaderSkin skin) {
  if (skin == SectionHeaderSkin::ios)
    return {QStringLiteral("iosPalette"), 13, 1.25, 400, QMarginsF(16, 22, 16, 7), 2};
  return {QStringLiteral("plainPalette"), 14, 1.4, 400, QMarginsF(0, 20, 0, 8), 2};
}

std::set<PointerKind> dragScrollDevices() {
  return {PointerKind::touch,    PointerKind::stylus, PointerKind::invertedStylus,
          PointerKind::trackpad, PointerKind::mouse,  PointerKind::unknown};
}

QString pointerKindName(PointerKind kind) {
  switch (kind) {
    case PointerKind::touch:
      return QStringLiteral("touch");
    case PointerKind::stylus:
      return QStringLiteral("stylus");
    case PointerKind::invertedStylus:
      return QStringLiteral("invertedStylus");
    case PointerKind::trackpad:
      return QStringLiteral("trackpad");
    case PointerKind::mouse:
      return QStringLiteral("mouse");
    case PointerKind::unknown:
      break;
  }
  return QStringLiteral("unknown");
}

}  // namespace vusk
