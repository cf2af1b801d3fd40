/*
 * Holds the rules applied around a panel request: reading the answer body, choosing the text of a
 * failure, building and logging URLs, and comparing panel addresses. A body can arrive as JSON or
 * still as text, so the body helpers either decode text first or handle both forms. On the failure
 * path describeHttpError picks a message from the body and puts it into a new HttpFailure, and
 * toSdkError turns a failure into the SDK's error types. On the address path panelHostKey reduces
 * a URL to a comparable key, and the list functions compare by that key rather than by the raw
 * text.
 */
#include "panel/panel_http.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include "foundation/logger.h"
#include "foundation/redaction.h"

namespace vusk::board {
namespace {

const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("http_service"));
  return l;
}

// A string comes back without its JSON quotes; other values come back as their JSON text, so an
// object stays readable and null becomes the word null.
QString jsonText(const Json& v) {
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  return QString::fromStdString(v.dump());
}

// Names only the shape of a body, so a log line can tell a map from plain text without carrying
// the content. Numbers and booleans share "value".
QString bodyKind(const Json& v) {
  if (v.is_object()) return QStringLiteral("map");
  if (v.is_array()) return QStringLiteral("list");
  if (v.is_string()) return QStringLiteral("text");
  if (v.is_null()) return QStringLiteral("none");
  return QStringLiteral("value");
}

}  // namespace

// The lookup name is lower-cased because the map's keys are kept that way. A missing header and an
// empty one both give an empty string.
QString PanelRequest::header(const QByteArray& name) const {
  auto it = headers.find(name.toLower());
  return it == headers.end() ? QString() : QString::fromUtf8(it->second);
}

QString PanelResponse::header(const QString& name) const {
  auto it = headers.find(name.toLower());
  return it == headers.end() ? QString() : it->second;
}

QString toString(HttpFailureKind k) {
  switch (k) {
    case HttpFailureKind::connectionTimeout:
      return QStringLiteral("connectionTimeout");
    case HttpFailureKind::sendTimeout:
      return QStringLiteral("sendTimeout");
    case HttpFailureKind::receiveTimeout:
      return QStringLiteral("receiveTimeout");
    case HttpFailureKind::badCertificate:
      return QStringLiteral("badCertificate");
    case HttpFailureKind::badResponse:
      return QStringLiteral("badResponse");
    case HttpFailureKind::cancel:
      return QStringLiteral("cancel");
    case HttpFailureKind::connectionError:
      return QStringLiteral("connectionError");
    case HttpFailureKind::unknown:
      return QStringLiteral("unknown");
  }
  // Reached only for a value outside the enumerators. The switch has no default, which lets the
  // compiler warn when a new kind is added.
  return QStringLiteral("unknown");
}

// The text form is the kind, ": ", then the message, or the cause when there is no message. The
// base class is initialised before the members, so msg and c are still intact when the text is
// built and are moved from only afterwards.
HttpFailure::HttpFailure(HttpFailureKind k, PanelRequestPtr req, std::optional<QString> msg,
                         CauseKind ck, std::optional<QString> c, std::optional<PanelResponse> resp)
    : std::runtime_error(
          (toString(k) + QStringLiteral(": ") + msg.value_or(c.value_or(QString()))).toStdString()),
      kind(k),
      request(std::move(req)),
      message(std::move(msg)),
      causeKind(ck),
      cause(std::move(c)),
      response(std::move(resp)) {}

// Only text that starts with { or [ after trimming is parsed, so a body such as 123 stays a
// string. Text that fails to parse comes back unchanged, so callers must still check the type of
// the result.
Json decodeJsonBodyIfText(const Json& body) {
  if (!body.is_string()) return body;
  const QString t = QString::fromStdString(body.get<std::string>()).trimmed();
  if (!t.startsWith(u'{') && !t.startsWith(u'[')) return body;
  try {
    return Json::parse(t.toStdString());
  } catch (...) {
    return body;
  }
}

