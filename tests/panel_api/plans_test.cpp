// The plan list against the stand-in panel in both flavours: its start on a ready panel, the
// 10-minute cache counted in whole minutes, the single flight, the one retry after a network
// failure, visibility and sort, the sign-out; the renew entries that open the purchase page for
// the user's plan; the plan card's one-at-a-time guard; the plans page's route link and the
// guard's combined expiry.

#include <gtest/gtest.h>

#include <stdexcept>

#include "account_session_fixture.h"
#include "panel_api/account/account_plan_source.h"
#include "panel_api/commerce/commerce_clock.h"
#include "panel_api/commerce/load_state.h"
#include "panel_api/commerce/plan_card_guard.h"
#include "panel_api/commerce/plan_list.h"
#include "panel_api/commerce/plans.h"
#include "support/log_capture.h"
#include "support/qml_scene.h"

namespace vusk::panel_api {
namespace {

using namespace std::chrono_literals;
using testbed::Fault;

constexpr RefreshFlags kMetadataOnly{.silent = true, .reimportProfile = false};
const char* kPlanPath = "/user/plan/fetch";

// A screen the purchase opens from, recording what it was asked to show.
struct FakeScreen final : PurchaseContext {
  bool shown = true;
  bool failPush = false;
  std::vector<std::pair<std::int64_t, std::optional<QString>>> pushed;
  QStringList routes;
  bool mounted() const override { return shown; }
  void pushPlanPurchasePage(const DomainPlan& plan,
                            const std::optional<QString>& initialPeriod) override {
    if (failPush) throw std::runtime_error("the navigator went away");
    pushed.emplace_back(plan.id, initialPeriod);
  }
  void routeTo(const QString& location) override { routes << location; }
};

struct FakePlansPage final : PlansPage {
  std::optional<QString> planIdParameter;
  std::vector<std::int64_t> linked;
  std::optional<QString> routeQueryParameter(const QString& name) const override {
    return name == QStringLiteral("planId") ? planIdParameter : std::nullopt;
  }
  void recordLinkedPlan(const DomainPlan& plan) override { linked.push_back(plan.id); }
};

struct NoImports final : SubscriptionImporter {
  QCoro::Task<bool> importSubscription(QString, bool) override { co_return true; }
};

nlohmann::json plan(int id, std::optional<int> sort, bool show = true) {
  nlohmann::json p = {{"id", id},
                      {"group_id", 1},
                      {"name", "Plan " + std::to_string(id)},
                      {"transfer_enable", 100},
                      {"show", show},
                      {"renew", true},
                      {"month_price", 1000}};
  if (sort) p["sort"] = *sort;
  return p;
}

class PlansTest : public AccountSessionTest {
 protected:
  void SetUp() override {
    AccountSessionTest::SetUp();
    panel.clearPlans();
    container->holder(commerceClockProvider).set(&clock);
  }

