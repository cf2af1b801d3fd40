/*
 * Gives QML the section header style of the skin it names. Getters look the style up from skin_ on
 * each read, so no copy can go stale.
 */
#include "foundation/controls/section_header_items.h"

#include "foundation/controls/control_styles.h"

namespace vusk {

namespace {
// Only the exact name "ios" selects that skin; other strings fall back to plain.
SectionHeaderStyle styleFor(const QString& skin) {
  return sectionHeaderStyle(skin == QLatin1String("ios") ? SectionHeaderSkin::ios
                                                         : SectionHeaderSkin::plain);
}
}  // namespace

void SectionHeaderStyleInfo::setSkin(const QString& s) {
  // All properties share one signal, so this check spares QML rereading them when nothing changed.
  if (s == skin_) return;
  skin_ = s;
  emit changed();
}
double SectionHeaderStyleInfo::fontSize() const { return styleFor(skin_).fontSize; }
double SectionHeaderStyleInfo::lineHeight() const { return styleFor(skin_).lineHeight; }
int SectionHeaderStyleInfo::weight() const { return styleFor(skin_).weight; }
double SectionHeaderStyleInfo::leftPadding() const { return styleFor(skin_).padding.left(); }
double SectionHeaderStyleInfo::topPadding() const { return styleFor(skin_).padding.top(); }
double SectionHeaderStyleInfo::rightPadding() const { return styleFor(skin_).padding.right(); }
double SectionHeaderStyleInfo::bottomPadding() const { return styleFor(skin_).padding.bottom(); }
int SectionHeaderStyleInfo::maxLines() const { return styleFor(skin_).maxLines; }

}  // namespace vusk
