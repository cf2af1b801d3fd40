#pragma once

// Orders, payments, coupons and the panel's public configuration. Money is kept as the panel
// sends it (whole cents); only plan prices are held in currency units.

#include <optional>
#include <string>
#include <vector>

#include "models/enums.h"
#include "models/panel_json.h"

namespace vusk::panel {

template <bool kModel>
struct OrderPlanRecord {
  std::int64_t id = 0;
  std::string name;
  std::optional<double> onetimePrice;  // as sent
  std::optional<std::string> content;
  static constexpr std::string_view kName = kModel ? "OrderPlanModel" : "OrderPlan";
  static constexpr auto fields() {
    using R = OrderPlanRecord;
    return std::tuple{field("id", &R::id, kRequired), field("name", &R::name, kRequired),
                      field("onetimePrice", "onetime_price", &R::onetimePrice),
                      field("content", &R::content)};
  }
};
using OrderPlan = OrderPlanRecord<false>;
using OrderPlanModel = OrderPlanRecord<true>;

template <bool kModel>
struct OrderRecord {
  std::optional<std::int64_t> planId;
  std::optional<std::string> tradeNo;
  std::optional<double> totalAmount;
  std::optional<std::string> period;
  std::optional<std::int64_t>
      status;  // 0 pending, 1 activating, 2 cancelled, 3 completed, 4 offset
  std::optional<std::int64_t> paymentId;
  std::optional<Timestamp> createdAt;
  std::optional<OrderPlanRecord<kModel>> orderPlan;
  OrderStatus statusMember() const { return orderStatusFromNumber(status.value_or(0)); }
  static constexpr std::string_view kName = kModel ? "OrderModel" : "Order";
  static constexpr auto fields() {
    using R = OrderRecord;
    return std::tuple{field("planId", "plan_id", &R::planId),
                      field("tradeNo", "trade_no", &R::tradeNo),
                      field("totalAmount", "total_amount", &R::totalAmount),
                      field("period", &R::period),
                      field("status", &R::status),
                      field("paymentId", "payment_id", &R::paymentId),
                      fieldWith("createdAt", "created_at", &R::createdAt, EpochTime{false}),
                      field("orderPlan", "plan", &R::orderPlan)};
  }
};
using Order = OrderRecord<false>;
using OrderModel = OrderRecord<true>;

Order orderFromJson(const Json& j);
OrderPlan orderPlanFromJson(const Json& j);
OrderPlanModel toOrderPlanModel(const OrderPlan& p);
OrderModel toOrderModel(const Order& o);

struct OrderResponse {
  std::vector<Order> data;
  std::optional<std::int64_t> total;
  static constexpr std::string_view kName = "OrderResponse";
  static constexpr auto fields() {
    return std::tuple{field("data", &OrderResponse::data, kRequired),
                      field("total", &OrderResponse::total)};
  }
};
OrderResponse orderResponseFromJson(const Json& j);

struct CreateOrderRequest {
  std::int64_t planId = 0;
  std::string period;
  std::optional<std::string> couponCode;
  static constexpr std::string_view kName = "CreateOrderRequest";
  static constexpr auto fields() {
    return std::tuple{field("planId", "plan_id", &CreateOrderRequest::planId),
                      field("period", &CreateOrderRequest::period),
                      field("couponCode", "coupon_code", &CreateOrderRequest::couponCode)};
  }
};

struct SubmitOrderRequest {
  std::string tradeNo;
  std::string method;
  static constexpr std::string_view kName = "SubmitOrderRequest";
  static constexpr auto fields() {
    return std::tuple{field("tradeNo", "trade_no", &SubmitOrderRequest::tradeNo),
                      field("method", &SubmitOrderRequest::method)};
  }
};

// What the panel answers to the payment of an order: 0 QR content, 1 address to open, 2 and -1
// paid, anything else unknown.
struct CheckoutResponse {
  std::int64_t type = 0;
  Json data;
  static constexpr std::string_view kName = "CheckoutResponse";
  static constexpr auto fields() {
    return std::tuple{field("type", &CheckoutResponse::type, kRequired),
                      field("data", &CheckoutResponse::data)};
  }
};
// v2board: the whole reply; `type` must be an integer.
CheckoutResponse checkoutResponseFromJson(const Json& reply);
// xboard: type and data from the reply's data object when it is one, else type from the reply
// and data from its data; an absent type gives 1.
CheckoutResponse checkoutResponseFromXboardReply(const Json& reply);

struct PaymentMethodInfo {
  std::string id;
  std::string name;
  double feePercent = 0;
  double feeFixed = 0;
  std::optional<std::string> icon;
  bool isAvailable = true;
  std::optional<Json> config;  // an object when set
  std::optional<std::string> description;
  std::optional<double> minAmount;
  std::optional<double> maxAmount;
  static constexpr std::string_view kName = "PaymentMethodInfo";
  static constexpr auto fields() {
    using R = PaymentMethodInfo;
    return std::tuple{field("id", &R::id),
                      field("name", &R::name),
                      field("feePercent", &R::feePercent),
                      field("feeFixed", &R::feeFixed),
                      field("icon", &R::icon),
                      field("isAvailable", &R::isAvailable),
                      field("config", &R::config),
                      field("description", &R::description),
                      field("minAmount", &R::minAmount),
                      field("maxAmount", &R::maxAmount)};
  }
};
PaymentMethodInfo paymentMethodInfoFromJson(const Json& j);

struct PaymentMethodModel {
  std::string id;
  std::string name;
  std::string paymentMethod;
  double handlingFeeFixed = 0;
  double handlingFeePercent = 0;
  std::optional<std::string> icon;
  bool isAvailable = true;
  std::optional<Json> config;
  std::optional<std::string> description;
  std::optional<double> minAmount;
  std::optional<double> maxAmount;
  static constexpr std::string_view kName = "PaymentMethodModel";
  static constexpr auto fields() {
    using R = PaymentMethodModel;
    return std::tuple{field("id", &R::id),
                      field("name", &R::name),
                      field("paymentMethod", "payment", &R::paymentMethod),
                      field("handlingFeeFixed", "handling_fee_fixed", &R::handlingFeeFixed),
                      field("handlingFeePercent", "handling_fee_percent", &R::handlingFeePercent),
                      field("icon", &R::icon),
                      field("isAvailable", "is_available", &R::isAvailable),
                      field("config", &R::config),
                      field("description", &R::description),
                      field("minAmount", "min_amount", &R::minAmount),
                      field("maxAmount", "max_amount", &R::maxAmount)};
  }
};
PaymentMethodModel toPaymentMethodModel(const PaymentMethodInfo& p, Flavour flavour);
std::vector<PaymentMethodInfo> paymentMethodListFromJson(const Json& data);

// The outcome of a checkout: three variants, each its own type.
struct PaymentSuccess {
  std::optional<std::string> transactionId;
  std::optional<std::string> message;
  std::optional<Json> extra;
  static constexpr std::string_view kName = "PaymentResultModel.success";
  static constexpr std::string_view kRuntimeType = "success";
  static constexpr auto fields() {
    return std::tuple{field("transactionId", &PaymentSuccess::transactionId),
                      field("message", &PaymentSuccess::message),
                      field("extra", &PaymentSuccess::extra)};
  }
};
struct PaymentRedirect {
  std::string url;
  std::string method;  // "qrcode" or "url"
  std::optional<Json> headers;
  static constexpr std::string_view kName = "PaymentResultModel.redirect";
  static constexpr std::string_view kRuntimeType = "redirect";
  static constexpr auto fields() {
    return std::tuple{field("url", &PaymentRedirect::url, kMaskUrl),
                      field("method", &PaymentRedirect::method),
                      field("headers", &PaymentRedirect::headers)};
  }
};
struct PaymentFailed {
  std::string message;
  std::optional<std::string> errorCode;
  std::optional<Json> extra;
  static constexpr std::string_view kName = "PaymentResultModel.failed";
  static constexpr std::string_view kRuntimeType = "failed";
  static constexpr auto fields() {
    return std::tuple{field("message", &PaymentFailed::message),
                      field("errorCode", &PaymentFailed::errorCode),
                      field("extra", &PaymentFailed::extra)};
  }
};
// The JSON form with "runtimeType" last.
template <class Variant>
Json paymentResultToJson(const Variant& v) {
  Json j = toJson(v);
  j["runtimeType"] = std::string(Variant::kRuntimeType);
  return j;
}

template <bool kModel>
struct CouponRecord {
  std::optional<std::int64_t> id;
  std::optional<std::string> name;
  std::optional<std::string> code;
  std::optional<std::int64_t> type;  // 1 fixed amount in cents, 2 percentage
  std::optional<std::int64_t> value;
  std::optional<std::int64_t> limitUse;
  std::optional<std::int64_t> limitUseWithUser;
  std::optional<std::vector<std::string>> limitPlanIds;
  Json limitPeriod;
  std::optional<Timestamp> startedAt;
  std::optional<Timestamp> endedAt;
  bool show = false;
  std::optional<Timestamp> createdAt;
  std::optional<Timestamp> updatedAt;
  static constexpr std::string_view kName = kModel ? "CouponModel" : "CouponData";
  static constexpr auto fields() {
    using R = CouponRecord;
    return std::tuple{field("id", &R::id),
                      field("name", &R::name),
                      field("code", &R::code),
                      field("type", &R::type),
                      field("value", &R::value),
                      field("limitUse", "limit_use", &R::limitUse),
                      field("limitUseWithUser", "limit_use_with_user", &R::limitUseWithUser),
                      field("limitPlanIds", "limit_plan_ids", &R::limitPlanIds),
                      field("limitPeriod", &R::limitPeriod),
                      fieldWith("startedAt", "started_at", &R::startedAt, EpochTime{false}),
                      fieldWith("endedAt", "ended_at", &R::endedAt, EpochTime{false}),
                      fieldWith("show", "show", &R::show, PanelFlag{false}),
                      fieldWith("createdAt", "created_at", &R::createdAt, EpochTime{false}),
                      fieldWith("updatedAt", "updated_at", &R::updatedAt, EpochTime{false})};
  }
};
using CouponData = CouponRecord<false>;
using CouponModel = CouponRecord<true>;

// A new, normalised copy of the coupon object (the panel's object is not changed).
Json normalizeCouponJson(const Json& coupon);
// Reads the object after normalising it.
CouponData couponDataFromJson(const Json& j);
CouponModel toCouponModel(const CouponData& c);

// The panel's public configuration.
template <bool kModel>
struct ConfigDataRecord {
  std::optional<std::string> tosUrl;
  bool isEmailVerify = false;
  bool isInviteForce = false;
  std::vector<std::string> emailWhitelistSuffix;
  bool isCaptcha = false;
  std::string captchaType;
  std::optional<std::string> recaptchaSiteKey;
  std::optional<std::string> recaptchaV3SiteKey;
  double recaptchaV3ScoreThreshold = 0.5;
  std::optional<std::string> turnstileSiteKey;
  std::string appDescription;
  std::string appUrl;
  std::optional<std::string> logo;
  bool isRecaptcha = false;
  static constexpr std::string_view kName = kModel ? "ConfigModel" : "ConfigData";
  static constexpr auto fields() {
    using R = ConfigDataRecord;
    return std::tuple{field("tosUrl", "tos_url", &R::tosUrl),
                      fieldWith("isEmailVerify", "is_email_verify", &R::isEmailVerify, PanelBool{}),
                      fieldWith("isInviteForce", "is_invite_force", &R::isInviteForce, PanelBool{}),
                      fieldWith("emailWhitelistSuffix", "email_whitelist_suffix",
                                &R::emailWhitelistSuffix, EmailWhitelist{}),
                      fieldWith("isCaptcha", "is_captcha", &R::isCaptcha, PanelBool{}),
                      field("captchaType", "captcha_type", &R::captchaType),
                      field("recaptchaSiteKey", "recaptcha_site_key", &R::recaptchaSiteKey),
                      field("recaptchaV3SiteKey", "recaptcha_v3_site_key", &R::recaptchaV3SiteKey),
                      field("recaptchaV3ScoreThreshold", "recaptcha_v3_score_threshold",
                            &R::recaptchaV3ScoreThreshold),
                      field("turnstileSiteKey", "turnstile_site_key", &R::turnstileSiteKey),
                      field("appDescription", "app_description", &R::appDescription),
                      field("appUrl", "app_url", &R::appUrl),
                      field("logo", &R::logo),
                      fieldWith("isRecaptcha", "is_recaptcha", &R::isRecaptcha, PanelBool{})};
  }
};
using ConfigData = ConfigDataRecord<false>;
using ConfigModel = ConfigDataRecord<true>;
ConfigData configDataFromJson(const Json& j);
ConfigModel toConfigModel(const ConfigData& c);

}  // namespace vusk::panel
