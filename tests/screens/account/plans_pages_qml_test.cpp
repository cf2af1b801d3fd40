// The plans page and the purchase page offscreen at both window sizes: each loads without a QML
// warning in the light and the dark theme; the plans page shows one column below 480 and two
// from there, the stale notice over the cards, the failure view and the empty text; the
// purchase page shows its periods, the accepted coupon on the card and in the breakdown, and
// puts Confirm in a bar only when there is room.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "models/panel_json.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/commerce/load_state.h"
#include "panel_api/commerce/payment_notifier.h"
#include "panel_api/commerce/plan_list.h"
#include "panel_api/commerce/purchase.h"
#include "screens/account/account_qml_types.h"
#include "screens/account/plans/plans_page.h"
#include "screens/account/purchase/plan_purchase_page.h"
#include "support/await.h"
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

// The page object comes in as a required property of the window, so the load fails with a problem
// if a test forgets to pass it.
const QByteArray kPlansScene = R"(import QtQuick
import QtQuick.Window
import Vusk.Screens.Account
Window {
  id: win
  required property QtObject page
  width: 900
  height: 680
  visible: true
  PlansPage { anchors.fill: parent; model: win.page }
})";

const QByteArray kPurchaseScene = R"(import QtQuick
import QtQuick.Window
import Vusk.Screens.Account
Window {
  id: win
  required property QtObject page
  width: 900
  height: 680
  visible: true
  PlanPurchasePage { anchors.fill: parent; model: win.page }
})";

// A bare window around the navigator's view, with a plain rectangle as the backdrop it asks for,
// narrow enough at 400 to force the dialog's buttons to wrap.
const QByteArray kDialogScene = R"(import QtQuick
import QtQuick.Window
import Vusk.UiKit
Window {
  id: win
  required property QtObject navigator
  width: 400
  height: 820
  visible: true
  Rectangle { id: backdrop; anchors.fill: parent }
  RootNavigator { anchors.fill: parent; navigator: win.navigator; backdrop: backdrop }
})";

struct NoRoute final : PlansPageHost {
  std::optional<QString> routeQueryParameter(const QString&) const override { return {}; }
  void openPlanPurchase(const DomainPlan&) override {}
};

// There is no navigator here, so the page can be shown and priced but cannot open a dialog;
// closing and popping do nothing.
struct PlansNoNavigator final : PurchasePageHost {
  RootNavigator* navigator() override { return nullptr; }
  bool isCurrentRoute() const override { return true; }
  void closePage(std::optional<bool>) override {}
  void popToFirstRoute() override {}
};

// Prices are in whole currency units, not cents: a month of 15 gives a year of 150. The label goes
// in through the metadata, so an unlabelled plan has no such entry at all.
DomainPlan plan(std::int64_t id, const char* name, double month, bool labelled,
                const char* description) {
  DomainPlan p;
  p.id = id;
  p.name = name;
  p.transferQuota = 1536;
  p.monthlyPrice = month;
  p.yearlyPrice = month * 10;
  p.resetPrice = 5;
  p.deviceLimit = 3;
  p.description = description;
  if (labelled) p.metadata["label"] = Json{{"text", "Hot"}, {"background", "#12ab34"}};
  return p;
}

class PlansPagesQmlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::useTestLanguage("en");
    useAccountQmlTypes();
    engine.addImportPath(QStringLiteral("qrc:/"));
    warnings.watch(engine);
    // No plan store and no payment loader behind these views: the held values are all they see.
    container.overrideValue(panel_api::paymentNotifierProvider,
                            std::shared_ptr<panel_api::PaymentNotifier>());
    container.overrideValue(panel_api::accountProvider, panel_api::AccountHandle{});
    container.overrideValue(panel_api::planListProvider, panel_api::PlanListHandle{});
    container.overrideValue(panel_api::planLoadStateProvider, panel_api::LoadState{});
  }
  void TearDown() override {
    // The view goes before the warnings are read, so warnings given while it is being destroyed
    // count too.
    result.object.reset();
    EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join('\n').toStdString();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The dark setting is shared by the whole process, so it is put back and the theme objects are
    // told, or the next test would start in the dark.
    ui::setDarkActive(false);
    ui::ThemeSingleton::refreshAll();
    test::resetTestLanguage();
  }
  // The list and its load state are set one after the other, so the page briefly sees the new list
  // with the old state; tests settle before they look. Without the second argument the load counts
  // as finished without an error.
  void setPlans(std::vector<DomainPlan> plans, panel_api::LoadState load = {}) {
    container.holder(panel_api::planListProvider).set({nullptr, std::move(plans)});
    container.holder(panel_api::planLoadStateProvider).set(std::move(load));
  }
  // The view gets a bare pointer to the page, which is a local of the test. Each test must
  // therefore reset the result itself before its page goes out of scope; TearDown would be too
  // late.
  QQuickWindow* load(const QByteArray& scene, QObject& page) {
    result = test::loadQmlText(engine, scene, {{"page", QVariant::fromValue<QObject*>(&page)}});
    EXPECT_TRUE(result.object) << result.problems.join('\n').toStdString();
    EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join('\n').toStdString();
    return qobject_cast<QQuickWindow*>(result.object.get());
  }

  // Declared before the engine so that it is destroyed after it, and the engine never reports to a
  // collector that is gone.
  test::QmlWarningCollector warnings;
  state::Container container;
  QQmlEngine engine;
  test::QmlLoadResult result;
};

