/*
 * Feeds panel JSON to the readers and checks the records, the models made from them and the JSON
 * written back. Panels send the same value as number, text or flag, so much of this fixes which
 * fields are lenient and which throw JsonReadError. The usual path is JSON to record, record to
 * model for a flavour, then model to JSON. Tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "models/panel_commerce.h"
#include "models/panel_support.h"
#include "models/panel_user.h"

namespace vusk::panel {
namespace {

Json parse(const char* text) { return Json::parse(text); }

TEST(PanelReaders, FlagTable) {
  // One input with the answers expected from the strict flag reader and from the more tolerant
  // one.
  struct Case {
    const char* json;
    bool flag;
    bool panelBool;
  };
  // The readers differ on text alone: "1" and "true" in either case count for readPanelBool but
  // not for readPanelFlag. Both refuse 2 and 1.0, so neither is a test for non-zero.
  const std::vector<Case> cases = {
      {"1", true, true},          {"true", true, true},     {"0", false, false},
      {"2", false, false},        {R"("1")", false, true},  {R"("true")", false, true},
      {R"("TRUE")", false, true}, {R"("0")", false, false}, {R"("yes")", false, false},
      {"1.0", false, false},      {"[1]", false, false},    {"{}", false, false},
      {"false", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(readPanelFlag(parse(c.json), false), c.flag) << c.json;
    EXPECT_EQ(readPanelBool(parse(c.json)), c.panelBool) << c.json;
  }
  // Null is where the second argument of readPanelFlag takes effect; readPanelBool has no such
  // argument and gives false.
  EXPECT_TRUE(readPanelFlag(Json(nullptr), true));
  EXPECT_FALSE(readPanelBool(Json(nullptr)));
}

TEST(PanelReaders, LenientNumbersAndPrices) {
  // Text and fractions are accepted and the fraction is cut, so 3.9 gives 3. Anything unreadable
  // gives an empty result, which callers can tell apart from a real 0.
  EXPECT_EQ(readLenientInt(parse(R"("3")")), 3);
  EXPECT_EQ(readLenientInt(parse("3.9")), 3);
  EXPECT_EQ(readLenientInt(parse(R"("x")")), std::nullopt);
  EXPECT_EQ(readLenientInt(parse("[]")), std::nullopt);
  EXPECT_EQ(readLenientInt(Json(nullptr)), std::nullopt);
  // This reader gives up that distinction: unreadable text becomes 0.0.
  EXPECT_EQ(readLenientDoubleOrZero(parse(R"("1073741824")")), 1073741824.0);
  EXPECT_EQ(readLenientDoubleOrZero(parse(R"("abc")")), 0.0);
  EXPECT_EQ(readPriceFromCents(parse("999")), 9.99);
  EXPECT_EQ(readPriceFromCents(parse(R"("1500")")), 15.0);
  // A flag is not a price, so true gives no value instead of 0.01.
  EXPECT_EQ(readPriceFromCents(parse("true")), std::nullopt);
  // 0.125 is exact in binary, so times 100 it is a true half, 12.5, and tests the rounding rule
  // itself.
  EXPECT_EQ(priceToCents(9.99), 999);
  EXPECT_EQ(priceToCents(0.125), 13);  // halves away from zero
  EXPECT_EQ(readAnyAsText(parse("123456")), "123456");
  // The panel sends 0 for no whitelist. List entries are turned into text, so 5 becomes "5", but a
  // comma-separated string is not split and gives an empty list.
  EXPECT_EQ(readEmailWhitelist(parse("0")), std::vector<std::string>{});
  EXPECT_EQ(readEmailWhitelist(parse(R"(["a.com", 5])")), (std::vector<std::string>{"a.com", "5"}));
  EXPECT_EQ(readEmailWhitelist(parse(R"("a.com,b.com")")), std::vector<std::string>{});
  // A time out of range throws; it does not turn into a wrong date.
  EXPECT_THROW(readEpochTime(parse("9000000000000000")), JsonReadError);
}

TEST(PanelUser, Reading) {
  // Mixes numbers, text and flags on purpose, and leaves out remind_traffic and uuid to show their
  // defaults, true and empty.
  const auto u = userInfoFromJson(parse(
      R"({"email": "a@b.c", "transfer_enable": "1073741824", "banned": 1, "remind_expire": 0,
          "plan_id": "3", "telegram_id": 123456, "expired_at": "1700000000"})"));
  EXPECT_TRUE(u.banned);
  EXPECT_FALSE(u.remindExpire);
  EXPECT_TRUE(u.remindTraffic);
  EXPECT_EQ(u.transferEnable, 1073741824.0);
  EXPECT_EQ(u.planId, 3);
  EXPECT_EQ(u.telegramId, "123456");
  EXPECT_EQ(u.uuid, "");
  // An expiry sent as text must name the same instant as the same digits sent as a number.
  EXPECT_EQ(u.expiredAt,
            userInfoFromJson(parse(R"({"email": "x", "expired_at": 1700000000})")).expiredAt);
  // The email is required, though a missing uuid is tolerated.
  EXPECT_THROW(userInfoFromJson(parse(R"({"uuid": "x"})")), JsonReadError);
  // banned goes by the strict flag rule, so the text "true" does not ban anyone.
  EXPECT_FALSE(userInfoFromJson(parse(R"({"email": "a", "banned": "true"})")).banned);
  const Json w = toJson(u);
  // Writing settles on one form: flags become 1 or 0 and times become whole seconds, whatever form
  // was read.
  EXPECT_EQ(w["banned"], 1);
  EXPECT_EQ(w["remind_expire"], 0);
  EXPECT_EQ(w["expired_at"], 1700000000);
  const UserModel m = toUserModel(u);
  EXPECT_EQ(toJson(m), w);
  EXPECT_FALSE(valueEquals(u, m));  // twins are different types
  // rfind with position 0 looks at the start alone, so a result of 0 means the text begins with
  // this prefix.
  EXPECT_EQ(toString(m).rfind("UserModel(email: a@b.c", 0), 0u);
}

TEST(PanelPlan, PricesFlagsAndFlavours) {
  // Prices arrive in cents as number or text, and a capacity limit that is text must not stop the
  // plan from loading.
  const auto p = planFromJson(parse(
      R"({"id": 1, "transfer_enable": 100, "name": "P", "month_price": 999,
          "year_price": "1500", "renew": 1, "tags": ["a"], "created_at": 1700000000,
          "capacity_limit": "unlimited"})"));
  EXPECT_EQ(p.monthPrice, 9.99);
  EXPECT_EQ(p.yearPrice, 15.0);
  EXPECT_FALSE(p.onetimePrice.has_value());
  EXPECT_EQ(p.groupId, 0);
  // The defaults differ: a plan without the keys may be sold but is not shown.
  EXPECT_TRUE(p.sell);
  EXPECT_FALSE(p.show);
  EXPECT_TRUE(p.renew);
  const Json w = toJson(p);
  // The price goes back to cents, 9.99 to 999, and an absent price is written as null, not as 0,
  // which would mean free.
  EXPECT_EQ(w["month_price"], 999);
  EXPECT_TRUE(w["onetime_price"].is_null());
  EXPECT_EQ(w["created_at"], 1700000000);
  EXPECT_EQ(w["sell"], 1);
  EXPECT_EQ(planFromJson(w), p);
  // group_id is strict, so "2" throws even though year_price accepts "1500".
  EXPECT_THROW(
      planFromJson(parse(R"({"id": 1, "transfer_enable": 1, "name": "P", "group_id": "2"})")),
      JsonReadError);
  EXPECT_THROW(planFromJson(parse(R"({"id": 1, "transfer_enable": 1, "name": "P", "tags": [1]})")),
               JsonReadError);
  // The v2board form drops tags and the sell flag even when the record has them; they are written
  // as null. The xboard form keeps both.
  const PlanModel v2 = toPlanModel(p, Flavour::v2board);
  EXPECT_FALSE(v2.tags.has_value());
  EXPECT_FALSE(v2.sell.has_value());
  EXPECT_TRUE(toJson(v2)["sell"].is_null());
  EXPECT_TRUE(toJson(v2)["tags"].is_null());
  const PlanModel xb = toPlanModel(p, Flavour::xboard);
  EXPECT_EQ(xb.sell, true);
  EXPECT_EQ(toJson(xb)["tags"], parse(R"(["a"])"));
  // One bad entry fails the whole list; it is not skipped.
  EXPECT_THROW(planListFromJson(parse(R"([{"id": 1, "transfer_enable": 1, "name": "P"}, 3])")),
               JsonReadError);
  EXPECT_TRUE(planListFromJson(Json(nullptr)).empty());
}

TEST(PanelSubscription, ReadingAndMaskedText) {
  const auto s = subscriptionInfoFromJson(parse(
      R"({"subscribe_url": "https://panel.example.com/api/v1/client/subscribe?token=abcdef123456",
          "token": "abcdef123456", "u": "12345", "plan": {"name": "Pro", "price": 1000}})"));
  EXPECT_EQ(s.u, 12345);
  // The price inside a subscription's plan is taken as it stands, 1000 to 1000.0, with no division
  // by 100 as in planFromJson.
  EXPECT_EQ(s.plan->price, 1000.0);
  EXPECT_THROW(subscriptionInfoFromJson(parse(R"({"plan": []})")), JsonReadError);
  EXPECT_FALSE(subscriptionInfoFromJson(parse("{}")).plan.has_value());
  const auto text = toString(s);
  // The token occurs twice, in its own field and in the URL query, and neither may reach the text.
  EXPECT_EQ(text.find("abcdef"), std::string::npos) << text;
  EXPECT_NE(text.find("token: <set>"), std::string::npos);
  // The caller's function rewrites the address during conversion, so flavour-specific parameters
  // can be added here.
  const auto m = toSubscriptionModel(s, [](const std::string& u) { return u + "&flag=1"; });
  EXPECT_TRUE(m.subscribeUrl->ends_with("&flag=1"));
  EXPECT_EQ(m.plan->name, "Pro");
  EXPECT_EQ(toString(m).rfind("SubscriptionModel(", 0), 0u);
}

TEST(PanelLogin, FlavoursAndMaskedText) {
  // The user is an empty list instead of an object. The lenient reader treats that as no user,
  // while the strict one throws.
  const Json listUser = parse(R"({"token": "t0k3n", "auth_data": "Bearer abc", "user": []})");
  EXPECT_FALSE(loginDataFromJson(listUser).user.has_value());
  EXPECT_THROW(loginDataFromJsonStrict(listUser), JsonReadError);
  const auto l = loginDataFromJsonStrict(parse(R"({"token": "t0k3n", "user": {"email": "e"}})"));
  EXPECT_EQ((*l.user)["email"], "e");
  const auto text = toString(l);
  // Absent and present secrets stay distinguishable in the text, as null and <set>, without
  // showing a value.
  EXPECT_EQ(text, "LoginData(token: <set>, authData: null, user: <set>)");
  EXPECT_THROW(verificationCodeResponseFromJson(parse(R"({"message": "m"})")), JsonReadError);
  EXPECT_TRUE(verificationCodeResponseFromJson(parse(R"({"success": true})")).success);
}

TEST(PanelCommerce, CouponNormaliser) {
  // Names the field to look at and the exact JSON text expected there after normalising.
  struct Case {
    const char* in;
    const char* key;
    const char* out;
  };
  // Traced for "1, 2,,3": split at commas, blanks trimmed, the empty piece dropped, leaving three
  // strings. Number ids become text too, while an empty string or an object becomes null. Values
  // are rounded to whole numbers, so 12.5 gives 13.
  const std::vector<Case> cases = {
      {R"({"limit_plan_ids": "1, 2,,3"})", "limit_plan_ids", R"(["1","2","3"])"},
      {R"({"limit_plan_ids": ""})", "limit_plan_ids", "null"},
      {R"({"limit_plan_ids": [1, 2]})", "limit_plan_ids", R"(["1","2"])"},
      {R"({"limit_plan_ids": {"a": 1}})", "limit_plan_ids", "null"},
      {R"({"value": "500"})", "value", "500"},
      {R"({"value": "12.5"})", "value", "13"},
      {R"({"value": 12.5})", "value", "13"},
      {R"({"value": "abc"})", "value", "null"},
      {R"({"started_at": "1700000000"})", "started_at", "1700000000"},
  };
  for (const auto& c : cases) {
    const Json in = parse(c.in);
    const Json out = normalizeCouponJson(in);
    // Comparing dumps separates 500 from "500". Since out is const, operator[] needs the key to
    // exist, so a new case must name a field that the result contains.
    EXPECT_EQ(out[c.key].dump(), c.out) << c.in;
    EXPECT_EQ(in, parse(c.in));  // the panel's object is not changed
  }
  const auto coupon = couponDataFromJson(parse(
      R"({"id": "7", "code": "SAVE", "type": 1, "value": "500", "show": 1, "limitPeriod": ["month_price"]})"));
  EXPECT_EQ(coupon.value, 500);
  EXPECT_TRUE(coupon.show);
  // An empty object is a valid coupon with no type, yet a code that is not text throws.
  EXPECT_FALSE(couponDataFromJson(parse("{}")).type.has_value());
  const Json w = toJson(toCouponModel(coupon));
  EXPECT_EQ(w["show"], 1);
  EXPECT_EQ(w["limitPeriod"], parse(R"(["month_price"])"));
  EXPECT_THROW(couponDataFromJson(parse(R"({"code": 5})")), JsonReadError);
}

TEST(PanelCommerce, CheckoutFlavours) {
  // The plain reader insists on an integer type; a missing one or the text "1" throws.
  EXPECT_THROW(checkoutResponseFromJson(parse(R"({"data": "https://pay"})")), JsonReadError);
  EXPECT_THROW(checkoutResponseFromJson(parse(R"({"type": "1", "data": "x"})")), JsonReadError);
  EXPECT_EQ(checkoutResponseFromJson(parse(R"({"type": 0, "data": "qr"})")).type, 0);
  // The xboard reader fills a missing type with 1 and unwraps an inner data object, so the nested
  // and the flat reply give the same result.
  const auto obj = checkoutResponseFromXboardReply(parse(R"({"data": {"data": "https://pay"}})"));
  EXPECT_EQ(obj.type, 1);
  EXPECT_EQ(obj.data, "https://pay");
  const auto text = checkoutResponseFromXboardReply(parse(R"({"data": "https://pay"})"));
  EXPECT_EQ(text.type, 1);
  EXPECT_EQ(text.data, "https://pay");
  // A type that is sent is kept, even -1, and data may then be a flag instead of text. A
  // fractional type still throws.
  EXPECT_EQ(checkoutResponseFromXboardReply(parse(R"({"type": -1, "data": true})")).type, -1);
  EXPECT_THROW(checkoutResponseFromXboardReply(parse(R"({"type": 1.5})")), JsonReadError);
}

TEST(PanelCommerce, PaymentMethodsAndResults) {
  auto m = paymentMethodInfoFromJson(parse(R"({"id": 3, "name": "Alipay", "fee_percent": 2.5})"));
  EXPECT_EQ(m.id, "3");
  EXPECT_EQ(m.feePercent, 2.5);
  EXPECT_TRUE(m.isAvailable);
  EXPECT_FALSE(m.minAmount.has_value());
  // When both names are present, handling_fee_percent wins over fee_percent: 1 is used, not 2. A
  // minimum that is unreadable becomes 0.0, whereas a missing one stays empty.
  m = paymentMethodInfoFromJson(parse(
      R"({"handling_fee_percent": 1, "fee_percent": 2, "handling_fee_fixed": "100",
          "is_available": 0, "min_amount": "abc"})"));
  EXPECT_EQ(m.feePercent, 1.0);
  EXPECT_EQ(m.feeFixed, 100.0);
  // is_available was 0, yet the method stays available: the literal false switches it off, as the
  // next check shows.
  EXPECT_TRUE(m.isAvailable);
  EXPECT_EQ(m.minAmount, 0.0);
  EXPECT_FALSE(paymentMethodInfoFromJson(parse(R"({"is_available": false})")).isAvailable);
  EXPECT_THROW(paymentMethodInfoFromJson(parse(R"({"config": []})")), JsonReadError);
  const auto named = paymentMethodInfoFromJson(parse(R"({"id": "9", "name": "Stripe"})"));
  // The flavours identify a method differently: v2board by its name, xboard by its id.
  EXPECT_EQ(toPaymentMethodModel(named, Flavour::v2board).paymentMethod, "Stripe");
  EXPECT_EQ(toPaymentMethodModel(named, Flavour::xboard).paymentMethod, "9");
  EXPECT_EQ(toJson(toPaymentMethodModel(named, Flavour::xboard))["payment"], "9");
  EXPECT_EQ(toJson(toPaymentMethodModel(named, Flavour::xboard))["is_available"], true);

  const PaymentSuccess ok{std::nullopt, std::string("m"), std::nullopt};
  const PaymentFailed failed{"m", std::nullopt, std::nullopt};
  // Both carry the message "m", but success and failure are different kinds and never match here.
  EXPECT_FALSE(valueEquals(ok, failed));
  EXPECT_EQ(paymentResultToJson(ok)["runtimeType"], "success");
  EXPECT_EQ(paymentResultToJson(failed)["runtimeType"], "failed");
  // The text keeps just the ends of the host and drops path and query, so a signature in the
  // payment link does not show.
  EXPECT_EQ(toString(PaymentRedirect{"https://pay.example.com/x?sig=1", "url", std::nullopt})
                .rfind("PaymentResultModel.redirect(url: https://pay***com/***, method: url", 0),
            0u);
}

TEST(PanelCommerce, Orders) {
  const auto o = orderFromJson(parse(R"({"total_amount": 1999, "status": 3, "trade_no": "T"})"));
  // Order totals are not converted: 1999 stays 1999.0 and is not turned into 19.99.
  EXPECT_EQ(o.totalAmount, 1999.0);
  EXPECT_FALSE(o.createdAt.has_value());
  EXPECT_FALSE(o.orderPlan.has_value());
  EXPECT_EQ(o.statusMember(), OrderStatus::completed);
  EXPECT_TRUE(toJson(o)["plan"].is_null());
  // The status is strict, so the text "1" throws; a lenient read could hide a wrong order state.
  EXPECT_THROW(orderFromJson(parse(R"({"status": "1"})")), JsonReadError);
  // The data list is required in an order response, but the total may be missing.
  EXPECT_THROW(orderResponseFromJson(parse(R"({"total": 1})")), JsonReadError);
  EXPECT_FALSE(orderResponseFromJson(parse(R"({"data": []})")).total.has_value());
  EXPECT_THROW(orderPlanFromJson(parse(R"({"name": "x"})")), JsonReadError);
  EXPECT_TRUE(toJson(CreateOrderRequest{1, "month_price", std::nullopt})["coupon_code"].is_null());
  const auto m = toOrderModel(orderFromJson(parse(R"({"plan": {"id": 2, "name": "P"}})")));
  EXPECT_EQ(m.orderPlan->name, "P");
}

TEST(PanelConfig, PublicConfiguration) {
  // The switches here follow the tolerant rule, so "1" and "TRUE" both count as on.
  const auto c = configDataFromJson(parse(
      R"({"is_email_verify": "1", "email_whitelist_suffix": 0, "is_captcha": "TRUE",
          "recaptcha_v3_score_threshold": 0.7})"));
  EXPECT_TRUE(c.isEmailVerify);
  EXPECT_TRUE(c.isCaptcha);
  EXPECT_TRUE(c.emailWhitelistSuffix.empty());
  EXPECT_EQ(c.recaptchaV3ScoreThreshold, 0.7);
  const Json w = toJson(toConfigModel(c));
  // An empty whitelist goes back as the number 0, the same form that was read; a filled one goes
  // back as a list, as checked below.
  EXPECT_EQ(w["email_whitelist_suffix"], 0);
  EXPECT_EQ(w["is_email_verify"], 1);
  EXPECT_TRUE(w["tos_url"].is_null());
  EXPECT_EQ(configDataFromJson(parse("{}")).recaptchaV3ScoreThreshold, 0.5);
  // A missing threshold falls back to 0.5, but one sent as text throws, so a badly typed setting
  // is not silently replaced.
  EXPECT_THROW(configDataFromJson(parse(R"({"recaptcha_v3_score_threshold": "0.7"})")),
               JsonReadError);
  const auto list = configDataFromJson(parse(R"({"email_whitelist_suffix": ["a.com", "b.com"]})"));
  EXPECT_EQ(toJson(list)["email_whitelist_suffix"], parse(R"(["a.com","b.com"])"));
}

TEST(PanelSupport, InviteNormalisation) {
  Json answer = parse(R"({"data": {"codes": [
      {"user_id": 1, "code": "a", "status": 1, "created_at": 1, "updated_at": 1},
      {"user_id": 1, "code": "b", "status": 0, "created_at": 1, "updated_at": 1},
      {"user_id": 1, "code": "c", "status": true, "created_at": 1, "updated_at": 1}],
      "stat": {"register_count": 3, "commission_total": 500, "commission_pending_balance": 100,
               "commission_rate": 20, "commission_balance": 250}}})");
  // Changes the answer in place. The stat object becomes a list in fixed order: register count,
  // total, pending, rate, balance. The read below needs that list form, so this call must come
  // first.
  normaliseInviteResponse(answer);
  EXPECT_EQ(answer["data"]["stat"], parse("[3,500,100,20,250]"));
  const auto info = fromJson<InviteInfoStatListForm>(answer["data"]);
  const auto model = toInviteInfoModel(info);
  EXPECT_TRUE(model.codes[0].status);
  EXPECT_FALSE(model.codes[1].status);
  // The third code has true instead of 1 and must count the same.
  EXPECT_TRUE(model.codes[2].status);

  Json noTotal = parse(R"({"data": {"stat": {"register_count": 3, "commission_pending_balance": 100,
                          "commission_rate": 20, "commission_balance": 250}}})");
  normaliseInviteResponse(noTotal);
  // With no total given, the balance takes its place: 250 appears in both second and last
  // position.
  EXPECT_EQ(noTotal["data"]["stat"], parse("[3,250,100,20,250]"));
  // A list of four gets a fifth entry copied from its second, here 500. Lists of three or five
  // entries stay as they are.
  for (const char* stat : {"[3,500,100,20]", "[3,500,100,20,250]", "[3,500,100]"}) {
    Json a = Json::object();
    a["data"] = Json{{"stat", parse(stat)}};
    normaliseInviteResponse(a);
    if (std::string(stat) == "[3,500,100,20]") {
      EXPECT_EQ(a["data"]["stat"], parse("[3,500,100,20,500]"));
    } else {
      EXPECT_EQ(a["data"]["stat"], parse(stat));
    }
  }
  // When data is itself a list there is no stat to convert, and the answer must come through
  // untouched.
  Json listData = parse(R"({"data": [1, 2]})");
  normaliseInviteResponse(listData);
  EXPECT_EQ(listData, parse(R"({"data": [1, 2]})"));
  Json bad = parse(R"({"data": {"stat": {"register_count": "3"}}})");
  EXPECT_THROW(normaliseInviteResponse(bad), JsonReadError);

  // v2board statistics list
  const Json map = inviteStatListToMap(parse("[3, 500]"));
  const auto stat = fromJson<InviteStat>(map);
  EXPECT_EQ(stat.registerCount, 3);
  EXPECT_EQ(stat.commissionBalance, 500);
  EXPECT_EQ(stat.commissionTotal, 500);
  EXPECT_FALSE(stat.commissionRate.has_value());
  const auto v2model = toInviteInfoModel(InviteInfoStatRecordForm{std::nullopt, stat});
  // Missing pending and rate become 0, so the list keeps its five places: 3, 500, 0, 0, 500.
  EXPECT_EQ(v2model.stat, (std::vector<std::int64_t>{3, 500, 0, 0, 500}));
  EXPECT_TRUE(v2model.codes.empty());
  // In this form status 2 reads as true, unlike readPanelFlag, which gives false for 2. A missing
  // status is false.
  const auto idForm = toInviteCodeModel(InviteCodeIdForm{.status = 2});
  EXPECT_TRUE(idForm.status);
  EXPECT_EQ(idForm.code, "");
  EXPECT_FALSE(toInviteCodeModel(InviteCodeIdForm{}).status);
}

TEST(PanelSupport, TicketsNoticesCommission) {
  // The conversation arrives here under the key message, although the record calls it messages.
  const auto detail = ticketDetailFromJson(parse(
      R"({"id": 1, "level": 0, "reply_status": 0, "status": 0, "subject": "s", "created_at": 1,
          "updated_at": 2, "user_id": 3, "message": [{"id": 1, "ticket_id": 1, "is_me": true,
          "message": "hi", "created_at": 1, "updated_at": 1}]})"));
  ASSERT_EQ(detail.messages.size(), 1u);
  EXPECT_TRUE(detail.messages[0].isMe);
  // Text under messages is not a conversation, so the list is empty and nothing throws.
  const auto textConversation = ticketDetailFromJson(parse(
      R"({"id": 1, "level": 0, "reply_status": 0, "status": 0, "subject": "s", "created_at": 1,
          "updated_at": 2, "user_id": 3, "messages": "text"})"));
  EXPECT_TRUE(textConversation.messages.empty());
  EXPECT_EQ(toTicketDetailModel(detail).messages[0].message, "hi");
  EXPECT_THROW(fromJson<Ticket>(parse(R"({"id": "12"})")), JsonReadError);
  const auto ticket = fromJson<Ticket>(parse(
      R"({"id": 1, "level": 2, "reply_status": 1, "status": 0, "subject": "s", "created_at": 1700000000,
          "updated_at": 1700000001, "user_id": 3})"));
  EXPECT_EQ(toJson(ticket)["created_at"], 1700000000);
  EXPECT_EQ(toString(toTicketModel(ticket)).rfind("TicketModel(id: 1, level: 2, replyStatus: 1", 0),
            0u);
  EXPECT_TRUE(
      fromJson<Notice>(parse(R"({"id": 1, "title": "t", "content": "c", "show": 1})")).show);
  // show follows the strict flag rule, so the number 1 shows the notice and the text "1" does not.
  EXPECT_FALSE(
      fromJson<Notice>(parse(R"({"id": 1, "title": "t", "content": "c", "show": "1"})")).show);
  EXPECT_EQ(fromJson<Notice>(parse(R"({"id": 1, "title": "t", "content": "c"})")).createdAt, 0);
  // The JSON has no commission status, so the result 2 is the default.
  EXPECT_EQ(
      fromJson<CommissionDetail>(
          parse(
              R"({"id": 1, "order_amount": 100, "trade_no": "T", "get_amount": 10, "created_at": 1})"))
          .commissionStatus,
      2);
  // An object in place of a list throws, while an empty list is a normal answer.
  EXPECT_THROW(ticketListReader(parse(R"({"a": 1})")), JsonReadError);
  EXPECT_TRUE(ticketListReader(Json::array()).empty());
  EXPECT_THROW(optionalTextReader(parse("5")), JsonReadError);
  EXPECT_EQ(optionalTextReader(Json(nullptr)), std::nullopt);
  // Only the literal false counts as false here; null and 1 both pass.
  EXPECT_TRUE(isNotFalse(Json(nullptr)));
  EXPECT_TRUE(isNotFalse(parse("1")));
  EXPECT_FALSE(isNotFalse(parse("false")));
}

}  // namespace
}  // namespace vusk::panel
