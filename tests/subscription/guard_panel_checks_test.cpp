// The plan guard's panel checks: the status order its watcher and checks use, the check after a
// failed egress probe (verdicts, 60 s spacing by the panel clock, failures that never
// disconnect, one at a time) and the re-check before disconnecting for "no plan".

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "subscription/subscription_guard_service.h"
#include "support/await.h"
#include "support/log_capture.h"

namespace vusk {
namespace {

using namespace std::chrono_literals;
using test::awaitTask;
using T = SubscriptionStatusType;

constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;

class PanelSource : public PanelSubscriptionSource {
 public:
  PlanSnapshot snap;
  int refreshes = 0;
  bool failRefresh = false;
  bool disposed = false;
  // Virtual time a refresh takes (none: it ends at once).
  std::optional<Millis> takes;
  Clock* clock = nullptr;
  std::function<void(PlanSnapshot&)> onRefresh;
  PlanSnapshot snapshot() override {
    if (disposed) throw DisposedSourceError("container disposed");
    return snap;
  }
  QCoro::Task<void> refreshAccount() override {
    ++refreshes;
    if (takes) co_await clock->sleep(*takes);
    if (failRefresh) throw std::runtime_error("panel unreachable");
    if (onRefresh) onRefresh(snap);
  }
};

PanelSubscription plan(std::int64_t expiredAtMs, std::int64_t limit = 100, std::int64_t used = 0) {
  PanelSubscription s;
  s.planId = 4;
  s.expiredAtMs = expiredAtMs;
  s.transferLimit = limit;
  s.downloadedBytes = used;
  return s;
}

struct PanelChecksRig {
  VirtualClock clock;
  std::shared_ptr<PanelSource> source = std::make_shared<PanelSource>();
  bool connected = true;
  int disconnects = 0;
  std::vector<T> dialogs;
  std::vector<QString> repulls;
  Millis panelOffset{0};
  struct NoImports final : SubscriptionImporter {
    QCoro::Task<bool> importSubscription(QString, bool) override { co_return false; }
  } importer;
  std::unique_ptr<SubscriptionGuardService> guard;

