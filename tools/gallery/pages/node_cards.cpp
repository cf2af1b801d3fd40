// The node cards and tiles over the stand-in core's groups: a selector whose nodes carry delay
// results of every colour (fast, slow, very slow, failed, timed out, running, never tested),
// a favourite and the selected node; the Smart group with the ranks the core sent; and the
// auto-select group's pinned node. The core runs in process with its own configuration; the
// cards' taps go nowhere.

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QVariantList>
#include <chrono>
#include <fstream>
#include <memory>

#include <qcoro/qcorotimer.h>

#include "core/controller_client.h"
#include "core/delay_tests.h"
#include "core/node_switch.h"
#include "core/proxy_groups.h"
#include "foundation/clock.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "pages/all.h"
#include "screens/nodes/cards/node_card_services.h"
#include "screens/nodes/page/nodes_qml_types.h"
#include "state/app_holders.h"
#include "subscription/node_favorites_store.h"
#include "support/free_port.h"
#include "testbed/core/testbed_core.h"

namespace vusk::gallery {

namespace {

// Goes both into the core's configuration and into the client's options; the two must be equal for
// the client's requests to be accepted.
constexpr const char* kSecret = "gallery-node-cards-secret";
// These names are keys as well as labels: the configuration, the selected-node map, the ranking
// request and sections() all find a group by its exact name, emoji included.
const char* const kProxy = "🚀 Proxy";
const char* const kAuto = "♻️ Auto";
const char* const kSmart = "Smart 🧠";

// Only "ss" nodes get a cipher; a "trojan" node goes without. All of them point at the local
// machine.
nlohmann::json node(const std::string& name, const std::string& type, int port) {
  nlohmann::json n = {
      {"name", name}, {"type", type}, {"server", "127.0.0.1"}, {"port", port}, {"password", "p"}};
  if (type == "ss") n["cipher"] = "aes-128-gcm";
  return n;
}

// Nodes and the raw delays stored for them (none: never tested).
struct NodeSample {
  const char* name;
  const char* type;
  // Zero and the negative numbers are stored results like any other; only the empty optional
  // stands for no result.
  std::optional<std::int64_t> delay;
};
const NodeSample kNodes[] = {
    {"🇭🇰 Hong Kong 01", "ss", 250}, {"🇯🇵 Tokyo 02", "trojan", 1200},
    {"🇺🇸 US West 03", "ss", 2200},  {"🇸🇬 Singapore 04", "trojan", 3000},
    {"Node / #5", "ss", -2},        {"Node 6", "ss", -1},
    {"Node 7", "trojan", 0},        {"Node 8", "ss", std::nullopt},
};

// Taps and traces end here without effect, and ensureDataDirPrivate answers false.
struct NoActions final : screens::nodes::NodeCardActions {
  void selectNodeInGroup(const std::string&, const std::string&, GroupType) override {}
  QCoro::Task<bool> ensureDataDirPrivate() override { co_return false; }
  QCoro::Task<void> traceDelayTap(Proxy, std::optional<std::string>) override { co_return; }
};

class NodeCardsGallery : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* services READ services CONSTANT)
  Q_PROPERTY(QVariantList cardSections READ cardSections NOTIFY sectionsChanged)
  Q_PROPERTY(QVariantList tileSections READ tileSections NOTIFY sectionsChanged)
 public:
  // Builds the chain in order of need: configuration file, core, client, then the stores and the
  // services over them. The container gets its groups and delays later, in prepare().
  explicit NodeCardsGallery(Clock& clock) {
    // Controller port 0 leaves the choice to the system, so the real port is known only after the
    // start and is read back from the core below.
    nlohmann::json cfg = {{"mixed-port", vusk::test::freePort()},
                          {"mode", "rule"},
                          {"external-controller", "127.0.0.1:0"},
                          {"secret", kSecret}};
    cfg["proxies"] = nlohmann::json::array();
    std::vector<std::string> all;
    int port = 20000;
    // Nodes take consecutive ports from 20000, so the eight samples end at 20007. Their names are
    // collected in the same order for the groups.
    for (const auto& n : kNodes) {
      cfg["proxies"].push_back(node(n.name, n.type, port++));
      all.push_back(n.name);
    }
    // The selector lists the auto group first, then the eight nodes, then DIRECT: ten entries. The
    // order matters to the compact tiles, which stop after the first few.
    std::vector<std::string> selector = {kAuto};
    selector.insert(selector.end(), all.begin(), all.end());
    selector.push_back("DIRECT");
    cfg["proxy-groups"] = nlohmann::json::array(
        {{{"name", kProxy}, {"type", "select"}, {"proxies", selector}},
         {{"name", kAuto}, {"type", "url-test"}, {"proxies", {all[0], all[1], all[2]}}},
         {{"name", kSmart}, {"type", "smart"}, {"proxies", {all[0], all[1], all[2], all[3]}}}});
    cfg["rules"] = nlohmann::json::array({"MATCH," + std::string(kProxy)});
    const std::filesystem::path home = dir_.path().toStdString();
    {
      // The inner block closes the stream, and so flushes the file, before the core is given its
      // path.
      std::ofstream out(home / "config.json");
      out << cfg.dump();
    }
    testbed::CoreOptions o;
    o.home = home;
    o.configFile = home / "config.json";
    o.ephemeralMixedPort = true;
    core_ = std::make_unique<testbed::TestbedCore>(o);
    // If the core does not start, client_ stays null and the rest is still built; source() then
    // hands out null.
    if (core_->start()) {
      ControllerClientOptions co;
      co.port = core_->controllerPort();
      co.secret = QString::fromLatin1(kSecret);
      client_ = std::make_unique<ControllerClient>(systemClock(), std::move(co));
    }
    // The preferences live in the temporary directory, so the shots neither read nor change the
    // user's own.
    prefs_ = std::make_unique<PreferencesStore>(SharedPreferences::load(home / "prefs.json"));
    favorites_ = std::make_unique<NodeFavoritesStore>(*prefs_);
    // The ranking cache runs on the gallery's clock, while the client above uses the system clock.
    smart_ = std::make_unique<SmartRankingCache>(clock, source());
    services_ = std::make_unique<screens::nodes::NodeCardServices>(container_, actions_, *smart_,
                                                                   *favorites_);
  }
  ~NodeCardsGallery() override {
    // Takes things down in reverse: first the services, then the ranking cache whose source points
    // at client_, then the client, and the core last, once nothing here talks to it.
    services_.reset();
    smart_.reset();
    client_.reset();
    if (core_) core_->stop();
  }

