// The invite page offscreen at both window sizes, light and dark, without a QML warning: the
// codes tab with its cards, the records tab with Load More, the spinner and the failure view,
// and each of its three dialogs open above it on the root navigator's layer.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QCoreApplication>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "foundation/clock.h"
#include "panel_api/invite/invite_notifier.h"
#include "screens/account/account_qml_types.h"
#include "screens/account/invite/invite_page.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/qml_warnings.h"
#include "support/test_language.h"
#include "ui_kit/controls/root_navigator.h"
#include "ui_kit/theme/skin.h"
#include "ui_kit/theme/theme_singleton.h"

#include "support/kit_plugin_import.h"

namespace vusk::screens::account {
namespace {

using test::visualChild;

// The scene under test. Both objects are required properties, so loading fails unless the page
// model and the navigator are passed in. The navigator's layer comes after the page and fills the
// same area, which draws the dialogs above it.
const QByteArray kScene = R"(import QtQuick
import QtQuick.Window
import Vusk.UiKit
import Vusk.Screens.Account
Window {
  id: win
  required property QtObject page
  required property QtObject navigator
  width: 900
  height: 680
  visible: true
  InvitePage { id: invitePage; anchors.fill: parent; model: win.page }
  RootNavigator { anchors.fill: parent; navigator: win.navigator; backdrop: invitePage }
})";

// A host with fixed answers: no clipboard, no panel address, and a set invite domain from which
// the expected link is built. The navigator is public because the fixture installs the dialogs on
// it and dismisses them through it.
class HeldHost final : public InvitePageHost {
 public:
  ui::RootNavigatorState* dialogs() override { return &navigator; }
  panel_api::ClipboardWriter* clipboard() override { return nullptr; }
  QString inviteDomain() const override { return QStringLiteral("invite.example"); }
  QString panelAddress() const override { return {}; }
  void closePage() override {}
  ui::RootNavigatorState navigator;
};

// Builds a complete page state with two codes and the given number of records. The tests compare
// against these exact values, so changing one here means changing the expected texts as well.
panel_api::InviteState heldState(int records, bool hasMore) {
  panel_api::InviteState s;
  DomainInvite invite;
  invite.stats = InviteStats{.invitedCount = 12,
                             .commissionRate = 20,
                             .pendingCommission = 3.5,
                             .availableCommission = 1234.5,
                             .totalCommission = 2345.67};
  for (const char* code : {"A1B2C3D4", "ZXCV9876"})
    invite.codes.push_back(DomainInviteCode{
        .code = code, .createdAt = QDateTime(QDate(2024, 3, 7), QTime(9, 5))});
  s.invite = invite;
  DomainUser user;
  user.balanceInCents = 5000;
  s.user = user;
  // The status runs through 0 to 4 and starts again, so ten records show each of the five twice.
  // The amounts rise by one from 12.5, and the index at the end keeps the trade numbers distinct.
  for (int i = 0; i < records; ++i)
    s.records.push_back(DomainCommission{.id = i,
                                         .tradeNo = "2024030712345678901234567890" +
                                                    std::to_string(i),
                                         .amount = 12.5 + i,
                                         .status = i % 5,
                                         .createdAt = QDateTime(QDate(2024, 3, 7), QTime(9, 5))});
  s.hasMore = hasMore;
  return s;
}

// The member order matters: the page model refers to the container, the clock and the host, and
// the loaded scene belongs to the engine. Each is declared after what it uses and is therefore
// destroyed before it.
class InvitePageQmlTest : public ::testing::Test {
 protected:
  // The types, the dialogs and the import path have to be in place before any scene loads, and the
  // warnings are collected from the start so that those raised while loading count too.
  void SetUp() override {
    test::useTestLanguage("en");
    useAccountQmlTypes();
    installInviteDialogs(host.navigator);
    engine.addImportPath(QStringLiteral("qrc:/"));
    warnings.watch(engine);
    hold(heldState(10, true));
  }
  // The scene goes before the page model it is bound to. The warnings are checked only after the
  // deferred deletions have run, so a binding that complains during teardown fails the test as
  // well. Dark mode is shared beyond the fixture, so it is switched off again.
  void TearDown() override {
    host.navigator.dismissAll();
    result.object.reset();
    page.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join('\n').toStdString();
    ui::setDarkActive(false);
    ui::ThemeSingleton::refreshAll();
    test::resetTestLanguage();
  }
  // No holder behind the page: the held state is all it sees.
  void hold(const panel_api::InviteState& state) {
    // Calling this again replaces the state while the page is open, and the page follows it; the
    // tests use that to move between states.
    container.holder(panel_api::inviteProvider).set(panel_api::InviteHandle{nullptr, state});
  }
  // Loads the scene and returns the window's content item, or null when the root is not a window.
  // An existing page model is kept, so a second load shows the same model in a new scene.
  QQuickItem* load() {
    if (!page) page = std::make_unique<InvitePageState>(container, clock, host);
    result = test::loadQmlText(engine, kScene,
                               {{"page", QVariant::fromValue<QObject*>(page.get())},
                                {"navigator", QVariant::fromValue<QObject*>(&host.navigator)}});
    EXPECT_TRUE(result.object) << result.problems.join('\n').toStdString();
    EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join('\n').toStdString();
    auto* window = qobject_cast<QQuickWindow*>(result.object.get());
    return window ? window->contentItem() : nullptr;
  }
  void resize(const QSize& size) {
    qobject_cast<QQuickWindow*>(result.object.get())->resize(size);
    test::settle(100);
  }
  // Counts the named item and everything below it in the visual tree. Items hidden through a
  // parent don't count, so the cards of a tab that isn't showing are left out.
  int countVisible(QQuickItem* item, const QString& name) {
    int n = item->objectName() == name && item->isVisible() ? 1 : 0;
    for (QQuickItem* child : item->childItems()) n += countVisible(child, name);
    return n;
  }

