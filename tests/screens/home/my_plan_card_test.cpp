// The My Plan card: which card shows for which account, the plan's figures, the warning strip
// on the device clock against the expiry on the panel clock, the record a skin's card is given,
// and, over the stand-in panel, the figures of a real account, one purchase opening for quick
// presses and the retry of the load-failure card.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <chrono>
#include <memory>
#include <vector>

#include "account_session_fixture.h"
#include "panel_api/commerce/commerce_clock.h"
#include "panel_api/commerce/plan_card_guard.h"
#include "panel_api/commerce/plans.h"
#include "screens/home/plan/my_plan_card.h"
#include "screens/home/plan/plan_card_rules.h"
#include "foundation/uncaught_errors.h"
#include "subscription/subscription_guard_service.h"
#include "support/log_capture.h"
#include "support/test_language.h"
#include "ui_kit/skins/skin_components.h"
#include "ui_kit/text/account_format.h"

namespace vusk::screens::home {
namespace {

using namespace std::chrono_literals;
using panel_api::AccountState;

// Sizes are built in 1024-based units, and the card prints them as MB: 300 * kMiB is expected to
// read "300 MB".
constexpr std::int64_t kMiB = 1024 * 1024;
// Sixty-four bits wide, so day products stay exact; 25 days in milliseconds is 2,160,000,000,
// already past a 32-bit int.
constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;

// A fixed instant on a whole second. The rules take the time as an argument, so expiries are
// written as offsets from here and the results do not depend on when the tests run.
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1767225600000, Qt::UTC);

// A negative offset gives a moment in the past, which is how the expired plans are made.
QDateTime after(std::int64_t ms) { return kNow.addMSecs(ms); }

// Upload stays 0, so the used amount is the download alone. expireSecs counts seconds, not the
// milliseconds that after() takes, and its default 0 stands for no expiry.
SubscriptionInfo usage(std::int64_t used, std::int64_t total, std::int64_t expireSecs = 0) {
  return SubscriptionInfo{.upload = 0, .download = used, .total = total, .expire = expireSecs};
}

// A limit of 0 means no quota, an empty expiry means the plan has no end, and planId 0 means there
// is no plan at all, whatever the other figures say. The default id 1 makes a real plan.
DomainSubscription subscription(std::int64_t used, std::int64_t limit,
                                std::optional<QDateTime> expiry, std::int64_t planId = 1) {
  DomainSubscription s;
  s.planId = planId;
  s.planName = "Pro";
  s.transferLimit = limit;
  s.downloadedBytes = used;
  s.expiredAt = expiry;
  return s;
}

// Only the sign-in flag is set. The error marker, the loading flag and the records keep their
// defaults, so a test adds just the part it is about.
AccountState signedIn() {
  AccountState a;
  a.isAuthenticated = true;
  return a;
}

// The rules are called directly, without a model or a panel. They return translated text, so the
// language is pinned to English before each test and put back afterwards.
class PlanCardRules : public ::testing::Test {
 protected:
  void SetUp() override { test::useTestLanguage("en"); }
  void TearDown() override { test::resetTestLanguage(); }
};

// With 200 of 500 MiB used, 300 are left and the used ratio is 0.4, so the bar stands at 1 - 0.4 =
// 0.6. There is no subscription here, so no plan name is known and the title falls back to the
// generic one.
TEST_F(PlanCardRules, AProfileWithoutSubscriptionShowsWhatIsLeftOfItsQuota) {
  const PlanCardInputs in{.profileUsage = usage(200 * kMiB, 500 * kMiB)};
  EXPECT_EQ(choosePlanCard(in, signedIn(), kNow).kind, PlanCardKind::normal);
  // The order of the pipeline: the inputs become figures, the figures and a clock give the banner,
  // and both together give the data the card shows.
  const PlanCardFigures f = planCardFigures(in, kNow);
  const MyPlanCardData d = myPlanCardData(f, planWarningBanner(f, kNow));
  EXPECT_EQ(d.remainingText, QStringLiteral("300 MB"));
  EXPECT_EQ(d.totalText, QStringLiteral("500 MB"));
  EXPECT_DOUBLE_EQ(1 - d.usedRatio, 0.6) << "the bar shows the share left";
  EXPECT_FALSE(d.isUnlimited);
  EXPECT_EQ(d.title, QStringLiteral("My Plan")) << "no plan name";
  EXPECT_TRUE(d.banner.isEmpty());
  EXPECT_TRUE(d.expiryText.isEmpty());
}

// A limit of 0 cannot serve as a divisor, so the used ratio must come out as 0.0, which draws a
// full bar, even though 5 MiB were used. The expiry lies 20 days ahead, too far for an expiry
// strip.
TEST_F(PlanCardRules, NoQuotaIsUnlimitedWithAFullBarAndNoTrafficWarning) {
  const auto s = subscription(5 * kMiB, 0, after(20 * kDayMs));
  const PlanCardInputs in{.subscription = s, .profileUsage = planCardProfileUsage(std::nullopt, s)};
  EXPECT_EQ(choosePlanCard(in, signedIn(), kNow).kind, PlanCardKind::normal);
  const PlanCardFigures f = planCardFigures(in, kNow);
  const MyPlanCardData d = myPlanCardData(f, planWarningBanner(f, kNow));
  EXPECT_TRUE(d.isUnlimited);
  EXPECT_DOUBLE_EQ(d.usedRatio, 0.0);
  EXPECT_TRUE(d.banner.isEmpty());
  EXPECT_EQ(d.title, QStringLiteral("Pro"));
  // The card prints the date in the device's time zone, so the expected text is converted the same
  // way; a fixed string would fail on machines in some zones.
  EXPECT_EQ(d.expiryText, formatDateYmd(after(20 * kDayMs).toLocalTime().date()));
}

// The low range includes its lower bound and excludes its upper one: 899 of 1000 is 0.899 and not
// yet low, 900 is exactly 0.9 and low, 1000 is used up and no longer low. A total of 0 has no
// share to measure and is not low.
TEST_F(PlanCardRules, TrafficLowFromNinetyPercentUntilUsedUp) {
  struct Case {
    std::int64_t used, total;
    bool low;
  };
  for (const Case c : {Case{899, 1000, false}, Case{900, 1000, true}, Case{999, 1000, true},
                       Case{1000, 1000, false}, Case{1200, 1000, false}, Case{5, 0, false}}) {
    const TrafficUsage u{.used = c.used, .total = c.total};
    EXPECT_EQ(isTrafficLow(u), c.low) << c.used << " of " << c.total;
  }
  // Exactly 0.9: a red bar and the traffic strip.
  const PlanCardInputs in{.profileUsage = usage(900, 1000)};
  const PlanCardFigures f = planCardFigures(in, kNow);
  EXPECT_TRUE(f.nearlyUsedUp);
  EXPECT_EQ(planWarningBanner(f, kNow).kind, PlanWarning::trafficLow);
  EXPECT_EQ(planWarningBanner(f, kNow).text,
            QStringLiteral("Traffic is almost used up, please renew soon"));
  // Used up with a total: red, but no traffic strip.
  const PlanCardFigures full = planCardFigures({.profileUsage = usage(1000, 1000)}, kNow);
  EXPECT_TRUE(full.nearlyUsedUp);
  EXPECT_EQ(planWarningBanner(full, kNow).kind, PlanWarning::none);
}

// Part days are dropped before the comparison. 3 days and 23 hours count as 3 and still warn, 4
// full days do not, exactly one day counts as 1, and 5 hours count as 0, which has a wording of
// its own.
TEST_F(PlanCardRules, TheExpiryStripCountsWholeDaysOfTheDeviceClock) {
  struct Case {
    // Milliseconds from kNow to the expiry. The days field is 0 both for a plan that ends today
    // and for no strip, so the kind has to be checked along with it.
    std::int64_t untilExpiry;
    PlanWarning kind;
    int days;
  };
  const std::int64_t hour = 3600 * 1000;
  for (const Case c :
       {Case{3 * kDayMs + 23 * hour, PlanWarning::expiringInDays, 3},
        Case{4 * kDayMs, PlanWarning::none, 0}, Case{kDayMs, PlanWarning::expiringInDays, 1},
        Case{5 * hour, PlanWarning::expiresToday, 0}}) {
    // Nothing of the quota is used, because a low-traffic strip would take the place of the expiry
    // strip under test.
    const auto s = subscription(0, 100 * kMiB, after(c.untilExpiry));
    const PlanCardInputs in{.subscription = s,
                            .profileUsage = planCardProfileUsage(std::nullopt, s)};
    const PlanWarningBanner b = planWarningBanner(planCardFigures(in, kNow), kNow);
    EXPECT_EQ(b.kind, c.kind) << c.untilExpiry;
    EXPECT_EQ(b.daysLeft, c.days) << c.untilExpiry;
  }
  // The same bounds once more for the wording: the text with a number takes the floored 3, and the
  // last day uses a sentence without a number.
  const auto s = subscription(0, 100 * kMiB, after(3 * kDayMs + 23 * 3600 * 1000));
  const PlanCardInputs in3{.subscription = s,
                           .profileUsage = planCardProfileUsage(std::nullopt, s)};
  EXPECT_EQ(planWarningBanner(planCardFigures(in3, kNow), kNow).text,
            QStringLiteral("Plan will expire in 3 days, please renew in time"));
  const auto today = subscription(0, 100 * kMiB, after(5 * 3600 * 1000));
  const PlanCardInputs in0{.subscription = today,
                           .profileUsage = planCardProfileUsage(std::nullopt, today)};
  EXPECT_EQ(planWarningBanner(planCardFigures(in0, kNow), kNow).text,
            QStringLiteral("Plan will expire today, please renew immediately to avoid service "
                           "interruption"));
}

TEST_F(PlanCardRules, TrafficWinsOverExpiryAndAnExpiredPlanWarnsOfNothing) {
  // 95 of 100 used and 2 days left would each earn a strip. There is room for one, and traffic is
  // chosen.
  const auto s = subscription(95, 100, after(2 * kDayMs));
  const PlanCardInputs in{.subscription = s, .profileUsage = planCardProfileUsage(std::nullopt, s)};
  EXPECT_EQ(planWarningBanner(planCardFigures(in, kNow), kNow).kind, PlanWarning::trafficLow);

  // Past by the panel's clock while the device's clock, an hour behind, still gives 0 days:
  // the panel's clock decides that the plan is over, so no strip.
  const PlanCardInputs past{.profileUsage = usage(95, 100, after(-1000).toSecsSinceEpoch())};
  const PlanCardFigures f = planCardFigures(past, kNow);
  EXPECT_TRUE(f.expired);
  // The figures were judged at kNow, but the banner gets a clock one hour earlier, by which the
  // plan still has 59 minutes and 59 seconds. Judged on that clock alone it would read as expiring
  // today.
  EXPECT_EQ(planWarningBanner(f, after(-3600 * 1000)).kind, PlanWarning::none);
  // Without a subscription an expired profile still shows the normal card.
  EXPECT_EQ(choosePlanCard(past, signedIn(), kNow).kind, PlanCardKind::normal);
}

// With no records at all, the load-failure card needs two things together: a signed-in account and
// the partial-login marker. Signed out, or with a different error, the card says there is no
// information.
TEST_F(PlanCardRules, TheCardChoice) {
  AccountState partial = signedIn();
  partial.errorMessage = panel_api::kPartialLogin;
  AccountState partialSignedOut = partial;
  partialSignedOut.isAuthenticated = false;
  AccountState otherError = signedIn();
  otherError.errorMessage = QStringLiteral("TOKEN_EXPIRED");
  EXPECT_EQ(choosePlanCard({}, partial, kNow).kind, PlanCardKind::loadFailure);
  EXPECT_EQ(choosePlanCard({}, partialSignedOut, kNow).kind, PlanCardKind::noInformation);
  EXPECT_EQ(choosePlanCard({}, otherError, kNow).kind, PlanCardKind::noInformation);
  EXPECT_EQ(choosePlanCard({}, AccountState{}, kNow).kind, PlanCardKind::noInformation);
  EXPECT_TRUE(isPartialLogin(partial));
  EXPECT_FALSE(isPartialLogin(partialSignedOut));

  struct Case {
    const char* name;
    DomainSubscription s;
    bool banned;
    // Empty means that no status card is due and the normal plan card shows.
    std::optional<SubscriptionStatusType> status;
  };
  // Used-up traffic becomes a status only while the expiry is far off: with 10 days left the card
  // says exhausted, with 2 days left the normal card stays. A ban overrides a plan that is
  // otherwise valid, and plan id 0 counts as no subscription.
  const std::vector<Case> cases = {
      {"used up, expiry far", subscription(100, 100, after(10 * kDayMs)), false,
       SubscriptionStatusType::exhausted},
      {"used up, expiry in 2 days", subscription(100, 100, after(2 * kDayMs)), false, std::nullopt},
      {"expired", subscription(0, 100, after(-kDayMs)), false, SubscriptionStatusType::expired},
      {"no plan", subscription(0, 0, std::nullopt, 0), false,
       SubscriptionStatusType::noSubscription},
      {"banned", subscription(0, 100, after(10 * kDayMs)), true, SubscriptionStatusType::banned},
      {"valid", subscription(10, 100, after(10 * kDayMs)), false, std::nullopt},
  };
  for (const Case& c : cases) {
    DomainUser user;
    user.banned = c.banned;
    const PlanCardInputs in{
        .subscription = c.s, .user = user, .profileUsage = planCardProfileUsage(std::nullopt, c.s)};
    const PlanCardChoice choice = choosePlanCard(in, signedIn(), kNow);
    if (c.status) {
      EXPECT_EQ(choice.kind, PlanCardKind::status) << c.name;
      // Stops the test before the next line reads through an empty optional.
      ASSERT_TRUE(choice.status) << c.name;
      EXPECT_EQ(choice.status->status, *c.status) << c.name;
    } else {
      EXPECT_EQ(choice.kind, PlanCardKind::normal) << c.name;
    }
    // Signed out, no status is judged: the plan itself.
    EXPECT_EQ(choosePlanCard(in, AccountState{}, kNow).kind, PlanCardKind::normal) << c.name;
  }
}

// When the profile has no figures, they are made from the subscription: downloaded bytes, transfer
// limit and the expiry in whole seconds.
TEST_F(PlanCardRules, TheSubscriptionStandsInForAnEmptyProfile) {
  const auto s = subscription(3, 10, QDateTime::fromSecsSinceEpoch(1800000000));
  // A record with all its fields at their defaults counts as no figures, just like a missing one.
  const auto made = planCardProfileUsage(SubscriptionInfo{}, s);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->download, 3);
  EXPECT_EQ(made->total, 10);
  EXPECT_EQ(made->expire, 1800000000);
  // The profile's own figures win; no plan: nothing is made.
  EXPECT_EQ(planCardProfileUsage(usage(1, 5), s)->total, 5);
  // Plan id 0 yields nothing, although usage and a limit are present.
  EXPECT_FALSE(planCardProfileUsage(std::nullopt, subscription(3, 10, std::nullopt, 0)));
  // A plan without an end does yield figures; its expiry is written as 0, the value usage() also
  // uses for none.
  const auto noExpiry = planCardProfileUsage(std::nullopt, subscription(3, 10, std::nullopt));
  ASSERT_TRUE(noExpiry);
  EXPECT_EQ(noExpiry->expire, 0);
}

