#pragma once

// The root view: the app-wide state container with the start-up's two overrides, and RootApp
// (the boot splash until the boot sequence switches it to the application) in its window.

#include <QColor>
#include <QQmlEngine>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

#include "foundation/shared_preferences.h"
#include "foundation/state/state_container.h"
#include "shell/boot/boot_sequence.h"

class QQuickWindow;

namespace vusk::shell {

// qrc:/Vusk/Shell/qml/RootApp.qml
QUrl rootAppUrl();

// The splash's colours: the gradient stops and the foreground, and whether the two glow
// circles (#29C9F2, #7C5CFF) are shown (only without a build brand colour).
struct BootSplashColors {
  QStringList gradient;
  QString foreground;
  bool glow = true;
};
// Without a build brand colour: #2563EB, its secondary tone and #0B1120; the foreground for
// that secondary tone (the theme's tone rules).
BootSplashColors bootSplashColors(const std::optional<QColor>& buildBrandColor);

// The account and commerce screens' models the view places: the payment-waiting layer above
// every route (PaymentOverlayLayer), the full pages pushed above the routes (ShellPageStack),
// the "/plans" page's (PlansPageModel), the "/logs" page's (LogsRoutePageModel) and its logs
// view's (LogsPageModel). Each may be null (the route shows its placeholder).
struct AccountViewModels {
  QObject* paymentLayer = nullptr;
  QObject* pages = nullptr;
  QObject* plansPage = nullptr;
  QObject* logsRoute = nullptr;
  QObject* logsPage = nullptr;
  // The "/mine" page's (MinePageState).
  QObject* minePage = nullptr;
};

class RootView {
 public:
  struct Inputs {
    bool hasTokenAtStart = false;
    std::shared_ptr<SharedPreferences> prefs;
    BootSplashColors colors;
  };
  explicit RootView(Inputs inputs);
  ~RootView();
  RootView(const RootView&) = delete;
  RootView& operator=(const RootView&) = delete;

  // Loads RootApp into its window and starts the boot sequence on it. False when RootApp could
  // not be loaded (the errors are in loadErrors()).
  bool start(BootSequenceParts parts);
  // Runs once the boot sequence has switched to the application view (not when the view went
  // meanwhile).
  void setOnBooted(std::function<void()> fn) { onBooted_ = std::move(fn); }

  // Hands RootApp the application view's router and model (AppRouter, AppViewModel); the view
  // shows once the boot is ready. Both must outlive the root view's window.
  void showApplicationView(QObject* router, QObject* viewModel);
  // The screens' view-models the routes show (HomePageModel for "home") and the main shell's
  // (MainShellModel; none: the branches without the shell's bar); set before
  // showApplicationView. Each must outlive the root view's window.
  void setScreenModels(QObject* homePage, QObject* mainShell = nullptr);
  // The "/login" route's page source (newPage(parent) gives a page model per visit).
  void setSignInPages(QObject* pages);
  // The "/docs" page's model (DocsCentrePageModel); null: the route shows its placeholder.
  void setDocsPage(QObject* page);
  // Set before showApplicationView; each must outlive the root view's window.
  void setAccountModels(const AccountViewModels& models);
  // The DNS-tools view's models the home header's TUN panel shows (DnsToolsViews); null: the
  // panel shows its heading alone. Set before showApplicationView; it must outlive the window.
  void setDnsTools(QObject* tools);
  // The window chrome's models (FrameLayerModel, TextLayer), set before the application view
  // shows; the window then has no system frame. Both must outlive the root view's window.
  void setWindowChrome(QObject* frameModel, QObject* textModel);

  state::Container& container() { return *container_; }
  RootAppState& state() { return *state_; }
  QQuickWindow* window() const;
  QObject* root() const { return root_.get(); }
  const QStringList& loadErrors() const { return errors_; }
  // The boot sequence's run (done once it has ended).
  const std::shared_ptr<bool>& bootDone() const { return bootDone_; }

 private:
  std::unique_ptr<state::Container> container_;
  std::unique_ptr<RootAppState> state_;
  std::unique_ptr<QQmlEngine> engine_;
  std::unique_ptr<QObject> root_;
  QStringList errors_;
  std::shared_ptr<bool> bootDone_ = std::make_shared<bool>(false);
  std::function<void()> onBooted_;
};

// The root view of this process once the start-up has started it (none before).
RootView* rootView();
void setRootView(std::unique_ptr<RootView> view);

}  // namespace vusk::shell