TEST_F(PlansPagesQmlTest, PlansPageShowsEachContentAtBothSizes) {
  // The three descriptions cover the cases: tags are shown as HTML, the second has Markdown only,
  // and the third is empty. Only the first plan has a label.
  setPlans({plan(1, "Standard", 15, true, "<p>100 GB <b>fast</b> lines</p>"),
            plan(2, "Premium", 30, false, "Fast **lines**"), plan(3, "Lite", 5, false, "")});
  NoRoute host;
  PlansPageModel page(container, host);
  for (bool dark : {false, true}) {
    ui::setDarkActive(dark);
    // The theme objects are refreshed before the scene loads, so the view is built in the theme
    // under test.
    ui::ThemeSingleton::refreshAll();
    QQuickWindow* window = load(kPlansScene, page);
    ASSERT_TRUE(window);
    QQuickItem* root = window->contentItem();
    for (const QSize size : test::kWindowSizes) {
      window->resize(size);
      test::settle(100);
      // The page keeps 32 of the width for itself. A window 900 wide leaves 868 and gets two
      // columns; one 400 wide leaves 368 and gets one.
      EXPECT_EQ(page.columns(), size.width() - 32 >= 480 ? 2 : 1) << size.width();
      // Looked up again after each resize, because a change of columns groups the cards into new
      // rows.
      QQuickItem* grid = visualChild(root, "plansGrid");
      ASSERT_TRUE(grid);
      EXPECT_TRUE(grid->isVisible());
      EXPECT_TRUE(visualChild(root, "planBuyNow"));
      ASSERT_TRUE(visualChild(root, "planLabelBadge"));
      EXPECT_TRUE(visualChild(root, "planLabelBadge")->isVisible()) << "the first plan's label";
      EXPECT_TRUE(visualChild(root, "planDescriptionHtml")) << "a tag makes it HTML";
    }
    // The same page serves the next theme, so the old view is removed before another is attached
    // to it.
    result.object.reset();
  }
}

TEST_F(PlansPagesQmlTest, PlansPageStaleFailedAndEmpty) {
  NoRoute host;
  // Plans together with an error message mean that a reload failed while an earlier list is still
  // held, which is the stale case.
  setPlans({plan(1, "Standard", 15, false, "")},
           panel_api::LoadState{.message = QStringLiteral("Server error")});
  PlansPageModel page(container, host);
  QQuickWindow* window = load(kPlansScene, page);
  ASSERT_TRUE(window);
  QQuickItem* root = window->contentItem();
  test::settle(50);
  QQuickItem* notice = visualChild(root, "staleDataNotice");
  ASSERT_TRUE(notice);
  EXPECT_TRUE(notice->isVisible());
  EXPECT_TRUE(visualChild(root, "plansGrid")->isVisible()) << "the cards stay";

  // The same error with no plans to keep has to show the failure view instead of the notice.
  setPlans({}, panel_api::LoadState{.message = QStringLiteral("Server error")});
  test::settle(50);
  EXPECT_FALSE(notice->isVisible());
  EXPECT_TRUE(visualChild(root, "plansLoadFailed"));

  // No plans and no error is a finished load that found nothing, so the empty text takes over from
  // the failure view.
  setPlans({});
  test::settle(50);
  ASSERT_TRUE(visualChild(root, "plansEmpty"));
  EXPECT_TRUE(visualChild(root, "plansEmpty")->isVisible());
  EXPECT_EQ(visualChild(root, "plansEmptyText")->property("text").toString(),
            QStringLiteral("No plans available"));
  EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join('\n').toStdString();
  // The view goes before its model.
  result.object.reset();
}

