// The nodes screens over the stand-in core's groups, connected: the proxies page with its group
// tabs and node-card grids, the group node list with a search that finds the Hong Kong node,
// the page in direct mode (the empty view's notice) and the group picker opened over the page.
// The list's delay chips of every colour (a fast, a slow and a very slow answer, a failure, a
// time-out and a test running) need more nodes than the stand-in's demo subscription has: that
// state shows six nodes on a container of its own. Each state puts back what it changed.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

#include <qcoro/qcorotimer.h>

#include "core/app_controller.h"
#include "core/delay_tests.h"
#include "core/node_switch.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "gallery_client.h"
#include "gallery_fixture.h"
#include "pages/all.h"
#include "pages/until.h"
#include "screens/nodes/cards/node_card_services.h"
#include "screens/nodes/lists/favorite_names.h"
#include "screens/nodes/lists/group_node_list.h"
#include "screens/nodes/page/nodes_actions.h"
#include "screens/nodes/page/nodes_empty_view.h"
#include "screens/nodes/page/nodes_qml_types.h"
#include "screens/nodes/page/proxies_page.h"
#include "screens/nodes/page/proxies_page_state.h"
#include "shell/composition/app_composition.h"
#include "state/app_holders.h"
#include "subscription/node_favorites_store.h"

namespace vusk::gallery {

namespace {

using namespace screens::nodes;

// After-frame work runs on the next turn of the event loop, as after a frame of the window.
struct QueuedFrames final : AfterFrameHook {
  void afterNextFrame(std::function<void()> callback) override {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(callback),
                              Qt::QueuedConnection);
  }
};

// The cards' taps go to the client's controller.
struct ControllerCardActions final : NodeCardActions {
  explicit ControllerCardActions(AppController& c) : controller(c) {}
  AppController& controller;
  void selectNodeInGroup(const std::string& group, const std::string& node,
                         GroupType type) override {
    controller.selectNodeInGroup(group, node, type);
  }
  QCoro::Task<bool> ensureDataDirPrivate() override { co_return true; }
  QCoro::Task<void> traceDelayTap(Proxy node, std::optional<std::string> url) override {
    QCoro::Task<void> run = controller.latency().traceDelayTap(std::move(node), std::move(url));
    co_await std::move(run);
  }
};

// Without a client: nothing is switched or tested.
struct StillCardActions final : NodeCardActions {
  void selectNodeInGroup(const std::string&, const std::string&, GroupType) override {}
  QCoro::Task<bool> ensureDataDirPrivate() override { co_return false; }
  QCoro::Task<void> traceDelayTap(Proxy, std::optional<std::string>) override { co_return; }
};
struct StillPageActions final : NodesPageActions {
  void setCurrentGroupName(const std::string&) override {}
  QCoro::Task<bool> runBatchDelayTest(const std::string&) override { co_return false; }
  void changeOutboundMode(Mode) override {}
  QCoro::Task<void> retryImportOrRefresh() override { co_return; }
};

// A container, preferences and actions of the shot's own, for a state the stand-in's demo
// subscription is too small for.
struct OwnParts {
  state::Container container;
  QTemporaryDir dir;
  PreferencesStore prefs{
      SharedPreferences::load(dir.filePath(QStringLiteral("prefs.json")).toStdString())};
  StillPageActions pageActions;
  StillCardActions cardActions;
};

class GalleryNodes : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString view READ view CONSTANT)
  Q_PROPERTY(QObject* page READ page CONSTANT)
  Q_PROPERTY(QObject* list READ list CONSTANT)
  Q_PROPERTY(QObject* services READ services CONSTANT)

 public:
  GalleryNodes(ShotContext& ctx, CompositionClient& client, QString view)
      : GalleryNodes(ctx, client.container(), client.prefs(),
                     std::make_unique<ControllerNodesActions>(client.composition().controller()),
                     std::make_unique<ControllerCardActions>(client.composition().controller()),
                     client.composition().controller().coreSource(), std::move(view)) {}
  // On a container of its own.
  GalleryNodes(ShotContext& ctx, std::unique_ptr<OwnParts> own, QString view)
      : GalleryNodes(
            ctx, own->container, own->prefs, std::make_unique<StillPageActions>(),
            std::make_unique<StillCardActions>(), [] { return nullptr; }, std::move(view)) {
    own_ = std::move(own);
  }

  GalleryNodes(ShotContext& ctx, state::Container& container, PreferencesStore& prefs,
               std::unique_ptr<NodesPageActions> actions,
               std::unique_ptr<NodeCardActions> cardActions, ControllerSource core, QString view)
      : view_(std::move(view)),
        container_(container),
        actions_(std::move(actions)),
        cardActions_(std::move(cardActions)),
        favoritesStore_(prefs),
        favorites_(favoritesStore_, container_),
        smart_(ctx.clock, std::move(core)),
        services_(container_, *cardActions_, smart_, favoritesStore_) {
    useNodesQmlTypes();
    const ViewSize before = container_.read(vusk::holders::viewSizeProvider);
    setAppStateField(
        container_, &AppState::viewSize,
        ViewSize{.width = double(ctx.size.width()), .height = double(ctx.size.height())});
    undo([c = &container_, before] { setAppStateField(*c, &AppState::viewSize, before); });
    screen_ =
        ui::ScreenContext{.container = &container_, .clock = &ctx.clock, .afterFrame = &frames_};
  }
  ~GalleryNodes() override {
    if (page_) page_->tearDown();
    if (list_) list_->tearDown();
    QCoreApplication::sendPostedEvents();
    for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) (*it)();
  }

  QString view() const { return view_; }
  QObject* page() const { return page_.get(); }
  QObject* list() const { return list_.get(); }
  QObject* services() const { return const_cast<NodeCardServices*>(&services_); }
  state::Container& container() { return container_; }
  // The profile's current group as the page shows it ("" before the page made one current).
  QString currentGroup() const { return page_ ? page_->currentGroupName() : QString(); }

  void buildPage() {
    page_ = std::make_unique<ProxiesPageModel>(
        ProxiesPageModel::Parts{.actions = *actions_, .favorites = favorites_, .load = load_});
    page_->setUp(screen_);
  }
  void buildList() {
    list_ = std::make_unique<GroupNodeListModel>(GroupNodeListModel::Parts{
        .actions = *actions_, .favorites = favorites_, .load = load_, .showSectionHeaders = true});
    list_->setUp(screen_);
  }
  void undo(std::function<void()> step) { undo_.push_back(std::move(step)); }

 private:
  std::unique_ptr<OwnParts> own_;
  QString view_;
  state::Container& container_;
  std::unique_ptr<NodesPageActions> actions_;
  std::unique_ptr<NodeCardActions> cardActions_;
  NodeFavoritesStore favoritesStore_;
  StoreFavoriteNames favorites_;
  SmartWeightsStore smart_;
  NodeCardServices services_;
  FixedLoadSources load_;
  QueuedFrames frames_;
  ui::ScreenContext screen_;
  std::unique_ptr<ProxiesPageModel> page_;
  std::unique_ptr<GroupNodeListModel> list_;
  std::vector<std::function<void()>> undo_;
};

