/*
 * Reads panel JSON into the parsed records and turns those into the models handed to callers.
 * Several functions only choose the type for fromJson or copyTwin. The others add a step the field
 * tables cannot express: clearing plan fields for one flavour, rewriting the subscribe URL, or
 * taking a login's user object apart from its other fields.
 */
#include "models/panel_user.h"

namespace vusk::panel {

PlanModel toPlanModel(const Plan& p, Flavour flavour) {
  PlanModel m = copyTwin<PlanModel>(p);
  // Only v2board loses fields; any other flavour keeps the full copy. The clearing has to follow
  // copyTwin, which would otherwise fill the fields again.
  if (flavour == Flavour::v2board) {
    m.tags.reset();
    m.capacityLimit = nullptr;
    m.sell.reset();
    m.resetTrafficMethod.reset();
    m.createdAt.reset();
    m.updatedAt.reset();
  }
  return m;
}

std::vector<Plan> planListFromJson(const Json& data) {
  std::vector<Plan> plans;
  // Tested before jsonRead so that null counts as no plans; data of any other kind is left to the
  // reader to accept or refuse.
  if (data.is_null()) return plans;
  jsonRead(data, plans, {});
  return plans;
}

SubscriptionModel toSubscriptionModel(
    const SubscriptionInfo& s, const std::function<std::string(const std::string&)>& rewrite) {
  SubscriptionModel m;
  // No URL stays empty, a URL without a rewrite is copied as it is, and a URL with one takes the
  // result. An empty std::function tests false, so the default argument is not called.
  m.subscribeUrl =
      s.subscribeUrl && rewrite ? std::optional(rewrite(*s.subscribeUrl)) : s.subscribeUrl;
  if (s.plan) m.plan = toSubscriptionPlanModel(*s.plan);
  // Copied by hand because the nested plan changes type between the twins. A member added to
  // SubscriptionRecord must be added here too, or the model silently lacks it.
  m.token = s.token;
  m.expiredAt = s.expiredAt;
  m.u = s.u;
  m.d = s.d;
  m.transferEnable = s.transferEnable;
  m.planId = s.planId;
  m.email = s.email;
  m.uuid = s.uuid;
  m.deviceLimit = s.deviceLimit;
  m.speedLimit = s.speedLimit;
  m.nextResetAt = s.nextResetAt;
  return m;
}

namespace {
LoginData readLogin(const Json& j, bool strict) {
  if (!j.is_object()) detail::throwKind("an object", j);
  Json copy = j;
  // Null stands for no usable user; only an object replaces it.
  Json user = nullptr;
  if (const auto it = copy.find("user"); it != copy.end()) {
    if (it->is_object()) {
      user = *it;
    } else if (strict && !it->is_null()) {
      throw JsonReadError("user",
                          std::string("expected an object, got ") + detail::jsonKindName(*it));
    }
    // Has to happen before the generic read, since LoginData lists user among its fields and a
    // lenient login would otherwise pass a non-object on to fromJson. An object has been copied to
    // user by now, as erasing ends the iterator's life.
    copy.erase("user");
  }
  LoginData l = fromJson<LoginData>(copy);
  if (!user.is_null()) l.user = user;
  return l;
}
}  // namespace

LoginData loginDataFromJson(const Json& j) { return readLogin(j, false); }
LoginData loginDataFromJsonStrict(const Json& j) { return readLogin(j, true); }

UserInfo userInfoFromJson(const Json& j) { return fromJson<UserInfo>(j); }
UserModel toUserModel(const UserInfo& u) { return copyTwin<UserModel>(u); }
Plan planFromJson(const Json& j) { return fromJson<Plan>(j); }
PlanDetails planDetailsFromJson(const Json& j) { return fromJson<PlanDetails>(j); }
SubscriptionPlanModel toSubscriptionPlanModel(const PlanDetails& p) {
  return copyTwin<SubscriptionPlanModel>(p);
}
SubscriptionInfo subscriptionInfoFromJson(const Json& j) { return fromJson<SubscriptionInfo>(j); }
VerificationCodeResponse verificationCodeResponseFromJson(const Json& j) {
  return fromJson<VerificationCodeResponse>(j);
}

}  // namespace vusk::panel
