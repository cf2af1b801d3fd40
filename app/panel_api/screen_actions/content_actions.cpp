/*
 * Sends a back press to the nested navigator when it can take it.
 */
#include "panel_api/screen_actions/content_actions.h"

namespace vusk::panel_api {

bool handleNestedBack(NestedNavigator* nested) {
  if (!nested || !nested->canGoBack()) return false;
  nested->goBack();
  return true;
}

}  // namespace vusk::panel_api