// Brings the different answer shapes to one with a "success" entry. The order of the checks is
// their priority: "status", "success", "data", "message". For example {"data":[1]} is copied with
// success true, {"message":"x"} alone counts as a failure, and an array or an object with none of
// these keys becomes the "data" of a success.
Json unwrapPanelEnvelope(const Json& body) {
  // A missing key becomes null, so an envelope rebuilt from "status" has the same five keys
  // whatever the panel sent.
  auto member = [&](const char* k) { return body.contains(k) ? body.at(k) : Json(); };
  if (body.is_object()) {
    if (body.contains("status")) {
      const Json& s = body.at("status");
      // Only the exact string "success" counts; a status of another type or spelling gives false.
      return Json{{"success", s.is_string() && s.get<std::string>() == "success"},
                  {"status", s},
                  {"message", member("message")},
                  {"data", member("data")},
                  {"total", member("total")}};
    }
    if (body.contains("success")) return body;
    if (body.contains("data")) {
      Json copy = body;
      copy["success"] = true;
      return copy;
    }
    if (body.contains("message")) return Json{{"success", false}, {"message", body.at("message")}};
  }
  return Json{{"success", true}, {"data", body}};
}

// Only a boolean false throws; a map without "success", or with a value of another type there,
// passes through. The result is the argument itself, so it must not outlive the caller's object.
const Json& throwIfPanelFailure(const Json& map) {
  if (map.is_object() && map.contains("success") && map.at("success").is_boolean() &&
      !map.at("success").get<bool>()) {
    const Json m = map.contains("message") ? map.at("message") : Json();
    // A missing message and a null one get the same generic text. No status is attached, since
    // this failure comes from the envelope and not from the HTTP status.
    throw ApiError(m.is_null() ? QStringLiteral("请求失败") : jsonText(m));
  }
  return map;
}

// Rethrows the pointer to find the real type. The clause for std::exception has to stay behind the
// two specific ones, which derive from it and would otherwise be swallowed. An SdkError passes
// unchanged and so keeps its exact type.
std::exception_ptr toSdkError(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const SdkError&) {
    return error;
  } catch (const HttpFailure& f) {
    if (!f.response) {
      // With no answer the cause is preferred, then the message, then the name of the kind. A
      // receive timeout with neither text becomes NetworkError("receiveTimeout").
      return std::make_exception_ptr(NetworkError(f.cause && !f.cause->isEmpty() ? *f.cause
                                                  : f.message && !f.message->isEmpty()
                                                      ? *f.message
                                                      : toString(f.kind)));
    }
    // With an answer the message comes first, since that is where the text picked from the body is
    // kept.
    const QString m = f.message && !f.message->isEmpty() ? *f.message
                      : f.cause && !f.cause->isEmpty()   ? *f.cause
                                                         : QStringLiteral("请求失败");
    // A 401 gets its own type so callers can tell a lost login from other refusals; the other
    // statuses travel as a number inside ApiError.
    if (f.response->status == 401) return std::make_exception_ptr(UnauthorizedError(m));
    return std::make_exception_ptr(ApiError(m, f.response->status));
  } catch (const std::exception& e) {
    return std::make_exception_ptr(ApiError(QString::fromUtf8(e.what())));
  } catch (...) {
    return std::make_exception_ptr(ApiError(QStringLiteral("unknown error")));
  }
}

// A failure without an answer is returned as it is. Otherwise the copy keeps kind, request, cause
// kind and answer, while message and cause both receive the chosen text, so toSdkError reports it
// whichever of the two it reads first.
HttpFailure describeHttpError(const HttpFailure& failure) {
  if (!failure.response) return failure;
  const int s = failure.response->status;
  const QString fallback = QStringLiteral("请求失败 (状态码: ") + QString::number(s) + u')';
  const QString method = failure.request ? failure.request->method : QString();
  const QString path = failure.request ? pathForLog(failure.request->path) : QString();
  const Json decoded = decodeJsonBodyIfText(failure.response->body);
  log().warn(QStringLiteral("[HttpService] Error Response (") + method + u' ' + path +
             QStringLiteral(", status: ") + QString::number(s) + QStringLiteral(", type: ") +
             bodyKind(decoded) + u')');
  // The text with the status code stays in place when the body offers nothing usable, for instance
  // an array or an object without the known keys.
  QString message = fallback;
  if (decoded.is_object()) {
    if (decoded.contains("message")) {
      message = jsonText(decoded.at("message"));
    } else if (decoded.contains("error")) {
      const Json& e = decoded.at("error");
      // An object under "error" is shown as JSON text; a number, a list or null there falls back
      // to the status text.
      message = e.is_string() || e.is_object() ? jsonText(e) : fallback;
    } else if (decoded.contains("data") && decoded.at("data").is_string()) {
      message = jsonText(decoded.at("data"));
    }
  } else if (decoded.is_string()) {
    const QString t = jsonText(decoded);
    if (t.isEmpty()) {
      message = fallback;
    } else if (isHtmlText(t) || t.size() > 200) {
      message = s >= 500 && s <= 599
                    ? QStringLiteral("服务器繁忙或暂时不可用,请稍后重试;若持续出现,请联系客服")
                    : QStringLiteral(
                          "服务器返回异常(可能被 CDN 拦截或网络中间设备干扰),请稍后重试或联系客服");
    } else {
      message = t;
    }
  }
  log().warn(QStringLiteral("[HttpService] Extracted error message (") + method + u' ' + path +
             QStringLiteral("): ") + message);
  return HttpFailure(failure.kind, failure.request, message, failure.causeKind, message,
                     failure.response);
}

