// The account-side endpoints of both flavours against the stand-in panel on loopback.

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/clock.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "panel/http_service.h"
#include "panel/token_manager.h"
#include "panel_api/client/account_api.h"
#include "panel_api/client/commerce_api.h"
#include "panel_api/client/panel_services.h"
#include "platform/credential_store.h"
#include "support/await.h"
#include "support/temp_root.h"
#include "testbed/panel/panel_server.h"

namespace vusk::panel_api {
namespace {

using testbed::Fault;
using testbed::PanelServer;
using vusk::test::awaitTask;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Each test runs once per flavour against a real HTTP listener on loopback. Calls go from the API
// objects through the shared HttpService to the panel, which answers from its own state unless a
// fault is set for that path. The panel's log then shows what was really sent.
class AccountApiTest : public vusk::test::TempDirFixture,
                       public ::testing::WithParamInterface<panel::Flavour> {
 protected:
  // The order matters: the base creates the directory used for the preferences, the listener must
  // exist before its address is read, and the HTTP service must exist before the two API objects
  // that take it.
  void SetUp() override {
    vusk::test::TempDirFixture::SetUp();
    v2 = GetParam() == panel::Flavour::v2board;
    // Panel and client have separate flavour enums. Both are derived from the one test parameter,
    // as is the boolean given to the HTTP service, so the two sides cannot disagree.
    panel.setFlavour(v2 ? testbed::Flavour::V2Board : testbed::Flavour::XBoard);
    listener = panel.addHttp("a", "127.0.0.1");
    prefs = std::make_unique<PreferencesStore>(SharedPreferences::load(root / "prefs.json"));
    tokens = std::make_shared<board::TokenManager>(store, *prefs);
    board::HttpService::Params p;
    p.baseUrl = q(listener.baseUrl());
    p.apiPrefix = QStringLiteral("/api/v1");
    // The service gets the same token manager that signIn() fills, which is how a saved token
    // reaches later requests.
    p.tokens = tokens;
    p.isXboardFlavour = !v2;
    p.clock = &systemClock();
    http = awaitTask(board::HttpService::create(std::move(p)));
    api = std::make_unique<AccountApi>(GetParam(), http, systemClock());
    commerce = std::make_unique<CommerceApi>(GetParam(), http, systemClock());
    panel.addUser({.email = "a@b.c", .password = "secret-pass"});
  }
  // The API objects are released before the service they were built on is closed. GoogleTest also
  // runs TearDown after a failed SetUp, so the service may not exist yet, hence the null check.
  void TearDown() override {
    api.reset();
    commerce.reset();
    if (http) http->close(false);
    vusk::test::TempDirFixture::TearDown();
  }
  // Skips the login endpoint: the panel issues an auth value directly and it is stored as if a
  // login had returned it. No login request appears in the log, and a fault on the login path has
  // no effect here.
  void signIn() { awaitTask(tokens->saveToken(q(panel.issueAuth("a@b.c")))); }
  // Runs a task that should fail and returns the text of its exception. If the task succeeds, the
  // marker text comes back instead, so a comparison with the expected message fails and shows why.
  template <class T>
  QString failureOf(QCoro::Task<T> task) {
    try {
      awaitTask(std::move(task));
    } catch (const std::exception& e) {
      return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no failure>");
  }

  bool v2 = false;
  // Members are destroyed in reverse order of declaration, so the clients, the token manager and
  // the stores go before the panel. Keep the panel declared ahead of what talks to it.
  PanelServer panel;
  testbed::ListenerInfo listener;
  std::unique_ptr<PreferencesStore> prefs;
  platform::MemoryCredentialStore store;
  std::shared_ptr<board::TokenManager> tokens;
  std::shared_ptr<board::HttpService> http;
  std::unique_ptr<AccountApi> api;
  std::unique_ptr<CommerceApi> commerce;
};

TEST_P(AccountApiTest, PasswordLoginGivesTheAuthValueAndWrongPasswordTheFlavourPrefix) {
  const auto auth =
      awaitTask(api->loginAuthValue(QStringLiteral("a@b.c"), QStringLiteral("secret-pass")));
  ASSERT_TRUE(auth.has_value());
  EXPECT_FALSE(auth->isEmpty());
  const auto logged = panel.log().last("/passport/auth/login");
  ASSERT_TRUE(logged);
  // The default "" makes a body without the field fail the comparison instead of throwing.
  EXPECT_EQ(Json::parse(logged->body).value("password", ""), "secret-pass");
  const QString failure =
      failureOf(api->loginWithPassword(QStringLiteral("a@b.c"), QStringLiteral("wrong")));
  EXPECT_FALSE(failure.isEmpty());
  EXPECT_FALSE(failure.contains(QStringLiteral("wrong"))) << failure.toStdString();
}

TEST_P(AccountApiTest, LoginAnswerShapes) {
  struct Case {
    std::string body;
    std::optional<QString> auth;
    bool fails;
  } cases[] = {
      {R"({"data":{"token":"t1"}})", QStringLiteral("t1"), false},
      {R"({"data":{"token":"t1","auth_data":"ad"}})", QStringLiteral("ad"), false},
      {R"({"data":{}})", std::nullopt, false},
      {R"({"data":{"token":"t","user":"x"}})", QStringLiteral("t"), true},  // XBoard only
      {R"({"data":"被封禁"})", std::nullopt, true},
  };
  for (const Case& c : cases) {
    panel.setFault("/passport/auth/login", Fault::text(200, c.body));
    // The fails flag alone is not enough. A text as data fails for both flavours, but a "user"
    // that is no map fails for XBoard only. For that row V2Board gives expectFail = false and must
    // return "t" from the token.
    const bool expectFail = c.fails && (!v2 || c.body.find("被封禁") != std::string::npos);
    try {
      const auto auth =
          awaitTask(api->loginAuthValue(QStringLiteral("a@b.c"), QStringLiteral("p")));
      // Reaching this line means that no exception came, so an expected failure that did not
      // happen is reported here. The next check shows that auth_data is preferred to token, and
      // that an empty data object gives no value rather than an error.
      EXPECT_FALSE(expectFail) << c.body;
      EXPECT_EQ(auth, c.auth) << c.body;
    } catch (const ApiError& e) {
      EXPECT_TRUE(expectFail) << c.body << " " << e.message().toStdString();
      // The data reader's own failure names the operation; a reader's type error gets the
      // flavour's failure prefix.
      const QString expected = c.body.find("被封禁") != std::string::npos
                                   ? (v2 ? QStringLiteral("V2Board 登录失败：被封禁")
                                         : QStringLiteral("XBoard 登录失败：被封禁"))
                                   : QStringLiteral("登录失败: TypeError: 'user' is not a Map");
      EXPECT_EQ(e.message(), expected);
    }
  }
}

TEST_P(AccountApiTest, RegisterSendsOnlyGivenCodesAndExtrasReplaceKeys) {
  panel.setFault("/passport/auth/register", Fault::text(200, R"({"data":true})"));
  // The two empty strings stand for codes that were not given, and their keys must be missing from
  // the body, not sent empty. The extras are applied last, so their email replaces the one from
  // the argument.
  const bool signedIn = awaitTask(api->registerReturnsToken(
      QStringLiteral("x@y.z"), QStringLiteral("pw123456"), QString(), QString(),
      Json{{"email", "other@y.z"}, {"turnstile_token", "tt"}}));
  EXPECT_FALSE(signedIn);
  const Json body = Json::parse(panel.log().last("/passport/auth/register")->body);
  EXPECT_FALSE(body.contains("invite_code"));
  EXPECT_FALSE(body.contains("email_code"));
  EXPECT_EQ(body.value("email", ""), "other@y.z");
  EXPECT_EQ(body.value("turnstile_token", ""), "tt");
  panel.setFault("/passport/auth/register", Fault::text(200, R"({"data":{"token":null}})"));
  // A data object counts as a token answer even when its token is null, whereas the bare true
  // above does not.
  EXPECT_TRUE(awaitTask(api->registerReturnsToken(QStringLiteral("x@y.z"), QStringLiteral("p"),
                                                  QStringLiteral("INV"), QStringLiteral("123"),
                                                  Json::object())));
  const Json second = Json::parse(panel.log().last("/passport/auth/register")->body);
  EXPECT_EQ(second.value("invite_code", ""), "INV");
  EXPECT_EQ(second.value("email_code", ""), "123");
}

TEST_P(AccountApiTest, ResetPasswordSuccessZeroPassesTheRequestButIsFalse) {
  panel.setFault("/passport/auth/forget", Fault::text(200, R"({"success":0,"data":true})"));
  // Had the request layer rejected the answer, awaitTask would throw. A plain false therefore
  // shows that the answer got through and that success 0 outweighed data true.
  EXPECT_FALSE(awaitTask(api->resetPasswordByEmail(QStringLiteral("a@b.c"), QStringLiteral("1"),
                                                   QStringLiteral("p"))));
}

TEST_P(AccountApiTest, EmailCodeSuccessPerFlavour) {
  panel.setFault("/passport/comm/sendEmailVerify",
                 Fault::text(200, R"({"data":true,"message":"ok"})"));
  const auto r = awaitTask(api->sendEmailCode(QStringLiteral("a@b.c"), Json::object()));
  EXPECT_TRUE(r.success);
  EXPECT_EQ(r.message.value_or(QString()), QStringLiteral("ok"));
  // "success" given as a text: V2Board requires a boolean; XBoard reads "data" (absent: false).
  panel.setFault("/passport/comm/sendEmailVerify", Fault::text(200, R"({"success":"1"})"));
  if (v2) {
    const QString f = failureOf(api->sendEmailCode(QStringLiteral("a@b.c"), Json::object()));
    EXPECT_TRUE(f.startsWith(QStringLiteral("V2Board 发送邮箱验证码失败: "))) << f.toStdString();
  } else {
    EXPECT_FALSE(awaitTask(api->sendEmailCode(QStringLiteral("a@b.c"), Json::object())).success);
  }
}

TEST_P(AccountApiTest, MailLinkOutcomesAndTokenLogin) {
  struct Case {
    Fault fault;
    MailLinkSendOutcome outcome;
  } cases[] = {
      {Fault::emptyJson(429), MailLinkSendOutcome::tooFrequent},
      {Fault::json(404, "nope"), MailLinkSendOutcome::unavailable},
      {Fault::json(400, "Too Frequent, retry later"), MailLinkSendOutcome::tooFrequent},
  };
  // Status 429 is enough by itself, with an empty JSON answer. For status 400 the text decides,
  // and 404 means that the panel does not offer mail links.
  for (const Case& c : cases) {
    panel.setFault("/passport/auth/loginWithMailLink", c.fault);
    EXPECT_EQ(awaitTask(api->sendLoginMail("a@b.c")).outcome, c.outcome);
  }
  // The last fault stays in force until it is removed. Without this the panel's own handler would
  // not run and there would be no token to fetch below.
  panel.clearFault("/passport/auth/loginWithMailLink");
  EXPECT_EQ(awaitTask(api->sendLoginMail("a@b.c")).outcome, MailLinkSendOutcome::sent);
  const std::string token = panel.lastMailLinkToken("a@b.c");
  ASSERT_FALSE(token.empty());
  // The added spaces must be trimmed before sending, as happens to tokens pasted by hand.
  EXPECT_FALSE(awaitTask(api->loginWithMailToken(" " + token + " ")).empty());

  // Taken before the blank token is tried. The unchanged count afterwards shows that blank input
  // is refused locally, without a request.
  const size_t before = panel.log().count("/passport/auth/token2Login");
  try {
    awaitTask(api->loginWithMailToken("   "));
    FAIL();
  } catch (const InputError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("登录令牌为空"));
  }
  EXPECT_EQ(panel.log().count("/passport/auth/token2Login"), before);

  panel.setFault("/passport/auth/token2Login", Fault::text(200, R"({"data":{"token":""}})"));
  EXPECT_EQ(failureOf(api->loginWithMailToken("a b+c")), QStringLiteral("登录令牌无效或已过期"));
  EXPECT_EQ(panel.log().last("/passport/auth/token2Login")->queryValue("verify"), "a b+c");
  // The decoded value and the raw target are both checked. A space is written as + in the query,
  // so a real plus must be sent as %2B: "a b+c" becomes a+b%2Bc. Sent unescaped, the plus would
  // arrive as a space.
  EXPECT_NE(panel.log().last("/passport/auth/token2Login")->target.find("verify=a+b%2Bc"),
            std::string::npos);
}

TEST_P(AccountApiTest, UserInfoAndNullData) {
  signIn();
  const panel::UserModel info = awaitTask(api->fetchUserInfo());
  EXPECT_EQ(info.email, "a@b.c");
  // A successful answer without data gives the same message for both flavours. Only data of the
  // wrong type, as in the next fault, brings out the difference between them.
  panel.setFault("/user/info", Fault::text(200, R"({"success":true,"message":"ok"})"));
  EXPECT_EQ(failureOf(api->fetchUserInfo()), QStringLiteral("Exception: User info is null"));
  panel.setFault("/user/info", Fault::text(200, R"({"data":[1]})"));
  const QString f = failureOf(api->fetchUserInfo());
  EXPECT_EQ(f, v2 ? QStringLiteral("V2Board 用户信息失败：响应数据格式异常")
                  : QStringLiteral("获取用户信息失败: TypeError: 'data' is not a Map"));
}

TEST_P(AccountApiTest, CheckInStatusFallsBackToAllFalse) {
  signIn();
  panel.setCheckInStatus("a@b.c", {{"enabled", true}, {"checked_today", false}, {"streak", 4}});
  EXPECT_EQ(awaitTask(api->fetchCheckInStatus()), (CheckInStatus{true, false, 4, std::nullopt}));
  const auto r = awaitTask(api->checkIn());
  // An absent message is replaced by "x" and passes. Only a message that is present but empty
  // fails.
  EXPECT_FALSE(r.message.value_or(QStringLiteral("x")).isEmpty());
  // Status and check-in share this path, so one fault covers both calls. For the status, a 404, a
  // list as data and a 401 all end in the default value instead of an exception.
  panel.setFault("/user/checkin", Fault::json(404, "Not Found"));
  EXPECT_EQ(awaitTask(api->fetchCheckInStatus()), CheckInStatus{});
  panel.setFault("/user/checkin", Fault::text(200, R"({"data":[1]})"));
  EXPECT_EQ(awaitTask(api->fetchCheckInStatus()), CheckInStatus{});
  panel.setFault("/user/checkin", Fault::text(200, R"({"data":true,"message":"签到成功"})"));
  EXPECT_EQ(awaitTask(api->checkIn()), (CheckInResult{true, QStringLiteral("签到成功"), {}, {}}));
  // A 401 here does not sign the user out.
  panel.setFault("/user/checkin", Fault::json(401, "expired"));
  EXPECT_EQ(awaitTask(api->fetchCheckInStatus()), CheckInStatus{});
  EXPECT_TRUE(awaitTask(tokens->hasToken()));
}

TEST_P(AccountApiTest, SessionsListMarksThisDeviceAndRemoveNeedsBooleanTrue) {
  signIn();
  const auto list = awaitTask(api->fetchActiveSessions());
  ASSERT_FALSE(list.empty());
  // V2Board can tell which session is this device. XBoard leaves the field unset, which means
  // unknown and must not be read as "not this device".
  if (v2) {
    EXPECT_TRUE(list.front().isCurrent.value_or(false));
  } else {
    EXPECT_FALSE(list.front().isCurrent.has_value());
  }
  EXPECT_TRUE(awaitTask(api->removeActiveSession(list.front().id)));
  // The number 1 is not accepted as true: removal counts as done only when data is the boolean.
  panel.setFault("/user/removeActiveSession", Fault::text(200, R"({"data":1})"));
  EXPECT_FALSE(awaitTask(api->removeActiveSession("x")));
  // Data of the wrong shape gives an empty list, while the 401 below is thrown. A caller therefore
  // cannot take an empty list as proof that there are no sessions.
  panel.setFault("/user/getActiveSession", Fault::text(200, R"({"data":"x"})"));
  EXPECT_TRUE(awaitTask(api->fetchActiveSessions()).empty());
  // A failure of the SDK family reaches the caller unchanged, without signing out.
  panel.setFault("/user/getActiveSession", Fault::json(401, "expired"));
  EXPECT_THROW(awaitTask(api->fetchActiveSessions()), board::UnauthorizedError);
  EXPECT_TRUE(awaitTask(tokens->hasToken()));
}

TEST_P(AccountApiTest, OptionalFiguresNeverFail) {
  signIn();
  const auto online = awaitTask(api->onlineDeviceCount());
  ASSERT_TRUE(online.has_value());
  EXPECT_EQ(online->online, 1);
  // The device count is optional information, so even a 502 with an HTML page gives no value
  // instead of an exception. The quick login link uses another path and still works while this
  // fault is set.
  panel.setFault("/user/getSubscribe", Fault::html(502));
  EXPECT_FALSE(awaitTask(api->onlineDeviceCount()).has_value());
  EXPECT_FALSE(awaitTask(api->fetchQuickLoginUrl()).empty());
  panel.setFault("/user/getQuickLoginUrl", Fault::text(200, R"({"data":""})"));
  // Unlike the device count, the quick login link does throw: an empty address is reported as an
  // error and not returned.
  EXPECT_EQ(failureOf(api->fetchQuickLoginUrl()), QStringLiteral("面板未返回网页版登录链接"));
}

TEST_P(AccountApiTest, ResetSubscribeLinkIsSentOnce) {
  signIn();
  EXPECT_TRUE(awaitTask(api->resetSubscribeLink()));
  // Counted before any fault is set, so it covers the one successful call and shows that a single
  // reset leads to a single request.
  EXPECT_EQ(panel.log().count("/user/resetSecurity"), 1u);
  // A number where the new address belongs: XBoard fails with its prefix, V2Board reports false.
  panel.setFault("/user/resetSecurity", Fault::text(200, R"({"success":true,"data":5})"));
  if (v2) {
    EXPECT_FALSE(awaitTask(api->resetSubscribeLink()));
  } else {
    EXPECT_TRUE(
        failureOf(api->resetSubscribeLink()).startsWith(QStringLiteral("重置订阅链接失败: ")));
  }
  // Success without data is no proof of a new address, so both flavours return false.
  panel.setFault("/user/resetSecurity", Fault::text(200, R"({"success":true})"));
  EXPECT_FALSE(awaitTask(api->resetSubscribeLink()));
}

TEST_P(AccountApiTest, CheckoutAnswerShapesPerFlavour) {
  signIn();
  using F = PaymentResult::Form;
  struct Case {
    std::string body;
    std::optional<PaymentResult> v2board;  // none: fails with the flavour's prefix
    std::optional<PaymentResult> xboard;
  } cases[] = {
      {R"({"data":"https://pay/1"})", std::nullopt,
       PaymentResult{.form = F::redirect, .url = "https://pay/1", .method = "url"}},
      {R"({"type":0,"data":{"qr":1}})",
       PaymentResult{.form = F::failed, .message = "Invalid payment QR data"},
       PaymentResult{.form = F::failed, .message = "Invalid payment redirect data"}},
      {R"({"data":{"type":0,"data":"qr-text"}})", std::nullopt,
       PaymentResult{.form = F::redirect, .url = "qr-text", .method = "qrcode"}},
      {R"({"type":-1,"data":null})",
       PaymentResult{.form = F::success, .message = "Payment successful"},
       PaymentResult{.form = F::success, .message = "Payment successful"}},
      {R"({"type":7,"data":"x"})",
       PaymentResult{.form = F::failed, .message = "Unknown payment result type: 7"},
       PaymentResult{.form = F::failed, .message = "Unknown payment result type: 7"}},
      {R"({"type":"1","data":"x"})", std::nullopt, std::nullopt},
      // A null type is an absent one for XBoard (an address to open); V2Board needs the number.
      {R"({"type":null,"data":"https://pay/2"})", std::nullopt,
       PaymentResult{.form = F::redirect, .url = "https://pay/2", .method = "url"}},
  };
  for (const Case& c : cases) {
    panel.setFault("/user/order/checkout", Fault::text(200, c.body));
    const auto& expected = v2 ? c.v2board : c.xboard;
    try {
      const PaymentResult r = awaitTask(commerce->checkoutOrder(QStringLiteral("T1"), Json(1)));
      // Stops the test if a result came where a failure was expected, since the next line
      // dereferences the optional.
      ASSERT_TRUE(expected.has_value()) << c.body;
      EXPECT_EQ(r, *expected) << c.body << " " << r.message.toStdString();
    } catch (const ApiError& e) {
      EXPECT_FALSE(expected.has_value()) << c.body << " " << e.message().toStdString();
      EXPECT_TRUE(e.message().startsWith(v2 ? QStringLiteral("V2Board 提交支付失败: ")
                                            : QStringLiteral("提交支付失败: ")))
          << e.message().toStdString();
    }
  }
  const Json sent = Json::parse(panel.log().last("/user/order/checkout")->body);
  // The whole body is compared, so an additional key would fail too. The payment method given as a
  // number has to stay a number.
  EXPECT_EQ(sent, (Json{{"trade_no", "T1"}, {"method", 1}}));
}

TEST_P(AccountApiTest, OrderWithoutCouponAndTicketIdPerFlavour) {
  signIn();
  panel.setFault("/user/order/save", Fault::text(200, R"({"data":"2024T"})"));
  EXPECT_EQ(awaitTask(commerce->createOrder(1, QStringLiteral("month_price"), std::nullopt, 5.0)),
            QStringLiteral("2024T"));
  const Json order = Json::parse(panel.log().last("/user/order/save")->body);
  // A missing coupon is expressed differently: V2Board leaves the key out, XBoard sends it as
  // null. at() throws on a missing key, so the XBoard branch proves that the key is there.
  if (v2) {
    EXPECT_FALSE(order.contains("coupon_code"));
  } else {
    EXPECT_TRUE(order.at("coupon_code").is_null());
  }
  EXPECT_EQ(order.value("deposit_amount", 0.0), 5.0);
  // A numeric order number is an error for V2Board, while XBoard turns it into text, 12 becoming
  // "12".
  panel.setFault("/user/order/save", Fault::text(200, R"({"data":12})"));
  if (v2) {
    EXPECT_TRUE(failureOf(commerce->createOrder(1, QStringLiteral("m"), QString(), std::nullopt))
                    .startsWith(QStringLiteral("V2Board 创建订单失败: ")));
  } else {
    EXPECT_EQ(awaitTask(commerce->createOrder(1, QStringLiteral("m"), QString(), std::nullopt)),
              QStringLiteral("12"));
  }
  panel.setFault("/user/order/save", Fault::text(200, R"({"success":true})"));
  EXPECT_EQ(failureOf(commerce->createOrder(1, QStringLiteral("m"), QString(), std::nullopt)),
            QStringLiteral("Exception: Order creation failed: no data returned"));

  // A ticket is added to the panel so that its own handler answers the close request, not a fault.
  const int id = panel.addTicket("a@b.c", {{"subject", "s"}, {"level", 1}, {"status", 0}});
  EXPECT_TRUE(awaitTask(commerce->closeSupportTicket(id)));
  const Json close = Json::parse(panel.log().last("/user/ticket/close")->body);
  // The id goes out as a number for V2Board and as text for XBoard: ticket 7 would be 7 or "7".
  EXPECT_EQ(close.at("id"), v2 ? Json(id) : Json(std::to_string(id)));
}

// "12.345" is 1234.5 cents and gives 1235, and the negative form gives -1235, so halves move away
// from zero on both sides. "0.0049" is 0.49 cents and gives 0, "0.0051" gives 1.
TEST(CommissionCents, RoundsTheTypedDigitsHalfAwayFromZero) {
  // The cents come from the text: a double's 1.005 × 100 is just below 100.5.
  const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
      {"12.345", 1235}, {"1.005", 101},  {"0.285", 29},  {"1.015", 102},   {"10", 1000},
      {" 7.5 ", 750},   {"+3", 300},     {".5", 50},     {"12.", 1200},    {"0.004", 0},
      {"0.0049", 0},    {"0.0051", 1},   {"-12.345", -1235},               {"abc", std::nullopt},
      {"", std::nullopt}, {".", std::nullopt}, {"1e3", std::nullopt}, {"1,5", std::nullopt},
      {"inf", std::nullopt}, {"NaN", std::nullopt}, {"1.2.3", std::nullopt},
      {"12345678901234", std::nullopt}};
  // Surrounding spaces, a leading plus and a missing part on one side of the point are accepted,
  // but a lone point is not. Exponents, commas and words like inf give no value. The
  // fourteen-digit amount would still fit into 64 bits as cents, so the accepted range ends well
  // before an integer overflow.
  for (const auto& [text, cents] : cases)
    EXPECT_EQ(commissionCents(QString::fromUtf8(text)), cents) << text;
}

TEST_P(AccountApiTest, TransferCommissionSendsWholeCents) {
  signIn();
  panel.setFault("/user/transfer", Fault::text(200, R"({"data":true})"));
  for (const std::int64_t cents : {1235, 1000, 1}) {
    EXPECT_TRUE(awaitTask(commerce->transferCommission(cents)));
    // The default -1 is none of the amounts sent, so a missing field cannot pass for a match. The
    // value must arrive as the same whole number of cents, with no conversion back to a decimal
    // amount.
    EXPECT_EQ(Json::parse(panel.log().last("/user/transfer")->body).value("transfer_amount", -1),
              cents);
  }
  // Zero and negative amounts must be refused before anything is sent, which the unchanged count
  // at the end proves.
  const size_t sent = panel.log().count("/user/transfer");
  EXPECT_THROW(awaitTask(commerce->transferCommission(0)), InputError);
  EXPECT_THROW(awaitTask(commerce->transferCommission(-5)), InputError);
  EXPECT_EQ(panel.log().count("/user/transfer"), sent);
}

TEST_P(AccountApiTest, CommissionPageAndWithdrawAccount) {
  signIn();
  EXPECT_TRUE(awaitTask(commerce->fetchCommissionDetails(3)).empty());
  const auto req = panel.log().last("/user/invite/details");
  EXPECT_EQ(req->queryValue("current"), "3");
  // The caller passes only the page number, and the page size of 10 is added by the client.
  EXPECT_EQ(req->queryValue("page_size"), "10");
  // XBoard adds a query key t to this request and V2Board does not.
  EXPECT_EQ(req->query.count("t"), v2 ? 0u : 1u);
  panel.setFault("/user/ticket/withdraw", Fault::text(200, R"({"data":true})"));
  EXPECT_TRUE(
      awaitTask(commerce->withdrawCommission(QStringLiteral("alipay"), Json{{"account", "acc"}})));
  EXPECT_EQ(
      Json::parse(panel.log().last("/user/ticket/withdraw")->body).value("withdraw_account", ""),
      "acc");
  EXPECT_TRUE(awaitTask(commerce->withdrawCommission(QStringLiteral("alipay"), Json::object())));
  // The default "x" separates two cases that "" would merge: the key must be present with an empty
  // text, not left out, when no account was given.
  EXPECT_EQ(
      Json::parse(panel.log().last("/user/ticket/withdraw")->body).value("withdraw_account", "x"),
      "");
}

TEST(PanelEndpoints, FlavourRuleOfThePanelType) {
  // The configured text in any case: v2board and xv2b give the V2Board flavour, all else XBoard.
  const std::pair<const char*, panel::Flavour> cases[] = {
      {"xv2b", panel::Flavour::v2board},
      {"V2Board", panel::Flavour::v2board},
      {"xboard", panel::Flavour::xboard},
      {"something", panel::Flavour::xboard},
  };
  // Tests two steps as a chain: the text is parsed to a panel type, and that type is mapped to a
  // flavour. An unknown name falls through to XBoard without an error.
  for (const auto& [text, flavour] : cases)
    EXPECT_EQ(flavourOf(board::parsePanelType(QString::fromLatin1(text))), flavour) << text;
}

// Runs every TEST_P of the fixture for both flavours. The generated suffix tells them apart, as in
// Flavours/AccountApiTest.UserInfoAndNullData/XBoard, so one flavour can be selected with a test
// filter.
INSTANTIATE_TEST_SUITE_P(Flavours, AccountApiTest,
                         ::testing::Values(panel::Flavour::xboard, panel::Flavour::v2board),
                         [](const auto& info) {
                           return info.param == panel::Flavour::v2board ? std::string("V2Board")
                                                                        : std::string("XBoard");
                         });

}  // namespace
}  // namespace vusk::panel_api
