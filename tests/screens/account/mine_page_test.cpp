// The user centre's view-model: the entry rules by panel type and feature switches, the
// services card's texts, and against the stand-in panel in both flavours the page's flows: the
// automatic refresh, the renew guard, the group link, the dismissed reset, top-up's result, the
// invitations tile's single load and the check-in chip.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QElapsedTimer>

#include "account_session_fixture.h"
#include "foundation/started_task.h"
#include "foundation/toasts.h"
#include "panel/account_holders.h"
#include "panel/board_config.h"
#include "panel_api/invite/invite_notifier.h"
#include "panel_api/user_centre/check_in.h"
#include "panel_api/user_centre/user_centre_actions.h"
#include "panel_api/user_centre/user_centre_deps.h"
#include "panel_page_fakes.h"
#include "platform/shell.h"
#include "screens/account/mine/mine_page.h"
#include "support/log_capture.h"
#include "support/qml_scene.h"
#include "support/test_language.h"

namespace vusk::screens::account {
namespace {

using namespace std::chrono_literals;
using testbed::Fault;
using testbed::Flavour;

// Parses an ISO date and time. The callers end theirs in "Z", so the moments are UTC and do not
// depend on the machine's time zone.
QDateTime at(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate); }

// ---- rules ----------------------------------------------------------------------------------

TEST(MineEntryRulesTest, PanelTypeAndSwitches) {
  // A null configuration is a valid input, as before the remote configuration has arrived: top-up
  // and the account extras stay hidden, and the other entries are shown.
  const MineEntryRules none = mineEntryRules(nullptr);
  EXPECT_FALSE(none.topUp);
  EXPECT_FALSE(none.accountExtras);
  EXPECT_TRUE(none.trafficDetails && none.invite && none.knowledgeBase && none.giftCard &&
              none.joinGroup);

  struct Case {
    const char* type;
    // An empty optional means that the configuration has no recharge switch, which is not the same
    // as a switch set to false.
    std::optional<bool> recharge;
    bool extras, topUp;
  };
  // The switch decides top-up when it is present. Without it, top-up is hidden only for the exact
  // text "xboard". "XBoard" therefore gets its extras, because it is lower-cased for that test,
  // and top-up too, because it differs from "xboard" as written. "sspanel" gets top-up but no
  // extras.
  const Case cases[] = {
      {"XBoard", std::nullopt, true, true},   // lower-cased for the extras, exact for top-up
      {"xboard", std::nullopt, true, false},
      {"v2board", std::nullopt, true, true},
      {"xv2b", false, true, false},
      {"xboard", true, true, true},
      {"sspanel", std::nullopt, false, true},
  };
  for (const Case& c : cases) {
    const MineEntryRules r = mineEntryRulesFor(true, QString::fromLatin1(c.type), c.recharge, true,
                                               true, true, true, true);
    EXPECT_EQ(r.accountExtras, c.extras) << c.type;
    // The reminders have no switch of their own here; they come and go with the account extras.
    EXPECT_EQ(r.reminders, c.extras) << c.type;
    EXPECT_EQ(r.topUp, c.topUp) << c.type;
  }
  // The five trailing switches are turned off together, so this checks that each entry can be
  // hidden but not which position belongs to which entry.
  const MineEntryRules off =
      mineEntryRulesFor(true, QStringLiteral("xboard"), std::nullopt, false, false, false, false, false);
  EXPECT_FALSE(off.trafficDetails || off.knowledgeBase || off.giftCard || off.invite || off.joinGroup);
}

TEST(MineCardTest, ResetLineDaysCutTowardZero) {
  // The expected texts are English, so the language is fixed for the test and put back at its end
  // for the tests that follow.
  test::useTestLanguage("en");
  const QDateTime now = at("2026-03-10T12:00:00Z");
  // Seconds from now to the reset. The time is cut to whole days toward zero: 74 hours give 3, and
  // both 20 and -20 hours give 0, which is "today". -25 hours give -1, the first whole day past.
  // Rounding down instead would turn -20 hours into -1 and announce the reset too early.
  const std::pair<qint64, const char*> cases[] = {
      {(3 * 24 + 2) * 3600, "Traffic resets in 3 day(s)"},
      {20 * 3600, "Traffic resets today"},
      {23 * 3600, "Traffic resets today"},
      {-20 * 3600, "Traffic resets today"},
      {-25 * 3600, "Traffic has been reset"},
      {-2 * 24 * 3600, "Traffic has been reset"},
  };
  for (const auto& [secs, text] : cases)
    EXPECT_EQ(trafficResetText(now.addSecs(secs), now), QString::fromUtf8(text)) << secs;
  test::resetTestLanguage();
}

// Builds a subscription with 1 GB sent and 1 GB received out of 10 GB, so the usage is 2 of 10, a
// ratio of 0.2. Expiry and reset dates are left for the caller. The plan name is optional because
// a missing name and an empty one are separate cases in these tests.
DomainSubscription subscription(const char* email, std::optional<std::string> plan) {
  DomainSubscription s;
  s.email = email;
  s.uuid = "u";
  s.planId = 1;
  s.planName = std::move(plan);
  s.transferLimit = 10LL * 1024 * 1024 * 1024;
  s.uploadedBytes = 1024LL * 1024 * 1024;
  s.downloadedBytes = 1024LL * 1024 * 1024;
  return s;
}

TEST(MineCardTest, EmailExpiryUsageAndDetailLine) {
  test::useTestLanguage("en");
  const QDateTime now = at("2026-03-10T12:00:00Z");
  MineCardInputs in;
  // No subscription: "—" in both states, zero over "—", no expiry.
  MineCard card = mineCardOf(in, true, now, now);
  EXPECT_EQ(card.email, QStringLiteral("—"));
  EXPECT_EQ(mineCardOf(in, false, now, now).email, QStringLiteral("—"));
  EXPECT_EQ(card.usageText, QStringLiteral("0 B / —"));
  EXPECT_EQ(card.usageRatio, 0);
  EXPECT_FALSE(card.expiryKnown);
  EXPECT_TRUE(card.detailLine.isEmpty());
  EXPECT_TRUE(card.planName.isEmpty());

  in.subscription = subscription("ab@x.com", std::nullopt);
  // Masking keeps more of a longer name: "ab" leaves one letter, "owner" leaves three. The domain
  // stays readable in both.
  EXPECT_EQ(mineCardOf(in, true, now, now).email, QStringLiteral("a***@x.com"));
  EXPECT_EQ(mineCardOf(in, false, now, now).email, QStringLiteral("ab@x.com"));
  in.accountEmail = QStringLiteral("owner@vusk.io");  // the account's e-mail wins
  EXPECT_EQ(mineCardOf(in, true, now, now).email, QStringLiteral("own***@vusk.io"));

  // Active with a reset date.
  in.subscription = subscription("ab@x.com", "Pro");
  // Thirty days ahead makes the plan active, so the detail line is free for the reset. That is 74
  // hours away and again cut to 3 days.
  in.subscription->expiredAt = now.addDays(30);
  in.subscription->nextResetAt = now.addSecs((3 * 24 + 2) * 3600);
  card = mineCardOf(in, true, now, now);
  EXPECT_EQ(card.planName, QStringLiteral("Pro"));
  EXPECT_TRUE(card.expiryKnown);
  EXPECT_FALSE(card.expired);
  EXPECT_EQ(card.detailLine, QStringLiteral("Traffic resets in 3 day(s)"));
  EXPECT_NEAR(card.usageRatio, 0.2, 1e-9);
  EXPECT_EQ(card.usageText, QStringLiteral("2 GB / 10 GB"));

  // Past its expiry: the expired line replaces the reset line.
  in.subscription->expiredAt = now.addDays(-1);
  // The reset date is still set at this point, so the expiry has to win over it and not merely
  // fill an empty line.
  card = mineCardOf(in, true, now, now);
  EXPECT_TRUE(card.expired);
  // Built from the card's own expiry text, so the wording around the date is pinned here but the
  // date's format is not.
  EXPECT_EQ(card.detailLine, QStringLiteral("Plan expired on ") + card.expiryText +
                                 QStringLiteral(", please renew to continue using"));

  // A total of 0: the used bytes over "—", an empty bar.
  in.subscription->transferLimit = 0;
  card = mineCardOf(in, true, now, now);
  EXPECT_TRUE(card.usageText.endsWith(QStringLiteral(" / —"))) << card.usageText.toStdString();
  EXPECT_EQ(card.usageRatio, 0);
  test::resetTestLanguage();
}

TEST(MineCardTest, InviteCommissionText) {
  // The overview's amount comes first, then the user's balance in cents, then the dots. With both
  // present, 2.0 wins over 12345 cents, which is why the third check expects ¥2.00 and not
  // ¥123.45.
  EXPECT_EQ(inviteCommissionText(1234.5, std::nullopt), QStringLiteral("¥1.2k"));
  DomainUser user;
  user.commissionBalanceInCents = 12345;
  EXPECT_EQ(inviteCommissionText(std::nullopt, user), QStringLiteral("¥123.45"));
  EXPECT_EQ(inviteCommissionText(2.0, user), QStringLiteral("¥2.00"));
  EXPECT_EQ(inviteCommissionText(std::nullopt, std::nullopt), QStringLiteral("···"));
}

// ---- the page over the stand-in panel -------------------------------------------------------

class RecordingActions final : public MinePageActions {
 public:
  // Stands in for the navigation out of the page. Each call adds one word to a single list, so a
  // test can check which screens were asked for, in what order, and that nothing else was opened.
  void openOrderHistory() override { opened << "orders"; }
  void openTopUp(std::function<void(std::optional<bool>)> done) override {
    opened << "topUp";
    // The callback is kept instead of being called, so the test plays the top-up screen and
    // chooses the moment and the result.
    topUpDone = std::move(done);
  }
  void openTrafficDetails() override { opened << "traffic"; }
  void openTickets() override { opened << "tickets"; }
  void openInvite() override { opened << "invite"; }
  void openDocs() override { opened << "docs"; }
  void openGiftCard() override { opened << "giftCard"; }
  void openNetworkDiagnostics() override { opened << "diagnostics"; }
  bool isSupportAvailable() const override { return support; }
  void openSupport() override { opened << "support"; }
  void openToolSettings() override { opened << "toolSettings"; }
  void openChangePassword() override { opened << "password"; }
  void openSignedInDevices() override { opened << "devices"; }
  void confirmLogout() override { opened << "logout"; }
  // The plan's id goes into the recorded word, so a test sees which plan was offered and not just
  // that a purchase was opened.
  void openPlanPurchase(const DomainPlan& plan) override {
    opened << QStringLiteral("purchase:") + QString::number(plan.id);
  }
  void routeTo(const QString& location) override { opened << location; }

