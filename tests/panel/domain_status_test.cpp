// The selected-domain holder and its service start.

#include <gtest/gtest.h>

#include "foundation/clock.h"
#include "foundation/redaction.h"
#include "panel/board_config.h"
#include "panel/build_constants.h"
#include "panel/domain_status.h"
#include "panel/module_initializer.h"
#include "panel_test_support.h"
#include "support/await.h"

namespace vusk::board {
namespace {

// The base has a value in the six fields compared here, so a field that the copy lost would differ
// from it. Latency is the exception: it is set to 42 and still comes out empty, so a caller that
// wants a latency in the new state cannot count on the old one for it.
TEST(DomainStatusCopy, GivenFieldsReplaceTheRestStaysAndLatencyIsDropped) {
  DomainStatusState base;
  base.status = DomainStatus::success;
  base.currentDomain = QStringLiteral("https://a.example");
  base.errorMessage = QStringLiteral("old");
  base.lastChecked = QDateTime::fromSecsSinceEpoch(100, Qt::UTC);
  base.latency = 42;
  base.availableDomains = {QStringLiteral("https://a.example")};

  const DomainStatusState kept = copyDomainStatusState(base);
  EXPECT_EQ(kept.status, DomainStatus::success);
  EXPECT_EQ(kept.currentDomain, base.currentDomain);
  EXPECT_EQ(kept.errorMessage, base.errorMessage);
  EXPECT_EQ(kept.lastChecked, base.lastChecked);
  EXPECT_EQ(kept.availableDomains, base.availableDomains);
  EXPECT_FALSE(kept.latency.has_value());

  DomainStatusChange change;
  change.status = DomainStatus::failed;
  // An empty list that was set counts as a given field. It replaces the one-entry list of the
  // base, while currentDomain, which the change leaves unset, keeps its value.
  change.availableDomains = QStringList{};
  const DomainStatusState moved = copyDomainStatusState(base, change);
  EXPECT_EQ(moved.status, DomainStatus::failed);
  EXPECT_TRUE(moved.availableDomains.isEmpty());
  EXPECT_EQ(moved.currentDomain, base.currentDomain);
  EXPECT_FALSE(moved.isReady());
  EXPECT_TRUE(moved.hasError());
  // isReady and hasError are not opposites: this state succeeded and still carries the message
  // "old", so both print true. The domain is written through maskHost and the list as its count,
  // which keeps the address itself out of the text.
  EXPECT_EQ(
      base.toString(),
      QStringLiteral("DomainStatusState(status: success, currentDomain: ") +
          maskHost(QStringLiteral("https://a.example")) +
          QStringLiteral(", isReady: true, latency: 42, availableDomains: 1, hasError: true)"));
}

class DomainStatusTest : public ::testing::Test {
 protected:
  DomainStatusTest() {
    BuildSettings s = BuildSettings::compiledDefaults();
    // Without built-in addresses, a module start that gets no settings finds no source and fails.
    // The failure test below depends on this.
    s.ossUrls = {};
    setBuildSettingsForTest(s);
  }
  ~DomainStatusTest() override {
    setBuildSettingsForTest(BuildSettings::compiledDefaults());
    // The config pointer is shared by the whole process. If it stayed set, the next test's service
    // would see a config before its own start had run. This body runs before the members go, so
    // module still exists here.
    setProcessBoardConfig(nullptr);
  }
  std::shared_ptr<DomainStatusService> service(std::function<QCoro::Task<void>()> start) {
    return std::make_shared<DomainStatusService>([] { return boardConfigInstance() != nullptr; },
                                                 [this, start]() -> QCoro::Task<void> {
                                                   // Counted before the await, so a start that throws
                                                   // is counted as well.
                                                   ++starts;
                                                   co_await start();
                                                 });
  }
  VirtualClock clock;
  ConfigModule module{{&clock, {}}};
  int starts = 0;
};

TEST_F(DomainStatusTest, ModuleStartFailureBecomesTheFailedStateAndALaterStartRetries) {
  test::LogCapture logs;
  auto svc = service([this]() -> QCoro::Task<void> { co_await module.registerConfigModule(); });
  DomainStatusNotifier notifier(clock, svc);
  std::vector<DomainStatusState> seen;
  // The listener joins after the constructor has already asked for the first start, and it still
  // has to see at least one state.
  notifier.listen([&](const DomainStatusState& s) { seen.push_back(s); });
  vusk::test::awaitTask(notifier.initDomainStatus());  // the second start, after the first
  EXPECT_EQ(notifier.state().status, DomainStatus::failed);
  EXPECT_EQ(
      notifier.state().errorMessage.value_or(QString()),
      QStringLiteral(
          "域名服务初始化失败: Invalid configuration: Remote config sources cannot be empty"));
  EXPECT_FALSE(svc->isInitialized());
  EXPECT_EQ(starts, 2);  // the failed start left the flag unset
  EXPECT_FALSE(seen.empty());
  EXPECT_TRUE(logs.contains(QStringLiteral("初始化失败")));
}

TEST_F(DomainStatusTest, StartRegistersTheModuleOnceAndDisposalClearsTheFlag) {
  // The source is passed in by hand because the fixture has emptied the built-in ones.
  const ConfigSettings settings = applyBuildDefines(parseBundledConfigYaml(
      "remote_config:\n  sources:\n    - url: https://a.example/c.json\n      name: a\n"));
  auto svc = service(
      [this, settings]() -> QCoro::Task<void> { co_await module.registerConfigModule(settings); });
  // Declared outside the inner block so that it still records what the notifier logs when it is
  // destroyed at the block's end.
  test::LogCapture logs;
  {
    DomainStatusNotifier notifier(clock, svc);
    vusk::test::awaitTask(svc->initDomainStatusService());
    EXPECT_TRUE(svc->isInitialized());
    EXPECT_NE(boardConfigInstance(), nullptr);
    // A started service alone does not make the state ready: it stays at checking until a domain
    // is set.
    EXPECT_EQ(notifier.state().status, DomainStatus::checking);
    EXPECT_FALSE(notifier.state().hasError());

    clock.setNow(QDateTime::fromSecsSinceEpoch(1'000'000, Qt::UTC));
    notifier.setPanelDomainDirectly(QStringLiteral("https://b.example"));
    EXPECT_TRUE(notifier.state().isReady());
    EXPECT_EQ(notifier.currentPanelDomain(), QStringLiteral("https://b.example"));
    EXPECT_EQ(notifier.state().availableDomains, QStringList{QStringLiteral("https://b.example")});
    EXPECT_EQ(notifier.state().lastChecked, clock.now());
  }
  // The notifier's construction and the awaited call both ask for a start, yet the module is
  // registered once.
  EXPECT_EQ(starts, 1);
  EXPECT_FALSE(svc->isInitialized());
  EXPECT_TRUE(logs.contains(QStringLiteral("释放资源")));
  EXPECT_TRUE(logs.contains(QStringLiteral("直接设置域名: ")));
  // The log line about the domain set directly must not carry the address in clear.
  EXPECT_FALSE(logs.contains(QStringLiteral("https://b.example")));
}

}  // namespace
}  // namespace vusk::board
