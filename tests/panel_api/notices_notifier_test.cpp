// The notices notifier's dismissals and list rules: the three stored dismissals read back (bad
// entries dropped), each recorded at once and stored whole, the banner and pop-up lists, the
// "today" rule and the copy rule of the state, against the stand-in panel.

#include <gtest/gtest.h>

#include "account_session_fixture.h"
#include "panel_api/account/session_end.h"
#include "panel_api/user_centre/notices.h"
#include "panel_api/user_centre/user_centre_deps.h"
#include "panel_page_fakes.h"

namespace vusk::panel_api {
namespace {

using namespace std::chrono_literals;
using testbed::Fault;
using testbed::Flavour;

DomainNotice notice(std::int64_t id, bool visible = true) {
  DomainNotice n;
  n.id = id;
  n.title = "notice " + std::to_string(id);
  n.isVisible = visible;
  return n;
}

std::vector<std::int64_t> ids(const std::vector<DomainNotice>& notices) {
  std::vector<std::int64_t> out;
  for (const auto& n : notices) out.push_back(n.id);
  return out;
}

class NoticesNotifierTest : public AccountSessionTest {
 protected:
  void SetUp() override {
    AccountSessionTest::SetUp();
    screenSdk = std::make_unique<test_fakes::FixtureSdkReadiness>(sdk);
    container->overrideValue(userCentreDepsProvider, UserCentreDeps{.sdk = screenSdk.get(),
                                                                    .refresher = &refresher,
                                                                    .prefs = prefs.get(),
                                                                    .clock = &clock});
  }

  std::optional<QStringList> storedList(const char* key) {
    return test::awaitTask(prefs->prefsGetStringList(QString::fromLatin1(key)));
  }
  // A fresh notifier that has read the stored dismissals.
  std::shared_ptr<NoticesNotifier> freshNotifier() {
    resetNoticesNotifier(*container);
    std::shared_ptr<NoticesNotifier> n = container->read(noticesNotifierProvider);
    test::awaitTask(n->loadStoredDismissals());
    return n;
  }

