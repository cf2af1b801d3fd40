#include "shell/composition/account_pages_binding.h"

#include <QUrl>
#include <QUrlQuery>

#include "screens/account/account_qml_types.h"
#include "screens/account/devices/kick_others_dialog.h"
#include "screens/account/hooks/start_hooks.h"
#include "screens/account/payment/payment_dialogs.h"
#include "screens/account/plans/plans_page.h"
#include "screens/account/purchase/plan_purchase_page.h"
#include "screens/home/small/logs_route_page.h"
#include "screens/tools/logs/logs_page.h"
#include "shell/frame/text_layer.h"
#include "shell/router/app_router.h"
#include "shell/view/shell_pages.h"
#include "ui_kit/controls/root_navigator.h"

namespace vusk::shell {

// The plans page's route parameters are the router's current location's; Buy Now pushes the
// purchase page without a period.
class AccountPagesBinding::PlansHost final : public screens::account::PlansPageHost {
 public:
  explicit PlansHost(AccountPagesBinding& owner) : owner_(owner) {}
  std::optional<QString> routeQueryParameter(const QString& name) const override {
    AppRouter* router = owner_.parts_.router ? owner_.parts_.router() : nullptr;
    if (!router) return std::nullopt;
    const QUrlQuery query(QUrl(router->location()));
    if (!query.hasQueryItem(name)) return std::nullopt;
    return query.queryItemValue(name, QUrl::FullyDecoded);
  }
  void openPlanPurchase(const DomainPlan& plan) override {
    owner_.openPlanPurchase(plan, std::nullopt);
  }

 private:
  AccountPagesBinding& owner_;
};

namespace {

// The purchase page's place on the page stack: its dialogs on the root navigator, its own
// route the top one while it is the top page.
class StackedPurchaseHost final : public screens::account::PurchasePageHost {
 public:
  StackedPurchaseHost(ShellPageStack& pages, ui::RootNavigatorState& dialogs,
                      std::function<void()> popToFirst)
      : pages_(pages), dialogs_(dialogs), popToFirst_(std::move(popToFirst)) {}
  void setKey(int key) { key_ = key; }
  RootNavigator* navigator() override { return &dialogs_; }
  bool isCurrentRoute() const override { return key_ != 0 && pages_.isTop(key_); }
  void closePage(std::optional<bool>) override { pages_.popPage(key_); }
  void popToFirstRoute() override { popToFirst_(); }

 private:
  ShellPageStack& pages_;
  ui::RootNavigatorState& dialogs_;
  std::function<void()> popToFirst_;
  int key_ = 0;
};

struct PurchaseHostHolder {
  StackedPurchaseHost host;
};

}  // namespace

class AccountPagesBinding::PurchasePage final : private PurchaseHostHolder,
                                                public screens::account::PlanPurchasePageModel {
 public:
  PurchasePage(AccountPagesBinding& owner, const DomainPlan& plan,
               const std::optional<QString>& initialPeriod)
      : PurchaseHostHolder{StackedPurchaseHost(*owner.pages_, owner.parts_.dialogs,
                                               [&owner] { owner.popToFirstRoute(); })},
        PlanPurchasePageModel(owner.parts_.container, host, plan, initialPeriod),
        paymentKeep_(screens::account::readPaymentStateOnStart(owner.parts_.container)) {}
  StackedPurchaseHost& pageHost() { return host; }

 private:
  // The payment data the page's purchase goes through stays while the page is open.
  state::Subscription paymentKeep_;
};

AccountPagesBinding::AccountPagesBinding(AccountPagesBindingParts parts)
    : parts_(std::move(parts)) {
  screens::account::useAccountQmlTypes();
  // The QR sheet, the method picker and the cancel confirmation open on the root navigator.
  screens::account::installPaymentDialogs(parts_.dialogs);
  // The sign-out of the other devices asks with its own dialog (a tick box for the reset).
  screens::account::installDevicesDialogs(parts_.dialogs);
  pages_ = std::make_unique<ShellPageStack>();
  plansHost_ = std::make_unique<PlansHost>(*this);
  plans_ = std::make_unique<screens::account::PlansPageModel>(parts_.container, *plansHost_,
                                                              parts_.probe);
  logsRoute_ = std::make_unique<screens::home::LogsRoutePageModel>();
  logs_ = std::make_unique<screens::tools::LogsPageModel>(
      screens::tools::LogsPageInputs{parts_.clock, parts_.container, parts_.global, parts_.exporter,
                                     std::make_shared<TextLayerLineMetrics>()});
}

AccountPagesBinding::~AccountPagesBinding() {
  // The pushed pages leave first: they read the plans page's store and the navigator.
  pages_->clear();
}

QString AccountPagesBinding::purchasePageView() {
  return QStringLiteral("qrc:/Vusk/Screens/Account/qml/PlanPurchasePage.qml");
}

void AccountPagesBinding::openPlanPurchase(const DomainPlan& plan,
                                           const std::optional<QString>& initialPeriod) {
  auto page = std::make_unique<PurchasePage>(*this, plan, initialPeriod);
  PurchasePage* shown = page.get();
  const int key = pages_->push(QUrl(purchasePageView()), std::move(page),
                               [shown] { shown->setMounted(false); });
  shown->pageHost().setKey(key);
}

void AccountPagesBinding::popToFirstRoute() {
  pages_->clear();
  if (AppRouter* router = parts_.router ? parts_.router() : nullptr) router->popToFirst();
}

}  // namespace vusk::shell
