#include "panel_api/client/panel_service_layer.h"

#include "panel/panel_errors.h"
#include "subscription/subscription_origins.h"

namespace vusk::panel_api {

namespace {

std::function<QString(const QString&)>& rewriterSlot() {
  static std::function<QString(const QString&)> slot;
  return slot;
}

template <class M, class R, class F>
std::vector<M> convertAll(const std::vector<R>& records, F convert) {
  std::vector<M> out;
  out.reserve(records.size());
  for (const R& r : records) out.push_back(convert(r));
  return out;
}

}  // namespace

void setSubscribeUrlRewriter(std::function<QString(const QString&)> rewriter) {
  rewriterSlot() = std::move(rewriter);
}

QString rewriteSubscribeUrl(const std::optional<QString>& address) {
  const QString url = address.value_or(QString());
  // The override when one is set, else the process-wide rewrite the custom origins installed.
  std::function<QString(const QString&)> rewriter = rewriterSlot();
  if (!rewriter && subscribeUrlRewriteHook()) rewriter = *subscribeUrlRewriteHook();
  if (url.isEmpty() || !rewriter) return url;
  try {
    const QString rewritten = rewriter(url);
    return rewritten.isEmpty() ? url : rewritten;
  } catch (const std::exception&) {
    return url;  // a failing rewriter keeps the panel's address
  }
}

QCoro::Task<panel::SubscriptionModel> SubscriptionService::fetchSubscribeInfo() {
  const auto api = api_;  // kept while this runs, even if the service is released
  const panel::SubscriptionInfo info = co_await api->fetchSubscribeInfo();
  co_return panel::toSubscriptionModel(info, [](const std::string& url) {
    return rewriteSubscribeUrl(QString::fromStdString(url)).toStdString();
  });
}

QCoro::Task<QString> SubscriptionService::fetchSubscribeUrl() {
  const auto api = api_;  // kept while this runs, even if the service is released
  const panel::SubscriptionInfo info = co_await api->fetchSubscribeInfo();
  std::optional<QString> url;
  if (info.subscribeUrl) url = QString::fromStdString(*info.subscribeUrl);
  co_return rewriteSubscribeUrl(url);
}

QCoro::Task<panel::ConfigModel> ConfigService::fetchGuestConfig() {
  const auto api = api_;  // kept while this runs, even if the service is released
  const panel::ConfigData data = co_await api->fetchGuestConfig();
  co_return panel::toConfigModel(data);
}

QCoro::Task<std::vector<panel::PlanModel>> PlanService::fetchPlans() {
  const auto api = api_;  // kept while this runs, even if the service is released
  const std::vector<panel::Plan> plans = co_await api->fetchPlans();
  const panel::Flavour flavour =
      api->isV2board() ? panel::Flavour::v2board : panel::Flavour::xboard;
  co_return convertAll<panel::PlanModel>(
      plans, [flavour](const panel::Plan& p) { return panel::toPlanModel(p, flavour); });
}

QCoro::Task<std::optional<panel::PlanModel>> PlanService::fetchPlanDetail(std::int64_t planId) {
  const auto api = api_;  // kept while this runs, even if the service is released
  const panel::Flavour flavour =
      api->isV2board() ? panel::Flavour::v2board : panel::Flavour::xboard;
  std::optional<panel::Plan> found;
  try {
    found = co_await api->fetchPlanDetail(planId);
  } catch (const std::exception&) {
    found.reset();  // hidden behind the list fallback below
  }
  if (found) co_return panel::toPlanModel(*found, flavour);
  const std::vector<panel::Plan> all = co_await api->fetchPlans();
  for (const panel::Plan& p : all)
    if (p.id == planId) co_return panel::toPlanModel(p, flavour);
  co_return std::nullopt;
}

QCoro::Task<std::vector<panel::OrderModel>> OrderService::fetchOrders() {
  const auto api = api_;  // kept while this runs, even if the service is released
  const panel::OrderResponse r = co_await api->fetchOrders();
  co_return convertAll<panel::OrderModel>(r.data, panel::toOrderModel);
}

QCoro::Task<panel::OrderModel> OrderService::fetchOrderDetail(QString tradeNo) {
  const auto api = api_;  // kept while this runs, even if the service is released
  const panel::Order order = co_await api->fetchOrderDetail(std::move(tradeNo));
  co_return panel::toOrderModel(order);
}

QCoro::Task<std::optional<panel::CouponModel>> OrderService::checkCoupon(
    QString code, std::optional<std::int64_t> planId, std::optional<QString> period) {
  const auto api = api_;  // kept while this runs, even if the service is released
  const std::optional<panel::CouponData> c =
      co_await api->checkCoupon(std::move(code), planId, std::move(period));
  if (!c) co_return std::nullopt;
  co_return panel::toCouponModel(*c);
}

QCoro::Task<std::vector<panel::PaymentMethodModel>> PaymentMethodService::fetchPaymentMethods() {
  const auto api = api_;  // kept while this runs, even if the service is released
  const std::vector<panel::PaymentMethodInfo> methods = co_await api->fetchPaymentMethods();
  const panel::Flavour flavour =
      api->isV2board() ? panel::Flavour::v2board : panel::Flavour::xboard;
  co_return convertAll<panel::PaymentMethodModel>(methods,
                                                  [flavour](const panel::PaymentMethodInfo& m) {
                                                    return panel::toPaymentMethodModel(m, flavour);
                                                  });
}

QCoro::Task<panel::InviteInfoModel> InviteService::fetchInviteInfo() {
  const auto api = api_;  // kept while this runs, even if the service is released
  const std::optional<panel::InviteInfoModel> info = co_await api->fetchInviteInfo();
  if (!info) throw board::PlainError(QStringLiteral("Invite info is null"));
  co_return panel::InviteInfoModel(*info);
}

QCoro::Task<QString> InviteService::generateInviteCode() {
  const auto api = api_;  // kept while this runs, even if the service is released
  const std::optional<panel::InviteCodeModel> code = co_await api->generateInviteCode();
  if (!code) throw board::PlainError(QStringLiteral("Generated invite code is null"));
  co_return QString::fromStdString(code->code);
}

QCoro::Task<std::vector<panel::CommissionDetailModel>> InviteService::fetchCommissionDetails(
    int page) {
  const auto api = api_;  // kept while this runs, even if the service is released
  const std::vector<panel::CommissionDetail> records = co_await api->fetchCommissionDetails(page);
  co_return convertAll<panel::CommissionDetailModel>(records, panel::toCommissionDetailModel);
}

QCoro::Task<std::vector<panel::NoticeModel>> NoticeService::fetchNotices() {
  const auto api = api_;  // kept while this runs, even if the service is released
  const std::vector<panel::Notice> notices = co_await api->fetchNotices();
  co_return convertAll<panel::NoticeModel>(notices, panel::toNoticeModel);
}

QCoro::Task<std::vector<panel::TicketModel>> TicketService::fetchTickets() {
  const auto api = api_;  // kept while this runs, even if the service is released
  const std::vector<panel::Ticket> tickets = co_await api->fetchTickets();
  co_return convertAll<panel::TicketModel>(tickets, panel::toTicketModel);
}

QCoro::Task<panel::TicketDetailModel> TicketService::fetchTicketDetail(std::int64_t ticketId) {
  const auto api = api_;  // kept while this runs, even if the service is released
  const std::optional<panel::TicketDetail> detail = co_await api->fetchTicketDetail(ticketId);
  if (!detail) throw board::PlainError(QStringLiteral("Ticket detail is null"));
  co_return panel::toTicketDetailModel(*detail);
}

}  // namespace vusk::panel_api
