// The home page with the header's TUN panel open on the DNS-tools view, on the gallery's own
// client: just opened while disconnected, after a query that a core not yet started could not
// answer (the fake-ip range waiting for a connection), and connected with the core's answer for
// "localhost". The header has its TUN tile only under a skin with an icon style of its own or
// under aurora: under any other skin the shot is made as the aurora build shows it.

#include <QObject>
#include <memory>
#include <string>

#include "pages/all.h"
#include "pages/home_fixture.h"
#include "pages/page_support.h"
#include "screens/home/page/home_page_rules.h"
#include "screens/tools/dns/dns_query_page.h"
#include "shell/composition/settings_page_binding.h"
#include "ui_kit/theme/skin.h"
#include "ui_kit/theme/theme_singleton.h"

namespace vusk::gallery {

namespace {

// The shot's skin while its header has the TUN tile, else aurora; put back as the page goes.
struct TunHeaderSkin {
  TunHeaderSkin() : skin(ui::buildTimeSkinId()) {
    const ui::Skin& active = ui::activeSkin();
    if (screens::home::showsTunHeaderAction(active.id, active.iconStyle != ui::SkinIconStyle::none))
      return;
    ui::setBuildTimeSkinId("aurora");
    ui::ThemeSingleton::refreshAll();
    changed = true;
  }
  ~TunHeaderSkin() {
    if (!changed) return;
    ui::setBuildTimeSkinId(skin);
    ui::ThemeSingleton::refreshAll();
  }
  TunHeaderSkin(const TunHeaderSkin&) = delete;
  TunHeaderSkin& operator=(const TunHeaderSkin&) = delete;
  std::string skin;
  bool changed = false;
};

// What the scene shows: the home screen and the DNS-tools view's models over the client's core
// (none signed out or for the failed query: the query fails as without a running core).
class GalleryTunPanel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* home READ home CONSTANT)
  Q_PROPERTY(QObject* dnsTools READ dnsTools CONSTANT)

 public:
  explicit GalleryTunPanel(ShotContext& ctx) {
    CompositionClient* client = ctx.fixture.ownClient();
    // The failed query's core is one that has not started (the client's own runs from the start).
    const bool coreStopped = ctx.state == QLatin1String("failed");
    if (client && !coreStopped) {
      shell::AppComposition& composition = client->composition();
      home_ = std::make_unique<GalleryHome>(ctx, *client, false);
      tools_ = std::make_unique<screens::tools::DnsToolsViews>(
          shell::dnsToolSources(composition.controller().coreSource(), &composition.graph()));
    } else {
      home_ = client ? std::make_unique<GalleryHome>(ctx, *client, false)
                     : std::make_unique<GalleryHome>(ctx);
      screens::tools::DnsToolSources none;
      none.core = [] { return static_cast<ControllerClient*>(nullptr); };
      tools_ = std::make_unique<screens::tools::DnsToolsViews>(std::move(none));
    }
  }

  QObject* home() const { return home_.get(); }
  QObject* dnsTools() const { return tools_.get(); }
  GalleryHome& screen() { return *home_; }

 private:
  TunHeaderSkin skin_;
  std::unique_ptr<GalleryHome> home_;
  std::unique_ptr<screens::tools::DnsToolsViews> tools_;
};

GalleryTunPanel& panelOf(ShotContext& c) { return *static_cast<GalleryTunPanel*>(c.model); }

// The model of the view the open panel shows, once it is there.
screens::tools::DnsQueryPage* shownTools(ShotContext& c) {
  QQuickItem* view = findPageItem(c.root, QStringLiteral("dnsToolsView"));
  return view ? qobject_cast<screens::tools::DnsQueryPage*>(
                    view->property("model").value<QObject*>())
              : nullptr;
}

// The user types a name and runs the query; the shot waits for its answer. With the core
// running (`answered`), a query that fails is asked again, as the user would, for up to 10 s: on
// a loaded machine the first one can still meet a core that has only just come up.
QCoro::Task<void> query(ShotContext& c, QString name, bool answered) {
  auto shown = until([&c] { return shownTools(c) != nullptr; }, 3000);
  co_await std::move(shown);
  screens::tools::DnsQueryPage* tools = shownTools(c);
  if (!tools) co_return;
  tools->setInput(name);
  for (int asked = 0;; ++asked) {
    auto running = tools->queryModel().runDnsQueryAction(tools->input());
    co_await std::move(running);
    if (!answered || !tools->resultIsError() || asked == 20) co_return;
    co_await QCoro::sleepFor(std::chrono::milliseconds(500));
  }
}

GalleryState panelState(QString name, Needs needs, bool connect, bool ask) {
  return {.name = std::move(name),
          .needs = needs,
          .prepare = [connect, ask](ShotContext& c) -> QCoro::Task<void> {
            GalleryHome& home = panelOf(c).screen();
            if (connect) {
              auto connecting = connected(home);
              co_await std::move(connecting);
            } else {
              auto stopping = disconnected(home);
              co_await std::move(stopping);
            }
            hintDone(home);
            QMetaObject::invokeMethod(c.root, "openPanel");
            if (!ask) co_return;
            auto asking = query(c, QStringLiteral("localhost"), connect);
            co_await std::move(asking);
          }};
}

}  // namespace

void registerHomeTunPanelPages(GalleryRegistry& registry) {
  registry.add({
      .id = QStringLiteral("home-tun-panel"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Gallery/qml/HomeTunPanelScene.qml")),
      .factory = [](ShotContext& ctx) -> std::unique_ptr<QObject> {
        return std::make_unique<GalleryTunPanel>(ctx);
      },
      .states = {panelState(QStringLiteral("open"), Needs::signedIn, false, false),
                 panelState(QStringLiteral("failed"), Needs::signedIn, false, true),
                 panelState(QStringLiteral("answer"), Needs::connected, true, true)},
      .modelProperty = QStringLiteral("screen"),
  });
}

}  // namespace vusk::gallery

#include "home_tun_panel.moc"
