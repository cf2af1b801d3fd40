// The order history and top-up pages offscreen at both window sizes, light and dark, without a
// QML warning: the order cards with their buttons only on a payable order, the stale notice
// over the cards, the failure view and the empty text; the top-up page's tiles writing the
// field, a refused keystroke leaving the field's text, and the spinner of a running recharge.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <stdexcept>

#include "panel_api/account/account_notifier.h"
#include "panel_api/commerce/payment_notifier.h"
#include "panel_api/user_centre/panel_holders.h"
#include "screens/account/account_qml_types.h"
#include "screens/account/orders/order_history_page.h"
#include "screens/account/topup/top_up_page.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/qml_warnings.h"
#include "support/test_language.h"
#include "ui_kit/theme/skin.h"
#include "ui_kit/theme/theme_singleton.h"

#include "support/kit_plugin_import.h"

namespace vusk::screens::account {
namespace {

using test::visualChild;
using Orders = state::AsyncValue<std::vector<panel::OrderModel>>;

// The page name is spliced in as a QML type, so one wrapper serves both pages: scene("TopUpPage")
// gives a Window holding a TopUpPage that fills it. The view-model arrives through the required
// property page, so whoever loads this text must pass an initial property of that name or the
// window is not created.
QByteArray scene(const char* page) {
  return QByteArray(R"(import QtQuick
import QtQuick.Window
import Vusk.Screens.Account
Window {
  id: win
  required property QtObject page
  width: 900
  height: 680
  visible: true
  )") + page +
         R"( { anchors.fill: parent; model: win.page }
})";
}

// One object satisfies both models' host interfaces. A null navigator means no dialog can be
// opened through it, isCurrentRoute tells a model its page is on top, and requests to leave the
// page do nothing.
struct NoNavigator final : OrderHistoryPageHost, TopUpPageHost {
  RootNavigator* navigator() override { return nullptr; }
  bool isCurrentRoute() const override { return true; }
  void closePage(std::optional<bool>) override {}
  void popToFirstRoute() override {}
};

// The amount and time are fixed so the cards' texts can be checked: 1999 cents must read 19.99,
// and the one-digit month, day, hour and minute show the zero padding. Status and period are what
// the tests vary.
panel::OrderModel order(const char* tradeNo, std::int64_t status, const char* period) {
  panel::OrderModel o;
  o.tradeNo = tradeNo;
  o.status = status;
  o.period = period;
  o.totalAmount = 1999;
  o.createdAt = QDateTime(QDate(2024, 3, 5), QTime(9, 7));
  o.orderPlan = panel::OrderPlanModel{.id = 1, .name = "Standard"};
  return o;
}

// The pages read their data from the container, so a test changes what is on screen by setting a
// held value and letting the scene settle. The warning check sits in TearDown, which makes a QML
// warning fail whichever test raised it.
class OrdersTopUpQmlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::useTestLanguage("en");
    useAccountQmlTypes();
    engine.addImportPath(QStringLiteral("qrc:/"));
    // Watching starts before the first load, so warnings raised while a scene is being built are
    // collected too.
    warnings.watch(engine);
    // No panel behind these views: the held values are all they see.
    container.overrideValue(panel_api::paymentNotifierProvider,
                            std::shared_ptr<panel_api::PaymentNotifier>());
    container.overrideValue(panel_api::accountProvider, panel_api::AccountHandle{});
    // A default value stands for orders not read yet; tests that need a list replace it through
    // setOrders.
    container.overrideValue(panel_api::getOrdersProvider.holderDef(), Orders{});
  }
  void TearDown() override {
    // Tests drop the window themselves at the end; this covers one that stopped early at an
    // ASSERT.
    result.object.reset();
    // No event loop runs between tests, so objects given to deleteLater are destroyed by hand
    // here, before the warnings are read, and a warning from their destruction still counts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join('\n').toStdString();
    // The dark flag is not part of the fixture and would carry over into the next test.
    ui::setDarkActive(false);
    ui::ThemeSingleton::refreshAll();
    test::resetTestLanguage();
  }
  // The two arguments make three situations: a list alone is fresh data, a list with failed is
  // stale data kept beside an error, and nullopt with failed is a failure with nothing to show.
  void setOrders(std::optional<std::vector<panel::OrderModel>> list, bool failed = false) {
    Orders value;
    value.phase = failed ? state::AsyncPhase::error : state::AsyncPhase::data;
    value.data = std::move(list);
    if (failed) value.error = std::make_exception_ptr(std::runtime_error("orders down"));
    panel_api::getOrdersProvider.in(container).set(std::move(value));
  }
  // The window belongs to result, so the returned pointer is good until the next load or reset.
  // The checks are EXPECT because ASSERT needs a void function; callers test the pointer instead,
  // which is null when loading failed or the root is no window.
  QQuickWindow* load(const QByteArray& qml, QObject& page) {
    result = test::loadQmlText(engine, qml, {{"page", QVariant::fromValue<QObject*>(&page)}});
    EXPECT_TRUE(result.object) << result.problems.join('\n').toStdString();
    EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join('\n').toStdString();
    return qobject_cast<QQuickWindow*>(result.object.get());
  }
  // Walks the visual tree, counting the start item as well. isVisible is false under a hidden
  // parent, so a row inside a hidden list is not counted. The start item must not be null.
  int countNamed(QQuickItem* item, const QString& name) {
    int n = item->objectName() == name && item->isVisible() ? 1 : 0;
    for (QQuickItem* child : item->childItems()) n += countNamed(child, name);
    return n;
  }

  // Members are destroyed in reverse order, so the loaded object goes before the engine that made
  // it, and the engine before the container and the collector watching it.
  test::QmlWarningCollector warnings;
  state::Container container;
  QQmlEngine engine;
  test::QmlLoadResult result;
  NoNavigator host;
};