// ---- the model over an account holder of its own ----

struct NoImports final : SubscriptionImporter {
  QCoro::Task<bool> importSubscription(QString, bool) override { co_return false; }
};

// Runs the model over a container with three replaced values and no session. The two board records
// stay empty throughout, so whatever the card shows comes from the account state handed to
// publish().
class PlanCardModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::useTestLanguage("en");
    container.overrideValue(panel_api::accountProvider, panel_api::AccountHandle{});
    container.overrideValue(board::domainUserProvider, std::optional<DomainUser>());
    container.overrideValue(board::domainSubscriptionProvider, std::optional<DomainSubscription>());
  }
  void TearDown() override { test::resetTestLanguage(); }
  void publish(AccountState s) {
    // The handle carries the state alone, with a null pointer in its first place. Setting the
    // holder is what makes a live card look at the account again.
    container.holder(panel_api::accountProvider).set(panel_api::AccountHandle{nullptr, s});
  }
  // The guard is constructed from clock and imports, and members are constructed in the order of
  // declaration, so both must stay above it.
  VirtualClock clock{kNow};
  NoImports imports;
  SubscriptionGuardService guard{clock, imports};
  state::Container container;
};

// One card lives through the whole test and is fed one state after another, which shows that it
// recomputes on each change instead of keeping what it read when it was created.
TEST_F(PlanCardModelTest, FollowsTheAccountAndNamesEachStatusCard) {
  MyPlanCardModel card(container, clock, guard);
  EXPECT_EQ(card.kind(), QStringLiteral("noInformation"));
  EXPECT_EQ(card.noInfoTitle(), QStringLiteral("No subscription information"));

  QSignalSpy changed(&card, &MyPlanCardModel::changed);
  AccountState a = signedIn();
  a.errorMessage = panel_api::kPartialLogin;
  a.isLoading = true;
  publish(a);
  // At least one signal, not an exact count: how many a single publish causes is left open.
  EXPECT_GE(changed.count(), 1);
  EXPECT_EQ(card.kind(), QStringLiteral("loadFailure"));
  EXPECT_FALSE(card.retryEnabled()) << "the retry waits while the account loads";
  a.isLoading = false;
  publish(a);
  EXPECT_TRUE(card.retryEnabled());
  card.retry();  // no refresh wired: nothing happens, nothing breaks

  struct Case {
    DomainSubscription s;
    bool banned;
    const char* name;
    const char* title;
    // Whether the status card has a button. The banned case has none, and its label is then an
    // empty string.
    bool action;
    const char* actionLabel;
    bool expiry;
  };
  const std::vector<Case> cases = {
      {subscription(100, 100, after(10 * kDayMs)), false, "exhausted", "Traffic exhausted", true,
       "Purchase traffic", false},
      {subscription(0, 100, after(-kDayMs)), false, "expired", "Subscription expired", true,
       "Renew plan", true},
      {subscription(0, 0, std::nullopt, 0), false, "noSubscription", "No available subscription",
       true, "Purchase plan", false},
      {subscription(0, 100, after(10 * kDayMs)), true, "banned", "Account suspended", false, "",
       false},
  };
  // Each turn starts from a fresh state, so neither the load-failure marker nor an earlier ban
  // leaks into the next case.
  for (const Case& c : cases) {
    AccountState s = signedIn();
    s.subscription = c.s;
    DomainUser user;
    user.banned = c.banned;
    s.user = user;
    publish(s);
    EXPECT_EQ(card.kind(), QStringLiteral("status")) << c.name;
    EXPECT_EQ(card.statusName(), QLatin1String(c.name));
    EXPECT_EQ(card.statusTitle(), QLatin1String(c.title));
    EXPECT_FALSE(card.statusDetail().isEmpty()) << c.name;
    EXPECT_EQ(card.statusHasAction(), c.action) << c.name;
    EXPECT_EQ(card.statusActionLabel(), QLatin1String(c.actionLabel));
    EXPECT_EQ(card.statusHasExpiry(), c.expiry) << c.name;
  }
  // Relies on the banned case being last in the list: the card still shows the state published in
  // the final turn.
  EXPECT_EQ(card.statusDetail(),
            QStringLiteral("Your account has been suspended, please contact support"));
}

