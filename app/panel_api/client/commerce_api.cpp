#include "panel_api/client/commerce_api.h"

#include <cmath>
#include <map>
#include <string_view>

#include "panel/panel_errors.h"
#include "panel_api/client/account_api.h"

namespace vusk::panel_api {

namespace {

struct Prefixes {
  const char* v2board;
  const char* xboard;
};

const std::map<std::string_view, Prefixes>& prefixTable() {
  static const std::map<std::string_view, Prefixes> table{
      {"fetchPlans", {"V2Board 获取套餐列表失败: ", "获取套餐列表失败: "}},
      {"createOrder", {"V2Board 创建订单失败: ", "创建订单失败: "}},
      {"checkoutOrder", {"V2Board 提交支付失败: ", "提交支付失败: "}},
      {"cancelOrder", {"V2Board 取消订单失败: ", "取消订单失败: "}},
      {"fetchCommissionDetails",
       {"V2Board 获取佣金详情失败: ", "Fetch commission details failed: "}},
      {"transferCommission",
       {"V2Board transfer commission failed: ", "Transfer commission failed: "}},
      {"withdrawCommission", {"V2Board 提现失败: ", "Withdraw commission failed: "}},
      {"createTicket", {"V2Board 创建工单失败: ", "创建工单时发生错误: "}},
      {"replyTicket", {"V2Board 回复工单失败: ", "回复工单失败: "}},
      {"closeSupportTicket", {"V2Board 关闭工单失败: ", "关闭工单时发生错误: "}},
  };
  return table;
}

std::int64_t requireInteger(const Json& v, const char* what) {
  if (!v.is_number_integer())
    throw board::DocumentTypeError(QStringLiteral("'") + QLatin1String(what) +
                                   QStringLiteral("' is not an int"));
  return v.get<std::int64_t>();
}

// "data" as a list; absent or null: empty; anything else a type error.
Json listData(const Json& answer) {
  const auto d = answer.find("data");
  if (d == answer.end() || d->is_null()) return Json::array();
  if (!d->is_array()) throw board::DocumentTypeError(QStringLiteral("'data' is not a List"));
  return *d;
}

}  // namespace

QString PaymentResult::runtimeType() const {
  switch (form) {
    case Form::success:
      return QStringLiteral("success");
    case Form::redirect:
      return QStringLiteral("redirect");
    case Form::failed:
      break;
  }
  return QStringLiteral("failed");
}

PaymentResult toPaymentResult(const CheckoutAnswer& answer) {
  const bool text = answer.data.is_string() && !answer.data.get<std::string>().empty();
  const QString data = text ? QString::fromStdString(answer.data.get<std::string>()) : QString();
  using F = PaymentResult::Form;
  switch (answer.type) {
    case 0:
      if (text) return {.form = F::redirect, .url = data, .method = QStringLiteral("qrcode")};
      return {.form = F::failed, .message = QStringLiteral("Invalid payment QR data")};
    case 1:
      if (text) return {.form = F::redirect, .url = data, .method = QStringLiteral("url")};
      return {.form = F::failed, .message = QStringLiteral("Invalid payment redirect data")};
    case 2:
    case -1:
      return {.form = F::success, .message = QStringLiteral("Payment successful")};
    default:
      return {.form = F::failed,
              .message =
                  QStringLiteral("Unknown payment result type: ") + QString::number(answer.type)};
  }
}

std::int64_t commissionCents(double amount) {
  const double cents = amount * 100.0;
  if (!std::isfinite(cents) || std::fabs(cents) > 9.0e15)
    throw InputError(QStringLiteral("Invalid transfer amount"));
  return static_cast<std::int64_t>(std::llround(cents));
}

CommerceApi::CommerceApi(panel::Flavour flavour, std::shared_ptr<HttpService> http, Clock& clock)
    : flavour_(flavour), http_(std::move(http)), clock_(clock) {}

QString CommerceApi::failurePrefix(const char* operation) const {
  const auto it = prefixTable().find(operation);
  if (it == prefixTable().end()) return {};
  return QString::fromUtf8(isV2board() ? it->second.v2board : it->second.xboard);
}

QCoro::Task<QString> CommerceApi::createOrder(std::int64_t planId, QString period,
                                              std::optional<QString> couponCode,
                                              std::optional<double> depositAmount) {
  auto self = http_;
  std::optional<QString> tradeNo;
  try {
    Json body{{"plan_id", planId}, {"period", period.toStdString()}};
    if (isV2board()) {
      if (couponCode && !couponCode->isEmpty()) body["coupon_code"] = couponCode->toStdString();
    } else {
      body["coupon_code"] = couponCode ? Json(couponCode->toStdString()) : Json();
    }
    if (depositAmount) body["deposit_amount"] = *depositAmount;
    const Json answer =
        co_await postJson(*http_, clock_, QStringLiteral("/user/order/save"), std::move(body));
    const auto d = answer.find("data");
    if (d != answer.end() && !d->is_null()) {
      if (d->is_string()) {
        tradeNo = QString::fromStdString(d->get<std::string>());
      } else if (isV2board()) {
        throw board::DocumentTypeError(QStringLiteral("'data' is not a String"));
      } else {
        tradeNo = QString::fromStdString(d->dump());
      }
    }
  } catch (...) {
    rethrowWithPrefix(failurePrefix("createOrder"));
  }
  if (!tradeNo || tradeNo->isEmpty())
    throw board::PlainError(QStringLiteral("Order creation failed: no data returned"));
  co_return QString(*tradeNo);
}

QCoro::Task<CheckoutAnswer> CommerceApi::checkout(QString tradeNo, Json method) {
  auto self = http_;
  try {
    Json body{{"trade_no", tradeNo.toStdString()}, {"method", method}};
    const Json answer =
        co_await postJson(*http_, clock_, QStringLiteral("/user/order/checkout"), std::move(body));
    CheckoutAnswer a;
    const Json data = answer.value("data", Json());
    if (isV2board()) {
      a.type = requireInteger(answer.value("type", Json()), "type");
      a.data = data;
    } else if (data.is_object()) {
      a.type = data.contains("type") ? requireInteger(data.at("type"), "type") : 1;
      a.data = data.value("data", Json());
    } else {
      a.type = answer.contains("type") ? requireInteger(answer.at("type"), "type") : 1;
      a.data = data;
    }
    co_return a;
  } catch (...) {
    rethrowWithPrefix(failurePrefix("checkoutOrder"));
  }
}

QCoro::Task<PaymentResult> CommerceApi::checkoutOrder(QString tradeNo, Json method) {
  const CheckoutAnswer a = co_await checkout(std::move(tradeNo), std::move(method));
  co_return toPaymentResult(a);
}

QCoro::Task<bool> CommerceApi::cancelOrder(QString tradeNo) {
  auto self = http_;
  try {
    Json body{{"trade_no", tradeNo.toStdString()}};
    const Json answer =
        co_await postJson(*http_, clock_, QStringLiteral("/user/order/cancel"), std::move(body));
    if (!isV2board()) co_return true;
    const auto d = answer.find("data");
    co_return !(d != answer.end() && d->is_boolean() && !d->get<bool>());
  } catch (...) {
    rethrowWithPrefix(failurePrefix("cancelOrder"));
  }
}

QCoro::Task<Json> CommerceApi::fetchPlans() {
  auto self = http_;
  try {
    const Json answer = co_await getJson(*http_, clock_, QStringLiteral("/user/plan/fetch"));
    co_return listData(answer);
  } catch (...) {
    rethrowWithPrefix(failurePrefix("fetchPlans"));
  }
}

QCoro::Task<Json> CommerceApi::fetchCommissionDetails(int page) {
  auto self = http_;
  try {
    QString path = QStringLiteral("/user/invite/details?current=") + QString::number(page) +
                   QStringLiteral("&page_size=10");
    if (!isV2board())
      path += QStringLiteral("&t=") + QString::number(clock_.now().toMSecsSinceEpoch());
    const Json answer = co_await getJson(*http_, clock_, path);
    if (isV2board()) co_return listData(answer);
    const Json d = answer.value("data", Json());
    if (d.is_array()) co_return d;
    if (d.is_object() && d.value("data", Json()).is_array()) co_return d.at("data");
    co_return Json::array();
  } catch (...) {
    rethrowWithPrefix(failurePrefix("fetchCommissionDetails"));
  }
}

QCoro::Task<bool> CommerceApi::transferCommission(double amount) {
  auto self = http_;
  try {
    Json body{{"transfer_amount", commissionCents(amount)}};
    co_await postJson(*http_, clock_, QStringLiteral("/user/transfer"), std::move(body));
    co_return true;
  } catch (...) {
    rethrowWithPrefix(failurePrefix("transferCommission"));
  }
}

QCoro::Task<bool> CommerceApi::withdrawCommission(QString method, Json fields) {
  auto self = http_;
  try {
    std::string account;
    for (const char* key : {"withdraw_account", "account"}) {
      if (fields.is_object() && fields.contains(key) && !fields.at(key).is_null()) {
        const Json& v = fields.at(key);
        account = v.is_string() ? v.get<std::string>() : v.dump();
        break;
      }
    }
    Json body{{"withdraw_method", method.toStdString()}, {"withdraw_account", account}};
    co_await postJson(*http_, clock_, QStringLiteral("/user/ticket/withdraw"), std::move(body));
    co_return true;
  } catch (...) {
    rethrowWithPrefix(failurePrefix("withdrawCommission"));
  }
}

QCoro::Task<bool> CommerceApi::createTicket(QString subject, QString message, int level) {
  auto self = http_;
  try {
    Json body{
        {"subject", subject.toStdString()}, {"level", level}, {"message", message.toStdString()}};
    co_await postJson(*http_, clock_, QStringLiteral("/user/ticket/save"), std::move(body));
    co_return true;
  } catch (...) {
    rethrowWithPrefix(failurePrefix("createTicket"));
  }
}

QCoro::Task<bool> CommerceApi::replyTicket(std::int64_t ticketId, QString message) {
  auto self = http_;
  try {
    Json body{{"id", ticketId}, {"message", message.toStdString()}};
    co_await postJson(*http_, clock_, QStringLiteral("/user/ticket/reply"), std::move(body));
    co_return true;
  } catch (...) {
    rethrowWithPrefix(failurePrefix("replyTicket"));
  }
}

QCoro::Task<bool> CommerceApi::closeSupportTicket(std::int64_t ticketId) {
  auto self = http_;
  try {
    Json body{{"id", isV2board() ? Json(ticketId) : Json(std::to_string(ticketId))}};
    co_await postJson(*http_, clock_, QStringLiteral("/user/ticket/close"), std::move(body));
    co_return true;
  } catch (...) {
    rethrowWithPrefix(failurePrefix("closeSupportTicket"));
  }
}

}  // namespace vusk::panel_api
