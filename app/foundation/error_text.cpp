/*
 * Turns raw error texts and network error codes into messages a user can read. The main path is
 * errorTextForUser(): it strips wrappers, then tries networkErrorMessage(), looksTechnical() with
 * errorClassLabel(), and panelErrorMessage(), and the first that applies decides. Matching is by
 * substrings and patterns, so the order of checks matters: specific phrases stand before the type
 * names and general words they occur with. transportErrorText() works the other way, writing a
 * text from a Qt error code in wording that networkErrorMessage() recognises.
 */
#include "foundation/error_text.h"

#include <QRegularExpression>
#include <cerrno>

#include "foundation/user_messages.h"

namespace vusk {

// An exception_ptr can be inspected only by rethrowing it, and rethrowing null is undefined, hence
// the test. Null and exceptions not derived from std::exception both end at the fallback text.
QString exceptionText(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
  }
  return QStringLiteral("unknown error");
}

namespace {

// Catalogue keys with their English defaults.
const Msg errConnRefused{"errConnRefused", "Server refused the connection, please try again later"};
const Msg errConnTimeout{"errConnTimeout",
                         "Connection timed out, please check your network and retry"};
const Msg errConnReset{"errConnReset", "Connection was interrupted, please try again later"};
const Msg errConnFailed{"errConnFailed",
                        "Can't reach the server, please check your network and retry"};
const Msg errDnsResolve{"errDnsResolve",
                        "Can't resolve the server address, please check your network"};
const Msg errSendTimeout{"errSendTimeout", "Request send timed out, please check your network"};
const Msg errRecvTimeout{"errRecvTimeout", "Server response timed out, please try again later"};
const Msg errTimeout{"errTimeout", "Request timed out, please try again later"};
const Msg errTlsInterrupted{
    "errTlsInterrupted",
    "The connection to the server was cut off before it could be secured. Your current network is "
    "likely blocking the server. Try another network (such as a phone hotspot), or contact "
    "support."};
const Msg errSslHandshake{"errSslHandshake",
                          "SSL handshake failed, please check system time and network"};
const Msg errBadResponse{"errBadResponse", "Unexpected server response, please try again later"};
const Msg errRespParseFailed{"errRespParseFailed",
                             "Failed to parse the response, please retry later or contact support"};
const Msg errServerBadReply{
    "errServerBadReply",
    "Unexpected response from the server. Please try again later or contact support"};
const Msg errSubscriptionUnavailable{
    "errSubscriptionUnavailable",
    "Subscription is temporarily unavailable. Please try again later"};
const Msg errSubscriptionNoNodes{"errSubscriptionNoNodes", "The subscription has no usable nodes"};
const Msg mineWebQuickLoginFailed{"mineWebQuickLoginFailed", "Failed to open the web dashboard"};
const Msg xboardLoginExpired{"xboardLoginExpired", "Login expired, please login again"};
const Msg errNoInviteCode{"errNoInviteCode", "No invite code available"};
const Msg errWithdrawInsufficient{"errWithdrawInsufficient", "Insufficient withdrawable balance"};
const Msg errPaymentNotCompleted{"errPaymentNotCompleted", "Payment was not completed"};
const Msg impCanceled{"impCanceled", "Canceled"};
const Msg xboardPaymentCancelled{"xboardPaymentCancelled", "Payment cancelled"};
const Msg operationFailed{"operationFailed", "Operation failed"};
// The errClass labels are what errorClassLabel() returns for a class it knows. errorTextForUser()
// shows one only if looksTechnical() does not flag it, so a new wording has to avoid exception
// names and the phrases listed there.
const Msg errClassNetDown{"errClassNetDown", "network unreachable"};
const Msg errClassSsl{"errClassSsl", "SSL handshake failed"};
const Msg errClassTimeout{"errClassTimeout", "timeout"};
const Msg errClassBadData{"errClassBadData", "malformed data"};
const Msg errClassParse{"errClassParse", "parse failed"};

// Needles are read as UTF-8 because some are Chinese. The match is case-sensitive:
// "connectTimeout" does not contain "timeout".
bool has(const QString& text, const char* needle) {
  return text.contains(QString::fromUtf8(needle));
}

bool namesAny(const QString& text, std::initializer_list<const char*> names) {
  for (const char* n : names) {
    if (has(text, n)) return true;
  }
  return false;
}

bool namesSocket(const QString& t) { return namesAny(t, {errortype::kSocket, "SocketException"}); }
bool namesTlsHandshake(const QString& t) {
  return namesAny(t, {errortype::kTlsHandshake, "HandshakeException", "SSL handshake failed"});
}
bool namesTimeoutType(const QString& t) {
  return namesAny(t, {errortype::kTimeout, "TimeoutException"});
}
bool namesFormat(const QString& t) { return namesAny(t, {errortype::kFormat, "FormatException"}); }
bool namesHttpClient(const QString& t) { return has(t, errortype::kHttpClient); }

// Besides marking a text as technical, this lets errorTextForUser() choose between the
// unreachable-server message and the general failure message.
bool namesTransport(const QString& t) {
  return namesHttpClient(t) || namesSocket(t) || namesTlsHandshake(t) ||
         namesAny(t, {errortype::kHttp, errortype::kClient, errortype::kTls});
}

// The TLS handshake cut off by the network (not a certificate problem).
bool handshakeCutOff(const QString& text) {
  if (!namesTlsHandshake(text)) return false;
  const QString lower = text.toLower();
  // A mention of a certificate outweighs the phrases below: "HandshakeException: Connection
  // terminated during handshake" gives true, but the same text with "certificate" in it gives
  // false.
  if (lower.contains(QLatin1String("certificate"))) return false;
  for (const char* p : {"terminated during handshake", "connection terminated", "connection reset",
                        "connection closed", "unexpected eof"}) {
    if (lower.contains(QLatin1String(p))) return true;
  }
  return false;
}

// The HTTP client's error of a kind, written "[kind]" after the type name.
bool httpClientKind(const QString& text, std::initializer_list<const char*> kinds) {
  // Both the type name and the bracketed kind must appear, so the words "bad response" in an
  // ordinary message do not count.
  if (!namesHttpClient(text)) return false;
  for (const char* k : kinds) {
    if (text.contains(u'[' + QString::fromLatin1(k) + u']')) return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

bool isCertificateFailureText(const QString& text) { return handshakeCutOff(text); }

// Takes the first "errno = N", with or without the spaces: "(errno = 111)" gives 111. A number too
// large for int, such as 99999999999, fails toInt() and gives none.
std::optional<int> extractErrno(const QString& text) {
  static const QRegularExpression re(QStringLiteral("errno *= *(\\d+)"));
  const auto m = re.match(text);
  if (!m.hasMatch()) return std::nullopt;
  bool ok = false;
  const int n = m.captured(1).toInt(&ok);
  return ok ? std::optional<int>(n) : std::nullopt;
}

// Windows numbers and the platform's errno values share one switch, so the number alone decides,
// whatever its source. Two case labels of equal value would not compile, which matters when adding
// one.
std::optional<SocketErrKind> socketErrorKind(std::optional<int> number) {
  if (!number) return std::nullopt;
  switch (*number) {
    // Windows socket and system error numbers.
    case 10061:
    case 1225:
      return SocketErrKind::refused;
    case 10060:
    case 121:
      return SocketErrKind::timeout;
    case 10054:
    case 10053:
      return SocketErrKind::reset;
    case 10051:
    case 10065:
    case 1231:
    case 1232:
      return SocketErrKind::unreachable;
    case 11001:
    case 11002:
    case 11004:
      return SocketErrKind::dns;
    // POSIX errno values of this platform.
    case ECONNREFUSED:
      return SocketErrKind::refused;
    case ETIMEDOUT:
      return SocketErrKind::timeout;
    case ECONNRESET:
    case ECONNABORTED:
    case EPIPE:
      return SocketErrKind::reset;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
    case EHOSTDOWN:
      return SocketErrKind::unreachable;
    // An unlisted number settles nothing: networkErrorMessage() goes on to the words of the text.
    default:
      return std::nullopt;
  }
}

std::optional<QString> networkErrorMessage(const QString& text) {
  // A known number outranks the wording: "Connection refused (errno = 10060)" gives the timeout
  // message.
  if (const auto kind = socketErrorKind(extractErrno(text))) {
    switch (*kind) {
      case SocketErrKind::refused:
        return errConnRefused.text();
      case SocketErrKind::timeout:
        return errConnTimeout.text();
      case SocketErrKind::reset:
        return errConnReset.text();
      case SocketErrKind::unreachable:
        return errConnFailed.text();
      case SocketErrKind::dns:
        return errDnsResolve.text();
    }
  }
  // These checks name the phase that timed out, so they stand ahead of the type names and the
  // general timeout test, which give vaguer messages.
  if (namesAny(text, {"connection took longer", "connectionTimeout", "connectTimeout"})) {
    return errConnTimeout.text();
  }
  if (has(text, "sendTimeout")) return errSendTimeout.text();
  if (has(text, "receiveTimeout")) return errRecvTimeout.text();
  // Phrases found inside socket errors go before namesSocket(): "SocketException: Failed host
  // lookup" ends as the address message, not as the general unreachable one.
  if (has(text, "Connection refused")) return errConnRefused.text();
  if (has(text, "Connection reset")) return errConnReset.text();
  if (has(text, "Failed host lookup")) return errDnsResolve.text();
  // A cut-off handshake also passes namesTlsHandshake(), so it has to be tested before the general
  // handshake message.
  if (handshakeCutOff(text)) return errTlsInterrupted.text();
  if (namesTlsHandshake(text) || has(text, "CERTIFICATE")) return errSslHandshake.text();
  if (text.toLower().contains(QLatin1String("connection timed out"))) return errConnTimeout.text();
  if (namesSocket(text)) return errConnFailed.text();
  if (httpClientKind(text, {"badResponse", "bad response"})) return errBadResponse.text();
  // The three bracketed forms contain "timeout", so behind the general test further down they
  // would all give errTimeout.
  if (has(text, "[connection timeout]")) return errConnTimeout.text();
  if (has(text, "[send timeout]")) return errSendTimeout.text();
  if (has(text, "[receive timeout]")) return errRecvTimeout.text();
  if (httpClientKind(text, {"connectionError", "connection error"})) return errConnFailed.text();
  if (namesTimeoutType(text) || has(text, "timeout")) return errTimeout.text();
  if (namesAny(text, {"SdkNotReadyException", "SDK 初始化未完成"})) return errConnFailed.text();
  if (has(text, "响应数据为空")) return errBadResponse.text();
  if (has(text, "响应数据格式异常")) return errRespParseFailed.text();
  // None means only that the text was not recognised as a network error; errorTextForUser() then
  // continues with its other checks.
  return std::nullopt;
}

std::optional<QString> networkErrorMessage(QNetworkReply::NetworkError kind) {
  using E = QNetworkReply::NetworkError;
  switch (kind) {
    case E::NoError:
      return std::nullopt;
    case E::ConnectionRefusedError:
    case E::ProxyConnectionRefusedError:
      return errConnRefused.text();
    case E::RemoteHostClosedError:
    case E::ProxyConnectionClosedError:
      return errConnReset.text();
    case E::HostNotFoundError:
    case E::ProxyNotFoundError:
      return errDnsResolve.text();
    case E::TimeoutError:
    case E::ProxyTimeoutError:
      return errConnTimeout.text();
    // Qt ends a request with this code on a transfer timeout as well as on abort(), so both give
    // the timeout message.
    case E::OperationCanceledError:
      return errTimeout.text();
    case E::SslHandshakeFailedError:
      return errSslHandshake.text();
    case E::TemporaryNetworkFailureError:
    case E::NetworkSessionFailedError:
    case E::BackgroundRequestNotAllowedError:
    case E::UnknownNetworkError:
    case E::UnknownProxyError:
    case E::ProxyAuthenticationRequiredError:
      return errConnFailed.text();
    // Codes without a case, such as ContentNotFoundError, count as an unexpected response from the
    // server.
    default:
      return errBadResponse.text();
  }
}

// The result has to stay readable for networkErrorMessage(): a type name, a phrase it knows, the
// detail, then the number in the form extractErrno() parses. ConnectionRefusedError with detail
// "host" and number 10061 gives the socket type name followed by ": Connection refused: host
// (errno = 10061)".
QString transportErrorText(QNetworkReply::NetworkError kind, const QString& detail,
                           std::optional<int> osErrno) {
  using E = QNetworkReply::NetworkError;
  const QString suffix = osErrno ? QStringLiteral(" (errno = %1)").arg(*osErrno) : QString();
  const QString socket = QString::fromLatin1(errortype::kSocket) + QStringLiteral(": ");
  const QString http = QString::fromLatin1(errortype::kHttpClient);
  switch (kind) {
    case E::ConnectionRefusedError:
    case E::ProxyConnectionRefusedError:
      return socket + QStringLiteral("Connection refused: ") + detail + suffix;
    case E::RemoteHostClosedError:
    case E::ProxyConnectionClosedError:
      return socket + QStringLiteral("Connection reset by peer: ") + detail + suffix;
    case E::HostNotFoundError:
    case E::ProxyNotFoundError:
      return socket + QStringLiteral("Failed host lookup: ") + detail + suffix;
    case E::TimeoutError:
    case E::ProxyTimeoutError:
      return http + QStringLiteral(" [connectionTimeout]: ") + detail + suffix;
    case E::OperationCanceledError:
      return QString::fromLatin1(errortype::kTimeout) + QStringLiteral(": ") + detail + suffix;
    case E::SslHandshakeFailedError:
      return QString::fromLatin1(errortype::kTlsHandshake) + QStringLiteral(": ") + detail + suffix;
    // No phrase is added for these codes, so the socket type name leads to the unreachable-server
    // message unless the detail or the number says more.
    case E::TemporaryNetworkFailureError:
    case E::NetworkSessionFailedError:
    case E::UnknownNetworkError:
      return socket + detail + suffix;
    default:
      return http + QStringLiteral(" [badResponse]: ") + detail + suffix;
  }
}

bool looksTechnical(const QString& text) {
  if (namesTransport(text) || namesAny(text, {errortype::kPlatform, "OS Error"})) return true;
  // Wider than the pattern in extractErrno(): no digits are needed after the equals sign.
  static const QRegularExpression errnoEq(QStringLiteral("errno *="));
  static const QRegularExpression options(
      QStringLiteral("\\b%1\\.").arg(QLatin1String(errortype::kRequestOptions)));
  // At least one character must precede the suffix: "StateError" matches, while "Error" alone and
  // "Network Error" do not.
  static const QRegularExpression typeWord(
      QStringLiteral("\\b[A-Za-z_]\\w*(?:Exception|Error)\\b"));
  if (errnoEq.match(text).hasMatch() || options.match(text).hasMatch() ||
      typeWord.match(text).hasMatch()) {
    return true;
  }
  // The runtime's texts for programming errors.
  return namesAny(text, {"Bad state:", "Invalid argument", "is not a subtype of",
                         "Null check operator used on a null value", "Unsupported operation:",
                         "was called on null", "NoSuchMethod", "Instance of '",
                         "Concurrent modification", "std::bad_", "basic_string::"});
}

// Falls back to the text itself when no class fits. Up to 60 characters stay whole; a longer text
// is cut there and gets an ellipsis, 61 characters in all, which errorTextForUser() takes off
// again before comparing label and text.
QString errorClassLabel(const QString& text) {
  if (namesSocket(text) || has(text, "Failed host lookup")) return errClassNetDown.text();
  // Tested before the TLS line because a cut-off handshake is classed as network trouble.
  if (handshakeCutOff(text)) return errClassNetDown.text();
  if (namesTlsHandshake(text) || has(text, "CERTIFICATE")) return errClassSsl.text();
  if (namesTimeoutType(text) || has(text, "timeout")) return errClassTimeout.text();
  // Both parts are required, as in "type 'Null' is not a subtype of type 'String'".
  if (has(text, "type '") && has(text, "subtype")) return errClassBadData.text();
  if (namesFormat(text)) return errClassParse.text();
  if (text.size() <= 60) return text;
  return text.left(60) + QChar(0x2026);
}

// Looks for known phrases first, then for the general shape of an action, a failure word and a
// reason. errorTextForUser() calls it only when the UI is not Chinese.
std::optional<QString> panelErrorMessage(const QString& text) {
  struct Row {
    std::initializer_list<const char*> phrases;
    const Msg* msg;
  };
  // Rows are searched from the top and the first phrase found wins, so a specific phrase belongs
  // above a shorter one that it contains. The rows hold pointers to the messages, and text() is
  // called only on a match.
  static const Row rows[] = {
      {{"支付已取消"}, &xboardPaymentCancelled},
      {{"任务已取消"}, &impCanceled},
      {{"支付失败: 余额支付未成功", "支付失败: 未获取到", "支付未成功"}, &errPaymentNotCompleted},
      {{"可提现金额不足"}, &errWithdrawInsufficient},
      {{"没有可用的邀请码"}, &errNoInviteCode},
      {{"登录令牌无效或已过期", "登录令牌为空"}, &xboardLoginExpired},
      {{"面板未返回网页版登录链接", "获取网页版登录链接失败"}, &mineWebQuickLoginFailed},
      {{"未发现任何订阅 URL", "解密后的配置内容为空", "订阅返回的配置无有效节点"},
       &errSubscriptionNoNodes},
      {{"无法从URL中提取token", "所有token获取方式都失败", "配置文件格式错误", "下载配置失败",
        "加密订阅处理失败", "加密订阅获取失败", "所有订阅源均不可达"},
       &errSubscriptionUnavailable},
      {{"下载超时", "读取订阅内容超时"}, &errConnTimeout},
      {{"网络连接失败", "无法连接服务器"}, &errConnFailed},
      {{"服务器返回异常", "服务器响应格式异常", "服务器返回了非 JSON 内容", "HTTP请求失败"},
       &errServerBadReply},
      {{"applyProfile 失败", "清理旧配置失败", "添加配置失败", "下载失败", "划转失败",
        "提现申请失败"},
       &operationFailed},
  };
  for (const Row& row : rows) {
    if (namesAny(text, row.phrases)) return row.msg->text();
  }
  // Accepts an action of 2 to 14 letters, spaces or ideographs, then a failure word, then a colon
  // or the end of the text.
  static const QRegularExpression opFailure(QStringLiteral(
      "^(?:V2Board\\s*)?[\\x{4e00}-\\x{9fff}A-Za-z ]{2,14}(?:失败|时发生错误)(?:[:：]\\s*|$)"));
  const auto m = opFailure.match(text);
  if (m.hasMatch()) {
    const QString rest = text.mid(m.capturedEnd()).trimmed();
    // For "保存失败: 名称已存在" the reason "名称已存在" is appended to the failure message. With "保存失败:
    // SocketException" the reason is technical, so only the failure message is returned.
    if (!rest.isEmpty() && !looksTechnical(rest))
      return operationFailed.text() + QStringLiteral(": ") + rest;
    return operationFailed.text();
  }
  return std::nullopt;
}

// Unwraps "BoardApiException(401: Login expired)" to "Login expired": the pattern takes everything
// through the colon, and the closing bracket is chopped later. Text without the wrapper comes back
// unchanged.
QString stripBoardExceptionPrefix(const QString& text) {
  static const QRegularExpression prefix(QStringLiteral("^Board\\w*Exception\\([^:()]*: *"));
  const auto m = prefix.match(text);
  if (!m.hasMatch()) return text;
  QString rest = text.mid(m.capturedEnd());
  // The cut to the first line comes before the bracket test, which looks at the end of what
  // remains.
  const auto nl = rest.indexOf(u'\n');
  if (nl >= 0) rest = rest.left(nl);
  rest = rest.trimmed();
  if (rest.endsWith(u')')) rest.chop(1);
  rest = rest.trimmed();
  // A wrapper with no message, as in "BoardApiException(401: )", gives back the whole text instead
  // of a blank.
  return rest.isEmpty() ? text : rest;
}

// Accepts half-width and full-width brackets: "Failed (错误码: 401)" becomes "Failed". A code
// anywhere but at the end stays.
QString stripErrorCodeSuffix(const QString& text) {
  static const QRegularExpression suffix(QStringLiteral(" *[(（]错误码[:：] *\\d+[)）] *$"));
  QString out = text;
  out.remove(suffix);
  return out;
}

QString errorTextForUser(const QString& errorText) {
  QString text = errorText;
  // The prefix, 11 characters long, goes first because the Board pattern matches only at the start
  // of the text.
  if (text.startsWith(QLatin1String("Exception: "))) text = text.mid(11);
  // The code suffix is matched only at the end, so the wrapper's closing bracket must go first:
  // "BoardApiException(5: Failed (错误码: 5))" becomes "Failed (错误码: 5)" and then "Failed".
  text = stripErrorCodeSuffix(stripBoardExceptionPrefix(text));
  if (auto m = networkErrorMessage(text)) return *m;
  if (looksTechnical(text)) {
    const QString label = errorClassLabel(text);
    QString core = label;
    if (core.endsWith(QChar(0x2026))) core.chop(1);
    // When no class was known, the label is the start of the text itself, so it is refused here:
    // "Bad state: No element" gives operationFailed. "FormatException: x" has the English label
    // "parse failed", which passes both tests and is returned.
    if (!text.startsWith(core) && !looksTechnical(label)) return label;
    return namesTransport(text) ? errConnFailed.text() : operationFailed.text();
  }
  // In a Chinese UI the panel's own wording is kept; the script test below returns it unchanged.
  if (!isChineseUi()) {
    if (auto m = panelErrorMessage(text)) return *m;
  }
  // One ideograph, kana or Cyrillic letter is enough to return the text whole, whatever its
  // length.
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if ((u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3040 && u <= 0x30FF) ||
        (u >= 0x0410 && u <= 0x044F)) {
      return text;
    }
  }
  // Up to 80 characters are shown as they are. A longer text goes to errorClassLabel(), which
  // shortens it to 60 and an ellipsis unless it knows its class.
  if (text.size() <= 80) return text;
  return errorClassLabel(text);
}

QString errorTextForUser(const std::exception& error) {
  return errorTextForUser(QString::fromUtf8(error.what()));
}

QString friendlyErrorText(const QString& errorText) {
  try {
    return errorTextForUser(errorText);
  } catch (...) {
    // If the lookup throws, the same stripping is repeated without the message catalogue, and a
    // technical text becomes a fixed English phrase.
    QString cleaned = errorText;
    if (cleaned.startsWith(QLatin1String("Exception: "))) cleaned = cleaned.mid(11);
    cleaned = stripErrorCodeSuffix(stripBoardExceptionPrefix(cleaned));
    return looksTechnical(cleaned) ? QStringLiteral("Network error") : cleaned;
  }
}

// Compares the whole name, case included; an absent class gives false.
bool isCoreConfigErrorClass(const std::optional<QString>& errorClass) {
  if (!errorClass) return false;
  return *errorClass == QLatin1String("config_parse_error") ||
         *errorClass == QLatin1String("duplicate_proxy_name") ||
         *errorClass == QLatin1String("unsupported_proxy_type");
}

}  // namespace vusk
