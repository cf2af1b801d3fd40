#include "panel/panel_server.h"

#include <httplib.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>

#include "common/text.h"
#include "panel/cipher.h"

namespace vusk::testbed {

using nlohmann::json;

namespace {

int64_t nowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string randomHex(size_t bytes) {
  std::vector<unsigned char> buf(bytes);
  RAND_bytes(buf.data(), static_cast<int>(buf.size()));
  return hexOf(buf.data(), buf.size());
}

std::string base64Url(const std::string& bytes) {
  std::string s = base64Encode(bytes);
  for (char& c : s) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  while (!s.empty() && s.back() == '=') s.pop_back();
  return s;
}

std::string bareToken(const std::string& value) {
  std::string t = trimmed(value);
  if (lowerAscii(t.substr(0, 7)) == "bearer ") t = trimmed(t.substr(7));
  return t;
}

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
  json tickets = json::array();
  std::map<int, json> ticketMessages;
  json inviteCodes = json::array();
  std::vector<int64_t> inviteStat = {0, 0, 0, 0, 0};
  json commissions = json::array();
  json checkIn = {{"enabled", true}, {"checked_today", false}, {"streak", 0}};
  json trafficLog = json::array();
};

// The next invite code of `u`, as the panel lists it.
json inviteCodeRecord(const User& u, const std::string& code) {
  return {{"id", static_cast<int>(u.inviteCodes.size()) + 1},
          {"user_id", u.id},
          {"code", code},
          {"pv", 0},
          {"status", 0},
          {"created_at", nowSeconds()},
          {"updated_at", nowSeconds()}};
}

struct Order {
  int userId = 0;
  json data;
  OrderStatusScript script;
  int reads = 0;
};

int scriptedStatus(Order& o) {
  if (o.script.empty()) return o.data.value("status", 0);
  int seen = o.reads++;
  for (size_t i = 0; i < o.script.size(); ++i) {
    const auto& [status, reads] = o.script[i];
    if (i + 1 == o.script.size() || seen < reads) return status;
    seen -= reads;
  }
  return o.script.back().first;
}

struct Ctx {
  const HttpStandIn::Incoming& in;
  json body;  // object: the JSON or form body
  User* user = nullptr;
  Session* session = nullptr;
  std::string baseUrl;  // scheme://host[:port] as the client addressed us

  std::string query(const std::string& k) const { return in.log.queryValue(k); }
  bool hasQuery(const std::string& k) const { return in.log.query.count(k) > 0; }
};

json parseBody(const HttpStandIn::Incoming& in) {
  const std::string& b = in.raw.body;
  std::string ct = lowerAscii(in.log.header("content-type"));
  std::string t = trimmed(b);
  if (t.empty()) return json::object();
  if (ct.find("json") != std::string::npos || t.front() == '{' || t.front() == '[') {
    json j = json::parse(t);  // a malformed body throws -> 400
    if (!j.is_object()) throw BadRequest("request body must be a JSON object");
    return j;
  }
  // Form fields (httplib decodes application/x-www-form-urlencoded into params).
  json j = json::object();
  httplib::Params params;
  httplib::detail::parse_query_text(b, params);
  for (const auto& [k, v] : params) j[k] = v;
  return j;
}

std::string textOf(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return {};
  return v.dump();
}

std::string requireText(const json& body, const std::string& key) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null() || textOf(*it).empty()) throw BadRequest(key + " 不能为空");
  if (!it->is_string() && !it->is_number()) throw BadRequest(key + " 格式有误");
  return textOf(*it);
}

int64_t requireInt(const json& body, const std::string& key) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) throw BadRequest(key + " 不能为空");
  if (it->is_number_integer()) return it->get<int64_t>();
  if (it->is_number()) return static_cast<int64_t>(it->get<double>());
  if (it->is_string()) {
    try {
      size_t used = 0;
      int64_t v = std::stoll(it->get<std::string>(), &used);
      if (used == it->get<std::string>().size()) return v;
    } catch (const std::exception&) {
    }
  }
  throw BadRequest(key + " 格式有误");
}

int64_t queryInt(const Ctx& c, const std::string& key, int64_t fallback) {
  std::string v = c.query(key);
  if (v.empty()) return fallback;
  try {
    size_t used = 0;
    int64_t n = std::stoll(v, &used);
    if (used == v.size()) return n;
  } catch (const std::exception&) {
  }
  throw BadRequest(key + " 格式有误");
}

}  // namespace

const char* toString(Flavour f) { return f == Flavour::V2Board ? "v2board" : "xboard"; }

Flavour flavourFromString(const std::string& text) {
  std::string t = lowerAscii(trimmed(text));
  return (t == "v2board" || t == "xv2b") ? Flavour::V2Board : Flavour::XBoard;
}

struct PanelServer::State {
  mutable std::mutex mutex;
  Flavour flavour = Flavour::XBoard;
  std::string xorKey;
  std::string subscribeBase;
  bool encryptedAsJson = true;
  int nextUserId = 1;
  int nextTicketId = 1;
  int nextOrderSeq = 1;
  int nextSessionSeq = 1;
  std::map<int, User> users;
  std::map<std::string, Session> sessions;  // bare token -> session
  json guestConfig;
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

  User* userByEmail(const std::string& email) {
    for (auto& [id, u] : users)
      if (lowerAscii(u.seed.email) == lowerAscii(email)) return &u;
    return nullptr;
  }
  const User* userByEmail(const std::string& email) const {
    return const_cast<State*>(this)->userByEmail(email);
  }
  User& requireUser(const std::string& email) {
    User* u = userByEmail(email);
    if (u == nullptr) throw std::out_of_range("no user " + email);
    return *u;
  }
  User* userByToken(const std::string& token) {
    for (auto& [id, u] : users)
      if (u.token == token) return &u;
    return nullptr;
  }

