#pragma once

// The home screen the home-page scenes show, built on the gallery's own client (signed in) or on
// stand-alone services (signed out), with the steps the states share: disconnect, connect on
// the demo subscription's Japanese node, end the first-connect hint, patch the core
// configuration. Whatever a state changed is put back when its shot is done.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

#include <qcoro/qcorotimer.h>

#include "core/app_controller.h"
#include "core/check_ip_service.h"
#include "core/controller_seams.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "foundation/task_registry.h"
#include "gallery_client.h"
#include "models/node_line.h"
#include "pages/page_support.h"
#include "pages/until.h"
#include "panel/board_config.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/screen_actions/home_actions.h"
#include "panel_api/screen_actions/home_connect.h"
#include "screens/home/cards/home_card_actions.h"
#include "screens/home/connect/connect_control.h"
#include "screens/home/connect/first_connect_hint.h"
#include "screens/home/mode/outbound_mode.h"
#include "screens/home/page/home_qml_types.h"
#include "screens/home/page/home_screen.h"
#include "screens/home/status/home_status.h"
#include "screens/nodes/cards/node_card_services.h"
#include "screens/nodes/lists/favorite_names.h"
#include "screens/nodes/page/nodes_actions.h"
#include "screens/nodes/page/nodes_empty_view.h"
#include "settings_actions/settings_holders.h"
#include "shell/composition/app_composition.h"
#include "shell/composition/controller_graph.h"
#include "shell/composition/home_page_binding.h"
#include "shell/composition/node_cards_binding.h"
#include "state/app_holders.h"
#include "subscription/subscription_guard_service.h"
#include "support/free_port.h"
#include "ui_kit/controls/root_navigator.h"

