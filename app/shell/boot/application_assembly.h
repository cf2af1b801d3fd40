#pragma once

// The application view put together once the boot screen is done: the composition of every
// service, the root's wiring (overlays, window controller, lifecycle hooks, core bus), the
// settings actions with their hooks, the window listener with the frame layer and the text layer
// around every screen, the network-change listener, and the application view's model over the
// router. The start-up builds one and starts it; the exit stops it.

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/network_change.h"
#include "core/request_service.h"
#include "helper_client/helper_names.h"

class QQuickWindow;

namespace vusk {
namespace panel_api {
class PasswordReSignIn;
}
class Clock;
class PreferencesStore;
class SettingsActions;
class WindowListener;
class ScreenRetriever;
class WindowManager;
struct SettingsActionHooks;
namespace platform {
class CredentialStore;
class MethodChannelHub;
}  // namespace platform
namespace board {
class ConnectivityListener;
class InitializationNotifier;
class ConnectivitySource;
}  // namespace board
namespace screens::tools {
class FileSaveDialog;
}
}  // namespace vusk

namespace vusk::shell {

class AccountPagesBinding;
class DocsPagesBinding;
class InvitePageBinding;
class SubscriptionPageBinding;
class AppComposition;
class AppViewModel;
class MainShellBinding;
class MinePageBinding;
class CoreStreamsLogLevel;
class FrameLayerModel;
class CompactWindowBinding;
class HomePageBinding;
class RefreshOnVisibleBinding;
class RoutedPlanPurchase;
class SignInPageBinding;
class AccountEntryBinding;
class RootListenersBinding;
class SettingsPageBinding;
class NodeCardsBinding;
class DiagnosticBundleBinding;
class NoticeBinding;
class RootView;
class ShellWiring;
class TerminateChannel;
class TextLayer;
class TrayPlatform;
class SupportChatBinding;

// A desktop without a notification area: no tray icon, and the close button minimises.
class NoTrayPlatform;

struct ApplicationAssemblyParts {
  Clock& clock;
  // The loaded root view whose boot has finished.
  RootView& view;
  PreferencesStore& prefs;
  platform::CredentialStore& credentials;
  // The window manager the boot screen set the window up with.
  WindowManager& windows;
  // The displays (the compact-window toggle fits the window to them); null: the runner's
  // screen information on the channels.
  ScreenRetriever* screens = nullptr;
  // The app data folder (the core's home) and the core executable.
  QString appDataDir;
  QString coreExecutable;
  // The folder of the client's assets (tray images): kClientAssetFolder in the client.
  QString assetFolder;
  // The start-up arguments (an app link among them is handled once the listener runs).
  QStringList arguments;
  // The privileged helper's places; none on a platform without one.
  std::optional<HelperLocations> helper;
  // The notification area; null: none.
  TrayPlatform* tray = nullptr;
  // The messenger the runner's backends talk on; null: the process's.
  platform::MethodChannelHub* channels = nullptr;
  // The panel start; null: the composition's own.
  board::InitializationNotifier* initialization = nullptr;
  // The file-save dialog of the diagnostic export; null: none (the export saves nothing).
  screens::tools::FileSaveDialog* saveDialog = nullptr;
  // Where the exit line's egress lookups ask; none: the built-in geo-IP services.
  std::optional<std::vector<ExitIpService>> exitIpSources;
  // The machine's network adapters as stated by the runner; none: the system's list.
  std::optional<std::vector<NetworkInterfaceInfo>> networkAdapters;
  // Whether the machine's network is reachable, as stated by the runner; none: the platform's
  // report.
  std::optional<bool> networkReachable;
};

class ApplicationAssembly {
 public:
  // Builds everything; throws when a part cannot be built (the start-up logs it).
  explicit ApplicationAssembly(ApplicationAssemblyParts parts);
  ~ApplicationAssembly();
  ApplicationAssembly(const ApplicationAssembly&) = delete;
  ApplicationAssembly& operator=(const ApplicationAssembly&) = delete;

  // The application view's set-up: the router and the view's model handed to the root view,
  // the window chrome, and the post-frame start behind the window's next frame. From here on
  // the runner's window events reach the window listener ("window_manager/events") and its
  // termination request ("shouldTerminate" on "window_ext") takes the quit road; both are
  // released when the assembly goes.
  void start();
  // Stops the core, once the listeners' work has ended. Cut short by the assembly's end, it
  // reads nothing of it after that.
  QCoro::Task<void> stop();
  // Closes every pushed page (the order history, the purchase page ...). Done while their views
  // still exist: a leaving page tells its model, and a model the gone views were bound to must
  // not be told after them.
  void closePushedPages();

  AppComposition& composition() { return *composition_; }
  ShellWiring& wiring() { return *wiring_; }
  SettingsActions& settingsActions() { return *settings_; }
  AppViewModel* viewModel() const { return viewModel_.get(); }
  // The main shell around the branches, once started.
  MainShellBinding* mainShell() const { return mainShell_.get(); }
  FrameLayerModel& frame() { return *frame_; }
  // The compact-window tab on the frame's right edge and its toggle.
  CompactWindowBinding& compactWindow() { return *compactWindow_; }
  HomePageBinding& homePage() { return *homePage_; }
  SignInPageBinding& signInPage() { return *signInPage_; }
  AccountEntryBinding& accountEntry() { return *accountEntry_; }
  RootListenersBinding& rootListeners() { return *listeners_; }
  NodeCardsBinding& nodeCards() { return *nodeCards_; }
  AccountPagesBinding& accountPages() { return *accountPages_; }
  // The user centre's page and the pages it pushes (openOrderHistory ...).
  MinePageBinding& minePage() { return *minePage_; }
  // The settings page and the pages its tiles open (openSettingsPage for the user centre).
  SettingsPageBinding& settingsPage() { return *settingsPage_; }
  // The "/mine/invite" page; the user centre's invitations entry calls its openInvitePage().
  InvitePageBinding& invitePages() { return *invitePages_; }
  // The refresh of panel-data pages shown again; null before start().
  RefreshOnVisibleBinding* refreshOnVisible() const { return refreshOnVisible_.get(); }

