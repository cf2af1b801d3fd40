#pragma once

// The commerce and support endpoints of both panel flavours: orders and their checkout, the
// payment result rule, commission transfer and withdrawal, commission pages and tickets. The
// answers are handed on as the panel's JSON records (lists or objects), read where the flavours
// differ; the common failure rule of the account endpoints applies.

#include <QString>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "models/panel_json.h"
#include "panel_api/client/panel_request.h"

namespace vusk::panel_api {

struct CheckoutAnswer {
  std::int64_t type = 1;
  Json data;
};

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
PaymentResult toPaymentResult(const CheckoutAnswer& answer);
// Currency units to cents, halves away from zero (1.005 gives 100: the product is just below).
std::int64_t commissionCents(double amount);

class CommerceApi {
 public:
  CommerceApi(panel::Flavour flavour, std::shared_ptr<HttpService> http, Clock& clock);
  bool isV2board() const { return flavour_ == panel::Flavour::v2board; }

  // The trade number; a plain error "Order creation failed: no data returned" when none.
  QCoro::Task<QString> createOrder(std::int64_t planId, QString period,
                                   std::optional<QString> couponCode,
                                   std::optional<double> depositAmount);
  QCoro::Task<CheckoutAnswer> checkout(QString tradeNo, Json method);
  QCoro::Task<PaymentResult> checkoutOrder(QString tradeNo, Json method);
  QCoro::Task<bool> cancelOrder(QString tradeNo);
  QCoro::Task<Json> fetchPlans();                      // list of the panel's plan records
  QCoro::Task<Json> fetchCommissionDetails(int page);  // list of commission records
  QCoro::Task<bool> transferCommission(double amount);
  QCoro::Task<bool> withdrawCommission(QString method, Json fields);
  QCoro::Task<bool> createTicket(QString subject, QString message, int level);
  QCoro::Task<bool> replyTicket(std::int64_t ticketId, QString message);
  QCoro::Task<bool> closeSupportTicket(std::int64_t ticketId);

  QString failurePrefix(const char* operation) const;

 private:
  panel::Flavour flavour_;
  std::shared_ptr<HttpService> http_;
  Clock& clock_;
};

}  // namespace vusk::panel_api
