// The home cards: the node selection card (both looks) while an import is expected, with no
// nodes, on a Smart group without a current node, and after a node was picked on the node
// selection page (which closed itself); the fastest-node panel with the quick actions before
// any test, while a test runs and with a faster node found. Each shot runs on a container of
// its own with demo groups and delays, and puts back the process-wide copy its writes reach.

#include <QObject>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/delay_tests.h"
#include "gallery_fixture.h"
#include "pages/all.h"
#include "pages/page_support.h"
#include "panel/account_holders.h"
#include "screens/home/cards/fastest_panel.h"
#include "screens/home/cards/home_card_actions.h"
#include "screens/home/cards/node_selection.h"
#include "screens/home/cards/quick_actions.h"
#include "screens/home/page/home_qml_types.h"
#include "screens/nodes/lists/favorite_names.h"
#include "screens/nodes/page/nodes_actions.h"
#include "screens/nodes/page/nodes_empty_view.h"
#include "screens/nodes/page/nodes_qml_types.h"
#include "state/app_holders.h"

namespace vusk::gallery {

namespace {

using namespace screens::home;

// Nothing is tested, switched or imported in a shot.
struct StillCardActions final : HomeCardActions {
  // None of the coroutine overrides suspends: each finishes as soon as it runs, and those with a
  // result report false, so a model awaiting one goes on at once as if nothing had been done.
  QCoro::Task<bool> ensureDataDirPrivate() override { co_return false; }
  QCoro::Task<bool> runBatchDelayTest(std::optional<std::string>, bool) override {
    co_return false;
  }
  void selectNodeInGroup(const std::string&, const std::string&, GroupType) override {}
  QCoro::Task<void> retryImportOrRefresh() override { co_return; }
  QCoro::Task<bool> importSubscription(QString, bool) override { co_return false; }
  // Models built on these actions get no latency service at all, not an idle one.
  AutoLatencyService* latency() override { return nullptr; }
  void activateAutoDelayService(state::Container&) override {}
  void openNodeSelectionPage() override {}
  void openProxyChainPage() override {}
};
struct StillListActions final : screens::nodes::NodesPageActions {
  void setCurrentGroupName(const std::string&) override {}
  QCoro::Task<bool> runBatchDelayTest(const std::string&) override { co_return false; }
  void changeOutboundMode(Mode) override {}
  QCoro::Task<void> retryImportOrRefresh() override { co_return; }
};

// After-frame work is dropped: the shots draw no later frame work.
struct NoFrames final : AfterFrameHook {
  // The callback is discarded unrun, unlike QueuedFrames of the home screen fixture, which calls
  // it on the spot.
  void afterNextFrame(std::function<void()>) override {}
};

// Leaving out `now` makes a group without a current node, which the smart-group state relies on.
// The members get no delay here; delays come separately through setRawDelays and are matched by
// node name.
Group group(std::string name, std::vector<std::string> members, GroupType type,
            std::optional<std::string> now = std::nullopt) {
  Group g;
  g.name = std::move(name);
  g.type = type;
  g.now = std::move(now);
  for (auto& m : members) g.all.push_back(Proxy{std::move(m), "Shadowsocks", std::nullopt});
  return g;
}

// The model behind one shot. A factory first fills the container through useProfile, setGroups and
// setRawDelays, then builds the card models its view needs; the others stay null. The properties
// are CONSTANT and have no change signal, so the models must exist before the scene binds to them,
// which is why the factories build them before returning.
class GalleryHomeCards : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString view READ view CONSTANT)
  Q_PROPERTY(QObject* panel READ panel CONSTANT)
  Q_PROPERTY(QObject* quick READ quick CONSTANT)
  Q_PROPERTY(QObject* card READ card CONSTANT)
  Q_PROPERTY(QObject* page READ page CONSTANT)

 public:
  GalleryHomeCards(ShotContext& ctx, QString view)
      : view_(std::move(view)) {
    useHomeQmlTypes();
    screens::nodes::useNodesQmlTypes();
    // The screen context keeps pointers into this object and to the shot's clock, so the clock
    // must outlive the models set up with it.
    screen_ = {.container = &own_.ownContainer, .clock = &ctx.clock, .afterFrame = &frames_};
  }
  // Tears the models down while the container, actions and frame hook they work with still exist.
  // The null test covers models this view never built, and the phase test skips one that is not
  // currently set up.
  ~GalleryHomeCards() override {
    for (ui::ScreenState* s :
         {static_cast<ui::ScreenState*>(panel_.get()), static_cast<ui::ScreenState*>(quick_.get()),
          static_cast<ui::ScreenState*>(card_.get()), static_cast<ui::ScreenState*>(page_.get())})
      if (s && s->phase() == ui::ScreenState::Phase::setUp) s->tearDown();
  }

  QString view() const { return view_; }
  QObject* panel() const { return panel_.get(); }
  QObject* quick() const { return quick_.get(); }
  QObject* card() const { return card_.get(); }
  QObject* page() const { return page_.get(); }
  state::Container& container() { return own_.ownContainer; }

