/*
 * Checks how stored JSON becomes domain records, how those records are written back, and how they
 * are built from panel models. One shared sample subscription feeds most tests, which change a
 * JSON copy of it and read it again. Protection of stored values is process-wide state: once
 * installed, it changes what the subscription conversions write without being passed to them. A
 * test that installs it therefore has to take it out again before it ends.
 */
#include "models/domain_entities.h"

#include <gtest/gtest.h>

#include "foundation/stored_value_protection.h"
#include "platform/credential_store.h"

namespace vusk {
namespace {

const std::string kEntityUrl =
    "https://panel.example.com/api/v1/client/subscribe?token=0123456789abcdef";
const std::string kToken = "0123456789abcdef";

// Returns a fresh record on each call, so comparing a result with sample() tests value equality.
// hasUsageData is not named here and keeps its default.
DomainSubscription sample() {
  return DomainSubscription{.subscribeUrl = kEntityUrl,
                            .email = "a@b.c",
                            .uuid = "u-u-i-d",
                            .planId = 2,
                            .planName = "Pro",
                            .token = kToken,
                            .transferLimit = 100,
                            .expiredAt = QDateTime::fromSecsSinceEpoch(1800000000),
                            .metadata = {{"k", Json(1)}}};
}

TEST(DomainEntities, StoredDatesSecondsAndMilliseconds) {
  // The same instant in two units: the size of the number decides, so 1700000000 is read as
  // seconds and 1700000000000 as milliseconds.
  const auto seconds = parsePanelDate(Json(1700000000));
  const auto millis = parsePanelDate(Json(1700000000000LL));
  ASSERT_TRUE(seconds && millis);
  EXPECT_EQ(*seconds, *millis);
  // The fraction is dropped, not rounded up: 1700000000.9 gives the same second as 1700000000.
  EXPECT_EQ(parsePanelDate(Json(1700000000.9)), seconds);
  EXPECT_FALSE(parsePanelDate(Json("not a date")).has_value());
  EXPECT_FALSE(parsePanelDate(Json(nullptr)).has_value());
  // The largest 64-bit integer must give no date instead of an overflowed one.
  EXPECT_FALSE(parsePanelDate(Json(9223372036854775807LL)).has_value());
  EXPECT_TRUE(parsePanelDate(Json("2024-01-01T00:00:00Z")).has_value());
  Json stored = toJson(sample());
  stored["expiredAt"] = 1800000000000LL;
  EXPECT_EQ(fromJson<DomainSubscription>(stored).expiredAt, sample().expiredAt);
  // An unreadable date empties this one field; the rest of the record still loads and nothing is
  // thrown.
  stored["expiredAt"] = "garbage";
  EXPECT_FALSE(fromJson<DomainSubscription>(stored).expiredAt.has_value());
}

TEST(DomainEntities, SubscriptionProtectedAtRest) {
  platform::MemoryCredentialStore store;
  // From here until the reset below, the subscription conversions use this protector.
  installStoredValueProtection(
      std::make_shared<const StoredValueProtection>(StoredValueProtection::load(store, "bk")));
  const Json j = domainSubscriptionToJson(sample());
  const std::string text = j.dump();
  // Searching for the first six characters also catches a token that was merely cut short.
  EXPECT_EQ(text.find(kToken.substr(0, 6)), std::string::npos);
  EXPECT_EQ(text.find("panel.example"), std::string::npos);
  EXPECT_TRUE(j["subscribeUrl"].get<std::string>().starts_with("gcm1:"));
  // Goes through the dumped text, as a real save and load would, not just through the object in
  // memory.
  EXPECT_EQ(domainSubscriptionFromJson(Json::parse(text)), sample());
  // Older forms and plain values still read.
  Json old = j;
  // A second protector made from the same "bk" writes the older form, and the installed one must
  // still read it.
  old["subscribeUrl"] = StoredValueProtection("bk").legacyScramble(kEntityUrl);
  old["token"] = kToken;
  const auto read = domainSubscriptionFromJson(old);
  EXPECT_EQ(read.subscribeUrl, kEntityUrl);
  EXPECT_EQ(read.token, kToken);
  // A number where text belongs reads as an empty string; it does not throw.
  old["subscribeUrl"] = 7;
  EXPECT_EQ(domainSubscriptionFromJson(old).subscribeUrl, "");
  // The last check needs this reset, and so does any later test in the same process that expects
  // plain values.
  installStoredValueProtection(nullptr);
  // Without protection the stored form is plain and still round-trips.
  EXPECT_EQ(domainSubscriptionToJson(sample())["subscribeUrl"], kEntityUrl);
}

TEST(DomainEntities, StoredReadingDefaultsAndText) {
  Json j = toJson(sample());
  // A record stored without this key counts as having usage data.
  j.erase("hasUsageData");
  EXPECT_TRUE(fromJson<DomainSubscription>(j).hasUsageData);
  // Integers are strict, unlike dates: the text "2" is refused with an exception.
  j["planId"] = "2";
  EXPECT_THROW(fromJson<DomainSubscription>(j), JsonReadError);
  // remindExpire and banned are left out on purpose to show their defaults, and 5.7 cents shows
  // that the fraction is cut to 5.
  const Json user = Json::parse(R"({"email": "e", "uuid": "u", "avatarUrl": "", "transferLimit": 1,
      "uploadedBytes": 0, "downloadedBytes": 0, "balanceInCents": 5.7, "commissionBalanceInCents": 0})");
  const auto u = domainUserFromJson(user);
  EXPECT_TRUE(u.remindExpire);
  EXPECT_FALSE(u.banned);
  EXPECT_EQ(u.balanceInCents, 5);
  auto other = u;
  other.metadata["x"] = 1;
  EXPECT_NE(u, other);
  EXPECT_EQ(domainUserFromJson(domainUserToJson(u)), u);
  const auto text = toString(sample());
  EXPECT_EQ(text.find(kToken), std::string::npos) << text;
  EXPECT_EQ(text.find("0123"), std::string::npos) << text;
  EXPECT_NE(text.find("token: <set>"), std::string::npos);
}

TEST(DomainEntities, BuildersAndInviteStats) {
  // The list is positional: invited count, total, pending, rate, available. Money is divided by
  // 100, so 500 becomes 5.0 and 250 becomes 2.5, while the rate stays 20.
  const auto s = InviteStats::fromStatList({3, 500, 100, 20, 250});
  EXPECT_EQ(s.invitedCount, 3);
  EXPECT_EQ(s.totalCommission, 5.0);
  EXPECT_EQ(s.pendingCommission, 1.0);
  EXPECT_EQ(s.commissionRate, 20.0);
  EXPECT_EQ(s.availableCommission, 2.5);
  EXPECT_EQ(InviteStats::fromStatList({}), InviteStats{});
  panel::SubscriptionModel m;
  // Epoch second 0 stands for no expiry, so the domain record ends up with an empty date.
  m.expiredAt = QDateTime::fromSecsSinceEpoch(0);
  const auto d = domainSubscriptionFromModel(m);
  EXPECT_FALSE(d.hasUsageData);
  EXPECT_FALSE(d.expiredAt.has_value());
  m.u = 5;
  EXPECT_TRUE(domainSubscriptionFromModel(m).hasUsageData);
  panel::NoticeModel n;
  // An empty address must not produce a list holding one empty string.
  n.imgUrl = "";
  EXPECT_TRUE(domainNoticeFromModel(n).imageUrls.empty());
  n.imgUrl = "https://img";
  EXPECT_EQ(domainNoticeFromModel(n).imageUrls, std::vector<std::string>{"https://img"});
  panel::OrderModel o;
  o.paymentId = 4;
  o.status = 2;
  // The order has no creation time, so the time passed in is used in its place.
  const auto now = QDateTime::fromSecsSinceEpoch(1);
  const auto order = domainOrderFromModel(o, now);
  EXPECT_EQ(order.status, OrderStatus::canceled);
  EXPECT_EQ(order.createdAt, now);
  EXPECT_EQ(order.metadata.at("payment_id"), 4);
  EXPECT_EQ(toJson(order)["status"], "canceled");
  EXPECT_TRUE(toJson(order)["paidAt"].is_null());
}

}  // namespace
}  // namespace vusk