  QObject* services() const { return services_.get(); }

  // The groups from the core, the delays, the choices, a favourite and the Smart ranks.
  QCoro::Task<void> prepare() {
    QCoro::Task<std::vector<Group>> fetching = fetchProxyGroups(source());
    std::vector<Group> groups = co_await std::move(fetching);
    setProxyGroupsState(container_, std::move(groups));
    // Delays are stored per test URL, so they go in under the URL the settings name; under another
    // one they would not count as results for it.
    const std::string url = container_.read(holders::appSettingProvider).testUrl;
    std::vector<Delay> delays;
    for (const auto& n : kNodes) delays.push_back(Delay{n.name, url, n.delay});
    setDelayBatchInMap(container_, delays);
    // Replaces the profile list with a single current profile. Its map selects "🇯🇵 Tokyo 02" in
    // the selector and pins "🇺🇸 US West 03" in the auto group.
    updateAppConfig(container_, [](const Config& c) {
      Config next = c;
      Profile p;
      p.id = "gallery";
      p.selectedMap = {{kProxy, kNodes[1].name}, {kAuto, kNodes[2].name}};
      next.profiles = {p};
      next.currentProfileId = p.id;
      return next;
    });
    // The key must equal the profile id set above. The map is written directly, so the listeners
    // have to be told by hand.
    favorites_->favorites["gallery"] = {kNodes[0].name};
    favorites_->notifyListeners();
    smart_->requestRanking(kSmart);
    // Polls every 10 ms, at most 300 times, so about 3 s, and stops as soon as the ranks are in.
    // Without them it goes on, and the shot is still made.
    for (int i = 0; i < 300 && !smart_->rankings().count(kSmart); ++i)
      co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    // Both section lists are computed on reading, so this signal is what makes QML fetch them
    // again, now with the groups in place.
    emit sectionsChanged();
    // The cards' own after-frame requests are answered from the kept list.
    for (int i = 0; i < 5; ++i) co_await QCoro::sleepFor(std::chrono::milliseconds(10));
  }

