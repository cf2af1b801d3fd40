#pragma once

// The service layer of the panel areas beyond sign-in and the user: each service holds the
// endpoint object of its flavour, unwraps its answer and turns the panel's records into the
// model records the rest of the client uses. Failures pass through unchanged.

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/panel_commerce.h"
#include "models/panel_support.h"
#include "models/panel_user.h"
#include "panel_api/client/account_api.h"
#include "panel_api/client/commerce_api.h"

namespace vusk::panel_api {

// The subscription address as handed to callers: the rewriter's result when it gives one, else
// the address unchanged; none counts as the empty text. The rewriter is the override below when
// set, else the process-wide subscribe URL rewrite of the custom origins (once installed).
QString rewriteSubscribeUrl(const std::optional<QString>& address);
// Replaces the process-wide rewrite (none: back to it).
void setSubscribeUrlRewriter(std::function<QString(const QString&)> rewriter);

class SubscriptionService {
 public:
  explicit SubscriptionService(std::shared_ptr<AccountApi> api) : api_(std::move(api)) {}
  QCoro::Task<panel::SubscriptionModel> fetchSubscribeInfo();
  QCoro::Task<QString> fetchSubscribeUrl();

 private:
  std::shared_ptr<AccountApi> api_;
};

class ConfigService {
 public:
  explicit ConfigService(std::shared_ptr<AccountApi> api) : api_(std::move(api)) {}
  QCoro::Task<panel::ConfigModel> fetchGuestConfig();

 private:
  std::shared_ptr<AccountApi> api_;
};

class PlanService {
 public:
  explicit PlanService(std::shared_ptr<CommerceApi> api) : api_(std::move(api)) {}
  QCoro::Task<std::vector<panel::PlanModel>> fetchPlans();
  // Any failure of the detail request falls back to the plan list (whose failure reaches the
  // caller); none when no plan has that id.
  QCoro::Task<std::optional<panel::PlanModel>> fetchPlanDetail(std::int64_t planId);

 private:
  std::shared_ptr<CommerceApi> api_;
};

class OrderService {
 public:
  explicit OrderService(std::shared_ptr<CommerceApi> api) : api_(std::move(api)) {}
  QCoro::Task<QString> createOrder(std::int64_t planId, QString period,
                                   std::optional<QString> couponCode,
                                   std::optional<double> depositAmount) {
    return api_->createOrder(planId, std::move(period), std::move(couponCode), depositAmount);
  }
  QCoro::Task<PaymentResult> checkoutOrder(QString tradeNo, Json method) {
    return api_->checkoutOrder(std::move(tradeNo), std::move(method));
  }
  QCoro::Task<bool> cancelOrder(QString tradeNo) { return api_->cancelOrder(std::move(tradeNo)); }
  QCoro::Task<std::vector<panel::OrderModel>> fetchOrders();
  QCoro::Task<panel::OrderModel> fetchOrderDetail(QString tradeNo);
  QCoro::Task<std::optional<panel::CouponModel>> checkCoupon(QString code,
                                                             std::optional<std::int64_t> planId,
                                                             std::optional<QString> period);

 private:
  std::shared_ptr<CommerceApi> api_;
};

class PaymentMethodService {
 public:
  explicit PaymentMethodService(std::shared_ptr<CommerceApi> api) : api_(std::move(api)) {}
  QCoro::Task<std::vector<panel::PaymentMethodModel>> fetchPaymentMethods();

 private:
  std::shared_ptr<CommerceApi> api_;
};

class InviteService {
 public:
  explicit InviteService(std::shared_ptr<CommerceApi> api) : api_(std::move(api)) {}
  // A plain error "Invite info is null" when the panel gave no overview.
  QCoro::Task<panel::InviteInfoModel> fetchInviteInfo();
  // The new code's text; a plain error "Generated invite code is null" when none came back.
  QCoro::Task<QString> generateInviteCode();
  QCoro::Task<std::vector<panel::CommissionDetailModel>> fetchCommissionDetails(int page);
  QCoro::Task<bool> transferCommission(std::int64_t cents) {
    return api_->transferCommission(cents);
  }
  QCoro::Task<bool> withdrawCommission(QString method, Json fields) {
    return api_->withdrawCommission(std::move(method), std::move(fields));
  }

 private:
  std::shared_ptr<CommerceApi> api_;
};

class NoticeService {
 public:
  explicit NoticeService(std::shared_ptr<CommerceApi> api) : api_(std::move(api)) {}
  QCoro::Task<std::vector<panel::NoticeModel>> fetchNotices();

 private:
  std::shared_ptr<CommerceApi> api_;
};

class TicketService {
 public:
  explicit TicketService(std::shared_ptr<CommerceApi> api) : api_(std::move(api)) {}
  QCoro::Task<std::vector<panel::TicketModel>> fetchTickets();
  // A plain error "Ticket detail is null" when the panel gave no detail.
  QCoro::Task<panel::TicketDetailModel> fetchTicketDetail(std::int64_t ticketId);
  QCoro::Task<bool> createTicket(QString subject, QString message, int level) {
    return api_->createTicket(std::move(subject), std::move(message), level);
  }
  QCoro::Task<bool> replyTicket(std::int64_t ticketId, QString message) {
    return api_->replyTicket(ticketId, std::move(message));
  }
  QCoro::Task<bool> closeSupportTicket(std::int64_t ticketId) {
    return api_->closeSupportTicket(ticketId);
  }

 private:
  std::shared_ptr<CommerceApi> api_;
};

}  // namespace vusk::panel_api