  // ---- envelopes ----
  HttpStandIn::Answer ok(const json& data, const json& extra = json::object()) const {
    json body;
    if (flavour == Flavour::V2Board) {
      body = {{"data", data}};
    } else {
      body = {{"status", "success"}, {"message", "操作成功"}, {"data", data}, {"error", nullptr}};
    }
    for (auto it = extra.begin(); it != extra.end(); ++it) body[it.key()] = it.value();
    return {200, body.dump(), "application/json", {}};
  }
  HttpStandIn::Answer fail(int status, const std::string& message) const {
    json body;
    if (flavour == Flavour::V2Board) {
      body = {{"message", message}};
    } else {
      body = {{"status", "fail"}, {"message", message}, {"data", nullptr}, {"error", nullptr}};
    }
    return {status, body.dump(), "application/json", {}};
  }
  HttpStandIn::Answer unauthorized() const {
    return fail(flavour == Flavour::V2Board ? 403 : 401, "未登录或登陆已过期");
  }

  std::string newAuth(User& u, const std::string& ip, const std::string& ua) {
    Session s;
    s.userId = u.id;
    s.ip = ip;
    s.ua = ua;
    s.createdAt = s.lastUsedAt = nowSeconds();
    s.seq = nextSessionSeq++;
    if (flavour == Flavour::V2Board) {
      s.id = randomHex(16);
      std::string header = base64Url(json{{"alg", "HS256"}, {"typ", "JWT"}}.dump());
      std::string payload = base64Url(json{{"id", u.id}, {"session", s.id}}.dump());
      std::string token = header + "." + payload + "." + base64Url(randomHex(16));
      s.authValue = token;
      sessions[token] = s;
      return token;
    }
    s.id = std::to_string(s.seq);
    std::string token = s.id + "|" + randomHex(20);
    s.authValue = "Bearer " + token;
    sessions[token] = s;
    return s.authValue;
  }

  json userInfo(const User& u) const {
    json d = {{"email", u.seed.email},
              {"transfer_enable", u.seed.transferEnable},
              {"last_login_at", nowSeconds()},
              {"created_at", nowSeconds() - 86400 * 100},
              {"banned", u.seed.banned ? 1 : 0},
              {"remind_expire", 1},
              {"remind_traffic", 1},
              {"expired_at", u.seed.expiredAt},
              {"balance", u.seed.balance},
              {"commission_balance", u.seed.commissionBalance},
              {"plan_id", u.seed.planId},
              {"discount", nullptr},
              {"commission_rate", nullptr},
              {"telegram_id", nullptr},
              {"uuid", u.uuid},
              {"avatar_url", "https://cdn.v2ex.com/gravatar/" + sha1Hex(u.seed.email) + "?s=64"}};
    for (auto it = u.seed.extraInfo.begin(); it != u.seed.extraInfo.end(); ++it)
      d[it.key()] = it.value();
    return d;
  }

  json planById(int id) const {
    for (const auto& p : plans)
      if (p.value("id", -1) == id) return p;
    return nullptr;
  }
};

PanelServer::PanelServer(PanelOptions options)
    : HttpStandIn(options.ca), options_(std::move(options)), state_(std::make_unique<State>()) {
  if (options_.apiPrefix.empty() || options_.apiPrefix.front() != '/')
    options_.apiPrefix = "/" + options_.apiPrefix;
  while (options_.apiPrefix.size() > 1 && options_.apiPrefix.back() == '/')
    options_.apiPrefix.pop_back();
  state_->flavour = options_.flavour;
  state_->xorKey = options_.xorKey;
  state_->guestConfig = {{"tos_url", nullptr},
                         {"is_email_verify", 0},
                         {"is_invite_force", 0},
                         {"email_whitelist_suffix", 0},
                         {"is_captcha", 0},
                         {"captcha_type", "recaptcha"},
                         {"recaptcha_site_key", nullptr},
                         {"recaptcha_v3_site_key", nullptr},
                         {"recaptcha_v3_score_threshold", 0.5},
                         {"turnstile_site_key", nullptr},
                         {"app_description", "Vusk testbed panel"},
                         {"app_url", "https://panel-a.test"},
                         {"logo", nullptr},
                         {"is_recaptcha", 0}};
  state_->commConfig = {
      {"is_telegram", 0},       {"telegram_discuss_link", nullptr},
      {"stripe_pk", nullptr},   {"withdraw_methods", json::array({"支付宝", "USDT", "Paypal"})},
      {"withdraw_close", 0},    {"currency", "CNY"},
      {"currency_symbol", "¥"}, {"commission_distribution_enable", 0}};
  state_->appVersion = {{"windows_version", "0.1.0"},
                        {"windows_download_url", "https://panel-a.test/download/vusk-setup.exe"},
                        {"macos_version", "0.1.0"},
                        {"macos_download_url", ""}};
  state_->checkInResult = {
      {"success", true}, {"message", "签到成功"}, {"streak", 1}, {"traffic", "100 MB"}};
  state_->plans = json::array({{{"id", 1},
                                {"group_id", 1},
                                {"transfer_enable", 100},
                                {"name", "Standard"},
                                {"tags", json::array({"popular"})},
                                {"speed_limit", nullptr},
                                {"show", 1},
                                {"content", "<p>100 GB per month</p>"},
                                {"onetime_price", nullptr},
                                {"month_price", 1500},
                                {"quarter_price", 4000},
                                {"half_year_price", nullptr},
                                {"year_price", 15000},
                                {"two_year_price", nullptr},
                                {"three_year_price", nullptr},
                                {"reset_price", 500},
                                {"capacity_limit", nullptr},
                                {"device_limit", 3},
                                {"sell", 1},
                                {"renew", 1},
                                {"reset_traffic_method", 0},
                                {"sort", 1},
                                {"created_at", 1700000000},
                                {"updated_at", 1700000000}}});
  state_->paymentMethods = json::array({{{"id", 1},
                                         {"name", "Alipay"},
                                         {"payment", "AlipayF2F"},
                                         {"icon", nullptr},
                                         {"handling_fee_fixed", 0},
                                         {"handling_fee_percent", 0}}});
  state_->servers = json::array({{{"id", 1},
                                  {"type", "shadowsocks"},
                                  {"name", "Demo HK 01"},
                                  {"rate", "1"},
                                  {"tags", json::array({"HK"})},
                                  {"version", 1},
                                  {"is_online", 1}},
                                 {{"id", 2},
                                  {"type", "vmess"},
                                  {"name", "Demo JP 01"},
                                  {"rate", "1.5"},
                                  {"tags", json::array({"JP"})},
                                  {"version", 1},
                                  {"is_online", 1}}});
}