  PlanListNotifier& plans() { return *container->read(planListProvider).notifier; }
  std::vector<std::int64_t> listedIds() {
    std::vector<std::int64_t> ids;
    for (const auto& p : container->read(planListProvider).plans) ids.push_back(p.id);
    return ids;
  }
  LoadState loadState() { return container->read(planLoadStateProvider); }
  void setStartup(board::InitializationStatus s) {
    container->holder(panelStartupStatusProvider).set(s);
  }
  // The user's plan and subscription, as after a sign-in.
  void loadAccount() {
    test::awaitTask(refresh->refreshAccountData(kMetadataOnly));
    settle();
    ASSERT_TRUE(account().subscription);
  }
};

TEST_P(PlansTest, APageOpenedTwiceWithinTenMinutesRequestsOnceAForcedRefreshAgain) {
  panel.addPlan(plan(1, 1));
  PlanListNotifier& list = plans();
  EXPECT_TRUE(list.isPlanCacheStale()) << "never loaded";

  test::awaitTask(refreshPlansIfStale(list));
  EXPECT_EQ(requests(kPlanPath), 1u);
  EXPECT_EQ(listedIds(), std::vector<std::int64_t>{1});
  ASSERT_TRUE(loadState().loadedAt);
  EXPECT_FALSE(loadState().isLoading);

  clock.advance(10min + 59s);
  EXPECT_FALSE(list.isPlanCacheStale()) << "10 minutes 59 seconds are 10 whole minutes";
  test::awaitTask(refreshPlansIfStale(list));
  test::awaitTask(list.loadPlansOnce());
  EXPECT_EQ(requests(kPlanPath), 1u);

  test::awaitTask(refreshPlansPage(list));
  EXPECT_EQ(requests(kPlanPath), 2u) << "the forced refresh ignores the cache";

  clock.advance(11min);
  EXPECT_TRUE(list.isPlanCacheStale());
  test::awaitTask(refreshPlansIfStale(list));
  EXPECT_EQ(requests(kPlanPath), 3u);
}

TEST_P(PlansTest, EveryCallerDuringALoadGetsThatLoad) {
  panel.addPlan(plan(1, 1));
  test::LogCapture logs;
  panel.setFault(kPlanPath, Fault::delayed(400ms));
  PlanListNotifier& list = plans();
  auto first = list.loadPlansOnce();
  auto second = list.loadPlansOnce();
  EXPECT_TRUE(list.loadInFlight());
  auto forced = list.forceReloadPlans();
  auto page = refreshPlansIfStale(list);  // loading: the page starts nothing of its own
  test::awaitTask(std::move(first));
  test::awaitTask(std::move(second));
  test::awaitTask(std::move(forced));
  test::awaitTask(std::move(page));
  EXPECT_EQ(requests(kPlanPath), 1u);
  EXPECT_FALSE(list.loadInFlight()) << "forgotten once it ended";
  EXPECT_EQ(logs.count(QStringLiteral("套餐列表已有请求在飞,并入等待")), 1);
  EXPECT_EQ(listedIds(), std::vector<std::int64_t>{1});
}

TEST_P(PlansTest, AConnectionResetIsReadAgainAfter800MsAPanelRefusalIsNot) {
  panel.addPlan(plan(1, 1));
  // Every send of the first read is reset (the platform client may resend on its own).
  panel.setFault(kPlanPath, Fault::connectionReset());
  PlanListNotifier& list = plans();
  const std::size_t timersBefore = clock.pendingTimers();
  auto loading = list.forceReloadPlans();
  // The failure comes back (each reset send is logged before it is reset); the retry's pause
  // waits on the virtual clock.
  ASSERT_TRUE(waitFor([&] { return clock.pendingTimers() > timersBefore; }));
  const std::size_t pausing = clock.pendingTimers();
  const std::size_t firstRead = requests(kPlanPath);
  ASSERT_GE(firstRead, 1u);
  panel.clearFaults();
  clock.advance(799ms);
  // A pause that ended early would have left the clock and sent the second read by now.
  EXPECT_EQ(clock.pendingTimers(), pausing) << "not before 800 ms";
  EXPECT_EQ(requests(kPlanPath), firstRead) << "not before 800 ms";
  clock.advance(1ms);
  test::awaitTask(std::move(loading));
  EXPECT_EQ(requests(kPlanPath), firstRead + 1);
  EXPECT_EQ(listedIds(), std::vector<std::int64_t>{1});
  EXPECT_FALSE(loadState().message);

  // A refusal with a message: no second read, the old list stays, the text is kept.
  panel.setFault(kPlanPath, Fault::json(400, "套餐维护中"));
  auto refused = list.forceReloadPlans();
  ASSERT_TRUE(waitFor([&] { return !loadState().isLoading; }));
  clock.advance(5s);
  test::awaitTask(std::move(refused));
  EXPECT_EQ(requests(kPlanPath), firstRead + 2);
  EXPECT_EQ(listedIds(), std::vector<std::int64_t>{1});
  ASSERT_TRUE(loadState().message);
  EXPECT_TRUE(loadState().message->contains(QStringLiteral("套餐维护中")))
      << loadState().message->toStdString();
  EXPECT_FALSE(loadState().loadedAt);
}

TEST(PlanListText, NetworkLookingFailures) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"connectionError: SocketException: Connection closed by the server", true},
      {"SocketException: Failed host lookup: 'panel.example'", true},
      {"HandshakeException: handshake failed", true},
      {"HttpException: protocol failure (99)", true},
      {"TlsError: bad record", true},
      {"HttpClientError [connectionError]: x", true},
      {"OS Error: Broken pipe, errno = 32", true},
      {"read failed errno=104", true},
      {"Connection reset by peer", true},
      {"Connection refused", true},
      {"connection reset by peer", false},  // compared with case
      {"套餐维护中", false},
      {"The request took longer than 15000ms to answer", false},
  };
  for (const auto& [text, network] : cases)
    EXPECT_EQ(looksLikeNetworkError(QString::fromUtf8(text)), network) << text;
}

