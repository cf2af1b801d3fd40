#pragma once

// The state the paying screens keep and the flows drive: the plan purchase page (plan, period,
// coupon, wallet figures, the purchase in flight and its QR sheet) and the top-up page (amount
// text and busy flag), with the page's own handlers of the payment-waiting overlay. The views
// bind to these objects; what the states ask of their view (is it still shown, its navigator,
// closing and popping) is the small interface below, so every flow runs without a screen.

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/state/state_container.h"
#include "foundation/toasts.h"
#include "models/domain_entities.h"
#include "panel_api/commerce/payment_state.h"

namespace vusk::panel_api {

// A place in the screens from which the payment flows open dialogs.
class PaymentContext {
 public:
  virtual ~PaymentContext() = default;
  // Still part of the shown screens.
  virtual bool isMounted() const = 0;
  // The navigator its dialogs go on (the root navigator for a page); none: nowhere to show.
  virtual RootNavigator* navigator() = 0;
};

// A paying page as its state uses it.
class CommercePageView : public PaymentContext {
 public:
  // The page's own route is the top-most route (no dialog above it).
  virtual bool isCurrentRoute() const = 0;
  // Pops the page with its result.
  virtual void closePage(std::optional<bool> result) = 0;
  // Pops routes until the navigator's first route is on top; may fail.
  virtual void popToFirstRoute() = 0;
  // The page builds itself again from its state.
  virtual void rebuild() = 0;
};

// The QR payment sheet while it is open: the dialog of kind "qrPayment" shows `data` as a QR
// code with the properties "title", "hint", "copyLabel", "closeLabel" and "sheet" (this object);
// it closes itself when the sheet asks (closeRequested) and calls copyLink for its copy button.
class PaymentSheet : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString data READ data CONSTANT)
 public:
  PaymentSheet(QString data, ClipboardWriter& clipboard)
      : data_(std::move(data)), clipboard_(&clipboard) {}
  QString data() const { return data_; }
  bool isOpen() const { return open_; }
  // Copies the payment data and shows the success toast `copiedToClipboard`; the sheet stays.
  Q_INVOKABLE void copyLink();
  // Closes the sheet (nothing when it is closed already).
  Q_INVOKABLE void close();
  // The dialog has gone, however it went.
  void markClosed() { open_ = false; }

 signals:
  void closeRequested();

 private:
  QString data_;
  ClipboardWriter* clipboard_;
  bool open_ = true;
};

inline const QString kQrPaymentDialogKind = QStringLiteral("qrPayment");
DialogContent qrPaymentDialogContent(PaymentSheet& sheet);

class PlanPurchasePageState : public QObject {
  Q_OBJECT
 public:
  // Reads the payment notifier once, so that the methods start loading. `view` outlives the
  // state.
  PlanPurchasePageState(state::Container& container, CommercePageView& view, DomainPlan plan,
                        std::optional<QString> initialPeriod = std::nullopt,
                        QObject* parent = nullptr);
  ~PlanPurchasePageState() override;

  state::Container& container() const { return *container_; }
  CommercePageView& view() const { return view_; }
  bool isMounted() const { return view_.isMounted(); }
  // The view rebuilds and `changed` is emitted.
  void refresh();

  // After the first frame: selects the initial period when the plan offers it, else the first
  // one the plan has a price for.
  void selectInitialPeriod();
  // The chosen period's price; 0 without a period or a price for it.
  double selectedPeriodPrice() const;

  // Coupon: counter + 1; while mounted the check, the verdict and the accepted coupon go.
  void clearCoupon();
  // Verdict false with `xboardInvalidOrExpiredCoupon`; the accepted coupon goes.
  void showCouponInvalid();
  // Verdict false with the given error text; the accepted coupon goes.
  void showCouponError(const QString& error);
  // An accepted coupon: type 1 a fixed amount in cents, type 2 a percentage of the price; the
  // discount is capped at the price and the amount due is price - discount (never below 0).
  void applyCouponResult(const QString& code, const panel::CouponModel& coupon);

  // The overlay's close action: pops the page when it is mounted and on top.
  void onPurchaseOverlayClosed();
  // The overlay's success action: closes the QR sheet, the success toast and, 500 ms later and
  // still mounted, back to the first route.
  void onPurchasePaymentSuccess();
  // Shows the payment-waiting overlay for this page.
  void showPaymentWaitingForOrder(std::optional<QString> tradeNo);
  // Shows the QR sheet for the text over the overlay (not awaited).
  void showPurchaseQrSheet(const QString& text);
  // Closes the QR sheet when open.
  void closeQrSheet();

  // --- the page's fields ---
  DomainPlan plan;
  std::optional<QString> initialPeriod;
  bool purchaseInFlight = false;
  std::optional<QString> selectedPeriod;
  QString couponText;
  bool checkingCoupon = false;
  int couponCheckGeneration = 0;
  std::optional<bool> couponVerified;
  std::optional<QString> couponError;
  std::optional<QString> verifiedCouponCode;
  std::optional<std::int64_t> couponType;
  std::optional<std::int64_t> couponValue;
  std::optional<double> couponDiscount;
  std::optional<double> amountAfterCoupon;
  std::optional<double> balance;             // currency units
  std::optional<double> vipDiscountPercent;  // percent
  std::optional<std::int64_t> userPlanId;
  QPointer<PaymentSheet> openQrSheet;

 signals:
  void changed();

 private:
  void clearAcceptedCoupon();

  QPointer<state::Container> container_;
  CommercePageView& view_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class TopUpPageState : public QObject {
  Q_OBJECT
 public:
  TopUpPageState(state::Container& container, CommercePageView& view, QObject* parent = nullptr);
  ~TopUpPageState() override;

  state::Container& container() const { return *container_; }
  CommercePageView& view() const { return view_; }
  bool isMounted() const { return view_.isMounted(); }
  void refresh();
  void setBusy(bool busy);

  // The amount the field holds, in cents (topUpAmountCents).
  std::optional<std::int64_t> amountCents() const;

  // The overlay's close action: pops the page when it is mounted and on top.
  void onTopUpOverlayClosed();
  // The overlay's success action: closes the open payment dialog, refreshes the user details,
  // and while mounted the success toast and the page closes with true.
  void onTopUpSuccess();
  // Shows the overlay with the page's two actions.
  void showPaymentWaiting(std::optional<QString> tradeNo);

  QString amountText;
  bool busy = false;

 signals:
  void changed();

 private:
  QPointer<state::Container> container_;
  CommercePageView& view_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The question about recent unpaid orders from a page that is about to order: the overlay is
// hidden while it asks (false at once when the page is gone); on "cancel and reorder", while
// the page is still there, `showWaitingAgain` brings the overlay back and it moves to the order
// step. The answer.
QCoro::Task<bool> askAboutRecentOrders(state::Container& container, CommercePageView& view,
                                       std::vector<DomainOrder> recent,
                                       std::function<bool()> showWaitingAgain);

}  // namespace vusk::panel_api
