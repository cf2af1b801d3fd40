#pragma once

// The request layer every panel API call goes through: one timed request under the API prefix,
// its body decoded into a JSON object, the answer envelope with its success rule and the two
// data readers whose failure texts name the operation. Every failure leaves here as an error of
// the SDK family (board::SdkError and its kinds).

#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "models/record.h"
#include "panel/http_service.h"
#include "panel/panel_http.h"

namespace vusk::board {
class BoardConfig;
}

namespace vusk::panel_api {

using board::ApiError;
using board::HttpService;
using board::InputError;
using board::PanelRequestPtr;
using board::PanelResponse;
using board::SdkError;

// GET path (with its query) under the service's prefix; the answer as a JSON object. An answer
// whose "success" is the boolean false fails with its "message" (or "请求失败").
QCoro::Task<Json> getJson(HttpService& http, Clock& clock, QString path,
                          Json extras = Json::object());
// POST with the body as JSON text ("application/json; charset=utf-8").
QCoro::Task<Json> postJson(HttpService& http, Clock& clock, QString path, Json body,
                           Json extras = Json::object(),
                           std::optional<Millis> receiveTimeout = std::nullopt);

// Runs `send` for `request` with a stopwatch on `clock` and writes the timing line for sign-in
// and account calls and for slow requests (3000 ms or more). The line never carries the query.
QCoro::Task<PanelResponse> timePanelRequest(std::function<QCoro::Task<PanelResponse>()> send,
                                            PanelRequestPtr request, Clock& clock);
// The timing line as written (empty when none is written).
QString timingLine(const QString& method, const QString& path, qint64 elapsedMs,
                   const QString& statusText, const Json& extras);

// A JSON object, or a text holding one; anything else is an ApiError.
Json decodePanelJson(const Json& body);
// The value's JSON text; none when it cannot be encoded.
std::optional<QString> bodyAsJsonText(const Json& value);

template <class T>
struct ApiResponse {
  bool success = false;
  std::optional<T> data;
};
using DataReader = std::function<Json(const Json&)>;

// The envelope of an answer. Without a reader, data is the answer's "data" unchanged (none when
// absent). A "message" that is not a text or a "code" that is not an integer is a
// board::DocumentTypeError.
ApiResponse<Json> parseApiResponse(const Json& answer, const DataReader& reader = {});
// The success rule alone.
bool envelopeSuccess(const Json& answer);

// The reader applied to "data" when it is an object; else ApiError label + "失败：" + detail.
template <class R>
R requireDataMap(const Json& answer, const std::function<R(const Json&)>& reader,
                 const QString& label);
// As requireDataMap, except that an absent or null "data" gives none.
template <class R>
std::optional<R> optionalDataMap(const Json& answer, const std::function<R(const Json&)>& reader,
                                 const QString& label);

// The failure text of a data reader (detail rule shared by both).
[[noreturn]] void throwDataFailure(const Json& answer, const QString& label,
                                   const QString& lastFallback);

template <class R>
R requireDataMap(const Json& answer, const std::function<R(const Json&)>& reader,
                 const QString& label) {
  const auto it = answer.find("data");
  if (it != answer.end() && it->is_object()) return reader(*it);
  throwDataFailure(answer, label, QStringLiteral("响应数据为空"));
}

template <class R>
std::optional<R> optionalDataMap(const Json& answer, const std::function<R(const Json&)>& reader,
                                 const QString& label) {
  const auto it = answer.find("data");
  if (it == answer.end() || it->is_null()) return std::nullopt;
  if (it->is_object()) return reader(*it);
  throwDataFailure(answer, label, QStringLiteral("响应数据格式异常"));
}

// The normalised API prefix used for probe addresses: "/" in front, one trailing "/" removed,
// "/api/v1" when none is configured.
QString panelApiPrefix(const std::optional<QString>& configured);
// The same over the panel configuration ("/api/v1" while none is loaded).
QString panelApiPrefix(const board::BoardConfig* config);
// The first panel address of the current provider, none when it lists none. Throws the state
// error "BoardConfig not initialized. Call initialize() first." while none is loaded.
std::optional<QString> panelConfigRequired(const board::BoardConfig* config);

// The text of a query component: blanks as "+", reserved characters percent-encoded.
QString queryComponent(const QString& value);

}  // namespace vusk::panel_api
