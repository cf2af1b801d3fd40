// The user centre against the stand-in panel in both flavours: gift cards, check-in, notices,
// the traffic log, the panel's web address, the devices page with its sign-outs, the mine page's
// refresh and the user-details refresh.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <algorithm>
#include <map>

#include "account_session_fixture.h"
#include "foundation/started_task.h"
#include "foundation/toasts.h"
#include "panel/account_holders.h"
#include "panel/board_config.h"
#include "panel/token_manager.h"
#include "panel_api/screen_actions/checkin_entry.h"
#include "panel_api/user_centre/check_in.h"
#include "panel_api/user_centre/devices.h"
#include "panel_api/user_centre/gift_card.h"
#include "panel_api/user_centre/notices.h"
#include "panel_api/user_centre/traffic_log.h"
#include "panel_api/user_centre/user_centre_actions.h"
#include "panel_api/user_centre/user_centre_deps.h"
#include "panel_page_fakes.h"
#include "platform/shell.h"
#include "support/log_capture.h"

namespace vusk::panel_api {
namespace {

using namespace std::chrono_literals;
using testbed::Fault;
using testbed::Flavour;

using test_fakes::CountingRefresher;
using test_fakes::FixtureSdkReadiness;

// Answers dialogs by kind; records every dialog it was asked to show.
class AnsweringNavigator : public RootNavigator {
 public:
  // The content is recorded before the lookup, so a dialog without a prepared answer still counts
  // in `shown`. Such a dialog resolves to nullopt, the result the tests read as a dismissal, while
  // a prepared `false` comes back as a real answer.
  QCoro::Task<std::optional<QVariant>> pushDialog(DialogContent content, bool) override {
    shown.push_back(content);
    const auto it = answers.find(content.kind);
    if (it == answers.end()) co_return std::nullopt;
    co_return std::optional<QVariant>(it->second);
  }
  // Keyed by dialog kind. An answer isn't used up when it is given, so it serves every later
  // dialog of that kind until the test replaces it.
  std::map<QString, QVariant> answers;
  std::vector<DialogContent> shown;
};

std::string q(const QString& s) { return s.toStdString(); }

// Each test runs once per panel flavour, and `v2` tells the body which one is active. The fixture
// owns what the pages depend on and hands it out as raw pointers through the container, the global
// navigator and the process-wide board configuration. The two globals outlive a test, so TearDown
// has to detach them.
class UserCentreTest : public AccountSessionTest {
 protected:
  // The base SetUp runs first because the lines after it use its container, SDK, preferences and
  // clock. Tests build their page models only after this, so the models find the overridden
  // dependencies in the container.
  void SetUp() override {
    AccountSessionTest::SetUp();
    v2 = GetParam() == Flavour::V2Board;
    screenSdk = std::make_unique<FixtureSdkReadiness>(sdk);
    container->overrideValue(userCentreDepsProvider, UserCentreDeps{.sdk = screenSdk.get(),
                                                                    .refresher = &refresher,
                                                                    .prefs = prefs.get(),
                                                                    .clock = &clock});
    GlobalNavigator::instance().mount(&navigator);
  }
  // Undoes SetUp before the base fixture goes. The process-wide configuration pointer is cleared
  // before `boardConfig` is reset, otherwise it would point at a destroyed object for a moment.
  void TearDown() override {
    GlobalNavigator::instance().unmount(&navigator);
    board::setProcessBoardConfig(nullptr);
    boardConfig.reset();
    AccountSessionTest::TearDown();
  }

  // A remote configuration whose panel type is `type` (none applied: its default).
  void useBoardConfig(const QString& type) {
    // The assignment destroys any earlier configuration, which the process-wide pointer may still
    // name. Nothing may read the configuration until that pointer is set again just below.
    boardConfig =
        std::make_unique<board::BoardConfig>(nullptr, clock, type, QStringLiteral("/api/v1"));
    board::setProcessBoardConfig(boardConfig.get());
  }

  // A remote configuration as applied from a document with these features and contacts.
  void applyRemoteConfig(Json features, Json contact = Json::object()) {
    // The type passed here, the document's `panelType` and the key under `panels` all name the
    // same flavour, so the applied document agrees with the configuration it is applied to.
    useBoardConfig(v2 ? QStringLiteral("v2board") : QStringLiteral("xboard"));
    const char* type = v2 ? "v2board" : "xboard";
    boardConfig->applyRemoteConfigJson(
        Json{{"panelType", type},
             {"panels",
              {{type, Json::array({{{"url", listener.baseUrl()}, {"description", "a"}}})}}},
             {"features", std::move(features)},
             {"contact", std::move(contact)}},
        QStringLiteral("test"));
  }

  // Signs this device in again with a user agent that carries the install id.
  QString signInWithDeviceTag() {
    // The id comes from the same preferences the pages are given, so the session issued below
    // carries the id the devices page can recognise as its own.
    const QString id = test::awaitTask(board::installId(*prefs));
    // Old sessions are revoked before the new one is issued, because the call takes the whole
    // account. Afterwards the tagged session is the only one: with seven other devices added, the
    // list holds 8 rows.
    panel.revokeSessions(kAccountEmail);
    const std::string auth =
        panel.issueAuth(kAccountEmail, "Vusk/1.0 (Vusk; id=" + q(id) + "; os=linux)");
    test::awaitTask(sdk.tokenManager()->saveToken(QString::fromStdString(auth)));
    return id;
  }
  // Issues sessions with the ids 00000000, 00000001 and so on. The returned auth is dropped, so
  // this device keeps its own token. The ids keep eight characters only for `n` up to 10. Call it
  // after signInWithDeviceTag, which revokes the account's sessions.
  void addOtherDevices(int n) {
    for (int i = 0; i < n; ++i)
      panel.issueAuth(kAccountEmail, "Other/" + std::to_string(i) + " (Vusk; id=0000000" +
                                         std::to_string(i) + ")");
  }

