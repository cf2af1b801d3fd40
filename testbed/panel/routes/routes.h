#pragma once

// The panel's routes, one file per area. Each area lists its paths (below the API prefix) in a
// table; PanelServer::handle looks the path up and calls the handler with the store locked.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "panel_state.h"

namespace vusk::testbed {

// One request as the routes see it.
struct PanelRequest {
  const HttpStandIn::Incoming& in;
  const PanelServer& server;
  std::string rel;      // the path below the API prefix
  std::string baseUrl;  // scheme://host[:port] as the client addressed us
  bool v2 = false;      // the store's flavour is V2Board
  nlohmann::json body = nlohmann::json::object();  // the JSON or form body of a POST
  User* user = nullptr;                            // set for routes that need a session
  Session* session = nullptr;

  const std::string& method() const { return in.log.method; }
  std::string query(const std::string& k) const { return in.log.queryValue(k); }
  bool hasQuery(const std::string& k) const { return in.log.query.count(k) > 0; }
};

enum class Access {
  Public,   // answered without Authorization
  Session,  // needs a live session: request.user and request.session are set
};

using RouteHandler = HttpStandIn::Answer (*)(PanelState& s, PanelRequest& c);

struct Route {
  std::string_view path;
  Access access;
  bool postOnly;  // any other method gets 405 (after the session check)
  RouteHandler handler;
};

// ---- the areas --------------------------------------------------------------------------------
std::span<const Route> authRoutes();          // sign-in, registration, sessions
std::span<const Route> userRoutes();          // the account itself
std::span<const Route> subscriptionRoutes();  // subscription download, nodes
std::span<const Route> commerceRoutes();      // plans, orders, payments, coupons, gift cards
std::span<const Route> inviteRoutes();        // invite codes and commission
std::span<const Route> supportRoutes();       // notices, knowledge base, tickets
std::span<const Route> configRoutes();        // public and user configuration, app version

// The server extension's token-addressed endpoints ("<stem>{token}"), which no table can list.
std::optional<HttpStandIn::Answer> extensionSubscriptionRoute(PanelState& s, PanelRequest& c);

// The stand-in captcha provider scripts, outside the API prefix (takes the store's lock).
std::optional<HttpStandIn::Answer> captchaScriptRoute(PanelState& s, const std::string& path);

// Finds the session named by the Authorization header and sets request.user/session.
bool authorize(PanelState& s, PanelRequest& c);

// ---- reading requests ---------------------------------------------------------------------------
// The body as a JSON object (JSON or form fields); a malformed one throws (-> 400).
nlohmann::json parseBody(const HttpStandIn::Incoming& in);
// scheme://host[:port] from the Host header, or the listener's address when it is not plain.
std::string requestBaseUrl(const HttpStandIn::Incoming& in);
// A required body field as text / as an integer; missing or malformed throws BadRequest.
std::string requireText(const nlohmann::json& body, const std::string& key);
int64_t requireInt(const nlohmann::json& body, const std::string& key);
// An optional integer query parameter; malformed throws BadRequest.
int64_t queryInt(const PanelRequest& c, const std::string& key, int64_t fallback);

}  // namespace vusk::testbed
