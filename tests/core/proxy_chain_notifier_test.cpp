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

const std::string kKey = "0123456789abcdef";

class ChainNotifierTest : public test::TempDirFixture {
 protected:
  std::filesystem::path file() const { return tempPath("proxy_chain.json"); }
  std::string bytes() const {
    std::ifstream in(file(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void writeBytes(const std::string& b) {
    std::ofstream out(file(), std::ios::binary);
    out << b;
  }
  ProxyChainNotifier& make() {
    ProxyChainNotifier::Hooks h;
    h.rebuild = [this](bool select) -> QCoro::Task<void> {
      rebuilds.push_back(select);
      co_return;
    };
    h.reservedNames = [this] { return reserved; };
    h.log = [this](const QString& l) { log << l; };
    notifier = std::make_unique<ProxyChainNotifier>(store, std::move(h));
    test::awaitTask(notifier->loadProxyChainForView());
    return *notifier;
  }
  ProxyChainConfig stored() {
    ProxyChainStore reader(file(), []() -> QCoro::Task<std::string> { co_return kKey; });
    return test::awaitTask(reader.loadProxyChainForBuild());
  }
  int count(const QString& needle) const {
    int n = 0;
    for (const auto& l : log)
      if (l.contains(needle)) ++n;
    return n;
  }
  ProxyChainStore store{file(), []() -> QCoro::Task<std::string> { co_return kKey; }};
  std::unique_ptr<ProxyChainNotifier> notifier;
  std::vector<bool> rebuilds;
  std::set<std::string> reserved;
  QStringList log;
};

TEST_F(ChainNotifierTest, EightChainsAtMostAndAnEmptyChainIsReused) {
  auto& n = make();
  ASSERT_EQ(n.state().chains.size(), 1u);
  // The first chain is empty: adding selects it.
  EXPECT_TRUE(test::awaitTask(n.addProxyChain()));
  EXPECT_EQ(n.state().chains.size(), 1u);
  for (int i = 0; i < 8; ++i) {
    test::awaitTask(n.setProxyChainEntry("in" + std::to_string(i)));
    test::awaitTask(n.setProxyChainExit("out" + std::to_string(i)));
    if (i < 7) {
      EXPECT_TRUE(test::awaitTask(n.addProxyChain())) << i;
      EXPECT_EQ(n.state().current, i + 1);
    }
  }
  ASSERT_EQ(n.state().chains.size(), 8u);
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
  EXPECT_EQ(stored().chains.size(), 8u);
}

TEST_F(ChainNotifierTest, DeleteKeepsOneChainAndMovesTheCurrentIndex) {
  auto& n = make();
  test::awaitTask(n.deleteProxyChain(0));
  EXPECT_EQ(n.state().chains.size(), 1u);
  test::awaitTask(n.setProxyChainEntry("a"));
  test::awaitTask(n.setProxyChainExit("b"));
  test::awaitTask(n.addProxyChain());
  test::awaitTask(n.setProxyChainEntry("c"));
  test::awaitTask(n.addProxyChain());
  ASSERT_EQ(n.state().current, 2);
  rebuilds.clear();
  test::awaitTask(n.deleteProxyChain(0));  // a complete chain before the current one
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
  test::awaitTask(n.setProxyChainExit("a"));
  EXPECT_FALSE(n.state().chains[0].exit.has_value());
  test::awaitTask(n.setProxyChainExit("b"));
  test::awaitTask(n.setProxyChainEntry("b"));
  EXPECT_EQ(n.state().chains[0].entry, "a");
}

TEST_F(ChainNotifierTest, RenameAvoidsTakenNamesAndClearsOnEmpty) {
  auto& n = make();
  reserved = {chainNodeName(std::string("Work")), chainNodeName(std::string("Work 2"))};
  test::awaitTask(n.renameProxyChain("  Work "));
  EXPECT_EQ(n.state().chains[0].label, "Work 3");
  const auto before = rebuilds.size();
  test::awaitTask(n.renameProxyChain("Work 3"));
  EXPECT_EQ(rebuilds.size(), before) << "the same label does nothing";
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
  EXPECT_GE(count("[proxy_chain] 旧密文未解开,拒绝 save 覆盖(防丢数据)"), 1);
  EXPECT_EQ(bytes(), garbage);
  test::awaitTask(n.resetProxyChains());
  EXPECT_FALSE(n.writeFrozen());
  EXPECT_FALSE(std::filesystem::exists(file()));
  test::awaitTask(n.setProxyChainEntry("x"));
  EXPECT_TRUE(std::filesystem::exists(file()));
  EXPECT_EQ(stored().chains[0].entry, "x");
}

TEST_F(ChainNotifierTest, UnparsableStoreFreezesToo) {
  test::awaitTask(store.save(makeProxyChainConfig({})));
  // A valid blob holding broken JSON.
  writeBytes(sealProfileBlob("{broken", kKey));
  auto& n = make();
  EXPECT_TRUE(n.writeFrozen());
  EXPECT_EQ(count("[proxy_chain] load 解析失败,冻结写入: "), 1);
}

TEST_F(ChainNotifierTest, OlderSingleChainFormIsRewrittenOnFirstLoad) {
  writeBytes(sealProfileBlob(R"({"nodes":[],"entry":"a","exit":"b","label":"Old"})", kKey));
  auto& n = make();
  EXPECT_FALSE(n.writeFrozen());
  ASSERT_EQ(n.state().chains.size(), 1u);
  EXPECT_EQ(n.state().chains[0].entry, "a");
  EXPECT_EQ(count("[proxy_chain] 旧格式已转存为当前格式"), 1);
  const auto text = test::awaitTask(store.readProxyChainText());
  EXPECT_NE(text.text.find("\"chains\""), std::string::npos);
  // A second load finds the current form and writes nothing.
  log.clear();
  make();
  EXPECT_EQ(count("[proxy_chain] 旧格式已转存为当前格式"), 0);
}

}  // namespace
}  // namespace vusk
