// Sign-in, registration, password reset, mail links and the sessions they open.

#include <functional>

#include "routes/routes.h"
#include "testbed/common/text.h"

namespace vusk::testbed {

using nlohmann::json;
using Answer = HttpStandIn::Answer;

namespace {

// The sessions map is keyed by the bare token, so the scheme word has to go before a lookup.
// "Bearer abc", "bearer abc" and a plain "abc" all end as "abc".
std::string bareToken(const std::string& value) {
  std::string t = trimmed(value);
  if (lowerAscii(t.substr(0, 7)) == "bearer ") t = trimmed(t.substr(7));
  return t;
}

// Shared last step of login, registration and mail-link sign-in; every call opens a further
// session through newAuth. "token" is the subscription token kept on the user, while "auth_data"
// belongs to the new session.
json signedIn(PanelState& s, PanelRequest& c, User& u) {
  std::string auth = s.newAuth(u, c.in.log.remoteAddr, c.in.log.header("user-agent"));
  return {{"token", u.token}, {"auth_data", auth}, {"is_admin", 0}};
}

// Panels write their switches as true, 1, "1" or "true" in any case.
bool readFlag(const json& v) {
  // Numbers are compared as doubles, so 1 and 1.0 switch on and 2 does not. Null, arrays and
  // objects fall through to false.
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() == 1;
  if (v.is_string()) {
    const std::string t = lowerAscii(trimmed(v.get<std::string>()));
    return t == "1" || t == "true";
  }
  return false;
}

// With human verification on, mail and account requests must carry a token in the field of the
// configured kind; the stand-in accepts any non-empty token.
bool captchaPassed(const PanelState& s, const json& body) {
  std::string field;
  // is_captcha takes precedence: is_recaptcha is looked at only when it is off, and then
  // captcha_type plays no part.
  if (readFlag(s.guestConfig.value("is_captcha", json(0)))) {
    const std::string type =
        lowerAscii(trimmed(textOf(s.guestConfig.value("captcha_type", json()))));
    // Any type other than the two named here, a missing one included, expects the token in
    // "recaptcha_data".
    field = type == "turnstile"      ? "turnstile_token"
            : type == "recaptcha-v3" ? "recaptcha_v3_token"
                                     : "recaptcha_data";
  } else if (readFlag(s.guestConfig.value("is_recaptcha", json(0)))) {
    field = "recaptcha_data";
  } else {
    return true;
  }
  // A missing or null field becomes "" through textOf and so counts as not verified.
  return !textOf(body.value(field, json())).empty();
}

constexpr const char* kCaptchaRefused = "人机验证未通过";

// An unknown address and a wrong password get the same answer. The ban is reported only once the
// password has matched.
Answer login(PanelState& s, PanelRequest& c) {
  std::string email = requireText(c.body, "email");
  std::string pass = requireText(c.body, "password");
  User* u = s.userByEmail(email);
  if (u == nullptr || u->seed.password != pass) return s.fail(400, "邮箱或密码错误");
  if (u->seed.banned) return s.fail(400, "该账户已被停止使用");
  return s.ok(signedIn(s, c, *u));
}

// The checks run in a fixed order and the first one that fails decides the message. Nothing is
// stored and no user id is used up until all of them have passed.
Answer registerUser(PanelState& s, PanelRequest& c) {
  std::string email = requireText(c.body, "email");
  std::string pass = requireText(c.body, "password");
  if (pass.size() < 8) return s.fail(400, "密码长度最小8位");
  if (!captchaPassed(s, c.body)) return s.fail(400, kCaptchaRefused);
  if (s.userByEmail(email) != nullptr) return s.fail(400, "邮箱已在系统中存在");
  bool verify = readFlag(s.guestConfig.value("is_email_verify", json(0)));
  bool inviteForce = readFlag(s.guestConfig.value("is_invite_force", json(0)));
  if (inviteForce && textOf(c.body.value("invite_code", json())).empty())
    return s.fail(400, "必须使用邀请码才可以注册");
  if (verify) {
    // The code was sent to an address without an account: kept under the e-mail key.
    auto it = s.emailCodes.find(lowerAscii(email));
    std::string code = it == s.emailCodes.end() ? std::string() : it->second;
    // The test for an empty code matters: with no code sent, a request without email_code would
    // otherwise compare "" with "" and pass.
    if (code.empty() || textOf(c.body.value("email_code", json())) != code)
      return s.fail(400, "邮箱验证码有误");
  }
  UserSeed seed;
  seed.email = email;
  seed.password = pass;
  User nu;
  nu.id = s.nextUserId++;
  nu.seed = seed;
  // A new account runs for one day (86400 seconds) from now.
  nu.seed.expiredAt = nowSeconds() + 86400;
  nu.token = randomHex(16);
  nu.uuid = randomHex(16);
  // The id is saved first because nu is moved from on the next line. signedIn then gets the stored
  // user, not the emptied local.
  int id = nu.id;
  s.users[id] = std::move(nu);
  return s.ok(signedIn(s, c, s.users[id]));
}

Answer sendEmailVerify(PanelState& s, PanelRequest& c) {
  std::string email = requireText(c.body, "email");
  if (!captchaPassed(s, c.body)) return s.fail(400, kCaptchaRefused);
  // The remainder lies in 0..899999, so the code always has six digits: a hash of 1234567 leaves
  // 334567 and gives 434567.
  std::string code = std::to_string(100000 + (std::hash<std::string>{}(randomHex(4)) % 900000));
  // A later request overwrites the earlier code. The key is lower-cased here and in both lookups,
  // so the spelling of the address may differ between requests.
  s.emailCodes[lowerAscii(email)] = code;
  return s.ok(true);
}

// Uses the same code store as registration. The code is erased only after the new password is set,
// so a wrong attempt leaves it usable and a successful one spends it.
Answer forgetPassword(PanelState& s, PanelRequest& c) {
  std::string email = requireText(c.body, "email");
  std::string pass = requireText(c.body, "password");
  std::string code = requireText(c.body, "email_code");
  User* u = s.userByEmail(email);
  if (u == nullptr) return s.fail(400, "该邮箱不存在系统中");
  auto codeIt = s.emailCodes.find(lowerAscii(email));
  if (codeIt == s.emailCodes.end() || codeIt->second != code) return s.fail(400, "邮箱验证码有误");
  u->seed.password = pass;
  s.emailCodes.erase(codeIt);
  return s.ok(true);
}

Answer loginWithMailLink(PanelState& s, PanelRequest& c) {
  std::string email = requireText(c.body, "email");
  // An unknown address gets the same positive answer. For a known one the new value replaces the
  // previous link, which stops working.
  if (User* u = s.userByEmail(email)) u->lastMailLink = randomHex(16);
  return s.ok(true);
}

Answer token2Login(PanelState& s, PanelRequest& c) {
  std::string verify = c.query("verify");
  if (verify.empty()) return s.fail(400, "verify 不能为空");
  for (auto& [id, u] : s.users) {
    if (!u.lastMailLink.empty() && u.lastMailLink == verify) {
      // Clearing the value before signing in makes the link work once; a second try finds no match
      // and ends in the 400 below.
      u.lastMailLink.clear();
      return s.ok(signedIn(s, c, u));
    }
  }
  return s.fail(400, "令牌有误");
}

Answer quickLoginUrl(PanelState& s, PanelRequest& c) {
  return s.ok(c.baseUrl + "/#/login?verify=" + randomHex(12) + "&redirect=dashboard");
}

// Lists the caller's sessions, the current one included, in the shape of the flavour: V2Board gets
// an object keyed by session id, the other an array with numeric ids.
Answer activeSessions(PanelState& s, PanelRequest& c) {
  const User& u = *c.user;
  if (c.v2) {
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

Answer removeActiveSession(PanelState& s, PanelRequest& c) {
  const int userId = c.user->id;
  std::string sid = requireText(c.body, "session_id");
  // Matching the user id as well means another user's session id is answered as nonexistent. The
  // caller may end the session of this very request, after which c.session no longer points to a
  // live entry and must not be used.
  size_t n = std::erase_if(
      s.sessions, [&](const auto& p) { return p.second.userId == userId && p.second.id == sid; });
  if (n == 0) return s.fail(400, "会话不存在");
  return s.ok(true);
}

// token2Login is not postOnly because it takes its value from the query string.
constexpr Route kRoutes[] = {
    {"/passport/auth/login", Access::Public, true, login},
    {"/passport/auth/register", Access::Public, true, registerUser},
    {"/passport/comm/sendEmailVerify", Access::Public, true, sendEmailVerify},
    {"/passport/auth/forget", Access::Public, true, forgetPassword},
    {"/passport/auth/loginWithMailLink", Access::Public, true, loginWithMailLink},
    {"/passport/auth/token2Login", Access::Public, false, token2Login},
    {"/user/getQuickLoginUrl", Access::Session, false, quickLoginUrl},
    {"/user/getActiveSession", Access::Session, false, activeSessions},
    {"/user/removeActiveSession", Access::Session, true, removeActiveSession},
};

}  // namespace

std::span<const Route> authRoutes() { return kRoutes; }

bool authorize(PanelState& s, PanelRequest& c) {
  std::string bare = bareToken(c.in.log.header("authorization"));
  // An absent or empty header skips the lookup and is treated as an unknown token.
  auto it = bare.empty() ? s.sessions.end() : s.sessions.find(bare);
  if (it == s.sessions.end()) return false;
  auto uit = s.users.find(it->second.userId);
  // A session whose user is no longer in the store does not authorize.
  if (uit == s.users.end()) return false;
  // These point into the store's maps. Map nodes stay put when others are added or removed, so the
  // pointers hold until their own entry is erased, and they are to be used only under the store's
  // lock.
  c.session = &it->second;
  c.user = &uit->second;
  c.session->lastUsedAt = s.sessionNow();
  return true;
}

}  // namespace vusk::testbed
