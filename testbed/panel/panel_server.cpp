/*
 * Runs a fake subscription panel whose data lives in one mutex-guarded state object. The
 * constructor fills that state with defaults, then tests or the demo process adjust it through
 * setters while the listeners serve from it. Each request goes through handle(), which strips the
 * API prefix, finds the route by path, checks the session and runs the route's handler with the
 * state locked. Setters take the same lock, so a change shows from the next request on. Methods
 * that change a user throw when the email is unknown, while several of the readers return an empty
 * value instead.
 */
#include "testbed/panel/panel_server.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string_view>

#include "panel_state.h"
#include "routes/routes.h"
#include "testbed/common/text.h"

namespace vusk::testbed {

using nlohmann::json;

const char* toString(Flavour f) { return f == Flavour::V2Board ? "v2board" : "xboard"; }

// Case and surrounding blanks do not matter, so " V2Board " selects V2Board, and "xv2b" is an
// accepted alias. Everything else, an empty string or a misspelling included, falls back to XBoard
// without an error.
Flavour flavourFromString(const std::string& text) {
  std::string t = lowerAscii(trimmed(text));
  return (t == "v2board" || t == "xv2b") ? Flavour::V2Board : Flavour::XBoard;
}

// The base class is initialised first, so options.ca is read before options is moved into
// options_. Swapping the two uses would read a moved-from object.
PanelServer::PanelServer(PanelOptions options)
    : HttpStandIn(options.ca), options_(std::move(options)), state_(std::make_unique<State>()) {
  // Brings the prefix to one leading slash and no trailing one, so "api/v1//" becomes "/api/v1".
  // handle() relies on this when it cuts the prefix off a path, and the URL builders when they
  // append to it.
  if (options_.apiPrefix.empty() || options_.apiPrefix.front() != '/')
    options_.apiPrefix = "/" + options_.apiPrefix;
  while (options_.apiPrefix.size() > 1 && options_.apiPrefix.back() == '/')
    options_.apiPrefix.pop_back();
  setFaultControlRoute(kFaultControlPath);
  // From here on the state's copy is the live one: setFlavour() and setXorKey() change the state
  // and leave options_ at its starting values.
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
  // json::array keeps this a list even though it holds a single plan. The braces inside it form
  // the plan object, each pair giving one key and its value.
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
  // One coupon of each type: a fixed 5.00 off (in cents) and 10 % off.
  state_->coupons["SAVE5"] = {
      {"id", 1}, {"code", "SAVE5"}, {"name", "5 off"}, {"type", 1}, {"value", 500}};
  // The map key repeats the record's own code. Keep the two equal, as addCoupon() does by deriving
  // the key from the record.
  state_->coupons["VIP10"] = {
      {"id", 2}, {"code", "VIP10"}, {"name", "10% off"}, {"type", 2}, {"value", 10}};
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

// Members of this class are destroyed before the base class is, and handle() uses state_. Stopping
// first keeps a request from running against a state that is already gone. The demo process also
// calls stop() itself, so stop() has to allow a second call.
PanelServer::~PanelServer() { stop(); }

// Returns a copy made under the lock, so the caller holds no reference into state that another
// thread may change.
template <typename T>
T PanelServer::field(T State::*member) const {
  std::lock_guard lock(state_->mutex);
  return (*state_).*member;
}

// T is deduced from the member pointer and from the value, and both must agree exactly. Passing an
// int for a bool field therefore fails to compile instead of converting.
template <typename T>
void PanelServer::setField(T State::*member, T value) {
  std::lock_guard lock(state_->mutex);
  (*state_).*member = std::move(value);
}

// Member is a template parameter of its own, so unlike in setField() the value only has to be
// assignable to the field. An unknown email throws from requireUser() and the guard releases the
// lock.
template <typename Member, typename T>
void PanelServer::setUserField(const std::string& email, Member member, T value) {
  std::lock_guard lock(state_->mutex);
  state_->requireUser(email).*member = std::move(value);
}

// Changes the shape of answers from the next request on. Sessions issued before the switch stay in
// the map with the token format they were created with.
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
  // Zero in the seed asks for the default of 30 days from now, which is 2592000 seconds. To store
  // a real zero, call setUsage() after the user is added.
  if (u.seed.expiredAt == 0) u.seed.expiredAt = nowSeconds() + 30 * 86400;
  u.token = randomHex(16);
  u.uuid = randomUuid();
  // Read out before u is moved into the map.
  int id = u.id;
  state_->users[id] = std::move(u);
  return id;
}

// Opens a session without going through the login route. The result is whatever newAuth() returns:
// the bare token for V2Board, and the token with "Bearer " in front for XBoard.
std::string PanelServer::issueAuth(const std::string& email) {
  std::lock_guard lock(state_->mutex);
  return state_->newAuth(state_->requireUser(email), "127.0.0.1", "testbed");
}

std::string PanelServer::issueAuth(const std::string& email, const std::string& userAgent) {
  std::lock_guard lock(state_->mutex);
  return state_->newAuth(state_->requireUser(email), "127.0.0.1", userAgent);
}

// Stores the time and also restamps the sessions that already exist, so old and new ones can be
// given the same clock. Zero is stored as well, but then existing sessions keep the stamps they
// have.
void PanelServer::setSessionTime(int64_t secondsSinceEpoch) {
  std::lock_guard lock(state_->mutex);
  state_->sessionTime = secondsSinceEpoch;
  if (secondsSinceEpoch == 0) return;
  for (auto& [token, session] : state_->sessions)
    session.createdAt = session.lastUsedAt = secondsSinceEpoch;
}

// Sessions are keyed by token, so the user's id is looked up first and the whole map is filtered
// by it. The account stays, and new sessions can be issued at once.
void PanelServer::revokeSessions(const std::string& email) {
  std::lock_guard lock(state_->mutex);
  int id = state_->requireUser(email).id;
  std::erase_if(state_->sessions, [id](const auto& p) { return p.second.userId == id; });
}

int PanelServer::sessionCount(const std::string& email) const {
  std::lock_guard lock(state_->mutex);
  const int id = state_->requireUser(email).id;
  return static_cast<int>(std::count_if(state_->sessions.begin(), state_->sessions.end(),
                                        [id](const auto& p) { return p.second.userId == id; }));
}

// Throws for an unknown email, where password() and lastMailLinkToken() return an empty string. A
// URL built from an empty token would otherwise look usable.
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

// All four figures change under one lock, so a request cannot see new traffic next to an old
// expiry. The expiry is stored as given, and zero is not replaced here as it is in addUser().
void PanelServer::setUsage(const std::string& email, int64_t upload, int64_t download,
                           int64_t total, int64_t expiredAt) {
  std::lock_guard lock(state_->mutex);
  User& u = state_->requireUser(email);
  u.seed.upload = upload;
  u.seed.download = download;
  u.seed.transferEnable = total;
  u.seed.expiredAt = expiredAt;
}

void PanelServer::setBanned(const std::string& email, bool banned) {
  std::lock_guard lock(state_->mutex);
  state_->requireUser(email).seed.banned = banned;
}

std::string PanelServer::password(const std::string& email) const {
  std::lock_guard lock(state_->mutex);
  const User* u = state_->userByEmail(email);
  return u ? u->seed.password : std::string();
}

// Codes are looked up by lower-case email, so whatever stores a code must lower the key too or it
// will not be found here.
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
void PanelServer::setCaptchaScriptMode(CaptchaScriptMode mode) {
  setField(&State::captchaScriptMode, mode);
}
void PanelServer::setCaptchaToken(const std::string& token) {
  setField(&State::captchaToken, token);
}
void PanelServer::setNodeSortConfig(const json& data) { setField(&State::nodeSortConfig, data); }
void PanelServer::setCommConfig(const json& data) { setField(&State::commConfig, data); }
void PanelServer::setAppVersion(const json& data) { setField(&State::appVersion, data); }

// Only the presence of an id is checked, before the lock is taken. Duplicates are accepted, but
// planById() returns the first match, so a second plan with id 1 appears in the list without being
// found by id.
void PanelServer::addPlan(const json& plan) {
  if (!plan.is_object() || !plan.contains("id")) throw std::invalid_argument("plan needs an id");
  std::lock_guard lock(state_->mutex);
  state_->plans.push_back(plan);
}
// Assigns an empty array rather than null, so the plan list still serialises as [].
void PanelServer::clearPlans() {
  std::lock_guard lock(state_->mutex);
  state_->plans = json::array();
}
json PanelServer::plans() const {
  std::lock_guard lock(state_->mutex);
  return state_->plans;
}

void PanelServer::addPaymentMethod(const json& method) {
  std::lock_guard lock(state_->mutex);
  state_->paymentMethods.push_back(method);
}

// Only builds the record; it takes effect once passed to addPaymentMethod(). The id is part of the
// payment name, so id 7 gives "Balance7" and methods with different ids do not share a name.
json PanelServer::methodPaidAtOnce(int id, const std::string& name) {
  return {{"id", id},
          {"name", name},
          {"payment", "Balance" + std::to_string(id)},
          {"checkout", {{"type", -1}, {"data", true}}}};
}

json PanelServer::methodWithAppLink(int id, const std::string& name, const std::string& link) {
  return {{"id", id},
          {"name", name},
          {"payment", "AppLink" + std::to_string(id)},
          {"checkout", {{"type", 1}, {"data", link}}}};
}

// The key is the code as text, so a numeric code 2024 is stored under "2024". Adding a code that
// exists replaces the earlier coupon.
void PanelServer::addCoupon(const json& coupon) {
  if (!coupon.is_object() || !coupon.contains("code"))
    throw std::invalid_argument("coupon needs a code");
  std::lock_guard lock(state_->mutex);
  state_->coupons[textOf(coupon["code"])] = coupon;
}

// Stores an order and returns the number it is filed under. A trade_no in the order is used as it
// stands and does not advance the sequence; otherwise one is generated, so a sequence value of 5
// gives "T1000005". An order already stored under the same number is replaced.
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
  // Status and creation time are filled in only when absent, so a test can set up an order in
  // whatever state it needs.
  if (!o.data.contains("status")) o.data["status"] = 0;
  if (!o.data.contains("created_at")) o.data["created_at"] = nowSeconds();
  // The default script is copied, so a later setDefaultOrderStatusScript() affects new orders and
  // leaves this one alone.
  o.script = state_->defaultScript;
  state_->orders[tradeNo] = std::move(o);
  return tradeNo;
}

