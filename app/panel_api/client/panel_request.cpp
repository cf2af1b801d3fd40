/*
 * Sends panel requests and unwraps their answers. getJson and postJson build a request, and
 * runJson sends it through timePanelRequest, decodes the body into an object, applies the panel's
 * failure rule and converts what was thrown into an SDK error. The envelope functions then work on
 * that object to judge success and pick out its data. The rest derives the API prefix and first
 * panel address from the configuration and encodes query text.
 */
#include "panel_api/client/panel_request.h"

#include <QUrl>

#include "foundation/logger.h"
#include "panel/board_config.h"
#include "panel/panel_errors.h"

namespace vusk::panel_api {

namespace {

const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("HttpService"));
  return l;
}

// Names the type for the format failure in decodePanelJson. The integer test must precede the
// general number test, which also holds for integers.
QString typeName(const Json& v) {
  if (v.is_null()) return QStringLiteral("Null");
  if (v.is_array()) return QStringLiteral("List<dynamic>");
  if (v.is_binary()) return QStringLiteral("Uint8List");
  if (v.is_boolean()) return QStringLiteral("bool");
  if (v.is_number_integer()) return QStringLiteral("int");
  if (v.is_number()) return QStringLiteral("double");
  return QStringLiteral("Object");
}

QString textOf(const Json& v) {
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  return QString::fromStdString(v.dump());
}

// Matches anywhere in the address, ignoring case; the caller passes the path with its query still
// attached.
bool loggedPath(const QString& path) {
  const QString p = path.toLower();
  return p.contains(QStringLiteral("passport")) || p.contains(QStringLiteral("/auth/")) ||
         p.contains(QStringLiteral("/user/info")) || p.contains(QStringLiteral("getsubscribe"));
}

// The service and clock are held by reference, so the caller must keep both alive until the task
// finishes.
QCoro::Task<Json> runJson(HttpService& http, Clock& clock, PanelRequestPtr request) {
  std::exception_ptr error;
  Json result;
  try {
    HttpService* service = &http;
    PanelRequestPtr r = request;
    std::function<QCoro::Task<PanelResponse>()> send = [service, r]() { return service->send(r); };
    const PanelResponse response = co_await timePanelRequest(std::move(send), request, clock);
    result = decodePanelJson(response.body);
    board::throwIfPanelFailure(result);
  } catch (...) {
    // Failures of sending, decoding and the panel check all meet here, so callers handle a single
    // error family.
    error = board::toSdkError(std::current_exception());
  }
  if (error) std::rethrow_exception(error);
  co_return result;
}

}  // namespace

QString timingLine(const QString& method, const QString& path, qint64 elapsedMs,
                   const QString& statusText, const Json& extras) {
  // An empty line tells the caller to log nothing. An ordinary path taking 2999 ms is skipped,
  // while a "/user/info" call is written however quick it was.
  if (!loggedPath(path) && elapsedMs < 3000) return {};
  QString line = QStringLiteral("[HttpService] ⏱ ") + method + u' ' + path.section(u'?', 0, 0) +
                 QStringLiteral(" → ") + statusText + u' ' + QString::number(elapsedMs) +
                 QStringLiteral("ms");
  // A count of 0 or a non-integer adds nothing to the line.
  const auto n = extras.find(board::extra::kFailoverCount);
  if (n != extras.end() && n->is_number_integer() && n->get<int>() >= 1)
    line += QStringLiteral(" 换域名×") + QString::number(n->get<int>());
  const auto f = extras.find(board::extra::kTlsFallback);
  if (f != extras.end() && f->is_boolean() && f->get<bool>())
    line += QStringLiteral(" 走了兜底代理");
  return line;
}

QCoro::Task<PanelResponse> timePanelRequest(std::function<QCoro::Task<PanelResponse>()> send,
                                            PanelRequestPtr request, Clock& clock) {
  const qint64 started = clock.monotonic().count();
  // Copied before sending, so the line names the request as it was at the start. The extras are
  // read afterwards, to include what sending recorded in them.
  const QString method = request->method;
  const QString path = request->path;
  try {
    PanelResponse response = co_await send();
    const QString line =
        timingLine(method, path, clock.monotonic().count() - started,
                   QStringLiteral("HTTP ") + QString::number(response.status), request->extras);
    if (!line.isEmpty()) log().info(line);
    co_return response;
  } catch (const board::HttpFailure& f) {
    // With no response there is no status code, so the kind of failure takes its place.
    const QString status = f.response
                               ? QStringLiteral("HTTP ") + QString::number(f.response->status)
                               : board::toString(f.kind);
    // The request carried by the failure is preferred, as its extras belong to the attempt that
    // failed.
    const Json& extras = f.request ? f.request->extras : request->extras;
    const QString line =
        timingLine(method, path, clock.monotonic().count() - started, status, extras);
    if (!line.isEmpty()) log().info(line);
    // Rethrows the same exception, so timing does not alter what runJson converts. Exceptions of
    // other types pass through without a timing line.
    throw;
  }
}

QCoro::Task<Json> getJson(HttpService& http, Clock& clock, QString path, Json extras) {
  auto request = http.newRequest(QStringLiteral("GET"), path, std::move(extras));
  Json result = co_await runJson(http, clock, request);
  co_return result;
}

QCoro::Task<Json> postJson(HttpService& http, Clock& clock, QString path, Json body, Json extras,
                           std::optional<Millis> receiveTimeout) {
  auto request = http.newRequest(QStringLiteral("POST"), path, std::move(extras));
  request->body = QByteArray::fromStdString(body.dump());
  request->headers["content-type"] = "application/json; charset=utf-8";
  request->receiveTimeout = receiveTimeout;
  Json result = co_await runJson(http, clock, request);
  co_return result;
}