TEST_P(PlansTest, HiddenPlansAreNeverListedAndPlansWithoutSortComeLast) {
  panel.addPlan(plan(1, 3));
  panel.addPlan(plan(2, 1, false));
  panel.addPlan(plan(3, std::nullopt));
  panel.addPlan(plan(4, 1));
  panel.addPlan(plan(5, std::nullopt));
  panel.addPlan(plan(6, 2));
  test::awaitTask(plans().forceReloadPlans());
  EXPECT_EQ(listedIds(), (std::vector<std::int64_t>{4, 6, 1, 3, 5}));
}

TEST_P(PlansTest, ReadyPanelAndSignedInUserLoadSignOutEmpties) {
  panel.addPlan(plan(1, 1));
  PlanListNotifier& list = plans();
  settleNow();
  EXPECT_EQ(requests(kPlanPath), 0u) << "the panel is not ready yet";
  setStartup(board::InitializationStatus::ready);
  ASSERT_TRUE(waitFor([&] { return !listedIds().empty(); }));
  EXPECT_EQ(requests(kPlanPath), 1u);

  test::LogCapture logs;
  notifier().replaceState(AccountState{});
  EXPECT_TRUE(listedIds().empty());
  EXPECT_EQ(loadState(), LoadState{});
  EXPECT_TRUE(logs.contains(QStringLiteral("清空套餐列表")));

  // Signing in on the ready panel loads again; signed out, a load asks for a sign-in.
  notifier().replaceState(AccountState{.isAuthenticated = true});
  ASSERT_TRUE(waitFor([&] { return !listedIds().empty(); }));
  EXPECT_EQ(requests(kPlanPath), 2u);
  notifier().replaceState(AccountState{});
  test::awaitTask(list.loadPlansOnce());
  EXPECT_EQ(loadState().message, QStringLiteral("Please log in first"));
  EXPECT_EQ(requests(kPlanPath), 2u);
}

TEST_P(PlansTest, ABuildOnAReadyPanelLoadsAfterTheBuild) {
  panel.addPlan(plan(1, 1));
  setStartup(board::InitializationStatus::ready);
  plans();
  EXPECT_EQ(requests(kPlanPath), 0u);
  clock.runDue();
  ASSERT_TRUE(waitFor([&] { return !listedIds().empty(); }));
  EXPECT_EQ(requests(kPlanPath), 1u);
}

TEST_P(PlansTest, ALoadAnsweredAfterASignOutLeavesTheListEmpty) {
  panel.addPlan(plan(1, 1));
  panel.setFault(kPlanPath, Fault::delayed(1000ms));
  auto loading = plans().forceReloadPlans();
  // The request log has an entry once the answer goes out: the sign-out comes while the stand-in
  // still holds the request, not after its answer was written.
  ASSERT_TRUE(waitFor([&] { return panel.peakConcurrent(kPlanPath) > 0; }));
  EXPECT_EQ(requests(kPlanPath), 0u);
  notifier().replaceState(AccountState{});
  test::awaitTask(std::move(loading));
  EXPECT_TRUE(listedIds().empty());
  EXPECT_EQ(loadState(), LoadState{});
}

TEST_P(PlansTest, RenewWithoutAPlanIdLandsOnThePlansPage) {
  ASSERT_FALSE(account().subscription);
  ASSERT_FALSE(account().user);
  FakeScreen screen;
  test::awaitTask(loadPlanOnce(screen, *container));
  EXPECT_EQ(screen.routes, QStringList{QStringLiteral("/plans")});
  EXPECT_TRUE(screen.pushed.empty());
  EXPECT_EQ(requests(kPlanPath), 0u);
}

