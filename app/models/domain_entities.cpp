/*
 * Turns the panel's loosely typed models into the domain records used by the rest of the program.
 * Each conversion copies field by field and settles what a missing value becomes: an empty string,
 * a zero, an absent optional or, for an order's creation time, the moment passed in by the caller.
 * Small helpers at the top normalise dates and amounts. Subscriptions are the one record here
 * whose JSON goes through the stored-value protection; users and plans are written with the
 * default options.
 */
#include "models/domain_entities.h"

#include <QString>

#include <cmath>

#include "models/plan_content.h"

namespace vusk {

namespace {
constexpr std::int64_t kSecondsLimit = 1'000'000'000'000LL;
// In milliseconds this is 100,000,000 days of 86,400,000 ms on either side of 1970.
constexpr std::int64_t kMaxEpochMs = 8'640'000'000'000'000LL;

// The unit is judged by size alone. 1,700,000,000 is within the limit and becomes
// 1,700,000,000,000 ms, while 1,700,000,000,000 is beyond it and is used as it is, so both give
// the same instant in November 2023. Negative numbers follow the same rule by magnitude.
std::optional<Timestamp> fromEpochNumber(std::int64_t n) {
  // Up to 1e12 the number is seconds, above it milliseconds.
  if (n <= kSecondsLimit && n >= -kSecondsLimit) {
    if (n > kMaxEpochMs / 1000 || n < -kMaxEpochMs / 1000) return std::nullopt;
    n *= 1000;
  }
  // Rejects milliseconds outside the supported span, so a huge number gives no date instead of a
  // meaningless one.
  if (n > kMaxEpochMs || n < -kMaxEpochMs) return std::nullopt;
  const auto t = QDateTime::fromMSecsSinceEpoch(n);
  if (!t.isValid()) return std::nullopt;
  return t;
}

// Whole bytes or cents from a real, fraction dropped.
std::int64_t whole(double d) {
  // Converting NaN or an infinity to an integer is undefined in C++, so both become 0 before the
  // cast is reached.
  if (!std::isfinite(d)) return 0;
  const double t = std::trunc(d);
  // 9.2e18 is just under the int64 maximum of about 9.223e18. Larger values are clamped, so the
  // cast below stays in range; 1999.9 simply becomes 1999.
  if (t >= 9.2e18) return INT64_MAX;
  if (t <= -9.2e18) return INT64_MIN;
  return static_cast<std::int64_t>(t);
}

// An expiry in the year 1970 or earlier counts as none.
std::optional<Timestamp> expiryOrNone(const std::optional<Timestamp>& t) {
  // An epoch value of 0 falls on 1 January 1970 in UTC, or on 31 December 1969 in local time west
  // of it, which is why the test is "1970 or earlier" and not "equal to 1970".
  if (!t || !t->isValid() || t->date().year() <= 1970) return std::nullopt;
  return t;
}
}  // namespace

// Numbers go through the epoch rule and strings through ISO parsing. Null, booleans, arrays and
// objects give no date, and so does text that cannot be parsed; none of these is reported as an
// error.
std::optional<Timestamp> parsePanelDate(const Json& value) {
  if (value.is_number_integer()) return fromEpochNumber(detail::toInt64(value));
  if (value.is_number_float()) {
    const double d = value.get<double>();
    // Must come before the integer conversion, which has no meaningful result for NaN or an
    // infinity.
    if (!std::isfinite(d)) return std::nullopt;
    return fromEpochNumber(detail::toInt64(value));
  }
  if (value.is_string()) {
    const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
    if (text.isEmpty()) return std::nullopt;
    // The form with milliseconds is tried first, then the plain ISO form. Digits inside a string
    // are not sent through the epoch rule.
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid()) t = QDateTime::fromString(text, Qt::ISODate);
    if (!t.isValid()) return std::nullopt;
    return t;
  }
  return std::nullopt;
}

Json domainUserToJson(const DomainUser& u) { return toJson(u); }
DomainUser domainUserFromJson(const Json& j) { return fromJson<DomainUser>(j); }

Json domainSubscriptionToJson(const DomainSubscription& s) {
  // Held in a local so that it outlives the raw pointer in the options for the whole call.
  const auto protection = storedValueProtection();
  return toJson(s, JsonOptions{.cipher = protection.get()});
}

