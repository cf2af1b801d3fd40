// The notice banner and pop-up view-models without a scene: the banner cycles three titles every
// 4 s with its 300 ms slide on the virtual clock, has a close button only with one notice and
// opens the pop-up on the title shown; the pop-up clamps its first page, counts pages and
// records only the notice of the page shown, through the session's notices notifier into the
// preference store.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "foundation/started_task.h"
#include "panel_api/account/session_end.h"
#include "screens/support/notices/notice_banner.h"
#include "screens/support/notices/notice_feed.h"
#include "screens/support/notices/notice_popup.h"
#include "support/await.h"
#include "support/temp_root.h"

namespace vusk::screens::support {
namespace {

using namespace std::chrono_literals;

// The body is derived from the id, so a test can tell from the text alone which notice a page
// shows: id 2 reads "Body of 2".
DomainNotice notice(std::int64_t id, std::string title, bool visible = true) {
  DomainNotice n;
  n.id = id;
  n.title = std::move(title);
  n.content = "Body of " + std::to_string(id);
  n.isVisible = visible;
  n.createdAt = QDateTime::fromSecsSinceEpoch(1767225600);
  return n;
}

// The notices state as a test sets it; dismissals are recorded in it as the notifier would.
class StateFeed final : public NoticeFeed {
 public:
  panel_api::NoticesState state() const override { return s; }
  QCoro::Task<void> refresh(bool force) override {
    refreshes.push_back(force);
    co_return;
  }
  // Emits `changed` after the insert, as a banner has to drop the notice at once. The two pop-up
  // actions below only record, because an open pop-up keeps the pages it was given.
  QCoro::Task<void> dismissOnBanner(std::int64_t id) override {
    s.dismissedIds.insert(id);
    emit changed();
    co_return;
  }
  QCoro::Task<void> dismissPopupForever(std::int64_t id) override {
    s.popupDismissedIds.insert(id);
    co_return;
  }
  QCoro::Task<void> suppressPopupToday() override {
    s.suppressedDate = QStringLiteral("today");
    co_return;
  }
  void set(std::vector<DomainNotice> items) {
    s.items = std::move(items);
    emit changed();
  }
  panel_api::NoticesState s;
  std::vector<bool> refreshes;
};

// Keeps each dialog it is asked to show and answers at once with no result, as if the dialog had
// been closed without a choice.
class RecordingNavigator : public RootNavigator {
 public:
  QCoro::Task<std::optional<QVariant>> pushDialog(DialogContent content, bool) override {
    shown.push_back(content);
    co_return std::nullopt;
  }
  std::vector<DialogContent> shown;
};

// Runs several passes because one delivered event may queue another, as a resumed coroutine can.
// It handles what is already pending and does not wait for time to pass; the virtual clock does
// that.
void pump() {
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
}

TEST(NoticeBanner, ThreeTitlesCycleEveryFourSecondsWithTheSlide) {
  VirtualClock clock;
  StateFeed feed;
  // The fourth notice is not visible and must be left out, hence the count of 3 below. The third
  // carries Markdown marks to show that titles are reduced to plain text.
  feed.set(
      {notice(1, "First"), notice(2, "Second"), notice(3, "**Third**"), notice(4, "Off", false)});
  NoticeBannerModel banner(&feed, &clock, nullptr);
  EXPECT_TRUE(feed.refreshes.empty()) << "no refresh before the first frame";
  banner.setShown(true);
  ASSERT_EQ(feed.refreshes, std::vector<bool>{false}) << "one unforced refresh";
  EXPECT_EQ(banner.count(), 3);
  EXPECT_FALSE(banner.showClose());
  EXPECT_EQ(banner.title(), "First");
  EXPECT_DOUBLE_EQ(banner.slideOffset(), 1.0) << "it starts one title height below";
  clock.advance(150ms);
  // Halfway through the slide only the open range is checked, so the test does not fix the easing
  // curve.
  EXPECT_GT(banner.slideOffset(), 0.0);
  EXPECT_LT(banner.slideOffset(), 1.0);
  clock.advance(150ms);
  EXPECT_DOUBLE_EQ(banner.slideOffset(), 0.0) << "in place after 300 ms";

  // Each title stays 4 s from its arrival, then leaves (300 ms) and the next slides in.
  const std::vector<std::string> expected = {"Second", "Third", "First", "Second"};
  for (const std::string& next : expected) {
    // The 4 s count from the moment a title starts to slide in. The first starts at 0, is in place
    // at 300 ms and still rests at 3999 ms; it leaves at 4000, and at 4300 the second title takes
    // over one height below and is in place at 4600. One full round per title is therefore 4.3 s.
    clock.advance(kBannerCycle - kBannerSlide - 1ms);
    EXPECT_DOUBLE_EQ(banner.slideOffset(), 0.0);
    clock.advance(1ms + kBannerSlide);
    EXPECT_EQ(banner.title().toStdString(), next) << "markdown reads as plain text";
    EXPECT_DOUBLE_EQ(banner.slideOffset(), 1.0);
    clock.advance(kBannerSlide);
    EXPECT_DOUBLE_EQ(banner.slideOffset(), 0.0);
  }

  // Off the screen: no tick changes anything.
  banner.setShown(false);
  const QString before = banner.title();
  // In 20 s a running cycle would change the title four times, from "Second" round to "Third", so
  // an unchanged title cannot come from wrapping back to the start.
  clock.advance(20s);
  EXPECT_EQ(banner.title(), before);
}

TEST(NoticeBanner, OneNoticeHasACloseButtonAndNoCycle) {
  VirtualClock clock;
  StateFeed feed;
  feed.set({notice(7, "Only")});
  NoticeBannerModel banner(&feed, &clock, nullptr);
  banner.setShown(true);
  EXPECT_TRUE(banner.showClose());
  // More than two full cycles, so a timer that wrongly ran for a single notice would have had time
  // to act.
  clock.advance(10s);
  EXPECT_EQ(banner.title(), "Only");
  EXPECT_EQ(banner.currentIndex(), 0);
  banner.close();
  pump();
  EXPECT_EQ(feed.s.dismissedIds, panel_api::NoticeIdSet{7});
  // Follows from the signal and not from the call: the feed records the id and emits `changed`,
  // and the banner then finds nothing left to show.
  EXPECT_FALSE(banner.hasNotices()) << "the strip goes";
}

TEST(NoticeBanner, ATapOpensThePopUpOnTheTitleShownWithoutTheFooter) {
  VirtualClock clock;
  StateFeed feed;
  feed.set({notice(1, "A"), notice(2, "B"), notice(3, "C")});
  // A navigator holder of this test's own, passed to the banner, so the process-wide instance
  // stays untouched.
  GlobalNavigator navigators;
  RecordingNavigator navigator;
  navigators.mount(&navigator);
  NoticeBannerModel banner(&feed, &clock, &navigators);
  banner.setShown(true);
  // 300 + 4000 + 300 ms ends just as the second title has come to rest, so index 1 is the one the
  // tap has to pass on.
  clock.advance(kBannerSlide + kBannerCycle + kBannerSlide);
  ASSERT_EQ(banner.title(), "B");
  banner.tap();
  pump();
  ASSERT_EQ(navigator.shown.size(), 1u);
  const DialogContent& c = navigator.shown[0];
  EXPECT_EQ(c.kind, QString::fromLatin1(kNoticePopupKind));
  EXPECT_EQ(c.properties.value("initialIndex").toInt(), 1);
  EXPECT_FALSE(c.properties.value("showExtraActions").toBool());
  EXPECT_EQ(c.properties.value("notices").toList().size(), 3);

  // Nothing visible: a tap does nothing.
  feed.set({});
  // The earlier dialog is still in `shown`, so the count staying at 1 shows that this tap pushed
  // nothing.
  banner.tap();
  pump();
  EXPECT_EQ(navigator.shown.size(), 1u);
}

QVariantList maps(std::initializer_list<DomainNotice> notices) {
  return noticeMaps(std::vector<DomainNotice>(notices));
}

TEST(NoticePopup, PagesCounterClampAndLayout) {
  NoticePopupOptions options;
  options.notices = maps({notice(1, "One"), notice(2, ""), notice(3, "Three")});
  // Past the end on purpose: with three notices, 9 is brought down to the last index, 2.
  options.initialIndex = 9;
  std::vector<int> changes;
  options.onPageChanged = [&](int i) { changes.push_back(i); };
  StateFeed feed;
  NoticePopupModel popup(options, &feed);
  EXPECT_EQ(popup.currentIndex(), 2) << "clamped";
  EXPECT_EQ(popup.counterText(), "3 / 3");
  EXPECT_FALSE(popup.hasNext());
  popup.setCurrentIndex(0);
  EXPECT_EQ(popup.counterText(), "1 / 3");
  EXPECT_FALSE(popup.hasPrevious());
  popup.next();
  // Holds just the two moves made by `setCurrentIndex(0)` and `next()`; clamping the first page
  // during construction is not reported as a change.
  EXPECT_EQ(changes, (std::vector<int>{0, 1}));
  const QVariantMap second = popup.pages()[1].toMap();
  EXPECT_TRUE(second.value("title").toString().isEmpty());
  EXPECT_FALSE(second.value("date").toString().isEmpty());
  EXPECT_FALSE(second.value("html").toBool());
  EXPECT_EQ(second.value("body").toString(), "Body of 2");

  NoticePopupOptions one;
  one.notices = maps({notice(1, "One")});
  EXPECT_TRUE(NoticePopupModel(one, &feed).counterText().isEmpty()) << "no counter for one";

  const NoticePopupLayout small = noticePopupLayout(400, 500);
  EXPECT_TRUE(small.compact);
  EXPECT_EQ(small.noticeAreaHeight, 220);
  EXPECT_EQ(small.maxWidth, 400 - 56);
  const NoticePopupLayout wide = noticePopupLayout(900, 680);
  EXPECT_FALSE(wide.compact);
  EXPECT_EQ(wide.maxWidth, 560);
  // The three heights checked fit 70 % of the window held between 420 and 600: 680 gives 476, 1200
  // would give 840 and is cut to 600, and 540 would give 378 and is raised to 420.
  EXPECT_DOUBLE_EQ(wide.maxHeight, 476);
  EXPECT_DOUBLE_EQ(noticePopupLayout(900, 1200).maxHeight, 600);
  EXPECT_DOUBLE_EQ(noticePopupLayout(900, 540).maxHeight, 420);
}

// Runs the pop-up over the real notifier and a preference store in the temporary folder, so a test
// sees both the state in memory and what was written.
class NoticePopupRecording : public test::TempDirFixture {
 protected:
  NoticePopupRecording() {
    prefs = std::make_unique<PreferencesStore>(SharedPreferences::load(root / "prefs.json"));
    notifier = std::make_shared<panel_api::NoticesNotifier>(container, clock, prefs.get(), 1);
    // Puts this fixture's notifier behind the provider, so the feed built on the container and the
    // tests' own checks look at the same object.
    container.overrideValue(panel_api::noticesNotifierProvider, notifier);
    feed = std::make_unique<ContainerNoticeFeed>(container);
  }
  // `page` counts from zero while the ids start at 11, so page 1 is notice 12. Ids that differ
  // from the indexes expose code that records the position instead of the id.
  std::unique_ptr<NoticePopupModel> popupOnPage(int page, bool again, bool today) {
    NoticePopupOptions options;
    options.notices = maps({notice(11, "A"), notice(12, "B"), notice(13, "C")});
    options.initialIndex = page;
    options.showActions = true;
    auto popup = std::make_unique<NoticePopupModel>(options, feed.get());
    popup->setDontShowAgain(again);
    popup->setSuppressToday(today);
    return popup;
  }
  // Reads the preference store and not the notifier, which shows that a dismissal was persisted.
  std::optional<QStringList> stored(const char* key) {
    return test::awaitTask(prefs->prefsGetStringList(QString::fromLatin1(key)));
  }

