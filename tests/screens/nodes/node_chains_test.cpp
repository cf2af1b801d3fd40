// The proxy-chain page's view-models over a real chain store: tabs and the add chip up to eight
// chains, the delete button, the picker that greys the other slot's node and lets an own node
// shadow a subscription node, the banner's lines, and the two rename dialogs.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "chains_test_support.h"
#include "screens/nodes/chains/chain_views.h"
#include "support/dialog_recorder.h"
#include "support/test_language.h"

namespace vusk::screens::nodes {
namespace {

// Lets the started chain operations run to their end.
void settle() {
  // One pass may post events that only a later pass delivers, so a chain of steps needs several.
  // The passes do not sleep, so work that waits for a longer timer is not covered.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
}

// Works on the view-models without any QML: tests call their methods directly and then read the
// notifier's state, which is what the page would show.
class NodeChainsTest : public test::ChainsFixture {
 protected:
  void SetUp() override { test::useTestLanguage("en"); }
  void TearDown() override { test::resetTestLanguage(); }

  void seed(std::vector<std::string> ownNodes, std::vector<ProxyChainSpec> chains,
            int current = 0) {
    ProxyChainConfigArgs a;
    for (auto& n : ownNodes)
      a.nodes.push_back(ConfigValue{{"name", n}, {"type", "socks5"}, {"server", "9.9.9.9"}});
    a.chains = std::move(chains);
    a.current = current;
    test::awaitTask(store.save(makeProxyChainConfig(std::move(a))));
  }
  // Returns the first row with that name, or an empty map. A missing row then gives an invalid
  // variant for "enabled", which equals neither true nor false, so either expectation fails.
  static QVariantMap row(const QVariantList& rows, const QString& name) {
    for (const auto& r : rows)
      if (r.toMap().value("name").toString() == name) return r.toMap();
    return {};
  }
};

TEST_F(NodeChainsTest, TheAddChipShowsBelowEightChains) {
  // Seven is one below the limit, so exactly one more chain fits.
  std::vector<ProxyChainSpec> seven(7, ProxyChainSpec{"a", "b", std::nullopt, std::nullopt});
  seed({}, seven);
  ProxyChainPageModel page(make());
  EXPECT_EQ(page.tabs().size(), 7);
  EXPECT_TRUE(page.canAddChain());
  int changes = 0;
  QObject::connect(&page, &ProxyChainPageModel::changed, [&] { ++changes; });
  page.addChain();
  settle();
  // Only more than zero is asked for, because one added chain may signal more than one change on
  // its way through the store.
  EXPECT_GT(changes, 0);
  ASSERT_EQ(notifier->state().chains.size(), 8u);
  EXPECT_FALSE(page.canAddChain());
  EXPECT_EQ(page.tabs().last().toMap().value("selected"), true) << "the new chain is current";
  // At the limit the model itself has to refuse, since hiding the chip does not stop a direct
  // call. The count stays at 8.
  page.addChain();
  settle();
  EXPECT_EQ(notifier->state().chains.size(), 8u);
}

TEST_F(NodeChainsTest, TabsAndTitleCarryTheGroupNames) {
  // The last value is the chain's number: 1 gives the plain label and 2 gives the label with " 2".
  // The third chain has the label "Work", which wins over its number 3.
  seed({}, {{"a", "b", std::nullopt, 1},
            {std::nullopt, std::nullopt, std::nullopt, 2},
            {"x", std::nullopt, "Work", 3}});
  ProxyChainPageModel page(make());
  const QVariantList tabs = page.tabs();
  ASSERT_EQ(tabs.size(), 3);
  // The same names the configuration builder gives the chains' groups.
  const QString label = QString::fromStdString(proxyChainLabel());
  EXPECT_EQ(tabs[0].toMap().value("label"), label);
  EXPECT_EQ(tabs[1].toMap().value("label"), label + QStringLiteral(" 2"));
  EXPECT_EQ(tabs[2].toMap().value("label"), QStringLiteral("Work"));
  // A chain is complete only with both slots filled: "a" and "b" make the first one complete,
  // while the third has an entry and no exit.
  EXPECT_EQ(tabs[0].toMap().value("complete"), true);
  EXPECT_EQ(tabs[2].toMap().value("complete"), false);
  // The title belongs to the current chain, which is the first one here because seed() stores
  // index 0 by default.
  EXPECT_EQ(page.chainTitle(), QString::fromUtf8("🔗 ") + label);
  EXPECT_TRUE(page.complete());
  EXPECT_EQ(page.entry(), QStringLiteral("a"));
  page.selectChain(2);
  settle();
  EXPECT_EQ(page.chainTitle(), QString::fromUtf8("🔗 Work"));
  // An empty slot reaches the view as an empty string, so QML needs no case for a missing value.
  EXPECT_EQ(page.exit(), QString());
}

TEST_F(NodeChainsTest, DeleteShowsUnlessASingleEmptyChain) {
  // Nothing was seeded, so the notifier starts with a single chain whose slots are empty.
  ProxyChainPageModel page(make());
  EXPECT_FALSE(page.showDelete()) << "one empty chain";
  // A label alone makes the chain count as not empty, even with both slots unset, so there is
  // something to delete again.
  test::awaitTask(notifier->renameProxyChain(QStringLiteral("Only label")));
  EXPECT_TRUE(page.showDelete());
  // Deleting the last chain resets it instead of leaving none, so the list never becomes empty
  // here and the page always has a current chain. The label goes with it, which hides the button
  // again.
  page.deleteChain();
  settle();
  ASSERT_EQ(notifier->state().chains.size(), 1u) << "one empty chain stays";
  EXPECT_TRUE(ProxyChainNotifier::isChainEmpty(notifier->state().chains[0]));
  EXPECT_FALSE(page.showDelete());
}

// The exit picker greys the entry node in both lists; a subscription node an own node shadows
// cannot be picked from the subscription list.
TEST_F(NodeChainsTest, TheExitPickerGreysTheEntryNode) {
  // "Mine" is both a subscription node here and an own node in the seed below. That shared name is
  // what the shadowing checks need.
  groups = {vusk::test::chainTestGroup("Proxy", {"HK", "JP", "Mine"})};
  seed({"Mine", "Home"}, {{"HK", std::nullopt, std::nullopt, 1}});
  {
    // The flag false selects the exit slot, as the title confirms; true selects the entry.
    ChainNodePickerModel exit(make(), false);
    EXPECT_EQ(exit.title(), QStringLiteral("Select exit node"));
    EXPECT_EQ(row(exit.providerNodes(), "HK").value("enabled"), false);
    EXPECT_EQ(row(exit.providerNodes(), "JP").value("enabled"), true);
    EXPECT_EQ(row(exit.providerNodes(), "Mine").value("enabled"), false) << "the own node wins";
    EXPECT_EQ(row(exit.ownNodes(), "Mine").value("enabled"), true);
    // The subtitle is put together from the stored type in capitals and the server.
    EXPECT_EQ(row(exit.ownNodes(), "Home").value("subtitle"), QStringLiteral("SOCKS5 · 9.9.9.9"));

    int closed = 0;
    QObject::connect(&exit, &ChainNodePickerModel::closeRequested, [&] { ++closed; });
    // A greyed node is refused in the model as well, so a direct call changes nothing but shows
    // the toast. The refusal comes at once, which is why the checks follow without settle().
    exit.pick(QStringLiteral("HK"));
    EXPECT_EQ(closed, 0) << "the sheet stays";
    EXPECT_EQ(toasts.texts(ToastKind::error),
              QStringList{QStringLiteral("Entry and exit can't be the same node")});
    // The name is trimmed before it is compared and stored: " Mine " ends up in the slot as
    // "Mine".
    exit.pick(QStringLiteral(" Mine "));
    settle();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(notifier->state().chains[0].exit, "Mine");
    // Now the entry picker greys the own node in the exit slot.
    ChainNodePickerModel entry(*notifier, true);
    // This picker works on the notifier that make() left in the fixture, so it sees the exit
    // picked above. Only the other slot's node is greyed: "HK" is the entry itself and stays
    // enabled.
    EXPECT_EQ(row(entry.ownNodes(), "Mine").value("enabled"), false);
    EXPECT_EQ(row(entry.providerNodes(), "HK").value("enabled"), true);
  }
}

TEST_F(NodeChainsTest, DeletingAnOwnNodeEmptiesTheSlotsThatUsedIt) {
  groups = {vusk::test::chainTestGroup("Proxy", {"HK"})};
  // Both chains use "Mine" as their exit, so the check also covers the chain that is not the
  // current one.
  seed({"Mine"}, {{"HK", "Mine", std::nullopt, 1}, {"HK", "Mine", "Two", 2}});
  ChainNodePickerModel picker(make(), false);
  picker.deleteNode(QStringLiteral("Mine"));
  settle();
  EXPECT_TRUE(picker.ownNodes().isEmpty());
  // The slots must be emptied along with the deletion; a name left behind would point to a node
  // that no longer exists.
  for (const auto& c : notifier->state().chains) EXPECT_EQ(c.exit, std::nullopt);
}

TEST_F(NodeChainsTest, WithoutGroupsOwnNodesCanStillBePicked) {
  // The inner braces make one chain with nothing set. The groups stay empty, so the stored own
  // node is the only one on offer.
  seed({"Mine"}, {{}});
  ChainNodePickerModel picker(make(), true);
  EXPECT_TRUE(picker.providerNodes().isEmpty());
  picker.pick(QStringLiteral("Mine"));
  settle();
  EXPECT_EQ(notifier->state().chains[0].entry, "Mine");
}

// Renaming an own node asks with the node-name dialog; a subscription node's name gets " 2".
TEST_F(NodeChainsTest, RenamingAnOwnNodeAvoidsSubscriptionNames) {
  groups = {vusk::test::chainTestGroup("Proxy", {"HK"})};
  seed({"Mine"}, {{"Mine", "HK", std::nullopt, 1}});
  ChainNodePickerModel picker(make(), true);
  // The answer the fixture gives to the rename question has to be set before renameNode() asks for
  // it.
  answer = QStringLiteral("HK");
  picker.renameNode(QStringLiteral("Mine"));
  settle();
  ASSERT_EQ(asked.size(), 1u);
  // The purpose decides which of the two dialogs is shown, and the preset is the current name, so
  // confirming without an edit would keep it.
  EXPECT_EQ(asked[0].purpose, ChainInputRequest::Purpose::renameNode);
  EXPECT_EQ(asked[0].preset, QStringLiteral("Mine"));
  // "HK" is taken by the subscription, so the node becomes "HK 2". The entry slot refers to nodes
  // by name and has to follow the rename, or the chain would lose its node.
  EXPECT_EQ(ownNodeShownName(notifier->state().nodes[0]), "HK 2");
  EXPECT_EQ(notifier->state().chains[0].entry, "HK 2");
}

TEST_F(NodeChainsTest, BannerLinesFollowTheCheck) {
  // With no check result there is no text at all, which is how the banner stays hidden.
  EXPECT_EQ(chainBannerText(std::nullopt, false), QString());
  // The first two values name the missing entry and exit. Each gives a line of its own and the
  // closing advice makes the third.
  const ProxyChainCheck both{"a", "b", std::nullopt};
  const QStringList lines = chainBannerText(both, false).split(u'\n');
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Entry node \"a\"")));
  EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Exit node \"b\"")));
  EXPECT_TRUE(lines[2].endsWith(QStringLiteral("Choose again below.")));
  // The flag changes only the advice at the end: true is for a banner that can be tapped, false
  // for one with the slots below it.
  EXPECT_TRUE(chainBannerText(ProxyChainCheck{std::nullopt, std::nullopt, "P"}, true)
                  .endsWith(QStringLiteral("Tap to choose again.")));

  groups = {vusk::test::chainTestGroup("Proxy", {"HK"})};
  seed({}, {{"HK", "gone", std::nullopt, 1}});
  auto& chains = make();
  // The banner model exists before the check runs, so it has to pick up the result from the
  // notifier's change.
  ChainInactiveBannerModel banner(chains, true);
  chains.recheckProxyChain();
  EXPECT_TRUE(banner.shown());
  EXPECT_TRUE(banner.text().contains(QStringLiteral("\"gone\"")));
  ProxyChainPageModel page(chains);
  // Page and banner share one notifier. Emptying the slot that held "gone" hides the banner
  // without a second recheck by hand.
  page.clearExit();
  settle();
  EXPECT_FALSE(banner.shown());
}