// The same moment appears twice in different precision: the detail names only the day, the expiry
// line goes down to the minute. Both expectations are formatted from the one end value.
TEST_F(PlanCardModelTest, TheExpiredStatusCarriesItsDateAndExpiryLine) {
  MyPlanCardModel card(container, clock, guard);
  AccountState s = signedIn();
  const QDateTime end = after(-2 * kDayMs);
  s.subscription = subscription(0, 100, end);
  publish(s);
  ASSERT_EQ(card.statusName(), QStringLiteral("expired"));
  EXPECT_EQ(card.statusDetail(),
            QStringLiteral("Plan expired on %1, please renew to continue using")
                .arg(formatDateYmd(end.toLocalTime().date())));
  EXPECT_EQ(card.statusExpiryLine(),
            QStringLiteral("Expiry time: ") + ui::formatDateTimeMinutes(end));
}

// 950 of 1000 MiB used leaves 50, so the bar is at 0.05. The expiry in 2 days would warn as well,
// yet the strip is about traffic. A skin's card reads the map by these string keys, so renaming
// one breaks the skins.
TEST_F(PlanCardModelTest, TheRecordHandedToASkinCardAndTheSkinsThatDrawOne) {
  MyPlanCardModel card(container, clock, guard);
  AccountState s = signedIn();
  s.subscription = subscription(950 * kMiB, 1000 * kMiB, after(2 * kDayMs));
  publish(s);
  ASSERT_EQ(card.kind(), QStringLiteral("normal"));
  const QVariantMap d = card.cardData();
  EXPECT_EQ(d.value("title").toString(), QStringLiteral("Pro"));
  EXPECT_EQ(d.value("remainingText").toString(), QStringLiteral("50 MB"));
  EXPECT_EQ(d.value("totalText").toString(), QStringLiteral("1000 MB"));
  EXPECT_TRUE(d.value("isNearlyUsedUp").toBool());
  EXPECT_FALSE(d.value("isUnlimited").toBool());
  EXPECT_EQ(d.value("banner").toString(), card.bannerText());
  EXPECT_EQ(card.bannerKind(), QStringLiteral("trafficLow"));
  // Compared with a tolerance because 1 - 0.95 is not exact in binary floating point.
  EXPECT_NEAR(card.barValue(), 0.05, 1e-9);

  // The registry is shared by the whole process. Clearing it first ensures that the two cards
  // found below come from this registration, and clearing it last leaves nothing for other tests.
  ui::clearSkinComponents();
  registerSkinPlanCards();
  EXPECT_TRUE(ui::skinComponent("aurora", ui::SkinScreenPart::planCard));
  EXPECT_TRUE(ui::skinComponent("shield", ui::SkinScreenPart::planCard));
  for (const char* other : {"classic", "ios", "plain", "brand", "orb"})
    EXPECT_FALSE(ui::skinComponent(other, ui::SkinScreenPart::planCard)) << other;
  ui::clearSkinComponents();
}