  PanelChecksRig() {
    GuardHooks hooks;
    hooks.isConnected = [this] { return connected; };
    hooks.disconnect = [this]() -> QCoro::Task<void> {
      ++disconnects;
      connected = false;
      co_return;
    };
    hooks.showBlockedDialog = [this](T status) {
      dialogs.push_back(status);
      return true;
    };
    hooks.refreshViaPool = []() -> QCoro::Task<void> { co_return; };
    hooks.panelClockOffset = [this] { return panelOffset; };
    hooks.repullOnNodeFailure = [this](QString reason) -> QCoro::Task<void> {
      repulls.push_back(reason);
      co_return;
    };
    guard = std::make_unique<SubscriptionGuardService>(clock, importer, hooks);
    guard->setSource(source);
    source->clock = &clock;
    source->snap.account = AccountSnapshot{true, false, PanelUser{}};
    source->snap.subscription = plan(nowMs() + 30 * kDayMs);
  }
  std::int64_t nowMs() const { return clock.nowMs(); }
  // Running with a plan far from its end.
  void start() {
    guard->startSubscriptionGuard();
    ASSERT_TRUE(guard->running());
  }
};

TEST(GuardServerTime, PastByThePanelsClock) {
  PanelChecksRig rig;
  const QDateTime local = rig.clock.now();
  EXPECT_FALSE(rig.guard->isPastServerNow(std::nullopt));
  EXPECT_FALSE(rig.guard->isPastServerNow(QDateTime()));
  EXPECT_TRUE(rig.guard->isPastServerNow(local.addSecs(-1)));
  EXPECT_FALSE(rig.guard->isPastServerNow(local.addSecs(1)));
  // The panel's clock runs a minute ahead: a time 30 s ahead of the local clock has passed.
  rig.panelOffset = Millis(60'000);
  EXPECT_EQ(rig.guard->serverAdjustedNow(), local.addSecs(60));
  EXPECT_TRUE(rig.guard->isPastServerNow(local.addSecs(30)));
  EXPECT_FALSE(rig.guard->isPastServerNow(local.addSecs(90)));
}

TEST(GuardStatusOrder, TheFirstRuleThatHoldsDecides) {
  PanelChecksRig rig;
  const std::int64_t now = rig.nowMs();
  PanelSubscription noPlan = plan(now + kDayMs);
  noPlan.planId = 0;
  PanelSubscription noDate = plan(0, 100, 100);
  noDate.expiredAtMs.reset();
  struct Case {
    const char* name;
    AccountSnapshot account;
    std::optional<PanelSubscription> subscription;
    Millis panelOffset;
    T status;
  } cases[] = {
      {"signed out", AccountSnapshot{}, plan(now - kDayMs), Millis(0), T::notLoggedIn},
      {"banned before expired", AccountSnapshot{true, false, PanelUser{true, 0}},
       plan(now - kDayMs), Millis(0), T::banned},
      {"no panel record", AccountSnapshot{true, false, PanelUser{}}, std::nullopt, Millis(0),
       T::noSubscription},
      {"plan id 0", AccountSnapshot{true, false, PanelUser{}}, noPlan, Millis(0),
       T::noSubscription},
      {"expired by the panel's clock only", AccountSnapshot{true, false, PanelUser{}},
       plan(now + 60'000, 100, 100), Millis(120'000), T::expired},
      {"used up two days before the end", AccountSnapshot{true, false, PanelUser{}},
       plan(now + 2 * kDayMs, 100, 100), Millis(0), T::exhausted},
      {"used up without an end date", AccountSnapshot{true, false, PanelUser{}}, noDate, Millis(0),
       T::exhausted},
      {"a total of 0 is never used up", AccountSnapshot{true, false, PanelUser{}},
       plan(now + kDayMs, 0, 500), Millis(0), T::valid},
      {"valid", AccountSnapshot{true, false, PanelUser{}}, plan(now + kDayMs, 100, 99), Millis(0),
       T::valid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rig.source->snap.account = c.account;
    rig.source->snap.subscription = c.subscription;
    rig.panelOffset = c.panelOffset;
    EXPECT_EQ(rig.guard->subscriptionStatus(), c.status);
  }
  rig.source->disposed = true;
  EXPECT_EQ(rig.guard->subscriptionStatus(), T::valid) << "a gone container is no verdict";
  rig.guard->setSource(nullptr);
  EXPECT_EQ(rig.guard->subscriptionStatus(), T::valid);
}

TEST(GuardProbeCheck, ThePanelsVerdictDecides) {
  struct Case {
    const char* name;
    std::function<void(PlanSnapshot&, std::int64_t nowMs)> panelSays;
    int disconnects;
    std::optional<T> dialog;
    int repulls;
  } cases[] = {
      {"still valid: the nodes are pulled again", [](PlanSnapshot&, std::int64_t) {}, 0,
       std::nullopt, 1},
      {"banned",
       [](PlanSnapshot& s, std::int64_t) {
         s.account.user = PanelUser{true, 0};
       },
       1, T::banned, 0},
      {"expired", [](PlanSnapshot& s, std::int64_t now) { s.subscription = plan(now - 1000); }, 1,
       T::expired, 0},
      {"used up",
       [](PlanSnapshot& s, std::int64_t now) { s.subscription = plan(now + kDayMs, 10, 10); }, 1,
       T::exhausted, 0},
      {"no record after the refresh", [](PlanSnapshot& s, std::int64_t) { s.subscription.reset(); },
       0, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelChecksRig rig;
    rig.start();
    rig.source->onRefresh = [&](PlanSnapshot& s) { c.panelSays(s, rig.nowMs()); };
    test::LogCapture logs;
    awaitTask(rig.guard->checkArrearsAfterProbeFailure());
    EXPECT_EQ(rig.source->refreshes, 1);
    EXPECT_EQ(logs.count(QStringLiteral("出口探测失败 → 强制拉面板核实是否欠费/到期")), 1);
    EXPECT_EQ(rig.disconnects, c.disconnects);
    EXPECT_EQ(rig.dialogs.size(), c.dialog ? 1u : 0u);
    if (c.dialog) {
      EXPECT_EQ(rig.dialogs.front(), *c.dialog);
      EXPECT_FALSE(rig.guard->running());
      EXPECT_EQ(rig.guard->lastBlockingStatus(), *c.dialog);
    }
    EXPECT_EQ(static_cast<int>(rig.repulls.size()), c.repulls);
    if (c.repulls) {
      EXPECT_EQ(rig.repulls.front(), QStringLiteral("出口探不到"));
    }
    EXPECT_FALSE(rig.guard->probeCheckRunning());
  }
}

TEST(GuardProbeCheck, SixtySecondsApartByThePanelClockAndOneAtATime) {
  PanelChecksRig rig;
  rig.start();
  rig.source->takes = 2s;
  auto first = rig.guard->checkArrearsAfterProbeFailure();
  EXPECT_TRUE(rig.guard->probeCheckRunning());
  awaitTask(rig.guard->checkArrearsAfterProbeFailure());
  EXPECT_EQ(rig.source->refreshes, 1) << "a second failure while one check runs is ignored";
  awaitTask(std::move(first), rig.clock, 5s);

  rig.source->takes.reset();
  rig.clock.advance(50s);
  awaitTask(rig.guard->checkArrearsAfterProbeFailure());
  EXPECT_EQ(rig.source->refreshes, 1) << "52 s after the first";
  // The panel's clock runs 10 s ahead of the local one: the spacing is over by its reading.
  rig.panelOffset = 10s;
  awaitTask(rig.guard->checkArrearsAfterProbeFailure());
  EXPECT_EQ(rig.source->refreshes, 2);
  EXPECT_EQ(rig.disconnects, 0);
}

TEST(GuardProbeCheck, AFailedCheckNeverDisconnects) {
  PanelChecksRig rig;
  rig.start();
  rig.source->failRefresh = true;
  test::LogCapture logs;
  awaitTask(rig.guard->checkArrearsAfterProbeFailure());
  EXPECT_EQ(logs.count(QStringLiteral("核实失败(可能纯网络问题,不误报欠费): ")), 1);
  EXPECT_TRUE(logs.contains(QStringLiteral("panel unreachable"))) << logs.joined().toStdString();
  EXPECT_EQ(rig.disconnects, 0);
  EXPECT_TRUE(rig.guard->running());
  EXPECT_FALSE(rig.guard->probeCheckRunning());
  EXPECT_TRUE(rig.repulls.empty());
  // The failed check counts for the spacing.
  rig.source->failRefresh = false;
  rig.clock.advance(30s);
  awaitTask(rig.guard->checkArrearsAfterProbeFailure());
  EXPECT_EQ(rig.source->refreshes, 1);
}

TEST(GuardProbeCheck, NoCheckWithoutARunningGuardASourceOrASignedInUser) {
  struct Case {
    const char* name;
    std::function<void(PanelChecksRig&)> setUp;
  } cases[] = {
      {"guard not running", [](PanelChecksRig&) {}},
      {"signed out",
       [](PanelChecksRig& r) {
         r.start();
         r.source->snap.account = AccountSnapshot{};
       }},
      {"no source",
       [](PanelChecksRig& r) {
         r.start();
         r.guard->setSource(nullptr);
       }},
      {"source gone",
       [](PanelChecksRig& r) {
         r.start();
         r.source->disposed = true;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelChecksRig rig;
    c.setUp(rig);
    awaitTask(rig.guard->checkArrearsAfterProbeFailure());
    EXPECT_EQ(rig.source->refreshes, 0);
    EXPECT_EQ(rig.disconnects, 0);
    EXPECT_FALSE(rig.guard->probeCheckRunning());
  }
}

TEST(GuardNoPlanCheck, DisconnectsOnlyWhenThePanelBringsANewRecordWithoutAPlan) {
  struct Case {
    const char* name;
    std::function<void(PlanSnapshot&)> panelSays;
    bool failRefresh;
    bool running;
    int disconnects;
    const char* logged;
  } cases[] = {
      {"the same record", [](PlanSnapshot&) {}, false, true, 0,
       "\"无套餐\"核实没拿到新数据,不断开"},
      {"no record", [](PlanSnapshot& s) { s.subscription.reset(); }, false, true, 0,
       "\"无套餐\"核实没拿到新数据,不断开"},
      {"a new record, still no plan", [](PlanSnapshot& s) { s.subscription->downloadedBytes = 7; },
       false, true, 1, "面板再次确认无套餐 → 断开并提示"},
      {"a new record with a plan", [](PlanSnapshot& s) { s.subscription->planId = 9; }, false, true,
       0, nullptr},
      {"a new record, but the guard stopped meanwhile",
       [](PlanSnapshot& s) { s.subscription->downloadedBytes = 7; }, false, false, 0, nullptr},
      {"the refresh fails", [](PlanSnapshot&) {}, true, true, 0, "\"无套餐\"核实失败,不断开: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PanelChecksRig rig;
    rig.source->snap.subscription->planId = 0;
    rig.start();
    if (!c.running) rig.guard->stopSubscriptionGuard();
    rig.source->failRefresh = c.failRefresh;
    rig.source->onRefresh = c.panelSays;
    test::LogCapture logs;
    awaitTask(rig.guard->confirmNoPlanAndDisconnect());
    EXPECT_EQ(rig.source->refreshes, 1);
    EXPECT_EQ(rig.disconnects, c.disconnects);
    if (c.disconnects) {
      ASSERT_EQ(rig.dialogs.size(), 1u) << "the block dialog shows also for no plan";
      EXPECT_EQ(rig.dialogs.front(), T::noSubscription);
    } else {
      EXPECT_TRUE(rig.dialogs.empty());
    }
    if (c.logged) {
      EXPECT_EQ(logs.count(QString::fromUtf8(c.logged)), 1) << logs.joined().toStdString();
    }
    EXPECT_FALSE(rig.guard->noPlanCheckRunning());
  }
}

TEST(GuardNoPlanCheck, OneAtATime) {
  PanelChecksRig rig;
  rig.source->snap.subscription->planId = 0;
  rig.start();
  rig.source->takes = 1s;
  auto first = rig.guard->confirmNoPlanAndDisconnect();
  awaitTask(rig.guard->confirmNoPlanAndDisconnect());
  EXPECT_EQ(rig.source->refreshes, 1);
  awaitTask(std::move(first), rig.clock, 3s);
  EXPECT_FALSE(rig.guard->noPlanCheckRunning());
  awaitTask(rig.guard->confirmNoPlanAndDisconnect(), rig.clock, 3s);
  EXPECT_EQ(rig.source->refreshes, 2);
}

}  // namespace
}  // namespace vusk