GalleryNodes& nodesOf(ShotContext& c) { return *static_cast<GalleryNodes*>(c.model); }

void setMode(GalleryNodes& n, Mode mode) {
  state::Container& c = n.container();
  const ClashConfig before = c.read(vusk::holders::patchClashConfigProvider);
  ClashConfig next = before;
  next.mode = mode;
  setConfigField(c, &Config::patchClashConfig, next);
  n.undo([&c, before] { setConfigField(c, &Config::patchClashConfig, before); });
}

// Raw delays under the app's test URL for the first nodes of the first visible group.
void setDelays(GalleryNodes& n, const std::vector<std::optional<std::int64_t>>& values) {
  state::Container& c = n.container();
  const auto& groups = c.read(vusk::holders::currentGroupsStateProvider);
  if (groups.empty()) return;
  const std::string url = c.read(vusk::holders::appSettingProvider).testUrl;
  std::vector<Delay> batch;
  std::vector<Delay> back;
  std::size_t i = 0;
  for (const Proxy& p : groups.front().all) {
    if (!isTestableNode(p)) continue;
    if (i >= values.size()) break;
    batch.push_back({p.name, url, values[i++]});
    back.push_back({p.name, url, std::nullopt});
  }
  setDelayBatchInMap(c, batch);
  n.undo([&c, back] { setDelayBatchInMap(c, back); });
}

QCoro::Task<void> groupsShown(GalleryNodes& n) {
  auto shown = until([&n] { return !n.container().read(vusk::holders::groupsProvider).empty(); });
  co_await std::move(shown);
}

// Six nodes of six countries in one selector, on a container of the shot's own.
std::unique_ptr<GalleryNodes> chipsScreen(ShotContext& ctx) {
  auto own = std::make_unique<OwnParts>();
  Group g;
  g.name = QStringLiteral("Proxy").toStdString();
  for (const char* name : {"🇭🇰 Hong Kong 01", "🇯🇵 Tokyo 02", "🇺🇸 Los Angeles 03", "🇸🇬 Singapore 04",
                           "🇩🇪 Frankfurt 05", "🇰🇷 Seoul 06"})
    g.all.push_back(Proxy{name, "Shadowsocks", std::nullopt});
  g.now = g.all.front().name;
  setAppStateField(own->container, &AppState::groups, std::vector<Group>{g});
  return std::make_unique<GalleryNodes>(ctx, std::move(own), QStringLiteral("list"));
}