  QStringList opened;
  bool support = false;
  std::function<void(std::optional<bool>)> topUpDone;
};

class MineAnsweringNavigator : public RootNavigator {
 public:
  // Answers at once with no value, as if the user had closed the dialog, and keeps the content so
  // that the number of dialogs can be checked.
  QCoro::Task<std::optional<QVariant>> pushDialog(DialogContent content, bool) override {
    shown.push_back(content);
    co_return std::nullopt;  // every dialog is dismissed
  }
  std::vector<DialogContent> shown;
};

// Keeps the order of the tiles, so comparing the result checks their position as well as their
// presence.
QStringList keysOf(const QVariantList& tiles) {
  QStringList keys;
  for (const QVariant& t : tiles) keys << t.toMap().value("key").toString();
  return keys;
}

class MinePageTest : public panel_api::AccountSessionTest {
 protected:
  void SetUp() override {
    AccountSessionTest::SetUp();
    test::useTestLanguage("en");
    v2 = GetParam() == Flavour::V2Board;
    screenSdk = std::make_unique<panel_api::test_fakes::FixtureSdkReadiness>(sdk);
    // Replaced before any page is built, so the pages made in the tests find the counting
    // refresher and the test clock in the container.
    container->overrideValue(panel_api::userCentreDepsProvider,
                             panel_api::UserCentreDeps{.sdk = screenSdk.get(),
                                                       .refresher = &refresher,
                                                       .prefs = prefs.get(),
                                                       .clock = &clock});
    // Dialog flows reach their navigator through this process-wide instance and not through the
    // page's inputs, so the fake is mounted here and has to be unmounted again.
    GlobalNavigator::instance().mount(&navigator);
  }
  void TearDown() override {
    // The page goes first, while the navigator, the configuration and the container it works with
    // are still in place.
    page.reset();
    GlobalNavigator::instance().unmount(&navigator);
    // The process-wide pointer is cleared before the object behind it is destroyed, so it does not
    // dangle into the next test.
    board::setProcessBoardConfig(nullptr);
    boardConfig.reset();
    test::resetTestLanguage();
    AccountSessionTest::TearDown();
  }