// ---- over the stand-in panel ----

struct RecordingScreen final : panel_api::PurchaseContext {
  std::vector<std::pair<std::int64_t, std::optional<QString>>> pushed;
  QStringList routes;
  bool mounted() const override { return true; }
  void pushPlanPurchasePage(const DomainPlan& plan,
                            const std::optional<QString>& initialPeriod) override {
    pushed.emplace_back(plan.id, initialPeriod);
  }
  void routeTo(const QString& location) override { routes << location; }
};

// The plan as the panel would send it, in JSON. It has a reset price beside the monthly one,
// because the used-up account is expected to open the purchase on the reset period.
nlohmann::json panelPlan(int id) {
  return {{"id", id},
          {"group_id", 1},
          {"name", "Plan " + std::to_string(id)},
          {"transfer_enable", 100},
          {"show", true},
          {"renew", true},
          {"month_price", 1000},
          {"reset_price", 500}};
}

// Refreshes the account records but does not import the profile again; the card needs only the
// records.
constexpr panel_api::RefreshFlags kMetadataOnly{.silent = true, .reimportProfile = false};
// Used both to delay the plan request and to count it, so the two must name the same path.
const char* kPlanPath = "/user/plan/fetch";

class PlanCardPanelTest : public panel_api::AccountSessionTest {
 protected:
  void SetUp() override {
    // The base goes first: the panel and the container used below belong to it.
    AccountSessionTest::SetUp();
    test::useTestLanguage("en");
    panel.clearPlans();
    panel.addPlan(panelPlan(1));
    container->holder(panel_api::commerceClockProvider).set(&clock);
    guard = std::make_unique<SubscriptionGuardService>(clock, imports);
  }
  void TearDown() override {
    // The guard was built on the fixture's clock, so it is dropped before the base class takes its
    // own parts down.
    guard.reset();
    test::resetTestLanguage();
    AccountSessionTest::TearDown();
  }
  // Awaits the refresh and then lets queued work run, so a card created afterwards starts from the
  // loaded records. Changes made on the panel reach the account only through this call.
  void loadAccount() {
    test::awaitTask(refresh->refreshAccountData(kMetadataOnly));
    settle();
  }
  NoImports imports;
  std::unique_ptr<SubscriptionGuardService> guard;
};

