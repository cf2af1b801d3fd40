/*
 * Switches the process-wide skin id and refreshes the theme singletons; null or the current id
 * changes nothing.
 */
#include "pages/page_support.h"

#include "ui_kit/theme/skin.h"
#include "ui_kit/theme/theme_singleton.h"

namespace vusk::gallery {

void drawUnderSkin(const char* skin) {
  if (!skin || ui::buildTimeSkinId() == skin) return;
  ui::setBuildTimeSkinId(skin);
  ui::ThemeSingleton::refreshAll();
}

}  // namespace vusk::gallery
