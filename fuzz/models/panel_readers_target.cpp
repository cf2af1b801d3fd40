/*
 * Runs one JSON value through the panel, domain and remote configuration readers, and carries what
 * they accept on into model conversions, JSON and text output, hashing and comparison. Results are
 * thrown away, since the target looks for crashes and hangs and not for wrong values. Nearly all
 * calls sit in their own guard, so a rejection by one reader does not keep the next from seeing
 * the same value. The input is never changed: steps that edit in place work on a copy. An object
 * is finally wrapped under several keys and read again.
 */
#include "panel_readers_target.h"

#include <exception>

#include "models/domain_entities.h"
#include "models/panel_commerce.h"
#include "models/panel_support.h"
#include "models/panel_user.h"
#include "panel/remote_config_document.h"

namespace vusk::fuzz {

namespace {
// An exception skips the rest of the callable, so steps that should run regardless of each other
// need separate calls. Types not derived from std::exception pass through.
template <class F>
void attempt(F&& f) {
  try {
    f();
  } catch (const std::exception&) {
    // A clear rejection is fine; only crashes and hangs are faults.
  }
}

// Fits only types that have fromJson, toJson, toString, std::hash and equality, since a missing
// one fails to compile. Other types get a hand-written attempt below.
template <class T>
void readAndRewrite(const Json& v) {
  attempt([&] {
    const T t = fromJson<T>(v);
    (void)toJson(t);
    (void)toString(t);
    (void)std::hash<T>{}(t);
    (void)(t == t);
  });
}
}  // namespace

// isNotFalse and parsePanelDate are called without a guard, so an exception from either leaves
// this function and, with no handler in the callers, ends the process.
void readEverything(const Json& value) {
  using namespace vusk::panel;
  readAndRewrite<UserInfo>(value);
  attempt([&] { (void)toJson(toUserModel(userInfoFromJson(value))); });
  readAndRewrite<Plan>(value);
  // One parsed plan is converted under both flavours, so flavour-specific rules see identical
  // input.
  attempt([&] {
    const Plan p = planFromJson(value);
    (void)toJson(toPlanModel(p, Flavour::v2board));
    (void)toJson(toPlanModel(p, Flavour::xboard));
  });
  attempt([&] { (void)planListFromJson(value); });
  readAndRewrite<panel::SubscriptionInfo>(value);
  attempt([&] { (void)toString(toSubscriptionModel(subscriptionInfoFromJson(value))); });
  readAndRewrite<PlanDetails>(value);
  attempt([&] { (void)toString(loginDataFromJson(value)); });
  attempt([&] { (void)toJson(loginDataFromJsonStrict(value)); });
  readAndRewrite<VerificationCodeResponse>(value);
  readAndRewrite<Order>(value);
  attempt([&] { (void)toJson(toOrderModel(orderFromJson(value))); });
  readAndRewrite<OrderPlan>(value);
  readAndRewrite<OrderResponse>(value);
  attempt([&] { (void)toJson(checkoutResponseFromJson(value)); });
  attempt([&] { (void)toJson(checkoutResponseFromXboardReply(value)); });
  attempt([&] {
    const auto m = paymentMethodInfoFromJson(value);
    (void)toJson(toPaymentMethodModel(m, Flavour::xboard));
    (void)toString(domainPaymentMethodFromModel(toPaymentMethodModel(m, Flavour::v2board)));
  });
  attempt([&] { (void)paymentMethodListFromJson(value); });
  attempt([&] { (void)normalizeCouponJson(value); });
  attempt([&] { (void)toJson(toCouponModel(couponDataFromJson(value))); });
  readAndRewrite<ConfigData>(value);
  readAndRewrite<Ticket>(value);
  readAndRewrite<TicketMessage>(value);
  attempt([&] { (void)toJson(toTicketDetailModel(ticketDetailFromJson(value))); });
  attempt([&] { (void)toString(domainNoticeFromModel(toNoticeModel(fromJson<Notice>(value)))); });
  readAndRewrite<InviteCodeIdForm>(value);
  readAndRewrite<InviteCodePvForm>(value);
  readAndRewrite<InviteStat>(value);
  attempt([&] {
    (void)toString(
        domainInviteFromModel(toInviteInfoModel(fromJson<InviteInfoStatRecordForm>(value))));
  });
  // The normalising step edits its argument, hence the copy. The contains check matters because
  // operator[] on a mutable object would insert a null for a missing key.
  attempt([&] {
    Json answer = value;
    normaliseInviteResponse(answer);
    if (answer.is_object() && answer.contains("data"))
      (void)toInviteInfoModel(fromJson<InviteInfoStatListForm>(answer["data"]));
  });
  attempt([&] { (void)fromJson<InviteStat>(inviteStatListToMap(value)); });
  attempt([&] {
    (void)toString(
        domainCommissionFromModel(toCommissionDetailModel(fromJson<CommissionDetail>(value))));
  });
  attempt([&] { (void)ticketListReader(value); });
  attempt([&] { (void)optionalTextReader(value); });
  (void)isNotFalse(value);
  readAndRewrite<DomainUser>(value);
  readAndRewrite<DomainSubscription>(value);
  attempt([&] { (void)domainSubscriptionFromJson(value); });
  (void)parsePanelDate(value);
  // When normalising yields no document, value_or passes the original value on, so the
  // configuration parser runs in either case.
  attempt([&] {
    const auto document = board::normalizeLegacyRemoteConfig(value);
    const auto c = board::parsedConfigurationFromJson(document.value_or(value),
                                                      QStringLiteral("xboard"), QDateTime());
    (void)board::parsedConfigurationToJson(c);
    (void)c.toString();
    (void)board::panelServiceText(c);
    (void)board::proxyServiceText(c);
    (void)board::webSocketServiceText(c);
  });
  if (value.is_object()) {
    // The same value under each key a reader looks at, to reach the field rules.
    for (const char* key : {"data", "plan", "user", "stat", "codes", "messages", "config",
                            "limit_plan_ids", "expired_at", "type"}) {
      // A fresh object each turn holds exactly one key: {"id":1} becomes {"data":{"id":1}}, then
      // {"plan":{"id":1}}, and so on.
      Json wrapped = Json::object();
      wrapped[key] = value;
      attempt([&] { (void)checkoutResponseFromXboardReply(wrapped); });
      attempt([&] {
        Json a = wrapped;
        normaliseInviteResponse(a);
      });
    }
  }
}

}  // namespace vusk::fuzz