  // Publishes an authenticated state with an email but no user, so a test that later finds `user`
  // filled knows that the code under test put it there.
  void signedInAs() {
    notifier().publish({.isAuthenticated = true, .email = QString::fromLatin1(kAccountEmail)});
  }

  // Runs the task to its end, moving virtual time a frame at a time while the panel answers.
  void driveWithClock(QCoro::Task<void> task) {
    // Wraps the void task in one that returns bool, so the started run can be polled for `done`
    // and `error`. The task is passed as a parameter, not captured, because the temporary lambda
    // is gone by the time the coroutine resumes, while its parameters live in the coroutine frame.
    auto run = startTask<bool>([](QCoro::Task<void> t) -> QCoro::Task<bool> {
      co_await std::move(t);
      co_return true;
    }(std::move(task)));
    // The limit is measured in real time because `clock` is virtual and moves only when the loop
    // moves it. A task that hangs therefore fails after 10 seconds instead of blocking the run.
    QElapsedTimer real;
    real.start();
    while (!run->done && real.elapsed() < 10000) {
      // Waits up to 5 ms for events so that network answers can arrive, then moves virtual time by
      // 16 ms. Both are needed: a page load may wait on the panel and on an animation driven by
      // `clock`.
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
      clock.advance(16ms);
    }
    // A failed ASSERT returns from this helper only, and the calling test goes on with its next
    // line.
    ASSERT_TRUE(run->done) << "the task did not end";
    // An exception from the task is raised again here, so it reaches the test as if the task had
    // been awaited directly.
    if (run->error) std::rethrow_exception(run->error);
  }

  // Gives a null value when the path was never requested and a discarded one when the body isn't
  // valid JSON, since parsing is told not to throw. Neither equals an expected object, so a
  // comparison fails instead of the test crashing.
  Json lastBody(const std::string& path) {
    const auto last = panel.log().last(path);
    if (!last) return Json();
    return Json::parse(last->body, nullptr, false);
  }