TEST_P(PlanCardPanelTest, ShowsTheAccountsFiguresAndOpensOnePurchaseForQuickPresses) {
  const std::int64_t expiry = clock.now().addDays(20).toSecsSinceEpoch();
  // Two lots of 100 MiB count as used out of 500, which leaves 300 and a bar at 0.6. With 20 days
  // to go, no strip shows.
  panel.setUsage(panel_api::kAccountEmail, 100 * kMiB, 100 * kMiB, 500 * kMiB, expiry);
  loadAccount();
  RecordingScreen screen;
  MyPlanCardModel card(*container, clock, *guard, {.purchase = &screen});
  ASSERT_EQ(card.kind(), QStringLiteral("normal"));
  EXPECT_EQ(card.remainingText(), QStringLiteral("300 MB"));
  EXPECT_EQ(card.totalText(), QStringLiteral("500 MB"));
  EXPECT_NEAR(card.barValue(), 0.6, 1e-9);
  EXPECT_TRUE(card.bannerText().isEmpty());

  // Holds the first opening in flight for 300 ms, so the next two presses really do arrive while
  // it runs. Without the delay it might finish in between, and several openings would then be
  // right.
  panel.setFault(kPlanPath, testbed::Fault::delayed(300ms));
  QSignalSpy busy(&card, &MyPlanCardModel::busyChanged);
  card.renew();
  EXPECT_TRUE(card.purchaseBusy());
  card.renew();
  // The third press goes through the awaitable form, which must obey the same guard as renew().
  auto last = card.renewNow(std::nullopt);
  test::awaitTask(std::move(last));
  // The awaited task belongs to the third press and may end before the first opening does, so the
  // test waits for the shared in-flight flag before it counts.
  ASSERT_TRUE(waitFor([&] { return !panel_api::planPurchaseInFlight(); }));
  EXPECT_EQ(screen.pushed.size(), 1u) << "one opening for three quick presses";
  EXPECT_EQ(requests(kPlanPath), 1u);
  EXPECT_EQ(screen.pushed[0].second, std::nullopt) << "renewing never preselects a period";
  // Two changes at the least: busy when the opening starts and idle again when it ends.
  EXPECT_GE(busy.count(), 2);
}

