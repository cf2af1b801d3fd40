// Buying: plans, orders (created, paid, cancelled, read back along their status script),
// payment methods, coupons and gift cards.

#include <algorithm>

#include "routes/routes.h"

namespace vusk::testbed {

using nlohmann::json;
using Answer = HttpStandIn::Answer;

namespace {

// The order with that trade number when it belongs to the signed-in user.
Order* findOrder(PanelState& s, const PanelRequest& c, const std::string& tradeNo) {
  auto it = s.orders.find(tradeNo);
  // Another user's order gives the same null as an unknown number, so callers answer both alike.
  if (it == s.orders.end() || it->second.userId != c.user->id) return nullptr;
  return &it->second;
}

// A paid plan order becomes the user's plan (a top-up has no plan behind it).
void activatePlan(PanelState& s, const Order& o) {
  if (o.data.value("period", "") == "deposit") return;
  const int planId = o.data.value("plan_id", 0);
  // If the plan has gone from the store since the order was made, the user keeps the present plan.
  if (s.planById(planId).is_null()) return;
  for (auto& [id, u] : s.users)
    if (u.id == o.userId) u.seed.planId = planId;
}

// The order as this read shows it; a scripted status sticks once read, and the first read
// that shows it completed activates its plan.
json orderView(PanelState& s, Order& o) {
  // Every call advances the script, whether it comes from the list or from the detail route, so
  // reading an order changes what the next read shows.
  json d = o.data;
  d["status"] = scriptedStatus(o);
  if (!o.script.empty()) {
    // The stored status must be compared before it is overwritten below. With 0 stored and 3 shown
    // the plan is activated; the next read finds 3 stored and does not activate it again.
    if (d["status"] == 3 && o.data.value("status", 0) != 3) activatePlan(s, o);
    o.data["status"] = d["status"];
  }
  return d;
}

Answer plans(PanelState& s, PanelRequest& c) {
  // A lookup by id does not consult "show", so a plan left out of the list can still be fetched
  // this way.
  if (c.hasQuery("id")) {
    json p = s.planById(static_cast<int>(queryInt(c, "id", 0)));
    if (p.is_null()) return s.fail(400, "该订阅不存在");
    return s.ok(p);
  }
  json visible = json::array();
  // Only a numeric 0 hides a plan; one without the field is listed.
  for (const auto& p : s.plans)
    if (p.value("show", json(1)) != json(0)) visible.push_back(p);
  return s.ok(visible);
}

Answer saveOrder(PanelState& s, PanelRequest& c) {
  const User& u = *c.user;
  int planId = static_cast<int>(requireInt(c.body, "plan_id"));
  std::string period = requireText(c.body, "period");
  // A top-up: period "deposit" with the amount in cents and no plan behind it.
  const bool deposit = period == "deposit" && c.body.contains("deposit_amount");
  // The empty object stands for "no plan needed" and passes the null check below, whereas planById
  // returns null for an unknown id. plan_id itself is required even for a top-up.
  json plan = deposit ? json::object() : s.planById(planId);
  if (plan.is_null()) return s.fail(400, "该订阅不存在");
  int64_t price = 0;
  if (c.body.contains("deposit_amount")) {
    price = requireInt(c.body, "deposit_amount");
  } else {
    // The period doubles as the name of the plan's price field. A missing or null price means the
    // plan is not sold for that period.
    auto pit = plan.find(period);
    if (pit == plan.end() || !pit->is_number()) return s.fail(400, "该订阅周期无法进行购买");
    price = pit->get<int64_t>();
  }
  int64_t discount = 0;
  std::string code = textOf(c.body.value("coupon_code", json()));
  if (!code.empty()) {
    auto cit = s.coupons.find(code);
    if (cit == s.coupons.end()) return s.fail(400, "优惠券无效");
    int type = cit->second.value("type", 1);
    int64_t value = cit->second.value("value", 0);
    // Type 2 is a percentage, any other type a fixed amount in cents. At a price of 2000, value 15
    // of type 2 takes off 300, and value 500 of type 1 takes off 500. The division drops
    // fractions: 15 percent of 999 is 149.
    discount = type == 2 ? price * value / 100 : value;
  }
  // One unpaid order per user blocks the next until it is paid or cancelled. Orders that follow a
  // status script are exempt.
  for (const auto& [no, o] : s.orders)
    if (o.userId == u.id && o.data.value("status", 0) == 0 && o.script.empty())
      return s.fail(400, "您有未付款或开通中的订单，请稍后再试或将其取消");
  Order o;
  o.userId = u.id;
  // The counter moves only after all checks have passed; starting from 1, the first order is
  // T1000001.
  std::string tradeNo = "T" + std::to_string(1000000 + s.nextOrderSeq++);
  // The total is held at 0 when a coupon exceeds the price: 300 less 500 gives 0. The plan's name,
  // price and content are copied in, so the order goes on showing them if the plan changes later.
  o.data = {{"plan_id", planId},
            {"trade_no", tradeNo},
            {"total_amount", std::max<int64_t>(0, price - discount)},
            {"period", period},
            {"status", 0},
            {"payment_id", nullptr},
            {"created_at", nowSeconds()},
            {"plan", deposit ? json(nullptr)
                             : json{{"id", planId},
                                    {"name", plan.value("name", "")},
                                    {"onetime_price", plan.value("onetime_price", json())},
                                    {"content", plan.value("content", json())}}}};
  o.script = s.defaultScript;
  s.orders[tradeNo] = std::move(o);
  return s.ok(tradeNo);
}

Answer checkout(PanelState& s, PanelRequest& c) {
  std::string tradeNo = requireText(c.body, "trade_no");
  std::string methodId = requireText(c.body, "method");
  Order* o = findOrder(s, c, tradeNo);
  if (o == nullptr) return s.fail(400, "订单不存在");
  json pay = nullptr;
  // The method may be given as id, payment or name, and a numeric id 1 matches the text "1". The
  // loop does not stop at a hit, so the last match is the one used.
  for (const auto& m : s.paymentMethods)
    if (textOf(m.value("id", json())) == methodId || m.value("payment", "") == methodId ||
        m.value("name", "") == methodId)
      pay = m;
  if (pay.is_null()) return s.fail(400, "支付方式不可用");
  o->data["payment_id"] = pay.value("id", json());
  // A method without its own "checkout" record answers type 1 with an address such as
  // <base>/pay/T1000001.
  json answer = pay.value("checkout", json{{"type", 1}, {"data", c.baseUrl + "/pay/" + tradeNo}});
  // Types -1 and 2 complete the order on the spot. The check of the old status keeps a repeated
  // checkout from activating the plan again; other types leave the status alone.
  if (answer.value("type", 1) == -1 || answer.value("type", 1) == 2) {
    if (o->data.value("status", 0) != 3) activatePlan(s, *o);
    o->data["status"] = 3;
  }
  // V2Board expects type and data at the top level of the body, so the usual envelope is bypassed.
  if (c.v2) {
    json body = {{"type", answer.value("type", 1)}, {"data", answer.value("data", json())}};
    return {200, body.dump(), "application/json", {}};
  }
  return s.ok(answer);
}

Answer cancelOrder(PanelState& s, PanelRequest& c) {
  Order* o = findOrder(s, c, requireText(c.body, "trade_no"));
  if (o == nullptr) return s.fail(400, "订单不存在");
  if (o->data.value("status", 0) != 0) return s.fail(400, "只可以取消待支付订单");
  o->data["status"] = 2;
  // Without this, the next read would take its status from the script and overwrite the stored 2.
  o->script.clear();
  return s.ok(true);
}

Answer orderList(PanelState& s, PanelRequest& c) {
  json list = json::array();
  // One call advances the script of every order the user has. The map sorts by trade number, which
  // is creation order as long as the numbers have equal length.
  for (auto& [no, o] : s.orders)
    if (o.userId == c.user->id) list.push_back(orderView(s, o));
  return s.ok(list, {{"total", list.size()}});
}

Answer orderDetail(PanelState& s, PanelRequest& c) {
  std::string tradeNo = c.query("trade_no");
  if (tradeNo.empty()) return s.fail(400, "trade_no 不能为空");
  Order* o = findOrder(s, c, tradeNo);
  if (o == nullptr) return s.fail(400, "订单不存在或已支付");
  return s.ok(orderView(s, *o));
}

Answer paymentMethods(PanelState& s, PanelRequest&) {
  json list = json::array();
  // Taken by value on purpose: the erase strips only the copy, and checkout still finds the record
  // in the store.
  for (json m : s.paymentMethods) {
    m.erase("checkout");
    list.push_back(m);
  }
  return s.ok(list);
}

Answer checkCoupon(PanelState& s, PanelRequest& c) {
  std::string code = requireText(c.body, "code");
  auto it = s.coupons.find(code);
  if (it == s.coupons.end()) return s.fail(400, "优惠券无效");
  return s.ok(it->second);
}

// Each flavour has its own path and field name; the other flavour's path does not exist.
Answer redeemGiftCard(PanelState& s, PanelRequest& c) {
  // On V2Board only /user/redeemgiftcard passes, on the other flavour only /user/gift-card/redeem.
  // This comes before the method check so that the wrong path is a 404 even for a GET.
  if ((c.rel == "/user/redeemgiftcard") != c.v2) return s.fail(404, "Not Found");
  if (c.method() != "POST") return s.fail(405, "Method Not Allowed");
  std::string code = requireText(c.body, c.v2 ? "giftcard" : "code");
  auto it = s.giftCards.find(code);
  if (it == s.giftCards.end()) return s.fail(400, "礼品卡无效");
  // The binding copies the pair, so data and message outlive the erase that makes the card
  // redeemable once.
  auto [data, message] = it->second;
  s.giftCards.erase(it);
  return s.ok(data, {{"message", message}});
}

constexpr Route kRoutes[] = {
    {"/user/plan/fetch", Access::Session, false, plans},
    {"/user/order/save", Access::Session, true, saveOrder},
    {"/user/order/checkout", Access::Session, true, checkout},
    {"/user/order/cancel", Access::Session, true, cancelOrder},
    {"/user/order/fetch", Access::Session, false, orderList},
    {"/user/order/detail", Access::Session, false, orderDetail},
    {"/user/order/getPaymentMethod", Access::Session, false, paymentMethods},
    {"/user/coupon/check", Access::Session, true, checkCoupon},
    // postOnly stays off: a path of the other flavour is a 404 whatever the method.
    {"/user/redeemgiftcard", Access::Session, false, redeemGiftCard},
    {"/user/gift-card/redeem", Access::Session, false, redeemGiftCard},
};

}  // namespace

std::span<const Route> commerceRoutes() { return kRoutes; }

}  // namespace vusk::testbed
