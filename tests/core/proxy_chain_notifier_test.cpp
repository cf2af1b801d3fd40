// The chain page's operations over the real enciphered store: the 8-chain limit, reuse of an
// empty chain, deletes, renames, same-node refusal, the write freeze of an unreadable store
// and the migration of the older single-chain form.

#include <gtest/gtest.h>

#include <fstream>

#include "core/proxy_chain_notifier.h"
#include "support/await.h"
#include "support/temp_root.h"

namespace vusk {
namespace {

// Drives ProxyChainNotifier over a real ProxyChainStore on a temporary file, so that what an edit
// leaves in memory and what reaches the disk can be checked apart. make() wires hooks that record
// into fixture fields or read them back, then awaits the first load. A test then sets fields,
// awaits an operation and compares state(), stored() and the recorded calls. Hooks read the fields
// when they run, so values set after make() still count. Other checks call the free chain
// functions on hand-built configs. Writer, reader and hand-sealed blobs share this one key, which
// is what lets each open the others' output.
const std::string kKey = "0123456789abcdef";

class ChainNotifierTest : public test::TempDirFixture {
 protected:
  std::filesystem::path file() const { return tempPath("proxy_chain.json"); }
  // Returns the raw enciphered file content, which lets a test show that a frozen store's file was
  // left byte for byte as it was.
  std::string bytes() const {
    std::ifstream in(file(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Opening without append truncates, so b replaces the whole file. The stream closes on return,
  // so a load started afterwards sees the full content.
  void writeBytes(const std::string& b) {
    std::ofstream out(file(), std::ios::binary);
    out << b;
  }
  // Loading is awaited here, so a file that the test wants loaded must be written before the call.
  // A second call replaces the notifier over the same store, and references returned earlier then
  // dangle.
  ProxyChainNotifier& make() {
    ProxyChainNotifier::Hooks h;
    h.rebuild = [this](bool select) -> QCoro::Task<void> {
      // Recorded before the possible throw, so a failed rebuild is counted as well. The stored
      // value is the select flag the notifier passed.
      rebuilds.push_back(select);
      if (rebuildFails) throw std::runtime_error("setup broke");
      // Plays the core's part: a test uses it to change build and groups in the middle of the
      // operation, between the notifier's look before the rebuild and its look after it.
      if (onRebuild) onRebuild();
      co_return;
    };
    h.reservedNames = [this] { return reserved; };
    h.log = [this](const QString& l) { log << l; };
    h.groups = [this] { return groups; };
    h.allNodeNames = [this] { return nodeNames; };
    h.globalMode = [this] { return global; };
    h.buildState = [this] { return build; };
    h.changeProxyUnlessSmart = [this](std::string g, std::string node) -> QCoro::Task<bool> {
      // Only records the request and reports success. The groups field is not updated, so a
      // group's now stays at whatever the test put there.
      switches.emplace_back(g, node);
      co_return true;
    };
    h.onCheckChanged = [this](const std::optional<ProxyChainCheck>& c) { checks.push_back(c); };
    h.askText = [this](ChainInputRequest r) -> QCoro::Task<std::optional<QString>> {
      // The preset is noted even when the dialog counts as dismissed, so asked holds one entry per
      // dialog opened.
      asked << r.preset;
      // An unset answer plays the dismissed dialog; a set one is the text the user typed.
      co_return std::optional<QString>(answer);
    };
    notifier = std::make_unique<ProxyChainNotifier>(store, std::move(h));
    test::awaitTask(notifier->loadProxyChainForView());
    return *notifier;
  }
  // Opens a second store object on the same file, so the result can only come from what was
  // written to disk, not from the notifier's memory.
  ProxyChainConfig stored() {
    ProxyChainStore reader(file(), []() -> QCoro::Task<std::string> { co_return kKey; });
    return test::awaitTask(reader.loadProxyChainForBuild());
  }
  // Counts log lines, not occurrences within a line. Needles that end in a colon match the fixed
  // start of a message whose error text varies.
  int count(const QString& needle) const {
    int n = 0;
    for (const auto& l : log)
      if (l.contains(needle)) ++n;
    return n;
  }
  // Declared before notifier and so destroyed after it; the notifier works on this store for as
  // long as it lives.
  ProxyChainStore store{file(), []() -> QCoro::Task<std::string> { co_return kKey; }};
  std::unique_ptr<ProxyChainNotifier> notifier;
  std::vector<bool> rebuilds;
  std::set<std::string> reserved;
  QStringList log;
  bool rebuildFails = false;
  std::function<void()> onRebuild;
  std::vector<Group> groups;
  std::vector<std::string> nodeNames;
  bool global = false;
  ProxyChainBuildState build;
  std::vector<std::pair<std::string, std::string>> switches;
  std::vector<std::optional<ProxyChainCheck>> checks;
  QStringList asked;
  std::optional<QString> answer;
};

// Each member gets the type Shadowsocks whatever its name, so a test that needs a group or a
// built-in policy as a member must push that Proxy itself. hidden stays unset rather than false
// when not asked for.
Group group(std::string name, std::vector<std::string> members, std::optional<std::string> now,
            bool hidden = false) {
  Group g;
  g.name = std::move(name);
  for (auto& m : members) g.all.push_back(Proxy{m, "Shadowsocks", std::nullopt});
  g.now = std::move(now);
  if (hidden) g.hidden = true;
  return g;
}

// Own nodes carry just a name and a type, which is enough here because chains refer to nodes by
// name. The current index is left at its default.
ProxyChainConfig withOwnNodes(std::vector<std::string> names, std::vector<ProxyChainSpec> chains) {
  ProxyChainConfigArgs a;
  for (auto& n : names) a.nodes.push_back(ConfigValue{{"name", n}, {"type", "ss"}});
  a.chains = std::move(chains);
  return makeProxyChainConfig(std::move(a));
}

TEST_F(ChainNotifierTest, StartsWithNoProblemCountedAndWritesNotFrozen) {
  // Built without hooks and never loaded, so these are the values a notifier has before any
  // operation.
  ProxyChainNotifier fresh(store, ProxyChainNotifier::Hooks{});
  EXPECT_EQ(fresh.problemCounter(), 0);
  EXPECT_FALSE(fresh.writeFrozen());
}

TEST_F(ChainNotifierTest, EightChainsAtMostAndAnEmptyChainIsReused) {
  auto& n = make();
  ASSERT_EQ(n.state().chains.size(), 1u);
  // The first chain is empty: adding selects it.
  EXPECT_TRUE(test::awaitTask(n.addProxyChain()));
  EXPECT_EQ(n.state().chains.size(), 1u);
  // Each pass completes the current chain, since a chain left empty would be selected again
  // instead of a new one being made. Pass 0 fills chain 0 and adds chain 1, and so on; pass 7
  // fills the eighth and adds nothing.
  for (int i = 0; i < 8; ++i) {
    test::awaitTask(n.setProxyChainEntry("in" + std::to_string(i)));
    test::awaitTask(n.setProxyChainExit("out" + std::to_string(i)));
    if (i < 7) {
      EXPECT_TRUE(test::awaitTask(n.addProxyChain())) << i;
      EXPECT_EQ(n.state().current, i + 1);
    }
  }
  ASSERT_EQ(n.state().chains.size(), 8u);
  // All eight chains are complete, so there is neither room for a new chain nor an empty one to
  // select; the refusal shows in the result and the count stays.
  EXPECT_FALSE(test::awaitTask(n.addProxyChain()));
  EXPECT_EQ(n.state().chains.size(), 8u);
  // Emptying one chain makes room again: add selects it.
  test::awaitTask(n.selectProxyChain(3));
  test::awaitTask(n.setProxyChainEntry(std::nullopt));
  test::awaitTask(n.setProxyChainExit(std::nullopt));
  test::awaitTask(n.selectProxyChain(0));
  EXPECT_TRUE(test::awaitTask(n.addProxyChain()));
  EXPECT_EQ(n.state().current, 3);
  EXPECT_EQ(n.state().chains.size(), 8u);
  // The emptied chain is written too: the file holds eight entries, not just the seven complete
  // ones.
  EXPECT_EQ(stored().chains.size(), 8u);
}

TEST_F(ChainNotifierTest, DeleteKeepsOneChainAndMovesTheCurrentIndex) {
  auto& n = make();
  // Deleting the only chain still leaves one in the list, so code that reads the current chain has
  // an entry to read.
  test::awaitTask(n.deleteProxyChain(0));
  EXPECT_EQ(n.state().chains.size(), 1u);
  test::awaitTask(n.setProxyChainEntry("a"));
  test::awaitTask(n.setProxyChainExit("b"));
  test::awaitTask(n.addProxyChain());
  test::awaitTask(n.setProxyChainEntry("c"));
  test::awaitTask(n.addProxyChain());
  // The list is now a to b, c without an exit, and an empty chain, with the empty one current.
  ASSERT_EQ(n.state().current, 2);
  // The edits above may have rebuilt already; clearing makes the later counts cover the two
  // deletes alone.
  rebuilds.clear();
  test::awaitTask(n.deleteProxyChain(0));  // a complete chain before the current one
  // The current chain moved from index 2 to 1 because an earlier entry went. The index follows the
  // chain, so the user's selection does not jump.
  EXPECT_EQ(n.state().current, 1);
  EXPECT_EQ(rebuilds, std::vector<bool>{false});
  test::awaitTask(n.deleteProxyChain(1));  // the current, incomplete: saved only
  EXPECT_EQ(n.state().current, 0);
  EXPECT_EQ(rebuilds.size(), 1u);
  EXPECT_EQ(stored().chains.size(), 1u);
}

TEST_F(ChainNotifierTest, SameNodeAtBothEndsIsRefused) {
  auto& n = make();
  test::awaitTask(n.setProxyChainEntry("a"));
  // The refusal has to work from both ends: here the exit would equal the entry and stays unset,
  // further down the entry would equal the exit and keeps its old value.
  test::awaitTask(n.setProxyChainExit("a"));
  EXPECT_FALSE(n.state().chains[0].exit.has_value());
  test::awaitTask(n.setProxyChainExit("b"));
  test::awaitTask(n.setProxyChainEntry("b"));
  EXPECT_EQ(n.state().chains[0].entry, "a");
}

TEST_F(ChainNotifierTest, RenameAvoidsTakenNamesAndClearsOnEmpty) {
  auto& n = make();
  // Reserved names are full node names, built by chainNodeName, while the rename takes a bare
  // label. The label must therefore be converted before it is compared.
  reserved = {chainNodeName(std::string("Work")), chainNodeName(std::string("Work 2"))};
  // Trimmed to Work, which is taken, as is Work 2, so the first free suffix is 3.
  test::awaitTask(n.renameProxyChain("  Work "));
  EXPECT_EQ(n.state().chains[0].label, "Work 3");
  const auto before = rebuilds.size();
  test::awaitTask(n.renameProxyChain("Work 3"));
  EXPECT_EQ(rebuilds.size(), before) << "the same label does nothing";
  // Blank text removes the label instead of storing spaces, and the chain goes back to its default
  // name.
  test::awaitTask(n.renameProxyChain("   "));
  EXPECT_FALSE(n.state().chains[0].label.has_value());
}

TEST_F(ChainNotifierTest, UndecipherableStoreLoadsEmptyAndIsNotOverwrittenUntilReset) {
  const std::string garbage = "VUSK\x02not-a-valid-blob-at-all-0123456789";
  writeBytes(garbage);
  auto& n = make();
  EXPECT_TRUE(n.writeFrozen());
  EXPECT_EQ(count("[proxy_chain] load 解密失败,冻结写入防覆盖丢数据: "), 1);
  EXPECT_EQ(n.state().chains.size(), 1u);
  test::awaitTask(n.setProxyChainEntry("a"));
  EXPECT_EQ(n.state().chains[0].entry, "a") << "edits stay in memory";
  // At least one, since the number of refused saves per edit is not fixed here; what matters is
  // that the refusal is logged and the file stays as it was.
  EXPECT_GE(count("[proxy_chain] 旧密文未解开,拒绝 save 覆盖(防丢数据)"), 1);
  EXPECT_EQ(bytes(), garbage);
  // Reset is the way out of the freeze: it removes the unreadable file and allows writes again,
  // but writes no new file itself. The next edit creates it.
  test::awaitTask(n.resetProxyChains());
  EXPECT_FALSE(n.writeFrozen());
  EXPECT_FALSE(std::filesystem::exists(file()));
  test::awaitTask(n.setProxyChainEntry("x"));
  EXPECT_TRUE(std::filesystem::exists(file()));
  EXPECT_EQ(stored().chains[0].entry, "x");
}

TEST_F(ChainNotifierTest, UnparsableStoreFreezesToo) {
  // The blob saved here is replaced as a whole by writeBytes, so the load below meets only the
  // broken text.
  test::awaitTask(store.save(makeProxyChainConfig({})));
  // A valid blob holding broken JSON.
  writeBytes(sealProfileBlob("{broken", kKey));
  auto& n = make();
  EXPECT_TRUE(n.writeFrozen());
  // This message differs from the decipher failure: the blob opens with the key and only its
  // content cannot be read. Both cases freeze, because saving over either would lose data.
  EXPECT_EQ(count("[proxy_chain] load 解析失败,冻结写入: "), 1);
}

TEST_F(ChainNotifierTest, OlderSingleChainFormIsRewrittenOnFirstLoad) {
  // The older form keeps entry, exit and label at the top level; the load has to turn them into
  // the first element of a chains list.
  writeBytes(sealProfileBlob(R"({"nodes":[],"entry":"a","exit":"b","label":"Old"})", kKey));
  auto& n = make();
  EXPECT_FALSE(n.writeFrozen());
  ASSERT_EQ(n.state().chains.size(), 1u);
  EXPECT_EQ(n.state().chains[0].entry, "a");
  EXPECT_EQ(count("[proxy_chain] 旧格式已转存为当前格式"), 1);
  // Reads the deciphered text, not the parsed config, because parsing accepts both forms and would
  // not show which one is on disk.
  const auto text = test::awaitTask(store.readProxyChainText());
  EXPECT_NE(text.text.find("\"chains\""), std::string::npos);
  // A second load finds the current form and writes nothing.
  log.clear();
  make();
  EXPECT_EQ(count("[proxy_chain] 旧格式已转存为当前格式"), 0);
}

TEST_F(ChainNotifierTest, OwnNodeRenameAvoidsTakenNamesAndRewritesEveryChain) {
  auto& n = make();
  groups = {group("Proxy", {"mine"}, "mine")};
  // The two chains use the same nodes in opposite directions, so a rename that handled only
  // entries, or only the current chain, would leave an old name behind.
  test::awaitTask(n.setChainStateAndSave(
      withOwnNodes({"mine", "other"}, {{"mine", "other", "A", 1}, {"other", "mine", "B", 2}})));
  struct Case {
    const char* name;
    const char* oldName;
    const char* text;
    std::optional<std::string> want;
  };
  // The cases share one state and run in order. The first three change nothing; the fourth turns
  // mine into Proxy 2, and the fifth renames the other node, so the checks after the loop see
  // both.
  const std::vector<Case> cases = {
      {"empty text", "mine", "   ", std::nullopt},
      {"same name", "mine", " mine ", std::nullopt},
      {"unknown node", "ghost", "x", std::nullopt},
      {"a group's name", "mine", " Proxy ", std::string("Proxy 2")},
      {"a built-in name", "other", "DIRECT", std::string("DIRECT 2")},
  };
  for (const auto& c : cases) {
    rebuilds.clear();
    EXPECT_EQ(test::awaitTask(n.applyCustomNodeEdit(c.oldName, c.text)), c.want) << c.name;
    // A refused edit must not rebuild at all, and an accepted one rebuilds once without selecting
    // the chain.
    EXPECT_EQ(rebuilds, c.want ? std::vector<bool>{false} : std::vector<bool>{}) << c.name;
  }
  const auto& s = n.state();
  EXPECT_EQ(s.nodes[0]["name"], "Proxy 2");
  EXPECT_EQ(s.nodes[1]["name"], "DIRECT 2");
  EXPECT_EQ(s.chains[0].entry, "Proxy 2");
  EXPECT_EQ(s.chains[0].exit, "DIRECT 2");
  EXPECT_EQ(s.chains[1].entry, "DIRECT 2");
  EXPECT_EQ(s.chains[1].exit, "Proxy 2");
  EXPECT_EQ(stored(), s);

  // Deleting an own node clears it from every chain end.
  test::awaitTask(n.updateChainNodeList("Proxy 2"));
  // Only the ends that held Proxy 2 are cleared. The chains themselves stay, as does the other
  // node's name in them.
  ASSERT_EQ(n.state().nodes.size(), 1u);
  EXPECT_FALSE(n.state().chains[0].entry.has_value());
  EXPECT_FALSE(n.state().chains[1].exit.has_value());
  EXPECT_EQ(n.state().chains[1].entry, "DIRECT 2");

  // The dialog roads: a dismissed dialog changes nothing, a text renames.
  answer.reset();
  test::awaitTask(n.askEditCustomNode("DIRECT 2"));
  EXPECT_EQ(n.state().nodes[0]["name"], "DIRECT 2");
  answer = QStringLiteral("Home");
  test::awaitTask(n.askEditCustomNode("DIRECT 2"));
  EXPECT_EQ(n.state().nodes[0]["name"], "Home");
  // The answer is still Home, by now also the name of an own node. The preset A shows that the
  // dialog starts from the current chain's label.
  test::awaitTask(n.askRenameProxyChain());
  EXPECT_EQ(asked, (QStringList{"DIRECT 2", "DIRECT 2", "A"}));
  EXPECT_EQ(n.state().chains[0].label, "Home") << "a label is only checked as a chain group name";
}

TEST_F(ChainNotifierTest, GroupsFollowARenamedChainAndTheCompleteChainIsSelected) {
  auto& n = make();
  test::awaitTask(n.setChainStateAndSave(withOwnNodes({}, {{"a", "b", "Old", 1}})));
  build.generation = 1;
  build.nodeNames = {"🔗 Old"};
  groups = {group("Sel", {"🔗 Old", "n1"}, "🔗 Old"), group("Other", {"n1"}, "n1")};
  // After the rebuild the group lists the new chain name while its now still points to the old
  // one. The label is read from state(), so the notifier must have applied the rename before it
  // rebuilds.
  onRebuild = [this] {
    ++build.generation;
    build.nodeNames = {chainNodeName(notifier->state().chains[0].label)};
    groups = {group("Sel", {build.nodeNames[0], "n1"}, "🔗 Old"), group("Other", {"n1"}, "n1")};
  };
  test::awaitTask(n.renameProxyChain("New"));
  // Only Sel had the renamed chain selected; Other stays on n1 and gets no switch.
  EXPECT_EQ(switches, (std::vector<std::pair<std::string, std::string>>{{"Sel", "🔗 New"}}));

  // A changed chain count falls back to the first plain member.
  switches.clear();
  groups = {group("Sel", {"DIRECT", "🔗 New", "n1"}, "🔗 New")};
  onRebuild = [this] {
    ++build.generation;
    build.nodeNames = {"🔗 Proxy Chain", "🔗 Proxy Chain 2"};
    groups = {group("Sel", {"DIRECT", "🔗 Proxy Chain", "n1"}, "🔗 New")};
  };
  // Going from one chain to two changes the number of generated names, so old and new cannot be
  // paired by position. Sel then moves to n1, past DIRECT and the chain's own group.
  ProxyChainConfig two = n.state();
  two.chains = normalizeProxyChains(
      {{"a", "b", std::nullopt, 1}, {std::nullopt, std::nullopt, std::nullopt, 2}});
  test::awaitTask(n.applyProxyChain(two, false));
  EXPECT_EQ(switches, (std::vector<std::pair<std::string, std::string>>{{"Sel", "n1"}}));

  // select: the first target group holding the current chain's group switches to it; hidden
  // groups and GLOBAL are no targets outside global mode.
  switches.clear();
  // GLOBAL and Hidden come first on purpose: both hold the chain and would win by order alone.
  // Plain lacks it, so Main is the first valid target, and Second is left alone although it
  // qualifies.
  onRebuild = [this] {
    ++build.generation;
    build.nodeNames = {"🔗 C"};
    groups = {group("GLOBAL", {"🔗 C"}, "DIRECT"), group("Hidden", {"🔗 C"}, "x", true),
              group("Plain", {"n1"}, "n1"), group("Main", {"🔗 C", "n1"}, "n1"),
              group("Second", {"🔗 C"}, "n1")};
  };
  test::awaitTask(n.applyProxyChain(withOwnNodes({}, {{"a", "b", "C", 1}}), true));
  EXPECT_EQ(switches, (std::vector<std::pair<std::string, std::string>>{{"Main", "🔗 C"}}));
  switches.clear();
  global = true;
  test::awaitTask(n.applyProxyChain(withOwnNodes({}, {{"a", "b", "C", 1}}), true));
  EXPECT_EQ(switches, (std::vector<std::pair<std::string, std::string>>{{"GLOBAL", "🔗 C"}}));

  // A rebuild that injected nothing or failed re-selects nothing.
  switches.clear();
  // Without the callback the generation no longer rises, although build and groups still hold the
  // names from the run before. That unchanged generation tells the notifier that nothing was
  // injected.
  onRebuild = nullptr;
  test::awaitTask(n.applyProxyChain(withOwnNodes({}, {{"a", "b", "D", 1}}), true));
  // The hook now throws; the notifier has to catch it, log it and finish the operation. One
  // emptiness check below covers this call and the one before.
  rebuildFails = true;
  test::awaitTask(n.applyProxyChain(withOwnNodes({}, {{"a", "b", "E", 1}}), true));
  EXPECT_TRUE(switches.empty());
  EXPECT_EQ(count("[proxy_chain] 配置重建失败: "), 1);
  EXPECT_EQ(stored().chains[0].label, "E") << "the failed rebuild keeps the saved state";
}

TEST_F(ChainNotifierTest, ChainProblemIsPublishedOnlyWhenItChanges) {
  auto& n = make();
  nodeNames = {"a"};
  test::awaitTask(n.applyProxyChain(withOwnNodes({}, {{"a", "b", std::nullopt, 1}}), true));
  ASSERT_TRUE(n.check().has_value());
  // The three fields name, in order, a missing entry, a missing exit and an exit that comes from a
  // provider.
  EXPECT_EQ(*n.check(), (ProxyChainCheck{std::nullopt, "b", std::nullopt}));
  // A finding right after an apply counts as the full three at once, unlike findings after node
  // name changes, which have to repeat.
  EXPECT_EQ(n.problemCounter(), 3);
  nodeNames = {"a", "b"};
  build.overall = ProxyChainBuild::exitInProvider;
  n.recheckProxyChain();
  EXPECT_EQ(*n.check(), (ProxyChainCheck{std::nullopt, std::nullopt, "b"}));
  build.overall = ProxyChainBuild::built;
  n.recheckProxyChain();
  n.recheckProxyChain();
  EXPECT_FALSE(n.check().has_value());
  EXPECT_EQ(n.problemCounter(), 0);
  // Published: exitMissing, exitInProvider, none (the repeated check published nothing).
  EXPECT_EQ(checks.size(), 3u);
  // An own node counts as known; an incomplete chain has no problem.
  EXPECT_EQ(findChainProblem(withOwnNodes({"mine"}, {{"mine", "a", std::nullopt, 1}}), {"a"},
                             ProxyChainBuild::built),
            std::nullopt);
  // The entry is unknown as well, yet without an exit the chain is not in use and gives no
  // problem.
  EXPECT_EQ(findChainProblem(withOwnNodes({}, {{"x", std::nullopt, std::nullopt, 1}}), {},
                             ProxyChainBuild::built),
            std::nullopt);
  EXPECT_EQ(findChainProblem(withOwnNodes({}, {{"x", "a", std::nullopt, 1}}), {"a"},
                             ProxyChainBuild::built),
            (ProxyChainCheck{"x", std::nullopt, std::nullopt}));
}

// Every complete chain is checked in order; per-chain build results are used only when they
// cover exactly the chains; nothing is called missing before the subscription's names are known.
TEST_F(ChainNotifierTest, ChainProblemWalksEveryChain) {
  // Chain 0 is sound and chain 1 has the bad exit, so a check that stopped at the first chain
  // would find nothing.
  const ProxyChainConfig two =
      withOwnNodes({" own "}, {{"a", "b", std::nullopt, 1}, {"own", "gone", std::nullopt, 2}});
  const std::vector<std::string> names = {"a", "b"};
  EXPECT_EQ(findChainProblem(two, names, ProxyChainBuild::built),
            (ProxyChainCheck{std::nullopt, "gone", std::nullopt}))
      << "the second chain, with the trimmed own node known";
  EXPECT_EQ(findChainProblem(two, {}, ProxyChainBuild::built), std::nullopt)
      << "no false alarm without groups";
  // The overall result passed with this list says built, so the finding for gone can only come
  // from the second per-chain result.
  const std::vector<ProxyChainBuild> perChain = {ProxyChainBuild::built,
                                                 ProxyChainBuild::exitInProvider};
  EXPECT_EQ(findChainProblem(two, {"a", "b", "gone"}, ProxyChainBuild::built, perChain),
            (ProxyChainCheck{std::nullopt, std::nullopt, "gone"}));
  // The provider finding comes from the build, not from the list of names, so it is reported even
  // while that list is empty.
  EXPECT_EQ(findChainProblem(two, {}, ProxyChainBuild::exitInProvider),
            (ProxyChainCheck{std::nullopt, std::nullopt, "b"}));
  ProxyChainBuildState build;
  build.results = perChain;
  EXPECT_EQ(lastChainBuildResults(two, build), perChain);
  // One result for two chains can no longer be matched by position, so nothing is returned rather
  // than a guess.
  build.results.pop_back();
  EXPECT_EQ(lastChainBuildResults(two, build), std::nullopt) << "stale results of one chain";

  // Empty texts count as unset.
  EXPECT_FALSE(ProxyChainNotifier::isChainComplete({"", "b", std::nullopt, 1}));
  EXPECT_FALSE(ProxyChainNotifier::isChainComplete({"a", "a", std::nullopt, 1}));
  EXPECT_TRUE(ProxyChainNotifier::isChainEmpty({"", "", "", 1}));
  // A label alone makes a chain count as not empty, even with both ends unset.
  EXPECT_FALSE(ProxyChainNotifier::isChainEmpty({std::nullopt, std::nullopt, "L", 1}));
}

// Chains may use subscription nodes only: groups, built-in policies, generated chain nodes and
// hidden API entries are left out; a node listed by two groups is offered once.
TEST(ChainProviderNodeNames, SubscriptionNodesOnceInOrder) {
  std::vector<Group> groups = {group("Proxy", {"HK", "🔗 Proxy Chain"}, std::nullopt),
                               group("Other", {"HK", "JP", "__vusk_api_main__"}, std::nullopt)};
  // No group in the list is called Auto, so it must be left out by its type. The generated chain
  // node above has an ordinary type and goes by its name.
  groups[0].all.push_back(Proxy{"Auto", "URLTest", std::nullopt});
  groups[0].all.push_back(Proxy{"DIRECT", "Direct", std::nullopt});
  // The link sign alone does not mark a generated node: a subscription node may carry it and must
  // still be offered.
  groups[1].all.push_back(Proxy{"🔗 链式入口", "Shadowsocks", std::nullopt});
  EXPECT_EQ(chainProviderNodeNames(groups), (std::vector<std::string>{"HK", "JP", "🔗 链式入口"}));
}

// The own-node sheet tells from the result whether to say "Saved": a written store, a locked one
// (its saved nodes could not be deciphered) and a failed write are told apart; the change stays
// in memory and the rebuild follows it in each case.
TEST_F(ChainNotifierTest, ApplyReportsWhetherTheChangeWasSaved) {
  auto& n = make();
  const ChainSaveOutcome saved =
      test::awaitTask(n.applyProxyChain(withOwnNodes({"mine"}, {{}}), false));
  EXPECT_TRUE(saved.saved());
  EXPECT_EQ(saved.userText(), QString());
  EXPECT_EQ(stored().nodes.size(), 1u);

  // A folder where the store's file belongs: the write fails.
  std::filesystem::remove(file());
  // Creating the child turns the store's path itself into a directory that is not empty, so no
  // file can be put there.
  std::filesystem::create_directories(file() / "blocker");
  const ChainSaveOutcome failed =
      test::awaitTask(n.applyProxyChain(withOwnNodes({"mine", "two"}, {{}}), false));
  EXPECT_EQ(failed.status, ChainSaveOutcome::Status::failed);
  EXPECT_FALSE(failed.userText().isEmpty());
  EXPECT_EQ(failed.userText(), failed.failureText);
  // A disk failure must not be shown with the general wording for network trouble.
  EXPECT_NE(failed.userText(), QStringLiteral("Network error")) << failed.userText().toStdString();
  EXPECT_EQ(n.state().nodes.size(), 2u) << "kept in memory";
  EXPECT_EQ(count("[proxy_chain] save 失败: "), 1);
  // Two applies, two rebuilds: the failed save did not hold back the second one.
  EXPECT_EQ(rebuilds.size(), 2u);
}

TEST_F(ChainNotifierTest, ApplyOnALockedStoreReportsTheLockAndKeepsTheOldData) {
  const std::string garbage = "VUSK\x02not-a-valid-blob-at-all-0123456789";
  writeBytes(garbage);
  auto& n = make();
  ASSERT_TRUE(n.writeFrozen());
  const ChainSaveOutcome locked =
      test::awaitTask(n.applyProxyChain(withOwnNodes({"mine"}, {{}}), false));
  EXPECT_EQ(locked.status, ChainSaveOutcome::Status::locked);
  EXPECT_FALSE(locked.saved());
  EXPECT_TRUE(locked.userText().startsWith(QStringLiteral("Saved custom nodes can't be decrypted")))
      << locked.userText().toStdString();
  EXPECT_EQ(bytes(), garbage);
  EXPECT_EQ(n.state().nodes.size(), 1u) << "kept in memory";
  EXPECT_EQ(rebuilds.size(), 1u);
}

TEST_F(ChainNotifierTest, OperationsWaitForTheFirstLoad) {
  test::awaitTask(store.save(withOwnNodes({}, {{"a", "b", "Stored", 1}})));
  // Copies of the slot share one state, so setting this one resumes the key callback, which waits
  // on its own copy. Until then the load cannot decipher the file.
  AsyncSlot<bool> keyGate;
  ProxyChainStore slow(file(), [keyGate]() -> QCoro::Task<std::string> {
    co_await keyGate;
    co_return kKey;
  });
  // Declared before the notifier, so it outlives the hook that writes to it by reference.
  std::vector<std::string> checkedWith;
  ProxyChainNotifier::Hooks h;
  h.periodicCheck = [&](const std::vector<std::string>& names) { checkedWith = names; };
  h.allNodeNames = [] { return std::vector<std::string>{"a", "b"}; };
  ProxyChainNotifier n(slow, h);
  auto load = n.loadProxyChainForView();
  // Started while the load still waits for its key. Had it run at once, it would have met the
  // initial chain list instead of the stored one.
  auto add = n.addProxyChain();
  QCoreApplication::processEvents();
  EXPECT_FALSE(n.firstLoadDone());
  keyGate.set(true);
  EXPECT_TRUE(test::awaitTask(std::move(add)));
  test::awaitTask(std::move(load));
  EXPECT_TRUE(n.firstLoadDone());
  ASSERT_EQ(n.state().chains.size(), 2u) << "the add ran on the loaded chains";
  EXPECT_EQ(n.state().chains[0].label, "Stored");
  EXPECT_EQ(n.state().current, 1);
  EXPECT_EQ(checkedWith, (std::vector<std::string>{"a", "b"}));
}

// The pure chain edits: a clear flag wins over a value, a rename follows every chain end, the
// shown names match the entry-group names, both vanished ends are named at once.
TEST(ChainStateOperations, EditsRenamesAndNames) {
  // Node A is the entry of one chain and the exit of the other, which lets the rename below show
  // that both kinds of end are followed.
  const ProxyChainConfig two =
      withOwnNodes({"A"}, {{"A", "X", "first", 1}, {"Y", "A", std::nullopt, 2}});
  ChainEdit edit;
  edit.exit = "Z";
  edit.clearExit = true;
  const ProxyChainConfig cleared = updateCurrentChain(two, edit);
  EXPECT_EQ(cleared.chains[0].exit, std::nullopt);
  EXPECT_EQ(cleared.chains[0].entry, "A");
  EXPECT_EQ(cleared.chains[1], two.chains[1]);

  const ProxyChainConfig renamed = renameCustomNode(two, "A", "B");
  EXPECT_EQ(renamed.chains[0], (ProxyChainSpec{"B", "X", "first", 1}));
  EXPECT_EQ(renamed.chains[1], (ProxyChainSpec{"Y", "B", std::nullopt, 2}));
  EXPECT_EQ(ownNodeShownName(renamed.nodes[0]), "B");

  // Suffixes start at 2: HK and HK 2 are taken, which gives HK 3. With nothing taken the name
  // stays as it is.
  EXPECT_EQ(uniqueName("HK", {"HK", "HK 2"}), "HK 3");
  EXPECT_EQ(uniqueName("HK", {}), "HK");

  const ProxyChainConfig unlabelled =
      withOwnNodes({}, {{std::nullopt, std::nullopt, std::nullopt, 1}, {}});
  const std::vector<std::string> names = chainDisplayNames(unlabelled);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "🔗 " + proxyChainLabel());
  EXPECT_EQ(names[1], "🔗 " + proxyChainLabel() + " 2");

  // Index 7 is past a list of two, so it becomes the last valid one, 1.
  const ProxyChainConfig moved = withChainsAndCurrent(two, two.chains, 7);
  EXPECT_EQ(moved.current, 1) << "clamped to the list";
  EXPECT_TRUE(anyChainComplete(two));
  EXPECT_TRUE(isCurrentChainComplete(two));
  EXPECT_EQ(currentChainLabel(two), "first");

  EXPECT_EQ(findChainProblem(withOwnNodes({}, {{"x", "y", std::nullopt, 1}}), {"a"},
                             ProxyChainBuild::built),
            (ProxyChainCheck{"x", "y", std::nullopt}))
      << "both ends gone: both named";
  EXPECT_FALSE(isUserChainNodeName("DIRECT"));
  EXPECT_FALSE(isUserChainNodeName("🔗 Proxy Chain"));
  EXPECT_TRUE(isUserChainNodeName("🔗 链式入口"));
}

TEST_F(ChainNotifierTest, ListenersHearEveryChangeAndTheReset) {
  auto& n = make();
  int told = 0;
  // The callback holds a reference to a local, while the notifier lives on in the fixture after
  // the test body; the listener has to be removed before the body ends.
  const int id = n.addStateListener([&] { ++told; });
  test::awaitTask(n.setProxyChainEntry("a"));
  EXPECT_GE(told, 1);
  const int afterSet = told;
  test::awaitTask(n.setProxyChainEntry("a"));
  EXPECT_EQ(told, afterSet) << "the same node again changes nothing";
  EXPECT_EQ(rebuilds.size(), 1u);
  // Works on a readable store too, and brings the state back to the default config.
  test::awaitTask(n.discardLockedChainStore());
  EXPECT_GT(told, afterSet);
  EXPECT_EQ(n.state(), makeProxyChainConfig({}));
  n.removeStateListener(id);
  const int beforeRemoved = told;
  test::awaitTask(n.setProxyChainExit("b"));
  EXPECT_EQ(told, beforeRemoved) << "a removed listener hears nothing";
}

// A problem seen after the node names changed is published only the third time in a row; a
// clean result clears it at once.
TEST_F(ChainNotifierTest, NodeNameChangesPublishAProblemOnTheThirdFinding) {
  // Saved before make(), so the chain is there from the load. nodeNames is still empty at that
  // point, and no end is called missing without names, so the count starts at zero.
  test::awaitTask(store.save(withOwnNodes({}, {{"a", "b", std::nullopt, 1}})));
  auto& n = make();
  nodeNames = {"a"};
  n.nodeNamesChanged();
  n.nodeNamesChanged();
  EXPECT_FALSE(n.check().has_value());
  n.nodeNamesChanged();
  ASSERT_TRUE(n.check().has_value());
  EXPECT_EQ(*n.check(), (ProxyChainCheck{std::nullopt, "b", std::nullopt}));
  nodeNames = {"a", "b"};
  n.nodeNamesChanged();
  EXPECT_FALSE(n.check().has_value());
  EXPECT_EQ(n.problemCounter(), 0);
  // The clean result has set the count back to 0, so this finding is the first of a new row and
  // stays unpublished.
  nodeNames = {"a"};
  n.nodeNamesChanged();
  EXPECT_FALSE(n.check().has_value()) << "the count started again";
}

}  // namespace
}  // namespace vusk
