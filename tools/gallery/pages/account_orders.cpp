// The order history page and the top-up page, each on a container of its own: the order cards
// in every status (a pending plan order with its buttons, activating, cancelled, completed, an
// offset top-up and one of a status the app does not know, with a period key it does not know
// either); the top-up page for a balance of 20.00 with the 100 tile chosen, and with the toast
// a lone decimal point gets on Recharge Now.

#include <QCoreApplication>
#include <memory>

#include "models/domain_entities.h"
#include "pages/all.h"
#include "pages/page_support.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/commerce/payment_notifier.h"
#include "panel_api/user_centre/panel_holders.h"
#include "screens/account/account_qml_types.h"
#include "screens/account/orders/order_history_page.h"
#include "screens/account/topup/top_up_page.h"
#include "ui_kit/controls/root_navigator.h"
#include "ui_kit/controls/toast_host.h"

namespace vusk::gallery {

namespace {

using screens::account::OrderHistoryPageHost;
using screens::account::OrderHistoryPageModel;
using screens::account::TopUpPageHost;
using screens::account::TopUpPageModel;
using Orders = state::AsyncValue<std::vector<panel::OrderModel>>;

// Puts two account pages before the gallery on made-up data held in memory, in place of a panel's
// answers. For each page a parts struct fills its own container with overrides and owns the page's
// host. The gallery class takes those parts as its first base, so container and host exist before
// the page model is built over them and outlive it. registerAccountOrdersPages gives the registry
// a factory for each model, and the top-up states then drive the built model through the page's
// own methods.
panel::OrderModel demoOrder(const char* tradeNo, std::int64_t status, const char* period,
                            double cents, const char* plan, QDateTime created) {
  panel::OrderModel o;
  o.tradeNo = tradeNo;
  o.status = status;
  o.period = period;
  o.totalAmount = cents;
  o.createdAt = std::move(created);
  // A null plan leaves orderPlan unset, which is how the deposit and the custom_key orders come
  // without a plan name.
  if (plan) o.orderPlan = panel::OrderPlanModel{.id = 1, .name = plan};
  return o;
}

std::vector<panel::OrderModel> demoOrders() {
  // A fixed day, not today, keeps the cards the same from run to run. The offsets have to agree
  // with the trade numbers, which begin with the date and time: 12 days before 5 March is 22
  // February, as in the number starting 202402221930.
  const QDate day(2024, 3, 5);
  return {
      demoOrder("2024030509071234567", 0, "month_price", 3000, "Premium", {day, QTime(9, 7)}),
      demoOrder("2024030408151234567", 1, "quarter_price", 8500, "Premium",
                {day.addDays(-1), QTime(8, 15)}),
      demoOrder("2024022219301234567", 2, "year_price", 15000, "Standard",
                {day.addDays(-12), QTime(19, 30)}),
      demoOrder("2024020110001234567", 3, "reset_price", 500, "Standard",
                {day.addDays(-33), QTime(10, 0)}),
      demoOrder("2024011507451234567", 4, "deposit", 5000, nullptr,
                {day.addDays(-50), QTime(7, 45)}),
      demoOrder("2023123123591234567", 9, "custom_key", 1999, nullptr,
                {day.addDays(-65), QTime(23, 59)}),
  };
}

struct NoDialogs final : OrderHistoryPageHost {
  // There is no navigator to open a dialog on; the page's one state has no prepare step, so
  // nothing here presses its buttons.
  RootNavigator* navigator() override { return nullptr; }
};

struct OrdersParts : OwnContainer {
  OrdersParts() {
    screens::account::useAccountQmlTypes();
    Orders held;
    // Phase and data are set together, so the override stands for a finished load and not for one
    // still running.
    held.phase = state::AsyncPhase::data;
    held.data = demoOrders();
    ownContainer.overrideValue(panel_api::getOrdersProvider.holderDef(), held);
  }
  NoDialogs host;
};

// Swapping the two bases would hand the page model a container and a host that are not constructed
// yet.
class GalleryOrders : private OrdersParts, public OrderHistoryPageModel {
 public:
  GalleryOrders() : OrderHistoryPageModel(ownContainer, host) {}
};

// Answers as the page in front would, but closing and popping do nothing, so the page stays
// whatever it asks for. Unlike NoDialogs it has a real navigator, which GalleryTopUp has to
// unmount.
struct TopUpHost final : TopUpPageHost {
  RootNavigator* navigator() override { return &dialogs; }
  bool isCurrentRoute() const override { return true; }
  void closePage(std::optional<bool>) override {}
  void popToFirstRoute() override {}
  ui::RootNavigatorState dialogs;
};

// The signed-in user with a balance of 20.00, and the toast host the page's errors show on.
struct TopUpParts : OwnContainer {
  explicit TopUpParts(Clock& clock) : toasts(clock) {
    screens::account::useAccountQmlTypes();
    // The provider holds a null pointer, so code reading it through this container gets no
    // notifier to act on.
    ownContainer.overrideValue(panel_api::paymentNotifierProvider,
                               std::shared_ptr<panel_api::PaymentNotifier>());
    panel_api::AccountState account;
    account.isAuthenticated = true;
    DomainUser user;
    user.email = "demo@vusk.test";
    user.balanceInCents = 2000;
    account.user = user;
    // Only the state half of the handle is filled: the page can read the user and balance, but
    // there is no account notifier behind them.
    ownContainer.overrideValue(panel_api::accountProvider,
                               panel_api::AccountHandle{nullptr, account});
    toasts.mount();
  }
  // Runs after the page model's destructor, so the toast host stays mounted for as long as the
  // page can raise a toast.
  ~TopUpParts() { toasts.unmount(); }
  TopUpHost host;
  ui::ToastHostState toasts;
};

class GalleryTopUp : private TopUpParts, public TopUpPageModel {
 public:
  explicit GalleryTopUp(Clock& clock) : TopUpParts(clock), TopUpPageModel(ownContainer, host) {}
  // This body runs while the page model, the container and the host are all still alive.
  // Unmounting the navigator first and then delivering the posted events lets what that sets off
  // finish here, not after the objects it uses are gone.
  ~GalleryTopUp() override {
    host.dialogs.setMounted(false);
    QCoreApplication::sendPostedEvents();
  }
  // The parts are a private base, so the scene can reach the toast host only through this
  // accessor.
  QObject* toastHost() { return &toasts; }
};

// The cast is unchecked: it holds because the states using it are registered only with the entry
// whose factory makes a GalleryTopUp.
GalleryTopUp& topUpOf(ShotContext& c) { return *static_cast<GalleryTopUp*>(c.model); }

}  // namespace

void registerAccountOrdersPages(GalleryRegistry& registry) {
  registry.add({
      .id = QStringLiteral("orders"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Screens/Account/qml/OrderHistoryPage.qml")),
      .factory = [](ShotContext&) -> std::unique_ptr<QObject> {
        return std::make_unique<GalleryOrders>();
      },
      .states = {GalleryState{.name = QStringLiteral("every-status")}},
  });

  GalleryState preset{.name = QStringLiteral("preset-selected"),
                      .prepare = [](ShotContext& c) -> QCoro::Task<void> {
                        // The argument is a tile's position and not an amount: 2 picks the 100
                        // tile.
                        topUpOf(c).selectPreset(2);
                        co_return;
                      }};
  GalleryState fieldError{.name = QStringLiteral("field-error"),
                          .prepare = [](ShotContext& c) -> QCoro::Task<void> {
                            GalleryTopUp& page = topUpOf(c);
                            page.editAmount(QStringLiteral("."));
                            // Refused before any order: the error toast only.
                            page.recharge();
                            co_return;
                          }};
  registry.add({
      .id = QStringLiteral("top-up"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Gallery/qml/TopUpScene.qml")),
      .factory = [](ShotContext& c) -> std::unique_ptr<QObject> {
        // The toasts run on the shot's clock, which therefore has to outlive the page.
        return std::make_unique<GalleryTopUp>(c.clock);
      },
      .states = {preset, fieldError},
      .properties =
          [](const ShotContext& c) {
            // The map carries a plain pointer to a member of the model, so it is good only while
            // the model lives.
            return QVariantMap{
                {QStringLiteral("toasts"),
                 QVariant::fromValue<QObject*>(static_cast<GalleryTopUp*>(c.model)->toastHost())}};
          },
  });
}

}  // namespace vusk::gallery