  std::unique_ptr<test_fakes::FixtureSdkReadiness> screenSdk;
  test_fakes::CountingRefresher refresher;
};

TEST_P(NoticesNotifierTest, StoredIdListsKeepOnlyDecimalIds) {
  test::awaitTask(
      prefs->prefsSetStringList(QString::fromLatin1(sessionkey::kDismissedNoticeIds),
                                {QStringLiteral("5"), QStringLiteral("x"), QStringLiteral("7")}));
  test::awaitTask(prefs->prefsSetStringList(
      QString::fromLatin1(sessionkey::kPopupDismissedNoticeIds),
      {QStringLiteral("0x9"), QStringLiteral(" 3"), QStringLiteral("12"), QStringLiteral("")}));
  test::awaitTask(
      prefs->prefsSetString(QString::fromLatin1(sessionkey::kNoticeAutopopupSuppressedDate),
                            QStringLiteral("2026-12-31")));
  const std::shared_ptr<NoticesNotifier> n = freshNotifier();
  EXPECT_EQ(n->state().dismissedIds, (NoticeIdSet{5, 7}));
  EXPECT_EQ(n->state().popupDismissedIds, (NoticeIdSet{12}));
  EXPECT_EQ(n->state().suppressedDate, QStringLiteral("2026-12-31"));
}

TEST_P(NoticesNotifierTest, EachDismissalShowsAtOnceIsStoredWholeAndReadBack) {
  for (int id : {5, 6})
    panel.addNotice({{"id", id}, {"title", "T"}, {"content", "C"}, {"show", 1}, {"created_at", 1}});
  std::shared_ptr<NoticesNotifier> n = freshNotifier();
  test::awaitTask(n->refreshNotices());
  ASSERT_EQ(ids(visibleNotices(n->state())), (std::vector<std::int64_t>{5, 6}));

  // The banner close: gone from the banner before anything is stored, still a pop-up candidate.
  QCoro::Task<void> dismissing = n->dismissNotice(5);
  EXPECT_EQ(ids(visibleNotices(n->state())), (std::vector<std::int64_t>{6}));
  EXPECT_EQ(ids(popupCandidateNotices(n->state())), (std::vector<std::int64_t>{5, 6}));
  test::awaitTask(std::move(dismissing));
  test::awaitTask(n->dismissNotice(6));
  EXPECT_EQ(storedList(sessionkey::kDismissedNoticeIds),
            (QStringList{QStringLiteral("5"), QStringLiteral("6")}));

  test::awaitTask(n->dismissNoticePopupForever(6));
  EXPECT_EQ(ids(popupCandidateNotices(n->state())), (std::vector<std::int64_t>{5}));
  EXPECT_EQ(storedList(sessionkey::kPopupDismissedNoticeIds), (QStringList{QStringLiteral("6")}));

  test::awaitTask(n->suppressNoticePopupToday());
  const QString today = todayStamp(clock.now());
  EXPECT_EQ(n->state().suppressedDate, today);
  EXPECT_FALSE(isNoticeAutoPopupDue(n->state(), today));
  EXPECT_TRUE(isNoticeAutoPopupDue(n->state(), todayStamp(clock.now().addDays(1))))
      << "the next day it is due again";

  // A new start reads all three back.
  const std::shared_ptr<NoticesNotifier> again = freshNotifier();
  EXPECT_EQ(again->state().dismissedIds, (NoticeIdSet{5, 6}));
  EXPECT_EQ(again->state().popupDismissedIds, (NoticeIdSet{6}));
  EXPECT_EQ(again->state().suppressedDate, today);
}

TEST_P(NoticesNotifierTest, AFailedLoadKeepsTheNoticesAndTheNextLoadClearsTheError) {
  panel.addNotice({{"id", 1}, {"title", "T"}, {"content", "C"}, {"show", 1}, {"created_at", 1}});
  std::shared_ptr<NoticesNotifier> n = freshNotifier();
  test::awaitTask(n->refreshNotices());
  panel.setFault("/user/notice/fetch", Fault::json(500, "boom").once());
  test::awaitTask(n->refreshNotices(true));
  EXPECT_EQ(n->state().items.size(), 1u);
  ASSERT_TRUE(n->state().error.has_value());
  // A dismissal is no news about the load: the error stays until the next load.
  test::awaitTask(n->dismissNotice(1));
  EXPECT_TRUE(n->state().error.has_value());
  test::awaitTask(n->refreshNotices(true));
  EXPECT_FALSE(n->state().error.has_value());
}

INSTANTIATE_TEST_SUITE_P(Flavours, NoticesNotifierTest, ::testing::Values(Flavour::XBoard),
                         [](const auto& info) {
                           return std::string(testbed::toString(info.param));
                         });

// ---- the pure rules ----

TEST(NoticesRules, ListsAndTheDailyRule) {
  NoticesState s;
  s.items = {notice(1), notice(2, false), notice(3), notice(4)};
  s.dismissedIds = {3};
  s.popupDismissedIds = {4};
  EXPECT_EQ(ids(visibleNotices(s)), (std::vector<std::int64_t>{1, 4}));
  EXPECT_EQ(ids(popupCandidateNotices(s)), (std::vector<std::int64_t>{1, 3}))
      << "a banner close plays no part in the pop-up; a hidden notice is in neither list";

  struct Case {
    std::optional<QString> suppressed;
    NoticeIdSet neverAgain;
    bool due;
  } cases[] = {
      {std::nullopt, {}, true},
      {QStringLiteral("2027-01-01"), {}, false},  // "Don't show today" today
      {QStringLiteral("2026-12-31"), {}, true},   // yesterday's choice
      {std::nullopt, {1, 3, 4}, false},           // no candidate left
  };
  for (const Case& c : cases) {
    NoticesState t = s;
    t.suppressedDate = c.suppressed;
    t.popupDismissedIds = c.neverAgain;
    EXPECT_EQ(isNoticeAutoPopupDue(t, QStringLiteral("2027-01-01")), c.due)
        << c.suppressed.value_or(QStringLiteral("none")).toStdString();
  }
  EXPECT_EQ(todayStamp(QDateTime(QDate(2027, 3, 4), QTime(23, 59))), "2027-03-04");
}

TEST(NoticesRules, ACopyKeepsWhatItDoesNotNameButClearsTheError) {
  NoticesState s;
  s.items = {notice(1)};
  s.error = QStringLiteral("failed");
  s.dismissedIds = {1};
  s.suppressedDate = QStringLiteral("2027-01-01");
  const NoticesState loading = noticesStateCopyWith(s, {.isLoading = true});
  EXPECT_TRUE(loading.isLoading);
  EXPECT_FALSE(loading.error.has_value());
  EXPECT_EQ(loading.items.size(), 1u);
  EXPECT_EQ(loading.dismissedIds, s.dismissedIds);
  EXPECT_EQ(loading.suppressedDate, s.suppressedDate);
  EXPECT_EQ(noticesStateCopyWith(s, {.error = QStringLiteral("again")}).error, "again");
}

}  // namespace
}  // namespace vusk::panel_api