// The text must begin with a tag, and only its first 256 characters are searched. An XML
// declaration followed by <html is accepted, while plain markup such as <b>hi</b> is not.
bool isHtmlText(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty() || !t.startsWith(u'<')) return false;
  const QString head = t.left(256).toLower();
  return head.startsWith(QStringLiteral("<!doctype")) || head.startsWith(QStringLiteral("<html")) ||
         head.startsWith(QStringLiteral("<!--")) || head.contains(QStringLiteral("<html")) ||
         head.contains(QStringLiteral("<head")) || head.contains(QStringLiteral("<body"));
}

bool responseIsHtmlInsteadOfJson(const PanelResponse& response) {
  const Json& b = response.body;
  bool wrapped = false;
  Json examined = b;
  // unwrapPanelEnvelope turns a plain text body into exactly success true plus "data", so a page
  // may already sit inside an envelope. The limit of two entries keeps envelopes with further
  // fields out of this check.
  if (b.is_object() && b.size() <= 2 && b.contains("success") && b.at("success") == Json(true) &&
      b.contains("data") && b.at("data").is_string()) {
    examined = b.at("data");
    wrapped = true;
  }
  if (!examined.is_string()) return false;
  const QString t = jsonText(examined).trimmed().toLower();
  if (t.startsWith(QStringLiteral("<!doctype html")) || t.startsWith(QStringLiteral("<html")))
    return true;
  // Wrapped text counts as a page only by the two openings above. A panel may send a short piece
  // of markup as real data, and that has to stay data.
  if (wrapped) return false;
  if (t.startsWith(u'{') || t.startsWith(u'[')) return false;
  // The content type alone does not decide: a text/html answer whose body is just OK is not
  // treated as a page.
  if (response.header(QStringLiteral("content-type")).contains(QStringLiteral("text/html")))
    return t.startsWith(u'<');
  return false;
}

// Tells whether the answer is a JSON object and not a page put in its place. Neither the status
// nor "success" is looked at, so the caller must already know that the request failed.
bool isPanelJsonErrorResponse(const std::optional<PanelResponse>& response) {
  if (!response || responseIsHtmlInsteadOfJson(*response)) return false;
  if (response->body.is_object()) return true;
  if (response->body.is_string()) {
    // The body may still be undecoded text, so it is parsed here. An array does not count, and
    // broken JSON gives false instead of an exception.
    const QString t = jsonText(response->body).trimmed();
    if (!t.startsWith(u'{')) return false;
    try {
      return Json::parse(t.toStdString()).is_object();
    } catch (...) {
      return false;
    }
  }
  return false;
}

// Stricter than the check for a JSON object: "message" has to be there and be a string, so a null
// message gives false.
bool bodyHasPanelMessage(const Json& body) {
  if (body.is_object()) return body.contains("message") && body.at("message").is_string();
  if (body.is_string()) {
    const QString t = jsonText(body).trimmed();
    if (!t.startsWith(u'{')) return false;
    try {
      const Json m = Json::parse(t.toStdString());
      return m.is_object() && m.contains("message") && m.at("message").is_string();
    } catch (...) {
      return false;
    }
  }
  return false;
}

