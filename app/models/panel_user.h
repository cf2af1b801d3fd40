/*
 * Describes the panel's replies as records whose fields() tuple ties each member to its JSON key,
 * with a codec where the value needs its own reading and marks for required or secret values. A
 * record template's bool parameter makes two unrelated C++ types from one member list, so a parsed
 * record reaches code that wants a model only through its conversion function. Replies go through
 * the FromJson functions into the parsed types and from there into the models, where plan fields
 * may be cleared and the subscribe URL rewritten. LoginData and VerificationCodeResponse have no
 * twin.
 */
#pragma once

// The panel's user, plan and subscription records, each as a parsed twin (read from the panel's
// JSON) and a model twin (handed to callers). Twins are distinct types and never equal.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "models/panel_json.h"

namespace vusk::panel {

// kModel changes only the type's identity and its kName here, so a member added together with its
// fields() entry turns up in UserInfo and UserModel alike.
template <bool kModel>
struct UserRecord {
  std::string email;
  // Not optional, so a 0 here cannot be told apart from an amount that was not given. Discount and
  // commissionRate keep that difference by being optional.
  double transferEnable = 0;
  std::optional<Timestamp> lastLoginAt;
  std::optional<Timestamp> createdAt;
  bool banned = false;
  // Reminders start on while banned starts off. The PanelFlag argument in fields() repeats each
  // flag's initial value, so change the two together.
  bool remindExpire = true;
  bool remindTraffic = true;
  std::optional<Timestamp> expiredAt;
  double balance = 0;            // whole cents, as sent
  double commissionBalance = 0;  // whole cents, as sent
  // Empty when no plan id was read; test it before use rather than comparing with 0.
  std::optional<std::int64_t> planId;
  std::optional<double> discount;
  std::optional<double> commissionRate;
  // Text whatever kind the panel uses for it, by way of AnyAsText, so ids must be compared as
  // strings.
  std::optional<std::string> telegramId;
  std::string uuid;
  std::string avatarUrl;
  static constexpr std::string_view kName = kModel ? "UserModel" : "UserInfo";
  static constexpr auto fields() {
    using R = UserRecord;
    // An entry gives the member's name, then the panel's key where a second name is needed, then
    // the member itself. The fieldWith entries state both names even when they are equal, as
    // banned does. Email is the only entry marked required.
    return std::tuple{
        field("email", &R::email, kRequired),
        fieldWith("transferEnable", "transfer_enable", &R::transferEnable, LenientDoubleOrZero{}),
        fieldWith("lastLoginAt", "last_login_at", &R::lastLoginAt, EpochTime{}),
        fieldWith("createdAt", "created_at", &R::createdAt, EpochTime{}),
        fieldWith("banned", "banned", &R::banned, PanelFlag{false}),
        fieldWith("remindExpire", "remind_expire", &R::remindExpire, PanelFlag{true}),
        fieldWith("remindTraffic", "remind_traffic", &R::remindTraffic, PanelFlag{true}),
        fieldWith("expiredAt", "expired_at", &R::expiredAt, EpochTime{}),
        fieldWith("balance", "balance", &R::balance, LenientDoubleOrZero{}),
        fieldWith("commissionBalance", "commission_balance", &R::commissionBalance,
                  LenientDoubleOrZero{}),
        fieldWith("planId", "plan_id", &R::planId, LenientInt{}),
        fieldWith("discount", "discount", &R::discount, LenientDouble{}),
        fieldWith("commissionRate", "commission_rate", &R::commissionRate, LenientDouble{}),
        fieldWith("telegramId", "telegram_id", &R::telegramId, AnyAsText{}),
        field("uuid", &R::uuid),
        field("avatarUrl", "avatar_url", &R::avatarUrl)};
  }
};
using UserInfo = UserRecord<false>;
using UserModel = UserRecord<true>;

UserInfo userInfoFromJson(const Json& j);
UserModel toUserModel(const UserInfo& u);

// Unlike the user record, the twins differ in one member's type, sell, because the model must be
// able to lack a value that a parsed plan has.
template <bool kModel>
struct PlanRecord {
  std::int64_t id = 0;
  std::int64_t groupId = 0;
  double transferEnable = 0;
  std::string name;
  // An empty optional and an empty list are separate states; toPlanModel uses the first for
  // v2board.
  std::optional<std::vector<std::string>> tags;
  std::optional<std::int64_t> speedLimit;
  bool show = false;
  std::optional<std::string> content;
  std::optional<double> onetimePrice;  // currency units (the panel sends cents)
  std::optional<double> monthPrice;
  std::optional<double> quarterPrice;
  std::optional<double> halfYearPrice;
  std::optional<double> yearPrice;
  std::optional<double> twoYearPrice;
  std::optional<double> threeYearPrice;
  std::optional<double> resetPrice;
  // Raw JSON, so no kind is imposed on the value. Null stands for none and is what toPlanModel
  // assigns for v2board.
  Json capacityLimit;
  std::optional<std::int64_t> deviceLimit;
  // A plain bool in Plan, so a parsed plan has a definite answer, and optional in PlanModel, so
  // toPlanModel can reset it. Take care when reading the model: a condition on the optional asks
  // only whether a value is present, so one that holds false still tests true.
  std::conditional_t<kModel, std::optional<bool>, bool> sell = true;
  bool renew = false;
  std::optional<std::int64_t> resetTrafficMethod;
  std::optional<std::int64_t> sort;
  std::optional<std::int64_t> createdAt;  // epoch seconds, kept as a number
  std::optional<std::int64_t> updatedAt;
  static constexpr std::string_view kName = kModel ? "PlanModel" : "Plan";
  static constexpr auto fields() {
    using R = PlanRecord;
    // Only id, transferEnable and name are marked required. All eight prices share PriceFromCents
    // and must keep the same unit, so a new price needs that codec too. The two dates use a plain
    // field instead of EpochTime, which is what leaves them as numbers here while UserRecord holds
    // Timestamps.
    return std::tuple{
        field("id", &R::id, kRequired),
        field("groupId", "group_id", &R::groupId),
        field("transferEnable", "transfer_enable", &R::transferEnable, kRequired),
        field("name", &R::name, kRequired),
        field("tags", &R::tags),
        field("speedLimit", "speed_limit", &R::speedLimit),
        fieldWith("show", "show", &R::show, PanelFlag{false}),
        field("content", &R::content),
        fieldWith("onetimePrice", "onetime_price", &R::onetimePrice, PriceFromCents{}),
        fieldWith("monthPrice", "month_price", &R::monthPrice, PriceFromCents{}),
        fieldWith("quarterPrice", "quarter_price", &R::quarterPrice, PriceFromCents{}),
        fieldWith("halfYearPrice", "half_year_price", &R::halfYearPrice, PriceFromCents{}),
        fieldWith("yearPrice", "year_price", &R::yearPrice, PriceFromCents{}),
        fieldWith("twoYearPrice", "two_year_price", &R::twoYearPrice, PriceFromCents{}),
        fieldWith("threeYearPrice", "three_year_price", &R::threeYearPrice, PriceFromCents{}),
        fieldWith("resetPrice", "reset_price", &R::resetPrice, PriceFromCents{}),
        field("capacityLimit", "capacity_limit", &R::capacityLimit),
        field("deviceLimit", "device_limit", &R::deviceLimit),
        fieldWith("sell", "sell", &R::sell, PanelFlag{true}),
        fieldWith("renew", "renew", &R::renew, PanelFlag{false}),
        field("resetTrafficMethod", "reset_traffic_method", &R::resetTrafficMethod),
        field("sort", &R::sort),
        field("createdAt", "created_at", &R::createdAt),
        field("updatedAt", "updated_at", &R::updatedAt)};
  }
};
using Plan = PlanRecord<false>;
using PlanModel = PlanRecord<true>;

Plan planFromJson(const Json& j);
// The flavour matters because a v2board model comes back without tags, capacity limit, sell, reset
// method and dates, even if the parsed plan had them.
PlanModel toPlanModel(const Plan& p, Flavour flavour);
// The plan list (the reply's data): a list of objects, or absent (empty).
std::vector<Plan> planListFromJson(const Json& data);

// The plan as it sits inside a subscription, looser than PlanRecord: every member is optional,
// none is marked required and each number goes through a lenient codec. Its price must not be
// compared directly with a PlanRecord price, which is in currency units.
template <bool kModel>
struct PlanDetailsRecord {
  std::optional<std::string> name;
  std::optional<std::int64_t> id;
  std::optional<double> price;  // as sent, not divided
  std::optional<std::string> description;
  std::optional<std::int64_t> transferEnable;
  std::optional<std::int64_t> speedLimit;
  static constexpr std::string_view kName = kModel ? "SubscriptionPlanModel" : "PlanDetails";
  static constexpr auto fields() {
    using R = PlanDetailsRecord;
    return std::tuple{
        field("name", &R::name),
        fieldWith("id", "id", &R::id, LenientInt{}),
        fieldWith("price", "price", &R::price, LenientDouble{}),
        field("description", &R::description),
        fieldWith("transferEnable", "transfer_enable", &R::transferEnable, LenientInt{}),
        fieldWith("speedLimit", "speed_limit", &R::speedLimit, LenientInt{})};
  }
};
using PlanDetails = PlanDetailsRecord<false>;
using SubscriptionPlanModel = PlanDetailsRecord<true>;

PlanDetails planDetailsFromJson(const Json& j);
SubscriptionPlanModel toSubscriptionPlanModel(const PlanDetails& p);

// The panel's subscription record. Its text form shows the URL masked and the token only as
// set or not.
template <bool kModel>
struct SubscriptionRecord {
  std::optional<std::string> subscribeUrl;
  // The nested plan follows the twin, so a PlanDetails has to pass through toSubscriptionPlanModel
  // and cannot simply be assigned. PlanDetailsRecord must therefore stay defined above this
  // template.
  std::optional<std::conditional_t<kModel, SubscriptionPlanModel, PlanDetails>> plan;
  std::optional<std::string> token;
  std::optional<Timestamp> expiredAt;
  std::optional<std::int64_t> u;
  std::optional<std::int64_t> d;
  std::optional<std::int64_t> transferEnable;
  std::optional<std::int64_t> planId;
  std::optional<std::string> email;
  std::optional<std::string> uuid;
  std::optional<std::int64_t> deviceLimit;
  std::optional<std::int64_t> speedLimit;
  std::optional<Timestamp> nextResetAt;
  static constexpr std::string_view kName = kModel ? "SubscriptionModel" : "SubscriptionInfo";
  static constexpr auto fields() {
    using R = SubscriptionRecord;
    // The marks decide what the text form hides: kMaskUrl on the subscribe URL, kSecret on token
    // and uuid. A new member that holds a credential needs such a mark as well.
    return std::tuple{
        field("subscribeUrl", "subscribe_url", &R::subscribeUrl, kMaskUrl),
        field("plan", &R::plan),
        field("token", &R::token, kSecret),
        fieldWith("expiredAt", "expired_at", &R::expiredAt, EpochTime{}),
        fieldWith("u", "u", &R::u, LenientInt{}),
        fieldWith("d", "d", &R::d, LenientInt{}),
        fieldWith("transferEnable", "transfer_enable", &R::transferEnable, LenientInt{}),
        fieldWith("planId", "plan_id", &R::planId, LenientInt{}),
        field("email", &R::email),
        field("uuid", &R::uuid, kSecret),
        fieldWith("deviceLimit", "device_limit", &R::deviceLimit, LenientInt{}),
        fieldWith("speedLimit", "speed_limit", &R::speedLimit, LenientInt{}),
        fieldWith("nextResetAt", "next_reset_at", &R::nextResetAt, EpochTime{})};
  }
};
using SubscriptionInfo = SubscriptionRecord<false>;
using SubscriptionModel = SubscriptionRecord<true>;

SubscriptionInfo subscriptionInfoFromJson(const Json& j);
// `rewriteSubscribeUrl` is the panel API's rewrite of the address (identity when not given).
SubscriptionModel toSubscriptionModel(
    const SubscriptionInfo& s,
    const std::function<std::string(const std::string&)>& rewriteSubscribeUrl = {});

// The result of a password login. The text form shows the token, the auth data and the user
// object only as set or not.
struct LoginData {
  // Token and authData are separate optionals and neither is marked required, so check the one you
  // need before using it.
  std::optional<std::string> token;
  std::optional<std::string> authData;
  std::optional<Json> user;  // an object when set
  static constexpr std::string_view kName = "LoginData";
  static constexpr auto fields() {
    // The user entry has no part in reading through the two loginDataFromJson functions: readLogin
    // removes that key first and sets the member itself.
    return std::tuple{field("token", &LoginData::token, kSecret),
                      field("authData", "auth_data", &LoginData::authData, kSecret),
                      field("user", &LoginData::user, kSecret)};
  }
};
// v2board: a user that is no object reads as none. xboard (strict): it fails the read.
LoginData loginDataFromJson(const Json& j);
// A missing or null user passes in both readers and gives none. Only another non-object, such as a
// text or a list, makes this one throw a JsonReadError for "user".
LoginData loginDataFromJsonStrict(const Json& j);

// A response made by default counts as not successful. When one is read, success is marked
// required, while the message may be absent in either outcome.
struct VerificationCodeResponse {
  bool success = false;
  std::optional<std::string> message;
  static constexpr std::string_view kName = "VerificationCodeResponse";
  static constexpr auto fields() {
    return std::tuple{field("success", &VerificationCodeResponse::success, kRequired),
                      field("message", &VerificationCodeResponse::message)};
  }
};
VerificationCodeResponse verificationCodeResponseFromJson(const Json& j);

}  // namespace vusk::panel