  // May be called several times in one test. The new page is built before the assignment destroys
  // the old one, so both exist for a moment.
  void makePage(board::BoardSdkProvider* provider = nullptr) {
    page = std::make_unique<MinePageState>(
        MinePageInputs{.container = *container, .clock = clock, .actions = actions,
                       .serverNow = {}, .sdkProvider = provider});
  }

  // Each call starts from a new configuration, so switches from an earlier call do not carry over.
  // The panel type is written in lower case, which matters for top-up: "xboard" hides that entry
  // unless the switch is given.
  void applyRemoteConfig(Json features, Json contact = Json::object()) {
    const char* type = v2 ? "v2board" : "xboard";
    boardConfig = std::make_unique<board::BoardConfig>(nullptr, clock, QString::fromLatin1(type),
                                                       QStringLiteral("/api/v1"));
    board::setProcessBoardConfig(boardConfig.get());
    boardConfig->applyRemoteConfigJson(
        Json{{"panelType", type},
             {"panels",
              {{type, Json::array({{{"url", listener.baseUrl()}, {"description", "a"}}})}}},
             {"features", std::move(features)},
             {"contact", std::move(contact)}},
        QStringLiteral("test"));
  }

  // Runs the events and moves the virtual clock a frame at a time until `done` holds.
  template <class F>
  bool runUntil(F done, int ms = 10'000) {
    // Two clocks are at work: the panel's answers need real time, while the page's timers run on
    // the virtual clock. The limit is measured in real time, and a condition that is still unmet
    // then gives false.
    QElapsedTimer real;
    real.start();
    while (!done() && real.elapsed() < ms) {
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
      clock.advance(16ms);
    }
    return done();
  }
  // Events run first so that posted work can start, then the page's outstanding work is awaited,
  // then events run again for what its end has posted. It does not advance the virtual clock, so
  // timers have to be fired by the test beforehand.
  void settle() {
    QCoreApplication::processEvents();
    test::awaitTask(page->work().settled());
    QCoreApplication::processEvents();
  }