// An opening that fails unexpectedly (here the page cannot be pushed) shows nothing on the card
// and no toast: the failure goes to the app's handler of uncaught errors, and the next press
// opens again.
TEST_P(PlanCardPanelTest, AnUnexpectedOpeningFailureReachesTheAppsErrorHandlerAndShowsNothing) {
  struct FailingScreen final : panel_api::PurchaseContext {
    int pushes = 0;
    bool mounted() const override { return true; }
    void pushPlanPurchasePage(const DomainPlan&, const std::optional<QString>&) override {
      ++pushes;
      throw std::runtime_error("the page stack is gone");
    }
    void routeTo(const QString&) override {}
  };
  const std::int64_t expiry = clock.now().addDays(20).toSecsSinceEpoch();
  panel.setUsage(panel_api::kAccountEmail, 100 * kMiB, 100 * kMiB, 500 * kMiB, expiry);
  loadAccount();
  std::vector<std::string> reported;
  setCrashReportingEnabled(true);
  setCrashReportingStarted(true);
  setUncaughtErrorCapture([&](std::exception_ptr e, const std::optional<QString>&) {
    try {
      // An exception_ptr cannot be read directly; throwing it again inside the try is the way to
      // get at its message.
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      reported.emplace_back(x.what());
    }
  });
  // Capturing starts before the card exists, so a toast from any step of the opening would be
  // seen.
  test::ToastCapture toasts;
  FailingScreen screen;
  MyPlanCardModel card(*container, clock, *guard, {.purchase = &screen});
  // The await has to return normally although the push throws: the task passes the exception to
  // the handler instead of to its caller.
  test::awaitTask(card.renewNow(std::nullopt));
  EXPECT_EQ(screen.pushes, 1);
  EXPECT_EQ(reported, std::vector<std::string>{"the page stack is gone"});
  EXPECT_TRUE(toasts.toasts.empty()) << toasts.texts().join(u'|').toStdString();
  EXPECT_FALSE(panel_api::planPurchaseInFlight());
  test::awaitTask(card.renewNow(std::nullopt));
  EXPECT_EQ(screen.pushes, 2) << "the flag was cleared: the next press opens again";
  // The installed capture refers to the local list of messages, so the handler is reset before
  // that list goes out of scope.
  vusk::detail::resetUncaughtErrorsForTest();
}