TEST_P(PlansTest, TheStatusButtonOpensOnTheResetPeriodOnlyForExhaustedWithAResetPrice) {
  nlohmann::json withReset = plan(1, 1);
  withReset["reset_price"] = 500;
  panel.addPlan(withReset);
  loadAccount();
  FakeScreen screen;
  auto press = [&](SubscriptionStatusType status) {
    test::awaitTask(onPlanStatusActionPressed(screen, *container, {.status = status}));
  };
  press(SubscriptionStatusType::exhausted);
  press(SubscriptionStatusType::expired);
  test::awaitTask(loadPlanOnce(screen, *container));  // "Renew plan": never a preset
  const std::vector<std::pair<std::int64_t, std::optional<QString>>> expected = {
      {1, QStringLiteral("reset_price")}, {1, std::nullopt}, {1, std::nullopt}};
  EXPECT_EQ(screen.pushed, expected);
  EXPECT_EQ(requests(kPlanPath), 1u) << "the list is loaded once and then read";

  // A plan without a reset price opens on no period even for exhausted.
  panel.clearPlans();
  panel.addPlan(plan(1, 1));
  test::awaitTask(plans().forceReloadPlans());
  screen.pushed.clear();
  press(SubscriptionStatusType::exhausted);
  ASSERT_EQ(screen.pushed.size(), 1u);
  EXPECT_EQ(screen.pushed[0].second, std::nullopt);
}

TEST_P(PlansTest, APlanMissingFromTheListIsFetchedByIdElseThePlansPage) {
  panel.addPlan(plan(1, 1, false));  // the user's plan is no longer sold
  panel.addPlan(plan(2, 1));
  loadAccount();
  FakeScreen screen;
  test::awaitTask(loadPlanForPurchase(screen, *container, true));
  ASSERT_EQ(screen.pushed.size(), 1u);
  EXPECT_EQ(screen.pushed[0].first, 1);
  EXPECT_EQ(screen.pushed[0].second, std::nullopt) << "no reset price";
  EXPECT_TRUE(screen.routes.isEmpty());

  // Gone from the panel too: the plans page.
  panel.clearPlans();
  panel.addPlan(plan(2, 1));
  test::LogCapture logs;
  test::awaitTask(loadPlanForPurchase(screen, *container));
  EXPECT_EQ(screen.pushed.size(), 1u);
  EXPECT_EQ(screen.routes, QStringList{QStringLiteral("/plans")});

  // A screen that went away during the lookup opens nothing.
  state::invalidate(*container, getPlanProvider, 1);
  panel.setFault(kPlanPath, Fault::delayed(300ms));
  auto opening = loadPlanForPurchase(screen, *container);
  screen.shown = false;
  test::awaitTask(std::move(opening));
  EXPECT_EQ(screen.pushed.size(), 1u);
  EXPECT_EQ(screen.routes.size(), 1);
}

// The screen itself is destroyed (not only hidden) while the list or the plan by id is still on
// its way: the answer that arrives afterwards touches nothing of it.
TEST_P(PlansTest, AScreenDestroyedWhileItsPlanLoadsIsLeftAlone) {
  panel.addPlan(plan(1, 1, false));  // the user's plan, no longer listed: fetched by id
  panel.addPlan(plan(2, 1));
  loadAccount();
  for (const bool listFirst : {true, false}) {
    SCOPED_TRACE(listFirst ? "waiting for the list" : "waiting for the plan by id");
    if (!listFirst) test::awaitTask(refreshPlansPage(plans()));
    state::invalidate(*container, getPlanProvider, 1);
    ASSERT_EQ(plans().plans().empty(), listFirst);
    const size_t before = requests(kPlanPath);
    panel.setFault(kPlanPath, Fault::delayed(300ms).once());
    // Kept in place after its destruction, so that a call into it would reach the base's
    // pure virtual members and stop the test.
    std::optional<FakeScreen> screen(std::in_place);
    auto opening = loadPlanForPurchase(*screen, *container);
    screen.reset();
    test::awaitTask(std::move(opening));
    EXPECT_GT(requests(kPlanPath), before);
  }
  EXPECT_FALSE(plans().plans().empty());
}