  test::QmlWarningCollector warnings;
  state::Container container;
  VirtualClock clock;
  QQmlEngine engine;
  test::QmlLoadResult result;
  HeldHost host;
  std::unique_ptr<InvitePageState> page;
};

TEST_F(InvitePageQmlTest, BothTabsAtBothSizesLightAndDark) {
  for (bool dark : {false, true}) {
    ui::setDarkActive(dark);
    // Setting the flag alone is not enough for the theme objects that already exist; they are
    // refreshed before the scene is loaded.
    ui::ThemeSingleton::refreshAll();
    QQuickItem* root = load();
    ASSERT_TRUE(root);
    for (const QSize size : test::kWindowSizes) {
      resize(size);
      // The pass for the previous size ended on the records tab, so the codes tab is chosen again.
      page->selectTab(0);
      test::settle(50);
      EXPECT_TRUE(visualChild(root, "inviteList")->isVisible());
      // The page starts at the header's top.
      QQuickItem* list = visualChild(root, "inviteList");
      // A list view's content need not begin at zero, so the top is where contentY equals originY.
      EXPECT_DOUBLE_EQ(list->property("contentY").toDouble(),
                       list->property("originY").toDouble());
      EXPECT_EQ(countVisible(root, "inviteCodeCard"), 2);
      // The available commission of 1234.5 is shown shortened, as ¥1.2k.
      EXPECT_EQ(visualChild(root, "commissionBalanceTile")
                    ->findChild<QQuickItem*>(QStringLiteral("balanceValue"))
                    ->property("text")
                    .toString(),
                QStringLiteral("¥1.2k"));
      page->selectTab(1);
      test::settle(50);
      // A list creates rows only around its visible part, so the number of rows depends on the
      // window size and only a minimum is fixed.
      EXPECT_GE(countVisible(root, "commissionRecordRow"), 1);
      EXPECT_EQ(countVisible(root, "inviteCodeCard"), 0);
    }
    // The old scene is dropped before the theme changes, so the next round is built entirely in
    // the new one.
    result.object.reset();
  }
}

// The first frame a window draws is laid out in that frame's own polish: the header's rows find
// their height only then. A window never shown, grabbed once, draws exactly that frame; the page
// must already sit at its top there, with "Account Info" in view, at the size whose content is
// taller than the list.
TEST_F(InvitePageQmlTest, TheFirstFrameShowsTheHeaderAtItsTop) {
  QByteArray hidden(kScene);
  // A window that is never shown draws nothing by itself, which makes the grab below its first
  // frame. This is also why load() isn't used here: it would load the visible scene.
  hidden.replace("visible: true", "visible: false");
  page = std::make_unique<InvitePageState>(container, clock, host);
  result = test::loadQmlText(engine, hidden,
                             {{"page", QVariant::fromValue<QObject*>(page.get())},
                              {"navigator", QVariant::fromValue<QObject*>(&host.navigator)}});
  ASSERT_TRUE(result.object) << result.problems.join('\n').toStdString();
  auto* window = qobject_cast<QQuickWindow*>(result.object.get());
  ASSERT_TRUE(window);
  QCoreApplication::processEvents();
  const QImage frame = window->grabWindow();
  ASSERT_FALSE(frame.isNull());
  QQuickItem* list = visualChild(window->contentItem(), "inviteList");
  ASSERT_TRUE(list);
  // Secures the premise of the test: if everything fitted into the list, being at the top would
  // prove nothing.
  EXPECT_GT(list->property("contentHeight").toDouble(), list->height());
  EXPECT_DOUBLE_EQ(list->property("contentY").toDouble(), list->property("originY").toDouble());
  QQuickItem* heading = visualChild(window->contentItem(), "inviteAccountInfo");
  ASSERT_TRUE(heading);
  // Measured in the list's coordinates, where a negative value would mean that the heading is cut
  // off above the upper edge.
  EXPECT_GE(heading->mapToItem(list, QPointF(0, 0)).y(), 0.0);
  // Once the queued work has run, it is still there.
  test::settle(50);
  EXPECT_DOUBLE_EQ(list->property("contentY").toDouble(), list->property("originY").toDouble());
}

TEST_F(InvitePageQmlTest, RecordsShowStatusTextsAndLoadMore) {
  QQuickItem* root = load();
  ASSERT_TRUE(root);
  page->selectTab(1);
  test::settle(50);
  // The first match belongs to record 0, whose status is 0 and reads "Pending".
  auto* status = visualChild(root, "commissionStatus");
  ASSERT_TRUE(status);
  EXPECT_EQ(status->property("text").toString(), QStringLiteral("Pending"));
  // Scrolled to the end, the footer offers the next page.
  auto* list = visualChild(root, "inviteList");
  QMetaObject::invokeMethod(list, "positionViewAtEnd");
  test::settle(50);
  EXPECT_EQ(countVisible(root, "inviteLoadMore"), 1);
  // The same ten records without a further page: the button has to disappear from the open page,
  // with no reload.
  hold(heldState(10, false));
  test::settle(50);
  EXPECT_EQ(countVisible(root, "inviteLoadMore"), 0);
}

TEST_F(InvitePageQmlTest, SpinnerFailureAndEmptyStates) {
  // Neither an invite nor an error is set, which the page takes as still loading. This replaces
  // the state held by SetUp() before the scene is built.
  hold(panel_api::InviteState{});
  QQuickItem* root = load();
  ASSERT_TRUE(root);
  test::settle(50);
  EXPECT_TRUE(visualChild(root, "inviteLoading")->isVisible());
  panel_api::InviteState failed;
  failed.error = QStringLiteral("server down");
  hold(failed);
  test::settle(50);
  EXPECT_TRUE(visualChild(root, "inviteLoadFailed"));
  // The invite is present but has no codes, and there are no records. That is an answer with
  // nothing in it, so both tabs show the empty view and not the spinner.
  panel_api::InviteState empty = heldState(0, false);
  empty.invite->codes.clear();
  hold(empty);
  test::settle(50);
  EXPECT_EQ(countVisible(root, "inviteEmpty"), 1);
  page->selectTab(1);
  test::settle(50);
  EXPECT_EQ(countVisible(root, "inviteEmpty"), 1);
}

TEST_F(InvitePageQmlTest, EachDialogOpensAboveThePage) {
  QQuickItem* root = load();
  ASSERT_TRUE(root);
  for (const QSize size : test::kWindowSizes) {
    resize(size);
    page->openTransfer();
    test::settle(80);
    EXPECT_TRUE(visualChild(root, "inviteTransferDialog")) << "transfer";
    EXPECT_TRUE(visualChild(root, "transferAmountField"));
    // Each dialog is closed before the next opens, so the lookups that follow can't find something
    // left over from the one before.
    host.navigator.dismissAll();
    test::settle(80);

    page->openWithdraw();
    test::settle(80);
    EXPECT_TRUE(visualChild(root, "inviteWithdrawDialog")) << "withdraw";
    host.navigator.dismissAll();
    test::settle(80);

    // Index 0 is the first held code, A1B2C3D4. Joined to the host's invite domain it gives the
    // link expected below.
    page->showLink(0);
    test::settle(80);
    auto* link = visualChild(root, "inviteLinkText");
    ASSERT_TRUE(link) << "link";
    EXPECT_EQ(link->property("text").toString(),
              QStringLiteral("https://invite.example/#/register?code=A1B2C3D4"));
    host.navigator.dismissAll();
    test::settle(80);
  }
  clock.advance(Millis(100));
}

}  // namespace
}  // namespace vusk::screens::account
