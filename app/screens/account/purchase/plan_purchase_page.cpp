/*
 * Turns the purchase state in state_ into strings, flags and row lists for the view, and turns
 * presses into detached flows that work on that same state. The flows get this object as their
 * page: they ask it for the navigator and route, and rebuild() emits changed() so that the view
 * reads the getters again. Prices, verdicts and labels are computed on each read; only the window
 * width, the mounted flag and the order-busy flag are kept here as values of their own.
 */
#include "screens/account/purchase/plan_purchase_page.h"

#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "panel/board_config.h"
#include "panel_api/commerce/commerce_helpers.h"
#include "panel_api/commerce/load_state.h"
#include "panel_api/commerce/purchase.h"
#include "screens/account/plans/plan_rules.h"
#include "screens/account/purchase/purchase_rules.h"

namespace vusk::screens::account {

// The container and host are held by reference and must outlive the model. The state is made in
// the body because it takes *this as its page, and getters that read it dereference state_ without
// a check.
PlanPurchasePageModel::PlanPurchasePageModel(state::Container& container, PurchasePageHost& host,
                                             DomainPlan plan, std::optional<QString> initialPeriod,
                                             QObject* parent)
    : QObject(parent), container_(container), host_(host) {
  state_ = std::make_unique<panel_api::PlanPurchasePageState>(container, *this, std::move(plan),
                                                              std::move(initialPeriod));
  // Seeds the flag from the current value, so an order operation already running when the page
  // opens disables Confirm from the first read. The listener below then follows later changes.
  orderBusy_ = container.read(panel_api::orderOperationStateProvider).isLoading;
  // The callback captures a raw this, so the subscription must end before the model does; the
  // destructor resets it.
  orderWatch_ = container.holder(panel_api::orderOperationStateProvider)
                    .listen([this](const panel_api::LoadState&, const panel_api::LoadState& next) {
                      orderBusy_ = next.isLoading;
                      emit changed();
                    });
}

PlanPurchasePageModel::~PlanPurchasePageModel() {
  // The flows see the page gone before its state goes.
  mounted_ = false;
  // Dropped before the state: a callback arriving later would emit changed(), and the getters read
  // in answer would dereference an empty state_.
  orderWatch_.reset();
  // Released in the body, while the page overrides that the state was given are still this class's
  // own.
  state_.reset();
}

QString PlanPurchasePageModel::title() const {
  return userMessage("xboardPurchaseSubscription", "Purchase subscription");
}
QString PlanPurchasePageModel::planName() const {
  return QString::fromStdString(state_->plan.name);
}
QString PlanPurchasePageModel::trafficText() const { return planTrafficText(state_->plan); }
QString PlanPurchasePageModel::speedText() const { return planSpeedText(state_->plan); }
QString PlanPurchasePageModel::periodTitle() const {
  return userMessage("xboardSelectPaymentPeriod", "Select payment period");
}

// Only the selected card shows the coupon's effect; the others keep their plan price. With type 2,
// value 20 and a selected price of 50, shown is 40: priceText is made from 40, originalText from
// 50, and struck is true.
QVariantList PlanPurchasePageModel::periodOptions() const {
  QVariantList list;
  const auto& s = *state_;
  for (const PeriodOption& option : buildPeriodOptions(s.plan)) {
    QVariantMap m = option.toMap();
    const bool selected = s.selectedPeriod && *s.selectedPeriod == option.period;
    const double shown = selected && s.couponType
                             ? priceAfterCoupon(s.couponType, s.couponValue, option.price)
                             : option.price;
    m.insert(QStringLiteral("selected"), selected);
    // A coupon that takes nothing off leaves shown equal to the price, so the same figure is not
    // struck out beside itself.
    m.insert(QStringLiteral("struck"), selected && s.couponType && shown < option.price);
    m.insert(QStringLiteral("priceText"), formatPrice(shown));
    m.insert(QStringLiteral("originalText"), formatPrice(option.price));
    list.append(m);
  }
  return list;
}

QString PlanPurchasePageModel::selectedPeriodKey() const {
  return state_->selectedPeriod.value_or(QString());
}

// The equality check keeps a repeated width from emitting layoutChanged and having the metrics
// computed again for nothing.
void PlanPurchasePageModel::setWindowWidth(double width) {
  if (width == windowWidth_) return;
  windowWidth_ = width;
  emit layoutChanged();
}

// The dark flag affects only the corner radius, so the second call serves radiusDark alone and all
// other sizes come from the light one.
QVariantMap PlanPurchasePageModel::periodMetrics() const {
  const int count = static_cast<int>(buildPeriodOptions(state_->plan).size());
  const PeriodCardMetrics m = periodCardMetrics(windowWidth_, count, false);
  const PeriodCardMetrics d = periodCardMetrics(windowWidth_, count, true);
  return {{QStringLiteral("scale"), m.scale},
          {QStringLiteral("grid"), m.grid},
          {QStringLiteral("columns"), m.columns},
          {QStringLiteral("spacing"), m.spacing},
          {QStringLiteral("aspectRatio"), m.aspectRatio},
          {QStringLiteral("rowPadding"), m.rowPadding},
          {QStringLiteral("innerPadding"), m.innerPadding},
          {QStringLiteral("radiusLight"), m.radius},
          {QStringLiteral("radiusDark"), d.radius},
          {QStringLiteral("iconSize"), m.iconSize},
          {QStringLiteral("gap"), m.gap},
          {QStringLiteral("labelSize"), m.labelSize},
          {QStringLiteral("priceSize"), m.priceSize},
          {QStringLiteral("struckSize"), m.struckSize},
          {QStringLiteral("struckGap"), m.struckGap}};
}

// Without a board config the section stays visible; only a config with couponEnabled false hides
// it.
bool PlanPurchasePageModel::couponShown() const {
  const board::BoardConfig* config = board::boardConfigInstance();
  return !config || config->fields().couponEnabled;
}
QString PlanPurchasePageModel::couponTitle() const {
  return userMessage("xboardCouponOptional", "Coupon (optional)");
}
QString PlanPurchasePageModel::couponHint() const {
  return userMessage("xboardEnterCouponCode", "Enter coupon code");
}
QString PlanPurchasePageModel::verifyLabel() const { return userMessage("xboardVerify", "Verify"); }
QString PlanPurchasePageModel::couponText() const { return state_->couponText; }
bool PlanPurchasePageModel::checkingCoupon() const { return state_->checkingCoupon; }

// The verdict has three states: an empty optional means no result yet, which must not read as a
// rejection.
QString PlanPurchasePageModel::couponVerdict() const {
  if (!state_->couponVerified) return QStringLiteral("none");
  return *state_->couponVerified ? QStringLiteral("accepted") : QStringLiteral("rejected");
}

QString PlanPurchasePageModel::couponError() const {
  return state_->couponError.value_or(QString());
}

QString PlanPurchasePageModel::couponBadge() const {
  // An empty optional also differs from true, so the badge is blank for an unchecked code as well
  // as a rejected one.
  if (state_->couponVerified != true || !state_->couponDiscount) return QString();
  return QStringLiteral("-¥") + QString::number(*state_->couponDiscount, 'f', 2);
}

bool PlanPurchasePageModel::breakdownShown() const { return state_->selectedPeriod.has_value(); }

// An absent user plan id, or one below 1, counts as having no plan, and buying the same plan again
// is no change. With user plan 3 and page plan 5 this is true; with 0 and 5 it is false.
bool PlanPurchasePageModel::planChange() const {
  return state_->userPlanId && *state_->userPlanId >= 1 && *state_->userPlanId != state_->plan.id;
}

QVariantList PlanPurchasePageModel::priceRows() const {
  const auto& s = *state_;
  const PurchasePriceRows rows =
      buildPurchasePriceRows(s.selectedPeriodPrice(), s.amountAfterCoupon, s.couponDiscount,
                             s.balance, s.vipDiscountPercent, planChange());
  QVariantList list;
  for (const PriceLine& line : rows.lines) list.append(line.toMap());
  return list;
}

QString PlanPurchasePageModel::amountDueLabel() const {
  return userMessage("amountDue", "Amount Due");
}

// The planChange argument only sets a flag in the result, so passing false gives the same amount
// as priceRows(). The other arguments must stay the same in priceRows(), here and in
// balanceNote(), or the rows, total and note would disagree.
QString PlanPurchasePageModel::amountDueText() const {
  const auto& s = *state_;
  return formatPrice(buildPurchasePriceRows(s.selectedPeriodPrice(), s.amountAfterCoupon,
                                            s.couponDiscount, s.balance, s.vipDiscountPercent,
                                            false)
                         .amountDue);
}

QString PlanPurchasePageModel::balanceNote() const {
  const auto& s = *state_;
  const PurchasePriceRows rows =
      buildPurchasePriceRows(s.selectedPeriodPrice(), s.amountAfterCoupon, s.couponDiscount,
                             s.balance, s.vipDiscountPercent, false);
  return balanceNoteText(rows.balanceApplied, rows.balanceRemaining);
}

// The credit for the old plan is not subtracted in amountDueText(), which is why the note is
// needed beside it.
QString PlanPurchasePageModel::planChangeNote() const {
  if (!planChange()) return QString();
  return userMessage("planChangeCreditNote",
                     "When switching plans, the remaining value of your current plan is credited "
                     "automatically after the order is placed; the amount shown when choosing a "
                     "payment method is final.");
}

// A running coupon check or this page's own purchase also blocks the button, but only orderBusy_
// switches it to the busy look and the "Processing..." label.
bool PlanPurchasePageModel::confirmEnabled() const {
  return !orderBusy_ && !state_->purchaseInFlight && !state_->checkingCoupon;
}
bool PlanPurchasePageModel::confirmBusy() const { return orderBusy_; }
QString PlanPurchasePageModel::confirmLabel() const {
  return orderBusy_ ? userMessage("xboardProcessing", "Processing...")
                    : userMessage("xboardConfirmPurchase", "Confirm purchase");
}

void PlanPurchasePageModel::start() {
  state_->selectInitialPeriod();
  panel_api::loadPurchaseBalance(*state_);
}

// A key the plan has no price for is ignored and the earlier choice stays.
void PlanPurchasePageModel::selectPeriod(const QString& key) {
  auto& s = *state_;
  if (!panel_api::planPeriodPrice(s.plan, key)) return;
  s.selectedPeriod = key;
  s.refresh();
  // The discount depends on the period: an accepted coupon is checked again at once.
  if (s.verifiedCouponCode) startDetached(panel_api::checkCouponOnPurchase(s));
}

void PlanPurchasePageModel::editCoupon(const QString& text) {
  // Writing the same text back must not count as an edit, since it would drop an accepted coupon.
  if (text == state_->couponText) return;
  state_->couponText = text;
  state_->clearCoupon();
}

// Returns at once; the outcome reaches the view later through the state's coupon fields.
void PlanPurchasePageModel::verifyCoupon() {
  startDetached(panel_api::checkCouponOnPurchase(*state_));
}

void PlanPurchasePageModel::confirm() { startDetached(panel_api::startPurchase(*state_)); }

bool PlanPurchasePageModel::confirmInBar(double spaceBelowAppBar, double bottomInset) const {
  // The namespace qualifier is needed: a bare confirmInBar would find this member and call itself.
  return account::confirmInBar(spaceBelowAppBar, bottomInset);
}

// Gives null once the page is unmounted, so a flow that resumes late gets no navigator to put a
// dialog on.
RootNavigator* PlanPurchasePageModel::navigator() { return mounted_ ? host_.navigator() : nullptr; }
bool PlanPurchasePageModel::isCurrentRoute() const { return host_.isCurrentRoute(); }
void PlanPurchasePageModel::closePage(std::optional<bool> result) { host_.closePage(result); }
void PlanPurchasePageModel::popToFirstRoute() { host_.popToFirstRoute(); }
// Refreshes the properties that notify with changed; the window measures follow layoutChanged
// instead.
void PlanPurchasePageModel::rebuild() { emit changed(); }

}  // namespace vusk::screens::account