namespace vusk::gallery {

using screens::home::HomeScreen;
using screens::home::HomeScreenServices;

struct QueuedFrames final : AfterFrameHook {
  void afterNextFrame(std::function<void()> callback) override { callback(); }
};

// Signed out there is no client: the screen's services answer nothing and change nothing.
struct NoImports final : SubscriptionImporter {
  QCoro::Task<bool> importSubscription(QString, bool) override { co_return false; }
};
struct NoStatus final : panel_api::ConnectionStatusControl {
  QCoro::Task<void> updateStatus(bool) override { co_return; }
};
struct NoSettings final : SettingsControl {
  void applyProfile(bool) override {}
  QCoro::Task<void> runApplyProfile(bool) override { co_return; }
  void setTunEnabled(bool) override {}
  void scheduleCoreSetup() override {}
  bool isVpnConnected() override { return false; }
};
struct NoModeChange final : screens::home::OutboundModeControl {
  void changeOutboundMode(Mode) override {}
};
struct NoNotices final : panel_api::NoticesSource {
  panel_api::NoticesSnapshot noticesState() override { return {}; }
  QCoro::Task<void> refreshNotices(bool) override { co_return; }
};
struct ReachableNetwork final : NetworkReachability {
  QCoro::Task<bool> isNetworkReachable() override { co_return true; }
};

struct SignedOutParts : OwnContainer {
  explicit SignedOutParts(Clock& clock) : debouncer(clock), guard(clock, imports) {
    // Signed out: the plan card reads an account without records.
    ownContainer.overrideValue(panel_api::accountProvider, panel_api::AccountHandle{});
  }
  Debouncer debouncer;
  NoImports imports;
  SubscriptionGuardService guard;
  NoStatus status;
  NoSettings settings;
  NoModeChange modes;
  NoNotices notices;
};

// The screen the home scene shows, with what it was built from; whatever a state changed in
// the client is put back when the shot is done.
class GalleryHome : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* page READ page CONSTANT)

 public:
  // Signed out: stand-alone services over a container of its own.
  explicit GalleryHome(ShotContext& ctx) : signedOut_(std::make_unique<SignedOutParts>(ctx.clock)) {
    SignedOutParts& p = *signedOut_;
    container_ = &p.ownContainer;
    // Preferences of the shot's own: every shot starts as a first visit.
    prefs_ = std::make_unique<PreferencesStore>(
        SharedPreferences::load(ownPrefs_.filePath(QStringLiteral("prefs.json")).toStdString()));
    sources_ = std::make_unique<shell::ServiceHomeSources>(*container_, nullptr, nullptr);
    build(ctx, p.debouncer, p.status, p.guard, p.settings, p.modes, p.notices, *prefs_);
  }

  // Signed in: the gallery's client.
  GalleryHome(ShotContext& ctx, CompositionClient& client, bool withProbe) : client_(&client) {
    container_ = &client.container();
    shell::AppComposition& composition = client.composition();
    line_ = NodeLineNotifier::create(client.prefs());
    sources_ = std::make_unique<shell::ServiceHomeSources>(*container_,
                                                           board::boardConfigInstance(), line_);
    notices_ = std::make_unique<panel_api::NoticesHolderSource>(*container_);
    status_ = std::make_unique<panel_api::AppControllerStatus>(composition.controller());
    modes_ = std::make_unique<screens::home::AppControllerOutboundMode>(composition.controller());
    // The node cards over the client's controller; nothing waits to be imported.
    cards_ = std::make_unique<screens::home::ControllerHomeCardActions>(
        composition.controller(), screens::home::ControllerCardRoads{});
    listActions_ =
        std::make_unique<screens::nodes::ControllerNodesActions>(composition.controller());
    // The node list's tiles over the app's node card services.
    nodeCards_ = std::make_unique<shell::NodeCardsBinding>(shell::NodeCardsBindingParts{
        ctx.clock, *container_, composition.controller(), composition.favorites(), dialogs_,
        []() -> QCoro::Task<bool> { co_return true; }});
    if (withProbe) {
      // Every exit check fails at once: a loopback port nobody listens on.
      const int dead = test::freePort();
      CheckIpDeps deps{.clock = &ctx.clock, .container = container_, .network = &network_};
      deps.sources = std::vector<ExitIpService>{{QStringLiteral("http://127.0.0.1:%1/ip").arg(dead),
                                                 [](const QByteArray&) { return IpInfo{}; }}};
      probe_ = std::make_unique<CheckIpService>(std::move(deps));
      undo([c = container_, before = container_->read(networkDetectionStateProvider)] {
        c->holder(networkDetectionStateProvider).set(before);
      });
    }
    build(ctx, composition.graph().debouncer(), *status_, composition.guard(),
          composition.controller(), *modes_, *notices_, client.prefs());
  }

  ~GalleryHome() override {
    screen_.reset();
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) (*it)();
  }

  QObject* page() const { return &screen_->page(); }
  HomeScreen& screen() { return *screen_; }
  state::Container& container() { return *container_; }
  CompositionClient* client() { return client_; }
  NodeLineNotifier* nodeLine() { return line_.get(); }
  CheckIpService* probe() { return probe_.get(); }
  // Runs when the shot is done, before the client serves the next state.
  void undo(std::function<void()> step) { undo_.push_back(std::move(step)); }

 private:
  void build(ShotContext& ctx, Debouncer& debouncer, panel_api::ConnectionStatusControl& status,
             SubscriptionGuardService& guard, SettingsControl& settings,
             screens::home::OutboundModeControl& modes, panel_api::NoticesSource& notices,
             PreferencesStore& prefs) {
    screens::home::useHomeQmlTypes();
    // The narrow layout follows the window the shot is made at.
    setAppStateField(
        *container_, &AppState::viewSize,
        ViewSize{.width = double(ctx.size.width()), .height = double(ctx.size.height())});
    screen_ = std::make_unique<HomeScreen>(HomeScreenServices{
        .clock = ctx.clock,
        .container = *container_,
        .frames = frames_,
        .prefs = prefs,
        .debouncer = debouncer,
        .status = status,
        .guard = guard,
        .settings = settings,
        .outboundMode = modes,
        .notices = notices,
        .sources = *sources_,
        .checkIp = probe_.get(),
        .nodeLine = line_,
        .cardActions = cards_.get(),
        .nodesLoad = cards_ ? &load_ : nullptr,
        .listActions = listActions_.get(),
        .favorites = cards_ ? &favorites_ : nullptr,
        .nodeServices = nodeCards_ ? &nodeCards_->services() : nullptr,
    });
  }

  QTemporaryDir ownPrefs_;
  std::unique_ptr<SignedOutParts> signedOut_;
  CompositionClient* client_ = nullptr;
  state::Container* container_ = nullptr;
  QueuedFrames frames_;
  ReachableNetwork network_;
  std::unique_ptr<PreferencesStore> prefs_;
  std::shared_ptr<NodeLineNotifier> line_;
  std::unique_ptr<shell::ServiceHomeSources> sources_;
  std::unique_ptr<panel_api::NoticesHolderSource> notices_;
  std::unique_ptr<panel_api::AppControllerStatus> status_;
  std::unique_ptr<screens::home::AppControllerOutboundMode> modes_;
  std::unique_ptr<CheckIpService> probe_;
  std::unique_ptr<screens::home::ControllerHomeCardActions> cards_;
  std::unique_ptr<screens::nodes::ControllerNodesActions> listActions_;
  ui::RootNavigatorState dialogs_;
  std::unique_ptr<shell::NodeCardsBinding> nodeCards_;
  screens::nodes::FixedLoadSources load_;
  screens::nodes::FixedFavoriteNames favorites_;
  std::unique_ptr<HomeScreen> screen_;
  std::vector<std::function<void()>> undo_;
};

GalleryHome& homeOf(ShotContext& c);
bool connectedNow(state::Container& c);
// The client disconnected (a connected state of an earlier shot may have left it running).
QCoro::Task<void> disconnected(GalleryHome& home);
// Connected on the Japanese node of the demo subscription's selector, a few seconds in.
QCoro::Task<void> connected(GalleryHome& home);
// The hint dealt with, as after the first tap or connection.
void hintDone(GalleryHome& home);
// The core-configuration patch changed for the shot (put back after it).
void patch(GalleryHome& home, const std::function<void(ClashConfig&)>& change);
// Connected, and TUN asked for with the core's restart with it held back: the TUN switch shows
// that it is on its way.
QCoro::Task<void> tunOnItsWay(GalleryHome& home);

}  // namespace vusk::gallery