  // Replaces the whole profile list with one current profile, so a second call drops the node
  // picks of the first unless the caller passes them in again, as pickOnPage does.
  void useProfile(TextMap<std::string> selected = {}) {
    updateAppConfig(container(), [&](const Config& c) {
      Config next = c;
      Profile p;
      p.id = "gallery";
      p.selectedMap = std::move(selected);
      next.profiles = {p};
      next.currentProfileId = "gallery";
      return next;
    });
  }
  void setGroups(std::vector<Group> groups) {
    setAppStateField(container(), &AppState::groups, std::move(groups));
  }
  // Raw delays under the app's test URL (the cards show 30 % of them).
  void setRawDelays(const std::vector<std::pair<std::string, std::optional<std::int64_t>>>& v) {
    // The URL is read from this container's own settings, so the stored delays carry the same test
    // URL the models find there.
    const std::string url = container().read(vusk::holders::appSettingProvider).testUrl;
    std::vector<Delay> batch;
    // With the 30 % display rule, a raw 700 shows as 210, 420 as 126 and 180 as 54. A node left
    // out of the list gets no entry, which is different from an entry without a value.
    for (const auto& [name, value] : v) batch.push_back({name, url, value});
    setDelayBatchInMap(container(), batch);
  }

  // Both models share one actions object and one screen context, so the panel and the quick
  // actions read the same groups and delays.
  void buildFastest() {
    panel_ = std::make_unique<FastestNodePanelModel>(actions_);
    panel_->setUp(screen_);
    quick_ = std::make_unique<HomeQuickActionsModel>(actions_, load_);
    quick_->setUp(screen_);
  }
  void buildCard() {
    card_ = std::make_unique<NodeSelectionCardModel>(actions_, load_);
    card_->setUp(screen_);
  }
  // The node selection page as the node card pushes it: the skin's group node list, or the
  // stock body (the nodes page).
  void buildPage(bool stockBody) {
    page_ = std::make_unique<NodeSelectionPageModel>(
        NodeSelectionPageModel::Parts{.actions = actions_,
                                      .listActions = listActions_,
                                      .favorites = favorites_,
                                      .load = load_,
                                      .stockBody = stockBody});
    page_->setUp(screen_);
  }
  // The node selection page over the same container; true once it asked to close.
  bool pickOnPage(const std::string& groupName, const std::string& node) {
    // The page is set up before the pick is stored, so the selection changes while the page is
    // live. Built afterwards, it would start with the pick already in place and see no change to
    // close on.
    page_ = std::make_unique<NodeSelectionPageModel>(NodeSelectionPageModel::Parts{
        .actions = actions_, .listActions = listActions_, .favorites = favorites_, .load = load_});
    page_->setUp(screen_);
    // What a tile's tap stores in the current profile.
    TextMap<std::string> picked = container().read(vusk::holders::selectedMapProvider);
    // Works on a copy of the current picks, so those of other groups survive useProfile, which
    // replaces the profile as a whole.
    picked[groupName] = node;
    useProfile(picked);
    // Read straight after the write, with no event loop turn between, so a close that came later
    // would not be counted.
    return page_->closed();
  }

 private:
  QString view_;
  // Members are destroyed in reverse order, so the container, actions, sources and frame hook
  // declared ahead of the models outlive them. Keep the models last.
  OwnContainer own_;
  StillCardActions actions_;
  StillListActions listActions_;
  screens::nodes::FixedFavoriteNames favorites_;
  screens::nodes::FixedLoadSources load_;
  NoFrames frames_;
  ui::ScreenContext screen_;
  std::unique_ptr<FastestNodePanelModel> panel_;
  std::unique_ptr<HomeQuickActionsModel> quick_;
  std::unique_ptr<NodeSelectionCardModel> card_;
  std::unique_ptr<NodeSelectionPageModel> page_;
};

std::unique_ptr<QObject> nodeCardFactory(ShotContext& ctx) {
  auto made = std::make_unique<GalleryHomeCards>(ctx, QStringLiteral("node"));
  GalleryHomeCards& g = *made;
  // The loading state is the one branch that sets no profile: it has a subscription but nothing
  // imported from it.
  if (ctx.state == QLatin1String("loading")) {
    // Signed in with a subscription to import, before any import ended.
    DomainSubscription sub;
    // Nothing is fetched from this address, since the card's import action returns false without a
    // request.
    sub.subscribeUrl = "http://127.0.0.1/api/v1/client/subscribe?token=demo";
    g.container().holder(board::domainSubscriptionProvider).set(sub);
  } else if (ctx.state == QLatin1String("empty")) {
    // A profile without groups is what separates this state from loading.
    g.useProfile();
  } else if (ctx.state == QLatin1String("smart-group")) {
    g.useProfile();
    g.setGroups({group("Smart", {"Demo HK 01", "Demo JP 01"}, GroupType::Smart)});
    // Demo JP 01 gets no delay on purpose of contrast: one member is measured and the other has no
    // entry.
    g.setRawDelays({{"Demo HK 01", 420}});
  } else {
    // The picked state has no branch of its own and lands here, starting with the HK node as the
    // group's current one.
    g.useProfile();
    g.setGroups({group("Proxy", {"[ss] Demo HK 01", "Demo JP 01", "Demo US 01"},
                       GroupType::Selector, "[ss] Demo HK 01")});
    g.setRawDelays({{"[ss] Demo HK 01", 700}, {"Demo JP 01", 180}, {"Demo US 01", 1400}});
  }
  g.buildCard();
  // The card is already set up, so it lives through the pick as it would beneath the page.
  // Afterwards the profile's map names Demo JP 01 while the group's `now` still holds the HK node,
  // because the pick writes just the profile.
  if (ctx.state == QLatin1String("picked")) g.pickOnPage("Proxy", "Demo JP 01");
  return made;
}

