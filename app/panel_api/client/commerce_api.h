#pragma once

// The commerce and support endpoints of both panel flavours: plans, orders and their checkout,
// the payment result rule, coupons, payment methods, invites and commission, notices and
// tickets. Each reads the answer into the panel's records where the flavours differ; the common
// failure rule of the account endpoints applies.

#include <QString>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "models/panel_commerce.h"
#include "models/panel_json.h"
#include "models/panel_support.h"
#include "models/panel_user.h"
#include "panel_api/client/panel_request.h"

namespace vusk::panel_api {

struct PaymentResult {
  enum class Form { success, redirect, failed };
  Form form = Form::failed;
  QString url;      // redirect
  QString method;   // redirect: "qrcode" or "url"
  QString message;  // success and failed
  bool operator==(const PaymentResult&) const = default;
  QString runtimeType() const;
};

// The payment rule shared by both flavours (0 QR code, 1 address, 2 / -1 already paid).
PaymentResult toPaymentResult(const panel::CheckoutResponse& answer);
// A typed amount in currency units ("12.345", "+3", ".5") to whole cents, computed on the
// decimal digits themselves so that a half cent always rounds away from zero ("12.345" gives
// 1235, "1.005" gives 101: a double's product may fall just below the half). None for anything
// but a plain decimal number (no exponent, no separators) or for more than 13 whole digits.
std::optional<std::int64_t> commissionCents(const QString& decimalText);

class CommerceApi : public std::enable_shared_from_this<CommerceApi> {
 public:
  CommerceApi(panel::Flavour flavour, std::shared_ptr<HttpService> http, Clock& clock);
  bool isV2board() const { return flavour_ == panel::Flavour::v2board; }

  // The trade number; a plain error "Order creation failed: no data returned" when none.
  QCoro::Task<QString> createOrder(std::int64_t planId, QString period,
                                   std::optional<QString> couponCode,
                                   std::optional<double> depositAmount);
  QCoro::Task<panel::CheckoutResponse> checkout(QString tradeNo, Json method);
  QCoro::Task<PaymentResult> checkoutOrder(QString tradeNo, Json method);
  QCoro::Task<bool> cancelOrder(QString tradeNo);
  QCoro::Task<std::vector<panel::Plan>> fetchPlans();
  // The plan of the detail request: an object, or the first of a non-empty list; else none.
  QCoro::Task<std::optional<panel::Plan>> fetchPlanDetail(std::int64_t planId);
  QCoro::Task<panel::OrderResponse> fetchOrders();
  QCoro::Task<panel::Order> fetchOrderDetail(QString tradeNo);
  // None when the answer carries no coupon.
  QCoro::Task<std::optional<panel::CouponData>> checkCoupon(QString code,
                                                            std::optional<std::int64_t> planId,
                                                            std::optional<QString> period);
  QCoro::Task<std::vector<panel::PaymentMethodInfo>> fetchPaymentMethods();
  // None when the panel gave no overview.
  QCoro::Task<std::optional<panel::InviteInfoModel>> fetchInviteInfo();
  // Creates a code (never resent by the transport), then reads the first code of the overview.
  QCoro::Task<std::optional<panel::InviteCodeModel>> generateInviteCode();
  QCoro::Task<std::vector<panel::CommissionDetail>> fetchCommissionDetails(int page);
  QCoro::Task<std::vector<panel::Notice>> fetchNotices();
  QCoro::Task<std::vector<panel::Ticket>> fetchTickets();
  // None when the answer carries no detail.
  QCoro::Task<std::optional<panel::TicketDetail>> fetchTicketDetail(std::int64_t ticketId);
  // Sends whole cents; an InputError without a request for a count below 1.
  QCoro::Task<bool> transferCommission(std::int64_t cents);
  QCoro::Task<bool> withdrawCommission(QString method, Json fields);
  QCoro::Task<bool> createTicket(QString subject, QString message, int level);
  QCoro::Task<bool> replyTicket(std::int64_t ticketId, QString message);
  QCoro::Task<bool> closeSupportTicket(std::int64_t ticketId);

  QString failurePrefix(const char* operation) const;

 private:
  // Held by each running operation: the object itself when shared, else its HTTP service.
  std::shared_ptr<const void> keepAlive() const {
    if (auto me = weak_from_this().lock()) return me;
    return http_;
  }
  QCoro::Task<std::optional<panel::InviteInfoModel>> readInviteOverview();

  panel::Flavour flavour_;
  std::shared_ptr<HttpService> http_;
  Clock& clock_;
};

}  // namespace vusk::panel_api
