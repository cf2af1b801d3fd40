// What the account pages make of failed panel requests: the network and TLS tests, the cleaned
// detail line, the panel messages in the interface language, the sign-in's user text and kind,
// and the failure dialog's content, in English and Chinese.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "foundation/error_text.h"
#include "foundation/serial_chain.h"
#include "foundation/user_messages.h"
#include "l10n/app_locale.h"
#include "l10n/catalogue_message_source.h"
#include "l10n/message_lookup.h"
#include "models/exceptions.h"
#include "net/controller_error.h"
#include "panel/panel_errors.h"
#include "panel/panel_http.h"
#include "panel_api/account/login_errors.h"
#include "support/test_language.h"

namespace vusk::panel_api {
namespace {

using board::HttpFailure;
using board::HttpFailureKind;

QString errorsU8(const char* s) { return QString::fromUtf8(s); }

template <class E>
std::exception_ptr errorOf(E e) {
  return std::make_exception_ptr(std::move(e));
}
std::exception_ptr plain(const char* text) { return errorOf(std::runtime_error(text)); }

std::exception_ptr httpFailure(HttpFailureKind kind, std::optional<int> status = std::nullopt,
                               std::optional<QString> cause = std::nullopt) {
  std::optional<board::PanelResponse> response;
  if (status) {
    response.emplace();
    response->status = *status;
  }
  return errorOf(HttpFailure(kind, nullptr, std::nullopt,
                             cause ? board::CauseKind::tlsHandshake : board::CauseKind::none, cause,
                             response));
}

std::exception_ptr parseError() {
  try {
    const auto never = nlohmann::json::parse("{\"a\":");
    ADD_FAILURE() << never.dump();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

// Each test starts in a fresh process's language state; `use` switches the interface language
// the way start-up does.
class LoginErrorsTest : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    test::resetTestLanguage();
  }
  static void use(const char* tag) {
    test::useTestLanguage(tag);
  }
};

// ---- isPanelNetworkError / isTlsError --------------------------------------------------------

TEST_F(LoginErrorsTest, NetworkErrorTestTellsConnectionFailuresFromAnswers) {
  struct Case {
    const char* name;
    std::exception_ptr error;
    bool network;
  };
  const Case cases[] = {
      {"none", nullptr, false},
      {"no answer", errorOf(board::NetworkError(errorsU8("whatever"))), true},
      {"panel socket failure", errorOf(board::SocketError(errorsU8("proxy down"))), true},
      {"lower socket failure", errorOf(vusk::SocketError("broken pipe")), true},
      {"overall time-out", errorOf(OverallTimeoutError()), true},
      {"time limit", errorOf(TimeLimitError(Millis(500))), true},
      {"request: connection error", httpFailure(HttpFailureKind::connectionError), true},
      {"request: connect time-out", httpFailure(HttpFailureKind::connectionTimeout), true},
      {"request: send time-out", httpFailure(HttpFailureKind::sendTimeout), true},
      {"request: receive time-out", httpFailure(HttpFailureKind::receiveTimeout), true},
      {"request: bad certificate", httpFailure(HttpFailureKind::badCertificate), false},
      {"request: bad response", httpFailure(HttpFailureKind::badResponse, 502), false},
      {"request: cancelled", httpFailure(HttpFailureKind::cancel), false},
      {"502 saying connection refused",
       errorOf(board::ApiError(errorsU8("connection refused"), 502)), false},
      {"panel error without status", errorOf(board::ApiError(errorsU8("Connection refused"))),
       true},
      {"401 saying connection refused",
       errorOf(board::UnauthorizedError(errorsU8("connection refused"))), false},
      {"plain: connection refused", plain("Connection refused"), true},
      {"plain: host lookup", plain("Failed host lookup: 'a.example'"), true},
      {"plain: timed out", plain("Connection timed out"), true},
      {"plain: socket type name", plain("SocketException: boom"), true},
      {"plain: client label", plain("HttpClientError [connectionTimeout]: late"), true},
      {"foundation wording of a refusal",
       errorOf(std::runtime_error(
           transportErrorText(QNetworkReply::ConnectionRefusedError, errorsU8("a.example"))
               .toStdString())),
       true},
      {"plain: wrong password", plain("Incorrect email or password"), false},
      {"parse failure", parseError(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(isPanelNetworkError(c.error), c.network) << c.name;
}

TEST_F(LoginErrorsTest, TlsTestSeparatesCertificateFailuresFromCutOffHandshakes) {
  struct Case {
    const char* name;
    std::exception_ptr error;
    bool tls;
  };
  const Case cases[] = {
      {"none", nullptr, false},
      {"handshake reset, no certificate word",
       plain("HandshakeException: Connection reset by peer during handshake"), false},
      {"handshake reset naming the certificate",
       plain("HandshakeException: CERTIFICATE_VERIFY_FAILED, connection reset"), true},
      {"own handshake type", plain("TlsHandshakeError: handshake failed"), true},
      {"no answer after a failed handshake",
       errorOf(board::NetworkError(errorsU8("HandshakeException: handshake failed"))), true},
      {"certificate refused by the client",
       httpFailure(HttpFailureKind::badCertificate, std::nullopt, errorsU8("hostname mismatch")),
       true},
      {"lower-case certificate word only", plain("bad certificate somewhere"), false},
      {"refused connection",
       errorOf(board::NetworkError(errorsU8("SocketException: Connection refused"))), false},
      {"wrong password", errorOf(board::ApiError(errorsU8("Incorrect email or password"), 422)),
       false},
  };
  for (const Case& c : cases) EXPECT_EQ(isTlsError(c.error), c.tls) << c.name;
}

// ---- humanizeErrorDetail ---------------------------------------------------------------------

TEST_F(LoginErrorsTest, DetailKeepsTheCauseAndDropsEveryEndpoint) {
  struct Case {
    const char* in;
    std::optional<const char*> out;
  };
  const Case cases[] = {
      {"SocketException: Failed host lookup: 'api.example.com' (OS Error: No such host is known. "
       ", errno = 11001)",
       "No such host is known (errno 11001)"},
      {"anything before (OS Error: 连接被拒绝。, errno = 10061)", "连接被拒绝 (errno 10061)"},
      {"Failed host lookup: 'api.example.com'", "Failed host lookup"},
      {"Calling foo.toString failed at a.b.example:8443/p now",
       "Calling foo.toString failed at now"},
      {"connect to 10.1.2.3:443 failed", "connect to failed"},
      {"peer [2001:db8::1]:443 unreachable", "peer unreachable"},
      {"GET https://panel.example/api/v1/user/info?token=abc failed", "GET failed"},
      {"refused, host=api.example.com, port=443", "refused"},
      {"bare localhost:8080 refused", "bare refused"},
      {"user ab***cd rejected", "user rejected"},
      {"SocketException: Connection refused (api.example.com)",
       "SocketException: Connection refused"},
      {"  several\n  lines\tof   text :, ", "several lines of text"},
      {"https://only.example/x", std::nullopt},
      {"", std::nullopt},
      // The HTTP client's stock texts, in both its wordings.
      {"HttpClientError [connectionTimeout]: The request connection took longer than "
       "0:00:10.000000 and it was aborted. To get rid of this exception, try raising the "
       "connectTimeout.",
       "connect timeout (10s)"},
      {"The request took longer than 0:00:00.250000 to send data. Raise the sendTimeout.",
       "send timeout (250ms)"},
      {"The request took longer than 0:00:30.000000 to receive data. Raise it.",
       "receive timeout (30s)"},
      {"connectionTimeout: The connection took longer than 10000ms", "connect timeout (10s)"},
      {"receiveTimeout: The request took longer than 250ms to answer", "receive timeout (250ms)"},
      {"The connection errored: Connection reset by peer This indicates an error which most "
       "likely cannot be solved by the library.",
       "Connection reset by peer"},
      {"HttpClientError [badResponse]: This exception was thrown because the response has a "
       "status code of 502 and RequestOptions.validateStatus was configured to throw",
       "HTTP 502"},
  };
  for (const Case& c : cases) {
    const auto got = humanizeErrorText(errorsU8(c.in));
    if (c.out) {
      EXPECT_EQ(got.value_or(errorsU8("<none>")), errorsU8(*c.out)) << c.in;
    } else {
      EXPECT_FALSE(got.has_value()) << c.in << " -> " << got->toStdString();
    }
  }
}

TEST_F(LoginErrorsTest, DetailIsCutAt160CharactersAndReadsTheErrorsText) {
  const QString longText = QStringLiteral("word ").repeated(40);  // 200 characters
  const auto cut = humanizeErrorText(longText);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->size(), 161);
  EXPECT_EQ(*cut, longText.left(160) + QChar(0x2026));
  const QString exact = QStringLiteral("ab ").repeated(53) + QStringLiteral("a");  // 160
  EXPECT_EQ(humanizeErrorText(exact), exact);

  EXPECT_FALSE(humanizeErrorDetail(nullptr));
  EXPECT_EQ(
      humanizeErrorDetail(errorOf(HttpFailure(HttpFailureKind::connectionTimeout, nullptr,
                                              errorsU8("The connection took longer than 6000ms")))),
      errorsU8("connect timeout (6s)"));
}

TEST_F(LoginErrorsTest, DetailNeverCarriesACredential) {
  const char* texts[] = {
      "rejected: Authorization: Bearer abcdefghijklmnop1234",
      "login body password=hunter22secret&email=a@b.c",
      "retry with token=0123456789abcdef0123456789abcdef failed",
      "answer {\"auth_data\": \"Bearer s3cr3tT0kenValue99\"}",
  };
  for (const char* t : texts) {
    const QString detail = humanizeErrorText(errorsU8(t)).value_or(QString());
    for (const char* secret : {"abcdefghijklmnop1234", "hunter22secret",
                               "0123456789abcdef0123456789abcdef", "s3cr3tT0kenValue99"})
      EXPECT_FALSE(detail.contains(errorsU8(secret))) << t << " -> " << detail.toStdString();
  }
}

TEST_F(LoginErrorsTest, DurationsReadAsSecondsOrMilliseconds) {
  const std::pair<const char*, const char*> cases[] = {
      {"0:00:10.000000", "10s"}, {"0:00:00.250000", "250ms"}, {"1:02:03", "3723s"},
      {"0:00:01.5", "1s"},       {"0:00:00.0004", "0ms"},     {"0:00:00", "0s"},
      {"10000ms", "10s"},        {"250ms", "250ms"},          {"soon", "soon"},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(detail::shortDuration(errorsU8(in)), errorsU8(out)) << in;
}

// ---- localizePanelMessage --------------------------------------------------------------------

TEST_F(LoginErrorsTest, PanelMessagesFollowTheInterfaceLanguage) {
  struct Case {
    const char* locale;
    const char* in;
    std::optional<const char*> out;
  };
  const Case cases[] = {
      {"zh_CN", "Incorrect email or password (and 2 more errors)", "邮箱或密码错误"},
      {"en_US", "Incorrect email or password (and 2 more errors)", std::nullopt},
      {"", "Incorrect email or password", std::nullopt},
      {"ja_JP", "Incorrect email or password", "メールアドレスまたはパスワードが正しくありません"},
      {"ru-RU", "  Token error  ", "Неверный токен, войдите снова"},
      {"zh_CN", "The user does not exist", "账号不存在"},
      {"zh_CN", "There are too many password errors, please try again after 5 minutes.",
       "密码错误次数过多，请 5 分钟后再试"},
      {"zh_CN", "There are too many password errors, retry after 30 minute (and 1 more error)",
       "密码错误次数过多，请 30 分钟后再试"},
      {"zh_CN", "There are too many password errors, retry after 5 minute or contact support",
       "密码错误次数过多，请 5 分钟后再试 or contact support"},
      {"zh_CN", "There are too many password errors", "密码错误次数过多，请稍后再试"},
      {"ja_JP", "Register frequently, please try again after 10 minutes",
       "新規登録の頻度が高すぎます。 10 分後に再試行してください"},
      {"ru_RU", "Register frequently, please try again after 10 minutes",
       "Слишком частая регистрация, повторите через 10 мин"},
      {"zh_CN", "Something the tables do not know", std::nullopt},
      {"zh_CN", "   ", std::nullopt},
      {"zh_CN", "incorrect email or password", std::nullopt},
  };
  for (const Case& c : cases) {
    setDefaultLocale(errorsU8(c.locale));
    const auto got = localizePanelMessage(errorsU8(c.in));
    if (c.out) {
      EXPECT_EQ(got.value_or(errorsU8("<none>")), errorsU8(*c.out)) << c.locale << ": " << c.in;
    } else {
      EXPECT_FALSE(got.has_value()) << c.locale << ": " << c.in;
    }
  }
}

TEST_F(LoginErrorsTest, ARowWithoutTheLanguageFallsThroughAndTheFirstMatchingPatternDecides) {
  detail::PanelMessageTables t;
  t.exact[errorsU8("Too many errors, wait 3 minute")] = {{errorsU8("zh"), errorsU8("整句")}};
  t.patterns.push_back({errorsU8(R"(Too many errors, wait (\d+) minute)"),
                        {{errorsU8("zh"), errorsU8("等 $1 分")}}});
  t.patterns.push_back({errorsU8(R"(Too many errors)"), {{errorsU8("ja"), errorsU8("多すぎ")}}});
  t.patterns.push_back({errorsU8(R"(only (\d+)(x)?)"), {{errorsU8("ja"), errorsU8("[$1|$2]")}}});

  EXPECT_EQ(detail::localizePanelMessageWith(errorsU8("Too many errors, wait 3 minute"),
                                             errorsU8("zh"), t),
            errorsU8("整句"));
  // The row has no Japanese: the patterns decide, and the first that matches has none either.
  EXPECT_FALSE(detail::localizePanelMessageWith(errorsU8("Too many errors, wait 3 minute"),
                                                errorsU8("ja"), t));
  EXPECT_EQ(detail::localizePanelMessageWith(errorsU8("Too many errors here"), errorsU8("ja"), t),
            errorsU8("多すぎ here"));
  // Every match is replaced; a group that took part in no match fills as empty.
  EXPECT_EQ(detail::localizePanelMessageWith(errorsU8("only 1x and only 2"), errorsU8("ja"), t),
            errorsU8("[1|x] and [2|]"));
}

TEST_F(LoginErrorsTest, InterfaceLanguageIsTheLocalesFirstPart) {
  EXPECT_EQ(detail::interfaceLanguageOf(errorsU8("ja_JP")), errorsU8("ja"));
  EXPECT_EQ(detail::interfaceLanguageOf(errorsU8("zh-Hans-CN")), errorsU8("zh"));
  EXPECT_EQ(detail::interfaceLanguageOf(errorsU8("RU")), errorsU8("ru"));
  EXPECT_EQ(detail::interfaceLanguageOf(QString()), errorsU8("en"));
}

// ---- describeLoginError / classifyLoginError -------------------------------------------------

struct DescribeCase {
  const char* name;
  std::exception_ptr error;
  const char* english;
  const char* chinese;
};

std::vector<DescribeCase> describeCases() {
  return {
      {"wrong password", errorOf(board::ApiError(errorsU8("Incorrect email or password"), 422)),
       "Incorrect email or password", "邮箱或密码错误"},
      {"panel message the tables lack", errorOf(board::ApiError(errorsU8("Plan sold out"), 400)),
       "Plan sold out", "Plan sold out"},
      {"panel error with a network reading",
       errorOf(board::ApiError(errorsU8("SocketException: Connection refused"))),
       "Server refused the connection, please try again later", "服务器拒绝连接，请稍后重试"},
      {"rejected token", errorOf(board::UnauthorizedError(errorsU8("Token error"))), "Token error",
       "登录令牌无效，请重新登录"},
      {"login failed with a data fault",
       errorOf(board::UnauthorizedError(
           errorsU8("Login failed: type 'Null' is not a subtype of 'String'"))),
       "Login failed (malformed data), please try again later",
       "登录失败（数据格式错误），请稍后重试"},
      {"other 401 text", errorOf(board::UnauthorizedError(errorsU8("Session closed"))),
       "Session closed", "Session closed"},
      {"no answer, refused",
       errorOf(board::NetworkError(errorsU8("SocketException: Connection refused (h)"))),
       "Server refused the connection, please try again later", "服务器拒绝连接，请稍后重试"},
      {"no answer, unknown cause", errorOf(board::NetworkError(errorsU8("odd"))),
       "Network error, please check your connection and try again",
       "网络异常，请检查网络连接后重试"},
      {"panel socket failure", errorOf(board::SocketError(errorsU8("x"))),
       "Can't reach the server, please check your network and retry",
       "无法连接服务器，请检查网络后重试"},
      {"type fault", errorOf(board::DocumentTypeError(errorsU8("user is not a map"))),
       "Unexpected response format, please clear the app cache and retry",
       "响应格式异常，请清除应用缓存后重试"},
      {"format fault", errorOf(board::DocumentFormatError(errorsU8("bad JSON"))),
       "Failed to parse the response, please retry later or contact support",
       "响应解析失败，请稍后重试或联系客服"},
      {"parser failure", parseError(),
       "Failed to parse the response, please retry later or contact support",
       "响应解析失败，请稍后重试或联系客服"},
      {"SDK not ready", errorOf(SdkNotReadyException()),
       "Can't reach the server, please check your network and retry",
       "无法连接服务器，请检查网络后重试"},
      {"anything else", plain("weird failure"),
       "Login failed (weird failure), please try again later",
       "登录失败（weird failure），请稍后重试"},
  };
}

TEST_F(LoginErrorsTest, SignInFailuresReadInEnglish) {
  for (const auto& c : describeCases())
    EXPECT_EQ(describeLoginError(c.error), errorsU8(c.english)) << c.name;
}

TEST_F(LoginErrorsTest, SignInFailuresReadInChinese) {
  use("zh_CN");
  for (const auto& c : describeCases())
    EXPECT_EQ(describeLoginError(c.error), errorsU8(c.chinese)) << c.name;
}

TEST_F(LoginErrorsTest, SignInFailuresHaveAKind) {
  const std::pair<std::exception_ptr, const char*> cases[] = {
      {nullptr, "unknown"},
      {errorOf(board::ApiError(errorsU8("busy"), 503)), "server"},
      {errorOf(board::ApiError(errorsU8("bad"), 422)), "api_business"},
      {errorOf(board::ApiError(errorsU8("bad"))), "api_business"},
      {errorOf(board::ApiError(errorsU8("odd"), 600)), "api_business"},
      {errorOf(board::UnauthorizedError(errorsU8("no"))), "auth"},
      {errorOf(board::NetworkError(errorsU8("gone"))), "network"},
      {errorOf(board::SocketError(errorsU8("gone"))), "network"},
      {errorOf(board::DocumentTypeError(errorsU8("t"))), "data_format"},
      {parseError(), "data_format"},
      {httpFailure(HttpFailureKind::connectionError), "network"},
      {httpFailure(HttpFailureKind::receiveTimeout), "network"},
      {httpFailure(HttpFailureKind::badCertificate), "tls"},
      {httpFailure(HttpFailureKind::badResponse, 401), "auth"},
      {httpFailure(HttpFailureKind::badResponse, 404), "api_business"},
      {httpFailure(HttpFailureKind::badResponse, 500), "server"},
      {httpFailure(HttpFailureKind::unknown), "api_business"},
      {plain("anything"), "unknown"},
  };
  int i = 0;
  for (const auto& [error, kind] : cases)
    EXPECT_EQ(classifyLoginError(error), errorsU8(kind)) << i++;
}

// ---- buildFailureDialogContent ---------------------------------------------------------------

class CountingProbe : public ConnectivityProbe {
 public:
  QCoro::Task<NetVerdict> probeConnectivity() override {
    ++runs;
    co_return NetVerdict::serverUnreachable;
  }
  int runs = 0;
};

TEST_F(LoginErrorsTest, NetworkFailureDialogProbesAndShowsTheCleanedDetail) {
  CountingProbe probe;
  const auto c = buildFailureDialogContent(
      probe, errorsU8("Can't reach"),
      errorOf(
          board::NetworkError(errorsU8("SocketException: Connection refused (api.example.com)"))));
  EXPECT_EQ(c.title, errorsU8("Login Failed"));
  EXPECT_EQ(c.message, errorsU8("Can't reach"));
  EXPECT_EQ(c.detail, errorsU8("SocketException: Connection refused"));
  ASSERT_TRUE(c.connectivityReport);
  EXPECT_TRUE(c.connectivityReport->done);
  // A probe that only answers a verdict: the report carries it with no summary.
  EXPECT_EQ(c.connectivityReport->value,
            (ConnectivityReport{NetVerdict::serverUnreachable, QString()}));
  EXPECT_EQ(probe.runs, 1);
  EXPECT_FALSE(c.tlsFlag);

  const auto given =
      buildFailureDialogContent(probe, errorsU8("m"), errorOf(board::NetworkError(errorsU8("x"))),
                                std::nullopt, errorsU8("given detail"));
  EXPECT_EQ(given.detail, errorsU8("given detail"));
  EXPECT_EQ(probe.runs, 2);

  const auto tls = buildFailureDialogContent(
      probe, errorsU8("m"),
      errorOf(board::NetworkError(errorsU8("HandshakeException: CERTIFICATE_VERIFY_FAILED"))));
  EXPECT_TRUE(tls.tlsFlag);
}

TEST_F(LoginErrorsTest, PanelRefusalDialogNeitherProbesNorShowsADetail) {
  use("zh_CN");
  CountingProbe probe;
  const auto c = buildFailureDialogContent(
      probe, errorsU8("邮箱或密码错误"),
      errorOf(board::ApiError(errorsU8("Incorrect email or password"), 422)));
  EXPECT_EQ(c.title, errorsU8("登录失败"));
  EXPECT_FALSE(c.detail);
  EXPECT_FALSE(c.connectivityReport);
  EXPECT_EQ(probe.runs, 0);

  const auto titled = buildFailureDialogContent(probe, errorsU8("m"), nullptr, errorsU8("自定义"));
  EXPECT_EQ(titled.title, errorsU8("自定义"));
  EXPECT_FALSE(titled.connectivityReport);
}

// The diagnostics' probe gives its whole report: the dialog's details get its summary line.
TEST_F(LoginErrorsTest, TheFailureDialogCarriesTheProbesWholeReport) {
  struct ReportingProbe final : ConnectivityProbe {
    QCoro::Task<NetVerdict> probeConnectivity() override { co_return NetVerdict::offline; }
    QCoro::Task<ConnectivityReport> connectivityReport() override {
      co_return ConnectivityReport{NetVerdict::offline, QStringLiteral("internet=fail")};
    }
  } probe;
  const auto c = buildFailureDialogContent(probe, errorsU8("m"),
                                           errorOf(board::NetworkError(errorsU8("refused"))));
  ASSERT_TRUE(c.connectivityReport && c.connectivityReport->done);
  EXPECT_EQ(c.connectivityReport->value,
            (ConnectivityReport{NetVerdict::offline, QStringLiteral("internet=fail")}));
}

TEST_F(LoginErrorsTest, SharedTextsComeFromTheCatalogue) {
  EXPECT_EQ(passwordResetSuccessful(),
            errorsU8("Password reset successful! Please login with your new password"));
  EXPECT_EQ(loginFailedTitle(), errorsU8("Login Failed"));
  EXPECT_EQ(resetPasswordFailed(), errorsU8("Password reset failed"));
  EXPECT_EQ(passwordMismatch(), errorsU8("Passwords do not match"));
  use("zh_CN");
  EXPECT_EQ(passwordResetSuccessful(), errorsU8("密码重置成功！请使用新密码登录"));
  EXPECT_EQ(loginFailedTitle(), errorsU8("登录失败"));
  EXPECT_EQ(resetPasswordFailed(), errorsU8("密码重置失败"));
  EXPECT_EQ(passwordMismatch(), errorsU8("两次输入的密码不一致"));
}

}  // namespace
}  // namespace vusk::panel_api