TEST_F(NodeChainsTest, ALockedStoreShowsTheCardUntilDiscarded) {
  lockStore();
  ProxyChainPageModel page(make());
  EXPECT_TRUE(page.locked());
  page.discardOldNodes();
  settle();
  EXPECT_FALSE(page.locked());
  // Discarding removes the file itself and does not just empty it, and the state falls back to the
  // default configuration.
  EXPECT_FALSE(std::filesystem::exists(file()));
  EXPECT_EQ(notifier->state(), makeProxyChainConfig({}));
}

TEST_F(NodeChainsTest, RenameDialogsAskThroughTheNavigator) {
  test::DialogRecorder dialogs;
  // Only one answer is queued. The second question finds none and counts as cancelled, which gives
  // an empty optional and not an empty name; an empty name is a valid answer that brings back the
  // default.
  dialogs.answers.push_back(QVariant(QStringLiteral("New")));
  ChainInputRequest chain;
  chain.preset = QStringLiteral("Old");
  EXPECT_EQ(test::awaitTask(askChainRename(chain)), QStringLiteral("New"));
  EXPECT_EQ(test::awaitTask(askChainRename(chain)), std::nullopt) << "cancelled";
  // The cancelled dialog was shown too, so two are recorded.
  ASSERT_EQ(dialogs.shown.size(), 2u);
  const QVariantMap p = dialogs.shown[0].properties;
  EXPECT_EQ(dialogs.shown[0].kind, QString::fromLatin1(kChainRenameDialogKind));
  EXPECT_EQ(p.value("title"), QStringLiteral("Rename"));
  EXPECT_EQ(p.value("value"), QStringLiteral("Old"));
  EXPECT_EQ(p.value("fieldLabel"), QStringLiteral("Chain name"));
  EXPECT_EQ(p.value("hint"), QStringLiteral("Leave empty to show the default name"));
  EXPECT_EQ(p.value("maxLength"), 30);
  ChainInputRequest node;
  node.purpose = ChainInputRequest::Purpose::renameNode;
  // A node name may have 40 characters where a chain name has 30. The hint must be present as an
  // empty string, since a missing key would give an invalid variant that does not equal QString().
  const QVariantMap n = chainRenameDialogContent(node).properties;
  EXPECT_EQ(n.value("fieldLabel"), QStringLiteral("Node Name"));
  EXPECT_EQ(n.value("maxLength"), 40);
  EXPECT_EQ(n.value("hint"), QString());
}

}  // namespace
}  // namespace vusk::screens::nodes
