/*
 * Sends panel requests and, when one fails, tries other ways to get an answer. The primary chain
 * runs route choice, sign-in data and the direct client; after a failure it tries a resend once
 * the data path is rebuilt, then the fallback client, then another base address. One request
 * object travels through all of this, and marks in its extras show which steps are used up, which
 * is what ends the recursion. Requests share the backoff, the pre-check, the candidate lookup and
 * the last switch. The service can be detached during any wait, so the code checks for it
 * afterwards.
 */
#include "panel/http_service.h"

#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>

#include "foundation/logger.h"
#include "foundation/redaction.h"
#include "foundation/user_messages.h"
#include "net/download_backoff.h"
#include "panel/app_http.h"
#include "panel/built_in_proxy.h"
#include "panel/certificate_audit.h"
#include "panel/clock_skew.h"

namespace vusk::board {
namespace {

const Msg kLoginFirst{"loginFirst", "Please log in first"};

const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("http_service"));
  return l;
}

// One set of hooks serves all HttpService objects in the process. Until they are installed the
// functions are empty, and the steps that need them are skipped.
DataPathHooks& dataPathHooks() {
  static DataPathHooks h;
  return h;
}
std::function<QString()>& localeHook() {
  static std::function<QString()> h;
  return h;
}

const QString kHtmlFromFallback = QStringLiteral("兜底通道回的是网页,不是面板的答复");

// True only for a failed handshake whose cause text names a certificate problem. The match is
// case-sensitive, unlike the one in isNetworkUnreachableError.
bool isCertificateError(const HttpFailure& f) {
  if (f.causeKind != CauseKind::tlsHandshake || !f.cause) return false;
  for (const char* m : {"CERTIFICATE_VERIFY_FAILED", "unable to get local issuer certificate",
                        "self signed certificate", "certificate has expired", "hostname mismatch"})
    if (f.cause->contains(QString::fromLatin1(m))) return true;
  return false;
}

// True where no usable connection came about, so the panel cannot have acted on the request.
// Callers rely on this to resend even a POST, so a text added here must carry the same certainty.
bool isNetworkUnreachableError(const HttpFailure& f) {
  if (f.causeKind == CauseKind::tlsHandshake) return true;
  const QString text =
      (f.cause.value_or(QString()) + u' ' + f.message.value_or(QString())).toLower();
  for (const char* m : {"failed host lookup", "connection refused", "network is unreachable",
                        "no route to host", "no address associated with hostname"})
    if (text.contains(QString::fromLatin1(m))) return true;
  return false;
}

bool isDirectPathFailure(const HttpFailure& f) {
  switch (f.kind) {
    case HttpFailureKind::connectionError:
    case HttpFailureKind::connectionTimeout:
    case HttpFailureKind::sendTimeout:
    case HttpFailureKind::receiveTimeout:
    case HttpFailureKind::badCertificate:
      return true;
    default:
      return false;
  }
}

// Decides whether a second copy could do harm. A timeout while connecting or sending allows any
// method. After a lost connection or a receive timeout the panel may already have acted, so a POST
// is resent only if it is marked kReplaySafe.
bool canReplayAfterRebuild(const HttpFailure& f) {
  const PanelRequest& r = *f.request;
  // Outranks everything else, including an idempotent method.
  if (r.flag(extra::kNeverResend)) return false;
  const bool idempotentOrSafe = isIdempotentMethod(r.method) || r.flag(extra::kReplaySafe);
  switch (f.kind) {
    case HttpFailureKind::connectionTimeout:
    case HttpFailureKind::sendTimeout:
      return true;
    case HttpFailureKind::connectionError:
    case HttpFailureKind::receiveTimeout:
      return idempotentOrSafe;
    case HttpFailureKind::unknown:
      return (f.causeKind == CauseKind::socket || f.causeKind == CauseKind::client ||
              f.causeKind == CauseKind::httpProtocol) &&
             idempotentOrSafe;
    default:
      return false;
  }
}

