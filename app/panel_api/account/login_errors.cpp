/*
 * Sorts a caught sign-in failure by its dynamic type and derives from it the user text, the
 * category and the flags of the failure dialog. shapeOf rethrows the exception and returns a kind
 * with the fields that belong to it; the network, TLS, description and category functions decide
 * on that shape and partly on its text. Another road works on text alone: humanizeErrorText strips
 * endpoints from technical detail, and localizePanelMessage translates known panel messages. The
 * message tables are function-local statics, built on first use and read-only afterwards.
 */
#include "panel_api/account/login_errors.h"

#include <QRegularExpression>
#include <cmath>
#include <functional>

#include <nlohmann/json.hpp>

#include "foundation/error_text.h"
#include "foundation/redaction.h"
#include "foundation/serial_chain.h"
#include "foundation/user_messages.h"
#include "l10n/message_lookup.h"
#include "models/exceptions.h"
#include "models/record.h"
#include "net/controller_error.h"
#include "panel/panel_errors.h"
#include "panel/panel_http.h"

namespace vusk::panel_api {

namespace {

const Msg kPasswordResetSuccessful{
    "passwordResetSuccessful", "Password reset successful! Please login with your new password"};
const Msg kLoginFailedTitle{"loginFailedTitle", "Login Failed"};
const Msg kResetPasswordFailed{"resetPasswordFailed", "Password reset failed"};
const Msg kPasswordMismatch{"passwordMismatch", "Passwords do not match"};
const Msg kErrNetworkAbnormal{"errNetworkAbnormal",
                              "Network error, please check your connection and try again"};
const Msg kErrConnFailed{"errConnFailed",
                         "Can't reach the server, please check your network and retry"};
const Msg kErrRespFormatClearCache{
    "errRespFormatClearCache", "Unexpected response format, please clear the app cache and retry"};
const Msg kErrRespParseFailed{
    "errRespParseFailed", "Failed to parse the response, please retry later or contact support"};
// The "{1}" is the place that describeLoginError fills with the error's class label.
const Msg kLoginFailedWithReason{"loginFailedWithReason",
                                 "Login failed ({1}), please try again later"};

using board::HttpFailure;
using board::HttpFailureKind;

// With Unicode properties on, \w, \d, \s and \b follow Unicode classes, so a Cyrillic or Chinese
// letter counts as part of a word and not as a word boundary.
QRegularExpression rx(const QString& pattern, bool anyCase = false) {
  QRegularExpression::PatternOptions o = QRegularExpression::UseUnicodePropertiesOption;
  if (anyCase) o |= QRegularExpression::CaseInsensitiveOption;
  return QRegularExpression(pattern, o);
}

// Every match replaced by what `with` makes of it; the text between matches stays.
QString replaceEach(const QString& text, const QRegularExpression& re,
                    const std::function<QString(const QRegularExpressionMatch&)>& with) {
  QString out;
  qsizetype at = 0;
  // The iterator walks the original text, so what `with` returns is not searched again by the same
  // pattern.
  auto it = re.globalMatch(text);
  while (it.hasNext()) {
    const auto m = it.next();
    out += text.mid(at, m.capturedStart() - at);
    out += with(m);
    at = m.capturedEnd();
  }
  // The rest after the last match; without a match `at` is still 0 and the whole text is copied.
  out += text.mid(at);
  return out;
}

QString removeEach(const QString& text, const QRegularExpression& re) {
  return replaceEach(text, re, [](const QRegularExpressionMatch&) { return QString(); });
}

// badCertificate is left out on purpose of the callers: isTlsError reports it, and
// classifyLoginError gives it the category "tls".
bool isConnectionKind(HttpFailureKind k) {
  switch (k) {
    case HttpFailureKind::connectionError:
    case HttpFailureKind::connectionTimeout:
    case HttpFailureKind::sendTimeout:
    case HttpFailureKind::receiveTimeout:
      return true;
    default:
      return false;
  }
}

// The texts by which a connection failure shows when only its text is left: the socket error's
// type names as this client and the platform write them, and the HTTP client's label in front
// of its connection failures ("HttpClientError [connectionError]: ...").
bool textReadsAsConnectionFailure(const QString& text) {
  const QString lower = text.toLower();
  // Needles must be lower case, because they are compared with the lower-cased text. The last one
  // stops after "[connection", so that it fits both the connectionError and the connectionTimeout
  // label.
  static const QStringList needles = {
      QStringLiteral("failed host lookup"),
      QStringLiteral("connection timed out"),
      QStringLiteral("connection refused"),
      QString::fromLatin1(errortype::kSocket).toLower(),
      QStringLiteral("socketexception"),
      QString::fromLatin1(errortype::kHttpClient).toLower() + QStringLiteral(" [connection"),
  };
  for (const QString& n : needles)
    if (lower.contains(n)) return true;
  return false;
}

// Dispatches on the error's dynamic type. Types this part does not tell apart reach `other`
// with their text.
struct ErrorShape {
  enum class Kind {
    none,
    api,             // board::ApiError
    unauthorized,    // board::UnauthorizedError
    network,         // board::NetworkError
    furtherSocket,   // the panel's own socket failure (board::SocketError)
    platformSocket,  // the socket failure of the lower network layer (vusk::SocketError)
    timeout,         // a time limit of an operation ran out
    httpFailure,     // the HTTP client's request error
    typeError,       // a value of the wrong type in an answer
    formatError,     // an answer that could not be read
    sdkFamily,       // another error of the panel SDK (input, not ready, not initialised)
    other,
  };
  Kind kind = Kind::none;
  QString text;
  // Filled for ApiError, UnauthorizedError, NetworkError, SdkError and the panel's SocketError;
  // for the other types it stays empty and `text` is what there is.
  QString message;                     // the SDK error's bare message
  std::optional<int> status;           // the ApiError's HTTP status
  // Set exactly when kind is httpFailure, so the callers check the kind and then dereference it
  // without a further test.
  std::optional<HttpFailure> failure;  // the request error
};

// Reduces the exception to plain data by rethrowing it. Handlers are tried from top to bottom and
// the first that fits wins, so a type has to stand above any base class it has. A null error
// returns at once with kind none and an empty text.
ErrorShape shapeOf(std::exception_ptr error) {
  using K = ErrorShape::Kind;
  ErrorShape s;
  if (!error) return s;
  try {
    std::rethrow_exception(error);
  } catch (const board::ApiError& e) {
    s.kind = K::api;
    s.message = e.message();
    s.status = e.status;
  } catch (const board::UnauthorizedError& e) {
    s.kind = K::unauthorized;
    s.message = e.message();
    // The status is fixed here, so isPanelNetworkError answers false for this kind without looking
    // at the text.
    s.status = 401;
  } catch (const board::NetworkError& e) {
    s.kind = K::network;
    s.message = e.message();
  } catch (const board::SdkError& e) {
    s.kind = K::sdkFamily;
    s.message = e.message();
  } catch (const board::BoardSdkException&) {
    s.kind = K::sdkFamily;
  } catch (const SdkNotReadyException&) {
    s.kind = K::sdkFamily;
  } catch (const board::SocketError& e) {
    s.kind = K::furtherSocket;
    s.message = e.message();
  } catch (const vusk::SocketError&) {
    s.kind = K::platformSocket;
  } catch (const OverallTimeoutError&) {
    s.kind = K::timeout;
  } catch (const TimeLimitError&) {
    s.kind = K::timeout;
  } catch (const HttpFailure& f) {
    s.kind = K::httpFailure;
    s.failure = f;
  } catch (const board::DocumentTypeError&) {
    s.kind = K::typeError;
  } catch (const nlohmann::json::type_error&) {
    s.kind = K::typeError;
  } catch (const nlohmann::json::out_of_range&) {
    s.kind = K::typeError;
  } catch (const board::DocumentFormatError&) {
    s.kind = K::formatError;
  } catch (const nlohmann::json::parse_error&) {
    s.kind = K::formatError;
  } catch (const JsonReadError&) {
    s.kind = K::formatError;
  } catch (const BoardParseException&) {
    s.kind = K::formatError;
  } catch (...) {
    // The catch-all keeps foreign exception types from leaving this function; they are told apart
    // by their text alone.
    s.kind = K::other;
  }
  // Taken after the handlers, so every kind except none gets the text of the whole exception,
  // whatever message was stored above.
  s.text = exceptionText(error);
  return s;
}

// ---- the HTTP client's stock texts ---------------------------------------------------------

// The kinds' names as a request error's text form starts with them ("connectionTimeout: ...").
const QString& failureKindLabels() {
  // Joined with "|" because shortenStockMessages puts the result into its label pattern as
  // alternatives; the names must therefore hold no characters special to a regular expression.
  static const QString labels = [] {
    QStringList names;
    for (auto k : {HttpFailureKind::connectionTimeout, HttpFailureKind::sendTimeout,
                   HttpFailureKind::receiveTimeout, HttpFailureKind::badCertificate,
                   HttpFailureKind::badResponse, HttpFailureKind::cancel,
                   HttpFailureKind::connectionError, HttpFailureKind::unknown})
      names << board::toString(k);
    return names.join(u'|');
  }();
  return labels;
}

// Replaces the HTTP client's long sentences by short ones, each rule working on the result of the
// one before. "The connection took longer than 10000ms" fits the second rule, group 1 is
// "10000ms", shortDuration makes "10s" of it, and the text reads "connect timeout (10s)". A text
// that fits no rule is left as it is.
QString shortenStockMessages(QString text) {
  // Lets the closing ".*" of a rule run across line breaks, so the advice after the first line
  // goes too.
  const auto dotAll = QRegularExpression::DotMatchesEverythingOption;
  struct Rule {
    QRegularExpression re;
    QString label;  // "" : the first group alone
  };
  static const std::vector<Rule> rules = [&] {
    std::vector<Rule> r;
    auto add = [&](const char* pattern, const char* label) {
      r.push_back(
          {QRegularExpression(QString::fromLatin1(pattern), dotAll), QString::fromLatin1(label)});
    };
    // The stock messages of the HTTP client family the panel protocol was first served with,
    // and the ones this client's transport writes ("The connection took longer than 10000ms").
    add(R"(The request connection took longer than (\S+) and it was aborted\..*)",
        "connect timeout");
    add(R"(The connection took longer than (\d+ms)\b.*)", "connect timeout");
    add(R"(The request took longer than (\S+) to send data\..*)", "send timeout");
    add(R"(The request took longer than (\S+) to receive data\..*)", "receive timeout");
    add(R"(The request took longer than (\d+ms) to answer\b.*)", "receive timeout");
    // The frame goes and the cause inside it stays: "The connection errored: Connection refused
    // This indicates an error ..." leaves "Connection refused". The lazy group ends at the first
    // fixed sentence that follows.
    add(R"(The connection errored:\s*(.*?)\s*This indicates an error which most likely cannot be solved by the library\.?)",
        "");
    add(R"(This exception was thrown because the response has a status code of (\d+).*)", "HTTP");
    return r;
  }();
  for (const Rule& rule : rules) {
    text = replaceEach(text, rule.re, [&](const QRegularExpressionMatch& m) {
      if (rule.label.isEmpty()) return m.captured(1).trimmed();
      // A status code is no duration, so it skips shortDuration and the brackets: 502 gives "HTTP
      // 502".
      if (rule.label == QLatin1String("HTTP")) return QStringLiteral("HTTP ") + m.captured(1);
      return rule.label + QStringLiteral(" (") + detail::shortDuration(m.captured(1)) + u')';
    });
  }
  // The client's error label in front of a shortened text goes: "HttpClientError [kind]: " as
  // the user-text rules write it, or the request error's "<kind>: ".
  static const QRegularExpression label(
      QStringLiteral(
          R"(^(?:%1 \[[^\]]*\]|(?:%2)):\s*(?=(?:connect timeout \(|send timeout \(|receive timeout \(|HTTP \d+$)))")
          .arg(QLatin1String(errortype::kHttpClient), failureKindLabels()));
  // The pattern ends in a lookahead, so a label goes when a shortened text follows and that text
  // is not part of the captured length. "connectionTimeout: connect timeout (10s)" becomes
  // "connect timeout (10s)"; a label before other words stays, since it is then the best hint at
  // the kind.
  const auto m = label.match(text);
  if (m.hasMatch()) text.remove(0, m.capturedLength());
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

bool isPanelNetworkError(std::exception_ptr error) {
  using K = ErrorShape::Kind;
  const ErrorShape s = shapeOf(error);
  switch (s.kind) {
    case K::none:
      return false;
    case K::network:
    case K::furtherSocket:
    case K::platformSocket:
    case K::timeout:
      return true;
    case K::httpFailure:
      // The kind alone decides for a request error; a bad response or a cancelled request gives
      // false even if its text mentions a connection.
      return isConnectionKind(s.failure->kind);
    case K::api:
    case K::unauthorized:
      // A status means that the server answered, so the connection worked. An error without one
      // falls through to the text.
      if (s.status) return false;
      return textReadsAsConnectionFailure(s.text);
    default:
      // SDK setup errors, unreadable answers and foreign types say nothing about the connection by
      // their type, so the text decides.
      return textReadsAsConnectionFailure(s.text);
  }
}

bool isTlsError(std::exception_ptr error) {
  if (!error) return false;
  const ErrorShape s = shapeOf(error);
  // This test comes first and wins: a text it accepts gives false even where the kind is
  // badCertificate or one of the markers below is present.
  if (isCertificateFailureText(s.text)) return false;
  // A certificate the client refused, the pinning check's refusal among them.
  if (s.kind == ErrorShape::Kind::httpFailure && s.failure->kind == HttpFailureKind::badCertificate)
    return true;
  // These markers are matched with their case, unlike the connection needles: a lower-case
  // "certificate" does not count.
  return s.text.contains(QLatin1String(errortype::kTlsHandshake)) ||
         s.text.contains(QLatin1String("HandshakeException")) ||
         s.text.contains(QLatin1String("CERTIFICATE"));
}

// Makes a technical text short enough for a dialog and takes the endpoints out of it. The order
// counts: stock sentences are shortened first, then either the OS error is picked out or the
// address patterns run one by one, then blanks are tidied, credentials hidden and the length cut.
std::optional<QString> humanizeErrorText(const QString& errorText) {
  QString t = shortenStockMessages(redactForReport(errorText));

  static const QRegularExpression osError(
      rx(QStringLiteral(R"(\(OS Error:\s*(.*?),\s*errno\s*=\s*(\d+)\))")));
  static const QRegularExpression trailingStops(rx(QStringLiteral("[。.]+$")));
  // When an OS error is present, its cause and number replace the whole text, and the addresses
  // around it go with the rest. "(OS Error: Connection refused, errno = 111)" becomes "Connection
  // refused (errno 111)".
  if (const auto m = osError.match(t); m.hasMatch()) {
    QString what = m.captured(1).trimmed();
    // A full stop, Western or Chinese, would otherwise stand in front of the "(errno" part.
    what.remove(trailingStops);
    t = what + QStringLiteral(" (errno ") + m.captured(2) + u')';
  } else {
    static const QRegularExpression addressPart(
        rx(QStringLiteral(R"(,?\s*\b(address|host|uri|url)\s*[:=]\s*\S+)"), true));
    static const QRegularExpression portPart(
        rx(QStringLiteral(R"(,?\s*\bport\s*[:=]\s*\d+)"), true));
    static const QRegularExpression lookupHost(
        rx(QStringLiteral(R"((Failed host lookup):?\s*['"][^'"]*['"])")));
    // Labelled parts go while label and value still stand together; if the host pattern ran first,
    // "host = example.org" would leave "host =" behind.
    t = removeEach(t, addressPart);
    t = removeEach(t, portPart);
    // The quotes go together with the name; removing the host alone would leave an empty pair of
    // quotes after the phrase.
    t = replaceEach(t, lookupHost, [](const QRegularExpressionMatch& m) { return m.captured(1); });

    static const QRegularExpression anyUrl(rx(QStringLiteral(R"([A-Za-z][A-Za-z0-9+.-]*://\S+)")));
    // Takes the marks left by a redaction, with a port behind them: "[ip]:443" goes as a whole.
    static const QRegularExpression redactionMark(
        rx(QStringLiteral(R"(\[(?:ip|ipv6|redacted)\](?::\d+)?)")));
    static const QRegularExpression bracketedV6(
        rx(QStringLiteral(R"(\[[0-9A-Fa-f:]{3,}\](?::\d+)?)")));
    // Numeric addresses need a pattern of their own, because hostName demands letters in its last
    // label.
    static const QRegularExpression ipv4(
        rx(QStringLiteral(R"(\b\d{1,3}(?:\.\d{1,3}){3}(?::\d+)?\b)")));
    // Group 1 is the last label, at least two letters, so numbers such as "2.0.1" are not taken
    // for a host. A port and a path behind the name go with it.
    static const QRegularExpression hostName(rx(
        QStringLiteral(R"([\p{L}\p{N}_-]+(?:\.[\p{L}\p{N}_-]+)*\.(\p{L}{2,})(?::\d+)?(?:/\S*)?)")));
    static const QRegularExpression memberName(rx(QStringLiteral("^[a-z]+[A-Z]")));
    // The lookahead asks for a letter in the name: "server1:8080" goes, while a time such as
    // "12:30" stays.
    static const QRegularExpression bareHostPort(
        rx(QStringLiteral(R"((?<![\w.-])(?=[A-Za-z0-9_-]*[A-Za-z])[A-Za-z0-9_-]+:\d{2,5}(?!\d))")));
    static const QRegularExpression alreadyMasked(
        rx(QStringLiteral(R"(\b[A-Za-z0-9]{2,}\*{2,}[A-Za-z0-9]*)")));
    t = removeEach(t, anyUrl);
    t = removeEach(t, redactionMark);
    t = removeEach(t, bracketedV6);
    t = removeEach(t, ipv4);
    t = replaceEach(t, hostName, [](const QRegularExpressionMatch& m) {
      // "foo.toString" is a member access, not a host: it stays.
      return memberName.match(m.captured(1)).hasMatch() ? m.captured() : QString();
    });
    t = removeEach(t, bareHostPort);
    t = removeEach(t, alreadyMasked);
    // Brackets that held only an address ("Connection refused (host)") go with it.
    static const QRegularExpression emptyBrackets(rx(QStringLiteral(R"(\s*\(\s*\))")));
    t = removeEach(t, emptyBrackets);
  }

  static const QRegularExpression blanks(rx(QStringLiteral(R"(\s+)")));
  static const QRegularExpression tail(rx(QStringLiteral(R"([\s:,]+$)")));
  t.replace(blanks, QStringLiteral(" "));
  // A removed address often leaves its separator at the end: "Connection failed: " is cut to
  // "Connection failed".
  t.remove(tail);
  // What is left also passes the log-line redaction: it hides credentials that stand outside a
  // URL (a bearer token, "password=..."), which the report redaction leaves as they are. It
  // runs last, so that its marks do not hide the endpoints from the steps above.
  t = redactSensitiveText(t).trimmed();
  // When nothing but addresses was there, the caller gets no detail at all and not an empty line.
  if (t.isEmpty()) return std::nullopt;
  if (t.size() <= 160) return t;
  // The cut counts UTF-16 units, so the longest result is 160 of them plus the ellipsis.
  return t.left(160) + QChar(0x2026);
}

std::optional<QString> humanizeErrorDetail(std::exception_ptr error) {
  if (!error) return std::nullopt;
  return humanizeErrorText(exceptionText(error));
}

// ---- panel messages ------------------------------------------------------------------------

namespace detail {

// "zh_Hans_CN" and "ZH-cn" both give "zh". An empty name counts as English, for which
// localizePanelMessageWith offers no translation.
QString interfaceLanguageOf(const QString& localeName) {
  if (localeName.isEmpty()) return QStringLiteral("en");
  static const QRegularExpression separator(QStringLiteral("[_-]"));
  return localeName.split(separator).first().toLower();
}

QString shortDuration(const QString& duration) {
  static const QRegularExpression clock(QStringLiteral(R"(^(\d+):(\d{2}):(\d{2})(?:\.(\d+))?$)"));
  static const QRegularExpression millis(QStringLiteral(R"(^(\d+)ms$)"));
  qint64 wholeSeconds = 0;
  qint64 micros = 0;
  if (const auto m = clock.match(duration); m.hasMatch()) {
    wholeSeconds = m.captured(1).toLongLong() * 3600 + m.captured(2).toLongLong() * 60 +
                   m.captured(3).toLongLong();
    QString fraction = m.captured(4);
    // The fraction is brought to six digits so that it reads as microseconds: "5" becomes
    // "500000", and digits past the sixth are dropped.
    fraction = fraction.leftJustified(6, u'0').left(6);
    micros = fraction.toLongLong();
  } else if (const auto ms = millis.match(duration); ms.hasMatch()) {
    const qint64 total = ms.captured(1).toLongLong();
    wholeSeconds = total / 1000;
    micros = (total % 1000) * 1000;
  } else {
    // A duration in neither form is handed back unchanged, so the message keeps what it said.
    return duration;
  }
  // From one second on the remainder is dropped: "1500ms" gives "1s" and "0:00:10.000000" gives
  // "10s". Below that milliseconds are shown, as in "250ms", and zero reads "0s".
  if (wholeSeconds != 0 || micros == 0) return QString::number(wholeSeconds) + u's';
  return QString::number(std::llround(double(micros) / 1000.0)) + QStringLiteral("ms");
}

const PanelMessageTables& panelMessageTables() {
  static const PanelMessageTables tables = [] {
    PanelMessageTables t;
    auto row = [&](const char* en, const char* zh, const char* ja, const char* ru) {
      // Keyed by the panel's English text, which must match in full after trimming. Assigning
      // means that a second row with the same text replaces the first.
      t.exact[QString::fromUtf8(en)] = {{QStringLiteral("zh"), QString::fromUtf8(zh)},
                                        {QStringLiteral("ja"), QString::fromUtf8(ja)},
                                        {QStringLiteral("ru"), QString::fromUtf8(ru)}};
    };
    row("Incorrect email or password", "邮箱或密码错误",
        "メールアドレスまたはパスワードが正しくありません", "Неверный email или пароль");
    row("Your account has been suspended", "账号已被封禁，请联系客服",
        "アカウントが停止されています。サポートにご連絡ください",
        "Аккаунт заблокирован, обратитесь в поддержку");
    row("Token error", "登录令牌无效，请重新登录",
        "ログイントークンが無効です。再ログインしてください", "Неверный токен, войдите снова");
    row("User not found", "账号不存在", "アカウントが見つかりません", "Пользователь не найден");
    row("Invalid request", "请求无效", "無効なリクエストです", "Неверный запрос");
    row("Register failed", "注册失败", "登録に失敗しました", "Не удалось зарегистрироваться");
    row("Email already exists", "邮箱已被注册", "このメールアドレスは既に登録されています",
        "Этот email уже зарегистрирован");
    row("Registration has closed", "注册已关闭", "新規登録は停止されています",
        "Регистрация закрыта");
    row("Invalid invitation code", "邀请码无效", "招待コードが無効です",
        "Неверный код приглашения");
    row("You must use the invitation code to register", "必须使用邀请码注册",
        "登録には招待コードが必要です", "Для регистрации требуется код приглашения");
    row("Email verification code cannot be empty", "请输入邮箱验证码",
        "メール認証コードを入力してください", "Введите код подтверждения из письма");
    row("The user does not exist", "账号不存在", "アカウントが存在しません",
        "Учётной записи не существует");

    auto pattern = [&](const char* re, const char* zh, const char* ja, const char* ru) {
      t.patterns.push_back({QString::fromUtf8(re),
                            {{QStringLiteral("zh"), QString::fromUtf8(zh)},
                             {QStringLiteral("ja"), QString::fromUtf8(ja)},
                             {QStringLiteral("ru"), QString::fromUtf8(ru)}}});
    };
    // The panel writes "... after 5 minutes."; the plural ending and the full stop go with the
    // match so that no English remnant trails the translation.
    pattern(R"(There are too many password errors.*?(\d+)\s*minutes?\.?)",
            "密码错误次数过多，请 $1 分钟后再试",
            "パスワード誤入力が多すぎます。 $1 分後に再試行してください",
            "Слишком много ошибок пароля, повторите через $1 мин");
    // Must stay below the pattern with the minutes: the first match ends the search, and this one
    // would translate the opening words and leave the rest of the sentence in English.
    pattern(R"(There are too many password errors)", "密码错误次数过多，请稍后再试",
            "パスワード誤入力が多すぎます。しばらくしてから再試行してください",
            "Слишком много ошибок пароля, попробуйте позже");
    pattern(R"(Register frequently, please try again after (\d+)\s*minutes?\.?)",
            "注册过于频繁，请 $1 分钟后再试",
            "新規登録の頻度が高すぎます。 $1 分後に再試行してください",
            "Слишком частая регистрация, повторите через $1 мин");
    return t;
  }();
  return tables;
}

std::optional<QString> localizePanelMessageWith(const QString& text, const QString& language,
                                                const PanelMessageTables& tables) {
  static const QRegularExpression moreErrors(QStringLiteral(R"(\s*\(and \d+ more errors?\)$)"));
  QString t = text.trimmed();
  // A suffix such as " (and 2 more errors)" is cut off with its leading blanks, so that "Invalid
  // request (and 2 more errors)" still finds its row.
  if (const auto m = moreErrors.match(t); m.hasMatch()) t.truncate(m.capturedStart());
  // No result means that the caller keeps the panel's own text, which for English is already the
  // right one.
  if (t.isEmpty() || language == QLatin1String("en")) return std::nullopt;

  if (auto row = tables.exact.find(t); row != tables.exact.end()) {
    // An exact row that lacks the language does not end the search; the patterns still get their
    // turn.
    if (auto hit = row->second.find(language); hit != row->second.end()) return hit->second;
  }
  for (const PanelMessagePattern& p : tables.patterns) {
    const QRegularExpression re(p.pattern, QRegularExpression::UseUnicodePropertiesOption);
    if (!re.match(t).hasMatch()) continue;
    const auto tpl = p.templates.find(language);
    // Here the search does end: the first pattern that matches decides, even when it has no
    // template for the language.
    if (tpl == p.templates.end()) return std::nullopt;
    // Fills the template for each match and keeps the text around it. For "There are too many
    // password errors, please try again after 5 minutes." group 1 is "5", which takes the place of
    // "$1" in the template.
    return replaceEach(t, re, [&](const QRegularExpressionMatch& m) {
      QString out;
      const QString& s = tpl->second;
      for (qsizetype i = 0; i < s.size(); ++i) {
        // All digits after the "$" form one group number, so "$12" means group 12 and not group 1
        // followed by a 2. A "$" without a digit is copied as it is.
        if (s[i] == u'$' && i + 1 < s.size() && s[i + 1].isDigit()) {
          qsizetype j = i + 1;
          while (j < s.size() && s[j].isDigit()) ++j;
          const int group = s.mid(i + 1, j - i - 1).toInt();
          // A number beyond the last captured group adds nothing to the output.
          if (group <= m.lastCapturedIndex()) out += m.captured(group);
          // Leaves i on the last digit, since the loop's own increment moves past it.
          i = j - 1;
        } else {
          out += s[i];
        }
      }
      return out;
    });
  }
  return std::nullopt;
}

}  // namespace detail

std::optional<QString> localizePanelMessage(const QString& text) {
  return detail::localizePanelMessageWith(text, detail::interfaceLanguageOf(defaultLocale()),
                                          detail::panelMessageTables());
}

// ---- sign-in failures ----------------------------------------------------------------------

QString describeLoginError(std::exception_ptr error) {
  using K = ErrorShape::Kind;
  const ErrorShape s = shapeOf(error);
  // The panel's translation goes before the network wording, so a message known to the tables
  // keeps its specific text.
  auto translatedOrNetwork = [](const QString& m) -> std::optional<QString> {
    if (auto t = localizePanelMessage(m)) return t;
    return networkErrorMessage(m);
  };
  switch (s.kind) {
    case K::api:
      return translatedOrNetwork(s.message).value_or(s.message);
    case K::unauthorized: {
      if (auto t = translatedOrNetwork(s.message)) return *t;
      // Such a message carries a technical reason behind the prefix, so the catalogue's sentence
      // with a short class label is shown in its place.
      if (s.message.startsWith(QLatin1String("Login failed:")))
        return kLoginFailedWithReason.text(errorClassLabel(s.message));
      return s.message;
    }
    case K::network:
      // Unlike an ApiError's message, the raw text of a network failure is not shown; the
      // catalogue's sentence stands in.
      return translatedOrNetwork(s.message).value_or(kErrNetworkAbnormal.text());
    case K::furtherSocket:
      return kErrConnFailed.text();
    case K::typeError:
      return kErrRespFormatClearCache.text();
    case K::formatError:
      return kErrRespParseFailed.text();
    default: {
      // A null error has an empty text, so a fixed phrase gives the two rules below something to
      // read.
      const QString text = s.kind == K::none ? QStringLiteral("unknown error") : s.text;
      if (auto n = networkErrorMessage(text)) return *n;
      return kLoginFailedWithReason.text(errorClassLabel(text));
    }
  }
}

// The word returned here is also the "abstract" line of the diagnostic block, so renaming a
// category changes what the log shows.
QString classifyLoginError(std::exception_ptr error) {
  using K = ErrorShape::Kind;
  const ErrorShape s = shapeOf(error);
  switch (s.kind) {
    case K::none:
      return QStringLiteral("unknown");
    case K::api:
      // A 503 gives "server"; a 404, or an error without a status, gives "api_business".
      return s.status && *s.status >= 500 && *s.status <= 599 ? QStringLiteral("server")
                                                              : QStringLiteral("api_business");
    case K::unauthorized:
      return QStringLiteral("auth");
    case K::network:
    case K::furtherSocket:
      return QStringLiteral("network");
    case K::typeError:
    case K::formatError:
      return QStringLiteral("data_format");
    case K::httpFailure: {
      const HttpFailure& f = *s.failure;
      if (isConnectionKind(f.kind)) return QStringLiteral("network");
      if (f.kind == HttpFailureKind::badCertificate) return QStringLiteral("tls");
      // Without an answer, and with neither a connection nor a certificate cause, as for a
      // cancelled request, there is no status to sort by.
      if (!f.response) return QStringLiteral("api_business");
      if (f.response->status == 401) return QStringLiteral("auth");
      return f.response->status < 500 ? QStringLiteral("api_business") : QStringLiteral("server");
    }
    default:
      return QStringLiteral("unknown");
  }
}

// ---- the failure dialog --------------------------------------------------------------------

LoginFailureDialogContent buildFailureDialogContent(ConnectivityProbe& probe,
                                                    const QString& message,
                                                    std::exception_ptr error,
                                                    const std::optional<QString>& title,
                                                    const std::optional<QString>& detail) {
  LoginFailureDialogContent c;
  const bool network = isPanelNetworkError(error);
  c.title = title ? *title : loginFailedTitle();
  c.message = message;
  // A detail given by the caller wins; otherwise a network failure gets its humanised text, and
  // other failures get none.
  c.detail = detail ? detail : network ? humanizeErrorDetail(error) : std::nullopt;
  // Started here and not awaited, so the content is returned while the report may still be
  // running.
  if (network) c.connectivityReport = startTask<ConnectivityReport>(probe.connectivityReport());
  c.tlsFlag = isTlsError(error);
  return c;
}

QString passwordResetSuccessful() { return kPasswordResetSuccessful.text(); }
QString loginFailedTitle() { return kLoginFailedTitle.text(); }
QString resetPasswordFailed() { return kResetPasswordFailed.text(); }
QString passwordMismatch() { return kPasswordMismatch.text(); }

}  // namespace vusk::panel_api
