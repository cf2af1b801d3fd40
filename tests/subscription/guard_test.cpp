// The plan guard: the status rules, the expiry timer on the virtual clock (long plans, renewals,
// a plan already past), the panel re-check before a connect and its 30 s limit.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "subscription/subscription_guard_service.h"
#include "support/await.h"

namespace vusk {
namespace {

using test::awaitTask;

constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 24 * kHour;

AccountSnapshot signedIn() { return AccountSnapshot{true, false, PanelUser{}}; }

class FakeSource : public PanelSubscriptionSource {
 public:
  PlanSnapshot snap;
  int refreshes = 0;
  bool failRefresh = false;
  bool disposed = false;
  std::function<void(PlanSnapshot&)> onRefresh;
  PlanSnapshot snapshot() override {
    if (disposed) throw DisposedSourceError("container disposed");
    return snap;
  }
  QCoro::Task<void> refreshAccount() override {
    ++refreshes;
    if (failRefresh) throw std::runtime_error("panel unreachable");
    if (onRefresh) onRefresh(snap);
    co_return;
  }
};

TEST(GuardStatus, TableOfVerdicts) {
  VirtualClock clock;
  const QDateTime now = clock.now();
  const std::int64_t t = now.toSecsSinceEpoch();
  struct Case {
    const char* name;
    AccountSnapshot account;
    std::optional<SubscriptionInfo> info;
    SubscriptionStatusType status;
    QString title;
    QString detailPart;
  };
  const std::int64_t gb = 1LL << 30;
  const Case cases[] = {
      {"23h", signedIn(), SubscriptionInfo{0, 0, gb, t + 23 * kHour}, SubscriptionStatusType::valid,
       "Subscription expires today", "expire today"},
      {"3d1h", signedIn(), SubscriptionInfo{0, 0, gb, t + 3 * kDay + kHour},
       SubscriptionStatusType::valid, "Subscription expiring soon", "expire in 3 days"},
      {"4d", signedIn(), SubscriptionInfo{0, 0, gb, t + 4 * kDay}, SubscriptionStatusType::valid,
       "Subscription valid", "Subscription will expire in 4 days"},
      {"exhausted", signedIn(), SubscriptionInfo{gb, 1, gb, t + 10 * kDay},
       SubscriptionStatusType::exhausted, "Traffic exhausted", "used up"},
      {"exhausted but 2 days left", signedIn(), SubscriptionInfo{gb, 0, gb, t + 2 * kDay},
       SubscriptionStatusType::valid, "Subscription expiring soon", "expire in 2 days"},
      {"expired", signedIn(), SubscriptionInfo{0, 0, gb, t - kHour},
       SubscriptionStatusType::expired, "Subscription expired", "Plan expired on "},
      {"no info", signedIn(), std::nullopt, SubscriptionStatusType::noSubscription,
       "No subscription", "purchase a plan"},
      {"signed out", AccountSnapshot{}, SubscriptionInfo{0, 0, gb, t + 10 * kDay},
       SubscriptionStatusType::notLoggedIn, "Not logged in", "login"},
      {"banned", AccountSnapshot{true, false, PanelUser{true, 0}},
       SubscriptionInfo{0, 0, gb, t + 10 * kDay}, SubscriptionStatusType::banned,
       "Account suspended", "suspended"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = evaluateSubscriptionStatus(std::nullopt, c.info, c.account, now);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.title, c.title);
    ASSERT_TRUE(r.detail.has_value());
    EXPECT_TRUE(r.detail->contains(c.detailPart)) << r.detail->toStdString();
  }
}

TEST(GuardStatus, ExpiryOfBothSides) {
  PanelSubscription s;
  s.planId = 3;
  s.expiredAtMs = 2'000'000'000'000LL;
  // The header says "no expiry": no expiry at all.
  EXPECT_EQ(expiryEpochSecondsOf(s, SubscriptionInfo{0, 0, 10, 0}), 0);
  // The header's expiry lies before the panel's (renewal seen by the panel first).
  EXPECT_EQ(expiryEpochSecondsOf(s, SubscriptionInfo{0, 0, 10, 1'000}), 2'000'000'000);
  EXPECT_EQ(expiryEpochSecondsOf(std::nullopt, SubscriptionInfo{0, 0, 10, 1'000}), 1'000);
  EXPECT_EQ(expiryEpochSecondsOf(std::nullopt, std::nullopt), 0);
  EXPECT_EQ(formatDateYmd(QDate(2026, 1, 5)), QStringLiteral("2026-01-05"));
}

TEST(GuardStatus, TrafficSources) {
  PanelSubscription s;
  s.planId = 1;
  s.transferLimit = 100;
  s.uploadedBytes = 30;
  s.downloadedBytes = 20;
  EXPECT_EQ(trafficUsageOf(s, std::nullopt).source, TrafficSource::api);
  EXPECT_EQ(trafficUsageOf(s, std::nullopt).used, 50);
  s.hasUsageData = false;
  const auto header = trafficUsageOf(s, SubscriptionInfo{1, 2, 9, 0});
  EXPECT_EQ(header.source, TrafficSource::profileHeader);
  EXPECT_EQ(header.used, 3);
  EXPECT_EQ(trafficUsageOf(std::nullopt, std::nullopt, PanelUser{false, 7}).source,
            TrafficSource::quotaOnly);
  EXPECT_EQ(trafficUsageOf(std::nullopt, std::nullopt).source, TrafficSource::none);
}

struct GuardRig {
  VirtualClock clock;
  std::shared_ptr<FakeSource> source = std::make_shared<FakeSource>();
  bool connected = true;
  int disconnects = 0;
  int dialogs = 0;
  int refreshesViaPool = 0;
  std::vector<std::pair<QString, bool>> imports;
  // Keeps each import asked for; every one succeeds.
  struct RecordingImporter final : SubscriptionImporter {
    std::vector<std::pair<QString, bool>>* seen;
    explicit RecordingImporter(std::vector<std::pair<QString, bool>>* s) : seen(s) {}
    QCoro::Task<bool> importSubscription(QString url, bool force) override {
      seen->emplace_back(url, force);
      co_return true;
    }
  } importer{&imports};
  std::unique_ptr<SubscriptionGuardService> guard;

  GuardRig() {
    GuardHooks hooks;
    hooks.isConnected = [this] { return connected; };
    hooks.disconnect = [this]() -> QCoro::Task<void> {
      ++disconnects;
      connected = false;
      co_return;
    };
    hooks.showBlockedDialog = [this](SubscriptionStatusType) {
      ++dialogs;
      return true;
    };
    hooks.refreshViaPool = [this]() -> QCoro::Task<void> {
      ++refreshesViaPool;
      co_return;
    };
    guard = std::make_unique<SubscriptionGuardService>(clock, importer, hooks);
    guard->setSource(source);
    source->snap.account = signedIn();
  }
  std::int64_t nowSecs() const { return clock.now().toSecsSinceEpoch(); }
};

TEST(GuardTimer, PlanFortyDaysOutDoesNotFireEarly) {
  GuardRig rig;
  rig.source->snap.profileInfo = SubscriptionInfo{0, 0, 1LL << 30, rig.nowSecs() + 40 * kDay};
  rig.guard->startSubscriptionGuard();
  EXPECT_TRUE(rig.guard->expiryTimerArmed());
  rig.clock.advance(std::chrono::hours(24 * 40 - 1));
  EXPECT_EQ(rig.disconnects, 0);
  EXPECT_TRUE(rig.guard->running());
  EXPECT_TRUE(rig.guard->expiryTimerArmed());
  rig.clock.advance(std::chrono::hours(2));
  EXPECT_EQ(rig.disconnects, 1);
  EXPECT_FALSE(rig.guard->running());
  EXPECT_EQ(rig.guard->lastBlockingStatus(), SubscriptionStatusType::expired);
  EXPECT_EQ(rig.dialogs, 1);
  EXPECT_EQ(rig.refreshesViaPool, 1);
}

TEST(GuardTimer, RenewalBeforeExpiryReArms) {
  GuardRig rig;
  rig.source->snap.profileInfo = SubscriptionInfo{0, 0, 1LL << 30, rig.nowSecs() + 2 * kHour};
  rig.guard->startSubscriptionGuard();
  rig.source->snap.profileInfo->expire += 10 * kDay;  // renewed
  rig.clock.advance(std::chrono::hours(3));
  EXPECT_EQ(rig.disconnects, 0);
  EXPECT_TRUE(rig.guard->running());
  EXPECT_EQ(rig.guard->armedExpiry(), rig.source->snap.profileInfo->expire);
}

TEST(GuardTimer, PlanAlreadyPastDisconnectsAtOnce) {
  GuardRig rig;
  rig.source->snap.profileInfo = SubscriptionInfo{0, 0, 1LL << 30, rig.nowSecs() - 10};
  rig.guard->startSubscriptionGuard();
  rig.clock.runDue();
  EXPECT_EQ(rig.disconnects, 1);
  EXPECT_FALSE(rig.guard->running());
  EXPECT_FALSE(rig.guard->expiryTimerArmed());
}

TEST(GuardTimer, PeriodicRefreshEveryFiveMinutesWhileRunning) {
  GuardRig rig;
  rig.source->snap.profileInfo = SubscriptionInfo{0, 0, 1LL << 30, rig.nowSecs() + 30 * kDay};
  rig.guard->startSubscriptionGuard();
  rig.clock.advance(std::chrono::minutes(16));
  EXPECT_EQ(rig.source->refreshes, 3);
  rig.guard->stopSubscriptionGuard();
  rig.clock.advance(std::chrono::minutes(20));
  EXPECT_EQ(rig.source->refreshes, 3);
}

TEST(GuardConnect, SecondBlockedConnectWithin30sDoesNotAskThePanel) {
  GuardRig rig;
  rig.source->snap.profileInfo = SubscriptionInfo{0, 0, 1LL << 30, rig.nowSecs() - kDay};
  EXPECT_FALSE(awaitTask(rig.guard->guardAllowsVpnStart(true)));
  EXPECT_EQ(rig.source->refreshes, 1);
  EXPECT_EQ(rig.dialogs, 1);
  rig.clock.advance(std::chrono::seconds(20));
  EXPECT_FALSE(awaitTask(rig.guard->guardAllowsVpnStart(false)));
  EXPECT_EQ(rig.source->refreshes, 1);
  EXPECT_EQ(rig.dialogs, 1);  // not user initiated: no dialog
  rig.clock.advance(std::chrono::seconds(11));
  EXPECT_FALSE(awaitTask(rig.guard->guardAllowsVpnStart(true)));
  EXPECT_EQ(rig.source->refreshes, 2);
}

TEST(GuardConnect, FailedRecheckDoesNotCountAgainstTheLimit) {
  GuardRig rig;
  rig.source->snap.profileInfo = SubscriptionInfo{0, 0, 1LL << 30, rig.nowSecs() - kDay};
  rig.source->failRefresh = true;
  EXPECT_FALSE(awaitTask(rig.guard->guardAllowsVpnStart(false)));
  EXPECT_FALSE(awaitTask(rig.guard->guardAllowsVpnStart(false)));
  EXPECT_EQ(rig.source->refreshes, 2);
}

TEST(GuardConnect, PanelSaysValidThenTheSubscriptionIsImportedAgain) {
  GuardRig rig;
  rig.source->snap.profileInfo = SubscriptionInfo{0, 0, 1LL << 30, rig.nowSecs() - kDay};
  rig.source->onRefresh = [&](PlanSnapshot& s) {
    PanelSubscription sub;
    sub.planId = 2;
    sub.expiredAtMs = (rig.nowSecs() + 20 * kDay) * 1000;
    sub.transferLimit = 1LL << 30;
    sub.subscribeUrl = QStringLiteral("https://panel.example/s/abc");
    s.subscription = sub;
  };
  EXPECT_TRUE(awaitTask(rig.guard->guardAllowsVpnStart(true)));
  ASSERT_EQ(rig.imports.size(), 1u);
  EXPECT_EQ(rig.imports[0].first, QStringLiteral("https://panel.example/s/abc"));
  EXPECT_TRUE(rig.imports[0].second);
  EXPECT_EQ(rig.dialogs, 0);
}

TEST(GuardConnect, SignedOutOrDisposedSourceLetsTheConnectThrough) {
  GuardRig rig;
  rig.source->snap.account = AccountSnapshot{};
  EXPECT_TRUE(awaitTask(rig.guard->guardAllowsVpnStart(true)));
  rig.source->snap.account = signedIn();
  rig.source->disposed = true;
  EXPECT_TRUE(awaitTask(rig.guard->guardAllowsVpnStart(true)));
  EXPECT_FALSE(rig.guard->hasSource());
}

TEST(GuardConnect, NoPlanFromPanelBlocksWithoutDialogFromTheStatusRoad) {
  GuardRig rig;
  PanelSubscription none;
  none.planId = 0;
  rig.source->snap.subscription = none;
  const auto v = rig.guard->guardQuickCheck();
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(v->status, SubscriptionStatusType::noSubscription);
  awaitTask(rig.guard->autoDisconnectForStatus(SubscriptionStatusType::noSubscription));
  EXPECT_EQ(rig.disconnects, 1);
  EXPECT_EQ(rig.dialogs, 0);
}

}  // namespace
}  // namespace vusk