// 500 of 500 MiB used with 20 days left is the exhausted status, so the button buys traffic: the
// purchase opens with the reset period already chosen, unlike renewing, which leaves it empty.
TEST_P(PlanCardPanelTest, UsedUpTrafficOpensThePurchaseOnTheResetPeriod) {
  const std::int64_t expiry = clock.now().addDays(20).toSecsSinceEpoch();
  panel.setUsage(panel_api::kAccountEmail, 0, 500 * kMiB, 500 * kMiB, expiry);
  loadAccount();
  RecordingScreen screen;
  MyPlanCardModel card(*container, clock, *guard, {.purchase = &screen});
  ASSERT_EQ(card.statusName(), QStringLiteral("exhausted"));
  card.pressStatusAction();
  // The press only starts the opening, so the test waits for the push before it reads the first
  // entry.
  ASSERT_TRUE(waitFor([&] { return !screen.pushed.empty(); }));
  EXPECT_EQ(screen.pushed[0].second, panel_api::kResetPricePeriod);

  // A suspended account has no button: the press does nothing.
  panel.setBanned(panel_api::kAccountEmail, true);
  loadAccount();
  ASSERT_EQ(card.statusName(), QStringLiteral("banned"));
  EXPECT_FALSE(card.statusHasAction());
  card.pressStatusAction();
  // Gives a mistaken second opening time to appear; counting right after the press could miss it.
  settle();
  EXPECT_EQ(screen.pushed.size(), 1u);
}

