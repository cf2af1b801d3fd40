// The notice banner and pop-up load offscreen without a QML warning over their view-models and
// show what those say: the banner's title and close button, the pop-up's counter, pager, pages
// of both body kinds and its footer, also in the compact layout.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "foundation/clock.h"
#include "screens/support/notices/notice_banner.h"
#include "screens/support/notices/notice_feed.h"
#include "screens/support/notices/notice_popup.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"

#include "support/kit_plugin_import.h"

namespace vusk::screens::support {
namespace {

using test::visualChild;

// A feed whose state is set by hand and whose actions finish at once without changing it or
// emitting anything. A test must fill `s` before it builds the model, since no signal announces a
// later edit.
class FixedFeed final : public NoticeFeed {
 public:
  panel_api::NoticesState state() const override { return s; }
  QCoro::Task<void> refresh(bool) override { co_return; }
  QCoro::Task<void> dismissOnBanner(std::int64_t) override { co_return; }
  QCoro::Task<void> dismissPopupForever(std::int64_t) override { co_return; }
  QCoro::Task<void> suppressPopupToday() override { co_return; }
  panel_api::NoticesState s;
};

DomainNotice notice(std::int64_t id, std::string title, std::string content) {
  DomainNotice n;
  n.id = id;
  n.title = std::move(title);
  n.content = std::move(content);
  n.isVisible = true;
  // A fixed moment keeps the notice's date independent of the day the test runs.
  n.createdAt = QDateTime::fromSecsSinceEpoch(1767225600);
  return n;
}

const QUrl kBanner(QStringLiteral("qrc:/Vusk/Screens/Support/qml/NoticeBanner.qml"));
const QUrl kPopup(QStringLiteral("qrc:/Vusk/Screens/Support/qml/NoticePopup.qml"));

TEST(NoticeScreensQml, TheBannerShowsItsTitleAndTheCloseButtonOfOneNotice) {
  VirtualClock clock;
  FixedFeed feed;
  feed.s.items = {notice(1, "Maintenance tonight", "x")};
  NoticeBannerModel model(&feed, &clock, nullptr);
  QQmlEngine engine;
  auto r = test::loadQml(engine, kBanner,
                         {{"model", QVariant::fromValue<QObject*>(&model)}, {"width", 360}});
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  auto* root = qobject_cast<QQuickItem*>(r.object.get());
  // The 40 here and the 0 of the empty feed below are a pair: the strip takes its height from
  // whether there is a notice to show, so the page around it needs no condition of its own.
  EXPECT_EQ(root->implicitHeight(), 40);
  EXPECT_EQ(visualChild(root, "noticeBannerTitle")->property("text").toString(),
            "Maintenance tonight");
  EXPECT_TRUE(visualChild(root, "noticeBannerClose")->isVisible());

  // No notice: no room taken.
  FixedFeed empty;
  // A second model and a second loaded item, so the zero height is what an empty feed gives from
  // the start and not what is left after a notice was removed.
  NoticeBannerModel none(&empty, &clock, nullptr);
  auto gone = test::loadQml(engine, kBanner, {{"model", QVariant::fromValue<QObject*>(&none)}});
  ASSERT_TRUE(gone.object);
  EXPECT_EQ(qobject_cast<QQuickItem*>(gone.object.get())->implicitHeight(), 0);
}

// Builds the pop-up's view-model from plain notices, in the map form its options take. The model
// receives the address of `feed`, so the caller's feed has to outlive the returned model.
std::unique_ptr<NoticePopupModel> popupOf(std::vector<DomainNotice> notices, bool actions,
                                          FixedFeed& feed) {
  NoticePopupOptions options;
  options.notices = noticeMaps(notices);
  options.showActions = actions;
  return std::make_unique<NoticePopupModel>(options, &feed);
}

// The pop-up in a window of `size`, as the root navigator shows it.
struct ShownPopup {
  // Declared before the popup so that it is destroyed after it: the item goes while the window
  // whose content item is its visual parent still exists.
  std::unique_ptr<QQuickWindow> window;
  std::unique_ptr<QObject> popup;
  QStringList problems;
};
// Loads the pop-up over `model`, puts it in a fresh window and lets the scene run before
// returning, so callers can read final sizes. A failed load still returns, with a null `popup` and
// the reasons in `problems`, which is why each caller asserts on `popup` first.
ShownPopup showPopup(QQmlEngine& engine, NoticePopupModel& model, QSize size) {
  ShownPopup s;
  s.window = std::make_unique<QQuickWindow>();
  s.window->resize(size);
  auto r = test::loadQml(engine, kPopup, {{"model", QVariant::fromValue<QObject*>(&model)}});
  s.problems = r.problems;
  s.popup = std::move(r.object);
  // The visual parent puts the item into the window's scene but does not own it;
  // `ShownPopup::popup` keeps the ownership. The cast yields null when the load failed, and the
  // step is then skipped.
  if (auto* item = qobject_cast<QQuickItem*>(s.popup.get()))
    item->setParentItem(s.window->contentItem());
  s.window->show();
  test::settle(350);
  return s;
}

// The three notices cover an HTML body, a Markdown body with a table and a code block, and plain
// text under an empty title. A QML warning from the load fails the test through `problems`.
TEST(NoticeScreensQml, ThePopUpPagesThreeNoticesWithItsFooter) {
  FixedFeed feed;
  auto model = popupOf({notice(1, "HTML", "<p>Hello <strong>there</strong></p>"),
                        notice(2, "Markdown", "| a | b |\n|---|---|\n| 1 | 2 |\n\n```\ncode\n```"),
                        notice(3, "", "plain")},
                       true, feed);
  // Declared after the model and before the shown pop-up, so destruction runs pop-up, engine,
  // model, and no binding outlives the model it reads.
  QQmlEngine engine;
  ShownPopup s = showPopup(engine, *model, QSize(900, 680));
  ASSERT_TRUE(s.popup) << s.problems.join('\n').toStdString();
  EXPECT_TRUE(s.problems.isEmpty()) << s.problems.join('\n').toStdString();
  auto* root = qobject_cast<QQuickItem*>(s.popup.get());
  // The window is 900 wide, so the pop-up is held by its own width limit and not by the window.
  EXPECT_LE(root->width(), 560);
  EXPECT_EQ(visualChild(root, "noticePopupCounter")->property("text").toString(), "1 / 3");
  EXPECT_FALSE(visualChild(root, "noticePopupPrevious")->isEnabled());
  EXPECT_TRUE(visualChild(root, "noticePopupNext")->isEnabled());
  EXPECT_TRUE(visualChild(root, "noticePopupFooter")->isVisible());
  EXPECT_TRUE(visualChild(root, "noticeHtmlBody"));
  // Emits the button's signal directly, so the test depends on neither mouse position nor focus.
  // The model and the page view are then both checked, because either could move without the
  // other.
  QMetaObject::invokeMethod(visualChild(root, "noticePopupNext"), "clicked");
  test::settle(50);
  EXPECT_EQ(model->currentIndex(), 1);
  EXPECT_EQ(visualChild(root, "noticePopupPages")->property("currentIndex").toInt(), 1);
}

TEST(NoticeScreensQml, OneNoticeHasNoPagerAndALowScreenScrollsTheWholeDialog) {
  FixedFeed feed;
  auto model = popupOf({notice(1, "One", "Only **one** notice")}, false, feed);
  QQmlEngine engine;
  ShownPopup s = showPopup(engine, *model, QSize(400, 500));
  ASSERT_TRUE(s.popup) << s.problems.join('\n').toStdString();
  EXPECT_TRUE(s.problems.isEmpty()) << s.problems.join('\n').toStdString();
  auto* root = qobject_cast<QQuickItem*>(s.popup.get());
  EXPECT_FALSE(visualChild(root, "noticePopupCounter")->isVisible());
  EXPECT_FALSE(visualChild(root, "noticePopupPager")->isVisible());
  EXPECT_FALSE(visualChild(root, "noticePopupFooter")->isVisible());
  EXPECT_TRUE(root->property("compact").toBool());
  // A single notice sits in its own item and not in the page view, and it gets the full 220
  // because no pager shares the height.
  EXPECT_EQ(visualChild(root, "noticePopupSingle")->height(), 220);
  EXPECT_TRUE(visualChild(root, "noticeMarkdownBody"));
}

// On the smallest window the pop-up that opened on its own stays within the window less its
// margins and gives its notice the room first: the notice area keeps its 220 (the pager's
// included) and the check boxes and "I Understand" follow it in the scrolled content, in view
// once it is scrolled to its end.
TEST(NoticeScreensQml, OnTheSmallestWindowTheNoticeKeepsItsRoomAndTheFooterScrollsUnderIt) {
  FixedFeed feed;
  for (const bool paged : {false, true}) {
    std::string text;
    // 80 repeats of 14 characters give 1120, far more text than the notice area can show at this
    // width.
    for (int i = 0; i < 80; ++i) text += "Line of text. ";
    std::vector<DomainNotice> notices = {notice(1, "Long", text)};
    if (paged) notices.push_back(notice(2, "Second", "plain"));
    auto model = popupOf(notices, true, feed);
    QQmlEngine engine;
    ShownPopup s = showPopup(engine, *model, QSize(380, 400));
    ASSERT_TRUE(s.popup) << s.problems.join('\n').toStdString();
    EXPECT_TRUE(s.problems.isEmpty()) << s.problems.join('\n').toStdString();
    auto* root = qobject_cast<QQuickItem*>(s.popup.get());
    // The limit is 352: the window's 400 less 48 for the margins.
    EXPECT_LE(root->height(), 400 - 48) << "paged " << paged;
    QQuickItem* area = visualChild(root, paged ? "noticePopupPages" : "noticePopupSingle");
    ASSERT_TRUE(area);
    // With two notices the pager takes 44 of the 220, which leaves 176 for the pages; a lone
    // notice keeps all 220.
    EXPECT_DOUBLE_EQ(area->height(), paged ? 220 - 44 : 220) << "paged " << paged;
    QQuickItem* scroll = visualChild(root, "noticePopupScroll");
    ASSERT_TRUE(scroll);
    // The largest scroll position: the content's height less the height of the visible part.
    const double end = scroll->property("contentHeight").toDouble() - scroll->height();
    // Without this the checks below could pass on content that fits and never had to scroll.
    ASSERT_GT(end, 0) << "the content scrolls, paged " << paged;
    scroll->setProperty("contentY", end);
    QCoreApplication::processEvents();
    QQuickItem* understand = visualChild(root, "noticeUnderstand");
    ASSERT_TRUE(understand);
    // Mapping into the root's coordinates takes the scroll position into account, so the rectangle
    // says where the button really appears in the dialog. The half pixel allowed at the bottom
    // absorbs fractional layout.
    const QRectF button =
        understand->mapRectToItem(root, QRectF(0, 0, understand->width(), understand->height()));
    EXPECT_GE(button.top(), 0) << "paged " << paged;
    EXPECT_LE(button.bottom(), root->height() + 0.5) << "paged " << paged;
    EXPECT_TRUE(visualChild(root, "noticeDontShowAgain")->isVisible());
  }
}

}  // namespace
}  // namespace vusk::screens::support