std::unique_ptr<QObject> nodePageFactory(ShotContext& ctx) {
  auto made = std::make_unique<GalleryHomeCards>(ctx, QStringLiteral("page"));
  GalleryHomeCards& g = *made;
  TextMap<std::string> selected;
  // Matches the `now` of the Proxy group below, so the stored pick and the group's current node
  // agree.
  selected["Proxy"] = "Demo JP 01";
  g.useProfile(selected);
  // Auto appears twice, as a member of Proxy and as a group with its own current node, so the list
  // has a nested group to show.
  g.setGroups({group("Proxy", {"Auto", "Demo HK 01", "Demo JP 01", "Demo US 01"},
                     GroupType::Selector, "Demo JP 01"),
               group("Auto", {"Demo HK 01", "Demo JP 01", "Demo US 01"}, GroupType::URLTest,
                     "Demo HK 01")});
  g.setRawDelays({{"Demo HK 01", 420}, {"Demo JP 01", 180}, {"Demo US 01", -1}});
  // Both states share the data above and differ in the body alone; a name other than nodes-page
  // gives the group list.
  g.buildPage(ctx.state == QLatin1String("nodes-page"));
  return made;
}

std::unique_ptr<QObject> fastestFactory(ShotContext& ctx) {
  auto made = std::make_unique<GalleryHomeCards>(ctx, QStringLiteral("fastest"));
  GalleryHomeCards& g = *made;
  TextMap<std::string> selected;
  selected["Proxy"] = "[ss] Demo HK 01";
  g.useProfile(selected);
  g.setGroups({group("Proxy", {"[ss] Demo HK 01", "Demo JP 01", "Demo US 01", "Demo SG 01"},
                     GroupType::Selector, "[ss] Demo HK 01")});
  // The idle state matches neither branch and so has no delays. Testing is a frozen picture made
  // of stored values, with no test running. In faster-found, Demo JP 01 at 180 beats the current
  // node's 700, or 54 against 210 as displayed.
  if (ctx.state == QLatin1String("testing"))
    g.setRawDelays(
        {{"[ss] Demo HK 01", 700}, {"Demo JP 01", 0}, {"Demo US 01", 0}, {"Demo SG 01", 1200}});
  else if (ctx.state == QLatin1String("faster-found"))
    g.setRawDelays(
        {{"[ss] Demo HK 01", 700}, {"Demo JP 01", 180}, {"Demo US 01", -1}, {"Demo SG 01", 1200}});
  // Built after the data is written, so the models find the finished state when they are set up.
  g.buildFastest();
  return made;
}

}  // namespace

// The three pages share one scene, and their factories pass different view names: node, page and
// fastest. State names are compared as plain text in the factories, so a renamed or misspelt one
// falls through to the default branch without an error.
void registerHomeCardsPages(GalleryRegistry& registry) {
  const QUrl scene(QStringLiteral("qrc:/Vusk/Gallery/qml/HomeCardsScene.qml"));
  std::vector<GalleryState> cardStates;
  for (const char* s : {"loading", "empty", "smart-group", "picked"})
    cardStates.push_back(plainState(QString::fromLatin1(s)));
  // The state list is moved into the entry, so it is empty of use after this call.
  registry.add({
      .id = QStringLiteral("node-selection"),
      .url = scene,
      .factory = nodeCardFactory,
      .states = std::move(cardStates),
      .modelProperty = QStringLiteral("screen"),
  });
  registry.add({
      .id = QStringLiteral("node-selection-page"),
      .url = scene,
      .factory = nodePageFactory,
      .states = {plainState(QStringLiteral("group-list")),
                 plainState(QStringLiteral("nodes-page"))},
      .modelProperty = QStringLiteral("screen"),
  });
  std::vector<GalleryState> panelStates;
  for (const char* s : {"idle", "testing", "faster-found"})
    panelStates.push_back(plainState(QString::fromLatin1(s)));
  registry.add({
      .id = QStringLiteral("fastest-panel"),
      .url = scene,
      .factory = fastestFactory,
      .states = std::move(panelStates),
      .modelProperty = QStringLiteral("screen"),
  });
}

}  // namespace vusk::gallery

#include "home_cards.moc"
