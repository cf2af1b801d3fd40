// The subscription: the token-addressed download (the panel's own and the server extension's
// plain and enciphered endpoints), what getSubscribe reports, resetting its token, and the
// node list with its fingerprint.

#include <map>

#include "routes/routes.h"
#include "testbed/http/cipher.h"

namespace vusk::testbed {

using nlohmann::json;
using Answer = HttpStandIn::Answer;

namespace {

std::map<std::string, std::string> subscriptionHeaders(const User& u) {
  std::map<std::string, std::string> h;
  h["subscription-userinfo"] = "upload=" + std::to_string(u.seed.upload) +
                               "; download=" + std::to_string(u.seed.download) +
                               "; total=" + std::to_string(u.seed.transferEnable) +
                               "; expire=" + std::to_string(u.seed.expiredAt);
  h["content-disposition"] = "attachment; filename=\"" + u.seed.subscriptionName + "\"";
  h["profile-update-interval"] = "24";
  return h;
}

std::string yamlOf(const User& u) {
  return u.seed.subscriptionYaml.empty() ? PanelServer::demoSubscriptionYaml()
                                         : u.seed.subscriptionYaml;
}

// subscribe_url for the user's current token.
std::string subscribeUrl(const PanelState& s, const PanelRequest& c, const User& u) {
  std::string base = s.subscribeBase.empty() ? c.baseUrl : s.subscribeBase;
  return base + c.server.apiPrefix() + "/client/subscribe?token=" + u.token;
}

Answer download(PanelState& s, PanelRequest& c) {
  User* u = s.userByToken(c.query("token"));
  if (u == nullptr) return s.fail(403, "token is error");
  if (u->seed.banned) return s.fail(403, "该账户已被停止使用");
  return {200, yamlOf(*u), "text/yaml; charset=utf-8", subscriptionHeaders(*u)};
}

Answer getSubscribe(PanelState& s, PanelRequest& c) {
  const User& u = *c.user;
  json plan = s.planById(u.seed.planId);
  json d = {{"plan_id", u.seed.planId},
            {"token", u.token},
            {"expired_at", u.seed.expiredAt},
            {"u", u.seed.upload},
            {"d", u.seed.download},
            {"transfer_enable", u.seed.transferEnable},
            {"email", u.seed.email},
            {"uuid", u.uuid},
            {"device_limit", plan.is_object() ? plan.value("device_limit", json()) : json()},
            {"speed_limit", nullptr},
            {"next_reset_at", nullptr},
            {"alive_ip", 1},
            {"subscribe_url", subscribeUrl(s, c, u)},
            {"reset_day", nullptr}};
  if (plan.is_object()) {
    d["plan"] = {{"id", plan.value("id", 0)},
                 {"name", plan.value("name", "")},
                 {"price", plan.value("month_price", json())},
                 {"description", plan.value("content", json())},
                 {"transfer_enable", plan.value("transfer_enable", json())},
                 {"speed_limit", plan.value("speed_limit", json())}};
  } else {
    d["plan"] = nullptr;
  }
  for (auto it = u.seed.extraSubscribe.begin(); it != u.seed.extraSubscribe.end(); ++it)
    d[it.key()] = it.value();
  return s.ok(d);
}

// As the panels do: a new subscription token and a new uuid (the nodes' credentials).
Answer resetSecurity(PanelState& s, PanelRequest& c) {
  c.user->token = randomHex(16);
  c.user->uuid = randomUuid();
  return s.ok(subscribeUrl(s, c, *c.user));
}

Answer serverList(PanelState& s, PanelRequest& c) {
  std::string body = s.ok(s.servers).body;
  std::string etag = "\"" + sha1Hex(s.servers.dump()) + "\"";
  if (c.in.log.header("if-none-match") == etag)
    return {304, "", "application/json", {{"ETag", etag}}};
  return {200, body, "application/json", {{"ETag", etag}}};
}

Answer nodesFingerprint(PanelState& s, PanelRequest&) {
  if (!s.fpEnabled) return s.fail(404, "Not Found");
  std::string fp = s.fixedFp.empty() ? "vuskfp1:" + std::to_string(s.servers.size()) + "-" +
                                           sha1Hex(s.servers.dump())
                                     : s.fixedFp;
  return s.ok({{"fp", fp}});
}

constexpr Route kRoutes[] = {
    {"/client/subscribe", Access::Public, false, download},
    {"/user/getSubscribe", Access::Session, false, getSubscribe},
    {"/user/resetSecurity", Access::Session, false, resetSecurity},
    {"/user/server/fetch", Access::Session, false, serverList},
    {"/user/vusk/nodes-fp", Access::Session, false, nodesFingerprint},
};

}  // namespace

std::span<const Route> subscriptionRoutes() { return kRoutes; }

std::optional<Answer> extensionSubscriptionRoute(PanelState& s, PanelRequest& c) {
  const std::string& prefix = c.server.apiPrefix();
  for (bool enc : {false, true}) {
    std::string tmpl =
        enc ? c.server.encryptedSubscriptionPath() : c.server.plainSubscriptionPath();
    std::string stem = tmpl.substr(prefix.size(), tmpl.find("{token}") - prefix.size());
    if (c.rel.rfind(stem, 0) != 0 || c.rel.size() == stem.size()) continue;
    std::string token = c.rel.substr(stem.size());
    if (token.find('/') != std::string::npos) continue;
    User* u = s.userByToken(token);
    if (u == nullptr) return s.fail(404, "subscription not found");
    std::string yaml = yamlOf(*u);
    std::string payload = enc ? encipherSubscription(yaml, s.xorKey) : yaml;
    auto headers = subscriptionHeaders(*u);
    if (s.encryptedAsJson) {
      return Answer{200, json{{"data", payload}}.dump(), "application/json", headers};
    }
    return Answer{200, payload, "text/plain; charset=utf-8", headers};
  }
  return std::nullopt;
}

}  // namespace vusk::testbed