PanelServer::~PanelServer() { stop(); }

template <typename T>
T PanelServer::field(T State::*member) const {
  std::lock_guard lock(state_->mutex);
  return (*state_).*member;
}

template <typename T>
void PanelServer::setField(T State::*member, T value) {
  std::lock_guard lock(state_->mutex);
  (*state_).*member = std::move(value);
}

template <typename Member, typename T>
void PanelServer::setUserField(const std::string& email, Member member, T value) {
  std::lock_guard lock(state_->mutex);
  state_->requireUser(email).*member = std::move(value);
}

void PanelServer::setFlavour(Flavour f) { setField(&State::flavour, f); }
Flavour PanelServer::flavour() const { return field(&State::flavour); }
std::string PanelServer::xorKey() const { return field(&State::xorKey); }
void PanelServer::setXorKey(const std::string& key) { setField(&State::xorKey, key); }

int PanelServer::addUser(const UserSeed& seed) {
  std::lock_guard lock(state_->mutex);
  if (state_->userByEmail(seed.email) != nullptr)
    throw std::invalid_argument("user exists: " + seed.email);
  User u;
  u.id = state_->nextUserId++;
  u.seed = seed;
  if (u.seed.expiredAt == 0) u.seed.expiredAt = nowSeconds() + 30 * 86400;
  u.token = randomHex(16);
  std::string h = randomHex(16);
  u.uuid = h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) +
           "-" + h.substr(20, 12);
  int id = u.id;
  state_->users[id] = std::move(u);
  return id;
}

std::string PanelServer::issueAuth(const std::string& email) {
  std::lock_guard lock(state_->mutex);
  return state_->newAuth(state_->requireUser(email), "127.0.0.1", "testbed");
}

void PanelServer::revokeSessions(const std::string& email) {
  std::lock_guard lock(state_->mutex);
  int id = state_->requireUser(email).id;
  std::erase_if(state_->sessions, [id](const auto& p) { return p.second.userId == id; });
}

std::string PanelServer::subscriptionToken(const std::string& email) const {
  std::lock_guard lock(state_->mutex);
  const User* u = state_->userByEmail(email);
  if (u == nullptr) throw std::out_of_range("no user " + email);
  return u->token;
}

std::string PanelServer::subscribeUrl(const std::string& email, const std::string& baseUrl) const {
  return baseUrl + options_.apiPrefix + "/client/subscribe?token=" + subscriptionToken(email);
}

void PanelServer::setSubscriptionYaml(const std::string& email, const std::string& yaml) {
  std::lock_guard lock(state_->mutex);
  state_->requireUser(email).seed.subscriptionYaml = yaml;
}

void PanelServer::setUsage(const std::string& email, int64_t upload, int64_t download,
                           int64_t total, int64_t expiredAt) {
  std::lock_guard lock(state_->mutex);
  User& u = state_->requireUser(email);
  u.seed.upload = upload;
  u.seed.download = download;
  u.seed.transferEnable = total;
  u.seed.expiredAt = expiredAt;
}

std::string PanelServer::password(const std::string& email) const {
  std::lock_guard lock(state_->mutex);
  const User* u = state_->userByEmail(email);
  return u ? u->seed.password : std::string();
}

std::string PanelServer::lastEmailCode(const std::string& email) const {
  std::lock_guard lock(state_->mutex);
  auto it = state_->emailCodes.find(lowerAscii(email));
  return it == state_->emailCodes.end() ? std::string() : it->second;
}

std::string PanelServer::lastMailLinkToken(const std::string& email) const {
  std::lock_guard lock(state_->mutex);
  const User* u = state_->userByEmail(email);
  return u ? u->lastMailLink : std::string();
}

void PanelServer::setSubscribeBaseUrl(const std::string& base) {
  setField(&State::subscribeBase, base);
}
void PanelServer::setGuestConfig(const json& data) { setField(&State::guestConfig, data); }
void PanelServer::setNodeSortConfig(const json& data) { setField(&State::nodeSortConfig, data); }
void PanelServer::setCommConfig(const json& data) { setField(&State::commConfig, data); }
void PanelServer::setAppVersion(const json& data) { setField(&State::appVersion, data); }

void PanelServer::addPlan(const json& plan) {
  if (!plan.is_object() || !plan.contains("id")) throw std::invalid_argument("plan needs an id");
  std::lock_guard lock(state_->mutex);
  state_->plans.push_back(plan);
}
void PanelServer::clearPlans() {
  std::lock_guard lock(state_->mutex);
  state_->plans = json::array();
}

void PanelServer::addPaymentMethod(const json& method) {
  std::lock_guard lock(state_->mutex);
  state_->paymentMethods.push_back(method);
}

void PanelServer::addCoupon(const json& coupon) {
  if (!coupon.is_object() || !coupon.contains("code"))
    throw std::invalid_argument("coupon needs a code");
  std::lock_guard lock(state_->mutex);
  state_->coupons[textOf(coupon["code"])] = coupon;
}

std::string PanelServer::addOrder(const std::string& email, const json& order) {
  std::lock_guard lock(state_->mutex);
  User& u = state_->requireUser(email);
  Order o;
  o.userId = u.id;
  o.data = order;
  std::string tradeNo = order.contains("trade_no")
                            ? textOf(order["trade_no"])
                            : "T" + std::to_string(1000000 + state_->nextOrderSeq++);
  o.data["trade_no"] = tradeNo;
  if (!o.data.contains("status")) o.data["status"] = 0;
  if (!o.data.contains("created_at")) o.data["created_at"] = nowSeconds();
  o.script = state_->defaultScript;
  state_->orders[tradeNo] = std::move(o);
  return tradeNo;
}

json PanelServer::orders(const std::string& email) const {
  std::lock_guard lock(state_->mutex);
  const User* u = state_->userByEmail(email);
  json out = json::array();
  if (u == nullptr) return out;
  for (const auto& [no, o] : state_->orders)
    if (o.userId == u->id) out.push_back(o.data);
  return out;
}