 private:
  class CloseHandler;
  void bindRunnerChannels();

  ApplicationAssemblyParts parts_;
  std::unique_ptr<NoTrayPlatform> noTray_;
  std::unique_ptr<DiagnosticBundleBinding> diagnostics_;
  std::unique_ptr<AppComposition> composition_;
  std::unique_ptr<ShellWiring> wiring_;
  std::unique_ptr<NoticeBinding> notices_;
  std::unique_ptr<SettingsActionHooks> hooks_;
  std::unique_ptr<SettingsActions> settings_;
  std::unique_ptr<AccountPagesBinding> accountPages_;
  std::unique_ptr<DocsPagesBinding> docsPages_;
  std::unique_ptr<HomePageBinding> homePage_;
  std::unique_ptr<SignInPageBinding> signInPage_;
  std::unique_ptr<AccountEntryBinding> accountEntry_;
  std::unique_ptr<RootListenersBinding> listeners_;
  std::unique_ptr<NodeCardsBinding> nodeCards_;
  std::unique_ptr<WindowListener> windowListener_;
  std::unique_ptr<CloseHandler> closeHandler_;
  std::unique_ptr<ScreenRetriever> channelScreens_;
  std::unique_ptr<CompactWindowBinding> compactWindow_;
  std::unique_ptr<FrameLayerModel> frame_;
  std::unique_ptr<TextLayer> textLayer_;
  std::unique_ptr<board::ConnectivitySource> networkSource_;
  std::unique_ptr<board::ConnectivityListener> network_;
  std::unique_ptr<CoreStreamsLogLevel> logLevel_;
  std::unique_ptr<AppViewModel> viewModel_;
  std::unique_ptr<MainShellBinding> mainShell_;
  std::unique_ptr<TerminateChannel> terminate_;
  std::unique_ptr<SupportChatBinding> supportChat_;
  bool windowEventsBound_ = false;
  // The user centre; it pushes pages on accountPages_ and goes before it.
  // The password sheet's sign-in after a change; outlives the user centre.
  std::unique_ptr<panel_api::PasswordReSignIn> passwordReSignIn_;
  std::unique_ptr<MinePageBinding> minePage_;
  std::unique_ptr<SettingsPageBinding> settingsPage_;
  // The invite page, on the account pages' stack: it goes first.
  std::unique_ptr<InvitePageBinding> invitePages_;
  // The "/subscription" page, on the same stack: it goes first as well.
  std::unique_ptr<SubscriptionPageBinding> subscriptionPages_;
  // Where the plan guard's renew opens the purchase page.
  std::unique_ptr<RoutedPlanPurchase> guardRenew_;
  // The panel-data pages' refresh when shown again; made at start, over the router.
  std::unique_ptr<RefreshOnVisibleBinding> refreshOnVisible_;
  // False from the start of the destructor: a stop cut short by it reads nothing more.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The notification area of the program that runs the client (the runner's tray), handed over
// before the client starts; the default assembly takes it. Null (the default): none, so no tray
// icon, and the close button minimises. The runner takes it back before its tray goes.
// The runner's file-save dialog for the diagnostic export, handed over before the start and
// taken back (null) when the runner ends; null: none.
void setDesktopFileSaveDialog(screens::tools::FileSaveDialog* dialog);
screens::tools::FileSaveDialog* desktopFileSaveDialog();
void setDesktopTrayPlatform(TrayPlatform* tray);
TrayPlatform* desktopTrayPlatform();
// Where the egress lookups of the default assembly ask, handed over by the runner before the
// start (a geo-IP service its environment names); none (the default): the built-in services.
void setDesktopExitIpSources(std::optional<std::vector<ExitIpService>> sources);
const std::optional<std::vector<ExitIpService>>& desktopExitIpSources();
// The network adapters the default assembly sees, handed over by the runner before the start
// (a list its environment states); none (the default): the system's.
void setDesktopNetworkAdapters(std::optional<std::vector<NetworkInterfaceInfo>> adapters);
const std::optional<std::vector<NetworkInterfaceInfo>>& desktopNetworkAdapters();
// Whether the default assembly takes the machine's network as reachable, handed over by the
// runner before the start (its environment states it); none (the default): the platform's.
void setDesktopNetworkReachability(std::optional<bool> reachable);
std::optional<bool> desktopNetworkReachability();

// The start-up's default once the boot is done: the process's assembly over this machine's parts
// (the application-support folder, the core beside the executable, the helper's places, the
// handed-over tray), then its start. A failure is logged and reported; the boot screen's view then
// stays as it is.
void assembleApplication(RootView& view, const QStringList& args, Clock& clock,
                         platform::CredentialStore& credentials, WindowManager& windows);

// The assembly of this process once the start-up has built it (none before, or when it failed).
ApplicationAssembly* applicationAssembly();
void setApplicationAssembly(std::unique_ptr<ApplicationAssembly> assembly);
// The end of the process's view: the root view goes first (its views read the assembly's
// models), then the assembly, then the deletions they left queued.
void releaseApplication();

}  // namespace vusk::shell