// Of the statuses 0, 3 and 1, just the first is payable, so three rows must show a single pay
// button between them.
TEST_F(OrdersTopUpQmlTest, OrderCardsAtBothSizesWithButtonsOnlyWhenPayable) {
  setOrders(std::vector{order("T1", 0, "month_price"), order("T2", 3, "deposit"),
                        order("T3", 1, "custom_key")});
  OrderHistoryPageModel page(container, host);
  // The model is kept while the window is rebuilt per theme, so a second view on the same model is
  // tried as well.
  for (bool dark : {false, true}) {
    ui::setDarkActive(dark);
    ui::ThemeSingleton::refreshAll();
    QQuickWindow* window = load(scene("OrderHistoryPage"), page);
    ASSERT_TRUE(window);
    QQuickItem* root = window->contentItem();
    for (const QSize size : test::kWindowSizes) {
      window->resize(size);
      // The new size reaches the layout only once events have run.
      test::settle(100);
      ASSERT_TRUE(visualChild(root, "ordersList"));
      EXPECT_TRUE(visualChild(root, "ordersList")->isVisible());
      EXPECT_EQ(countNamed(root, "orderRow"), 3);
      EXPECT_EQ(countNamed(root, "orderPay"), 1) << "only the pending order";
      // The three orders share amount and time, so it does not matter which card the search finds.
      EXPECT_EQ(visualChild(root, "orderAmount")->property("text").toString(),
                QStringLiteral("¥ 19.99"));
      EXPECT_EQ(visualChild(root, "orderTime")->property("text").toString(),
                QStringLiteral("2024-03-05 09:07"));
    }
    // The window is bound to page, a local that is gone before TearDown runs, so it has to be
    // dropped inside the test.
    result.object.reset();
  }
}