Json decodePanelJson(const Json& body) {
  if (body.is_object()) return body;
  if (body.is_string()) {
    const QString trimmed = QString::fromStdString(body.get<std::string>()).trimmed();
    // Only text that opens like an object is parsed. A list or an HTML page goes straight to the
    // failure below, as does broken JSON.
    if (trimmed.startsWith(u'{')) {
      try {
        Json parsed = Json::parse(trimmed.toStdString());
        if (parsed.is_object()) return parsed;
      } catch (const std::exception&) {
        // falls through to the non-JSON failure
      }
    }
    QString quoted = trimmed;
    // Keeps a long page out of the error text: 5000 characters shrink to 200 and an ellipsis.
    if (quoted.size() > 200) quoted = quoted.left(200) + QStringLiteral("…");
    throw ApiError(QStringLiteral("服务器返回了非 JSON 内容：") + quoted);
  }
  throw ApiError(QStringLiteral("服务器响应格式异常（") + typeName(body) + QStringLiteral("）"));
}

std::optional<QString> bodyAsJsonText(const Json& value) {
  try {
    return QString::fromStdString(value.dump());
  } catch (const std::exception&) {
    return std::nullopt;  // e.g. a text that is not valid UTF-8
  }
}

bool envelopeSuccess(const Json& answer) {
  if (!answer.is_object()) return false;
  // When "success" is present it decides alone: a null there means failure even if "status" says
  // "success".
  if (const auto s = answer.find("success"); s != answer.end()) {
    if (s->is_boolean()) return s->get<bool>();
    // Exactly 1 is required, so 2 fails here although readLenientBool would accept it.
    if (s->is_number()) return s->get<double>() == 1.0;
    if (s->is_string()) {
      const std::string t = s->get<std::string>();
      // The text is compared as it stands, so "True" or " 1" fails.
      return t == "true" || t == "1";
    }
    return false;
  }
  if (const auto st = answer.find("status"); st != answer.end())
    return st->is_string() && st->get<std::string>() == "success";
  return false;
}

ApiResponse<Json> parseApiResponse(const Json& answer, const DataReader& reader) {
  ApiResponse<Json> r;
  r.success = envelopeSuccess(answer);
  // Both type checks run before the data is read, so a malformed envelope throws even when its
  // data is usable.
  if (const auto m = answer.find("message"); m != answer.end() && !m->is_null() && !m->is_string())
    throw board::DocumentTypeError(QStringLiteral("'message' is not a String"));
  if (const auto c = answer.find("code");
      c != answer.end() && !c->is_null() && !c->is_number_integer())
    throw board::DocumentTypeError(QStringLiteral("'code' is not an int"));
  const auto d = answer.find("data");
  if (d == answer.end()) return r;
  // A null "data" skips the reader and is stored as JSON null, so r.data is set; only an absent
  // "data" leaves it unset. The test of reader also avoids calling an empty function, which would
  // throw.
  r.data = (!d->is_null() && reader) ? reader(*d) : *d;
  return r;
}

void throwDataFailure(const Json& answer, const QString& label, const QString& lastFallback) {
  QString detail;
  const auto d = answer.find("data");
  const auto m = answer.find("message");
  // A non-empty text in "data" wins over "message", and the fallback serves only when neither is
  // usable. With data "a" and message "b" the detail is "a"; with data {} it is "b".
  if (d != answer.end() && d->is_string() && !d->get<std::string>().empty())
    detail = textOf(*d);
  else if (m != answer.end() && !m->is_null())
    detail = textOf(*m);
  else
    detail = lastFallback;
  throw ApiError(label + QStringLiteral("失败：") + detail);
}

QString panelApiPrefix(const std::optional<QString>& configured) {
  QString p = configured.value_or(QString());
  if (p.isEmpty()) p = QStringLiteral("/api/v1");
  if (!p.startsWith(u'/')) p.prepend(u'/');
  // Only one slash is removed: "v2/" becomes "/v2", and a lone "/" becomes empty text, meaning no
  // prefix.
  if (p.endsWith(u'/')) p.chop(1);
  return p;
}

QString panelApiPrefix(const board::BoardConfig* config) {
  std::optional<QString> configured;
  try {
    // A missing configuration or provider leaves this unset, which leads to the default prefix
    // instead of an error.
    if (config && config->fields().panelService) configured = config->apiPrefix();
  } catch (const std::exception&) {
    configured.reset();  // unreadable: the default prefix
  }
  return panelApiPrefix(configured);
}

std::optional<QString> panelConfigRequired(const board::BoardConfig* config) {
  // Unlike the prefix, an address has no default, so a missing configuration throws; a provider
  // with an empty list gives none.
  if (!config || !config->fields().panelService)
    throw board::StateError(
        QStringLiteral("BoardConfig not initialized. Call initialize() first."));
  const auto entries = config->fields().panelService->panelEntries();
  if (entries.empty()) return std::nullopt;
  return entries.front().url;
}

QString queryComponent(const QString& value) {
  // Blanks are left unencoded here and turned into "+" next. A real "+" has already become %2B by
  // then, so the two stay distinct: "a b+c" gives "a+b%2Bc".
  QByteArray e = QUrl::toPercentEncoding(value, QByteArrayLiteral(" "));
  e.replace(' ', '+');
  return QString::fromLatin1(e);
}

}  // namespace vusk::panel_api