  bool v2 = false;
  std::unique_ptr<panel_api::test_fakes::FixtureSdkReadiness> screenSdk;
  panel_api::test_fakes::CountingRefresher refresher;
  MineAnsweringNavigator navigator;
  std::unique_ptr<board::BoardConfig> boardConfig;
  RecordingActions actions;
  std::unique_ptr<MinePageState> page;
};

TEST_P(MinePageTest, EntriesFollowTheConfiguration) {
  makePage();
  // No configuration is applied yet, so this is the null case of the entry rules: no top-up, and
  // only the password among the account entries.
  EXPECT_EQ(keysOf(page->menuEntries()),
            (QStringList{"orders", "traffic", "tickets", "invite", "docs", "giftCard",
                         "diagnostics", "website", "joinGroup"}));
  EXPECT_EQ(keysOf(page->accountEntries()), QStringList{"password"});
  EXPECT_FALSE(page->remindersVisible());

  applyRemoteConfig({{"gift_card_enabled", false}, {"join_group_enabled", false}});
  actions.support = true;
  // The test rebuilds the page after every change of configuration, since the new switches and the
  // support flag are to be read from then on.
  page->rebuild();
  QStringList expected{"orders"};
  if (v2) expected << "topUp";  // only the exact "xboard" hides it without the switch
  expected << QStringList{"traffic", "tickets", "invite", "docs", "diagnostics", "website",
                          "support"};
  EXPECT_EQ(keysOf(page->menuEntries()), expected);
  EXPECT_EQ(keysOf(page->accountEntries()),
            (QStringList{"password", "reset", "dashboard", "devices"}));
  EXPECT_TRUE(page->remindersVisible());

  // The switch is set against each flavour's default: on for xboard, where top-up was hidden, and
  // off for v2board, where it was shown. This proves that it overrides in both directions.
  applyRemoteConfig({{"recharge_enabled", !v2}});
  page->rebuild();
  EXPECT_EQ(keysOf(page->menuEntries()).contains("topUp"), !v2);

  // Every key here is recorded under the same word, so the list can be compared directly.
  // "toolSettings" is in none of the entry lists checked above, yet activate() still handles it.
  for (const char* key : {"orders", "traffic", "tickets", "invite", "docs", "diagnostics",
                          "support", "toolSettings", "password", "devices"})
    page->activate(QString::fromLatin1(key));
  page->logout();
  EXPECT_EQ(actions.opened,
            (QStringList{"orders", "traffic", "tickets", "invite", "docs", "diagnostics",
                         "support", "toolSettings", "password", "devices", "logout"}));
}

TEST_P(MinePageTest, GroupLinkConfiguredOpensWithoutARequestElseAsksOnce) {
  std::vector<std::string> links;
  // The opener is process-wide and refers to a local list. It is therefore replaced by an empty
  // one at the end of the test, before that list goes out of scope.
  platform::setShellOpener([&](const std::string& target) {
    links.push_back(target);
    return true;
  });
  applyRemoteConfig(Json::object(), {{"telegram_group", "https://t.me/configured"}});
  makePage();
  test::awaitTask(page->flows().loadTelegramLink());
  EXPECT_EQ(links, std::vector<std::string>{"https://t.me/configured"});
  EXPECT_EQ(requests("/user/comm/config"), 0u);

  // The new configuration has no contact block, so the group link has to come from the panel, at
  // the cost of exactly one request.
  applyRemoteConfig(Json::object());
  panel.setCommConfig({{"telegram_discuss_link", "https://t.me/panel"}});
  test::awaitTask(page->flows().loadTelegramLink());
  EXPECT_EQ(links.back(), "https://t.me/panel");
  EXPECT_EQ(requests("/user/comm/config"), 1u);
  platform::setShellOpener({});
}

TEST_P(MinePageTest, DismissedResetSendsNothing) {
  applyRemoteConfig(Json::object());
  makePage();
  // The navigator answers without a value, which has to count as a refusal. One dialog was shown,
  // but the panel and the refresher hear nothing and the page is not left in its refreshing state.
  test::awaitTask(page->flows().resetSubscriptionAction());
  EXPECT_EQ(navigator.shown.size(), 1u);
  EXPECT_EQ(requests("/user/resetSecurity"), 0u);
  EXPECT_FALSE(page->refreshing());
  EXPECT_TRUE(refresher.calls.empty());
}

TEST_P(MinePageTest, OneAutomaticRefreshOnlyForAnIncompleteSubscription) {
  auto& subs = container->holder(board::domainSubscriptionProvider);
  // Both the e-mail and the plan name are filled in, which makes this subscription complete. The
  // three cases further down each miss something.
  subs.set(subscription("ab@x.com", "Pro"));
  makePage();
  page->startPage();
  clock.advance(100ms);  // past the first frame
  settle();
  EXPECT_EQ(page->autoRefreshes(), 0);
  EXPECT_TRUE(refresher.calls.empty());

  // No subscription at all, an empty e-mail, and a plan name that is present but empty. The last
  // shows that testing only whether a name exists would not be enough.
  for (auto incomplete : {std::optional<DomainSubscription>(),
                          std::optional<DomainSubscription>(subscription("", "Pro")),
                          std::optional<DomainSubscription>(subscription("ab@x.com", ""))}) {
    refresher.calls.clear();
    subs.set(incomplete);
    makePage();
    page->startPage();
    page->startPage();  // once per page
    EXPECT_TRUE(refresher.calls.empty()) << "not before the first frame";
    // Both conditions are needed: refreshing() is also false before the refresh begins, so on its
    // own it would end the wait too early.
    ASSERT_TRUE(runUntil([&] { return !refresher.calls.empty() && !page->refreshing(); }));
    EXPECT_EQ(page->autoRefreshes(), 1);
    EXPECT_EQ(refresher.calls.size(), 1u);
  }
  // A page no longer shown by its first frame refreshes nothing.
  refresher.calls.clear();
  // The holder still has the incomplete subscription from the loop's last pass, so this page would
  // refresh too. Only being hidden before its first frame stops it.
  makePage();
  page->startPage();
  page->setShown(false);
  clock.advance(100ms);
  settle();
  EXPECT_EQ(page->autoRefreshes(), 0);
  EXPECT_TRUE(refresher.calls.empty());
}

TEST_P(MinePageTest, SecondRenewWhileLoadingDoesNothing) {
  // The plan's id matches the planId of 1 that subscription() sets, which is how the renewal finds
  // it and ends in "purchase:1".
  panel.addPlan({{"id", 1}, {"name", "Pro"}, {"month_price", 1000}, {"show", 1}});
  container->holder(board::domainSubscriptionProvider).set(subscription("ab@x.com", "Pro"));
  makePage();
  // The delay holds the plan request open long enough for the second renew() to arrive while the
  // first is still loading.
  panel.setFault("/user/plan/fetch", Fault::delayed(300ms));
  page->renew();
  QCoreApplication::processEvents();
  EXPECT_TRUE(page->renewInFlight());
  page->renew();
  ASSERT_TRUE(runUntil([&] { return !page->renewInFlight(); }));
  settle();
  // One entry in the list means that the second call was dropped, not queued to run after the
  // first.
  EXPECT_EQ(actions.opened, QStringList{"purchase:1"});
  panel.clearFaults();
}

TEST_P(MinePageTest, TopUpRefreshesTheUserOnlyOnYes) {
  notifier().publish({.isAuthenticated = true, .email = QString::fromLatin1(panel_api::kAccountEmail)});
  applyRemoteConfig({{"recharge_enabled", true}});
  makePage();
  const std::size_t before = requests("/user/info");
  page->activate("topUp");
  ASSERT_TRUE(actions.topUpDone);
  // No value means that the screen was closed without a result, and false that nothing was paid
  // in. Neither may ask the panel for the user again.
  actions.topUpDone(std::nullopt);
  actions.topUpDone(false);
  QCoreApplication::processEvents();
  EXPECT_EQ(requests("/user/info"), before);
  // Starts before the refresh, so that its closing line cannot be missed.
  test::LogCapture logs;
  actions.topUpDone(true);
  ASSERT_TRUE(runUntil([&] { return requests("/user/info") > before; }));
  // The refresh's answer is read (the refresh logs its end) before the test ends, and nothing
  // more is asked.
  const std::size_t asked = requests("/user/info");
  // Either line ends the wait, the one for success or the one for an error. Both must match the
  // refresh's log texts exactly; if those change, this wait runs into its time limit.
  ASSERT_TRUE(runUntil([&] {
    return logs.contains(QStringLiteral("用户详细信息已刷新")) ||
           logs.contains(QStringLiteral("刷新用户详细信息出错"));
  })) << logs.joined().toStdString();
  EXPECT_EQ(requests("/user/info"), asked);
}

TEST_P(MinePageTest, InvitationsTileLoadsOnceAndShowsTheCommission) {
  makePage();
  // Building the page is enough to start this load: startPage() is not called in this test.
  ASSERT_TRUE(runUntil([&] { return container->read(panel_api::inviteProvider).state.invite.has_value(); }));
  settle();
  EXPECT_EQ(page->inviteLoads(), 1);
  page->rebuild();
  page->rebuild();
  settle();
  EXPECT_EQ(page->inviteLoads(), 1) << "loaded once";
  const QVariantList tiles = page->menuEntries();
  const auto invite = std::find_if(tiles.begin(), tiles.end(), [](const QVariant& t) {
    return t.toMap().value("key") == "invite";
  });
  ASSERT_NE(invite, tiles.end());
  // Only the start of the text is checked, as the amount depends on the panel's data. The currency
  // sign proves that a figure has arrived, since the placeholder is just dots.
  EXPECT_TRUE(invite->toMap().value("value").toString().startsWith(QStringLiteral("Commission:¥")));
}

TEST_P(MinePageTest, CheckInChipOnlyWithTheSwitchAndRestartsWhenItMovesRow) {
  board::BoardSdkProvider provider{board::SdkProviderDeps{}};
  // Sets up the process-wide SDK against the test's listener, in the flavour under test. It
  // outlives the page and is released at the end of the test.
  test::awaitTask(board::boardSdk().initializeBoardSdk(
      QString::fromStdString(listener.baseUrl()), QStringLiteral("/api/v1"), {}, {}, {},
      v2 ? QStringLiteral("v2board") : QStringLiteral("xboard"),
      board::BoardSdkDeps{.clock = &systemClock(), .credentials = &creds, .prefs = prefs.get()}));
  panel.setCheckInStatus(panel_api::kAccountEmail,
                         {{"enabled", true}, {"checked_today", true}, {"streak", 5}});

  // Switch off: no chip, nothing asked.
  makePage(&provider);
  QCoreApplication::processEvents();
  EXPECT_EQ(page->checkIn(), nullptr);
  EXPECT_EQ(requests("/user/checkin"), 0u);

  applyRemoteConfig({{"checkin_enabled", true}});
  // A new page is built after the switch is turned on, and this one has the chip.
  makePage(&provider);
  ASSERT_NE(page->checkIn(), nullptr);
  ASSERT_TRUE(runUntil([&] { return page->checkInEntry()->checkedToday(); }));
  EXPECT_EQ(requests("/user/checkin"), 1u);
  EXPECT_EQ(page->checkInHint(), QStringLiteral("Checked in today"));

  // Back in the foreground the status is read again.
  page->didChangeAppLifecycleState(panel_api::AppLifecycleState::resumed);
  // The waits compare the request count for equality, so a chip that asked more than once per
  // event would run past the number and fail.
  ASSERT_TRUE(runUntil([&] { return requests("/user/checkin") == 2u; }));

  // A plan name moves the chip into the plan row: a new chip that asks again.
  container->holder(board::domainSubscriptionProvider).set(subscription("ab@x.com", "Pro"));
  ASSERT_TRUE(runUntil([&] { return requests("/user/checkin") == 3u; }));
  // Released here because the SDK is shared by the whole process, and the next test should not
  // find this one's session in it.
  board::boardSdk().releaseBoardSdkResources(false);
}

// Runs each MinePageTest case for both flavours. Some expectations branch on v2, because the
// default for top-up differs between the two.
INSTANTIATE_TEST_SUITE_P(Flavours, MinePageTest,
                         ::testing::Values(Flavour::XBoard, Flavour::V2Board),
                         [](const auto& info) { return std::string(testbed::toString(info.param)); });

}  // namespace
}  // namespace vusk::screens::account