TEST_P(PlansTest, TheGuardsRenewOpensOverTheCurrentScreen) {
  panel.addPlan(plan(1, 1));
  loadAccount();
  FakeScreen screen;
  test::awaitTask(openRenewFromGuard(nullptr, container.get(), false));  // no screen: nothing
  test::awaitTask(openRenewFromGuard(&screen, nullptr, false));
  EXPECT_EQ(screen.routes, QStringList{QStringLiteral("/plans")});
  test::awaitTask(openRenewFromGuard(&screen, container.get(), false));
  ASSERT_EQ(screen.pushed.size(), 1u);
  EXPECT_EQ(screen.pushed[0].first, 1);
}

TEST_P(PlansTest, RenewPressedTwiceWhilePlansLoadLoadsOnceAndPushesOnePage) {
  panel.addPlan(plan(1, 1));
  loadAccount();
  panel.setFault(kPlanPath, Fault::delayed(400ms));
  FakeScreen card;
  FakeScreen otherCard;
  auto first = loadPlanOnce(card, *container);
  EXPECT_TRUE(planPurchaseInFlight());
  auto second = loadPlanOnce(card, *container);
  auto elsewhere = onPlanStatusActionPressed(otherCard, *container,
                                             {.status = SubscriptionStatusType::exhausted});
  test::awaitTask(std::move(second));
  test::awaitTask(std::move(elsewhere));
  EXPECT_TRUE(planPurchaseInFlight()) << "the ignored presses ended at once, the load runs on";
  test::awaitTask(std::move(first));
  EXPECT_FALSE(planPurchaseInFlight());
  EXPECT_EQ(requests(kPlanPath), 1u);
  EXPECT_EQ(card.pushed.size(), 1u);
  EXPECT_TRUE(otherCard.pushed.empty());

  // Back from the page, the next press opens it again, at once from the list.
  panel.clearFaults();
  test::awaitTask(loadPlanOnce(card, *container));
  EXPECT_EQ(card.pushed.size(), 2u);
  EXPECT_EQ(requests(kPlanPath), 1u);
}

TEST_P(PlansTest, AFailingLoadClearsTheFlagSoTheNextPressLoadsAgain) {
  panel.addPlan(plan(1, 1));
  loadAccount();
  FakeScreen broken;
  broken.failPush = true;
  EXPECT_THROW(test::awaitTask(loadPlanOnce(broken, *container)), std::runtime_error);
  EXPECT_FALSE(planPurchaseInFlight());
  FakeScreen screen;
  test::awaitTask(loadPlanOnce(screen, *container));
  EXPECT_EQ(screen.pushed.size(), 1u);
}

TEST_P(PlansTest, ThePlansPageRecordsThePlanItsLinkNames) {
  panel.addPlan(plan(3, 1));
  test::awaitTask(plans().forceReloadPlans());
  const std::vector<std::pair<std::optional<QString>, std::vector<std::int64_t>>> cases = {
      {QStringLiteral("3"), {3}},
      {QStringLiteral("9"), {}},
      {QStringLiteral("three"), {}},
      {std::nullopt, {}},
  };
  for (const auto& [parameter, linked] : cases) {
    FakePlansPage page;
    page.planIdParameter = parameter;
    purchaseArgsFromRoute(page, plans());
    EXPECT_EQ(page.linked, linked) << parameter.value_or(QStringLiteral("(none)")).toStdString();
  }
}

TEST_P(PlansTest, TheGuardsCombinedExpiryComesFromThePanelSubscription) {
  NoImports importer;
  SubscriptionGuardService guard(clock, importer);
  // The expiry the guard's timer reads.
  const auto expiry = [&]() -> std::int64_t {
    const std::optional<SubscriptionInfo> info = guard.effectiveSubscriptionInfo();
    return info ? info->expire : 0;
  };
  EXPECT_EQ(expiry(), 0) << "no source";
  loadAccount();
  guard.setSource(std::make_shared<AccountPlanSource>(*container, *refresh));
  ASSERT_TRUE(account().subscription->expiredAt);
  EXPECT_EQ(expiry(), account().subscription->expiredAt->toSecsSinceEpoch());
}

INSTANTIATE_TEST_SUITE_P(Flavours, PlansTest,
                         ::testing::Values(testbed::Flavour::XBoard, testbed::Flavour::V2Board),
                         [](const auto& info) { return std::string(toString(info.param)); });

}  // namespace
}  // namespace vusk::panel_api