  bool v2 = false;
  std::unique_ptr<FixtureSdkReadiness> screenSdk;
  CountingRefresher refresher;
  AnsweringNavigator navigator;
  // Owns the configuration that the process-wide pointer refers to. It stays null in tests that
  // never apply one, and those tests rely on that absence.
  std::unique_ptr<board::BoardConfig> boardConfig;
};

// ---- gift cards -----------------------------------------------------------------------------

TEST_P(UserCentreTest, GiftCardGoesToTheFlavoursPathWithItsFieldName) {
  // The V2Board run uses the type `xv2b` here and `v2board` in the next test, so both names are
  // seen to lead to a working redemption on that panel.
  useBoardConfig(v2 ? QStringLiteral("xv2b") : QStringLiteral("xboard"));
  panel.addGiftCard("CARD-1", true, "兑换成功");
  test::ToastCapture toasts;
  GiftCardPageModel page(*container);
  int closed = 0;
  QObject::connect(&page, &GiftCardPageModel::closeRequested, [&] { ++closed; });
  // The blanks around the code are deliberate: the body checked below must hold the bare `CARD-1`.
  page.setCode(QStringLiteral("  CARD-1 "));
  test::awaitTask(page.redeemNow());

  const std::string path = v2 ? "/user/redeemgiftcard" : "/user/gift-card/redeem";
  const std::string other = v2 ? "/user/gift-card/redeem" : "/user/redeemgiftcard";
  EXPECT_EQ(requests(path), 1u);
  // The other flavour's path is checked as well, so trying both forms in turn would fail the test.
  EXPECT_EQ(requests(other), 0u);
  // Compares the whole body, so a wrong field name, an untrimmed code or an additional field each
  // fail.
  EXPECT_EQ(lastBody(path), (Json{{v2 ? "giftcard" : "code", "CARD-1"}}));
  ASSERT_EQ(toasts.toasts.size(), 1u);
  EXPECT_EQ(toasts.toasts[0].text, QStringLiteral("兑换成功"));
  EXPECT_EQ(toasts.toasts[0].kind, ToastKind::success);
  EXPECT_EQ(closed, 1);
  ASSERT_EQ(refresher.calls.size(), 1u);
  EXPECT_TRUE(refresher.calls[0].silent);
  EXPECT_FALSE(page.busy());
}

// Here the request itself succeeds and only its `data` is false. That counts as a final answer:
// the page closes and shows the panel's text as an error, but the account isn't refreshed because
// nothing was credited. A failed request, in the next test, leaves the page open.
TEST_P(UserCentreTest, GiftCardAnsweredDataFalseShowsThePanelsMessageAndCloses) {
  useBoardConfig(v2 ? QStringLiteral("v2board") : QStringLiteral("xboard"));
  panel.addGiftCard("USED", false, "该礼品卡已被使用");
  test::ToastCapture toasts;
  GiftCardPageModel page(*container);
  int closed = 0;
  QObject::connect(&page, &GiftCardPageModel::closeRequested, [&] { ++closed; });
  page.setCode(QStringLiteral("USED"));
  test::awaitTask(page.redeemNow());
  ASSERT_EQ(toasts.toasts.size(), 1u);
  EXPECT_EQ(toasts.toasts[0].text, QStringLiteral("该礼品卡已被使用"));
  EXPECT_EQ(toasts.toasts[0].kind, ToastKind::error);
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(refresher.calls.empty());
}

TEST_P(UserCentreTest, GiftCardRejectedOrEmptyKeepsThePageOpen) {
  useBoardConfig(QStringLiteral("xboard"));
  test::ToastCapture toasts;
  GiftCardPageModel page(*container);
  int closed = 0;
  QObject::connect(&page, &GiftCardPageModel::closeRequested, [&] { ++closed; });

  page.setCode(QStringLiteral("   "));
  test::awaitTask(page.redeemNow());
  EXPECT_EQ(toasts.texts(), QStringList{QStringLiteral("Please enter the gift card code")});
  // Counts requests to every path, not just the redemption ones, so no other call may slip out for
  // a blank code either.
  EXPECT_EQ(panel.log().size(), 0u) << "nothing is sent for an empty code";

  // The XBoard path on a V2Board panel, or an unknown code: the request fails.
  page.setCode(QStringLiteral("NOPE"));
  test::awaitTask(page.redeemNow());
  ASSERT_EQ(toasts.toasts.size(), 2u);
  EXPECT_TRUE(toasts.toasts[1].text.startsWith(QStringLiteral("Redeem failed: ")))
      << q(toasts.toasts[1].text);
  EXPECT_EQ(toasts.toasts[1].kind, ToastKind::error);
  EXPECT_EQ(closed, 0);
  EXPECT_FALSE(page.busy());

  // Without a remote configuration the redemption cannot pick its form.
  board::setProcessBoardConfig(nullptr);
  // The page still holds `NOPE`, so this attempt gets past the empty-code check and fails for want
  // of a configuration. It must end in a toast, not in an exception that escapes the task.
  test::awaitTask(page.redeemNow());
  ASSERT_EQ(toasts.toasts.size(), 3u);
  EXPECT_TRUE(toasts.toasts[2].text.startsWith(QStringLiteral("Redeem failed")));
  EXPECT_EQ(closed, 0);
}

// ---- check-in -------------------------------------------------------------------------------

TEST_P(UserCentreTest, CheckInStoresTheResultKeepsTheStreakAndRefreshesTheUser) {
  signedInAs();
  panel.setCheckInStatus(kAccountEmail,
                         {{"enabled", true}, {"checked_today", false}, {"streak", 4}});
  // The result leaves out `streak` on purpose. The entry showed 4 after loading and must still
  // show 4 after the check-in.
  panel.setCheckInResult({{"success", true}, {"traffic", "1 GB"}});
  test::ToastCapture toasts;
  CheckInEntryModel entry(*container);
  test::awaitTask(entry.loadStatus());
  EXPECT_TRUE(entry.canCheckIn());
  EXPECT_EQ(entry.streak(), 4);

  // Taken just before the action, so that earlier reads of the user don't count and only the one
  // caused by the check-in is expected.
  const std::size_t userReads = requests("/user/info");
  test::awaitTask(entry.checkInAction());
  EXPECT_EQ(toasts.texts(), QStringList{QStringLiteral("Checked in, got 1 GB")});
  EXPECT_TRUE(entry.checkedToday());
  EXPECT_EQ(entry.streak(), 4) << "an answer without a streak keeps the previous one";
  EXPECT_FALSE(entry.busy());
  // Polled instead of compared at once, because the action may return before the user request has
  // reached the panel.
  EXPECT_TRUE(waitFor([&] { return requests("/user/info") == userReads + 1; }));

  // Checked in already: the button does nothing.
  const std::size_t posts = requests("/user/checkin");
  test::awaitTask(entry.checkInAction());
  EXPECT_EQ(requests("/user/checkin"), posts);
}

TEST_P(UserCentreTest, CheckInWithAReasonSendsNothingAndAFailedOneReloadsTheStatus) {
  CheckInEntryModel entry(*container);
  // Enabled and not yet checked in, so the reason alone must hold the request back.
  entry.setStatus({.enabled = true, .checkedToday = false, .streak = 1, .reason = "未绑定"});
  test::awaitTask(entry.checkInAction());
  EXPECT_EQ(requests("/user/checkin"), 0u);

  panel.setCheckInStatus(kAccountEmail,
                         {{"enabled", true}, {"checked_today", false}, {"streak", 1}});
  panel.setCheckInResult({{"success", false}, {"message", "签到人数已满"}});
  // With the reason gone the same action reaches the panel, which refuses it. `checkedToday` is
  // false here, so a true value afterwards can only come from a newly loaded status.
  entry.setStatus({.enabled = true, .checkedToday = false, .streak = 0, .reason = std::nullopt});
  test::ToastCapture toasts;
  test::awaitTask(entry.checkInAction());
  ASSERT_EQ(toasts.toasts.size(), 1u);
  EXPECT_EQ(toasts.toasts[0].text, QStringLiteral("签到人数已满"));
  EXPECT_EQ(toasts.toasts[0].kind, ToastKind::error);
  // The stand-in counts the refused attempt; the reload shows what it holds now.
  EXPECT_TRUE(entry.checkedToday()) << "the status was loaded again";
  EXPECT_FALSE(entry.busy());
}

TEST_P(UserCentreTest, CheckInEntryLoadsOnForegroundAndOnlyWithTheSwitchAtStart) {
  // The provider's wait reads the process-wide SDK: point it at the stand-in too.
  test::awaitTask(board::boardSdk().initializeBoardSdk(
      QString::fromStdString(listener.baseUrl()), QStringLiteral("/api/v1"), {}, {}, {},
      v2 ? QStringLiteral("v2board") : QStringLiteral("xboard"),
      board::BoardSdkDeps{.clock = &systemClock(), .credentials = &creds, .prefs = prefs.get()}));
  board::BoardSdkProvider provider{board::SdkProviderDeps{}};
  panel.setCheckInStatus(kAccountEmail,
                         {{"enabled", true}, {"checked_today", true}, {"streak", 9}});
  CheckInEntryModel entry(*container);
  CheckInEntryStart start(entry, provider);

  start.start();  // no configuration: the switch counts as off
  // Waiting for the started work to settle makes the zero below meaningful: without it the count
  // could be read before a request had gone out.
  test::awaitTask(start.startedWork().settled());
  EXPECT_EQ(requests("/user/checkin"), 0u);

  start.didChangeAppLifecycleState(AppLifecycleState::paused);
  // The return to the foreground loads the status although the switch counts as off, so the switch
  // governs only the load at start.
  start.didChangeAppLifecycleState(AppLifecycleState::resumed);
  test::awaitTask(start.startedWork().settled());
  EXPECT_EQ(requests("/user/checkin"), 1u);
  EXPECT_EQ(entry.streak(), 9);
  EXPECT_TRUE(entry.checkedToday());
  // The process-wide SDK was given pointers to this fixture's credentials and preferences, so it
  // has to be released before they are destroyed.
  board::boardSdk().releaseBoardSdkResources(false);
}

TEST_P(UserCentreTest, CheckInEntryStartLoadsOnceWhenTheSwitchIsOn) {
  test::awaitTask(board::boardSdk().initializeBoardSdk(
      QString::fromStdString(listener.baseUrl()), QStringLiteral("/api/v1"), {}, {}, {},
      v2 ? QStringLiteral("v2board") : QStringLiteral("xboard"),
      board::BoardSdkDeps{.clock = &systemClock(), .credentials = &creds, .prefs = prefs.get()}));
  board::BoardSdkProvider provider{board::SdkProviderDeps{}};
  applyRemoteConfig({{"checkin_enabled", true}});
  // Makes sure the applied document really turned the switch on. Otherwise the single request
  // expected below would fail for a reason that is hard to see.
  ASSERT_TRUE(checkInSwitchOn());
  panel.setCheckInStatus(kAccountEmail,
                         {{"enabled", true}, {"checked_today", false}, {"streak", 3}});
  CheckInEntryModel entry(*container);
  CheckInEntryStart start(entry, provider);
  start.start();
  // The second call must add no request, so starting again is harmless for the same entry.
  start.start();
  test::awaitTask(start.startedWork().settled());
  EXPECT_EQ(requests("/user/checkin"), 1u) << "once per entry";
  EXPECT_TRUE(entry.canCheckIn());
  EXPECT_EQ(entry.streak(), 3);

  // Back in the foreground the status is asked again; an entry no longer shown stores nothing.
  entry.setShown(false);
  start.didChangeAppLifecycleState(AppLifecycleState::resumed);
  // The panel now answers that check-in is disabled, which differs from the status the entry
  // already holds. That difference is what shows whether the answer was stored.
  panel.setCheckInStatus(kAccountEmail, {{"enabled", false}});
  test::awaitTask(start.startedWork().settled());
  EXPECT_EQ(requests("/user/checkin"), 2u);
  // Still true from the first load. Had the hidden entry stored the new answer, this would be
  // false, and the count of 2 above shows that the answer was asked for.
  EXPECT_TRUE(entry.enabled());
  board::boardSdk().releaseBoardSdkResources(false);
}

// ---- notices --------------------------------------------------------------------------------

TEST_P(UserCentreTest, NoticesLoadAtMostOncePerFiveMinutesUnlessForced) {
  panel.addNotice({{"id", 1}, {"title", "T"}, {"content", "C"}, {"show", 1}, {"created_at", 1}});
  NoticesNotifier& notices = noticesNotifier(*container);
  test::awaitTask(notices.refreshNotices());
  EXPECT_EQ(requests("/user/notice/fetch"), 1u);
  ASSERT_EQ(notices.state().items.size(), 1u);
  EXPECT_EQ(notices.state().items[0].title, "T");
  EXPECT_FALSE(notices.state().isLoading);

  clock.advance(4min);
  test::awaitTask(notices.refreshNotices());
  EXPECT_EQ(requests("/user/notice/fetch"), 1u) << "4 minutes after the load: nothing is sent";
  // Brings the time since the load to exactly 5 minutes. A refresh is skipped only below that
  // limit: 4 minutes sends nothing, 5 minutes loads.
  clock.advance(1min);
  test::awaitTask(notices.refreshNotices());
  EXPECT_EQ(requests("/user/notice/fetch"), 2u) << "at 5 minutes it loads";

  // No time has passed since the load just above, so only the forced flag can explain a third
  // request.
  test::awaitTask(notices.refreshNotices(true));
  EXPECT_EQ(requests("/user/notice/fetch"), 3u) << "forced";
}

TEST_P(UserCentreTest, NoticeRefreshesThatMeetShareOneRequest) {
  // The delay keeps the first request out while the second refresh starts. Without it the two
  // might run one after the other and prove nothing about sharing.
  panel.setFault("/user/notice/fetch", Fault::delayed(300ms));
  NoticesNotifier& notices = noticesNotifier(*container);
  auto first = startTask<bool>([](NoticesNotifier* n) -> QCoro::Task<bool> {
    auto refreshing = n->refreshNotices(true);
    co_await std::move(refreshing);
    co_return true;
  }(&notices));
  auto second = startTask<bool>([](NoticesNotifier* n) -> QCoro::Task<bool> {
    auto refreshing = n->refreshNotices(true);
    co_await std::move(refreshing);
    co_return true;
  }(&notices));
  // Already true before any event is processed, so starting the task runs it far enough to mark
  // the load as begun. The second refresh relies on this to join the first.
  EXPECT_TRUE(notices.isLoading());
  test::awaitTask(awaitEnded<bool>(first));
  test::awaitTask(awaitEnded<bool>(second));
  // Both refreshes were forced, so the throttle can't be what kept the count at one.
  EXPECT_EQ(requests("/user/notice/fetch"), 1u);
  EXPECT_FALSE(notices.isLoading());

  // No items: every refresh loads (the throttle needs a list).
  panel.clearFaults();
  test::awaitTask(notices.refreshNotices());
  test::awaitTask(notices.refreshNotices());
  // One shared request plus two more. The last two follow each other with no time between them,
  // yet both load because the list is empty.
  EXPECT_EQ(requests("/user/notice/fetch"), 3u);
}

TEST_P(UserCentreTest, AFailedNoticeLoadKeepsTheItemsAndTheResetDropsALateLoad) {
  panel.addNotice({{"id", 1}, {"title", "T"}, {"content", "C"}, {"show", 1}, {"created_at", 1}});
  NoticesNotifier& notices = noticesNotifier(*container);
  test::awaitTask(notices.refreshNotices());
  panel.setFault("/user/notice/fetch", Fault::json(500, "boom").once());
  // Forced, because the list was loaded a moment ago and the throttle would otherwise skip the
  // request that is meant to fail.
  test::awaitTask(notices.refreshNotices(true));
  EXPECT_EQ(notices.state().items.size(), 1u);
  EXPECT_TRUE(notices.state().error.has_value());
  EXPECT_FALSE(notices.isLoading());

  // The session ends while a load is out: the new notifier starts empty, the old load stores
  // nothing.
  panel.setFault("/user/notice/fetch", Fault::delayed(300ms));
  // With a second notice at the panel, a late answer that was stored would show as two items in
  // the old notifier.
  panel.addNotice({{"id", 2}, {"title", "U"}, {"content", "C"}, {"show", 1}, {"created_at", 2}});
  // Kept for the end of the test, where an unchanged load time shows that the late answer left no
  // trace there either.
  const auto loadedAt = notices.lastLoadedAt();
  // Holding the old notifier by shared pointer keeps it alive past the reset, so its state can
  // still be examined afterwards.
  std::shared_ptr<NoticesNotifier> old = container->read(noticesNotifierProvider);
  auto late = startTask<bool>([](std::shared_ptr<NoticesNotifier> n) -> QCoro::Task<bool> {
    auto refreshing = n->refreshNotices(true);
    co_await std::move(refreshing);
    co_return true;
  }(old));
  // The reset happens while the delayed request is still out, which is the case under test.
  resetNoticesNotifier(*container);
  test::awaitTask(awaitEnded<bool>(late));
  std::shared_ptr<NoticesNotifier> fresh = container->read(noticesNotifierProvider);
  EXPECT_NE(fresh, old);
  EXPECT_GT(fresh->generation(), old->generation());
  EXPECT_TRUE(fresh->state().items.empty());
  EXPECT_FALSE(fresh->lastLoadedAt().has_value());
  EXPECT_EQ(old->state().items.size(), 1u) << "the late answer was dropped";
  EXPECT_EQ(old->lastLoadedAt(), loadedAt);
}

// ---- traffic log ----------------------------------------------------------------------------

TEST(TrafficLogRows, ReadsListsAndMapsOfListsNewestFirst) {
  // Mixes the shapes a panel may send: numbers as numbers or strings, a fraction, and an entry
  // that isn't an object. The row from 300 stands second but must come out first, `"5"` reads as
  // 5, 7.9 is cut to 7, and the stray string is dropped, leaving two rows.
  const Json data = {
      {"list", Json::array({{{"record_at", 100}, {"u", 1}, {"d", 2}},
                            {{"record_at", "300"}, {"u", "5"}, {"d", 7.9}, {"server_rate", "1.5"}},
                            "not a row"})},
      {"total", 2}};
  const std::vector<TrafficLogRow> rows = trafficLogRows(data);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].recordAt.toSecsSinceEpoch(), 300);
  EXPECT_EQ(rows[0].upload, 5);
  EXPECT_EQ(rows[0].download, 7);
  EXPECT_DOUBLE_EQ(rows[0].serverRate, 1.5);
  EXPECT_EQ(rows[1].recordAt.toSecsSinceEpoch(), 100);
  EXPECT_DOUBLE_EQ(rows[1].serverRate, 1) << "no server_rate: rate 1";
  // Data that is neither a list nor a map gives no rows and raises no error.
  EXPECT_TRUE(trafficLogRows(Json(5)).empty());
  // A rate that can't be read as a number is treated like a missing one and becomes 1.
  EXPECT_DOUBLE_EQ(trafficLogRow({{"server_rate", "x"}}).serverRate, 1);
}

