#pragma once

// The panel's in-memory store, shared by PanelServer's seeding members and the route files.
// Everything in it is read and changed under PanelState::mutex.

#include <cstdint>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "testbed/panel/panel_server.h"

namespace vusk::testbed {

int64_t nowSeconds();
std::string randomHex(size_t bytes);
// A random uuid in its 8-4-4-4-12 form.
std::string randomUuid();
// A JSON value as text: strings as they are, null as "", anything else dumped.
std::string textOf(const nlohmann::json& v);

struct Session {
  std::string id;
  int seq = 0;
  int userId = 0;
  std::string ip;
  std::string ua;
  int64_t createdAt = 0;
  int64_t lastUsedAt = 0;
  std::string authValue;
};

struct User {
  int id = 0;
  UserSeed seed;
  std::string token;  // subscription token
  std::string uuid;
  std::string lastMailLink;
  nlohmann::json tickets = nlohmann::json::array();
  std::map<int, nlohmann::json> ticketMessages;
  nlohmann::json inviteCodes = nlohmann::json::array();
  std::vector<int64_t> inviteStat = {0, 0, 0, 0, 0};
  nlohmann::json commissions = nlohmann::json::array();
  nlohmann::json checkIn = {{"enabled", true}, {"checked_today", false}, {"streak", 0}};
  nlohmann::json trafficLog = nlohmann::json::array();
};

// The next invite code of `u`, as the panel lists it.
nlohmann::json inviteCodeRecord(const User& u, const std::string& code);

struct Order {
  int userId = 0;
  nlohmann::json data;
  OrderStatusScript script;
  int reads = 0;
};

// The status this read of the order shows (advances the order's script).
int scriptedStatus(Order& o);

struct PanelState {
  using json = nlohmann::json;
  using Answer = HttpStandIn::Answer;

  mutable std::mutex mutex;
  Flavour flavour = Flavour::XBoard;
  std::string xorKey;
  std::string subscribeBase;
  bool encryptedAsJson = true;
  int nextUserId = 1;
  int nextTicketId = 1;
  int nextOrderSeq = 1;
  int nextSessionSeq = 1;
  // When not 0, the time every session is stamped with as signed in and last used, whenever it
  // is used (a gallery's pictures of the device list then do not follow the wall clock).
  int64_t sessionTime = 0;
  int64_t sessionNow() const { return sessionTime != 0 ? sessionTime : nowSeconds(); }
  std::map<int, User> users;
  std::map<std::string, Session> sessions;  // bare token -> session
  json guestConfig;
  CaptchaScriptMode captchaScriptMode = CaptchaScriptMode::Solve;
  std::string captchaToken = "stand-in-captcha-token";
  json nodeSortConfig = json::object();
  json commConfig;
  json appVersion;
  json plans = json::array();
  json paymentMethods = json::array();
  std::map<std::string, json> coupons;
  std::map<std::string, std::string> emailCodes;  // e-mail (lower-cased) -> last code sent
  std::map<std::string, Order> orders;            // trade_no -> order
  OrderStatusScript defaultScript;
  std::map<std::string, std::pair<json, std::string>> giftCards;
  json notices = json::array();
  std::map<std::string, json> knowledge;  // language -> list
  json checkInResult;
  json servers = json::array();
  bool fpEnabled = true;
  std::string fixedFp;
  bool passwordChangeEndsSessions = false;

  User* userByEmail(const std::string& email);
  const User* userByEmail(const std::string& email) const;
  User& requireUser(const std::string& email);  // throws std::out_of_range
  User* userByToken(const std::string& token);

  // ---- envelopes of the current flavour ----
  Answer ok(const json& data, const json& extra = json::object()) const;
  Answer fail(int status, const std::string& message) const;
  Answer unauthorized() const;

  // Opens a session for `u`; returns the auth value the client stores.
  std::string newAuth(User& u, const std::string& ip, const std::string& ua);
  json userInfo(const User& u) const;
  json planById(int id) const;  // null when there is none
};

}  // namespace vusk::testbed