// Without a client of the gallery's own: the demo subscription's two groups on a container of
// the shot's own, the same on every run.
std::unique_ptr<GalleryNodes> demoScreen(ShotContext& ctx, const QString& view) {
  auto own = std::make_unique<OwnParts>();
  Group proxy;
  proxy.name = "Proxy";
  Group autoGroup;
  autoGroup.name = "Auto";
  autoGroup.type = GroupType::URLTest;
  proxy.all.push_back(Proxy{"Auto", "URLTest", std::nullopt});
  for (const char* name : {"Demo HK 01", "Demo JP 01", "Demo US 01"}) {
    proxy.all.push_back(Proxy{name, "Shadowsocks", std::nullopt});
    autoGroup.all.push_back(Proxy{name, "Shadowsocks", std::nullopt});
  }
  proxy.now = "Auto";
  autoGroup.now = "Demo HK 01";
  setAppStateField(own->container, &AppState::groups, std::vector<Group>{proxy, autoGroup});
  return std::make_unique<GalleryNodes>(ctx, std::move(own), view);
}

std::unique_ptr<QObject> nodesFactory(ShotContext& ctx, const QString& view) {
  if (ctx.state == QLatin1String("delay-chips")) {
    auto made = chipsScreen(ctx);
    // 250 -> 75 ms, 1200 -> 360 ms, 3000 -> 900 ms, a failure, a time-out, a test running.
    setDelays(*made, {250, 1200, 3000, -2, -1, 0});
    made->buildList();
    return made;
  }
  CompositionClient* client = ctx.fixture.ownClient();
  std::unique_ptr<GalleryNodes> made =
      client ? std::make_unique<GalleryNodes>(ctx, *client, view) : demoScreen(ctx, view);
  GalleryNodes& n = *made;
  if (ctx.state == QLatin1String("direct")) setMode(n, Mode::direct);
  if (ctx.state == QLatin1String("search-hit")) {
    setProxiesQuery(n.container(), "hk");
    n.undo([c = &n.container()] { setProxiesQuery(*c, std::string()); });
  }
  if (view == QLatin1String("page"))
    n.buildPage();
  else
    n.buildList();
  return made;
}

GalleryState connectedState(QString name,
                            std::function<QCoro::Task<void>(ShotContext&)> extra = nullptr) {
  return {.name = std::move(name),
          .needs = Needs::connected,
          .prepare = [extra](ShotContext& c) -> QCoro::Task<void> {
            co_await groupsShown(nodesOf(c));
            if (extra) {
              QCoro::Task<void> more = extra(c);
              co_await std::move(more);
            }
            auto settled = until([] { return false; }, 300);
            co_await std::move(settled);
          }};
}

}  // namespace

void registerNodesPages(GalleryRegistry& registry) {
  const QUrl scene(QStringLiteral("qrc:/Vusk/Gallery/qml/NodesScene.qml"));
  std::vector<GalleryState> states;
  states.push_back(connectedState(QStringLiteral("groups")));
  states.push_back(connectedState(QStringLiteral("search-hit")));
  states.push_back(connectedState(QStringLiteral("direct")));
  states.push_back(
      {.name = QStringLiteral("delay-chips"), .prepare = [](ShotContext&) -> QCoro::Task<void> {
         auto settled = until([] { return false; }, 300);
         co_await std::move(settled);
       }});
  registry.add({
      .id = QStringLiteral("nodes"),
      .url = scene,
      .factory = [](ShotContext& ctx) -> std::unique_ptr<QObject> {
        const bool list =
            ctx.state == QLatin1String("search-hit") || ctx.state == QLatin1String("delay-chips");
        return nodesFactory(ctx, list ? QStringLiteral("list") : QStringLiteral("page"));
      },
      .states = std::move(states),
      .modelProperty = QStringLiteral("screen"),
  });

  std::vector<GalleryState> picker;
  picker.push_back(
      connectedState(QStringLiteral("default"), [](ShotContext& c) -> QCoro::Task<void> {
        // The chip of the current group shows selected.
        auto current = until([&c] { return !nodesOf(c).currentGroup().isEmpty(); }, 3000);
        co_await std::move(current);
        QMetaObject::invokeMethod(c.root, "openGroupPicker");
        auto opened = until([] { return false; }, 400);
        co_await std::move(opened);
      }));
  registry.add({
      .id = QStringLiteral("group-picker"),
      .url = scene,
      .factory = [](ShotContext& ctx) { return nodesFactory(ctx, QStringLiteral("page")); },
      .states = std::move(picker),
      .modelProperty = QStringLiteral("screen"),
  });
}

}  // namespace vusk::gallery

#include "nodes.moc"
