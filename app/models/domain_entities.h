/*
 * Defines the value types that the client works with once panel data has been converted: users,
 * subscriptions, plans, orders, payment methods, invites, commissions and notices. Free functions
 * build them from the panel models, and each struct describes itself through kName and a static
 * fields() tuple that pairs a JSON key with a member pointer. Conversion code can walk that tuple,
 * so there is no hand-written mapping per struct here. Date members go through StoredDate in both
 * directions, and the subscription's URL and token go through ProtectedText. Optional members keep
 * "not given" apart from zero, while plain members start from the values written beside them.
 */
#pragma once

// The panel SDK's domain entities: app units (bytes, cents or currency units, points in time)
// and a metadata map. DomainUser and DomainSubscription are kept between runs in the JSON form
// below; the subscription's URL and token are protected at rest.

#include <optional>
#include <string>
#include <vector>

#include "models/enums.h"
#include "models/panel_commerce.h"
#include "models/panel_support.h"
#include "models/panel_user.h"
#include "models/record.h"

namespace vusk {

// A stored or panel date: an ISO-8601 text; a whole number up to 1e12 as seconds, a larger one
// as milliseconds; a real cut to whole; anything else (or out of range) none. Never fails.
std::optional<Timestamp> parsePanelDate(const Json& value);

// Stored dates: ISO-8601 text or null; read by parsePanelDate.
struct StoredDate {
  // Presence and validity are both tested, so an optional that holds an invalid time is written as
  // null, just like an empty one. The difference between the two is lost after one write and read.
  Json write(const std::optional<Timestamp>& t, const JsonOptions&) const {
    return t && t->isValid() ? Json(timestampText(*t)) : Json(nullptr);
  }
  // Serves the members that are a plain Timestamp. Such a member would also convert to an
  // optional, but the exact match makes the compiler choose this overload.
  Json write(const Timestamp& t, const JsonOptions&) const {
    return t.isValid() ? Json(timestampText(t)) : Json(nullptr);
  }
  // Assigns in every case, so a value that cannot be read as a date clears what the member held
  // before and raises no error. Numbers are accepted too: 1700000000 is below 1e12 and counts as
  // seconds, 1700000000000 is above it and counts as milliseconds, and both give the same instant.
  void read(const Json& j, std::optional<Timestamp>& out, const JsonOptions&) const {
    out = parsePanelDate(j);
  }
  // A plain member has no way to say "none", so null or an unreadable value becomes a
  // default-constructed Timestamp. Use an optional member where a missing date has to be told
  // apart.
  void read(const Json& j, Timestamp& out, const JsonOptions&) const {
    out = parsePanelDate(j).value_or(Timestamp());
  }
};

// Kept between runs as JSON, so the key texts in fields() are also the storage format: renaming
// one means that records already saved no longer match it.
struct DomainUser {
  std::string email;
  std::string uuid;
  std::string avatarUrl;
  // Empty means that no plan id was given. That is not the same as an id of 0, so test for
  // presence before comparing.
  std::optional<std::int64_t> planId;
  std::int64_t transferLimit = 0;
  // Upload and download are counted separately and no sum is stored. Code that compares usage with
  // transferLimit has to add the two: 300 up and 700 down make 1000 bytes used.
  std::int64_t uploadedBytes = 0;
  std::int64_t downloadedBytes = 0;
  // Whole cents in an integer, which keeps sums exact. DomainCommission::amount is a double in
  // currency units, so 1250 here corresponds to 12.5 there; convert before mixing them.
  std::int64_t balanceInCents = 0;
  std::int64_t commissionBalanceInCents = 0;
  std::optional<Timestamp> expiredAt;
  std::optional<Timestamp> lastLoginAt;
  std::optional<Timestamp> createdAt;
  bool banned = false;
  // Both reminders start switched on, while banned starts false, so a freshly built user has the
  // reminders without any further setting.
  bool remindExpire = true;
  bool remindTraffic = true;
  std::optional<double> discount;
  std::optional<double> commissionRate;
  std::optional<std::string> telegramId;
  TextMap<Json> metadata;
  static constexpr std::string_view kName = "DomainUser";
  // The tuple is built inside a function body, where the class counts as complete and its member
  // pointers can be formed. A member that is added to the struct but not here stays unknown to any
  // code that works from this tuple.
  static constexpr auto fields() {
    using R = DomainUser;
    // Flags are combined with |, as on uuid, which is both required and secret. The dates use
    // fieldWith, because it takes a converter object; StoredDate has no state, so a fresh one per
    // field is enough.
    return std::tuple{field("email", &R::email, kRequired),
                      field("uuid", &R::uuid, kRequired | kSecret),
                      field("avatarUrl", &R::avatarUrl, kRequired | kMaskUrl),
                      field("planId", &R::planId),
                      field("transferLimit", &R::transferLimit, kRequired),
                      field("uploadedBytes", &R::uploadedBytes, kRequired),
                      field("downloadedBytes", &R::downloadedBytes, kRequired),
                      field("balanceInCents", &R::balanceInCents, kRequired),
                      field("commissionBalanceInCents", &R::commissionBalanceInCents, kRequired),
                      fieldWith("expiredAt", "expiredAt", &R::expiredAt, StoredDate{}),
                      fieldWith("lastLoginAt", "lastLoginAt", &R::lastLoginAt, StoredDate{}),
                      fieldWith("createdAt", "createdAt", &R::createdAt, StoredDate{}),
                      field("banned", &R::banned),
                      field("remindExpire", &R::remindExpire),
                      field("remindTraffic", &R::remindTraffic),
                      field("discount", &R::discount),
                      field("commissionRate", &R::commissionRate),
                      field("telegramId", &R::telegramId),
                      field("metadata", &R::metadata)};
  }
};

// The text form shows the URL masked and the token only as set or not.
struct DomainSubscription {
  // A plain string while in memory. ProtectedText in fields() applies when the record is
  // converted, so code that copies this member elsewhere handles the readable URL.
  std::string subscribeUrl;
  std::string email;
  std::string uuid;
  std::int64_t planId = 0;
  std::optional<std::string> planName;
  // Optional, so a subscription without a token differs from one whose token is an empty text. It
  // uses the same converter as subscribeUrl but is flagged kSecret, where the URL is flagged
  // kMaskUrl.
  std::optional<std::string> token;
  std::int64_t transferLimit = 0;
  std::int64_t uploadedBytes = 0;
  std::int64_t downloadedBytes = 0;
  // Needed because the byte counters are plain integers: a 0 there cannot tell "no traffic" from
  // "no figures". It starts true, so code that has no figures must clear it.
  bool hasUsageData = true;
  // Each limit can be missing on its own, and empty is distinct from 0. Replacing empty by 0 would
  // turn "no value given" into a number.
  std::optional<std::int64_t> speedLimit;
  std::optional<std::int64_t> deviceLimit;
  std::optional<Timestamp> expiredAt;
  std::optional<Timestamp> nextResetAt;
  TextMap<Json> metadata;
  static constexpr std::string_view kName = "DomainSubscription";
  static constexpr auto fields() {
    using R = DomainSubscription;
    // The converter comes before the flags in fieldWith. The email, uuid, planId and three byte
    // counts are marked required, whereas subscribeUrl, token, the limits and the dates are not.
    return std::tuple{
        fieldWith("subscribeUrl", "subscribeUrl", &R::subscribeUrl, ProtectedText{.lenient = true},
                  kMaskUrl),
        field("email", &R::email, kRequired),
        field("uuid", &R::uuid, kRequired | kSecret),
        field("planId", &R::planId, kRequired),
        field("planName", &R::planName),
        fieldWith("token", "token", &R::token, ProtectedText{.lenient = true}, kSecret),
        field("transferLimit", &R::transferLimit, kRequired),
        field("uploadedBytes", &R::uploadedBytes, kRequired),
        field("downloadedBytes", &R::downloadedBytes, kRequired),
        field("hasUsageData", &R::hasUsageData),
        field("speedLimit", &R::speedLimit),
        field("deviceLimit", &R::deviceLimit),
        fieldWith("expiredAt", "expiredAt", &R::expiredAt, StoredDate{}),
        fieldWith("nextResetAt", "nextResetAt", &R::nextResetAt, StoredDate{}),
        field("metadata", &R::metadata)};
  }
};

// The stored forms, with the process-wide stored-value protection (toJson/fromJson with a cipher
// in the options do the same with any cipher).
Json domainUserToJson(const DomainUser& u);
DomainUser domainUserFromJson(const Json& j);
Json domainSubscriptionToJson(const DomainSubscription& s);
DomainSubscription domainSubscriptionFromJson(const Json& j);

// The FromModel functions form the border between panel records and app entities. Code behind them
// should use only the entity's units and not go back to the raw panel numbers.
DomainUser domainUserFromModel(const panel::UserModel& u);
DomainSubscription domainSubscriptionFromModel(const panel::SubscriptionModel& s);

// A plan as the client shows and buys it. The description is HTML when the panel's content was
// a feature list (none when it was blank or named no feature); the metadata holds the content's
// label under "label".
struct DomainPlan {
  std::int64_t id = 0;
  std::string name;
  std::int64_t groupId = 0;
  std::int64_t transferQuota = 0;
  std::optional<std::string> description;
  std::vector<std::string> tags;
  std::optional<std::int64_t> speedLimit;
  std::optional<std::int64_t> deviceLimit;
  // Both switches start false, so a default-constructed plan is neither visible nor renewable
  // until something sets them.
  bool isVisible = false;
  bool renewable = false;
  std::optional<std::int64_t> sort;
  // Each of the eight prices is optional by itself. Empty means that no price is given, while 0 is
  // a price of zero, so check presence first: value_or(0) would make a period without a price look
  // free.
  std::optional<double> onetimePrice;
  std::optional<double> monthlyPrice;
  std::optional<double> quarterlyPrice;
  std::optional<double> halfYearlyPrice;
  std::optional<double> yearlyPrice;
  std::optional<double> twoYearPrice;
  std::optional<double> threeYearPrice;
  std::optional<double> resetPrice;
  std::optional<Timestamp> createdAt;
  std::optional<Timestamp> updatedAt;
  TextMap<Json> metadata;
  static constexpr std::string_view kName = "DomainPlan";
  static constexpr auto fields() {
    using R = DomainPlan;
    // The order of this tuple is the order of the keys in domainPlanToJson, so moving an entry
    // changes the output. No entry carries a flag, unlike the two stored records above.
    return std::tuple{field("id", &R::id),
                      field("name", &R::name),
                      field("groupId", &R::groupId),
                      field("transferQuota", &R::transferQuota),
                      field("description", &R::description),
                      field("tags", &R::tags),
                      field("speedLimit", &R::speedLimit),
                      field("deviceLimit", &R::deviceLimit),
                      field("isVisible", &R::isVisible),
                      field("renewable", &R::renewable),
                      field("sort", &R::sort),
                      field("onetimePrice", &R::onetimePrice),
                      field("monthlyPrice", &R::monthlyPrice),
                      field("quarterlyPrice", &R::quarterlyPrice),
                      field("halfYearlyPrice", &R::halfYearlyPrice),
                      field("yearlyPrice", &R::yearlyPrice),
                      field("twoYearPrice", &R::twoYearPrice),
                      field("threeYearPrice", &R::threeYearPrice),
                      field("resetPrice", &R::resetPrice),
                      fieldWith("createdAt", "createdAt", &R::createdAt, StoredDate{}),
                      fieldWith("updatedAt", "updatedAt", &R::updatedAt, StoredDate{}),
                      field("metadata", &R::metadata)};
  }
};

DomainPlan domainPlanFromModel(const panel::PlanModel& p);
// The JSON form: the fields in their order, times as ISO 8601 texts or null.
Json domainPlanToJson(const DomainPlan& p);

struct DomainOrder {
  std::string tradeNo;
  std::int64_t planId = 0;
  std::string period;
  double totalAmount = 0;
  // Starts as pending, the same value that orderStatusFromNumber returns for a number it does not
  // know. OrderStatus has no separate JSON texts, so enumJsonText gives the member name, for
  // example "canceled".
  OrderStatus status = OrderStatus::pending;
  std::optional<std::string> planName;
  // Not optional, which is why domainOrderFromModel needs `now` as a substitute. paidAt can stay
  // empty and so needs no substitute.
  Timestamp createdAt;
  std::optional<Timestamp> paidAt;
  TextMap<Json> metadata;
  static constexpr std::string_view kName = "DomainOrder";
  static constexpr auto fields() {
    using R = DomainOrder;
    return std::tuple{field("tradeNo", &R::tradeNo),
                      field("planId", &R::planId),
                      field("period", &R::period),
                      field("totalAmount", &R::totalAmount),
                      field("status", &R::status),
                      field("planName", &R::planName),
                      fieldWith("createdAt", "createdAt", &R::createdAt, StoredDate{}),
                      fieldWith("paidAt", "paidAt", &R::paidAt, StoredDate{}),
                      field("metadata", &R::metadata)};
  }
};
// `now` stands in for a missing creation time.
DomainOrder domainOrderFromModel(const panel::OrderModel& o, const Timestamp& now);

struct DomainPaymentMethod {
  std::int64_t id = 0;
  std::string name;
  std::optional<std::string> iconUrl;
  double feePercentage = 0;
  bool isAvailable = true;
  std::optional<std::string> description;
  // The two bounds are independent, and one may be set without the other. Test each for presence
  // before comparing an amount with it.
  std::optional<double> minAmount;
  std::optional<double> maxAmount;
  // Starts as an empty object, so an untouched config still has the shape of a key-value map. In
  // fields() the secret flag covers the object as a whole; there is no marking per key.
  Json config = Json::object();
  TextMap<Json> metadata;
  static constexpr std::string_view kName = "DomainPaymentMethod";
  static constexpr auto fields() {
    using R = DomainPaymentMethod;
    return std::tuple{field("id", &R::id),
                      field("name", &R::name),
                      field("iconUrl", &R::iconUrl),
                      field("feePercentage", &R::feePercentage),
                      field("isAvailable", &R::isAvailable),
                      field("description", &R::description),
                      field("minAmount", &R::minAmount),
                      field("maxAmount", &R::maxAmount),
                      field("config", &R::config, kSecret),
                      field("metadata", &R::metadata)};
  }
};
DomainPaymentMethod domainPaymentMethodFromModel(const panel::PaymentMethodModel& m);

struct InviteStats {
  std::int64_t invitedCount = 0;
  // This and the three commission amounts are double, although fromStatList receives whole
  // numbers, so the values change type on the way in. Only invitedCount stays an integer.
  double commissionRate = 0;
  double pendingCommission = 0;
  double availableCommission = 0;
  double totalCommission = 0;
  TextMap<Json> metadata;
  // From the five-number statistics list (missing positions count as 0).
  static InviteStats fromStatList(const std::vector<std::int64_t>& stat);
  static constexpr std::string_view kName = "InviteStats";
  static constexpr auto fields() {
    using R = InviteStats;
    return std::tuple{field("invitedCount", &R::invitedCount),
                      field("commissionRate", &R::commissionRate),
                      field("pendingCommission", &R::pendingCommission),
                      field("availableCommission", &R::availableCommission),
                      field("totalCommission", &R::totalCommission),
                      field("metadata", &R::metadata)};
  }
};

struct DomainInviteCode {
  std::string code;
  bool status = false;
  Timestamp createdAt;
  // Empty as long as no time of use is known. createdAt is a plain Timestamp, so a null read for
  // it gives the default time and not "none".
  std::optional<Timestamp> usedAt;
  TextMap<Json> metadata;
  static constexpr std::string_view kName = "DomainInviteCode";
  static constexpr auto fields() {
    using R = DomainInviteCode;
    return std::tuple{field("code", &R::code), field("status", &R::status),
                      fieldWith("createdAt", "createdAt", &R::createdAt, StoredDate{}),
                      fieldWith("usedAt", "usedAt", &R::usedAt, StoredDate{}),
                      field("metadata", &R::metadata)};
  }
};

// Nests other described structs: each code and the statistics bring their own fields() tuple.
// Metadata therefore exists on three levels, here, in stats and in each code, and the maps are
// separate.
struct DomainInvite {
  std::vector<DomainInviteCode> codes;
  InviteStats stats;
  TextMap<Json> metadata;
  static constexpr std::string_view kName = "DomainInvite";
  static constexpr auto fields() {
    return std::tuple{field("codes", &DomainInvite::codes), field("stats", &DomainInvite::stats),
                      field("metadata", &DomainInvite::metadata)};
  }
};
DomainInvite domainInviteFromModel(const panel::InviteInfoModel& m);

struct DomainCommission {
  std::int64_t id = 0;
  std::string tradeNo;
  double amount = 0;  // currency units
  // Kept as a plain number, with no enumeration behind it here. DomainOrder differs, as its status
  // is an OrderStatus with a fallback for unknown numbers.
  std::int64_t status = 0;
  Timestamp createdAt;
  TextMap<Json> metadata;
  static constexpr std::string_view kName = "DomainCommission";
  static constexpr auto fields() {
    using R = DomainCommission;
    return std::tuple{field("id", &R::id),
                      field("tradeNo", &R::tradeNo),
                      field("amount", &R::amount),
                      field("status", &R::status),
                      fieldWith("createdAt", "createdAt", &R::createdAt, StoredDate{}),
                      field("metadata", &R::metadata)};
  }
};
DomainCommission domainCommissionFromModel(const panel::CommissionDetailModel& c);

struct DomainNotice {
  std::int64_t id = 0;
  std::string title;
  std::string content;
  std::vector<std::string> imageUrls;
  std::vector<std::string> tags;
  bool isVisible = false;
  // Both times are plain, so a notice cannot express a missing date. A null read from JSON leaves
  // a default-constructed Timestamp.
  Timestamp createdAt;
  Timestamp updatedAt;
  TextMap<Json> metadata;
  static constexpr std::string_view kName = "DomainNotice";
  static constexpr auto fields() {
    using R = DomainNotice;
    return std::tuple{field("id", &R::id),
                      field("title", &R::title),
                      field("content", &R::content),
                      field("imageUrls", &R::imageUrls),
                      field("tags", &R::tags),
                      field("isVisible", &R::isVisible),
                      fieldWith("createdAt", "createdAt", &R::createdAt, StoredDate{}),
                      fieldWith("updatedAt", "updatedAt", &R::updatedAt, StoredDate{}),
                      field("metadata", &R::metadata)};
  }
};
DomainNotice domainNoticeFromModel(const panel::NoticeModel& n);

}  // namespace vusk