// Only ever shortens: with the default cap a receive limit of 20 s becomes 12 s, a missing one
// becomes 12 s, and 5 s stays 5 s.
void capRetryTimeouts(PanelRequest& r, Millis receiveCap = Millis(12'000),
                      Millis connectCap = Millis(6'000)) {
  r.connectTimeout = std::min(r.connectTimeout.value_or(connectCap), connectCap);
  r.receiveTimeout = std::min(r.receiveTimeout.value_or(receiveCap), receiveCap);
}

// Removes all white space, so line endings and line lengths in the PEM text don't affect the
// comparison.
QString normalizedPem(const QString& pem) {
  static const QRegularExpression ws(QStringLiteral("\\s+"));
  return QString(pem).remove(ws);
}

}  // namespace

void installDataPathHooks(DataPathHooks hooks) { dataPathHooks() = std::move(hooks); }
void installLocaleHook(std::function<QString()> currentLocale) {
  localeHook() = std::move(currentLocale);
}

// The base address is stored without its trailing slash, the form that setBaseUrl compares
// against. auth_ is built from tokens_, so tokens_ has to be declared before it in the class:
// members are initialised in declaration order, not in the order of this list.
HttpService::HttpService(Params p)
    : clock_(p.clock ? *p.clock : systemClock()),
      baseUrl_(trimOneTrailingSlash(p.baseUrl)),
      apiPrefix_(p.apiPrefix),
      config_(std::move(p.config)),
      nextCandidate_(std::move(p.nextCandidate)),
      reportSuccess_(std::move(p.reportSuccess)),
      tokens_(std::move(p.tokens)),
      auth_(tokens_),
      xboard_(p.isXboardFlavour),
      backoff_(p.backoff) {
  baseHeaders_["accept"] = "application/json";
  baseHeaders_["user-agent"] = config_.userAgent.value_or(QStringLiteral("Vusk-SDK")).toUtf8();
}

HttpService::~HttpService() = default;

DownloadBackoff& HttpService::backoff() const { return backoff_ ? *backoff_ : downloadBackoff(); }

QCoro::Task<std::shared_ptr<HttpService>> HttpService::create(Params params) {
  // The shared pointer must exist before the steps below, because they use shared_from_this and
  // weak_from_this, which do not work inside the constructor.
  std::shared_ptr<HttpService> s(new HttpService(std::move(params)));
  if (s->config_.enableCertificatePinning) s->loadPinnedCertificate();
  if (!s->config_.fallbackProxyUrl.isEmpty()) {
    s->fallbackProxyUrl_ = s->config_.fallbackProxyUrl;
    // Started but not awaited: creation does not wait for the proxy to prove reachable, and
    // requests go direct until it has.
    s->startPrecheck(s->config_.fallbackProxyUrl);
  }
  log().debug(QStringLiteral("[BoardSDK] 🔨 创建 HttpClient..."));
  const PlatformClientOptions options = s->clientOptions(std::nullopt);
  s->primary_ = std::make_shared<PanelPlatformClient>(s->clock_, options);
  co_return s;
}

// Both clients check certificates the same way: a certificate the platform rejected passes only
// when pinning is on and it is the pinned one; every accepted handshake must still pass the pin.
PlatformClientOptions HttpService::clientOptions(std::optional<SocksSettings> socks) {
  // The service owns the clients that hold these callbacks, so a strong pointer in them would form
  // a cycle and keep both alive. Once the service is gone both checks answer false and the
  // connection is refused.
  std::weak_ptr<HttpService> weak = weak_from_this();
  PlatformClientOptions options;
  options.socks = std::move(socks);
  options.badCertificateCheck = [weak](const std::optional<QSslCertificate>& c, const QString& h,
                                       int port) {
    auto svc = weak.lock();
    const bool accepted = svc && svc->config_.enableCertificatePinning && c &&
                          svc->verifyPinnedCertificate(*c, h, port);
    // The pin vouched for a certificate the platform's roots do not: recorded once per reason.
    if (accepted) panelCertificateAudit().auditAcceptedCertificate(QStringLiteral("api"), *c);
    return accepted;
  };
  options.postHandshakeCheck = [weak](const std::optional<QSslCertificate>& c, const QString& h,
                                      int port) {
    auto svc = weak.lock();
    return svc && svc->validateCertificate(c, h, port);
  };
  return options;
}

// One pre-check at a time; the slot is emptied when the one it holds ends.
void HttpService::startPrecheck(const QString& url) {
  // The service and the address are passed as parameters and not captured. A coroutine keeps its
  // parameters in its frame, while the captures of this temporary lambda would be gone after the
  // first wait.
  pendingPrecheck_ =
      startTask<bool>([](std::shared_ptr<HttpService> svc, QString u) -> QCoro::Task<bool> {
        co_await svc->precheckFallbackProxy(u);
        co_return true;
      }(shared_from_this(), url));
  auto pending = pendingPrecheck_;
  std::weak_ptr<HttpService> weak = weak_from_this();
  whenDone<bool>(pending, [weak, pending] {
    // The slot may by now hold a later pre-check, started after a proxy change; only the task that
    // is still in it may empty it.
    if (auto svc = weak.lock(); svc && svc->pendingPrecheck_ == pending)
      svc->pendingPrecheck_.reset();
  });
}

QCoro::Task<void> HttpService::waitForPrecheck() {
  // The local copy keeps the task alive while waiting, since its end empties the member.
  if (auto p = pendingPrecheck_) co_await resultOf<bool>(p);
}

// ---- certificates -----------------------------------------------------------------------------

void HttpService::loadPinnedCertificate() {
  // Any failure to load sets pinnedFailed_, which makes verifyPinnedCertificate refuse every
  // connection. A missing file thus stops traffic and does not switch the pin off.
  log().info(QStringLiteral("[HttpService] 📋 开始加载证书..."));
  log().info(QStringLiteral("[HttpService]   - 证书固定: true"));
  log().info(QStringLiteral("[HttpService]   - 证书路径: ") +
             config_.certificatePath.value_or(QStringLiteral("null")));
  if (!config_.certificatePath || config_.certificatePath->isEmpty()) {
    pinnedFailed_ = true;
    pinnedCertificate_.reset();
    log().warn(QStringLiteral("[HttpService] ⚠️ 证书路径未配置"));
    return;
  }
  const QString path = *config_.certificatePath;
  log().info(QStringLiteral("[HttpService] 🔄 正在从 assets 加载证书: ") + path);
  // The resources built into the program come first, then the same path in the file system.
  QFile f(QStringLiteral(":/") + path);
  if (!f.exists()) f.setFileName(path);
  if (!f.open(QIODevice::ReadOnly)) {
    pinnedFailed_ = true;
    pinnedCertificate_.reset();
    log().error(QStringLiteral("[HttpService] ❌ 证书加载失败！"));
    log().error(QStringLiteral("[HttpService]   - 错误: ") + f.errorString());
    log().error(QStringLiteral("[HttpService]   - 所有 HTTPS 连接将被拒绝"));
    return;
  }
  pinnedCertificate_ = QString::fromUtf8(f.readAll());
  pinnedFailed_ = false;
  log().info(QStringLiteral("[HttpService] ✅ 证书加载成功！"));
  log().info(QStringLiteral("[HttpService]   - 证书内容长度: ") +
             QString::number(pinnedCertificate_->size()) + QStringLiteral(" 字符"));
  log().info(QStringLiteral("[HttpService]   - 证书前100字符: ") + pinnedCertificate_->left(100));
}

// Compares the whole certificate and not just its key, so a renewed certificate fails until the
// pinned file is replaced as well. The file has to hold exactly one PEM block and no other text,
// because the offered side is a single certificate too.
bool HttpService::verifyPinnedCertificate(const QSslCertificate& cert, const QString& host,
                                          int port) const {
  log().info(QStringLiteral("[HttpService] 🔐 开始验证证书: ") + host + u':' +
             QString::number(port));
  QString refusal;
  // Two separate refusals: the load was tried and failed, or no load has taken place. Both end in
  // false, and only the logged reason differs.
  if (pinnedFailed_) {
    log().error(QStringLiteral("[HttpService] ❌ 证书加载失败，拒绝连接"));
    refusal = QStringLiteral(
        "Certificate pinning is enabled but certificate failed to load. Refusing connection for "
        "security reasons.");
  } else if (!pinnedCertificate_) {
    log().error(QStringLiteral("[HttpService] ❌ 证书固定已启用但未加载期望证书"));
    refusal = QStringLiteral(
        "Certificate pinning is enabled but no expected certificate is available. Refusing "
        "connection for security reasons.");
  } else {
    log().info(QStringLiteral("[HttpService] 📜 服务器证书信息:"));
    log().info(QStringLiteral("[HttpService]   - 主体: ") + cert.subjectDisplayName());
    log().info(QStringLiteral("[HttpService]   - 签发者: ") + cert.issuerDisplayName());
    log().info(QStringLiteral("[HttpService]   - 有效期: ") +
               cert.effectiveDate().toString(Qt::ISODate) + QStringLiteral(" ~ ") +
               cert.expiryDate().toString(Qt::ISODate));
    const QString offeredPem = QString::fromLatin1(cert.toPem());
    log().info(QStringLiteral("[HttpService] 🔍 比较证书指纹..."));
    log().info(QStringLiteral("[HttpService]   - 期望证书长度: ") +
               QString::number(pinnedCertificate_->size()) + QStringLiteral(" 字符"));
    log().info(QStringLiteral("[HttpService]   - 服务器证书长度: ") +
               QString::number(offeredPem.size()) + QStringLiteral(" 字符"));
    const QString expected = normalizedPem(*pinnedCertificate_);
    const QString offered = normalizedPem(offeredPem);
    log().info(QStringLiteral("[HttpService]   - 标准化后期望证书长度: ") +
               QString::number(expected.size()));
    log().info(QStringLiteral("[HttpService]   - 标准化后服务器证书长度: ") +
               QString::number(offered.size()));
    if (expected == offered) {
      log().info(QStringLiteral("[HttpService] ✅ 证书验证成功！"));
      return true;
    }
    log().error(QStringLiteral("[HttpService] ❌ 证书不匹配！"));
    log().error(QStringLiteral("[HttpService]   - 期望证书前100字符: ") + expected.left(100));
    log().error(QStringLiteral("[HttpService]   - 服务器证书前100字符: ") + offered.left(100));
    refusal = QStringLiteral("Certificate verification failed for ") + host + u':' +
              QString::number(port) +
              QStringLiteral(". The certificate does not match the expected certificate.");
  }
  log().error(QStringLiteral("[HttpService] ⛔ 证书验证异常: ") + refusal);
  return false;
}

bool HttpService::validateCertificate(const std::optional<QSslCertificate>& cert,
                                      const QString& host, int port) const {
  // Without pinning this extra check has nothing to add; a certificate the platform rejected is
  // already refused by badCertificateCheck.
  if (!config_.enableCertificatePinning) return true;
  if (!cert) return false;
  return verifyPinnedCertificate(*cert, host, port);
}

// ---- requests ---------------------------------------------------------------------------------

PanelRequestPtr HttpService::newRequest(const QString& method, const QString& path,
                                        Json extras) const {
  auto r = std::make_shared<PanelRequest>();
  r->method = method;
  r->baseUrl = baseUrl_;
  r->path = apiPrefix_ + path;
  // Later steps look up and insert marks by name, so extras has to be an object; null or any other
  // type is replaced by an empty one.
  r->extras = extras.is_object() ? std::move(extras) : Json::object();
  return r;
}

PanelRequestPtr HttpService::newPostRequest(const QString& path, const Json& body, Json extras,
                                            std::optional<Millis> receiveTimeout) const {
  auto r = newRequest(QStringLiteral("POST"), path, std::move(extras));
  // The body is turned into bytes once, so each resend of this request carries the same content.
  r->body = QByteArray::fromStdString(body.dump());
  r->headers["content-type"] = "application/json; charset=utf-8";
  r->receiveTimeout = receiveTimeout;
  return r;
}

QCoro::Task<PanelResponse> HttpService::send(PanelRequestPtr request) {
  // Holds the service until the chain ends, even if its owner lets go of it during a wait.
  auto self = shared_from_this();
  co_return co_await primaryChain(std::move(request));
}

QCoro::Task<PanelResponse> HttpService::sendPanelPost(QString path, Json body, Json extras,
                                                      std::optional<Millis> receiveTimeout) {
  auto request = newPostRequest(path, body, std::move(extras), receiveTimeout);
  co_return co_await send(request);
}

namespace {
// The body as a JSON object; anything else is an ApiError.
Json decodePanelJson(const Json& body) {
  // Throws for arrays, numbers and plain text alike, so callers can use the result as an object
  // without asking.
  const Json decoded = decodeJsonBodyIfText(body);
  if (decoded.is_object()) return decoded;
  throw ApiError(QStringLiteral("响应格式错误"));
}
}  // namespace

QCoro::Task<Json> HttpService::getJson(QString path, Json extras) {
  auto request = newRequest(QStringLiteral("GET"), path, std::move(extras));
  co_return co_await timedJson(request);
}

QCoro::Task<Json> HttpService::postJson(QString path, Json body, Json extras,
                                        std::optional<Millis> receiveTimeout) {
  auto request = newPostRequest(path, body, std::move(extras), receiveTimeout);
  co_return co_await timedJson(request);
}

QCoro::Task<Json> HttpService::timedJson(PanelRequestPtr request) {
  auto self = shared_from_this();
  // Detached, the clock may be gone: the request ends in primaryChain without a timing line.
  const qint64 started = detached_ ? 0 : clock_.monotonic().count();
  // The error is kept and rethrown at the end, so failed requests get a timing line too.
  std::exception_ptr error;
  QString statusText;
  Json result;
  try {
    const PanelResponse r = co_await primaryChain(request);
    // An answer that arrives after detaching is dropped and reported as cancelled. Thrown inside
    // the try, it takes the same conversion as other failures.
    if (detached_) throw HttpFailure(HttpFailureKind::cancel, request, QStringLiteral("closed"));
    statusText = QStringLiteral("HTTP ") + QString::number(r.status);
    result = decodePanelJson(r.body);
    // Stands inside the try so that a failure found in the body of a successful answer is
    // converted and timed like one from the network.
    throwIfPanelFailure(result);
  } catch (const HttpFailure& f) {
    statusText = f.response ? QStringLiteral("HTTP ") + QString::number(f.response->status)
                            : toString(f.kind);
    error = toSdkError(std::current_exception());
  } catch (...) {
    error = toSdkError(std::current_exception());
  }
  // The error is set here: if the service was detached, either the chain threw or the check right
  // after it did, and nothing waits between that check and this line. The clock must not be read
  // any more.
  if (detached_) std::rethrow_exception(error);
  const QString line =
      requestTimingLine(request->method, request->path, clock_.monotonic().count() - started,
                        statusText, request.get());
  if (!line.isEmpty()) log().info(line);
  if (error) std::rethrow_exception(error);
  co_return result;
}

QCoro::Task<PanelResponse> HttpService::requestServerList() {
  auto r = newRequest(QStringLiteral("GET"), QStringLiteral("/user/server/fetch"),
                      Json{{extra::kSkipAuthError, true}});
  // Makes fallbackOnResponse leave the body alone, so the caller receives it without decoding or
  // unwrapping.
  r->keepTextBody = true;
  co_return co_await send(r);
}

QCoro::Task<PanelResponse> HttpService::sendOn(PanelPlatformClient& client,
                                               PanelRequestPtr request) {
  // Only fills gaps, so a header set on the request wins over the base one. As the request is
  // reused for resends, headers added once stay on it.
  for (const auto& [name, value] : baseHeaders_)
    if (!request->headers.count(name)) request->headers[name] = value;
  // The service may replace its fallback client while this request is under way; the extra
  // reference lets the request finish on the old one.
  auto keep = client.shared_from_this();
  co_return co_await keep->send(request, request->connectTimeout.value_or(kConnectTimeout),
                                request->receiveTimeout.value_or(kReceiveTimeout),
                                request->keepTextBody);
}

void HttpService::throwIfDetached(const PanelRequestPtr& request) const {
  // Reported as cancelled so that handlers for HttpFailure catch it; the chains then see detached_
  // and rethrow instead of trying another route.
  if (detached_)
    throw HttpFailure(HttpFailureKind::cancel, request, QStringLiteral("client closed"),
                      CauseKind::client, QStringLiteral("client closed"));
}

QString HttpService::stickyKeyOf(const PanelRequest& request) const {
  return downloadHostKey(requestUrlOf(request)).value_or(QString());
}

// The start time is stamped once, in onRequestRoute, so the budget covers all attempts together. A
// request without a stamp has no limit.
bool HttpService::failoverBudgetSpent(const PanelRequest& request) const {
  auto it = request.extras.find(extra::kStartedMs);
  if (it == request.extras.end() || !it->is_number_integer()) return false;
  return clock_.monotonic().count() - it->get<qint64>() > kFailoverBudget.count();
}

// ---- the primary chain ------------------------------------------------------------------------

// Signed out, the account's requests stay here: the panel would only refuse them, and each
// refusal would pass through the sign-out handling again.
void HttpService::requireSignedInFor(const PanelRequest& request) {
  // Has to run after auth_.onRequest, which gets its chance to add the authorization header first.
  // Both chains call it before their try block, so a refusal here does not start their retry
  // steps.
  if (!isAccountPath(request.path) || !request.header("authorization").isEmpty()) return;
  log().debug(QStringLiteral("[HttpService] 未登录,不发送: ") + request.method + u' ' +
              pathForLog(request.path));
  throw UnauthorizedError(kLoginFirst.text());
}

QCoro::Task<PanelResponse> HttpService::primaryChain(PanelRequestPtr request) {
  auto self = shared_from_this();
  // Data-path step: remember the epoch the request started in.
  if (dataPathHooks().currentEpoch && !request->extras.contains(extra::kTransitionEpoch)) {
    // Stamped only if absent; a resend after a rebuild sets the newer epoch itself.
    if (const auto epoch = dataPathHooks().currentEpoch())
      request->extras[extra::kTransitionEpoch] = *epoch;
  }
  throwIfDetached(request);
  // The route step may have sent the request through the proxy already. That path did its own
  // sign-in step, so its answer is returned as it is.
  const std::optional<PanelResponse> routed = co_await onRequestRoute(request);
  if (routed) co_return *routed;
  co_await auth_.onRequest(request);
  throwIfDetached(request);
  requireSignedInFor(*request);

  // The failure is copied out of the handler because C++ does not allow co_await inside a catch
  // block, and each recovery step below waits.
  std::optional<HttpFailure> failure;
  try {
    PanelResponse response = co_await sendOn(*primary_, request);
    throwIfDetached(request);
    co_return onResponseStickyOff(request, std::move(response));
  } catch (const HttpFailure& f) {
    failure = f;
  }
  if (detached_) throw *failure;
  // Each step returns an answer, returns nothing to let the next one try, or throws to end the
  // request. They go from the narrowest change to the widest: the same route again, another route
  // to the same address, then another address, which also moves all later requests.
  const std::optional<PanelResponse> replayed = co_await replayAfterDataPathRebuild(*failure);
  if (replayed) co_return *replayed;
  // The failure goes in by reference: if this step has no answer it puts a described version in
  // its place, which the later steps and the final throw then use.
  const std::optional<PanelResponse> fellBack = co_await onErrorTlsOrNetworkFallback(*failure);
  if (fellBack) co_return *fellBack;
  co_await auth_.onError(*failure);
  const std::optional<PanelResponse> movedOn = co_await onErrorFailover(*failure);
  if (movedOn) co_return *movedOn;
  throw *failure;
}

// The shorter chain for requests already marked for the fallback client. It has no route step, no
// replay and no second fallback, so it cannot loop between the two clients; only a move to another
// address can follow.
QCoro::Task<PanelResponse> HttpService::fallbackChain(PanelRequestPtr request) {
  auto self = shared_from_this();
  throwIfDetached(request);
  co_await auth_.onRequest(request);
  throwIfDetached(request);
  requireSignedInFor(*request);
  std::optional<HttpFailure> failure;
  try {
    // The local pointer and the one in sendOn keep this client usable if the proxy is changed in
    // the meantime.
    auto client = fallbackClient();
    PanelResponse response = co_await sendOn(*client, request);
    throwIfDetached(request);
    // Goes past onResponseStickyOff on purpose of effect: an answer through the fallback says
    // nothing about the direct path, so the host's backoff stays.
    co_return fallbackOnResponse(request, std::move(response));
  } catch (const HttpFailure& f) {
    failure = f;
  }
  if (detached_) throw *failure;
  co_await auth_.onError(*failure);
  const std::optional<PanelResponse> movedOn = co_await onErrorFailover(*failure);
  if (movedOn) co_return *movedOn;
  throw *failure;
}

PanelResponse HttpService::onResponseStickyOff(const PanelRequestPtr& request,
                                               PanelResponse response) {
  // A direct answer proves the path works again, so the host loses its preference for the proxy.
  // Requests carrying the fallback mark are left out.
  if (!request->flag(extra::kTlsFallback) && backoff().clearDownloadBackoff(stickyKeyOf(*request)))
    log().info(QStringLiteral("[BoardSDK] [METRIC:fallback_sticky_off] 直连恢复,回到直连优先"));
  observeServerDate(response.header(QStringLiteral("date")));
  return fallbackOnResponse(request, std::move(response));
}

PanelResponse HttpService::fallbackOnResponse(const PanelRequestPtr& request,
                                              PanelResponse response) {
  if (reportSuccess_) {
    // Reporting is a side matter: an exception from the callback must not turn a good answer into
    // a failure. The address comes from the request, since baseUrl_ may have moved on while it was
    // under way.
    try {
      reportSuccess_(request->baseUrl);
    } catch (...) {
    }
  }
  if (requestCategory(request->path) == QStringLiteral("auth"))
    log().info(QStringLiteral("[BoardSDK] ✅ ") + request->method + u' ' +
               pathForLog(request->path) + QStringLiteral(" → HTTP ") +
               QString::number(response.status));
  // Requests that want the raw text skip both steps; for all others the envelope can only be
  // unwrapped after the text is decoded.
  if (!request->keepTextBody)
    response.body = unwrapPanelEnvelope(decodeJsonBodyIfText(response.body));
  return response;
}

// ---- data-path replay -------------------------------------------------------------------------

QCoro::Task<std::optional<PanelResponse>> HttpService::replayAfterDataPathRebuild(
    HttpFailure& failure) {
  PanelRequestPtr request = failure.request;
  const DataPathHooks& hooks = dataPathHooks();
  // Needs both hooks and the epoch stamped at the start; without one of them the failure goes
  // straight to the next step.
  if (!request->extras.contains(extra::kTransitionEpoch) || !hooks.currentEpoch ||
      !hooks.waitStable)
    co_return std::nullopt;
  if (request->flag(extra::kTransitionRetried) || !canReplayAfterRebuild(failure))
    co_return std::nullopt;
  const bool stable = co_await hooks.waitStable();
  if (detached_) co_return std::nullopt;
  const std::optional<qint64> epoch = hooks.currentEpoch();
  const qint64 started = request->extras[extra::kTransitionEpoch].get<qint64>();
  // Gives up only if the path did not settle and the epoch is still the one from the start. For a
  // request begun in epoch 4, an unsettled path still at 4 ends here, while epoch 5 or a settled
  // path leads to a resend.
  if (!stable && epoch && *epoch == started) co_return std::nullopt;
  log().info(QStringLiteral("[HttpService] 数据通路重建打断了请求,稳定后原地重发一次: ") +
             pathForLog(request->path));
  // Must be set before the chain is entered again, or a second failure would replay once more and
  // so on without end.
  request->extras[extra::kTransitionRetried] = true;
  // primaryChain does not overwrite an existing stamp, so the resend has to be moved to the
  // present epoch here.
  if (epoch) request->extras[extra::kTransitionEpoch] = *epoch;
  // An answer ends the request; a client failure of the resend ends it too.
  co_return co_await primaryChain(request);
}

// ---- route step -------------------------------------------------------------------------------

QCoro::Task<bool> HttpService::fallbackProxyUsable() {
  // Without a probe the proxy counts as usable; a probe that throws counts as a no.
  if (!config_.fallbackProbe) co_return true;
  try {
    const bool ok = co_await config_.fallbackProbe();
    co_return ok;
  } catch (...) {
    co_return false;
  }
}

QCoro::Task<std::optional<PanelResponse>> HttpService::onRequestRoute(PanelRequestPtr request) {
  // First step of the primary chain. An empty result means "send it directly"; an answer means the
  // request already went through the proxy. An exception leaves primaryChain at once, because this
  // step runs outside its try block.
  const QString line = QStringLiteral("[BoardSDK] 📡 ") + request->method + u' ' +
                       maskIpForLog(requestUrlOf(*request)) +
                       QStringLiteral(" | proxy: false (DIRECT)");
  if (requestCategory(request->path) == QStringLiteral("auth"))
    log().info(line);
  else
    log().debug(line);
  if (localeHook()) {
    const QString tag = contentLanguageTag(localeHook()());
    if (!tag.isEmpty()) request->headers["content-language"] = tag.toUtf8();
  }
  // The chain is entered again for each resend, and a new stamp would start the failover budget
  // afresh each time.
  if (!request->extras.contains(extra::kStartedMs))
    request->extras[extra::kStartedMs] = qint64(clock_.monotonic().count());
  // fallbackSocks_ is filled only by a completed pre-check, so an unproven proxy is not used here.
  // The mark keeps a request that already had its turn on the fallback from going there first
  // again.
  if (request->flag(extra::kTlsFallback) || !fallbackSocks_) co_return std::nullopt;
  const QString key = stickyKeyOf(*request);
  if (!backoff().isDownloadBackedOff(key, request->method.toUpper() == QStringLiteral("GET")))
    co_return std::nullopt;
  const bool usable = co_await fallbackProxyUsable();
  throwIfDetached(request);
  if (!usable) co_return std::nullopt;

  // Set before sending, because a failover inside fallbackChain reads both: the reason "network"
  // sends the next address back to the direct client, "tls" would stay on the fallback.
  request->extras[extra::kTlsFallback] = true;
  request->extras[extra::kFallbackReason] = "network";
  std::optional<HttpFailure> failure;
  try {
    PanelResponse r = co_await fallbackChain(request);
    // A web page in place of JSON did not come from the panel, so it is handled as a connection
    // error and may still be followed by a direct attempt.
    if (!responseIsHtmlInsteadOfJson(r)) {
      observeServerDate(r.header(QStringLiteral("date")));
      co_return r;
    }
    failure = HttpFailure(HttpFailureKind::connectionError, request, kHtmlFromFallback);
  } catch (const HttpFailure& f) {
    failure = f;
  } catch (const std::exception& e) {
    failure = HttpFailure(HttpFailureKind::unknown, request, std::nullopt, CauseKind::other,
                          QString::fromUtf8(e.what()));
  }
  if (detached_) throw *failure;
  // A JSON error shows that the panel was reached and has decided; asking again directly could
  // only repeat the request.
  if (isPanelJsonErrorResponse(failure->response)) throw describeHttpError(*failure);
  // Going back to the direct path is a resend. A GET may do so after any failure, a POST only if
  // no connection came about: a connection timeout passes, a receive timeout does not.
  const bool backAllowed =
      !request->flag(extra::kNeverResend) &&
      (isIdempotentMethod(request->method) || failure->kind == HttpFailureKind::connectionTimeout ||
       (failure->kind == HttpFailureKind::connectionError && isNetworkUnreachableError(*failure)));
  // Cleared even if this request ends here, so that the next one for the host starts directly.
  backoff().clearDownloadBackoff(key);
  if (!backAllowed) throw describeHttpError(*failure);
  log().warn(QStringLiteral("[BoardSDK] [METRIC:fallback_sticky_off] 内置代理这次没通(") +
             toString(failure->kind) + QStringLiteral("),恢复直连优先"));
  if (failoverBudgetSpent(*request)) throw describeHttpError(*failure);
  // The proxy attempt has used up time, so the direct one gets shorter limits. The kTlsFallback
  // mark is not taken back here, and while it stands onErrorTlsOrNetworkFallback will not try the
  // proxy again for this request.
  capRetryTimeouts(*request);
  co_return std::nullopt;
}

std::shared_ptr<PanelPlatformClient> HttpService::fallbackClient() {
  // Built on first use and then shared. Without proxy settings it is a second direct client under
  // the same certificate checks. A proxy change drops it, so the next use builds one with the new
  // settings.
  if (fallbackClient_) return fallbackClient_;
  const PlatformClientOptions options = clientOptions(fallbackSocks_);
  fallbackClient_ = std::make_shared<PanelPlatformClient>(clock_, options);
  log().info(QStringLiteral("[BoardSDK] 兜底 HttpClient 已创建 (") +
             (fallbackSocks_ ? QStringLiteral("SOCKS5") : QStringLiteral("直连")) + u')');
  return fallbackClient_;
}

QCoro::Task<std::optional<PanelResponse>> HttpService::onErrorTlsOrNetworkFallback(
    HttpFailure& failure) {
  PanelRequestPtr request = failure.request;
  if (failure.response) {
    const QString date = failure.response->header(QStringLiteral("date"));
    if (!date.isEmpty()) observeServerDate(date);
  }
  const bool already = request->flag(extra::kTlsFallback);
  const bool idempotent = isIdempotentMethod(request->method);
  // After a receive timeout, or a connection lost in a way that does not prove the panel was
  // unreachable, the request may have been carried out, so only idempotent methods go on. A POST
  // with "connection refused" is resent; one with a receive timeout is not.
  bool mayResend = true;
  if (failure.kind == HttpFailureKind::receiveTimeout ||
      (failure.kind == HttpFailureKind::connectionError && !isNetworkUnreachableError(failure)))
    mayResend = idempotent;
  if (request->flag(extra::kNeverResend)) mayResend = false;
  if (!mayResend)
    log().warn(
        QStringLiteral("[BoardSDK] ") + request->method +
        QStringLiteral(" 遇 receiveTimeout(可能已送达服务端),不做 fallback 重放以防重复提交: ") +
        pathForLog(request->path));
  bool usable = true;
  // The probe costs a wait, so it is skipped if there is no proxy or the request has been on the
  // fallback already.
  if (fallbackSocks_ && !already) usable = co_await fallbackProxyUsable();
  if (detached_) co_return std::nullopt;
  // A certificate error can be retried on the fallback client even without a proxy, while other
  // direct failures need one. Both can be true at once; the reason is then recorded as "tls".
  const bool tls = !already && mayResend && usable && isCertificateError(failure);
  const bool network =
      !already && mayResend && usable && fallbackSocks_ && isDirectPathFailure(failure);
  if (!tls && !network) {
    failure = describeHttpError(failure);
    co_return std::nullopt;
  }
  log().warn(QStringLiteral("[BoardSDK] [METRIC:fallback_triggered] ") +
             (tls ? QStringLiteral("🔓 TLS 握手失败")
                  : QStringLiteral("🛡 直连失败 (") + toString(failure.kind) +
                        QStringLiteral(")，切兜底代理重试")) +
             QStringLiteral(", 改由兜底客户端发送: ") +
             failure.message.value_or(failure.cause.value_or(QString())));
  // Only a certificate error gets here without a proxy, since the network case requires one. An
  // address is known but has no passed pre-check and none is running, so a new one is started.
  if (!fallbackSocks_ && fallbackProxyUrl_ && !pendingPrecheck_) {
    log().info(
        QStringLiteral("[BoardSDK] [METRIC:fallback_prewarm_retry] 兜底代理 settings 为空, 触发 "
                       "lazy retry prewarm"));
    startPrecheck(*fallbackProxyUrl_);
  }
  if (pendingPrecheck_ && !fallbackSocks_) {
    auto pending = pendingPrecheck_;
    // The wait is bounded so that a slow pre-check cannot hold the request. If it brings no proxy,
    // the request still goes out on the fallback client.
    co_await waitWithin<bool>(pending, clock_, Millis(6000));
    if (detached_) co_return std::nullopt;
  }
  request->extras[extra::kTlsFallback] = true;
  request->extras[extra::kFallbackReason] = tls ? "tls" : "network";
  // A missing limit or one of 30 s becomes 20 s; 5 s stays.
  request->receiveTimeout =
      std::min(request->receiveTimeout.value_or(Millis(20'000)), Millis(20'000));

  std::optional<HttpFailure> second;
  QString otherText;
  try {
    PanelResponse r = co_await fallbackChain(request);
    if (detached_) co_return r;
    if (!responseIsHtmlInsteadOfJson(r)) {
      // The mark is tested again because a failover inside fallbackChain may have erased it. In
      // that case the answer came over the direct client at another address and does not show that
      // the proxy works.
      if (network && fallbackSocks_ && request->flag(extra::kTlsFallback)) {
        const Millis d = backoff().recordDownloadFailure(stickyKeyOf(*request));
        log().warn(QStringLiteral(
                       "[BoardSDK] [METRIC:fallback_sticky_on] 直连不通、内置代理可用,接下来 ") +
                   QString::number(d.count() / 60'000) + QStringLiteral(" 分钟优先走内置代理"));
      }
      co_return r;
    }
    second = HttpFailure(HttpFailureKind::connectionError, request, kHtmlFromFallback);
  } catch (const HttpFailure& f) {
    second = f;
  } catch (const std::exception& e) {
    otherText = QString::fromUtf8(e.what());
  }
  if (detached_) co_return std::nullopt;
  // The panel's own error came back through the proxy, so the route works although the request
  // failed: the preference is recorded all the same, and the throw keeps failover from asking
  // another address.
  if (second && isPanelJsonErrorResponse(second->response)) {
    if (network && fallbackSocks_) backoff().recordDownloadFailure(stickyKeyOf(*request));
    throw describeHttpError(*second);
  }
  log().error(QStringLiteral("[BoardSDK] 兜底客户端也失败了: ") +
              (second ? toString(second->kind) : otherText) +
              (second && second->cause ? QStringLiteral(" | 原因: ") + *second->cause : QString()));
  // With both routes down the first, direct failure is the one kept; its kind decides whether
  // primaryChain moves on to another address.
  failure = describeHttpError(failure);
  co_return std::nullopt;
}

// ---- failover ---------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> HttpService::lookupNextCandidate() {
  if (!nextCandidate_) co_return std::nullopt;
  // Requests that fail together share one lookup, so a burst of failures advances the candidate
  // once and not once per request.
  auto pending = pendingCandidate_;
  if (!pending) {
    pending = startTask<std::optional<QString>>(nextCandidate_());
    pendingCandidate_ = pending;
    std::weak_ptr<HttpService> weak = weak_from_this();
    whenDone<std::optional<QString>>(pending, [weak, pending] {
      // Compares before clearing, so a lookup started later is not removed from the slot by an
      // earlier one.
      if (auto svc = weak.lock(); svc && svc->pendingCandidate_ == pending)
        svc->pendingCandidate_.reset();
    });
  }
  co_return co_await resultOf<std::optional<QString>>(pending);
}

QCoro::Task<std::optional<PanelResponse>> HttpService::onErrorFailover(HttpFailure& failure) {
  PanelRequestPtr request = failure.request;
  const HttpFailureKind k = failure.kind;
  const std::optional<int> s =
      failure.response ? std::optional<int>(failure.response->status) : std::nullopt;
  // These move on whatever the method. A 429 belongs here only if its body has no panel message;
  // with one, it is taken as the panel's own reply and stays.
  const bool forced = k == HttpFailureKind::connectionTimeout ||
                      k == HttpFailureKind::sendTimeout || k == HttpFailureKind::badCertificate ||
                      (k == HttpFailureKind::badResponse && s == 429 &&
                       !bodyHasPanelMessage(failure.response->body));
  const bool serverSide = k == HttpFailureKind::receiveTimeout ||
                          k == HttpFailureKind::connectionError ||
                          (k == HttpFailureKind::badResponse && s && *s >= 500 && *s <= 599);
  const bool safe = request->flag(extra::kReplaySafe);
  // With a 502 a GET moves on but a POST does not, even if marked kReplaySafe. With a receive
  // timeout the marked POST moves too.
  bool go =
      forced || (isIdempotentMethod(request->method) && serverSide) ||
      (safe && (k == HttpFailureKind::receiveTimeout || k == HttpFailureKind::connectionError));
  if (request->flag(extra::kNeverResend)) go = false;
  if (!go) {
    log().debug(QStringLiteral("[HttpService] 故障转移不触发：type=") + toString(k) +
                QStringLiteral(" status=") + (s ? QString::number(*s) : QStringLiteral("null")) +
                QStringLiteral(" path=") + pathForLog(request->path));
    co_return std::nullopt;
  }
  // The count travels in the request through the recursive chains, so kMaxFailovers limits one
  // request and not the service.
  const int n = request->intExtra(extra::kFailoverCount);
  if (n >= kMaxFailovers) {
    log().warn(QStringLiteral("[HttpService] ⛔ 故障转移次数已达上限 (") + QString::number(n) +
               QStringLiteral(")，放弃重试"));
    co_return std::nullopt;
  }
  if (failoverBudgetSpent(*request)) {
    log().warn(QStringLiteral("[HttpService] ⛔ 这个请求已经折腾超过 45 秒,不再换域名"));
    co_return std::nullopt;
  }
  const QString current = trimOneTrailingSlash(request->baseUrl);
  QString target;
  const qint64 nowMs = clock_.monotonic().count();
  // Another request may have switched a moment ago; one that failed on the old address joins it
  // without a lookup. If the failing address is that target itself, reusing it would change
  // nothing, so a new candidate is fetched.
  if (lastSwitchAtMs_ && lastSwitchTarget_ &&
      nowMs - *lastSwitchAtMs_ < kSwitchReuseWindow.count() &&
      trimOneTrailingSlash(*lastSwitchTarget_) != current) {
    target = *lastSwitchTarget_;
    log().debug(QStringLiteral("[HttpService] 复用 2s 窗口内的切换目标: ") + target);
  } else {
    const std::optional<QString> found = co_await lookupNextCandidate();  // a failure ends it
    if (detached_) co_return std::nullopt;
    if (!found) {
      log().warn(QStringLiteral("[HttpService] ⛔ 无更多候选 URL，放弃重试"));
      co_return std::nullopt;
    }
    target = trimOneTrailingSlash(*found);
    lastSwitchTarget_ = target;
    // The clock is read again because the lookup may have taken a while, and the reuse window
    // should begin at the switch.
    lastSwitchAtMs_ = clock_.monotonic().count();
  }
  log().warn(QStringLiteral("[HttpService] 🔄 [") + toString(k) +
             (s ? u'/' + QString::number(*s) : QString()) + QStringLiteral("] 故障，切换到候选 #") +
             QString::number(n + 1) + QStringLiteral(": ") + maskIpForLog(target));
  // Two changes with different reach: baseUrl_ moves all later requests of the service, the next
  // line only this one.
  baseUrl_ = target;
  request->baseUrl = target;
  request->extras[extra::kFailoverCount] = n + 1;
  // A request sent to the fallback over a certificate error stays there for the new address. Any
  // other loses its marks, so it starts on the direct client and may use the proxy once more.
  const bool viaFallback = request->flag(extra::kTlsFallback) && fallbackClient_ &&
                           request->extras.value(extra::kFallbackReason, Json()) == Json("tls");
  if (!viaFallback) {
    request->extras.erase(extra::kTlsFallback);
    request->extras.erase(extra::kFallbackReason);
  }
  capRetryTimeouts(*request);
  std::optional<HttpFailure> second;
  try {
    if (viaFallback) {
      PanelResponse r = co_await fallbackChain(request);
      co_return r;
    }
    PanelResponse r = co_await primaryChain(request);
    co_return r;
  } catch (const HttpFailure& f) {
    second = f;
  } catch (...) {
  }
  // The failure at the new address replaces the old one. An exception of another type leads to an
  // empty result instead, and the calling chain then throws the failure it already had.
  if (second) throw *second;
  co_return std::nullopt;
}

// ---- base address and fallback proxy ----------------------------------------------------------

void HttpService::setBaseUrl(const QString& address) {
  const QString a = trimOneTrailingSlash(address);
  // An empty or unchanged address is ignored, which also keeps the memory of the last switch.
  if (a.isEmpty() || a == baseUrl_) return;
  baseUrl_ = a;
  // An address set from outside outdates the last switch; otherwise a failure within the reuse
  // window would send requests back to the earlier target.
  lastSwitchAtMs_.reset();
  lastSwitchTarget_.reset();
}

void HttpService::updateFallbackProxyInPlace(const std::optional<QString>& url) {
  // No address and an empty one mean the same, so going from one to the other does nothing.
  const QString wanted = url.value_or(QString());
  if (wanted == fallbackProxyUrl_.value_or(QString())) return;
  // A pre-check still running for the old address compares this number when it ends and drops its
  // result. Emptying the slot alone would not stop it.
  ++fallbackGeneration_;
  fallbackSocks_.reset();
  pendingPrecheck_.reset();
  if (auto old = std::exchange(fallbackClient_, nullptr)) {
    // Its requests in flight may finish first; the service's own close ends them too.
    std::erase_if(retiredFallbacks_, [](const auto& c) { return c.expired(); });
    // Only a weak reference is kept: running requests hold the client themselves, so an idle one
    // is freed at once and a busy one is closed after 30 s at the latest, provided the clock still
    // runs.
    retiredFallbacks_.push_back(old);
    clock_.schedule(Millis(30'000), [weak = std::weak_ptr(old)] {
      if (const auto c = weak.lock()) c->close();
    });
  }
  if (!url || url->isEmpty()) {
    fallbackProxyUrl_.reset();
    log().info(QStringLiteral("[BoardSDK] 🛡 兜底代理已撤掉(原地更新,未重建)"));
    return;
  }
  fallbackProxyUrl_ = *url;
  log().info(
      QStringLiteral("[BoardSDK] 🛡 兜底代理已更换(原地更新,未重建),重新预检"));
  startPrecheck(*url);
}

void HttpService::detach() {
  if (detached_) return;
  // Set before closing, so that requests ended by the close find the mark when they resume and
  // don't try another route.
  detached_ = true;
  if (tokens_) tokens_->detach();
  close(false);
}

void HttpService::close(bool deferred) {
  auto primary = primary_;
  auto fallback = fallbackClient_;
  // Captures the clients and not the service, so the deferred close still works after the service
  // is destroyed.
  auto closeAll = [primary, fallback, retired = retiredFallbacks_] {
    if (primary) primary->close();
    if (fallback) fallback->close();
    for (const auto& weak : retired)
      if (const auto c = weak.lock()) c->close();
  };
  if (deferred)
    clock_.schedule(Millis(30'000), closeAll);
  else
    closeAll();
}

QCoro::Task<void> HttpService::precheckFallbackProxy(QString url) {
  auto self = shared_from_this();
  // Taken before the first wait, to be compared with the present value at the end.
  const int generation = fallbackGeneration_;
  const ProxyUrlSpec spec = parseProxyUrlSpec(url);
  // Each early return leaves fallbackSocks_ as it is. After a proxy change that is empty, so the
  // requests carry on without a proxy.
  if (spec.host.isEmpty() || spec.port.isEmpty()) {
    log().warn(QStringLiteral("[BoardSDK] ⚠️ 兜底代理 URL 异常，禁用兜底: ") +
               maskSocksUrl(url));
    co_return;
  }
  bool ok = false;
  const int port = spec.port.toInt(&ok);
  if (!ok || port < 1 || port > 65535) {
    log().warn(QStringLiteral("[BoardSDK] ⚠️ 兜底代理端口异常 (") + spec.port +
               QStringLiteral(")，禁用兜底"));
    co_return;
  }
  QHostAddress address;
  // A literal address needs no lookup; a name is resolved once here, and the resulting address is
  // what the settings keep.
  if (!address.setAddress(spec.host)) {
    std::optional<QString> lookupError;
    QList<QHostAddress> found;
    try {
      found = co_await lookupHost(spec.host, clock_, Millis(3000));
    } catch (const std::exception& e) {
      lookupError = QString::fromUtf8(e.what());
    }
    if (detached_) co_return;
    if (lookupError) {
      log().warn(QStringLiteral("[BoardSDK] ⚠️ 兜底代理域名 ") + maskIpForLog(spec.host) +
                 QStringLiteral(" DNS 失败 (") + *lookupError + QStringLiteral(")，禁用兜底"));
      co_return;
    }
    if (found.isEmpty()) {
      log().warn(QStringLiteral("[BoardSDK] ⚠️ 兜底代理域名 ") + maskIpForLog(spec.host) +
                 QStringLiteral(" DNS 返空，禁用兜底"));
      co_return;
    }
    address = pickIpv4First(found);
    log().info(QStringLiteral("[BoardSDK] 🌐 兜底代理域名 ") + maskIpForLog(spec.host) +
               QStringLiteral(" → [ip]"));
  }
  const bool local = spec.host == QStringLiteral("127.0.0.1") ||
                     spec.host.toLower() == QStringLiteral("localhost");
  if (!local) {
    QTcpSocket socket;
    // The gate opens on whichever comes first: connected, failed or 2 s gone. The callbacks share
    // ownership of it, so one that fires late still finds it.
    auto gate = std::make_shared<Gate>();
    QObject::connect(&socket, &QTcpSocket::connected, [gate] { gate->open(); });
    QObject::connect(&socket, &QTcpSocket::errorOccurred, [gate] { gate->open(); });
    const Clock::TimerId timer = clock_.schedule(Millis(2000), [gate] { gate->open(); });
    socket.connectToHost(address, quint16(port));
    co_await Gate::wait(gate);
    // Must come before the timer is cancelled: after detaching, the clock may no longer exist.
    if (detached_) co_return;
    clock_.cancel(timer);
    // State and error text are read before abort changes the socket. The test covers only the TCP
    // connection; user name and password are not tried here.
    const bool connected = socket.state() == QAbstractSocket::ConnectedState;
    const QString err = connected ? QString() : socket.errorString();
    socket.abort();
    if (!connected) {
      log().warn(QStringLiteral("[BoardSDK] ⚠️ 兜底代理 socks5://") +
                 maskIpForLog(spec.host) + u':' + QString::number(port) +
                 QStringLiteral(" 连不上 (") + err + QStringLiteral(")，禁用兜底"));
      co_return;
    }
  }
  // The proxy was changed during the waits, so this result belongs to an address no longer wanted
  // and must not replace the newer one.
  if (fallbackGeneration_ != generation) {
    log().info(QStringLiteral("[BoardSDK] 🛡 兜底代理预检完成但 epoch 已变 (") +
               QString::number(generation) + QStringLiteral("→") +
               QString::number(fallbackGeneration_) +
               QStringLiteral("), 丢弃结果 (baseUrl 已切换)"));
    co_return;
  }
  // From here on the route step and the network fallback can use the proxy, since both look at
  // this field.
  fallbackSocks_ = SocksSettings{address, port, spec.username, spec.password};
  log().info(QStringLiteral("[BoardSDK] 🛡 兜底代理预检通过: socks5://") +
             maskIpForLog(spec.host) + u':' + QString::number(port) + QStringLiteral(" (auth=") +
             (spec.username ? QStringLiteral("true") : QStringLiteral("false")) +
             QStringLiteral(", localhost=") +
             (local ? QStringLiteral("true") : QStringLiteral("false")) + u')');
}

}  // namespace vusk::board
