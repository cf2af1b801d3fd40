/*
 * Declares the functions that put pages into the gallery's registry, one per area, and
 * registerAllPages, which calls them all. Each takes the registry by reference and adds its own
 * entries to it, so the caller keeps the registry and passes the same one throughout. The scene
 * url and property helper for tool pages are declared here too, for area sources to share.
 */
#pragma once

#include "foundation/user_messages.h"
#include "gallery_registry.h"

namespace vusk::gallery {

// Each area's pages; a new area adds its function here and calls it from registerAllPages.
void registerUiKitPages(GalleryRegistry& registry);
void registerToastPages(GalleryRegistry& registry);
void registerDialogPages(GalleryRegistry& registry);
void registerTitleBarPages(GalleryRegistry& registry);
void registerScaffoldPages(GalleryRegistry& registry);
void registerSideSheetPages(GalleryRegistry& registry);
void registerSettingsRowPages(GalleryRegistry& registry);
void registerListEditorPages(GalleryRegistry& registry);
void registerCommissionRecordPages(GalleryRegistry& registry);
void registerShellPages(GalleryRegistry& registry);
void registerHomeSignInPages(GalleryRegistry& registry);
void registerScreensToolsPages(GalleryRegistry& registry);
void registerToolsMonitorPages(GalleryRegistry& registry);
void registerToolsLogsPages(GalleryRegistry& registry);
void registerNoticePages(GalleryRegistry& registry);
void registerHomeLooksPages(GalleryRegistry& registry);
// Adds one page, "home", with ten states; its factory builds the model without the gallery's
// client for "signed-out", and also when there is no client.
void registerHomePages(GalleryRegistry& registry);
void registerHomeTunPanelPages(GalleryRegistry& registry);
void registerHomePlanPages(GalleryRegistry& registry);
void registerHomeRecommendedAppsPages(GalleryRegistry& registry);
void registerToolsNetDiagPages(GalleryRegistry& registry);
void registerToolsUnlockPages(GalleryRegistry& registry);
// Adds three entries: the rules page, the target picker alone, and the two dialogs shown through a
// navigator. It also registers the nodes QML types first.
void registerAppRoutingPages(GalleryRegistry& registry);
void registerNodeCardPages(GalleryRegistry& registry);
void registerNodesPages(GalleryRegistry& registry);
void registerNodeChainPages(GalleryRegistry& registry);
void registerMainShellPages(GalleryRegistry& registry);
// One page whose dragged and lifted states are reached by sending mouse events to the live window,
// so they need the bar item to be in a window.
void registerGlassBarPages(GalleryRegistry& registry);
void registerGlassPages(GalleryRegistry& registry);
void registerAccountPlansPages(GalleryRegistry& registry);
void registerAccountPaymentPages(GalleryRegistry& registry);
void registerAccountOrdersPages(GalleryRegistry& registry);
void registerAccountCaptchaPages(GalleryRegistry& registry);
void registerHomeCardsPages(GalleryRegistry& registry);
void registerSettingsNetworkPages(GalleryRegistry& registry);
void registerSettingsGeneralPages(GalleryRegistry& registry);
void registerSettingsListsPages(GalleryRegistry& registry);
void registerHomeShellPages(GalleryRegistry& registry);
void registerAccountEntryPages(GalleryRegistry& registry);
void registerAccountSignInPages(GalleryRegistry& registry);
void registerSettingsRulesPages(GalleryRegistry& registry);
void registerAccountMinePages(GalleryRegistry& registry);
void registerSupportDocsPages(GalleryRegistry& registry);
// Adds five entries, from the devices list to the password sheet; every state of theirs asks for a
// signed-in client.
void registerAccountUserCentrePages(GalleryRegistry& registry);
void registerSupportChatPages(GalleryRegistry& registry);
void registerSupportTicketPages(GalleryRegistry& registry);
void registerAccountInvitePages(GalleryRegistry& registry);

// A tool page's scene (tools/gallery/qml/ToolPageScene.qml) and its properties: the page under
// its title in the kit's scaffold, as the settings page pushes it, its body the tools' QML file
// of that name.
QUrl toolPageScene();
PropertiesFor toolPage(Msg title, const char* bodyFile);

// Every page of the client.
void registerAllPages(GalleryRegistry& registry);

}  // namespace vusk::gallery