void PanelServer::setOrderStatusScript(const std::string& tradeNo, OrderStatusScript script) {
  std::lock_guard lock(state_->mutex);
  auto it = state_->orders.find(tradeNo);
  if (it == state_->orders.end()) throw std::out_of_range("no order " + tradeNo);
  it->second.script = std::move(script);
  it->second.reads = 0;
}

void PanelServer::setDefaultOrderStatusScript(OrderStatusScript script) {
  std::lock_guard lock(state_->mutex);
  state_->defaultScript = std::move(script);
}

void PanelServer::addGiftCard(const std::string& code, const json& data,
                              const std::string& message) {
  std::lock_guard lock(state_->mutex);
  state_->giftCards[code] = {data, message};
}

void PanelServer::addNotice(const json& notice) {
  std::lock_guard lock(state_->mutex);
  state_->notices.push_back(notice);
}

void PanelServer::addKnowledge(const std::string& language, const json& article) {
  std::lock_guard lock(state_->mutex);
  auto& list = state_->knowledge[language];
  if (!list.is_array()) list = json::array();
  list.push_back(article);
}

int PanelServer::addTicket(const std::string& email, const json& ticket, const json& messages) {
  std::lock_guard lock(state_->mutex);
  User& u = state_->requireUser(email);
  json t = ticket;
  int id = t.contains("id") ? t["id"].get<int>() : state_->nextTicketId++;
  t["id"] = id;
  t["user_id"] = u.id;
  if (!t.contains("level")) t["level"] = 1;
  if (!t.contains("reply_status")) t["reply_status"] = 0;
  if (!t.contains("status")) t["status"] = 0;
  if (!t.contains("created_at")) t["created_at"] = nowSeconds();
  if (!t.contains("updated_at")) t["updated_at"] = nowSeconds();
  u.tickets.push_back(t);
  u.ticketMessages[id] = messages;
  return id;
}

json PanelServer::tickets(const std::string& email) const {
  std::lock_guard lock(state_->mutex);
  const User* u = state_->userByEmail(email);
  return u ? u->tickets : json::array();
}

void PanelServer::addInviteCode(const std::string& email, const std::string& code) {
  std::lock_guard lock(state_->mutex);
  User& u = state_->requireUser(email);
  u.inviteCodes.push_back(inviteCodeRecord(u, code));
}

void PanelServer::setInviteStat(const std::string& email, const std::vector<int64_t>& stat) {
  setUserField(email, &User::inviteStat, stat);
}

void PanelServer::addCommission(const std::string& email, const json& record) {
  std::lock_guard lock(state_->mutex);
  state_->requireUser(email).commissions.push_back(record);
}

void PanelServer::setCheckInStatus(const std::string& email, const json& status) {
  setUserField(email, &User::checkIn, status);
}
void PanelServer::setCheckInResult(const json& data) { setField(&State::checkInResult, data); }
void PanelServer::setTrafficLog(const std::string& email, const json& data) {
  setUserField(email, &User::trafficLog, data);
}
void PanelServer::setServerList(const json& servers) { setField(&State::servers, servers); }
void PanelServer::setNodesFingerprintEnabled(bool on) { setField(&State::fpEnabled, on); }
void PanelServer::setNodesFingerprint(const std::string& fp) { setField(&State::fixedFp, fp); }

std::string PanelServer::plainSubscriptionPath() const {
  return options_.apiPrefix + "/vusk/subscribe/{token}";
}

std::string PanelServer::encryptedSubscriptionPath() const {
  return options_.apiPrefix + "/vusk/subscribe-encrypt/{token}";
}

json PanelServer::remoteSubscriptionSection(const std::string& baseUrl) const {
  return {{"urls", json::array({{{"url", baseUrl},
                                 {"description", "testbed panel"},
                                 {"supportEncrypt", true},
                                 {"endpoints",
                                  {{"v1",
                                    {{"path", plainSubscriptionPath()},
                                     {"requiresToken", true},
                                     {"method", "GET"},
                                     {"description", "plain"},
                                     {"isEncrypt", false}}},
                                   {"v2",
                                    {{"path", encryptedSubscriptionPath()},
                                     {"requiresToken", true},
                                     {"method", "GET"},
                                     {"description", "enciphered"},
                                     {"isEncrypt", true}}}}}}})},
          {"enableEncrypt", true},
          {"preferredEncryptVersion", "v2"}};
}

void PanelServer::setEncryptedAnswerAsJson(bool asJson) {
  std::lock_guard lock(state_->mutex);
  state_->encryptedAsJson = asJson;
}

std::string PanelServer::demoSubscriptionYaml(const std::string& label) {
  std::string yaml =
      "mixed-port: 7890\n"
      "allow-lan: false\n"
      "mode: rule\n"
      "log-level: info\n"
      "proxies:\n";
  const char* regions[] = {"HK", "JP", "US"};
  int port = 18388;
  for (const char* r : regions) {
    yaml += "  - name: \"" + label + " " + r + " 01\"\n";
    yaml += "    type: ss\n    server: 127.0.0.1\n    port: " + std::to_string(port++) + "\n";
    yaml += "    cipher: aes-128-gcm\n    password: testbed\n    udp: true\n";
  }
  yaml +=
      "proxy-groups:\n"
      "  - name: Proxy\n"
      "    type: select\n"
      "    proxies: [Auto, \"" +
      label + " HK 01\", \"" + label + " JP 01\", \"" + label +
      " US 01\"]\n"
      "  - name: Auto\n"
      "    type: url-test\n"
      "    url: http://www.gstatic.com/generate_204\n"
      "    interval: 300\n"
      "    proxies: [\"" +
      label + " HK 01\", \"" + label + " JP 01\", \"" + label +
      " US 01\"]\n"
      "rules:\n"
      "  - DOMAIN-SUFFIX,local,DIRECT\n"
      "  - IP-CIDR,127.0.0.0/8,DIRECT\n"
      "  - MATCH,Proxy\n";
  return yaml;
}