TEST_P(UserCentreTest, TrafficLogPageLoadsFromThePanelAndFinishesItsPulse) {
  // The rows are given oldest first and the page must turn them round. Only the newer one has a
  // rate, so the two rates also show that each stays with its row.
  panel.setTrafficLog(
      kAccountEmail,
      Json::array({{{"record_at", 1700000000}, {"u", 10}, {"d", 20}},
                   {{"record_at", 1700086400}, {"u", 1}, {"d", 2}, {"server_rate", 2}}}));
  TrafficLogPageModel page(*container);
  // The page's pulse belongs to the load and runs on virtual time, so the helper that moves the
  // clock is used here.
  driveWithClock(page.fetchTrafficLog());
  ASSERT_EQ(page.rows().size(), 2u);
  EXPECT_EQ(page.rows()[0].recordAt.toSecsSinceEpoch(), 1700086400);
  EXPECT_DOUBLE_EQ(page.rows()[0].serverRate, 2);
  EXPECT_DOUBLE_EQ(page.rows()[1].serverRate, 1);
  EXPECT_FALSE(page.loading());
  EXPECT_EQ(page.pulse().cycles(), 1);
  EXPECT_EQ(screenSdk->polls, 1);

  // A failed reload keeps the rows and shows the error.
  panel.setFault("/user/stat/getTrafficLog", Fault::json(500, "boom").once());
  driveWithClock(page.fetchTrafficLog());
  EXPECT_EQ(page.rows().size(), 2u);
  EXPECT_FALSE(page.errorText().isEmpty());
  // The failed load also ran its pulse to the end, which makes 2 cycles in total.
  EXPECT_EQ(page.pulse().cycles(), 2);
}