QString requestUrlOf(const PanelRequest& request) {
  QString text;
  // An absolute path replaces the base URL completely.
  if (request.path.startsWith(QStringLiteral("http:")) ||
      request.path.startsWith(QStringLiteral("https:"))) {
    text = request.path;
  } else {
    text = request.baseUrl + request.path;
    const QStringList parts = text.split(QStringLiteral(":/"));
    if (parts.size() == 2) {
      QString rest = parts[1];
      rest.replace(QStringLiteral("//"), QStringLiteral("/"));
      text = parts[0] + QStringLiteral(":/") + rest;
    }
  }
  if (!request.query.isEmpty()) {
    QUrlQuery q;
    for (const auto& [k, v] : request.query) q.addQueryItem(k, v);
    // The path may already carry a query; the extra parameters are then joined with & instead of a
    // second question mark.
    text += (text.contains(u'?') ? u'&' : u'?') + q.toString(QUrl::FullyEncoded);
  }
  return QUrl(text).toString();
}

// The path is lower-cased first, so the patterns here must be written in lower case. The first
// match wins.
QString requestCategory(const QString& path) {
  const QString p = path.toLower();
  if (p.contains(QStringLiteral("passport")) || p.contains(QStringLiteral("/auth/")))
    return QStringLiteral("auth");
  if (p.contains(QStringLiteral("/user/info")) || p.contains(QStringLiteral("getsubscribe")))
    return QStringLiteral("account");
  return QStringLiteral("other");
}

QString requestTimingLine(const QString& method, const QString& path, qint64 elapsedMs,
                          const QString& statusText, const PanelRequest* request) {
  // Login and account requests get a line whatever they took; the others only from 3000 ms on. A
  // null request is allowed and just drops the two suffixes.
  if (requestCategory(path) == QStringLiteral("other") && elapsedMs < 3000) return {};
  const int n = request ? request->intExtra(extra::kFailoverCount) : 0;
  QString line = QStringLiteral("[HttpService] ⏱ ") + method + u' ' + path.section(u'?', 0, 0) +
                 QStringLiteral(" → ") + statusText + u' ' + QString::number(elapsedMs) +
                 QStringLiteral("ms");
  if (n >= 1) line += QStringLiteral(" 换域名×") + QString::number(n);
  if (request && request->flag(extra::kTlsFallback)) line += QStringLiteral(" 走了兜底代理");
  return line;
}

QString pathForLog(const QString& path) { return redactUrlPath(path.section(u'?', 0, 0)); }

QString maskIpForLog(const QString& text) {
  if (text.isEmpty()) return text;
  static const QRegularExpression digits(QStringLiteral("^[0-9.]+$"));
  if (digits.match(text).hasMatch() || text.contains(u':')) return QStringLiteral("[ip]");
  const QStringList parts = text.split(u'.');
  if (parts.size() > 3) return text.left(1) + QStringLiteral("***.") + parts.last();
  return text.left(1) + QStringLiteral("***");
}

// The entries carry no API prefix, because isAuthFreePath also matches them as endings.
const QStringList& authFreePaths() {
  static const QStringList paths{QStringLiteral("/passport/auth/login"),
                                 QStringLiteral("/passport/auth/register"),
                                 QStringLiteral("/passport/comm/sendEmailVerify"),
                                 QStringLiteral("/passport/auth/forget"),
                                 QStringLiteral("/passport/auth/loginWithMailLink"),
                                 QStringLiteral("/passport/auth/token2Login"),
                                 QStringLiteral("/guest/comm/config"),
                                 QStringLiteral("/guest/node-sort/config")};
  return paths;
}

bool isAuthFreePath(const QString& path) {
  // The query is cut first, so "/api/v1/passport/auth/login?x=1" still ends with its entry.
  const QString p = path.section(u'?', 0, 0);
  for (const QString& free : authFreePaths())
    if (p == free || p.endsWith(free)) return true;
  return false;
}

bool isAccountPath(const QString& path) {
  // The query is cut off here too, so "/user/" inside a parameter does not make a request an
  // account request.
  return path.section(u'?', 0, 0).contains(QStringLiteral("/user/")) && !isAuthFreePath(path);
}

