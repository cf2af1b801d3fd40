// The node cards' view-model and rules: delay texts and colours on the shown (30 %) value, the
// chip-less built-in policies, taps through the controller's node switch, the pin and check
// marks, favourites and their sheet, the delay tap's privacy check, descriptions and flags, and
// the Smart weights fetched at most once a minute from the stand-in core.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/node_switch.h"
#include "node_cards_fixture.h"
#include "screens/nodes/cards/node_card_model.h"
#include "screens/nodes/cards/node_card_rules.h"
#include "support/dialog_recorder.h"
#include "support/log_capture.h"
#include "support/test_language.h"

namespace vusk::screens::nodes {
namespace {

using namespace std::chrono_literals;
using cards::group;
using cards::NodeCardsFixture;

// Builds a model the way a QML card does, property by property. The model keeps using the services
// it is given, so they have to outlive it.
std::unique_ptr<NodeCardModel> card(NodeCardServices& services, const std::string& groupName,
                                    const std::string& groupType, const std::string& node,
                                    const std::string& type = "Shadowsocks") {
  auto m = std::make_unique<NodeCardModel>();
  m->setServices(&services);
  m->setGroupName(QString::fromStdString(groupName));
  m->setGroupType(QString::fromStdString(groupType));
  m->setNodeName(QString::fromStdString(node));
  m->setNodeType(QString::fromStdString(type));
  return m;
}

// Keeps each toast and returns true, telling the caller that the toast was taken.
struct RecordingToasts final : ToastHost {
  std::vector<ToastRequest> shown;
  bool showToastOnHost(const ToastRequest& r) override {
    shown.push_back(r);
    return true;
  }
};

// Lets queued calls and the stand-in's answers through for a moment.
void drain(int ms = 60) {
  // The condition never holds, so this spins the event loop for the full time. It is meant for
  // checks that something did not happen; for things that should happen the tests wait on a real
  // condition.
  vusk::test::spinUntil([] { return false; }, ms);
}

// Labels take the already scaled value. Only -2 reads "failed"; 0 and the other negatives tried
// here read "timeout". The default unit brings its own leading space, which is why passing "ms"
// gives "1ms".
TEST(NodeCardRules, DelayLabels) {
  vusk::test::useTestLanguage("en");
  EXPECT_EQ(delayLabel(360), QStringLiteral("360 ms"));
  EXPECT_EQ(delayLabel(1, QStringLiteral("ms")), QStringLiteral("1ms"));
  EXPECT_EQ(delayLabel(-2), QStringLiteral("failed"));
  EXPECT_EQ(delayLabel(-1), QStringLiteral("timeout"));
  EXPECT_EQ(delayLabel(-7), QStringLiteral("timeout"));
  EXPECT_EQ(delayLabel(0), QStringLiteral("timeout"));
  vusk::test::resetTestLanguage();
}

// The two scales differ on purpose of the rows below: the chip turns to warning at 300 and to
// danger at 800, while the card stays green up to 599 and is amber from 600 on. At 800 the chip is
// therefore danger and the card still amber; red on the card is left to the negative results.
TEST(NodeCardRules, ChipTonesAndCardColoursUseTheirOwnThresholds) {
  using T = DelayTone;
  const QColor red(0xF4, 0x43, 0x36), green(0x4C, 0xAF, 0x50), amber(0xC5, 0x7F, 0x0A);
  struct Case {
    std::int64_t shown;
    DelayTone chip;
    QColor card;
  };
  const std::vector<Case> cases = {
      {1, T::accent, green},    {299, T::accent, green},  {300, T::warning, green},
      {599, T::warning, green}, {600, T::warning, amber}, {799, T::warning, amber},
      {800, T::danger, amber},  {-1, T::danger, red},     {-2, T::danger, red},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(delayChipTone(c.shown), c.chip);
    EXPECT_EQ(cardDelayColor(c.shown), c.card);
  }
  // No result and a running test are both neutral, so 0 must not fall into the fast band below
  // 300.
  EXPECT_EQ(delayChipTone(std::nullopt), T::secondary);
  EXPECT_EQ(delayChipTone(0), T::secondary);
}

// Covers the small pure rules the cards share. Type names are matched without regard to case, so
// "urltest" counts as a group. "Out" shows that the type Direct alone hides the delay, whatever
// the node is called.
TEST(NodeCardRules, GroupNodesFavouritesRanksAndAccents) {
  EXPECT_TRUE(isGroupNode(Proxy{"x", "urltest", {}}));
  EXPECT_TRUE(isGroupNode(Proxy{"x", "LoadBalance", {}}));
  EXPECT_FALSE(isGroupNode(Proxy{"x", "Shadowsocks", {}}));
  EXPECT_FALSE(showsDelay(Proxy{"DIRECT", "Direct", {}}));
  EXPECT_FALSE(showsDelay(Proxy{"Out", "Direct", {}}));
  EXPECT_FALSE(showsDelay(Proxy{"reject", "Reject", {}}));
  EXPECT_TRUE(showsDelay(Proxy{"HK", "Selector", {}}));

  const FavoritesMap favs{{"p1", {"A"}}};
  EXPECT_TRUE(isFavoriteNode(favs, std::string("p1"), "A"));
  EXPECT_FALSE(isFavoriteNode(favs, std::string("p1"), "B"));
  EXPECT_FALSE(isFavoriteNode(favs, std::string("p2"), "A"));
  // Without a current profile no node is a favourite, even if some profile has it in its set.
  EXPECT_FALSE(isFavoriteNode(favs, std::nullopt, "A"));

  // Weights are rounded to whole numbers for display: 12.5 becomes 13 and 3 stays 3. Without a
  // rank the given type text is returned unchanged.
  EXPECT_EQ(smartRankText(SmartRank{2, 12.5}, QStringLiteral("SS")), QStringLiteral("#2 · 13"));
  EXPECT_EQ(smartRankText(SmartRank{1, 3}, QStringLiteral("SS")), QStringLiteral("#1 · 3"));
  EXPECT_EQ(smartRankText(std::nullopt, QStringLiteral("ss")), QStringLiteral("ss"));
  const Proxy ss{"n", "Shadowsocks", {}};
  EXPECT_EQ(tileDescription(true, std::nullopt, false, {}, ss), QStringLiteral("SHADOWSOCKS"));
  EXPECT_EQ(tileDescription(false, std::nullopt, true, {}, Proxy{"G", "Selector", {}}),
            QStringLiteral("SELECTOR"));
  EXPECT_EQ(tileDescription(false, std::nullopt, true, QStringLiteral("Selector(HK)"),
                            Proxy{"G", "Selector", {}}),
            QStringLiteral("Selector(HK)"));

  // The accent has a light and a dark variant for this one base colour; the other colour tried
  // comes back as it was.
  EXPECT_EQ(descriptionAccent(QColor(0x7C, 0x6C, 0xF0), true), QColor(0xB3, 0xA8, 0xFF));
  EXPECT_EQ(descriptionAccent(QColor(0x7C, 0x6C, 0xF0), false), QColor(0x5B, 0x4B, 0xD6));
  EXPECT_EQ(descriptionAccent(QColor(0x11, 0x22, 0x33), true), QColor(0x11, 0x22, 0x33));
}

// The row whose name is a number is dropped, so three entries give two. Ranks count the kept rows
// from 1: B is third in the body but gets rank 2. An unknown node or group has no rank, and a
// `weights` value that is no list gives no rows.
TEST(NodeCardRules, SmartWeightsOfTheCoresBody) {
  const auto rows = parseSmartWeights(QJsonDocument::fromJson(
      R"({"weights": [{"Name": "A", "Weight": 3}, {"Name": 5, "Weight": 1}, {"Name": "B", "Weight": 1.5}]})"));
  ASSERT_EQ(rows.size(), 2u);
  const std::map<std::string, std::vector<SmartNodeWeight>> ranking{{"S", rows}};
  EXPECT_EQ(smartWeightOf(ranking, "S", "A"), (SmartRank{1, 3.0}));
  EXPECT_EQ(smartWeightOf(ranking, "S", "B"), (SmartRank{2, 1.5}));
  EXPECT_FALSE(smartWeightOf(ranking, "S", "C"));
  EXPECT_FALSE(smartWeightOf(ranking, "T", "A"));
  EXPECT_TRUE(parseSmartWeights(QJsonDocument::fromJson(R"({"weights": "x"})")).empty());
}

// Fixes the language around each test, since labels and tooltips are compared as English text.
class NodeCards : public NodeCardsFixture {
 protected:
  void SetUp() override {
    NodeCardsFixture::SetUp();
    vusk::test::useTestLanguage("en");
  }
  void TearDown() override {
    vusk::test::resetTestLanguage();
    NodeCardsFixture::TearDown();
  }
};

// One model is kept through all the cases, so each new stored delay has to reach it through the
// container. Positive values are scaled to 30 % first and then judged: 2200 becomes 660, which is
// amber on the card and a warning on the chip. The 3 scales to 0.9 and shows as 1 ms, not 0. The
// negative codes are not scaled.
TEST_F(NodeCards, ShownDelayTextsAndColours) {
  setGroups({group("Proxy", GroupType::Selector, {{"HK", "Shadowsocks"}, {"DIRECT", "Direct"}})});
  auto m = card(*services, "Proxy", "Selector", "HK");
  EXPECT_EQ(m->delayState(), QStringLiteral("none"));
  EXPECT_EQ(m->chipTone(), QStringLiteral("secondary"));
  struct Case {
    std::int64_t stored;
    const char* text;
    const char* chip;
    QColor card;
  };
  const std::vector<Case> cases = {
      {1200, "360 ms", "warning", QColor(0x4C, 0xAF, 0x50)},
      {2200, "660 ms", "warning", QColor(0xC5, 0x7F, 0x0A)},
      {250, "75 ms", "accent", QColor(0x4C, 0xAF, 0x50)},
      {3, "1 ms", "accent", QColor(0x4C, 0xAF, 0x50)},
      {-2, "failed", "danger", QColor(0xF4, 0x43, 0x36)},
      {-1, "timeout", "danger", QColor(0xF4, 0x43, 0x36)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    setRawDelay("HK", c.stored);
    EXPECT_EQ(m->delayState(), QStringLiteral("value"));
    EXPECT_EQ(m->delayText(), QString::fromUtf8(c.text));
    EXPECT_EQ(m->chipTone(), QLatin1String(c.chip));
    EXPECT_EQ(m->cardDelayColor(), c.card);
  }
  setRawDelay("HK", 0);
  EXPECT_EQ(m->delayState(), QStringLiteral("running"));
  EXPECT_EQ(m->chipTone(), QStringLiteral("secondary"));

  auto direct = card(*services, "Proxy", "Selector", "DIRECT", "Direct");
  EXPECT_FALSE(direct->showsDelay());
  // The delay is really stored for DIRECT, yet the model reports none and a tap on it never
  // reaches the recorder.
  setRawDelay("DIRECT", 120);
  EXPECT_EQ(direct->delayState(), QStringLiteral("none")) << "no chip reads a delay for it";
  direct->testDelay();
  drain(20);
  EXPECT_TRUE(actions.delayTaps.empty());
}

// The card stands for Auto, which has no delay of its own here. Its current node HK is looked up
// instead, so a stored 1000 for HK shows as 300 ms, and the description names the resolved node in
// brackets.
TEST_F(NodeCards, DelayOfAGroupNodeIsItsResolvedNodes) {
  setGroups({group("Proxy", GroupType::Selector, {{"Auto", "URLTest"}}),
             group("Auto", GroupType::URLTest, {{"HK", "Shadowsocks"}}, "HK")});
  auto m = card(*services, "Proxy", "Selector", "Auto", "URLTest");
  setRawDelay("HK", 1000);
  EXPECT_EQ(m->delayText(), QStringLiteral("300 ms"));
  EXPECT_EQ(m->descRow(), QStringLiteral("URLTest(HK)"));
  EXPECT_EQ(m->description(), QStringLiteral("URLTest(HK)"));
  EXPECT_TRUE(m->groupNode());
}

// Uses the real switcher behind the card actions instead of the recorder, so the refusals are the
// switch's own and not an assumption of the test.
TEST_F(NodeCards, TapsGoToTheNodeSwitchWhichRefusesSmartGroups) {
  // The cards hand every tap to the controller's switch; a Smart group's tap toasts there and
  // sends nothing to the core.
  startCore(vusk::test::standInConfig());
  RecordingToasts toasts;
  setToastHost(&toasts);
  std::vector<std::pair<std::string, std::string>> remembered;
  NodeSwitchHooks hooks;
  // Records what would be saved as the group's choice; a refused tap must leave this list empty.
  hooks.rememberSelectedProxy = [&](const std::string& g, const std::string& n) {
    remembered.emplace_back(g, n);
  };
  hooks.currentGroups = [this] { return container.read(vusk::holders::groupsProvider); };
  hooks.updateGroups = []() -> QCoro::Task<void> { co_return; };
  NodeSwitcher switcher(clock, source(), hooks);
  struct Forward final : NodeCardActions {
    NodeSwitcher& sw;
    explicit Forward(NodeSwitcher& s) : sw(s) {}
    void selectNodeInGroup(const std::string& g, const std::string& n, GroupType t) override {
      sw.selectNodeInGroup(g, n, t);
    }
    QCoro::Task<bool> ensureDataDirPrivate() override { co_return true; }
    QCoro::Task<void> traceDelayTap(Proxy, std::optional<std::string>) override { co_return; }
  } forward(switcher);
  // A second set of services over the same container and stores, differing only in where the taps
  // go.
  NodeCardServices switching(container, forward, *smart, *favorites);
  setGroups({group("Smart 🧠", GroupType::Smart, {{"node-a", "Shadowsocks"}}),
             group("Balance", GroupType::LoadBalance, {{"node-a", "Shadowsocks"}}),
             group("Proxy", GroupType::Selector, {{"node-a", "Shadowsocks"}})});

  // The temporary card is gone at the end of the line, so the checks that follow see only what the
  // tap did at once, without the event loop having run.
  card(switching, "Smart 🧠", "Smart", "node-a")->tap();
  ASSERT_EQ(toasts.shown.size(), 1u);
  EXPECT_EQ(toasts.shown[0].text, smartCannotPinText());
  EXPECT_TRUE(remembered.empty());
  EXPECT_FALSE(switcher.hasScheduledSwitch("Smart 🧠"));

  // A LoadBalance group is refused too, but with a different text from the Smart one.
  card(switching, "Balance", "LoadBalance", "node-a")->tap();
  ASSERT_EQ(toasts.shown.size(), 2u);
  EXPECT_EQ(toasts.shown[1].text, notSelectableText());

  // For a selector the choice is remembered at once while the switch itself is only scheduled. The
  // virtual clock does not move, so it is still pending when checked.
  card(switching, "Proxy", "Selector", "node-a")->tap();
  EXPECT_EQ(toasts.shown.size(), 2u);
  ASSERT_EQ(remembered.size(), 1u);
  EXPECT_EQ(remembered[0].first, "Proxy");
  EXPECT_EQ(remembered[0].second, "node-a");
  EXPECT_TRUE(switcher.hasScheduledSwitch("Proxy"));
  // The host is a local object, so it is unregistered before it goes out of scope.
  setToastHost(nullptr);
}

// Separates the two marks. In an auto-select group the check mark follows the core's current node
// and the pin follows the saved choice; in a selector a saved choice decides the check mark and
// there is no pin.
TEST_F(NodeCards, SelectionAndPinFollowTheHolders) {
  setGroups({group("Auto", GroupType::URLTest, {{"A", "ss"}, {"B", "ss"}}, "A"),
             group("Sel", GroupType::Selector, {{"A", "ss"}, {"B", "ss"}}, "A")});
  useProfile("p1", {{"Auto", "B"}});
  auto autoA = card(*services, "Auto", "URLTest", "A");
  auto autoB = card(*services, "Auto", "URLTest", "B");
  auto selB = card(*services, "Sel", "Selector", "B");
  EXPECT_TRUE(autoA->selected()) << "the core's current node of an auto-select group";
  EXPECT_FALSE(autoA->pinned());
  EXPECT_FALSE(autoB->selected());
  EXPECT_TRUE(autoB->pinned()) << "the saved choice is pinned";
  EXPECT_FALSE(selB->selected());
  int rebuilt = 0;
  QObject::connect(selB.get(), &NodeCardModel::changed, [&] { ++rebuilt; });
  // The stored group Sel still has A as its current node, so B becomes selected purely through the
  // saved choice. The existing card has to notice this and signal a change, which the counter
  // confirms.
  useProfile("p1", {{"Auto", "B"}, {"Sel", "B"}});
  EXPECT_TRUE(selB->selected());
  EXPECT_FALSE(selB->pinned()) << "a selector shows no pin";
  EXPECT_GT(rebuilt, 0);
  EXPECT_EQ(selB->identity(), QStringLiteral("Sel.B"));
}

// Runs one card through adding, dismissing, removing and adding again, by the star and by the
// sheet. Changes are waited for rather than read directly, since the toggle finishes through the
// event loop.
TEST_F(NodeCards, FavouritesToggleThroughTheStarAndTheSheet) {
  setGroups({group("Proxy", GroupType::Selector, {{"HK", "ss"}})});
  auto m = card(*services, "Proxy", "Selector", "HK");
  // Without a profile the star does nothing.
  m->toggleFavorite();
  drain(20);
  EXPECT_FALSE(m->favorite());
  EXPECT_TRUE(favorites->favorites.empty());

  useProfile("p1");
  m->toggleFavorite();
  ASSERT_TRUE(vusk::test::spinUntil([&] { return m->favorite(); }, 2000));
  EXPECT_EQ(favorites->favorites.at("p1"), std::set<std::string>{"HK"});
  EXPECT_EQ(m->favoriteTooltip(), QStringLiteral("Remove from favorites"));

  // Answers are used in order: the first sheet is dismissed, the second confirmed. The third finds
  // none left and is opened only to check that its text has turned back to "Add to favorites".
  vusk::test::DialogRecorder dialogs;
  dialogs.answers.push_back(std::nullopt);  // dismissed: nothing changes
  dialogs.answers.push_back(QVariant(true));
  m->openFavoriteSheet();
  drain(20);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].kind, QString::fromLatin1(kNodeFavoriteSheetKind));
  EXPECT_EQ(dialogs.shown[0].properties.value("text").toString(),
            QStringLiteral("Remove from favorites"));
  EXPECT_TRUE(m->favorite());
  m->openFavoriteSheet();
  ASSERT_TRUE(vusk::test::spinUntil([&] { return !m->favorite(); }, 2000));
  // The last favourite takes the profile's entry with it, so the map keeps no empty sets.
  EXPECT_FALSE(favorites->favorites.count("p1")) << "an emptied profile set goes";
  m->openFavoriteSheet();
  drain(20);
  ASSERT_EQ(dialogs.shown.size(), 3u);
  EXPECT_EQ(dialogs.shown[2].properties.value("text").toString(),
            QStringLiteral("Add to favorites"));