// ------------------------------------------------------------------------------------------
// Request handling

HttpStandIn::Answer PanelServer::handle(const Incoming& in) {
  State& s = *state_;
  const std::string& path = in.log.path;
  // The Host header names the domain the client used (so subscribe_url keeps the test name);
  // anything but a plain host[:port] falls back to the bound address.
  std::string host = in.log.header("host");
  bool plainHost =
      !host.empty() && host.size() < 256 &&
      std::all_of(host.begin(), host.end(), [](unsigned char ch) {
        return std::isalnum(ch) || ch == '.' || ch == '-' || ch == ':' || ch == '[' || ch == ']';
      });
  if (!plainHost) host = in.listener.host + ":" + std::to_string(in.listener.port);
  Ctx c{in, json::object(), nullptr, nullptr,
        std::string(in.listener.tls ? "https://" : "http://") + host};

  if (path.rfind(options_.apiPrefix + "/", 0) != 0) {
    std::lock_guard lock(s.mutex);
    return s.fail(404, "Not Found");
  }
  const std::string rel = path.substr(options_.apiPrefix.size());
  const std::string& method = in.log.method;
  if (method == "POST") c.body = parseBody(in);

  std::lock_guard lock(s.mutex);
  const bool v2 = s.flavour == Flavour::V2Board;

  auto subscriptionHeaders = [&](const User& u) {
    std::map<std::string, std::string> h;
    h["subscription-userinfo"] = "upload=" + std::to_string(u.seed.upload) +
                                 "; download=" + std::to_string(u.seed.download) +
                                 "; total=" + std::to_string(u.seed.transferEnable) +
                                 "; expire=" + std::to_string(u.seed.expiredAt);
    h["content-disposition"] = "attachment; filename=\"" + u.seed.subscriptionName + "\"";
    h["profile-update-interval"] = "24";
    return h;
  };
  auto yamlOf = [](const User& u) {
    return u.seed.subscriptionYaml.empty() ? demoSubscriptionYaml() : u.seed.subscriptionYaml;
  };

  // ---- token-addressed subscription endpoints (no Authorization) --------------------------
  if (rel == "/client/subscribe") {
    User* u = s.userByToken(c.query("token"));
    if (u == nullptr) return s.fail(403, "token is error");
    if (u->seed.banned) return s.fail(403, "该账户已被停止使用");
    return {200, yamlOf(*u), "text/yaml; charset=utf-8", subscriptionHeaders(*u)};
  }
  for (bool enc : {false, true}) {
    std::string tmpl = (enc ? encryptedSubscriptionPath() : plainSubscriptionPath());
    std::string stem =
        tmpl.substr(options_.apiPrefix.size(), tmpl.find("{token}") - options_.apiPrefix.size());
    if (rel.rfind(stem, 0) != 0 || rel.size() == stem.size()) continue;
    std::string token = rel.substr(stem.size());
    if (token.find('/') != std::string::npos) continue;
    User* u = s.userByToken(token);
    if (u == nullptr) return s.fail(404, "subscription not found");
    std::string yaml = yamlOf(*u);
    std::string payload = enc ? encipherSubscription(yaml, s.xorKey) : yaml;
    auto headers = subscriptionHeaders(*u);
    if (s.encryptedAsJson) {
      return {200, json{{"data", payload}}.dump(), "application/json", headers};
    }
    return {200, payload, "text/plain; charset=utf-8", headers};
  }

  // ---- auth-free paths ----------------------------------------------------------------------
  if (rel == "/guest/comm/config") return s.ok(s.guestConfig);
  if (rel == "/guest/node-sort/config") return s.ok(s.nodeSortConfig);

  if (rel == "/passport/auth/login") {
    if (method != "POST") return s.fail(405, "Method Not Allowed");
    std::string email = requireText(c.body, "email");
    std::string pass = requireText(c.body, "password");
    User* u = s.userByEmail(email);
    if (u == nullptr || u->seed.password != pass) return s.fail(400, "邮箱或密码错误");
    if (u->seed.banned) return s.fail(400, "该账户已被停止使用");
    std::string auth = s.newAuth(*u, in.log.remoteAddr, in.log.header("user-agent"));
    json data = {{"token", u->token}, {"auth_data", auth}, {"is_admin", 0}};
    return s.ok(data);
  }
  if (rel == "/passport/auth/register") {
    if (method != "POST") return s.fail(405, "Method Not Allowed");
    std::string email = requireText(c.body, "email");
    std::string pass = requireText(c.body, "password");
    if (pass.size() < 8) return s.fail(400, "密码长度最小8位");
    if (s.userByEmail(email) != nullptr) return s.fail(400, "邮箱已在系统中存在");
    auto readFlag = [](const json& v) {
      return v.is_boolean() ? v.get<bool>() : (v.is_number() && v.get<double>() == 1);
    };
    bool verify = readFlag(s.guestConfig.value("is_email_verify", json(0)));
    bool inviteForce = readFlag(s.guestConfig.value("is_invite_force", json(0)));
    if (inviteForce && textOf(c.body.value("invite_code", json())).empty())
      return s.fail(400, "必须使用邀请码才可以注册");
    if (verify) {
      // The code was sent to an address without an account: kept under the e-mail key.
      auto it = s.emailCodes.find(lowerAscii(email));
      std::string code = it == s.emailCodes.end() ? std::string() : it->second;
      if (code.empty() || textOf(c.body.value("email_code", json())) != code)
        return s.fail(400, "邮箱验证码有误");
    }
    UserSeed seed;
    seed.email = email;
    seed.password = pass;
    User nu;
    nu.id = s.nextUserId++;
    nu.seed = seed;
    nu.seed.expiredAt = nowSeconds() + 86400;
    nu.token = randomHex(16);
    nu.uuid = randomHex(16);
    int id = nu.id;
    s.users[id] = std::move(nu);
    std::string auth = s.newAuth(s.users[id], in.log.remoteAddr, in.log.header("user-agent"));
    return s.ok({{"token", s.users[id].token}, {"auth_data", auth}, {"is_admin", 0}});
  }
  if (rel == "/passport/comm/sendEmailVerify") {
    if (method != "POST") return s.fail(405, "Method Not Allowed");
    std::string email = requireText(c.body, "email");
    std::string code = std::to_string(100000 + (std::hash<std::string>{}(randomHex(4)) % 900000));
    s.emailCodes[lowerAscii(email)] = code;
    return s.ok(true);
  }
  if (rel == "/passport/auth/forget") {
    if (method != "POST") return s.fail(405, "Method Not Allowed");
    std::string email = requireText(c.body, "email");
    std::string pass = requireText(c.body, "password");
    std::string code = requireText(c.body, "email_code");
    User* u = s.userByEmail(email);
    if (u == nullptr) return s.fail(400, "该邮箱不存在系统中");
    auto codeIt = s.emailCodes.find(lowerAscii(email));
    if (codeIt == s.emailCodes.end() || codeIt->second != code)
      return s.fail(400, "邮箱验证码有误");
    u->seed.password = pass;
    s.emailCodes.erase(codeIt);
    return s.ok(true);
  }
  if (rel == "/passport/auth/loginWithMailLink") {
    if (method != "POST") return s.fail(405, "Method Not Allowed");
    std::string email = requireText(c.body, "email");
    if (User* u = s.userByEmail(email)) u->lastMailLink = randomHex(16);
    return s.ok(true);
  }
  if (rel == "/passport/auth/token2Login") {
    std::string verify = c.query("verify");
    if (verify.empty()) return s.fail(400, "verify 不能为空");
    for (auto& [id, u] : s.users) {
      if (!u.lastMailLink.empty() && u.lastMailLink == verify) {
        u.lastMailLink.clear();
        std::string auth = s.newAuth(u, in.log.remoteAddr, in.log.header("user-agent"));
        return s.ok({{"token", u.token}, {"auth_data", auth}, {"is_admin", 0}});
      }
    }
    return s.fail(400, "令牌有误");
  }

  // ---- everything else needs Authorization ------------------------------------------------
  {
    std::string bare = bareToken(in.log.header("authorization"));
    auto it = bare.empty() ? s.sessions.end() : s.sessions.find(bare);
    if (it == s.sessions.end()) return s.unauthorized();
    auto uit = s.users.find(it->second.userId);
    if (uit == s.users.end()) return s.unauthorized();
    c.session = &it->second;
    c.user = &uit->second;
    c.session->lastUsedAt = nowSeconds();
  }
  User& u = *c.user;
  auto requirePost = [&]() -> bool { return method == "POST"; };

  if (rel == "/user/info") return s.ok(s.userInfo(u));
  if (rel == "/user/getSubscribe") {
    json plan = s.planById(u.seed.planId);
    std::string base = s.subscribeBase.empty() ? c.baseUrl : s.subscribeBase;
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
              {"subscribe_url", base + options_.apiPrefix + "/client/subscribe?token=" + u.token},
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
  if (rel == "/user/update") {
    if (!requirePost()) return s.fail(405, "Method Not Allowed");
    for (const char* k : {"remind_expire", "remind_traffic"})
      if (c.body.contains(k)) u.seed.extraInfo[k] = requireInt(c.body, k) ? 1 : 0;
    return s.ok(true);
  }
  if (rel == "/user/changePassword") {
    if (!requirePost()) return s.fail(405, "Method Not Allowed");
    std::string oldPass = requireText(c.body, "old_password");
    std::string newPass = requireText(c.body, "new_password");
    if (oldPass != u.seed.password) return s.fail(400, "旧密码有误");
    if (newPass.size() < 8) return s.fail(400, "密码长度最小8位");
    u.seed.password = newPass;
    return s.ok(true);
  }
  if (rel == "/user/getQuickLoginUrl") {
    return s.ok(c.baseUrl + "/#/login?verify=" + randomHex(12) + "&redirect=dashboard");
  }
  if (rel == "/user/getActiveSession") {
    if (v2) {
      json d = json::object();
      for (const auto& [tok, sess] : s.sessions) {
        if (sess.userId != u.id) continue;
        d[sess.id] = {{"ip", sess.ip},
                      {"ua", sess.ua},
                      {"login_at", sess.createdAt},
                      {"auth_data", sess.authValue}};
      }
      return s.ok(d);
    }
    json d = json::array();
    for (const auto& [tok, sess] : s.sessions) {
      if (sess.userId != u.id) continue;
      d.push_back({{"id", sess.seq},
                   {"name", "vuskdev1|" + sess.ip + "|" + sess.ua},
                   {"created_at", sess.createdAt},
                   {"last_used_at", sess.lastUsedAt}});
    }
    return s.ok(d);
  }
  if (rel == "/user/removeActiveSession") {
    if (!requirePost()) return s.fail(405, "Method Not Allowed");
    std::string sid = requireText(c.body, "session_id");
    size_t n = std::erase_if(
        s.sessions, [&](const auto& p) { return p.second.userId == u.id && p.second.id == sid; });
    if (n == 0) return s.fail(400, "会话不存在");
    return s.ok(true);
  }
  if (rel == "/user/resetSecurity") {
    u.token = randomHex(16);
    std::string base = s.subscribeBase.empty() ? c.baseUrl : s.subscribeBase;
    return s.ok(base + options_.apiPrefix + "/client/subscribe?token=" + u.token);
  }
  if (rel == "/user/checkin") {
    if (method == "POST") {
      if (!u.checkIn.value("enabled", false)) return s.fail(400, "签到未开启");
      if (u.checkIn.value("checked_today", false)) return s.fail(400, "今天已经签到过了");
      u.checkIn["checked_today"] = true;
      u.checkIn["streak"] = u.checkIn.value("streak", 0) + 1;
      return s.ok(s.checkInResult);
    }
    return s.ok(u.checkIn);
  }
  if (rel == "/user/comm/config") return s.ok(s.commConfig);
  if (rel == "/user/stat/getTrafficLog") return s.ok(u.trafficLog);
  if ((rel == "/user/redeemgiftcard" && v2) || (rel == "/user/gift-card/redeem" && !v2)) {
    if (!requirePost()) return s.fail(405, "Method Not Allowed");
    std::string code = requireText(c.body, v2 ? "giftcard" : "code");
    auto it = s.giftCards.find(code);
    if (it == s.giftCards.end()) return s.fail(400, "礼品卡无效");
    auto [data, message] = it->second;
    s.giftCards.erase(it);
    return s.ok(data, {{"message", message}});
  }
  if (rel == "/user/knowledge/fetch") {
    if (c.hasQuery("id")) {
      int64_t id = queryInt(c, "id", 0);
      for (const auto& [lang, list] : s.knowledge)
        for (const auto& a : list)
          if (a.value("id", -1) == id) return s.ok(a);
      return s.fail(400, "文章不存在");
    }
    std::string lang = c.query("language");
    auto it = s.knowledge.find(lang);
    if (it == s.knowledge.end() || it->second.empty()) return s.ok(json::array());
    json grouped = json::object();
    for (const auto& a : it->second) {
      std::string cat = a.value("category", "Other");
      json brief = a;
      brief.erase("body");
      if (!grouped.contains(cat)) grouped[cat] = json::array();
      grouped[cat].push_back(brief);
    }
    return s.ok(grouped);
  }
  if (rel == "/user/notice/fetch") {
    return s.ok(s.notices, {{"total", s.notices.size()}});
  }
  if (rel == "/user/plan/fetch") {
    if (c.hasQuery("id")) {
      json p = s.planById(static_cast<int>(queryInt(c, "id", 0)));
      if (p.is_null()) return s.fail(400, "该订阅不存在");
      return s.ok(p);
    }
    json visible = json::array();
    for (const auto& p : s.plans)
      if (p.value("show", json(1)) != json(0)) visible.push_back(p);
    return s.ok(visible);
  }
  if (rel == "/user/order/save") {
    if (!requirePost()) return s.fail(405, "Method Not Allowed");
    int planId = static_cast<int>(requireInt(c.body, "plan_id"));
    std::string period = requireText(c.body, "period");
    json plan = s.planById(planId);
    if (plan.is_null()) return s.fail(400, "该订阅不存在");
    int64_t price = 0;
    if (c.body.contains("deposit_amount")) {
      price = requireInt(c.body, "deposit_amount");
    } else {
      auto pit = plan.find(period);
      if (pit == plan.end() || !pit->is_number()) return s.fail(400, "该订阅周期无法进行购买");
      price = pit->get<int64_t>();
    }
    int64_t discount = 0;
    std::string code = textOf(c.body.value("coupon_code", json()));
    if (!code.empty()) {
      auto cit = s.coupons.find(code);
      if (cit == s.coupons.end()) return s.fail(400, "优惠券无效");
      int type = cit->second.value("type", 1);
      int64_t value = cit->second.value("value", 0);
      discount = type == 2 ? price * value / 100 : value;
    }
    for (const auto& [no, o] : s.orders)
      if (o.userId == u.id && o.data.value("status", 0) == 0 && o.script.empty())
        return s.fail(400, "您有未付款或开通中的订单，请稍后再试或将其取消");
    Order o;
    o.userId = u.id;
    std::string tradeNo = "T" + std::to_string(1000000 + s.nextOrderSeq++);
    o.data = {{"plan_id", planId},
              {"trade_no", tradeNo},
              {"total_amount", std::max<int64_t>(0, price - discount)},
              {"period", period},
              {"status", 0},
              {"payment_id", nullptr},
              {"created_at", nowSeconds()},
              {"plan",
               {{"id", planId},
                {"name", plan.value("name", "")},
                {"onetime_price", plan.value("onetime_price", json())},
                {"content", plan.value("content", json())}}}};
    o.script = s.defaultScript;
    s.orders[tradeNo] = std::move(o);
    return s.ok(tradeNo);
  }
  auto findOrder = [&](const std::string& tradeNo) -> Order* {
    auto it = s.orders.find(tradeNo);
    if (it == s.orders.end() || it->second.userId != u.id) return nullptr;
    return &it->second;
  };
  if (rel == "/user/order/checkout") {
    if (!requirePost()) return s.fail(405, "Method Not Allowed");
    std::string tradeNo = requireText(c.body, "trade_no");
    std::string methodId = requireText(c.body, "method");
    Order* o = findOrder(tradeNo);
    if (o == nullptr) return s.fail(400, "订单不存在");
    json pay = nullptr;
    for (const auto& m : s.paymentMethods)
      if (textOf(m.value("id", json())) == methodId || m.value("payment", "") == methodId ||
          m.value("name", "") == methodId)
        pay = m;
    if (pay.is_null()) return s.fail(400, "支付方式不可用");
    o->data["payment_id"] = pay.value("id", json());
    json answer = pay.value("checkout", json{{"type", 1}, {"data", c.baseUrl + "/pay/" + tradeNo}});
    if (answer.value("type", 1) == -1 || answer.value("type", 1) == 2) o->data["status"] = 3;
    if (v2) {
      json body = {{"type", answer.value("type", 1)}, {"data", answer.value("data", json())}};
      return {200, body.dump(), "application/json", {}};
    }
    return s.ok(answer);
  }
  if (rel == "/user/order/cancel") {
    if (!requirePost()) return s.fail(405, "Method Not Allowed");
    Order* o = findOrder(requireText(c.body, "trade_no"));
    if (o == nullptr) return s.fail(400, "订单不存在");
    if (o->data.value("status", 0) != 0) return s.fail(400, "只可以取消待支付订单");
    o->data["status"] = 2;
    o->script.clear();
    return s.ok(true);
  }
  auto orderView = [&](Order& o) {
    json d = o.data;
    d["status"] = scriptedStatus(o);
    if (!o.script.empty()) o.data["status"] = d["status"];
    return d;
  };
  if (rel == "/user/order/fetch") {
    json list = json::array();
    for (auto& [no, o] : s.orders)
      if (o.userId == u.id) list.push_back(orderView(o));
    return s.ok(list, {{"total", list.size()}});
  }
  if (rel == "/user/order/detail") {
    std::string tradeNo = c.query("trade_no");
    if (tradeNo.empty()) return s.fail(400, "trade_no 不能为空");
    Order* o = findOrder(tradeNo);
    if (o == nullptr) return s.fail(400, "订单不存在或已支付");
    return s.ok(orderView(*o));
  }
  if (rel == "/user/order/getPaymentMethod") {
    json list = json::array();
    for (json m : s.paymentMethods) {
      m.erase("checkout");
      list.push_back(m);
    }
    return s.ok(list);
  }
  if (rel == "/user/coupon/check") {
    if (!requirePost()) return s.fail(405, "Method Not Allowed");
    std::string code = requireText(c.body, "code");
    auto it = s.coupons.find(code);
    if (it == s.coupons.end()) return s.fail(400, "优惠券无效");
    return s.ok(it->second);
  }
  if (rel == "/user/invite/fetch") {
    json codes = json::array();
    for (json code : u.inviteCodes) {
      if (v2) code.erase("pv");
      codes.push_back(code);
    }
    json stat = json::array();
    for (int64_t v : u.inviteStat) stat.push_back(v);
    return s.ok({{"codes", codes}, {"stat", stat}});
  }
  if (rel == "/user/invite/save") {
    if (u.inviteCodes.size() >= 5) return s.fail(400, "已达到创建数量上限");
    std::string code = randomHex(4);
    u.inviteCodes.push_back(inviteCodeRecord(u, code));
    return s.ok(true);
  }
  if (rel == "/user/invite/details") {
    int64_t current = queryInt(c, "current", 1);
    int64_t size = queryInt(c, "page_size", 10);
    if (current < 1 || size < 1) throw BadRequest("current/page_size 无效");
    json page = json::array();
    for (size_t i = static_cast<size_t>((current - 1) * size);
         i < u.commissions.size() && page.size() < static_cast<size_t>(size); ++i)
      page.push_back(u.commissions[i]);
    return s.ok(page, {{"total", u.commissions.size()}});
  }
  if (rel == "/user/transfer") {
    if (!requirePost()) return s.fail(405, "Method Not Allowed");
    int64_t amount = requireInt(c.body, "transfer_amount");
    if (amount <= 0 || amount > u.seed.commissionBalance) return s.fail(400, "推广佣金余额不足");
    u.seed.commissionBalance -= amount;
    u.seed.balance += amount;
    return s.ok(true);
  }
  if (rel == "/user/ticket/withdraw") {
    if (!requirePost()) return s.fail(405, "Method Not Allowed");
    requireText(c.body, "withdraw_method");
    requireText(c.body, "withdraw_account");
    json t = {{"id", s.nextTicketId++},
              {"user_id", u.id},
              {"level", 2},
              {"reply_status", 0},
              {"status", 0},
              {"subject", "[提现申请]"},
              {"created_at", nowSeconds()},
              {"updated_at", nowSeconds()}};
    u.tickets.push_back(t);
    return s.ok(true);
  }
  if (rel == "/user/ticket/fetch") {
    if (c.hasQuery("id")) {
      int64_t id = queryInt(c, "id", 0);
      for (const auto& t : u.tickets) {
        if (t.value("id", -1) != id) continue;
        json d = t;
        d.erase("message");
        d[v2 ? "message" : "messages"] = u.ticketMessages[static_cast<int>(id)];
        return s.ok(d);
      }
      return s.fail(400, "工单不存在");
    }
    return s.ok(u.tickets);
  }
  if (rel == "/user/ticket/save") {
    if (!requirePost()) return s.fail(405, "Method Not Allowed");
    std::string subject = requireText(c.body, "subject");
    std::string message = requireText(c.body, "message");
    int64_t level = requireInt(c.body, "level");
    int id = s.nextTicketId++;
    int64_t now = nowSeconds();
    u.tickets.push_back({{"id", id},
                         {"user_id", u.id},
                         {"level", level},
                         {"reply_status", 0},
                         {"status", 0},
                         {"subject", subject},
                         {"message", message},
                         {"created_at", now},
                         {"updated_at", now}});
    u.ticketMessages[id] = json::array({{{"id", 1},
                                         {"ticket_id", id},
                                         {"is_me", true},
                                         {"message", message},
                                         {"created_at", now},
                                         {"updated_at", now}}});
    return s.ok(true);
  }
  if (rel == "/user/ticket/reply" || rel == "/user/ticket/close") {
    if (!requirePost()) return s.fail(405, "Method Not Allowed");
    int64_t id = requireInt(c.body, "id");
    for (auto& t : u.tickets) {
      if (t.value("id", -1) != id) continue;
      if (rel == "/user/ticket/close") {
        t["status"] = 1;
        return s.ok(true);
      }
      if (t.value("status", 0) == 1) return s.fail(400, "工单已关闭");
      std::string message = requireText(c.body, "message");
      auto& msgs = u.ticketMessages[static_cast<int>(id)];
      int64_t now = nowSeconds();
      msgs.push_back({{"id", msgs.size() + 1},
                      {"ticket_id", id},
                      {"is_me", true},
                      {"message", message},
                      {"created_at", now},
                      {"updated_at", now}});
      t["updated_at"] = now;
      t["reply_status"] = 0;
      return s.ok(true);
    }
    return s.fail(400, "工单不存在");
  }
  if (rel == "/user/server/fetch") {
    std::string body = s.ok(s.servers).body;
    std::string etag = "\"" + sha1Hex(s.servers.dump()) + "\"";
    if (in.log.header("if-none-match") == etag)
      return {304, "", "application/json", {{"ETag", etag}}};
    return {200, body, "application/json", {{"ETag", etag}}};
  }
  if (rel == "/user/vusk/nodes-fp") {
    if (!s.fpEnabled) return s.fail(404, "Not Found");
    std::string fp = s.fixedFp.empty() ? "vuskfp1:" + std::to_string(s.servers.size()) + "-" +
                                             sha1Hex(s.servers.dump())
                                       : s.fixedFp;
    return s.ok({{"fp", fp}});
  }
  if (rel == "/client/app/getVersion") {
    if (c.query("token") != u.token) return s.fail(403, "token is error");
    return s.ok(s.appVersion);
  }
  return s.fail(404, "Not Found");
}

}  // namespace vusk::testbed
