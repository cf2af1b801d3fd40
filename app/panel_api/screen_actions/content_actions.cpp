#include "panel_api/screen_actions/content_actions.h"

namespace vusk::panel_api {

QCoro::Task<void> retryKnowledgeList(const KnowledgeListReload& reload, QString language) {
  QCoro::Task<void> loading = reload(std::move(language));
  co_await std::move(loading);
}

bool handleNestedBack(NestedNavigator* nested) {
  if (!nested || !nested->canGoBack()) return false;
  nested->goBack();
  return true;
}

}  // namespace vusk::panel_api