  // The store was saved: a fresh store over the same preferences reads what is there now.
  m->toggleFavorite();
  ASSERT_TRUE(vusk::test::spinUntil([&] { return m->favorite(); }, 2000));
  // Shares only the preferences with the first store, so what it finds there must have been
  // written out and not just kept in memory.
  NodeFavoritesStore reread(*prefs);
  vusk::test::awaitTask(reread.ensureFavoritesLoaded());
  EXPECT_EQ(reread.favorites.at("p1"), std::set<std::string>{"HK"});

  // Another profile has its own set.
  useProfile("p2");
  // The same card follows the profile change: HK is a favourite under p1, and p2 has no set yet.
  EXPECT_FALSE(m->favorite());
}

// The privacy question is asked on each tap, so the refusal is not remembered: the same card goes
// through once the folder is private. The card's own test URL must travel with the tap.
TEST_F(NodeCards, DelayTapIsRefusedWhileTheDataFolderIsNotPrivate) {
  setGroups({group("Proxy", GroupType::Selector, {{"HK", "Hysteria2"}})});
  auto m = card(*services, "Proxy", "Selector", "HK", "Hysteria2");
  m->setTestUrl(QStringLiteral("https://probe.example/"));
  actions.dataDirPrivate = false;
  m->testDelay();
  drain(20);
  EXPECT_TRUE(actions.delayTaps.empty());
  actions.dataDirPrivate = true;
  m->testDelay();
  ASSERT_TRUE(vusk::test::spinUntil([&] { return actions.delayTaps.size() == 1; }, 2000));
  EXPECT_EQ(actions.delayTaps[0].first.name, "HK");
  EXPECT_EQ(actions.delayTaps[0].first.type, "Hysteria2");
  EXPECT_EQ(actions.delayTaps[0].second, std::optional<std::string>("https://probe.example/"));
}

// The tile splits a leading flag off the name and shows it separately, while the card keeps it in
// the name. "Japan 02" has no flag, so the card's name gains one derived from the country word.
// The tile's description is in capitals; the card's row keeps the type as written.
TEST_F(NodeCards, NamesFlagsAndDescriptions) {
  setGroups(
      {group("Proxy", GroupType::Selector,
             {{"🇭🇰 Hong Kong 01", "Shadowsocks"}, {"Node 7", "Trojan"}, {"Japan 02", "ss"}})});
  auto hk = card(*services, "Proxy", "Selector", "🇭🇰 Hong Kong 01");
  EXPECT_EQ(hk->flag(), QStringLiteral("🇭🇰"));
  EXPECT_EQ(hk->tileName(), QStringLiteral("Hong Kong 01"));
  EXPECT_EQ(hk->cardName(), QStringLiteral("🇭🇰 Hong Kong 01"));
  auto plain = card(*services, "Proxy", "Selector", "Node 7", "Trojan");
  EXPECT_TRUE(plain->flag().isEmpty());
  EXPECT_EQ(plain->tileName(), QStringLiteral("Node 7"));
  EXPECT_EQ(plain->description(), QStringLiteral("TROJAN"));
  EXPECT_EQ(plain->descRow(), QStringLiteral("Trojan"));
  EXPECT_FALSE(plain->groupNode());
  auto jp = card(*services, "Proxy", "Selector", "Japan 02", "ss");
  EXPECT_EQ(jp->cardName(), QStringLiteral("🇯🇵 Japan 02"));
}

// Several cards of one group must share a request, and a rebuilt card must reuse the kept list
// until a minute has passed. The core's group has two nodes while the shown group has three, so
// node-c is the one without a weight.
TEST_F(NodeCards, SmartWeightsAreAskedAtMostOnceAMinute) {
  Json cfg = vusk::test::standInConfig();
  cfg["proxy-groups"].push_back(
      {{"name", "Smart 🧠"}, {"type", "smart"}, {"proxies", {"node-a", "node-b"}}});
  startCore(cfg);
  setGroups({group("Smart 🧠", GroupType::Smart,
                   {{"node-a", "Shadowsocks"}, {"node-b", "Trojan"}, {"node-c", "Vmess"}})});
  vusk::test::LogCapture logs;
  // Two cards of the group built in one frame: one request.
  auto a = card(*services, "Smart 🧠", "Smart", "node-a");
  auto b = card(*services, "Smart 🧠", "Smart", "node-b", "Trojan");
  auto c = card(*services, "Smart 🧠", "Smart", "node-c", "Vmess");
  // The cards only ask for a later fetch while they are built, so before the event loop runs each
  // one shows its node type.
  EXPECT_EQ(smart->requestsStarted(), 0) << "nothing is fetched while the cards are built";
  EXPECT_EQ(a->smartRank(), QStringLiteral("Shadowsocks"));
  EXPECT_EQ(a->description(), QStringLiteral("SHADOWSOCKS"));
  ASSERT_TRUE(vusk::test::spinUntil([&] { return a->smartRank().startsWith('#'); }, 5000));
  EXPECT_EQ(smart->requestsStarted(), 1);
  EXPECT_EQ(a->smartRank(), QStringLiteral("#1 · 1"));
  // Both nodes show the weight 1, so the rank comes from the position in the list and not from the
  // number displayed.
  EXPECT_EQ(b->smartRank(), QStringLiteral("#2 · 1"));
  EXPECT_EQ(b->description(), QStringLiteral("#2 · 1"));
  EXPECT_EQ(c->smartRank(), QStringLiteral("Vmess")) << "a node without an entry shows its type";
  EXPECT_EQ(c->description(), QStringLiteral("VMESS"));
  EXPECT_EQ(logs.count(QStringLiteral("[smart] 排名 Smart 🧠: 2 个节点")), 1);

  // Built again 30 s later: none.
  clock.advance(30s);
  a = card(*services, "Smart 🧠", "Smart", "node-a");
  drain();
  EXPECT_EQ(smart->requestsStarted(), 1);
  EXPECT_EQ(a->smartRank(), QStringLiteral("#1 · 1")) << "the kept list shows at once";

  // 61 s after the first: one again.
  clock.advance(31s);
  a = card(*services, "Smart 🧠", "Smart", "node-a");
  b = card(*services, "Smart 🧠", "Smart", "node-b", "Trojan");
  ASSERT_TRUE(vusk::test::spinUntil([&] { return smart->requestsStarted() == 2; }, 2000));
  // Matches only the start of the log line, so it counts the answers of both rounds. Waiting for
  // the second one and then draining shows that the answer itself sets off no further request.
  ASSERT_TRUE(vusk::test::spinUntil(
      [&] { return logs.count(QStringLiteral("[smart] 排名 Smart 🧠")) == 2; }, 5000));
  drain();
  EXPECT_EQ(smart->requestsStarted(), 2);
}

// The state calls Proxy a Smart group, but the core knows it as another kind and refuses, which
// gives a real failed request.
TEST_F(NodeCards, FailedWeightsFallBackToTheTypeAndWaitTheirMinute) {
  Json cfg = vusk::test::standInConfig();
  startCore(cfg);  // "Proxy" is no Smart group: the core refuses the ranking
  setGroups({group("Proxy", GroupType::Smart, {{"node-a", "Shadowsocks"}})});
  vusk::test::LogCapture logs;
  auto a = card(*services, "Proxy", "Smart", "node-a");
  ASSERT_TRUE(vusk::test::spinUntil(
      [&] { return logs.count(QStringLiteral("[smart] 排名 Proxy: 请求失败")) == 1; }, 5000));
  EXPECT_EQ(a->smartRank(), QStringLiteral("Shadowsocks"));
  // 59 s is just short of the minute. A failure starts the waiting time like a success does, so
  // rebuilding cards can't flood a core that keeps refusing.
  clock.advance(59s);
  a = card(*services, "Proxy", "Smart", "node-a");
  drain();
  EXPECT_EQ(smart->requestsStarted(), 1);
}

// The core holds its answer for 3300 ms, longer than the 3000 ms limit. The virtual clock stands
// still here, so the limit runs in real time and the test takes more than three seconds.
TEST_F(NodeCards, WeightsSlowerThanThreeSecondsCountAsAFailure) {
  Json cfg = vusk::test::standInConfig();
  cfg["proxy-groups"].push_back(
      {{"name", "Smart Pick"}, {"type", "smart"}, {"proxies", {"node-a"}}});
  startCore(cfg, {{"weightsDelayMs", 3300}});
  setGroups({group("Smart Pick", GroupType::Smart, {{"node-a", "Shadowsocks"}})});
  vusk::test::LogCapture logs;
  auto a = card(*services, "Smart Pick", "Smart", "node-a");
  ASSERT_TRUE(vusk::test::spinUntil(
      [&] { return logs.count(QStringLiteral("[smart] 排名 Smart Pick: 请求失败")) == 1; }, 6000));
  EXPECT_EQ(a->smartRank(), QStringLiteral("Shadowsocks"));
  // A failure is kept as an empty list under the group's name. The entry exists but holds no rank,
  // so the card falls back to the node type.
  ASSERT_TRUE(smart->rankings().count("Smart Pick"));
  EXPECT_TRUE(smart->rankings().at("Smart Pick").empty());
}

}  // namespace
}  // namespace vusk::screens::nodes