  VirtualClock clock;
  state::Container container;
  std::unique_ptr<PreferencesStore> prefs;
  std::shared_ptr<panel_api::NoticesNotifier> notifier;
  std::unique_ptr<ContainerNoticeFeed> feed;
};

TEST_F(NoticePopupRecording, DontShowAgainOnPageTwoOfThreeRecordsPageTwoOnly) {
  auto popup = popupOnPage(1, true, false);
  int closes = 0;
  QObject::connect(popup.get(), &NoticePopupModel::closeRequested, [&] { ++closes; });
  popup->acknowledge();
  // Checked before `pump()`: the close request comes out during `acknowledge()` itself, while the
  // recording is only looked at after pending events have run.
  EXPECT_EQ(closes, 1);
  pump();
  EXPECT_EQ(notifier->state().popupDismissedIds, panel_api::NoticeIdSet{12});
  EXPECT_EQ(stored(panel_api::sessionkey::kPopupDismissedNoticeIds),
            QStringList{QStringLiteral("12")});
  EXPECT_FALSE(notifier->state().suppressedDate.has_value());
}

TEST_F(NoticePopupRecording, BothBoxesRecordBothAndNoneOnlyCloses) {
  auto both = popupOnPage(0, true, true);
  both->acknowledge();
  pump();
  EXPECT_EQ(notifier->state().popupDismissedIds, panel_api::NoticeIdSet{11});
  // The stamp is made from the virtual clock the notifier was given, so the comparison cannot
  // break when the real day changes during a run.
  EXPECT_EQ(notifier->state().suppressedDate, panel_api::todayStamp(clock.now()));

  // Both pop-ups here open on notice 13, so an unwanted record would appear as a second id beside
  // 11 in the check that follows.
  auto none = popupOnPage(2, false, false);
  none->acknowledge();
  // Closing by the header, a tap outside or the back key records nothing either.
  auto dismissed = popupOnPage(2, true, true);
  dismissed->dismiss();
  pump();
  EXPECT_EQ(notifier->state().popupDismissedIds, panel_api::NoticeIdSet{11});

  // A notice without a usable id is never recorded.
  acknowledgeNotices(*feed, false, true, QVariant(0));
  acknowledgeNotices(*feed, false, true, QVariant(QStringLiteral("x")));
  pump();
  EXPECT_EQ(notifier->state().popupDismissedIds, panel_api::NoticeIdSet{11});
}

}  // namespace
}  // namespace vusk::screens::support
