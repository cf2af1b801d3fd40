#include "panel/board_subscription_origins.h"

#include "panel/board_config.h"
#include "panel/panel_domains.h"
#include "subscription/subscription_origins.h"

namespace vusk::board {

QStringList boardSubscriptionOrigins() {
  BoardConfig* config = boardConfigInstance();
  if (!config) return {};
  const QStringList origins = config->fields().subscribeOrigins;
  const QStringList& allow = panelDomainAllowList();
  if (!origins.isEmpty() && !allow.isEmpty()) return filterByPanelDomainAllowList(origins, allow);
  return origins;
}

void installSubscriptionOriginHooks() {
  ::vusk::installSubscriptionOriginHooks([] { return boardSubscriptionOrigins(); });
}

}  // namespace vusk::board