DomainSubscription domainSubscriptionFromJson(const Json& j) {
  const auto protection = storedValueProtection();
  return fromJson<DomainSubscription>(j, JsonOptions{.cipher = protection.get()});
}

DomainUser domainUserFromModel(const panel::UserModel& u) {
  DomainUser d;
  d.email = u.email;
  d.uuid = u.uuid;
  d.avatarUrl = u.avatarUrl;
  d.planId = u.planId;
  // The model holds these amounts as reals, and whole() drops any fraction instead of rounding.
  d.transferLimit = whole(u.transferEnable);
  d.balanceInCents = whole(u.balance);
  d.commissionBalanceInCents = whole(u.commissionBalance);
  d.expiredAt = u.expiredAt;
  d.lastLoginAt = u.lastLoginAt;
  d.createdAt = u.createdAt;
  d.banned = u.banned;
  d.remindExpire = u.remindExpire;
  d.remindTraffic = u.remindTraffic;
  d.discount = u.discount;
  d.commissionRate = u.commissionRate;
  d.telegramId = u.telegramId;
  return d;
}

DomainSubscription domainSubscriptionFromModel(const panel::SubscriptionModel& s) {
  DomainSubscription d;
  // Absent text becomes empty and absent numbers become 0, so after this point "not sent" and
  // "sent as zero" look alike except where a separate flag records the difference.
  d.subscribeUrl = s.subscribeUrl.value_or("");
  d.email = s.email.value_or("");
  d.uuid = s.uuid.value_or("");
  d.planId = s.planId.value_or(0);
  if (s.plan) d.planName = s.plan->name;
  d.token = s.token;
  d.transferLimit = s.transferEnable.value_or(0);
  d.uploadedBytes = s.u.value_or(0);
  d.downloadedBytes = s.d.value_or(0);
  // Tells real zero usage from no report at all. With u absent and d at 500 the flag is true and
  // the upload shows 0; with both absent it is false, although both counters are also 0.
  d.hasUsageData = s.u.has_value() || s.d.has_value();
  d.speedLimit = s.speedLimit;
  d.deviceLimit = s.deviceLimit;
  // A placeholder expiry at the start of the epoch would otherwise look like a subscription that
  // ran out long ago.
  d.expiredAt = expiryOrNone(s.expiredAt);
  d.nextResetAt = s.nextResetAt;
  return d;
}

DomainPlan domainPlanFromModel(const panel::PlanModel& p) {
  DomainPlan d;
  d.id = p.id;
  d.name = p.name;
  d.groupId = p.groupId;
  d.transferQuota = whole(p.transferEnable);
  // The same content text is used twice: here it becomes the HTML description, and parsePlanLabel
  // below draws the metadata from it.
  d.description = planFeaturesToHtml(p.content);
  d.tags = p.tags.value_or(std::vector<std::string>{});
  d.speedLimit = p.speedLimit;
  d.deviceLimit = p.deviceLimit;
  d.isVisible = p.show;
  d.renewable = p.renew;
  d.sort = p.sort;
  // Prices are copied as the model gives them, with no change of unit.
  d.onetimePrice = p.onetimePrice;
  d.monthlyPrice = p.monthPrice;
  d.quarterlyPrice = p.quarterPrice;
  d.halfYearlyPrice = p.halfYearPrice;
  d.yearlyPrice = p.yearPrice;
  d.twoYearPrice = p.twoYearPrice;
  d.threeYearPrice = p.threeYearPrice;
  d.resetPrice = p.resetPrice;
  // Plan timestamps are counts of seconds, so they skip the unit guess in fromEpochNumber. An
  // absent one leaves the record's field untouched.
  if (p.createdAt) d.createdAt = QDateTime::fromSecsSinceEpoch(*p.createdAt);
  if (p.updatedAt) d.updatedAt = QDateTime::fromSecsSinceEpoch(*p.updatedAt);
  d.metadata = parsePlanLabel(p.content);
  return d;
}

Json domainPlanToJson(const DomainPlan& p) { return toJson(p); }