// Returns the stored data without calling scriptedStatus(), so looking at orders from a test does
// not use up a step of their scripts. An unknown email gives an empty array.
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
  // The count restarts with the new script. Keeping the old count would skip the first steps by as
  // many reads as the order had already had.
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
  // A language seen for the first time gets a null entry from operator[], which is turned into an
  // array before the article is appended.
  auto& list = state_->knowledge[language];
  if (!list.is_array()) list = json::array();
  list.push_back(article);
}

// Adds a ticket with its messages and returns its id. An id in the ticket is used as given and
// leaves nextTicketId untouched; without one the counter supplies it.
int PanelServer::addTicket(const std::string& email, const json& ticket, const json& messages) {
  std::lock_guard lock(state_->mutex);
  User& u = state_->requireUser(email);
  json t = ticket;
  int id = t.contains("id") ? t["id"].get<int>() : state_->nextTicketId++;
  t["id"] = id;
  // The owner is overwritten even if the ticket names one, whereas the fields below are filled
  // only when missing.
  t["user_id"] = u.id;
  if (!t.contains("level")) t["level"] = 1;
  if (!t.contains("reply_status")) t["reply_status"] = 0;
  if (!t.contains("status")) t["status"] = 0;
  if (!t.contains("created_at")) t["created_at"] = nowSeconds();
  if (!t.contains("updated_at")) t["updated_at"] = nowSeconds();
  u.tickets.push_back(t);
  // Messages are kept apart from the ticket and joined to it by id. Reusing an id for the same
  // user replaces the messages stored under it, while the ticket list gains another entry.
  u.ticketMessages[id] = messages;
  return id;
}

