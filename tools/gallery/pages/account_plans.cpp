// The plans page on the gallery's own client, signed in on the stand-in panel with four plans
// seeded there (two with a label badge, HTML and Markdown descriptions, one without a price):
// the cards (two columns at the wide size, one at the narrow), and the cards kept under the
// stale notice after a refresh the panel refuses. The purchase page for one of those plans with
// the demo account's balance and personal discount: with the panel's 10 % coupon accepted, and
// with the renew warning open above it. Every state puts the panel's plans back when it goes.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <memory>
#include <optional>

#include <qcoro/qcorotimer.h>
#include <nlohmann/json.hpp>

#include "gallery_client.h"
#include "models/domain_entities.h"
#include "models/panel_user.h"
#include "pages/all.h"
#include "pages/page_support.h"
#include "pages/until.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/commerce/load_state.h"
#include "panel_api/commerce/payment_notifier.h"
#include "panel_api/commerce/plan_list.h"
#include "panel_api/commerce/purchase.h"
#include "screens/account/account_qml_types.h"
#include "screens/account/plans/plans_page.h"
#include "screens/account/purchase/plan_purchase_page.h"
#include "testbed/panel/panel_server.h"
#include "ui_kit/controls/root_navigator.h"

namespace vusk::gallery {

namespace {

using nlohmann::json;
using screens::account::PlanPurchasePageModel;
using screens::account::PlansPageHost;
using screens::account::PlansPageModel;
using screens::account::PurchasePageHost;

// The plans the pages show, in the panel's JSON (prices in cents).
std::vector<json> demoPlans() {
  auto plan = [](int id, const char* name, int gb, json prices) {
    json p = {{"id", id},
              {"group_id", 1},
              {"name", name},
              {"transfer_enable", gb},
              {"show", 1},
              {"renew", 1},
              {"sort", id},
              {"speed_limit", nullptr},
              {"device_limit", 3},
              {"created_at", 1700000000},
              {"updated_at", 1700000000}};
    for (auto& [key, value] : prices.items()) p[key] = value;
    return p;
  };
  return {
      plan(1, "Standard", 100,
           {{"month_price", 1500},
            {"quarter_price", 4000},
            {"year_price", 15000},
            {"reset_price", 500},
            {"content", "<p>100 GB every month, <b>all regions</b></p>"}}),
      plan(2, "Premium", 1536,
           {{"month_price", 3000},
            {"quarter_price", 8500},
            {"half_year_price", 16000},
            {"year_price", 30000},
            {"speed_limit", 1000},
            {"device_limit", 8},
            {"content",
             "[{\"feature\": \"Streaming unlocked\", \"support\": true, \"label\": "
             "{\"text\": \"Popular\", \"background\": \"#7C4DFF\"}}, "
             "{\"feature\": \"Dedicated lines\", \"support\": true}]"},
            {"tags", json::array({"hot"})}}),
      plan(3, "Lifetime", 500,
           {{"onetime_price", 29900}, {"device_limit", 0}, {"content", "Pay **once**, keep it."}}),
      plan(4, "Trial", 10, {{"onetime_price", 0}}),
  };
}

// The demo plans on the stand-in panel while it lives; the panel's own list comes back after.
struct SeededPlans {
  explicit SeededPlans(testbed::PanelServer* server) : panel(server) {
    if (!panel) return;
    saved = panel->plans();
    panel->clearPlans();
    for (const json& p : demoPlans()) panel->addPlan(p);
  }
  ~SeededPlans() {
    if (!panel) return;
    panel->clearPlans();
    for (const json& p : saved) panel->addPlan(p);
  }
  testbed::PanelServer* panel;
  json saved = json::array();
};

struct NoRoute final : PlansPageHost {
  std::optional<QString> routeQueryParameter(const QString&) const override { return {}; }
  void openPlanPurchase(const DomainPlan&) override {}
};

// Once the panel has its own plans back, the client's list is loaded from it again.
struct ReloadWhenGone {
  explicit ReloadWhenGone(state::Container& c) : container(c) {}
  ~ReloadWhenGone() {
    if (auto n = container.read(panel_api::planListProvider).notifier)
      startDetached(n->forceReloadPlans());
  }
  state::Container& container;
};

// The seeded plans as the client reads them from the panel's answer, for a gallery run
// without a client of its own.
std::vector<DomainPlan> heldDemoPlans() {
  std::vector<DomainPlan> plans;
  for (const panel::Plan& p : panel::planListFromJson(json(demoPlans())))
    plans.push_back(domainPlanFromModel(panel::toPlanModel(p, panel::Flavour::xboard)));
  return panel_api::visiblePlansSorted(std::move(plans));
}

struct PlansParts : OwnContainer {
  PlansParts(ShotContext& ctx, state::Container* client) : client(client) {
    screens::account::useAccountQmlTypes();
    if (client) {
      reload.emplace(*client);  // goes after the panel's plans are back
      seeded.emplace(ctx.fixture.panel());
    } else {
      ownContainer.overrideValue(panel_api::planListProvider,
                                 panel_api::PlanListHandle{nullptr, heldDemoPlans()});
      ownContainer.overrideValue(panel_api::planLoadStateProvider, panel_api::LoadState{});
    }
  }
  state::Container& store() { return client ? *client : ownContainer; }
  state::Container* client;
  std::optional<ReloadWhenGone> reload;
  std::optional<SeededPlans> seeded;
  NoRoute host;
};

// The page on the client's plan store, or on the demo plans held in a container of its own.
class GalleryPlans : private PlansParts, public PlansPageModel {
 public:
  GalleryPlans(ShotContext& ctx, state::Container* client)
      : PlansParts(ctx, client), PlansPageModel(store(), host) {}
  // The seeded plans in the client's list: a load still running from before the seeding is
  // waited out first, so its answer never stands.
  QCoro::Task<void> load() {
    if (!client) co_return;
    auto n = client->read(panel_api::planListProvider).notifier;
    if (!n) co_return;
    if (n->loadInFlight()) {
      QCoro::Task<void> earlier = n->loadPlansOnce();
      co_await std::move(earlier);
    }
    QCoro::Task<void> reloading = n->forceReloadPlans();
    co_await std::move(reloading);
  }
  // The next refresh is refused once: the cards stay under the notice.
  QCoro::Task<void> failOneRefresh(testbed::PanelServer* panel) {
    if (!client || !panel) {
      ownContainer.holder(panel_api::planLoadStateProvider)
          .set(panel_api::LoadState{.message = QStringLiteral("plans down")});
      co_return;
    }
    panel->setFault("/user/plan/fetch", testbed::Fault::json(500, "plans down").once());
    QCoro::Task<void> failing = load();
    co_await std::move(failing);
  }
};

GalleryPlans& plansOf(ShotContext& c) { return *static_cast<GalleryPlans*>(c.model); }

// ---- the purchase page ----------------------------------------------------------------------

struct GalleryPurchaseHost final : PurchasePageHost {
  RootNavigator* navigator() override { return &dialogs; }
  bool isCurrentRoute() const override { return true; }
  void closePage(std::optional<bool>) override {}
  void popToFirstRoute() override {}
  ui::RootNavigatorState dialogs;
};

// The "Premium" plan of the seeded list as the plans page hands it over.
DomainPlan premiumPlan() {
  DomainPlan p;
  p.id = 2;
  p.name = "Premium";
  p.transferQuota = 1536;
  p.speedLimit = 1000;
  p.deviceLimit = 8;
  p.monthlyPrice = 30;
  p.quarterlyPrice = 85;
  p.halfYearlyPrice = 160;
  p.yearlyPrice = 300;
  return p;
}

// The signed-in user as the page reads the wallet: a balance of 20.00, a 5 % personal discount
// and another plan than this one.
struct PurchaseParts : OwnContainer {
  PurchaseParts() {
    screens::account::useAccountQmlTypes();
    ownContainer.overrideValue(panel_api::paymentNotifierProvider,
                               std::shared_ptr<panel_api::PaymentNotifier>());
    panel_api::AccountState account;
    account.isAuthenticated = true;
    DomainUser user;
    user.email = "demo@vusk.test";
    user.balanceInCents = 2000;
    user.discount = 5;
    user.planId = 1;
    account.user = user;
    ownContainer.overrideValue(panel_api::accountProvider,
                               panel_api::AccountHandle{nullptr, account});
  }
  GalleryPurchaseHost host;
};

class GalleryPurchase : private PurchaseParts, public PlanPurchasePageModel {
 public:
  GalleryPurchase() : PlanPurchasePageModel(ownContainer, host, premiumPlan()) {}
  ~GalleryPurchase() override {
    // An open dialog's waiter ends before the page goes.
    host.dialogs.setMounted(false);
    QCoreApplication::sendPostedEvents();
  }
  ui::RootNavigatorState& dialogs() { return host.dialogs; }
};

GalleryPurchase& purchaseOf(ShotContext& c) { return *static_cast<GalleryPurchase*>(c.model); }

QCoro::Task<void> startedPurchase(ShotContext& c) {
  purchaseOf(c).start();
  auto chosen = until([&c] { return purchaseOf(c).breakdownShown(); }, 2000);
  co_await std::move(chosen);
}

// The stand-in panel's "VIP10" coupon (10 % off), as the panel's check answers it.
void acceptVip10(GalleryPurchase& page) {
  page.editCoupon(QStringLiteral("VIP10"));
  panel::CouponModel coupon;
  coupon.code = "VIP10";
  coupon.type = 2;
  coupon.value = 10;
  page.state().applyCouponResult(QStringLiteral("VIP10"), coupon);
}

}  // namespace

void registerAccountPlansPages(GalleryRegistry& registry) {
  GalleryState cards{.name = QStringLiteral("cards"),
                     .needs = Needs::signedIn,
                     .prepare = [](ShotContext& c) -> QCoro::Task<void> {
                       QCoro::Task<void> loading = plansOf(c).load();
                       co_await std::move(loading);
                       auto shown = until([&c] { return plansOf(c).content() == "grid"; });
                       co_await std::move(shown);
                       auto settled = until([] { return false; }, 300);
                       co_await std::move(settled);
                     }};
  GalleryState stale{.name = QStringLiteral("stale-notice"),
                     .needs = Needs::signedIn,
                     .prepare = [](ShotContext& c) -> QCoro::Task<void> {
                       QCoro::Task<void> loading = plansOf(c).load();
                       co_await std::move(loading);
                       QCoro::Task<void> failing = plansOf(c).failOneRefresh(c.fixture.panel());
                       co_await std::move(failing);
                       auto shown = until([&c] { return plansOf(c).stale(); });
                       co_await std::move(shown);
                       auto settled = until([] { return false; }, 300);
                       co_await std::move(settled);
                     }};
  registry.add({
      .id = QStringLiteral("plans"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Screens/Account/qml/PlansPage.qml")),
      .factory = [](ShotContext& ctx) -> std::unique_ptr<QObject> {
        CompositionClient* client = ctx.fixture.ownClient();
        return std::make_unique<GalleryPlans>(ctx, client ? &client->container() : nullptr);
      },
      .states = {cards, stale},
  });

  GalleryState coupon{.name = QStringLiteral("coupon-applied"),
                      .prepare = [](ShotContext& c) -> QCoro::Task<void> {
                        QCoro::Task<void> starting = startedPurchase(c);
                        co_await std::move(starting);
                        acceptVip10(purchaseOf(c));
                        auto settled = until([] { return false; }, 300);
                        co_await std::move(settled);
                      }};
  GalleryState renew{
      .name = QStringLiteral("renew-warning"), .prepare = [](ShotContext& c) -> QCoro::Task<void> {
        QCoro::Task<void> starting = startedPurchase(c);
        co_await std::move(starting);
        GalleryPurchase& page = purchaseOf(c);
        // The warning the purchase raises for a renew that would not give back used-up data,
        // with the data-reset choice offered.
        startDetached([](ui::RootNavigatorState* dialogs) -> QCoro::Task<void> {
          auto asking = dialogs->pushDialog(panel_api::renewWarningContent(true), true);
          co_await std::move(asking);
        }(&page.dialogs()));
        auto settled = until([] { return false; }, 500);
        co_await std::move(settled);
      }};
  registry.add({
      .id = QStringLiteral("purchase"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Gallery/qml/PurchaseScene.qml")),
      .factory = [](ShotContext&) -> std::unique_ptr<QObject> {
        return std::make_unique<GalleryPurchase>();
      },
      .states = {coupon, renew},
      .properties =
          [](const ShotContext& c) {
            return QVariantMap{{QStringLiteral("navigator"),
                                QVariant::fromValue<QObject*>(
                                    &static_cast<GalleryPurchase*>(c.model)->dialogs())}};
          },
  });
}

}  // namespace vusk::gallery
