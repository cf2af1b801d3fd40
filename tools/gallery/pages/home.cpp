// The home page in each of its states: signed out (no account, so the connect button waits),
// signed in with the first-connect hint, disconnected, with TUN asked for, while a connect is
// prepared, connected (the node's country, the session time and the rates), connected on a
// node line, in direct mode, and connected with an exit check that got no answer. The signed-in
// states run on the gallery's own client; each state brings the client to what it shows and
// puts back what it changed.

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
#include "pages/all.h"
#include "pages/home_fixture.h"
#include "pages/page_support.h"
#include "panel/board_config.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/screen_actions/home_actions.h"
#include "panel_api/screen_actions/home_connect.h"
#include "screens/home/connect/connect_control.h"
#include "screens/home/connect/first_connect_hint.h"
#include "screens/home/mode/outbound_mode.h"
#include "screens/home/page/home_qml_types.h"
#include "screens/home/page/home_screen.h"
#include "screens/home/status/home_status.h"
#include "settings_actions/settings_holders.h"
#include "shell/composition/app_composition.h"
#include "shell/composition/controller_graph.h"
#include "shell/composition/home_page_binding.h"
#include "state/app_holders.h"
#include "subscription/subscription_guard_service.h"
#include "support/free_port.h"

namespace vusk::gallery {

namespace {

GalleryState state(QString name, Needs needs, std::function<QCoro::Task<void>(GalleryHome&)> prep) {
  return {.name = std::move(name),
          .needs = needs,
          .prepare = [prep](ShotContext& c) -> QCoro::Task<void> {
            QCoro::Task<void> preparing = prep(homeOf(c));
            co_await std::move(preparing);
          }};
}

}  // namespace

void registerHomePages(GalleryRegistry& registry) {
  std::vector<GalleryState> states;
  states.push_back(state(QStringLiteral("signed-out"), Needs::nothing,
                         [](GalleryHome&) -> QCoro::Task<void> { co_return; }));
  states.push_back(
      state(QStringLiteral("first-hint"), Needs::signedIn, [](GalleryHome& h) -> QCoro::Task<void> {
        co_await disconnected(h);
        co_await until([&h] { return h.screen().firstConnectHint().visible(); }, 3000);
      }));
  states.push_back(state(QStringLiteral("disconnected"), Needs::signedIn,
                         [](GalleryHome& h) -> QCoro::Task<void> {
                           co_await disconnected(h);
                           hintDone(h);
                         }));
  states.push_back(
      state(QStringLiteral("tun-on"), Needs::signedIn, [](GalleryHome& h) -> QCoro::Task<void> {
        co_await disconnected(h);
        hintDone(h);
        patch(h, [](ClashConfig& c) { c.tun.enable = true; });
        co_return;
      }));
  states.push_back(
      state(QStringLiteral("connecting"), Needs::signedIn, [](GalleryHome& h) -> QCoro::Task<void> {
        co_await disconnected(h);
        hintDone(h);
        // The press starts the connect; the request itself, 300 ms later,
        // is called off when the shot is done.
        if (!h.client()) co_return;
        screens::home::GlowingConnectButton& button = h.screen().connectButton();
        button.press();
        shell::AppComposition& comp = h.client()->composition();
        h.undo([&comp, c = &h.container()] {
          comp.graph().debouncer().cancelTask(FunctionTag::updateStatus);
          comp.guard().stopSubscriptionGuard();
          c->holder(panel_api::connectingIndicatorHolder).set(false);
        });
        co_return;
      }));
  states.push_back(state(QStringLiteral("connected"), Needs::connected,
                         [](GalleryHome& h) -> QCoro::Task<void> { co_await connected(h); }));
  states.push_back(state(QStringLiteral("tun-working"), Needs::connected,
                         [](GalleryHome& h) { return tunOnItsWay(h); }));
  states.push_back(state(QStringLiteral("connected-line"), Needs::connected,
                         [](GalleryHome& h) -> QCoro::Task<void> {
                           co_await connected(h);
                           if (h.nodeLine())
                             h.nodeLine()->take(NodeLine{.name = "Line B", .host = "b.example"});
                         }));
  states.push_back(
      state(QStringLiteral("direct"), Needs::connected, [](GalleryHome& h) -> QCoro::Task<void> {
        co_await connected(h);
        patch(h, [](ClashConfig& c) { c.mode = Mode::direct; });
        co_return;
      }));
  states.push_back(state(
      QStringLiteral("probe-failed"), Needs::connected, [](GalleryHome& h) -> QCoro::Task<void> {
        co_await connected(h);
        if (!h.probe()) co_return;
        // The check runs only once the app counts as started, as it does in the app.
        state::Container& c = h.container();
        if (!c.read(holders::initProvider)) {
          setAppStateField(c, &AppState::isInit, true);
          h.undo([&c] { setAppStateField(c, &AppState::isInit, false); });
        }
        auto checking = h.probe()->runCheckIp();
        co_await std::move(checking);
        if (auto* line =
                qobject_cast<screens::home::ExitCountryLineModel*>(h.screen().page().exitLine()))
          line->refresh();
      }));
  registry.add({
      .id = QStringLiteral("home"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Gallery/qml/HomeScene.qml")),
      .factory = [](ShotContext& ctx) -> std::unique_ptr<QObject> {
        // Signed out is signed out whatever an earlier page brought the gallery's client to.
        CompositionClient* client = ctx.fixture.ownClient();
        if (!client || ctx.state == QLatin1String("signed-out"))
          return std::make_unique<GalleryHome>(ctx);
        return std::make_unique<GalleryHome>(ctx, *client,
                                             ctx.state == QLatin1String("probe-failed"));
      },
      .states = std::move(states),
      .modelProperty = QStringLiteral("screen"),
  });
}

}  // namespace vusk::gallery