// No value stays no value, which keeps it distinct from an empty token. " Bearer  abc " is
// trimmed, loses seven characters and is trimmed again to "abc"; a token without the prefix is
// only trimmed.
std::optional<QString> stripBearerPrefix(const std::optional<QString>& value) {
  if (!value) return std::nullopt;
  QString t = value->trimmed();
  if (t.left(7).compare(QStringLiteral("bearer "), Qt::CaseInsensitive) == 0)
    t = t.mid(7).trimmed();
  return t;
}

bool isJsonResponse(const std::optional<PanelResponse>& response) {
  if (!response) return false;
  // A decoded body counts whatever its header says; for text the content type has to decide.
  if (response->body.is_object() || response->body.is_array()) return true;
  return response->header(QStringLiteral("content-type")).contains(QStringLiteral("json"));
}

// POST and PATCH are missing because repeating them can act twice. A GET marked with
// extra::kNeverResend still gives true here, so that flag needs its own check.
bool isIdempotentMethod(const QString& method) {
  static const QStringList m{QStringLiteral("GET"), QStringLiteral("HEAD"), QStringLiteral("PUT"),
                             QStringLiteral("DELETE"), QStringLiteral("OPTIONS")};
  return m.contains(method.toUpper());
}

QString toString(PanelType t) {
  switch (t) {
    case PanelType::xboard:
      return QStringLiteral("xboard");
    case PanelType::v2board:
      return QStringLiteral("v2board");
    case PanelType::xv2b:
      return QStringLiteral("xv2b");
  }
  return QStringLiteral("xboard");
}

// Unknown and empty text fall back to xboard, so reading a stored type cannot fail.
PanelType parsePanelType(const QString& text) {
  const QString t = text.toLower();
  if (t == QStringLiteral("v2board")) return PanelType::v2board;
  if (t == QStringLiteral("xv2b")) return PanelType::xv2b;
  return PanelType::xboard;
}

bool isXboardFlavour(PanelType t) { return t == PanelType::xboard; }

QString ensureScheme(const QString& url) {
  const QString t = url.trimmed();
  if (t.startsWith(QStringLiteral("https://")) || t.startsWith(QStringLiteral("http://"))) return t;
  return QStringLiteral("https://") + t;
}

QString panelHostKey(const QString& url) {
  const QString t = url.trimmed();
  const QUrl u(t.contains(QStringLiteral("://")) ? t : QStringLiteral("https://") + t);
  if (!u.isValid() || u.host().isEmpty()) return t.toLower();
  QString host = u.host().toLower();
  // A final dot only marks a fully qualified name, so both spellings must give the same key.
  if (host.endsWith(u'.')) host.chop(1);
  // QUrl returns an IPv6 host without its brackets; they are put back so the colon before a port
  // stays distinct from those of the address.
  if (host.contains(u':')) host = u'[' + host + u']';
  const int defaultPort = u.scheme().toLower() == QStringLiteral("http") ? 80 : 443;
  if (u.port() != -1 && u.port() != defaultPort) host += u':' + QString::number(u.port());
  return host;
}

bool panelListContains(const QStringList& list, const QString& url) {
  const QString key = panelHostKey(url);
  for (const QString& e : list)
    if (panelHostKey(e) == key) return true;
  return false;
}

// An empty list means no restriction here, whereas panelListContains gives false for it.
bool panelListAccepts(const QStringList& list, const QString& url) {
  return list.isEmpty() || panelListContains(list, url);
}

// The selection stays while it is listed or no list is known. Otherwise the first listed candidate
// wins, so the order of the candidates is their preference. If none is listed the old selection
// comes back, and the result may then be outside the list.
QString choosePanelAddress(const QString& selected, const QStringList& list,
                           const QStringList& candidates) {
  if (list.isEmpty() || panelListContains(list, selected)) return selected;
  for (const QString& c : candidates)
    if (panelListContains(list, c)) return c;
  return selected;
}