json PanelServer::tickets(const std::string& email) const {
  std::lock_guard lock(state_->mutex);
  const User* u = state_->userByEmail(email);
  return u ? u->tickets : json::array();
}

// An unknown email and an unknown ticket both give an empty array, so the caller cannot tell the
// two apart.
json PanelServer::ticketMessages(const std::string& email, int ticketId) const {
  std::lock_guard lock(state_->mutex);
  const User* u = state_->userByEmail(email);
  if (u == nullptr) return json::array();
  const auto it = u->ticketMessages.find(ticketId);
  return it == u->ticketMessages.end() ? json::array() : it->second;
}

void PanelServer::addInviteCode(const std::string& email, const std::string& code) {
  std::lock_guard lock(state_->mutex);
  User& u = state_->requireUser(email);
  // The record is built before the push and takes its id from the current list length, so the
  // first code gets id 1.
  u.inviteCodes.push_back(inviteCodeRecord(u, code));
}

void PanelServer::setBalances(const std::string& email, int64_t balance,
                              int64_t commissionBalance) {
  std::lock_guard lock(state_->mutex);
  User& u = state_->requireUser(email);
  u.seed.balance = balance;
  u.seed.commissionBalance = commissionBalance;
}

UserSeed PanelServer::userSeed(const std::string& email) const {
  std::lock_guard lock(state_->mutex);
  return state_->requireUser(email).seed;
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
void PanelServer::setPasswordChangeEndsSessions(bool on) {
  setField(&State::passwordChangeEndsSessions, on);
}
void PanelServer::setNodesFingerprint(const std::string& fp) { setField(&State::fixedFp, fp); }

// Leaves the language present with no articles, which differs from a language that has no entry.
// Articles added to it earlier are dropped.
void PanelServer::setKnowledgeEmpty(const std::string& language) {
  std::lock_guard lock(state_->mutex);
  state_->knowledge[language] = json::array();
}

// Builds the same text on every call, with the closing line last, so finding that line shows that
// the body was not cut short.
std::string PanelServer::largeKnowledgeBody() {
  std::string body = "# Full configuration reference\n\n";
  int n = 0;
  // The limit is 2252800 bytes. It is checked once per section, so the text runs past it by up to
  // one section plus the closing line.
  while (body.size() <= 2200u * 1024u) {
    body += "## Section " + std::to_string(++n) +
            "\n\nEvery option of this section is listed below with its default value, the "
            "range it accepts and what it changes in the connection. Options marked as "
            "advanced are best left alone unless support asks you to change them.\n\n";
    for (int i = 0; i < 20; ++i)
      body += "- `option_" + std::to_string(n) + "_" + std::to_string(i) +
              "`: a value between 0 and 100, default 50; higher values retry sooner.\n";
    body += "\n";
  }
  body += "\nEND OF REFERENCE\n";
  return body;
}

// Fills "zh-CN" with four articles and empties "en". Calling it again appends the four once more,
// since ids are not compared.
void PanelServer::addDemoKnowledge() {
  const int64_t t = 1767225600;  // 2026-01-01
  addKnowledge("zh-CN", {{"id", 901},
                         {"category", "Getting started"},
                         {"title", "How to connect"},
                         {"body",
                          "# How to connect\n\n1. Sign in.\n2. Pick a node.\n3. Press "
                          "**Connect**.\n\nStill stuck? See "
                          "[our help page](https://example.com/help)."},
                         {"updated_at", t}});
  // This article has neither a body nor updated_at, so code that reads the list cannot count on
  // those keys being there.
  addKnowledge("zh-CN", {{"id", 902},
                         {"category", "Getting started"},
                         {"title", "An article still being written"},
                         {"created_at", t - 86400}});
  addKnowledge("zh-CN", {{"id", 903},
                         {"category", "Getting started"},
                         {"title", "Full configuration reference"},
                         {"body", largeKnowledgeBody()},
                         {"updated_at", t + 3600}});
  addKnowledge("zh-CN", {{"id", 904},
                         {"category", "Clients"},
                         {"title", "Which devices are supported"},
                         {"body",
                          "Windows 10 and later, macOS 12 and later.\n\n"
                          "Download pages: [Windows](https://example.com/win), "
                          "[macOS](https://example.com/mac)."},
                         {"updated_at", t + 7200}});
  setKnowledgeEmpty("en");
}

// The "{token}" part is literal text in the result, left for the reader of the path to fill in.
std::string PanelServer::plainSubscriptionPath() const {
  return options_.apiPrefix + "/vusk/subscribe/{token}";
}

std::string PanelServer::encryptedSubscriptionPath() const {
  return options_.apiPrefix + "/vusk/subscribe-encrypt/{token}";
}

// Describes both subscription endpoints, with paths that are relative to baseUrl. The preferred
// version at the end must name one of the endpoint keys, so renaming "v2" means changing both
// places.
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

// Builds a small client configuration with three proxies and two groups. The label goes between
// double quotes unchanged, so it must not contain a quote or a backslash.
std::string PanelServer::demoSubscriptionYaml(const std::string& label) {
  std::string yaml =
      "mixed-port: 7890\n"
      "allow-lan: false\n"
      "mode: rule\n"
      "log-level: info\n"
      "proxies:\n";
  // The three proxies get ports 18388, 18389 and 18390. The group lists below spell out the same
  // names by hand, so a region added here has to be added to both of them.
  const char* regions[] = {"HK", "JP", "US"};
  int port = 18388;
  for (const char* r : regions) {
    yaml += "  - name: \"" + label + " " + r + " 01\"\n";
    yaml += "    type: ss\n    server: 127.0.0.1\n    port: " + std::to_string(port++) + "\n";
    yaml += "    cipher: aes-128-gcm\n    password: testbed\n    udp: true\n";
  }
  // Proxy lists Auto as its first member, and the last rule sends traffic to Proxy. Rules are
  // tried from the top, so MATCH, which accepts everything, must stay last.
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
// Request handling: the routes live in routes/, one file per area.

namespace {

// Every area's routes by path.
const std::map<std::string_view, const Route*>& routeIndex() {
  // Built on first use, and safely so when threads race, as it is a function-local static. The map
  // holds pointers to the routes, so the area tables must live as long as the process. A path
  // listed twice throws at the first lookup, not at start-up.
  static const auto index = [] {
    std::map<std::string_view, const Route*> byPath;
    for (std::span<const Route> table :
         {authRoutes(), userRoutes(), subscriptionRoutes(), commerceRoutes(), inviteRoutes(),
          supportRoutes(), configRoutes()})
      for (const Route& r : table)
        if (!byPath.emplace(r.path, &r).second)
          throw std::logic_error("panel route listed twice: " + std::string(r.path));
    return byPath;
  }();
  return index;
}

}  // namespace

// Answers one request, and the order of the checks decides which error a client sees. Captcha
// script paths come first because they need not lie under the API prefix. Next come the prefix
// check, the subscription extension, the session check, the unknown path and the method check, and
// the handler runs last.
HttpStandIn::Answer PanelServer::handle(const Incoming& in) {
  State& s = *state_;
  const std::string& path = in.log.path;
  if (auto script = captchaScriptRoute(s, path)) return *script;
  // The added slash makes the match stop at a path segment: with prefix "/api/v1", the path
  // "/api/v10/user" is refused.
  if (path.rfind(options_.apiPrefix + "/", 0) != 0) {
    // fail() reads the flavour to pick its body, and setFlavour() may change that from another
    // thread, so even this short answer needs the lock.
    std::lock_guard lock(s.mutex);
    return s.fail(404, "Not Found");
  }
  // The relative path keeps its leading slash, so "/api/v1/user/info" becomes "/user/info", the
  // form that route paths are looked up in.
  PanelRequest c{in, *this, path.substr(options_.apiPrefix.size()), requestBaseUrl(in)};
  if (in.log.method == "POST") c.body = parseBody(in);

  // Taken after the body is parsed and held until the handler returns, so the handler's reads and
  // writes form one step and the flavour cannot change midway.
  std::lock_guard lock(s.mutex);
  c.v2 = s.flavour == Flavour::V2Board;
  if (auto answer = extensionSubscriptionRoute(s, c)) return *answer;
  const auto& index = routeIndex();
  auto it = index.find(c.rel);
  const Route* route = it == index.end() ? nullptr : it->second;
  // An unknown path answers as a session route would: unauthorized before not found.
  if ((route == nullptr || route->access == Access::Session) && !authorize(s, c))
    return s.unauthorized();
  if (route == nullptr) return s.fail(404, "Not Found");
  // Comes after the session check, so a GET on a POST-only session route answers unauthorized
  // without a session and 405 with one.
  if (route->postOnly && c.method() != "POST") return s.fail(405, "Method Not Allowed");
  return route->handler(s, c);
}

}  // namespace vusk::testbed
