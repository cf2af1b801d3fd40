/*
 * Turns account operations into panel requests and reads the answers by the rules of the panel
 * flavour in use. A typical call holds the result of keepAlive() until it ends, awaits the
 * request, reads "data" from the envelope and sends failures through rethrowWithPrefix(), which
 * takes its text from one table keyed by operation and flavour. Some methods wrap another one and
 * narrow its result, such as loginAuthValue() and resetSubscribeLink(). Figures the app can do
 * without, such as the check-in status and the online device count, turn failures into an empty
 * result.
 */
#include "panel_api/client/account_api.h"

#include <map>
#include <string_view>

#include "panel/panel_errors.h"

namespace vusk::panel_api {

namespace {

using panel::Flavour;

struct Prefixes {
  const char* v2board;
  const char* xboard;
};

// The keys must match the names given to failurePrefix() letter for letter. They are views of
// string literals, so they stay valid for the whole run. The V2Board text for fetchActiveSessions
// ends without a colon because it is thrown as a whole message, with nothing appended.
const std::map<std::string_view, Prefixes>& prefixTable() {
  static const std::map<std::string_view, Prefixes> table{
      {"loginWithPassword", {"V2Board 登录失败: ", "登录失败: "}},
      {"registerAccount", {"V2Board 注册失败: ", "Register failed: "}},
      {"resetPasswordByEmail", {"V2Board 重置密码失败: ", "重置密码失败: "}},
      {"sendEmailCode", {"V2Board 发送邮箱验证码失败: ", "发送邮箱验证码失败: "}},
      {"sendLoginMail", {"发送登录邮件失败: ", "发送登录邮件失败: "}},
      {"loginWithMailToken", {"邮件登录失败: ", "邮件登录失败: "}},
      {"fetchUserInfo", {"V2Board 获取用户信息失败: ", "获取用户信息失败: "}},
      {"updateUserSettings", {"V2Board 更新用户信息失败: ", "更新用户信息失败: "}},
      {"fetchActiveSessions", {"V2Board 获取登录设备失败", "获取登录设备失败: "}},
      {"removeActiveSession", {"V2Board 踢下线失败: ", "踢下线失败: "}},
      {"resetSubscribeLink", {"V2Board 重置订阅链接失败: ", "重置订阅链接失败: "}},
      {"checkInToday", {"签到失败: ", "签到失败: "}},
      {"fetchSubscribeInfo", {"V2Board 获取订阅信息失败: ", "获取订阅信息失败: "}},
      {"fetchGuestConfig", {"V2Board 获取配置失败: ", "获取配置失败: "}},
  };
  return table;
}

Json skipAuthError() { return Json{{board::extra::kSkipAuthError, true}}; }

// Absent and null both give no value, while an empty text counts as a value. Another type is an
// error: {"token": 5} throws "'token' is not a String".
std::optional<QString> optionalText(const Json& map, const char* key) {
  const auto it = map.find(key);
  if (it == map.end() || it->is_null()) return std::nullopt;
  if (!it->is_string())
    throw board::DocumentTypeError(QStringLiteral("'") + QLatin1String(key) +
                                   QStringLiteral("' is not a String"));
  return QString::fromStdString(it->get<std::string>());
}

// More lenient than optionalText(): a message of the wrong type is treated as absent instead of
// failing the call.
std::optional<QString> envelopeMessage(const Json& answer) {
  const auto m = answer.find("message");
  if (m == answer.end() || !m->is_string()) return std::nullopt;
  return QString::fromStdString(m->get<std::string>());
}

}  // namespace

// Call it only inside a catch block: the bare `throw` raises the current exception again to sort
// it by type, and with none active the program terminates. An SdkError passes through unchanged,
// so callers can still read its type and status. Others become an ApiError: prefix "签到失败: " with
// the text "timeout" gives "签到失败: timeout".
void rethrowWithPrefix(const QString& prefix) {
  try {
    throw;
  } catch (const SdkError&) {
    throw;
  } catch (const std::exception& e) {
    throw ApiError(prefix + QString::fromUtf8(e.what()));
  } catch (...) {
    throw ApiError(prefix + QStringLiteral("unknown error"));
  }
}

AccountApi::AccountApi(Flavour flavour, std::shared_ptr<HttpService> http, Clock& clock)
    : flavour_(flavour), http_(std::move(http)), clock_(clock) {}

// The lookup compares the characters of the name, not the pointer. An unknown name gives an empty
// prefix, so the error text then stands alone.
QString AccountApi::failurePrefix(const char* operation) const {
  const auto it = prefixTable().find(operation);
  if (it == prefixTable().end()) return {};
  return QString::fromUtf8(isV2board() ? it->second.v2board : it->second.xboard);
}

QString AccountApi::label(const char* phrase) const {
  return (isV2board() ? QStringLiteral("V2Board ") : QStringLiteral("XBoard ")) +
         QString::fromUtf8(phrase);
}

QCoro::Task<LoginData> AccountApi::loginWithPassword(QString email, QString password) {
  const auto self = keepAlive();
  try {
    Json body{{"email", email.toStdString()}, {"password", password.toStdString()}};
    Json extras{{board::extra::kReplaySafe, true}};
    const Json answer = co_await postJson(*http_, clock_, QStringLiteral("/passport/auth/login"),
                                          std::move(body), std::move(extras), Millis(10'000));
    const bool v2 = isV2board();
    // The flavour is captured by value, so the reader does not depend on this object. The two
    // flavours differ on a "user" that is neither an object nor null: for "user": 7 the V2Board
    // reading ignores the field, while XBoard's throws.
    std::function<LoginData(const Json&)> reader = [v2](const Json& d) {
      LoginData r;
      r.token = optionalText(d, "token");
      r.authData = optionalText(d, "auth_data");
      const auto u = d.find("user");
      if (u != d.end() && u->is_object()) {
        r.user = *u;
      } else if (!v2 && u != d.end() && !u->is_null()) {
        throw board::DocumentTypeError(QStringLiteral("'user' is not a Map"));
      }
      return r;
    };
    co_return requireDataMap<LoginData>(answer, reader, label("登录"));
  } catch (...) {
    rethrowWithPrefix(failurePrefix("loginWithPassword"));
  }
}

QCoro::Task<std::optional<QString>> AccountApi::loginAuthValue(QString email, QString password) {
  const LoginData d = co_await loginWithPassword(std::move(email), std::move(password));
  // Presence decides here, not content: an empty auth_data still wins over a filled token. With
  // both absent the result is no value.
  if (d.authData) co_return d.authData;
  co_return d.token;
}

QCoro::Task<ApiResponse<Json>> AccountApi::registerAccount(QString email, QString password,
                                                           std::optional<QString> inviteCode,
                                                           QString emailCode, Json extraFields) {
  const auto self = keepAlive();
  try {
    Json body{{"email", email.toStdString()}, {"password", password.toStdString()}};
    // Empty codes are left out of the body altogether rather than sent as empty texts.
    if (inviteCode && !inviteCode->isEmpty()) body["invite_code"] = inviteCode->toStdString();
    if (!emailCode.isEmpty()) body["email_code"] = emailCode.toStdString();
    // Merged last, so an extra field replaces one of the same name set above, "email" included.
    // Anything but an object is ignored.
    if (extraFields.is_object())
      for (auto it = extraFields.begin(); it != extraFields.end(); ++it)
        body[it.key()] = it.value();
    const Json answer = co_await postJson(*http_, clock_, QStringLiteral("/passport/auth/register"),
                                          std::move(body));
    co_return parseApiResponse(answer);
  } catch (...) {
    rethrowWithPrefix(failurePrefix("registerAccount"));
  }
}

QCoro::Task<bool> AccountApi::registerReturnsToken(QString email, QString password,
                                                   std::optional<QString> inviteCode,
                                                   QString emailCode, Json extraFields) {
  const ApiResponse<Json> r =
      co_await registerAccount(std::move(email), std::move(password), std::move(inviteCode),
                               std::move(emailCode), std::move(extraFields));
  // Only the key's presence counts, so a null token also gives true. Missing data or data that is
  // not an object gives false.
  co_return r.data&& r.data->is_object() && r.data->contains("token");
}

QCoro::Task<bool> AccountApi::resetPasswordByEmail(QString email, QString emailCode,
                                                   QString password) {
  const auto self = keepAlive();
  try {
    Json body{{"email", email.toStdString()},
              {"password", password.toStdString()},
              {"email_code", emailCode.toStdString()}};
    const Json answer =
        co_await postJson(*http_, clock_, QStringLiteral("/passport/auth/forget"), std::move(body));
    // False means the panel answered without success; a failed request or an unreadable answer
    // throws instead.
    co_return parseApiResponse(answer).success;
  } catch (...) {
    rethrowWithPrefix(failurePrefix("resetPasswordByEmail"));
  }
}

QCoro::Task<VerificationCodeResponse> AccountApi::sendEmailCode(QString email, Json extraFields) {
  const auto self = keepAlive();
  try {
    Json body{{"email", email.toStdString()}};
    // As in registerAccount(), extra fields are merged last and may replace the e-mail.
    if (extraFields.is_object())
      for (auto it = extraFields.begin(); it != extraFields.end(); ++it)
        body[it.key()] = it.value();
    const Json answer = co_await postJson(
        *http_, clock_, QStringLiteral("/passport/comm/sendEmailVerify"), std::move(body));
    VerificationCodeResponse r;
    // V2Board reports the outcome in "success", which must be present and boolean. XBoard reports
    // it in "data", where absent or null reads as false and another type throws. The answer
    // {"data": true} is therefore a success on XBoard and a type error on V2Board.
    if (isV2board()) {
      const auto s = answer.find("success");
      if (s == answer.end() || !s->is_boolean())
        throw board::DocumentTypeError(QStringLiteral("'success' is not a bool"));
      r.success = s->get<bool>();
    } else {
      const auto d = answer.find("data");
      if (d != answer.end() && !d->is_null() && !d->is_boolean())
        throw board::DocumentTypeError(QStringLiteral("'data' is not a bool"));
      r.success = d != answer.end() && d->is_boolean() && d->get<bool>();
    }
    r.message = optionalText(answer, "message");
    co_return r;
  } catch (...) {
    rethrowWithPrefix(failurePrefix("sendEmailCode"));
  }
}

QCoro::Task<panel::MailLinkSendResult> AccountApi::sendLoginMail(std::string email) {
  const auto self = keepAlive();
  try {
    Json body{{"email", email}};
    // The answer's content is not read: a request that completes without throwing gives the
    // default result.
    co_await postJson(*http_, clock_, QStringLiteral("/passport/auth/loginWithMailLink"),
                      std::move(body));
    co_return panel::MailLinkSendResult{};
  } catch (const SdkError& e) {
    // Only an ApiError supplies a status here. For other SdkErrors it stays empty, and an empty
    // optional equals neither 404 nor 429.
    const auto* api = dynamic_cast<const ApiError*>(&e);
    const std::optional<int> status = api ? api->status : std::nullopt;
    // Tested first, so a 404 counts as unavailable even if its text contains "frequent".
    if (status == 404)
      co_return panel::MailLinkSendResult{.outcome = vusk::MailLinkSendOutcome::unavailable};
    // The text is lowercased before the search, so "Too Frequent" matches without a 429 status.
    // The panel's message travels with the result.
    if (status == 429 || e.message().toLower().contains(QStringLiteral("frequent")))
      co_return panel::MailLinkSendResult{.outcome = vusk::MailLinkSendOutcome::tooFrequent,
                                          .message = e.message().toStdString()};
    throw;
  } catch (...) {
    rethrowWithPrefix(failurePrefix("sendLoginMail"));
  }
}

QCoro::Task<std::string> AccountApi::loginWithMailToken(std::string token) {
  const QString trimmed = QString::fromStdString(token).trimmed();
  // Thrown before the try block, so no request is sent and no prefix is added. A token of blanks
  // only also ends here.
  if (trimmed.isEmpty()) throw InputError(QStringLiteral("登录令牌为空"));
  const auto self = keepAlive();
  try {
    const Json answer = co_await getJson(
        *http_, clock_,
        QStringLiteral("/passport/auth/token2Login?verify=") + queryComponent(trimmed));
    const auto d = answer.find("data");
    if (d != answer.end() && d->is_object()) {
      // auth_data is preferred, but unlike in loginAuthValue() an empty or non-text value is
      // skipped: {"auth_data": "", "token": "abc"} gives "abc".
      for (const char* key : {"auth_data", "token"}) {
        const auto v = d->find(key);
        if (v != d->end() && v->is_string() && !v->get<std::string>().empty())
          co_return v->get<std::string>();
      }
    }
    throw ApiError(QStringLiteral("登录令牌无效或已过期"));
  } catch (...) {
    rethrowWithPrefix(failurePrefix("loginWithMailToken"));
  }
}

QCoro::Task<panel::UserModel> AccountApi::fetchUserInfo() {
  const auto self = keepAlive();
  // Declared outside the try block so that the check for a missing user comes after it, and that
  // error is thrown without the operation's prefix.
  std::optional<panel::UserInfo> user;
  try {
    const Json answer = co_await getJson(*http_, clock_, QStringLiteral("/user/info"));
    std::function<panel::UserInfo(const Json&)> reader = panel::userInfoFromJson;
    if (isV2board()) {
      user = optionalDataMap<panel::UserInfo>(answer, reader, label("用户信息"));
    } else {
      // Called for its exceptions alone; the parsed result is dropped and "data" is read by hand
      // below, where null or absent leaves the user unset.
      parseApiResponse(answer);  // the envelope's type rules
      const auto d = answer.find("data");
      if (d != answer.end() && !d->is_null()) {
        if (!d->is_object()) throw board::DocumentTypeError(QStringLiteral("'data' is not a Map"));
        user = panel::userInfoFromJson(*d);
      }
    }
  } catch (...) {
    rethrowWithPrefix(failurePrefix("fetchUserInfo"));
  }
  if (!user) throw board::PlainError(QStringLiteral("User info is null"));
  co_return panel::toUserModel(*user);
}

// Uses the same path as onlineDeviceCount(), but here a failure reaches the caller instead of
// becoming an empty result.
QCoro::Task<panel::SubscriptionInfo> AccountApi::fetchSubscribeInfo() {
  const auto self = keepAlive();
  try {
    const Json answer = co_await getJson(*http_, clock_, QStringLiteral("/user/getSubscribe"));
    std::function<panel::SubscriptionInfo(const Json&)> reader = panel::subscriptionInfoFromJson;
    co_return requireDataMap<panel::SubscriptionInfo>(answer, reader, label("订阅信息"));
  } catch (...) {
    rethrowWithPrefix(failurePrefix("fetchSubscribeInfo"));
  }
}

QCoro::Task<panel::ConfigData> AccountApi::fetchGuestConfig() {
  const auto self = keepAlive();
  try {
    const Json answer = co_await getJson(*http_, clock_, QStringLiteral("/guest/comm/config"));
    std::function<panel::ConfigData(const Json&)> reader = panel::configDataFromJson;
    co_return requireDataMap<panel::ConfigData>(answer, reader, label("配置加载"));
  } catch (...) {
    rethrowWithPrefix(failurePrefix("fetchGuestConfig"));
  }
}

// The fields are posted as given: no key is checked or added here.
QCoro::Task<bool> AccountApi::updateUserSettings(Json fields) {
  const auto self = keepAlive();
  try {
    const Json answer =
        co_await postJson(*http_, clock_, QStringLiteral("/user/update"), std::move(fields));
    co_return parseApiResponse(answer).success;
  } catch (...) {
    rethrowWithPrefix(failurePrefix("updateUserSettings"));
  }
}

QCoro::Task<QString> AccountApi::resetSubscribeLinkUrl() {
  const auto self = keepAlive();
  try {
    // Changes the subscription on the panel: a resend would issue a second new address.
    Json extras{{board::extra::kNeverResend, true}};
    const Json answer =
        co_await getJson(*http_, clock_, QStringLiteral("/user/resetSecurity"), std::move(extras));
    const auto d = answer.find("data");
    if (isV2board()) {
      // An empty text stands for "no address", which resetSubscribeLink() turns into false.
      if (d == answer.end() || d->is_null() || !d->is_string()) co_return QString();
      co_return QString::fromStdString(d->get<std::string>());
    }
    // XBoard: the address must be a text (or absent); success by the envelope rule.
    const std::optional<std::string> url =
        d == answer.end() ? std::nullopt : panel::optionalTextReader(*d);
    // Both conditions are needed: an address in an answer that is not a success is dropped, and so
    // is a success without an address.
    if (!parseApiResponse(answer).success || !url) co_return QString();
    co_return QString::fromStdString(*url);
  } catch (...) {
    rethrowWithPrefix(failurePrefix("resetSubscribeLink"));
  }
}

// Performs the reset itself, so calling it after resetSubscribeLinkUrl() would change the address
// a second time.
QCoro::Task<bool> AccountApi::resetSubscribeLink() {
  const QString url = co_await resetSubscribeLinkUrl();
  co_return !url.isEmpty();
}

QCoro::Task<CheckInResult> AccountApi::checkIn() {
  const auto self = keepAlive();
  try {
    const Json answer = co_await postJson(*http_, clock_, QStringLiteral("/user/checkin"),
                                          Json::object(), skipAuthError());
    const std::optional<QString> message = envelopeMessage(answer);
    const auto d = answer.find("data");
    // "data" comes in two shapes. An object is read by checkInResult() along with the envelope's
    // message; otherwise only a boolean true is a success. {"data": true, "message": "ok"} gives
    // success with "ok", while a null or numeric "data" gives a plain false without throwing.
    if (d != answer.end() && d->is_object()) co_return checkInResult(*d, message);
    CheckInResult r;
    r.success = d != answer.end() && d->is_boolean() && d->get<bool>();
    r.message = message;
    co_return r;
  } catch (...) {
    // The table holds this operation under "checkInToday", the name of the wrapper below.
    rethrowWithPrefix(failurePrefix("checkInToday"));
  }
}

// Flattens the optional fields for the panel model: a missing message becomes an empty text, and a
// missing streak or traffic becomes 0. Callers that must tell "absent" from zero need checkIn().
QCoro::Task<panel::CheckInResult> AccountApi::checkInToday() {
  const CheckInResult r = co_await checkIn();
  panel::CheckInResult out;
  out.success = r.success;
  out.message = r.message.value_or(QString()).toStdString();
  out.streak = r.streak.value_or(0);
  // The traffic is held as text, so it is wrapped in a Json value to pass through the lenient
  // number reader.
  out.traffic = r.traffic ? readLenientInt(Json(r.traffic->toStdString())) : 0;
  co_return out;
}

QCoro::Task<CheckInStatus> AccountApi::fetchCheckInStatus() {
  const auto self = keepAlive();
  try {
    const Json answer =
        co_await getJson(*http_, clock_, QStringLiteral("/user/checkin"), skipAuthError());
    const auto d = answer.find("data");
    // Data of another shape is not an error; it falls through to the default status at the end, as
    // a failed request does.
    if (d != answer.end() && d->is_object()) co_return checkInStatus(*d);
  } catch (const std::exception&) {
    // a panel without check-in: the all-false status
  }
  co_return CheckInStatus{};
}

QCoro::Task<std::optional<OnlineDeviceCount>> AccountApi::onlineDeviceCount() {
  const auto self = keepAlive();
  try {
    const Json answer =
        co_await getJson(*http_, clock_, QStringLiteral("/user/getSubscribe"), skipAuthError());
    const auto d = answer.find("data");
    // Whatever "data" holds goes to onlineDevices(), which decides whether it yields a figure;
    // only an absent key is settled here.
    if (d != answer.end()) co_return onlineDevices(*d);
  } catch (const std::exception&) {
    // optional figure: every failure gives none
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<panel::OnlineDevices>> AccountApi::fetchOnlineDevices() {
  const std::optional<OnlineDeviceCount> c = co_await onlineDeviceCount();
  if (!c) co_return std::nullopt;
  co_return panel::OnlineDevices{.onlineCount = c->online, .deviceLimit = c->limit};
}

// This operation has no entry in the prefix table. SdkErrors, including the one thrown below for a
// missing or empty link, keep their own text, and other failures are replaced by a fixed message
// without detail.
QCoro::Task<std::string> AccountApi::fetchQuickLoginUrl() {
  const auto self = keepAlive();
  try {
    const Json answer = co_await postJson(*http_, clock_, QStringLiteral("/user/getQuickLoginUrl"),
                                          Json::object(), skipAuthError());
    const auto d = answer.find("data");
    if (d == answer.end() || !d->is_string() || d->get<std::string>().empty())
      throw ApiError(QStringLiteral("面板未返回网页版登录链接"));
    co_return d->get<std::string>();
  } catch (const SdkError&) {
    throw;
  } catch (...) {
    throw ApiError(QStringLiteral("获取网页版登录链接失败"));
  }
}

QCoro::Task<std::vector<DeviceSession>> AccountApi::fetchActiveSessions() {
  const auto self = keepAlive();
  try {
    const Json answer =
        co_await getJson(*http_, clock_, QStringLiteral("/user/getActiveSession"), skipAuthError());
    // A missing "data" becomes a null value, so the parsers below are still called and settle that
    // case themselves.
    const Json data = answer.value("data", Json());
    if (isV2board()) {
      // Only the V2Board parser takes the stored token, so only that branch waits for it; a
      // failure to read it is handled by the same catch blocks.
      const std::optional<QString> stored = co_await http_->tokenManager().getToken();
      co_return parseActiveSessions(data, stored);
    }
    co_return deviceList(data);
  } catch (const SdkError&) {
    throw;
  } catch (...) {
    // The V2Board text carries no detail.
    if (isV2board()) throw ApiError(failurePrefix("fetchActiveSessions"));
    // Reached for XBoard only, where the exception's text is appended to the prefix.
    rethrowWithPrefix(failurePrefix("fetchActiveSessions"));
  }
}

QCoro::Task<bool> AccountApi::removeActiveSession(std::string sessionId) {
  const auto self = keepAlive();
  try {
    Json body{{"session_id", sessionId}};
    const Json answer =
        co_await postJson(*http_, clock_, QStringLiteral("/user/removeActiveSession"),
                          std::move(body), skipAuthError());
    const auto d = answer.find("data");
    // Only a literal true counts as removed: an answer of 1 or "true" gives false rather than an
    // error.
    co_return d != answer.end() && d->is_boolean() && d->get<bool>();
  } catch (...) {
    rethrowWithPrefix(failurePrefix("removeActiveSession"));
  }
}

}  // namespace vusk::panel_api