QString proxyTypesSummary(const QString& text) {
  // The quotes are optional, so both JSON and YAML spellings match: "type":"ss" and type: ss each
  // give ss. Repeated types are kept, so the number counts matches and not distinct types.
  static const QRegularExpression re(QStringLiteral("\"?type\"?\\s*:\\s*\"?(\\w+)"));
  QStringList values;
  for (auto it = re.globalMatch(text); it.hasNext();) values << it.next().captured(1);
  if (values.isEmpty()) return QStringLiteral("?");
  if (values.size() == 1) return values.first();
  return QString::number(values.size()) + QStringLiteral(" 个: ") + values.join(u'/');
}

// Removes a single slash only; "a//" becomes "a/".
QString trimOneTrailingSlash(const QString& text) {
  return text.endsWith(u'/') ? text.left(text.size() - 1) : text;
}

QString contentLanguageTag(const QString& locale) {
  // Underscore and hyphen forms are made equal first, so zh_Hant_TW is seen as zh-hant-tw and
  // gives zh-TW. Chinese without a Taiwan, Hong Kong or Hant mark gives zh-CN, and unknown or
  // empty locales end as en-US.
  const QString l = QString(locale).replace(u'_', u'-').toLower();
  if (l.startsWith(QStringLiteral("zh"))) {
    return l.contains(QStringLiteral("tw")) || l.contains(QStringLiteral("hk")) ||
                   l.contains(QStringLiteral("hant"))
               ? QStringLiteral("zh-TW")
               : QStringLiteral("zh-CN");
  }
  if (l.startsWith(QStringLiteral("ru"))) return QStringLiteral("ru-RU");
  return QStringLiteral("en-US");
}

// Splits by hand and leaves the port as unchecked text, so the caller has to validate it. The
// scheme is removed and not reported in the result.
ProxyUrlSpec parseProxyUrlSpec(const QString& text) {
  QString t = text.trimmed();
  for (const char* p : {"socks5h://", "socks5://", "http://", "https://"}) {
    const QString prefix = QString::fromLatin1(p);
    if (t.startsWith(prefix, Qt::CaseInsensitive)) {
      t = t.mid(prefix.size());
      break;
    }
  }
  ProxyUrlSpec spec;
  QString hostPart = t;
  // The last @ separates the host, so a password may contain one: u:p@ss@h:1080 gives user u,
  // password p@ss and host h.
  const int at = t.lastIndexOf(u'@');
  if (at >= 0) {
    const QString user = t.left(at);
    hostPart = t.mid(at + 1);
    const int colon = user.indexOf(u':');
    if (colon >= 0) {
      auto decode = [](const QString& s) {
        const QString d = QUrl::fromPercentEncoding(s.toUtf8());
        // If decoding leaves nothing of a non-empty text, the raw text is used instead.
        return d.isEmpty() && !s.isEmpty() ? s : d;
      };
      spec.username = decode(user.left(colon));
      spec.password = decode(user.mid(colon + 1));
    }
  }
  if (hostPart.startsWith(u'[')) {
    // An IPv6 host is bracketed because it contains colons itself: [::1]:9050 gives host ::1 and
    // port 9050, and [::1] alone gets port 1080. Without a closing bracket the whole text is kept
    // as the host.
    const int close = hostPart.indexOf(u']');
    if (close < 0) {
      spec.host = hostPart;
      spec.port = QStringLiteral("1080");
    } else {
      spec.host = hostPart.mid(1, close - 1);
      const QString rest = hostPart.mid(close + 1);
      spec.port = rest.startsWith(u':') && rest.size() > 1 ? rest.mid(1) : QStringLiteral("1080");
    }
  } else {
    const int colon = hostPart.lastIndexOf(u':');
    if (colon < 0) {
      spec.host = hostPart;
      spec.port = QStringLiteral("1080");
    } else {
      spec.host = hostPart.left(colon);
      spec.port = hostPart.mid(colon + 1);
    }
  }
  return spec;
}

QString HttpConfig::toString() const {
  auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
  return QStringLiteral("HttpConfig(userAgent: ") + userAgent.value_or(QStringLiteral("null")) +
         QStringLiteral(", enableCertificatePinning: ") + b(enableCertificatePinning) +
         QStringLiteral(", ignoreCertificateHostname: ") + b(ignoreCertificateHostname) +
         QStringLiteral(", proxyUrl: ") + proxyUrl.value_or(QStringLiteral("null")) + u')';
}

}  // namespace vusk::board