  QVariantList cardSections() { return sections({{kProxy, false}, {kSmart, false}}, false); }
  QVariantList tileSections() {
    // The selector is the one compact section, and only among the tiles.
    return sections({{kAuto, false}, {kSmart, false}, {kProxy, true}}, true);
  }

 signals:
  void sectionsChanged();

 private:
  ControllerSource source() {
    // client_ is read at each call, not when the source is made, so a source always gives the
    // present client, or null. It captures this object and must not outlive it.
    return [this]() -> ControllerClient* { return client_.get(); };
  }
  // Each pair holds a group's name and whether it is shown compact; the result keeps the order of
  // the pairs.
  QVariantList sections(const std::vector<std::pair<const char*, bool>>& which, bool tiles) {
    QVariantList out;
    const auto& groups = container_.read(holders::groupsProvider);
    for (const auto& [name, compact] : which) {
      const Group* g = nullptr;
      for (const auto& candidate : groups)
        if (candidate.name == name) g = &candidate;
      // A group the container does not hold is left out, so the lists are empty until prepare()
      // has stored the groups.
      if (!g) continue;
      QVariantList nodes;
      int shown = 0;
      for (const auto& p : g->all) {
        // The compact tiles show a few of the selector's nodes, the rest all of them.
        if (tiles && compact && ++shown > 4) break;
        nodes.push_back(QVariantMap{{"name", QString::fromStdString(p.name)},
                                    {"type", QString::fromStdString(p.type)}});
      }
      out.push_back(QVariantMap{{"group", QString::fromStdString(g->name)},
                                {"type", QString::fromUtf8(enumName(g->type).data(),
                                                           qsizetype(enumName(g->type).size()))},
                                {"compact", compact},
                                {"nodes", nodes}});
    }
    return out;
  }

  // Declared first and so destroyed last: the directory is removed only after the core and the
  // stores that use files in it are gone.
  QTemporaryDir dir_;
  std::unique_ptr<testbed::TestbedCore> core_;
  std::unique_ptr<ControllerClient> client_;
  state::Container container_;
  NoActions actions_;
  std::unique_ptr<PreferencesStore> prefs_;
  std::unique_ptr<NodeFavoritesStore> favorites_;
  std::unique_ptr<SmartRankingCache> smart_;
  std::unique_ptr<screens::nodes::NodeCardServices> services_;
};

// Both looks run the same preparation; the name serves twice, as the state's name and as the
// "look" value the scene starts with.
GalleryState lookState(const char* name) {
  return {.name = QString::fromLatin1(name),
          .prepare = [](ShotContext& c) -> QCoro::Task<void> {
            QCoro::Task<void> preparing = static_cast<NodeCardsGallery*>(c.model)->prepare();
            co_await std::move(preparing);
          },
          .initial = {{"look", QString::fromLatin1(name)}}};
}

}  // namespace

// The QML types are registered before the page that relies on them is added.
void registerNodeCardPages(GalleryRegistry& registry) {
  screens::nodes::useNodesQmlTypes();
  registry.add({
      .id = QStringLiteral("node-cards"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Gallery/qml/NodeCardsScene.qml")),
      .factory = [](ShotContext& c) -> std::unique_ptr<QObject> {
        return std::make_unique<NodeCardsGallery>(c.clock);
      },
      .states = {lookState("cards"), lookState("tiles")},
  });
}

}  // namespace vusk::gallery

#include "node_cards.moc"
