/*
 * Holds the panel's data helpers: finding users, shaping answers for the two flavours, creating
 * sessions and producing random ids. Nothing here takes the lock; the callers in the server class
 * hold it around these calls, and returned user pointers are only good under it. The flavour is
 * read on each call, so the same helper can answer in either style as the panel is switched.
 */
#include "panel_state.h"

#include <openssl/rand.h>

#include <chrono>

#include "testbed/common/text.h"
#include "testbed/http/cipher.h"

namespace vusk::testbed {

using nlohmann::json;

namespace {

// Swaps the two characters that have a meaning in URLs and drops the padding, so "+/8=" becomes
// "-_8".
std::string base64Url(const std::string& bytes) {
  std::string s = base64Encode(bytes);
  for (char& c : s) {
    if (c == '+') c = '-';
    if (c == '/') c = '_';
  }
  while (!s.empty() && s.back() == '=') s.pop_back();
  return s;
}

}  // namespace

int64_t nowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Each byte becomes two hex digits, so asking for 16 gives a string of 32 characters.
std::string randomHex(size_t bytes) {
  std::vector<unsigned char> buf(bytes);
  RAND_bytes(buf.data(), static_cast<int>(buf.size()));
  return hexOf(buf.data(), buf.size());
}

// Cuts 32 hex digits into groups of 8, 4, 4, 4 and 12, which with the dashes makes 36 characters.
std::string randomUuid() {
  const std::string h = randomHex(16);
  return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) +
         "-" + h.substr(20, 12);
}

// A string comes back without its JSON quotes, null becomes an empty string and other values keep
// their JSON spelling, so the number 7 gives "7".
std::string textOf(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return {};
  return v.dump();
}

json inviteCodeRecord(const User& u, const std::string& code) {
  return {{"id", static_cast<int>(u.inviteCodes.size()) + 1},
          {"user_id", u.id},
          {"code", code},
          {"pv", 0},
          {"status", 0},
          {"created_at", nowSeconds()},
          {"updated_at", nowSeconds()}};
}

// Each script step is a status and the number of reads it lasts. With steps (0, 2), (1, 1), (3,
// 1), the first two reads give 0, the third gives 1 and later ones give 3. On the third read seen
// is 2: the first step takes off 2, leaving 0, which is below the second step's 1.
int scriptedStatus(Order& o) {
  // Without a script the stored status is returned and the read is not counted.
  if (o.script.empty()) return o.data.value("status", 0);
  int seen = o.reads++;
  for (size_t i = 0; i < o.script.size(); ++i) {
    const auto& [status, reads] = o.script[i];
    // The last step holds for good, whatever its read count says.
    if (i + 1 == o.script.size() || seen < reads) return status;
    seen -= reads;
  }
  return o.script.back().first;
}

// Walks all users and ignores case on both sides. The pointer leads into the users map, so it must
// not outlive the entry or the caller's lock.
User* PanelState::userByEmail(const std::string& email) {
  for (auto& [id, u] : users)
    if (lowerAscii(u.seed.email) == lowerAscii(email)) return &u;
  return nullptr;
}

const User* PanelState::userByEmail(const std::string& email) const {
  // The cast lets both overloads share one search, which is sound as long as the non-const one
  // changes nothing.
  return const_cast<PanelState*>(this)->userByEmail(email);
}

User& PanelState::requireUser(const std::string& email) {
  User* u = userByEmail(email);
  if (u == nullptr) throw std::out_of_range("no user " + email);
  return *u;
}

User* PanelState::userByToken(const std::string& token) {
  for (auto& [id, u] : users)
    if (u.token == token) return &u;
  return nullptr;
}

HttpStandIn::Answer PanelState::ok(const json& data, const json& extra) const {
  json body;
  if (flavour == Flavour::V2Board) {
    body = {{"data", data}};
  } else {
    body = {{"status", "success"}, {"message", "操作成功"}, {"data", data}, {"error", nullptr}};
  }
  // Extra keys go in last and at the top level, beside "data", so an extra "message" replaces the
  // standard one.
  for (auto it = extra.begin(); it != extra.end(); ++it) body[it.key()] = it.value();
  return {200, body.dump(), "application/json", {}};
}

HttpStandIn::Answer PanelState::fail(int status, const std::string& message) const {
  json body;
  if (flavour == Flavour::V2Board) {
    body = {{"message", message}};
  } else {
    body = {{"status", "fail"}, {"message", message}, {"data", nullptr}, {"error", nullptr}};
  }
  return {status, body.dump(), "application/json", {}};
}

HttpStandIn::Answer PanelState::unauthorized() const {
  // V2Board signals a missing or expired session with 403, XBoard with 401.
  return fail(flavour == Flavour::V2Board ? 403 : 401, "未登录或登陆已过期");
}

// Creates a session and returns the value the client is to send. The map key is the bare token in
// both flavours, while XBoard's returned value has "Bearer " in front, so a lookup has to take
// that off first.
std::string PanelState::newAuth(User& u, const std::string& ip, const std::string& ua) {
  Session s;
  s.userId = u.id;
  s.ip = ip;
  s.ua = ua;
  s.createdAt = s.lastUsedAt = sessionNow();
  s.seq = nextSessionSeq++;
  if (flavour == Flavour::V2Board) {
    s.id = randomHex(16);
    std::string header = base64Url(json{{"alg", "HS256"}, {"typ", "JWT"}}.dump());
    std::string payload = base64Url(json{{"id", u.id}, {"session", s.id}}.dump());
    std::string token = header + "." + payload + "." + base64Url(randomHex(16));
    s.authValue = token;
    // Stores a copy, so every field, authValue included, must be set before this line.
    sessions[token] = s;
    return token;
  }
  // The id is the sequence number in decimal, so session 7 gets a token of "7|" followed by 40 hex
  // digits.
  s.id = std::to_string(s.seq);
  std::string token = s.id + "|" + randomHex(20);
  s.authValue = "Bearer " + token;
  sessions[token] = s;
  return s.authValue;
}

json PanelState::userInfo(const User& u) const {
  // The times are worked out on each call, so created_at is 100 days before now and moves along
  // with the clock.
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
  // Applied last, so a seed can override a standard field as well as add new ones.
  for (auto it = u.seed.extraInfo.begin(); it != u.seed.extraInfo.end(); ++it)
    d[it.key()] = it.value();
  return d;
}

// Returns a copy of the first plan with this id, or JSON null when there is none, so callers must
// test for null. A plan without an id counts as -1 and cannot match a positive id.
json PanelState::planById(int id) const {
  for (const auto& p : plans)
    if (p.value("id", -1) == id) return p;
  return nullptr;
}

}  // namespace vusk::testbed