// A single window is taken through the states one after another, so the changes between them are
// tested and not just each state built afresh.
TEST_F(OrdersTopUpQmlTest, OrdersStaleFailedEmptyAndLoading) {
  setOrders(std::vector{order("T1", 2, "year_price")}, true);
  OrderHistoryPageModel page(container, host);
  QQuickWindow* window = load(scene("OrderHistoryPage"), page);
  ASSERT_TRUE(window);
  QQuickItem* root = window->contentItem();
  test::settle(50);
  // Pushed as a page, it offers the way back to its host.
  EXPECT_FALSE(visualChild(root, "ordersBack")->isVisible());
  QQuickItem* pageItem = visualChild(root, "orderHistoryPage");
  ASSERT_TRUE(pageItem);
  pageItem->setProperty("backShown", true);
  test::settle(20);
  QQuickItem* back = visualChild(root, "ordersBack");
  EXPECT_TRUE(back->isVisible());
  QSignalSpy backs(pageItem, SIGNAL(backRequested()));
  // Emits the button's signal directly, so the check does not depend on where the button lies.
  QMetaObject::invokeMethod(back, "clicked");
  EXPECT_EQ(backs.count(), 1);
  QQuickItem* notice = visualChild(root, "staleDataNotice");
  ASSERT_TRUE(notice);
  EXPECT_TRUE(notice->isVisible());
  EXPECT_EQ(countNamed(root, "orderRow"), 1) << "the card stays";

  setOrders(std::nullopt, true);
  test::settle(50);
  // The item found earlier is asked again, so the notice must be hidden rather than destroyed when
  // the data goes.
  EXPECT_FALSE(notice->isVisible());
  EXPECT_TRUE(visualChild(root, "ordersLoadFailed"));

  // An empty list is a successful answer and gets the empty text, unlike the missing list above,
  // which gets the failure view.
  setOrders(std::vector<panel::OrderModel>{});
  test::settle(50);
  ASSERT_TRUE(visualChild(root, "ordersEmpty"));
  EXPECT_TRUE(visualChild(root, "ordersEmpty")->isVisible());
  EXPECT_EQ(visualChild(root, "ordersEmptyText")->property("text").toString(),
            QStringLiteral("No order records yet"));

  panel_api::getOrdersProvider.in(container).set(Orders{});
  test::settle(50);
  EXPECT_TRUE(visualChild(root, "ordersLoading")->isVisible());
  result.object.reset();
}

TEST_F(OrdersTopUpQmlTest, TopUpTilesFieldAndSpinnerAtBothSizes) {
  TopUpPageModel page(container, host);
  for (bool dark : {false, true}) {
    ui::setDarkActive(dark);
    ui::ThemeSingleton::refreshAll();
    QQuickWindow* window = load(scene("TopUpPage"), page);
    ASSERT_TRUE(window);
    QQuickItem* root = window->contentItem();
    for (const QSize size : test::kWindowSizes) {
      window->resize(size);
      test::settle(100);
      QQuickItem* tile = visualChild(root, "topUpPreset2");
      ASSERT_TRUE(tile);
      // Two equal tiles share a row after 52 is taken off the window's width: at 900 wide that is
      // (900 - 52) / 2 = 424. Half a pixel is allowed for rounding.
      EXPECT_NEAR(tile->width(), (size.width() - 40 - 12) / 2.0, 0.5);
      EXPECT_TRUE(visualChild(root, "topUpNote")->isVisible());
    }
    result.object.reset();
  }

  // The loop ended with dark on, so this part runs in the dark theme.
  QQuickWindow* window = load(scene("TopUpPage"), page);
  QQuickItem* root = window->contentItem();
  test::settle(50);
  // Set on the model rather than by a click, which shows the path from model to field; the keys
  // below take the opposite one.
  page.selectPreset(2);
  test::settle(20);
  QQuickItem* input = visualChild(root, "topUpAmountInput");
  ASSERT_TRUE(input);
  EXPECT_EQ(input->property("text").toString(), QStringLiteral("100"));
  EXPECT_NE(visualChild(root, "topUpPreset2")->property("color").value<QColor>(),
            visualChild(root, "topUpPreset1")->property("color").value<QColor>())
      << "the chosen tile is drawn in the accent";

  // Typed keys go through the model's filter: a third decimal is refused.
  input->forceActiveFocus();
  // The keys are added to the preset's 100: it becomes 100. then 100.2 then 100.25, and the last 5
  // would be a third decimal.
  for (char key : QByteArrayLiteral(".255")) QTest::keyClick(window, key);
  test::settle(20);
  EXPECT_EQ(input->property("text").toString(), QStringLiteral("100.25"));
  EXPECT_EQ(page.amountText(), QStringLiteral("100.25"));
  // Typing an amount of one's own gives up the preset, and -1 stands for no tile chosen.
  EXPECT_EQ(page.selectedPreset(), -1);

  // Busy is set by hand, so the spinner is shown without starting a recharge; refresh then passes
  // the change to the view.
  page.state().busy = true;
  page.state().refresh();
  test::settle(20);
  EXPECT_TRUE(visualChild(root, "topUpSpinner")->isVisible());
  page.state().busy = false;
  page.state().refresh();
  result.object.reset();
}

}  // namespace
}  // namespace vusk::screens::account
