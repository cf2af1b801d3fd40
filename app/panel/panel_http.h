#pragma once

// The shapes every panel request shares: the request object that travels through the HTTP
// service's steps (its extras survive resends), the answer, the transport failure with its
// kind, the SDK's error family, the answer envelope and the small text rules around them.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "models/record.h"

namespace vusk::board {

// ---- errors of the SDK ------------------------------------------------------------------------

class SdkError : public std::runtime_error {
 public:
  explicit SdkError(const QString& message)
      : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};
// No answer arrived.
struct NetworkError : SdkError {
  using SdkError::SdkError;
};
// The panel answered 401.
struct UnauthorizedError : SdkError {
  using SdkError::SdkError;
};
// The panel refused or the answer was unusable.
struct ApiError : SdkError {
  explicit ApiError(const QString& message, std::optional<int> status = std::nullopt)
      : SdkError(message), status(status) {}
  std::optional<int> status;
};
// A caller handed an unusable argument.
struct InputError : SdkError {
  using SdkError::SdkError;
};
// Panel SDK misuse ("BoardSDK is not initialized. Call initialize() first." ...).
struct BoardSdkException : std::runtime_error {
  explicit BoardSdkException(const QString& m) : std::runtime_error(m.toStdString()) {}
};
struct ConfigError : std::runtime_error {
  ConfigError(QString c, const QString& m)
      : std::runtime_error(m.toStdString()), code(std::move(c)) {}
  QString code;
};

// ---- request, answer, failure -----------------------------------------------------------------

// Request extras (keys shared by the steps).
namespace extra {
inline constexpr const char* kStartedMs = "_started_ms";
inline constexpr const char* kReplaySafe = "_replay_safe";
inline constexpr const char* kTransitionEpoch = "_transition_epoch";
inline constexpr const char* kTransitionRetried = "_transition_retried";
inline constexpr const char* kFailoverCount = "_failover_count";
inline constexpr const char* kTlsFallback = "_tls_fallback";
inline constexpr const char* kFallbackReason = "_fallback_reason";
inline constexpr const char* kSkipAuthError = "_skip_auth_error";
// A request that changes state on the panel even though it is a GET: never sent twice, neither
// by the failover, nor by the data-path replay, nor through the fallback client.
inline constexpr const char* kNeverResend = "_never_resend";
}  // namespace extra

struct PanelRequest {
  QString method = QStringLiteral("GET");
  QString baseUrl;  // without a trailing "/"
  QString path;     // prefix + path, may carry a query
  QList<std::pair<QString, QString>> query;
  std::map<QByteArray, QByteArray> headers;  // names lower-cased
  QByteArray body;
  Json extras = Json::object();
  std::optional<Millis> connectTimeout;
  std::optional<Millis> receiveTimeout;
  bool keepTextBody = false;  // no envelope: the body stays as text

  bool flag(const char* key) const {
    auto it = extras.find(key);
    return it != extras.end() && it->is_boolean() && it->get<bool>();
  }
  int intExtra(const char* key, int fallback = 0) const {
    auto it = extras.find(key);
    return it != extras.end() && it->is_number_integer() ? it->get<int>() : fallback;
  }
  QString header(const QByteArray& name) const;
};
using PanelRequestPtr = std::shared_ptr<PanelRequest>;

struct PanelResponse {
  int status = 0;
  std::map<QString, QString> headers;  // names lower-cased
  Json body;                           // text until a step decodes it
  QString header(const QString& name) const;
};

enum class HttpFailureKind {
  connectionTimeout,
  sendTimeout,
  receiveTimeout,
  badCertificate,
  badResponse,
  cancel,
  connectionError,
  unknown
};
QString toString(HttpFailureKind k);

// What sits under a failure: which layer gave up.
enum class CauseKind { none, tlsHandshake, socket, httpProtocol, client, other };

class HttpFailure : public std::runtime_error {
 public:
  HttpFailure(HttpFailureKind kind, PanelRequestPtr request, std::optional<QString> message,
              CauseKind causeKind = CauseKind::none, std::optional<QString> cause = std::nullopt,
              std::optional<PanelResponse> response = std::nullopt);
  HttpFailureKind kind;
  PanelRequestPtr request;
  std::optional<QString> message;
  CauseKind causeKind;
  std::optional<QString> cause;
  std::optional<PanelResponse> response;
};

// ---- envelope and error texts -----------------------------------------------------------------

Json decodeJsonBodyIfText(const Json& body);
Json unwrapPanelEnvelope(const Json& body);
// Throws ApiError when "success" is false.
const Json& throwIfPanelFailure(const Json& map);
// Maps any failure in flight (call inside a catch block) to the SDK family; never throws.
std::exception_ptr toSdkError(std::exception_ptr error);
// The failure as the route step hands it on: its message picked from the answer body.
HttpFailure describeHttpError(const HttpFailure& failure);
bool isHtmlText(const QString& text);
bool responseIsHtmlInsteadOfJson(const PanelResponse& response);
bool isPanelJsonErrorResponse(const std::optional<PanelResponse>& response);
bool bodyHasPanelMessage(const Json& body);
QString requestUrlOf(const PanelRequest& request);
QString requestCategory(const QString& path);  // "auth", "account", "other"
// The timing line; empty when it is not written.
QString requestTimingLine(const QString& method, const QString& path, qint64 elapsedMs,
                          const QString& statusText, const PanelRequest* request);
QString maskIpForLog(const QString& text);
// A request path as log lines show it: no query, long token-like segments masked.
QString pathForLog(const QString& path);

// ---- request helpers of the panel API ---------------------------------------------------------

const QStringList& authFreePaths();
bool isAuthFreePath(const QString& path);
// A request of the signed-in account ("/user/..." under the API prefix); without a token it is
// not sent.
bool isAccountPath(const QString& path);
std::optional<QString> stripBearerPrefix(const std::optional<QString>& value);
bool isJsonResponse(const std::optional<PanelResponse>& response);
bool isIdempotentMethod(const QString& method);

// ---- panel type and addresses -----------------------------------------------------------------

enum class PanelType { xboard, v2board, xv2b };
QString toString(PanelType t);
PanelType parsePanelType(const QString& text);
bool isXboardFlavour(PanelType t);
QString ensureScheme(const QString& url);
QString panelHostKey(const QString& url);
bool panelListContains(const QStringList& list, const QString& url);
bool panelListAccepts(const QStringList& list, const QString& url);
QString choosePanelAddress(const QString& selected, const QStringList& list,
                           const QStringList& candidates);
QString proxyTypesSummary(const QString& text);
QString trimOneTrailingSlash(const QString& text);
QString contentLanguageTag(const QString& locale);

// A SOCKS/HTTP proxy URL split into its parts (user name and password may be none).
struct ProxyUrlSpec {
  QString host;
  QString port;
  std::optional<QString> username;
  std::optional<QString> password;
};
ProxyUrlSpec parseProxyUrlSpec(const QString& text);

// ---- configuration of one SDK initialisation --------------------------------------------------

struct HttpConfig {
  std::optional<QString> userAgent;
  bool enableCertificatePinning = false;
  std::optional<QString> certificatePath;
  bool ignoreCertificateHostname = false;
  std::optional<QString> proxyUrl;
  QString fallbackProxyUrl;
  int connectTimeoutSeconds = 10;
  int receiveTimeoutSeconds = 30;
  int sendTimeoutSeconds = 30;
  std::function<QCoro::Task<bool>()> fallbackProbe;  // none: usable
  QString toString() const;
};

}  // namespace vusk::board
