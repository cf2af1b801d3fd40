/*
 * Fills the gallery's registry by handing the same GalleryRegistry reference to one register
 * function per area, one after another. The page details (ids, QML urls, factories and states)
 * stay in the area functions; nothing is returned or checked here, so an area counts as part of
 * the gallery only through its call below.
 */
#include "pages/all.h"

namespace vusk::gallery {

// The calls keep the order of the declarations in pages/all.h, so the two lists can be compared
// side by side. A function that is declared and defined but not called here still builds, and its
// pages are simply absent from the registry.
void registerAllPages(GalleryRegistry& registry) {
  registerUiKitPages(registry);
  registerToastPages(registry);
  registerDialogPages(registry);
  registerTitleBarPages(registry);
  registerScaffoldPages(registry);
  registerSideSheetPages(registry);
  registerSettingsRowPages(registry);
  registerListEditorPages(registry);
  registerCommissionRecordPages(registry);
  registerShellPages(registry);
  registerHomeSignInPages(registry);
  registerScreensToolsPages(registry);
  registerToolsMonitorPages(registry);
  registerToolsLogsPages(registry);
  registerNoticePages(registry);
  registerHomeLooksPages(registry);
  registerHomePages(registry);
  registerHomeTunPanelPages(registry);
  registerHomePlanPages(registry);
  registerHomeRecommendedAppsPages(registry);
  registerToolsNetDiagPages(registry);
  registerToolsUnlockPages(registry);
  registerAppRoutingPages(registry);
  registerNodeCardPages(registry);
  registerNodesPages(registry);
  registerNodeChainPages(registry);
  registerMainShellPages(registry);
  registerGlassBarPages(registry);
  registerGlassPages(registry);
  registerAccountPlansPages(registry);
  registerAccountPaymentPages(registry);
  registerAccountOrdersPages(registry);
  registerAccountCaptchaPages(registry);
  registerHomeCardsPages(registry);
  registerSettingsNetworkPages(registry);
  registerSettingsGeneralPages(registry);
  registerSettingsListsPages(registry);
  registerHomeShellPages(registry);
  registerAccountEntryPages(registry);
  registerAccountSignInPages(registry);
  registerSettingsRulesPages(registry);
  registerAccountMinePages(registry);
  registerSupportDocsPages(registry);
  registerAccountUserCentrePages(registry);
  registerSupportChatPages(registry);
  registerSupportTicketPages(registry);
  registerAccountInvitePages(registry);
}

}  // namespace vusk::gallery
