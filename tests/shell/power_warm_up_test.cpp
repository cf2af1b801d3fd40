// The panel warm-up started with the application view: it takes the cached road first and a
// failing start never reaches its caller.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "foundation/clock.h"
#include "panel/board_config.h"
#include "panel/board_sdk.h"
#include "panel/domain_status.h"
#include "panel/panel_errors.h"
#include "panel/panel_startup.h"
#include "shell/power/power_events.h"
#include "support/await.h"

namespace vusk::shell {
namespace {

TEST(WarmUpTest, AFailedPanelStartStaysInsideTheWarmUp) {
  VirtualClock clock;
  board::BoardConfig config{nullptr, clock, QStringLiteral("xboard"), QStringLiteral("/api/v1")};
  board::DomainStatusNotifier domains{clock};
  int liveRefreshes = 0;
  board::StartupDeps d;
  d.clock = &clock;
  d.board = [&config] { return &config; };
  d.refreshRemoteConfigNow = [&liveRefreshes]() -> QCoro::Task<void> {
    ++liveRefreshes;
    throw board::PlainError(QStringLiteral("all sources failed"));
    co_return;
  };
  board::InitializationNotifier notifier(std::move(d), domains);
  bool snapshotStepSeen = false;
  notifier.listen([&](const board::InitializationState& s) {
    // The cached road is tried first: no cache bypass.
    if (s.currentStepDescription == QStringLiteral("Loading cached configuration...") &&
        liveRefreshes == 0)
      snapshotStepSeen = true;
  });
  EXPECT_NO_THROW(test::awaitTask(warmUpInitialization(notifier), clock, std::chrono::seconds(60)));
  EXPECT_EQ(notifier.state().status, board::InitializationStatus::failed);
  EXPECT_EQ(liveRefreshes, 1);
  EXPECT_TRUE(snapshotStepSeen);
  board::boardSdk().releaseBoardSdkResources(false);
}

}  // namespace
}  // namespace vusk::shell