DomainOrder domainOrderFromModel(const panel::OrderModel& o, const Timestamp& now) {
  DomainOrder d;
  d.tradeNo = o.tradeNo.value_or("");
  d.planId = o.planId.value_or(0);
  d.period = o.period.value_or("");
  d.totalAmount = o.totalAmount.value_or(0);
  d.status = o.statusMember();
  if (o.orderPlan) d.planName = o.orderPlan->name;
  // The caller supplies the substitute time, so the conversion reads no clock and gives the same
  // result for the same input.
  d.createdAt = o.createdAt.value_or(now);
  // The key is added just when the order has a payment id, so readers must allow for its absence.
  if (o.paymentId) d.metadata["payment_id"] = *o.paymentId;
  return d;
}

DomainPaymentMethod domainPaymentMethodFromModel(const panel::PaymentMethodModel& m) {
  DomainPaymentMethod d;
  bool ok = false;
  // Text such as " 12 " gives 12. Letters, an empty string or a number too large for 64 bits clear
  // ok, and the id becomes 0, so 0 cannot be relied on to name a real method.
  const qlonglong id = QString::fromStdString(m.id).trimmed().toLongLong(&ok);
  d.id = ok ? id : 0;
  d.name = m.name;
  d.iconUrl = m.icon;
  d.feePercentage = m.handlingFeePercent;
  d.isAvailable = m.isAvailable;
  d.description = m.description;
  d.minAmount = m.minAmount;
  d.maxAmount = m.maxAmount;
  // An absent config becomes an empty object, so readers can look up keys without checking for
  // null first.
  d.config = m.config.value_or(Json::object());
  d.metadata["handling_fee_fixed_cents"] = m.handlingFeeFixed;
  return d;
}

InviteStats InviteStats::fromStatList(const std::vector<std::int64_t>& stat) {
  // A short or empty list is accepted: a position past its end counts as 0.
  auto at = [&](std::size_t i) -> std::int64_t { return i < stat.size() ? stat[i] : 0; };
  InviteStats s;
  // The meaning of each number is fixed by its position. A list of 3, 1250, 500, 10, 750 gives 3
  // invited, 12.50 in total, 5.00 pending, a rate of 10 and 7.50 available: the three amounts are
  // divided by 100, the count and the rate are not.
  s.invitedCount = at(0);
  s.totalCommission = static_cast<double>(at(1)) / 100.0;
  s.pendingCommission = static_cast<double>(at(2)) / 100.0;
  s.commissionRate = static_cast<double>(at(3));
  s.availableCommission = static_cast<double>(at(4)) / 100.0;
  return s;
}

DomainInvite domainInviteFromModel(const panel::InviteInfoModel& m) {
  DomainInvite d;
  // Codes keep the model's order, and none is filtered out by status.
  for (const auto& c : m.codes)
    d.codes.push_back(
        DomainInviteCode{.code = c.code, .status = c.status, .createdAt = c.createdAt});
  d.stats = InviteStats::fromStatList(m.stat);
  return d;
}

DomainCommission domainCommissionFromModel(const panel::CommissionDetailModel& c) {
  // The amount is divided as a double, so 1250 becomes 12.5 and the cents survive.
  return DomainCommission{.id = c.id,
                          .tradeNo = c.tradeNo,
                          .amount = static_cast<double>(c.getAmount) / 100.0,
                          .status = c.commissionStatus,
                          .createdAt = c.createdAt};
}

DomainNotice domainNoticeFromModel(const panel::NoticeModel& n) {
  DomainNotice d;
  d.id = n.id;
  d.title = n.title;
  d.content = n.content;
  // The model has at most one image. A missing or empty address leaves the list empty, so no entry
  // points nowhere.
  if (n.imgUrl && !n.imgUrl->empty()) d.imageUrls = {*n.imgUrl};
  d.tags = n.tags.value_or(std::vector<std::string>{});
  d.isVisible = n.show;
  // Both times are taken as seconds and set without a check, so 0 shows as the start of 1970 and
  // not as absent.
  d.createdAt = QDateTime::fromSecsSinceEpoch(n.createdAt);
  d.updatedAt = QDateTime::fromSecsSinceEpoch(n.updatedAt);
  return d;
}

}  // namespace vusk
