/*
 * Holds the fixed section header values of both skins; any skin other than ios gets the plain
 * ones.
 */
#include "foundation/controls/control_styles.h"

namespace vusk {

SectionHeaderStyle sectionHeaderStyle(SectionHeaderSkin skin) {
  if (skin == SectionHeaderSkin::ios)
    return {QStringLiteral("iosPalette"), 13, 1.25, 400, QMarginsF(16, 22, 16, 7), 2};
  return {QStringLiteral("plainPalette"), 14, 1.4, 400, QMarginsF(0, 20, 0, 8), 2};
}

}  // namespace vusk
