#include "models/panel_commerce.h"

#include <QString>

#include <cmath>

namespace vusk::panel {

OrderModel toOrderModel(const Order& o) {
  OrderModel m;
  m.planId = o.planId;
  m.tradeNo = o.tradeNo;
  m.totalAmount = o.totalAmount;
  m.period = o.period;
  m.status = o.status;
  m.paymentId = o.paymentId;
  m.createdAt = o.createdAt;
  if (o.orderPlan) m.orderPlan = toOrderPlanModel(*o.orderPlan);
  return m;
}

namespace {

std::int64_t checkoutType(const Json* type) {
  if (!type || type->is_null()) return 1;
  if (!type->is_number_integer()) throw JsonReadError("type", "expected an integer");
  return detail::toInt64(*type);
}

const Json* member(const Json& j, const char* key) {
  if (!j.is_object()) return nullptr;
  const auto it = j.find(key);
  return it == j.end() ? nullptr : &*it;
}

double amountOrZero(const Json* v) {
  if (!v || v->is_null()) return 0;
  if (v->is_number()) return v->get<double>();
  if (v->is_string()) {
    bool ok = false;
    const double d = QString::fromStdString(v->get<std::string>()).trimmed().toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
  }
  return 0;
}

std::string textOrEmpty(const Json* v) {
  if (!v || v->is_null()) return {};
  return jsonValueText(*v);
}

std::optional<std::string> strictText(const Json* v, const char* key) {
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_string()) throw JsonReadError(key, "expected a text");
  return v->get<std::string>();
}

}  // namespace

CheckoutResponse checkoutResponseFromJson(const Json& reply) {
  if (!reply.is_object()) detail::throwKind("an object", reply);
  const Json* type = member(reply, "type");
  if (!type || !type->is_number_integer())
    throw JsonReadError("type", "required integer is missing or of another kind");
  CheckoutResponse r;
  r.type = detail::toInt64(*type);
  if (const Json* data = member(reply, "data")) r.data = *data;
  return r;
}

CheckoutResponse checkoutResponseFromXboardReply(const Json& reply) {
  if (!reply.is_object()) detail::throwKind("an object", reply);
  const Json* data = member(reply, "data");
  CheckoutResponse r;
  if (data && data->is_object()) {
    r.type = checkoutType(member(*data, "type"));
    if (const Json* inner = member(*data, "data")) r.data = *inner;
  } else {
    r.type = checkoutType(member(reply, "type"));
    if (data) r.data = *data;
  }
  return r;
}

PaymentMethodInfo paymentMethodInfoFromJson(const Json& j) {
  if (!j.is_object()) detail::throwKind("an object", j);
  PaymentMethodInfo p;
  p.id = textOrEmpty(member(j, "id"));
  p.name = textOrEmpty(member(j, "name"));
  const Json* percent = member(j, "handling_fee_percent");
  if (!percent) percent = member(j, "fee_percent");
  p.feePercent = amountOrZero(percent);
  p.feeFixed = amountOrZero(member(j, "handling_fee_fixed"));
  p.icon = strictText(member(j, "icon"), "icon");
  const Json* available = member(j, "is_available");
  p.isAvailable = !(available && available->is_boolean() && !available->get<bool>());
  if (const Json* config = member(j, "config"); config && !config->is_null()) {
    if (!config->is_object()) throw JsonReadError("config", "expected an object");
    p.config = *config;
  }
  p.description = strictText(member(j, "description"), "description");
  if (const Json* min = member(j, "min_amount"); min && !min->is_null())
    p.minAmount = amountOrZero(min);
  if (const Json* max = member(j, "max_amount"); max && !max->is_null())
    p.maxAmount = amountOrZero(max);
  return p;
}

PaymentMethodModel toPaymentMethodModel(const PaymentMethodInfo& p, Flavour flavour) {
  return PaymentMethodModel{.id = p.id,
                            .name = p.name,
                            .paymentMethod = flavour == Flavour::v2board ? p.name : p.id,
                            .handlingFeeFixed = p.feeFixed,
                            .handlingFeePercent = p.feePercent,
                            .icon = p.icon,
                            .isAvailable = p.isAvailable,
                            .config = p.config,
                            .description = p.description,
                            .minAmount = p.minAmount,
                            .maxAmount = p.maxAmount};
}

std::vector<PaymentMethodInfo> paymentMethodListFromJson(const Json& data) {
  std::vector<PaymentMethodInfo> out;
  if (data.is_null()) return out;
  if (!data.is_array()) detail::throwKind("a list", data);
  for (std::size_t i = 0; i < data.size(); ++i) {
    try {
      out.push_back(paymentMethodInfoFromJson(data[i]));
    } catch (const JsonReadError& e) {
      throw JsonReadError("[" + std::to_string(i) + "]" + (e.path().empty() ? "" : "." + e.path()),
                          e.reason());
    }
  }
  return out;
}

namespace {
// Rounds a real to the nearest whole number, halves away from zero; none when not finite.
Json roundedOrNull(double d) {
  if (!std::isfinite(d)) return nullptr;
  const double r = std::round(d);
  if (r >= 9.2e18 || r <= -9.2e18) return nullptr;
  return static_cast<std::int64_t>(r);
}
}  // namespace

Json normalizeCouponJson(const Json& coupon) {
  if (!coupon.is_object()) return coupon;
  Json out = coupon;
  if (auto it = out.find("limit_plan_ids"); it != out.end() && !it->is_null()) {
    if (it->is_array()) {
      Json list = Json::array();
      for (const auto& e : *it) list.push_back(jsonValueText(e));
      *it = list;
    } else if (it->is_string() && !it->get<std::string>().empty()) {
      Json list = Json::array();
      const QStringList parts = QString::fromStdString(it->get<std::string>()).split(',');
      for (const auto& part : parts) {
        const QString piece = part.trimmed();
        if (!piece.isEmpty()) list.push_back(piece.toStdString());
      }
      *it = list;
    } else {
      *it = nullptr;
    }
  }
  for (const char* key : {"id", "type", "value", "limit_use", "limit_use_with_user", "started_at",
                          "ended_at", "created_at", "updated_at"}) {
    auto it = out.find(key);
    if (it == out.end()) continue;
    if (it->is_string()) {
      const QString text = QString::fromStdString(it->get<std::string>()).trimmed();
      bool ok = false;
      const qlonglong whole = text.toLongLong(&ok);
      if (ok) {
        *it = static_cast<std::int64_t>(whole);
        continue;
      }
      const double real = text.toDouble(&ok);
      *it = ok ? roundedOrNull(real) : Json(nullptr);
    } else if (it->is_number_float()) {
      *it = roundedOrNull(it->get<double>());
    }
  }
  return out;
}

Order orderFromJson(const Json& j) { return fromJson<Order>(j); }
OrderPlan orderPlanFromJson(const Json& j) { return fromJson<OrderPlan>(j); }
OrderPlanModel toOrderPlanModel(const OrderPlan& p) { return copyTwin<OrderPlanModel>(p); }
OrderResponse orderResponseFromJson(const Json& j) { return fromJson<OrderResponse>(j); }
CouponData couponDataFromJson(const Json& j) {
  return fromJson<CouponData>(normalizeCouponJson(j));
}
CouponModel toCouponModel(const CouponData& c) { return copyTwin<CouponModel>(c); }
ConfigData configDataFromJson(const Json& j) { return fromJson<ConfigData>(j); }
ConfigModel toConfigModel(const ConfigData& c) { return copyTwin<ConfigModel>(c); }

}  // namespace vusk::panel