TEST_F(PlansPagesQmlTest, PurchasePageAtBothSizesWithACouponAndTheBarRule) {
  PlansNoNavigator host;
  DomainPlan p = plan(1, "Standard", 15, false, "");
  // A third price besides the monthly and yearly ones gives the page more periods to list.
  p.quarterlyPrice = 40;
  PlanPurchasePageModel page(container, host, p);
  for (bool dark : {false, true}) {
    ui::setDarkActive(dark);
    ui::ThemeSingleton::refreshAll();
    QQuickWindow* window = load(kPurchaseScene, page);
    ASSERT_TRUE(window);
    QQuickItem* root = window->contentItem();
    // The page chooses its first period by itself after loading, so the test waits for the
    // breakdown before it applies a coupon to it.
    test::waitUntil([&] { return page.breakdownShown(); });
    ASSERT_TRUE(page.breakdownShown()) << "the start chose the first period";
    panel::CouponModel coupon;
    // This type takes a percentage: 10 off the monthly 15 leaves the 13.50 expected below.
    coupon.type = 2;
    coupon.value = 10;
    // The result goes straight into the page's state, as if the coupon had already been accepted,
    // so no request is involved.
    page.state().applyCouponResult(QStringLiteral("TEN"), coupon);
    for (const QSize size : test::kWindowSizes) {
      window->resize(size);
      test::settle(100);
      // The bar needs 460 of height after 56 is taken off. A window 680 high leaves 624 and gets
      // it.
      const bool bar = size.height() - 56 >= 460;
      EXPECT_EQ(visualChild(root, "confirmBar")->isVisible(), bar);
      ASSERT_TRUE(visualChild(root, "periodOriginalPrice"));
      EXPECT_TRUE(visualChild(root, "couponDiscountBadge")->isVisible());
      // The amount due shows once: with the bar, pinned in it above Confirm and whole in the
      // window whatever the breakdown above it reaches; else at the breakdown's end.
      EXPECT_EQ(test::shownCount(root, "amountDue"), 1) << size.width();
      // The amount may exist in two places with only one of them visible, so the shown one is
      // picked here rather than the first by that name.
      QQuickItem* due = test::shown(root, "amountDue");
      ASSERT_TRUE(due);
      EXPECT_EQ(due->property("text").toString(), QStringLiteral("¥13.50"));
      EXPECT_EQ(visualChild(root, "confirmBar")->isAncestorOf(due), bar) << size.width();
      if (bar) {
        // Both positions are taken in scene coordinates, since the amount and the button may have
        // different parents; the amount must end above the button's top edge.
        const QRectF box = due->mapRectToScene(QRectF(0, 0, due->width(), due->height()));
        EXPECT_LE(box.bottom(),
                  visualChild(root, "confirmPurchase")->mapToScene(QPointF(0, 0)).y());
      }
    }
    // 500 - 56 = 444 is below 460, so the bar has to go, while the Confirm button must still exist
    // among the scrolled content.
    window->resize(QSize(400, 500));
    test::settle(100);
    EXPECT_FALSE(visualChild(root, "confirmBar")->isVisible()) << "444 free: Confirm scrolls";
    EXPECT_TRUE(visualChild(root, "confirmPurchase"));
    EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join('\n').toStdString();
    // The page lives on into the next theme, so the coupon is cleared and each pass starts from
    // the same state.
    page.state().clearCoupon();
    result.object.reset();
  }
}

TEST_F(PlansPagesQmlTest, TheRenewWarningStacksItsThreeButtonsInsideANarrowCard) {
  ui::RootNavigatorState navigator;
  result = test::loadQmlText(engine, kDialogScene,
                             {{"navigator", QVariant::fromValue<QObject*>(&navigator)}});
  ASSERT_TRUE(result.object) << result.problems.join('\n').toStdString();
  auto* window = qobject_cast<QQuickWindow*>(result.object.get());
  std::optional<QVariant> answer;
  // A separate flag is needed because an empty answer is also what a dismissed dialog gives, so
  // the answer alone cannot show that the task has ended.
  bool answered = false;
  // The lambda captures nothing and takes pointers as parameters. Parameters are copied into the
  // coroutine and survive its suspension, while captures would live in the lambda object, which is
  // gone once this statement ends.
  auto asking = [](ui::RootNavigatorState* n, std::optional<QVariant>* out,
                   bool* done) -> QCoro::Task<void> {
    auto pushing = n->pushDialog(panel_api::renewWarningContent(true), true);
    *out = co_await std::move(pushing);
    *done = true;
  }(&navigator, &answer, &answered);
  test::settle(200);
  QQuickItem* root = window->contentItem();
  QQuickItem* card = visualChild(root, "dialogCard");
  ASSERT_TRUE(card);
  // The card may take at most 400 - 48 = 352, which is too little for three buttons side by side.
  EXPECT_LE(card->width(), 400 - 48);
  QQuickItem* text = visualChild(root, "dialogContent");
  ASSERT_TRUE(text);
  EXPECT_LE(text->width(), card->width()) << "the text wraps inside the card";
  QQuickItem* first = visualChild(root, "dialogAction0");
  QQuickItem* last = visualChild(root, "dialogAction2");
  ASSERT_TRUE(first && last);
  // Positions are compared inside the card, so the result does not depend on where the card sits
  // in the window.
  EXPECT_GT(last->mapToItem(card, QPointF()).y(), first->mapToItem(card, QPointF()).y())
      << "one button a line";
  // The right edge of the last button is mapped into the card as well, so a button wider than the
  // card would fail here.
  EXPECT_LE(last->mapToItem(card, QPointF(last->width(), 0)).x(), card->width());

  // Emits the button's signal directly, so the test does not depend on mouse positions or focus.
  // The third action answers "reset".
  QMetaObject::invokeMethod(last, "clicked");
  test::waitUntil([&] { return answered; });
  ASSERT_TRUE(answered);
  EXPECT_EQ(answer.value_or(QVariant()).toString(), QStringLiteral("reset"));
  // The flag is set by the coroutine's last statement, so the task has nothing left to wait for
  // here.
  test::awaitTask(std::move(asking));
  // The view uses the local navigator, so it is removed before that goes out of scope.
  result.object.reset();
}

}  // namespace
}  // namespace vusk::screens::account