TEST_P(PlanCardPanelTest, TheLoadFailureRetryRefreshesTheAccountOnce) {
  // The sign-in stood but the account data did not come: the marker and no records.
  notifier().publish(
      {.isAuthenticated = true, .errorMessage = panel_api::ErrorField(panel_api::kPartialLogin)});
  // Only the refresher is wired here, as a retry needs no purchase screen.
  MyPlanCardModel card(*container, clock, *guard, {.refresher = refresh.get()});
  ASSERT_EQ(card.kind(), QStringLiteral("loadFailure"));
  ASSERT_TRUE(card.retryEnabled());

  // Slows the account request so that the loading state lasts long enough to be observed and to
  // press retry a second time within it.
  panel.setFault("/user/info", testbed::Fault::delayed(300ms));
  // Requests made before this point are taken off, so only those caused by the retry count.
  const std::size_t before = requests("/user/info");
  card.retry();
  ASSERT_TRUE(waitFor([&] { return card.loading(); }));
  EXPECT_FALSE(card.retryEnabled());
  card.retry();  // ignored while loading
  // A longer limit than the default, since the delayed request and the rest of the refresh must
  // finish within it.
  ASSERT_TRUE(waitFor([&] { return !card.loading(); }, 8000));
  settle();
  EXPECT_EQ(requests("/user/info"), before + 1);
  // The successful refresh replaced the partial-login state, so the same card moves from load
  // failure to the plan without being created again.
  EXPECT_EQ(card.kind(), QStringLiteral("normal")) << card.kind().toStdString();
  EXPECT_EQ(card.title(), card.data().title);
}

// Runs each panel test against both kinds of panel, so the card must behave the same whichever one
// answers.
INSTANTIATE_TEST_SUITE_P(Flavours, PlanCardPanelTest,
                         ::testing::Values(testbed::Flavour::XBoard, testbed::Flavour::V2Board));

}  // namespace
}  // namespace vusk::screens::home