// ---- web address ----------------------------------------------------------------------------

TEST(PanelWebAddress, NormalisesToAnHttpsBase) {
  const std::vector<std::pair<QString, QString>> cases = {
      {"panel.example.com/", "https://panel.example.com"},
      {"  http://a.example//  ", "http://a.example"},
      {"HTTPS://b.example", "HTTPS://b.example"},
      {"", ""},
      {"https://", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(normalizeHttpsBaseUrl(in), out) << q(in);
}

TEST_P(UserCentreTest, WebAddressComesFromTheGuestConfigWithinSixSeconds) {
  panel.setGuestConfig({{"app_url", "dash.example.com/"}});
  EXPECT_EQ(test::awaitTask(loadPanelWebAddress(*container, clock)),
            QStringLiteral("https://dash.example.com"));

  // Answered after the limit: empty.
  panel.setFault("/guest/comm/config", Fault::delayed(1500ms));
  // The six-second limit runs on the test clock, which is taken past it to 7 seconds while the
  // panel is still holding its answer back.
  EXPECT_EQ(test::awaitTask(loadPanelWebAddress(*container, clock), clock, 7s, 500ms), QString());
}

TEST_P(UserCentreTest, WebAddressHolderIsKeptOnlyOnceItFoundAnAddress) {
  // An unwatched holder is released through the event loop, not during the read itself, so a few
  // rounds must run before its state says anything.
  auto settleReleases = [] {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  };
  // Nothing found: released when unwatched, so the next read asks again.
  panel.setGuestConfig(Json::object());
  EXPECT_EQ(test::awaitTask(state::readAsync(*container, panelWebAddressProvider)), QString());
  settleReleases();
  EXPECT_FALSE(panelWebAddressProvider.in(*container).hasValue());

  panel.setGuestConfig({{"app_url", "http://dash.example.org/"}});
  EXPECT_EQ(test::awaitTask(state::readAsync(*container, panelWebAddressProvider)),
            QStringLiteral("http://dash.example.org"));
  settleReleases();
  // Unlike the empty result above, a found address survives the same rounds without a watcher.
  ASSERT_TRUE(panelWebAddressProvider.in(*container).hasValue());
  EXPECT_EQ(panelWebAddressProvider.in(*container).get().data,
            std::optional<QString>(QStringLiteral("http://dash.example.org")));

  panel.setFault("/guest/comm/config", Fault::json(500, "boom"));
  // Calls the loader directly, because the holder now keeps its address and wouldn't ask again. A
  // server error gives an empty string and not an exception.
  EXPECT_EQ(test::awaitTask(loadPanelWebAddress(*container, clock)), QString());
}

// ---- devices --------------------------------------------------------------------------------

TEST_P(UserCentreTest, SigningOutSevenOtherDevicesRunsGroupsOfFiveAndTwo) {
  signInWithDeviceTag();
  addOtherDevices(7);
  DevicesPageModel page(*container);
  test::awaitTask(page.fetchDeviceSessions(false));
  ASSERT_EQ(page.sessions().size(), 8u);
  // This device's session comes first in the list, and the later tests rely on that when they pick
  // rows by index.
  EXPECT_EQ(page.sessions()[0].isCurrent, std::optional<bool>(true));
  ASSERT_TRUE(page.canSignOutOthers());

  // Every call now takes about 300 ms, long enough for the calls of one group to overlap and for
  // the groups to stand apart in time.
  panel.setFault("/user/removeActiveSession", Fault::delayed(300ms));
  // The dialog answers with a map: `confirmed` starts the sign-outs, and `checked` asks for a
  // subscription reset as well. It is off here, so the toast has a single line.
  navigator.answers[QString::fromLatin1(kKickOthersDialogKind)] =
      QVariantMap{{"confirmed", true}, {"checked", false}};
  test::ToastCapture toasts;
  test::awaitTask(page.signOutOtherDevicesAction());

  const auto calls = panel.log().forPath("/user/removeActiveSession");
  ASSERT_EQ(calls.size(), 7u);
  EXPECT_EQ(panel.peakConcurrent("/user/removeActiveSession"), 5);
  // The answers are logged as they leave: five together, then two 300 ms later.
  std::vector<std::chrono::system_clock::time_point> at;
  for (const auto& c : calls) at.push_back(c.at);
  std::sort(at.begin(), at.end());
  // The first five answers leave at about 300 ms and the last two at about 600 ms. The 250 ms
  // bounds lie between no gap and a whole delay, which leaves 50 ms for timing noise.
  EXPECT_LT(at[4] - at[0], 250ms);
  EXPECT_GE(at[5] - at[4], 250ms);
  EXPECT_LT(at[6] - at[5], 250ms);
  ASSERT_EQ(toasts.toasts.size(), 1u);
  EXPECT_EQ(toasts.toasts[0].text, QStringLiteral("Signed out 7 devices"));
  EXPECT_EQ(toasts.toasts[0].kind, ToastKind::success);
  EXPECT_EQ(page.sessions().size(), 1u) << "the list was loaded again";
  EXPECT_FALSE(page.signingOutOthers());
}

TEST_P(UserCentreTest, OneFailedSignOutGivesThePartialErrorToast) {
  signInWithDeviceTag();
  addOtherDevices(7);
  DevicesPageModel page(*container);
  test::awaitTask(page.fetchDeviceSessions(false));
  ASSERT_TRUE(page.canSignOutOthers());

  // The first call fails, every call waits a little.
  Fault failing = Fault::json(500, "busy").once();
  failing.delay = 100ms;
  // Two faults cover the same call under its full and its short path. The failing one applies
  // once, and the remaining calls meet the plain delay set next, so exactly one of the seven
  // fails.
  panel.setFault(panel.apiPath("/user/removeActiveSession"), failing);
  panel.setFault("/user/removeActiveSession", Fault::delayed(100ms));
  navigator.answers[QString::fromLatin1(kKickOthersDialogKind)] =
      QVariantMap{{"confirmed", true}, {"checked", true}};
  test::ToastCapture toasts;
  test::awaitTask(page.signOutOtherDevicesAction());

  // One failure doesn't stop the others: all seven calls are still sent.
  EXPECT_EQ(requests("/user/removeActiveSession"), 7u);
  ASSERT_EQ(toasts.toasts.size(), 1u);
  EXPECT_EQ(toasts.toasts[0].text,
            QStringLiteral("Signed out 6, 1 failed\nSubscription reset. Updating nodes on this "
                           "device"));
  // A single failure makes the whole toast an error, although six sign-outs and the reset went
  // through.
  EXPECT_EQ(toasts.toasts[0].kind, ToastKind::error);
  ASSERT_EQ(refresher.calls.size(), 1u) << "the reset asked for a silent refresh";
  // The rows left are this device and the one whose sign-out failed.
  EXPECT_EQ(page.sessions().size(), 2u);
}

TEST_P(UserCentreTest, NoCurrentSessionOffersNoSignOutOfOthers) {
  addOtherDevices(2);  // this device's own session carries no install id
  DevicesPageModel page(*container);
  test::awaitTask(page.fetchDeviceSessions(false));
  ASSERT_EQ(page.sessions().size(), 3u);
  // The flavours differ here. Without an install id in the session, XBoard can't tell which row is
  // this device, so signing out the others would risk ending the current session.
  if (!v2) {
    EXPECT_FALSE(page.canSignOutOthers());
    test::awaitTask(page.signOutOtherDevicesAction());
    EXPECT_TRUE(navigator.shown.empty());
    EXPECT_EQ(requests("/user/removeActiveSession"), 0u);
    // The panel does not say which session is this one: signing one out warns about it.
    navigator.answers[QStringLiteral("confirm")] = false;
    test::awaitTask(page.kickDeviceAction(QString::fromStdString(page.sessions()[1].id)));
    ASSERT_EQ(navigator.shown.size(), 1u);
    EXPECT_TRUE(navigator.shown[0]
                    .properties.value(QStringLiteral("content"))
                    .toString()
                    .contains(QStringLiteral("can't be identified")));
    EXPECT_EQ(requests("/user/removeActiveSession"), 0u) << "cancelled";
  } else {
    EXPECT_TRUE(page.canSignOutOthers()) << "the stored auth marks this device";
  }
}

TEST_P(UserCentreTest, KickingOneDeviceRemovesItsRowAndNeverTheCurrentOne) {
  signInWithDeviceTag();
  addOtherDevices(1);
  DevicesPageModel page(*container);
  test::awaitTask(page.fetchDeviceSessions(false));
  ASSERT_EQ(page.sessions().size(), 2u);
  // Copied out of the list, because signing a device out changes the list and would leave a
  // reference into it unusable.
  const DeviceSession current = page.sessions()[0];
  const DeviceSession other = page.sessions()[1];
  ASSERT_EQ(current.isCurrent, std::optional<bool>(true));

  // An empty `shown` proves that the action stopped before its confirmation, so no request can
  // have followed from it.
  test::awaitTask(page.kickDeviceAction(QString::fromStdString(current.id)));
  EXPECT_TRUE(navigator.shown.empty()) << "this device's row offers no sign-out";

  navigator.answers[QStringLiteral("confirm")] = true;
  test::ToastCapture toasts;
  test::awaitTask(page.kickDeviceAction(QString::fromStdString(other.id)));
  ASSERT_EQ(navigator.shown.size(), 1u);
  EXPECT_EQ(toasts.texts(), QStringList{QStringLiteral("Device signed out")});
  ASSERT_EQ(page.sessions().size(), 1u);
  EXPECT_EQ(page.sessions()[0].id, current.id);
  EXPECT_FALSE(page.rowBusy(other.id));
}

TEST_P(UserCentreTest, AFailedReloadOfAShownListKeepsItAndSaysSo) {
  DevicesPageModel page(*container);
  page.reload(false);  // the view's first load
  // The reload was started without being awaited, so the test polls. It needs both conditions, as
  // the list may already be there while the load is still finishing.
  ASSERT_TRUE(waitFor([&] { return page.hasSessions() && !page.loading(); }));
  ASSERT_EQ(page.sessions().size(), 1u);
  EXPECT_FALSE(page.installId().isEmpty());
  EXPECT_TRUE(page.onlineDevices().has_value());
  panel.setFault("/user/getActiveSession", Fault::json(500, "boom"));
  test::ToastCapture toasts;
  test::awaitTask(page.fetchDeviceSessions());
  // The failed state and the earlier rows exist side by side: an error marks the list as old but
  // doesn't empty it.
  EXPECT_TRUE(page.failed());
  EXPECT_EQ(page.sessions().size(), 1u);
  EXPECT_EQ(toasts.texts(), QStringList{QStringLiteral("Refresh failed, showing previous data")});
}

// ---- user details and the mine page ---------------------------------------------------------

TEST_P(UserCentreTest, UserDetailsRefreshPublishesTheUser) {
  signedInAs();
  test::awaitTask(refreshUserDetails(notifierPtr()));
  ASSERT_TRUE(account().user.has_value());
  EXPECT_EQ(account().user->email, kAccountEmail);
  // The user goes to two places, the account state and this provider, and both must be filled by
  // the one refresh.
  EXPECT_TRUE(container->read(board::domainUserProvider).has_value());
}

TEST_P(UserCentreTest, ALogoutDuringTheUserDetailsRefreshPublishesNothing) {
  signedInAs();
  panel.setFault("/user/info", Fault::delayed(400ms));
  auto running = startTask<bool>([](std::shared_ptr<AccountNotifier> n) -> QCoro::Task<bool> {
    auto refreshing = refreshUserDetails(std::move(n));
    co_await std::move(refreshing);
    co_return true;
  }(notifierPtr()));
  // The condition is never true, so this simply runs the event loop for 100 ms. The request leaves
  // in that time, while its answer is held for 400 ms.
  waitFor([] { return false; }, 100);  // the request is out
  // What the session end does to the notifier.
  notifier().bumpSessionGeneration();
  notifier().replaceState(AccountState{});
  test::awaitTask(awaitEnded<bool>(running));
  // Shows that the request really went out, so the empty user below means that the answer was
  // dropped and not that it was never asked for.
  EXPECT_EQ(requests("/user/info"), 1u);
  EXPECT_FALSE(account().user.has_value());
  EXPECT_FALSE(account().isAuthenticated);
  EXPECT_FALSE(container->read(board::domainUserProvider).has_value());
}

TEST_P(UserCentreTest, MinePageRefreshesAccountAndNoticesThenEndsItsTurn) {
  panel.addNotice({{"id", 3}, {"title", "N"}, {"content", "C"}, {"show", 1}, {"created_at", 1}});
  MinePageModel page(*container);
  // Needs the moving clock, because the page's spin completes its turn on virtual time after the
  // account and the notices are done.
  driveWithClock(page.refreshMinePage());
  ASSERT_EQ(refresher.calls.size(), 1u);
  EXPECT_TRUE(refresher.calls[0].silent);
  EXPECT_TRUE(refresher.calls[0].reimportProfile);
  EXPECT_EQ(requests("/user/notice/fetch"), 1u);
  EXPECT_EQ(noticesNotifier(*container).count(), 1);
  EXPECT_FALSE(page.spin().running());
}

TEST_P(UserCentreTest, MinePageLinksOpenTheConfiguredOrThePanelsAddress) {
  std::vector<std::string> opened;
  // Records each target and reports success, so no browser opens during the test. It refers to the
  // local `opened`, which is why the opener is taken back in the test's last line.
  platform::setShellOpener([&](const std::string& target) {
    opened.push_back(target);
    return true;
  });
  test::ToastCapture toasts;
  MinePageModel page(*container);

  // Nothing configured and nothing at the panel.
  panel.setCommConfig(Json::object());
  panel.setGuestConfig(Json::object());
  test::awaitTask(page.loadTelegramLink());
  test::awaitTask(page.loadAppUrl());
  EXPECT_EQ(toasts.texts(), (QStringList{QStringLiteral("Group link not configured"),
                                         QStringLiteral("Official website not configured")}));

  panel.setCommConfig({{"telegram_discuss_link", "https://t.me/vusk_group"}});
  panel.setGuestConfig({{"app_url", "https://vusk.example"}});
  test::awaitTask(page.loadTelegramLink());
  test::awaitTask(page.loadAppUrl());
  EXPECT_EQ(opened, (std::vector<std::string>{"https://t.me/vusk_group", "https://vusk.example"}));

  // The configured links win without asking the panel.
  applyRemoteConfig(Json::object(), {{"website", "https://site.example"}});
  // Counted after the two earlier lookups, so the equal count further down shows that the
  // configured website needed no request at all.
  const std::size_t asked = requests("/guest/comm/config");
  test::awaitTask(page.loadAppUrl());
  EXPECT_EQ(opened.back(), "https://site.example");
  EXPECT_EQ(requests("/guest/comm/config"), asked);

  // The web dashboard through its one-time link.
  test::awaitTask(page.openWebDashboard());
  // The four are the group link, the panel's address, the configured website and now the
  // dashboard.
  ASSERT_EQ(opened.size(), 4u);
  // The verify value is made anew by the panel, so only the fixed part of the link is compared.
  EXPECT_NE(opened.back().find("/#/login?verify="), std::string::npos);
  EXPECT_FALSE(page.busy());
  platform::setShellOpener({});
}

TEST_P(UserCentreTest, ResetSubscriptionAfterConfirmationRefreshesTheAccount) {
  MinePageModel page(*container);
  test::ToastCapture toasts;
  // No answer for `confirm` is prepared yet, so the navigator returns nullopt and the action must
  // stop there.
  test::awaitTask(page.resetSubscriptionAction());
  EXPECT_EQ(navigator.shown.size(), 1u);
  EXPECT_EQ(requests("/user/resetSecurity"), 0u) << "dismissed";

  navigator.answers[QStringLiteral("confirm")] = true;
  const std::string tokenBefore = panel.subscriptionToken(kAccountEmail);
  test::awaitTask(page.resetSubscriptionAction());
  // Compares the panel's own token before and after, so a success toast without a real reset would
  // not pass.
  EXPECT_NE(panel.subscriptionToken(kAccountEmail), tokenBefore);
  EXPECT_EQ(toasts.texts(),
            QStringList{QStringLiteral("Subscription reset. Updating nodes on this device")});
  ASSERT_EQ(refresher.calls.size(), 1u);
  EXPECT_TRUE(refresher.calls[0].silent);
  EXPECT_FALSE(page.resetting());
  EXPECT_FALSE(page.spin().running());
}

TEST_P(UserCentreTest, RefreshSpinRunsOnToItsNextWholeTurn) {
  RefreshSpin spin(clock);
  spin.start();
  // At 1.3 turns in 910 ms, a turn takes 700 ms and the second one ends at 1400 ms. Adding 489
  // gives 1399, still running, and 1 more reaches the end exactly.
  clock.advance(Millis(910));  // 1.3 turns
  auto finishing = startTask<bool>([](RefreshSpin* s) -> QCoro::Task<bool> {
    auto finishing = s->finishTurn();
    co_await std::move(finishing);
    co_return true;
  }(&spin));
  clock.advance(Millis(489));
  EXPECT_TRUE(spin.running());
  clock.advance(Millis(1));
  test::awaitTask(awaitEnded<bool>(finishing));
  EXPECT_FALSE(spin.running());
  // A finished spin is back at its starting position, so the icon doesn't stay tilted.
  EXPECT_EQ(spin.value(), 0);

  // A spin that goes while finishing its turn (the page closed) ends the turn with it.
  auto gone = std::make_unique<RefreshSpin>(clock);
  gone->start();
  // The task is started straight from the spin and stays pending, as only 100 ms of the 700 ms
  // turn pass below.
  auto ending = startTask(gone->finishTurn());
  clock.advance(Millis(100));
  ASSERT_FALSE(ending->done);
  gone.reset();
  // Destroying the spin completes the waiting task at once, with no clock step or event round in
  // between. Otherwise whoever awaits the turn would hang after the page had closed.
  EXPECT_TRUE(ending->done);
}

// Runs every TEST_P above once per flavour, while the plain TEST cases run just once. The lambda
// turns the flavour into the test's name suffix, which googletest limits to letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Flavours, UserCentreTest,
                         ::testing::Values(Flavour::XBoard, Flavour::V2Board),
                         [](const auto& info) {
                           return std::string(testbed::toString(info.param));
                         });

}  // namespace
}  // namespace vusk::panel_api
