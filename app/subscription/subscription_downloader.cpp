/*
 * Fetches a subscription over HTTP and moves on to another route when one fails: direct, through a
 * SOCKS5 proxy, direct again after a cut connection, and last through the local core's port.
 * httpDownloadTask makes a single request, runWithDownloadDeadline fits it into the time left for
 * the whole download, and downloadWithFallbackRoutes picks the next route from the kind of
 * DownloadError thrown. The coroutines share one DownloadWork, which counts them and carries the
 * closing token. close() cancels through that token without waiting; settled() is the wait for the
 * count to reach zero.
 */
#include "subscription/subscription_downloader.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>
#include <utility>
#include <vector>

#include "foundation/gate.h"
#include "foundation/logger.h"
#include "foundation/redaction.h"
#include "foundation/started_task.h"
#include "net/network_errors.h"
#include "state/app_holders.h"
#include "subscription/subscription_settings.h"

namespace vusk {

namespace {

const TaggedLogger& log() {
  static const TaggedLogger l = TaggedLogger::forFile(__FILE__);
  return l;
}

// The kind chosen here steers the callers: runDownloadTaskWithRetries considers another try for
// the http and socket kinds alone, so a failed TLS handshake ends that loop at its first attempt.
DownloadError replyError(QNetworkReply::NetworkError code, const QString& text) {
  switch (code) {
    case QNetworkReply::SslHandshakeFailedError:
      return DownloadError::tls(text);
    case QNetworkReply::RemoteHostClosedError:
      return DownloadError::socket(text, QStringLiteral("Connection reset by peer"));
    case QNetworkReply::OperationCanceledError:
      return DownloadError::socket(text, QStringLiteral("Software caused connection abort"));
    default:
      return isConnectionFailure(code) ? DownloadError::socket(text) : DownloadError::http(text);
  }
}

// Stateless makes a sequence cut off at the end of the input count as an error instead of being
// kept for a next call. The decoding happens on the conversion to QString, so hasError() has to be
// read after it. The text is returned even when *ok is false, so callers must look at the flag
// first.
QString strictUtf8(const QByteArray& bytes, bool* ok) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString s = utf8(bytes);
  *ok = !utf8.hasError();
  return s;
}

void abortIfRunning(QNetworkReply* reply) {
  if (!reply->isFinished()) reply->abort();
}

// The HTTP client's error texts may quote the request URL, which carries the subscription
// token: every form of it is replaced by its redacted form before the text goes anywhere.
QString scrubUrl(QString text, const QUrl& target) {
  const QString redacted = redactUrl(target.toString());
  // The forms with the query go before the one without it. That one is a prefix of the others, so
  // replacing it first would leave "?token=..." standing behind a redacted address.
  for (const QString& form :
       {target.toString(QUrl::FullyEncoded), target.toString(), target.toDisplayString(),
        target.toString(QUrl::RemoveQuery | QUrl::FullyEncoded)}) {
    if (!form.isEmpty()) text.replace(form, redacted);
  }
  // Covers a text that quotes the query apart from its URL.
  const QString query = target.query(QUrl::FullyEncoded);
  if (!query.isEmpty()) text.replace(query, QStringLiteral("***"));
  return text;
}

// The reply of one request and what happened to it.
struct RequestState {
  // Null until the request is sent, so a cancel during the proxy lookup can only set `aborted`.
  // The reply belongs to its network manager and goes with it.
  QNetworkReply* reply = nullptr;
  bool aborted = false;  // closed through the cancel token
  bool tooLarge = false;
  QByteArray body;
};

// Opens the gate from the next turn of the event loop: a slot of the reply must not resume the
// request's coroutine, which ends by releasing the reply while the reply is still emitting.
void openLater(QObject* ctx, const std::shared_ptr<Gate>& gate) {
  // The call is bound to ctx: when ctx is destroyed before the next turn, it is dropped and the
  // gate stays shut.
  QMetaObject::invokeMethod(
      ctx, [gate] { gate->open(); }, Qt::QueuedConnection);
}

}  // namespace

// Held by shared_ptr in the downloader and in each running coroutine, so a coroutine that resumes
// after the downloader is gone can still check `closing` and count itself down.
struct DownloadWork {
  int running = 0;
  // Cancelled by close(): every request in flight listens to it.
  DownloadCancelTokenPtr closing = newCancelToken();
  // The settled() waits, opened from the event loop once nothing runs.
  std::vector<std::shared_ptr<Gate>> idle;
};

namespace {

// Counts one of the downloader's coroutines while it runs (a local declared first, so it goes
// last). The waits for the end are opened from the next turn of the event loop, after the
// coroutine that ended last has handed its outcome on.
// After each wait of the downloader's own steps: once it is closed (or gone) nothing of it is
// touched any more and the download ends as cancelled.
void stopIfClosed(const DownloadWork& work) {
  if (work.closing->cancelled()) throw DownloadError::cancelled();
}

// Nested steps count separately: a direct-first download waiting on a single request holds several
// counts at once, and the number reaches zero when the outermost coroutine ends.
class Running {
 public:
  explicit Running(std::shared_ptr<DownloadWork> work) : work_(std::move(work)) {
    ++work_->running;
  }
  ~Running() {
    if (--work_->running > 0 || work_->idle.empty()) return;
    // The waiters are moved out before the timer is set, so a settled() call that arrives in
    // between gets a list of its own and no gate is opened on behalf of a later wait.
    QTimer::singleShot(0, [gates = std::exchange(work_->idle, {})] {
      for (const auto& g : gates) g->open();
    });
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

 private:
  std::shared_ptr<DownloadWork> work_;
};

QString proxyLabel(const QString& proxyUrl) {
  return QStringLiteral("代理(") + redactUrl(proxyUrl) + u')';
}

}  // namespace

namespace {
// Takes both arguments by value so that the coroutine frame owns them while the caller goes on.
// When idle() throws, the gate is not opened and the caller's time limit ends its wait.
QCoro::Task<int> idleThenOpen(std::function<QCoro::Task<void>()> idle, std::shared_ptr<Gate> gate) {
  QCoro::Task<void> wait = idle();
  co_await std::move(wait);
  gate->open();
  co_return 0;
}
}  // namespace

// Turns the proxy host into an address literal. Brackets around an IPv6 host are removed first, so
// "[::1]" becomes "::1" and is returned without a lookup; "[]" becomes empty and is refused.
QCoro::Task<QString> resolveDownloadProxyHost(QString host, Clock& clock, Millis limit) {
  QString h = host.trimmed();
  if (h.startsWith(u'[') && h.endsWith(u']')) h = h.mid(1, h.size() - 2);
  if (h.isEmpty()) throw DownloadError::socket(QStringLiteral("内置代理地址格式不对"));
  QHostAddress literal;
  if (literal.setAddress(h)) co_return literal.toString();
  auto gate = std::make_shared<Gate>();
  auto info = std::make_shared<std::optional<QHostInfo>>();
  // Lives in this frame on purpose: when the wait times out and the coroutine ends, destroying ctx
  // drops a lookup result that comes later.
  QObject ctx;
  QHostInfo::lookupHost(h, &ctx, [gate, info](const QHostInfo& i) {
    *info = i;
    // Opened from the loop's next turn, not inside the lookup's own delivery to `ctx`, which
    // goes with the frame the gate resumes.
    openLater(QCoreApplication::instance(), gate);
  });
  const bool timedOut = co_await waitGate(gate, clock, limit);
  // The words "timed out" matter beyond the message: runDownloadTaskWithRetries looks for them in
  // a socket error and does not repeat such a failure.
  if (timedOut || !*info)
    throw DownloadError::socket(QStringLiteral("内置代理地址解析失败: ") +
                                QStringLiteral("timed out"));
  if ((*info)->error() != QHostInfo::NoError)
    throw DownloadError::socket(QStringLiteral("内置代理地址解析失败: ") + (*info)->errorString());
  if ((*info)->addresses().isEmpty())
    throw DownloadError::socket(QStringLiteral("内置代理地址解析为空"));
  co_return (*info)->addresses().first().toString();
}

// An override takes the place of the configured port even when it is unusable: with an override of
// 0 and a configured 7890 the result is nullopt, not 7890. A provider that throws counts as no
// port, which makes the download skip the local route.
std::optional<int> localCoreMixedPortFrom(state::Container& container) {
  try {
    if (!container.read(holders::runTimeProvider)) return std::nullopt;
    std::int64_t port = 0;
    if (auto effective = mixedPortOverride())
      port = *effective;
    else
      port = container.read(holders::patchClashConfigProvider).mixedPort;
    if (port > 0 && port <= 65535) return int(port);
  } catch (...) {
  }
  return std::nullopt;
}

// A config that cannot be read is treated like one without a user agent, so the download goes on.
QString subscriptionUserAgentFrom(state::Container& container, const QString& appVersion) {
  std::optional<QString> ua;
  try {
    const auto& config = container.read(holders::patchClashConfigProvider);
    if (config.globalUa) ua = QString::fromStdString(*config.globalUa);
  } catch (...) {
  }
  return subscriptionUserAgent(ua, appVersion);
}

// The clock and the backoff are borrowed and must outlive the downloader. The callbacks in env may
// be empty; the accessors below test for that and fall back to a neutral answer.
SubscriptionDownloader::SubscriptionDownloader(Clock& clock, DownloadBackoff& backoff,
                                               DownloadEnvironment env)
    : clock_(&clock),
      backoff_(&backoff),
      env_(std::move(env)),
      work_(std::make_shared<DownloadWork>()) {}

SubscriptionDownloader::~SubscriptionDownloader() { close(); }

// The closing token is not renewed, so a closed downloader stays closed: httpDownloadTask checks
// it on entry and ends as cancelled.
void SubscriptionDownloader::close() { work_->closing->cancel(); }

QCoro::Task<void> SubscriptionDownloader::settled() {
  // The local copy keeps the counters alive when the downloader is destroyed during the wait.
  const std::shared_ptr<DownloadWork> work = work_;
  // Checked again after each wake, because the gate opens a turn after the count reached zero and
  // a new download may have started by then.
  while (work->running > 0) {
    auto gate = std::make_shared<Gate>();
    work->idle.push_back(gate);
    co_await Gate::wait(gate);
  }
}

bool SubscriptionDownloader::isDataPathRebuilding() const {
  return env_.isDataPathRebuilding && env_.isDataPathRebuilding();
}

// Without the callback the epoch stays 0, so comparing two readings never hints at a rebuild.
std::uint64_t SubscriptionDownloader::currentEpoch() const {
  return env_.dataPathEpoch ? env_.dataPathEpoch() : 0;
}

std::optional<int> SubscriptionDownloader::localCoreMixedPort() const {
  if (!env_.localCoreMixedPort) return std::nullopt;
  try {
    auto p = env_.localCoreMixedPort();
    if (p && *p > 0) return p;
  } catch (...) {
  }
  return std::nullopt;
}

// True means that a wait took place, not that the path is stable now: the wait also ends when
// kStableWaitLimit runs out. Returns false at once when nothing is being rebuilt.
QCoro::Task<bool> SubscriptionDownloader::waitForDataPathStable() {
  const Running running(work_);
  if (!isDataPathRebuilding()) co_return false;
  auto gate = std::make_shared<Gate>();
  if (env_.dataPathIdle) {
    // Opens our gate when the idle signal comes; the limit below ends the wait otherwise.
    auto idle = startTask<int>(idleThenOpen(env_.dataPathIdle, gate));
  }
  co_await waitGate(gate, *clock_, kStableWaitLimit);
  co_return true;
}

QCoro::Task<DownloadResponse> SubscriptionDownloader::httpDownloadTask(
    QString url, DownloadCancelTokenPtr token, std::optional<QString> proxyUrl, bool viaProxy,
    Millis timeout, std::optional<int> localProxyPort, AnswerRule rule) {
  const Running running(work_);
  const std::shared_ptr<DownloadWork> work = work_;
  if (!token) token = newCancelToken();
  if (token->cancelled() || work->closing->cancelled()) throw DownloadError::cancelled();

  // Released from the event loop: the reply may still be inside a signal when the task ends.
  std::unique_ptr<QNetworkAccessManager, void (*)(QNetworkAccessManager*)> namHolder(
      new QNetworkAccessManager, [](QNetworkAccessManager* n) { n->deleteLater(); });
  QNetworkAccessManager& nam = *namHolder;
  if (localProxyPort)
    nam.setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"),
                               quint16(*localProxyPort)));
  else
    nam.setProxy(QNetworkProxy::NoProxy);
  auto state = std::make_shared<RequestState>();
  // abort() emits finished(), which opens the gate of the wait in progress, so a cancel ends that
  // wait without its time limit having to run out.
  const auto listener = token->addCancelListener([state] {
    state->aborted = true;
    if (state->reply) abortIfRunning(state->reply);
  });
  // Declared after the manager and so destroyed before it: the listener is gone by the time the
  // reply can be deleted, and a later cancel cannot reach a dead reply.
  struct Unregister {
    DownloadCancelTokenPtr token;
    DownloadCancelToken::ListenerId id;
    ~Unregister() { token->removeCancelListener(id); }
  } unregister{token, listener};
  // A close of the downloader cancels this request like its own token.
  const auto closeListener = work->closing->addCancelListener([token] { token->cancel(); });
  struct Unlisten {
    std::shared_ptr<DownloadWork> work;
    DownloadCancelToken::ListenerId id;
    ~Unlisten() { work->closing->removeCancelListener(id); }
  } unlisten{work, closeListener};

  // The name lookup has its own limit and takes nothing from `timeout`, whose count starts once
  // the request is sent.
  if (viaProxy) {
    const ParsedDownloadProxy proxy = parseDownloadProxy(proxyUrl.value_or(QString()));
    const QString proxyHost = proxy.host;
    const QString address =
        co_await resolveDownloadProxyHost(proxyHost, *clock_, kProxyResolveLimit);
    bool ok = false;
    const int port = proxy.port.toInt(&ok, 10);
    // Checked before the cast to quint16, which would wrap silently: 70000 would turn into port
    // 4464.
    if (!ok || port <= 0 || port > 65535)
      throw DownloadError::format(QStringLiteral("代理端口格式错误: ") + proxy.port);
    QNetworkProxy socks(QNetworkProxy::Socks5Proxy, address, quint16(port));
    if (proxy.username) socks.setUser(*proxy.username);
    if (proxy.password) socks.setPassword(*proxy.password);
    nam.setProxy(socks);
  }
  // A cancel during the lookup found no reply to abort, so this check is what keeps the request
  // from being sent.
  if (token->cancelled()) throw DownloadError::cancelled();

  const QUrl target(withMetaFlag(url), QUrl::StrictMode);
  // Text without a scheme, such as "example.com/sub", parses as a bare path with an empty host and
  // is refused here.
  if (!target.isValid() || target.host().isEmpty())
    throw DownloadError::format(QStringLiteral("订阅地址格式错误"));
  QNetworkRequest request(target);
  request.setRawHeader("user-agent",
                       printableSubscriptionUserAgent(UserAgentScenario::subscription).toLatin1());
  if (token->cancelled()) throw DownloadError::cancelled();

  QNetworkReply* reply = nam.get(request);
  state->reply = reply;
  QObject ctx;
  const qint64 cap = subscriptionSettings().maxBodyBytes;

  // Response head.
  {
    auto gate = std::make_shared<Gate>();
    QObject* c = &ctx;
    // Two signals can end this wait: metaDataChanged once a status is known, and finished for a
    // connection that fails before any status arrives.
    QObject::connect(reply, &QNetworkReply::finished, &ctx, [c, gate] { openLater(c, gate); });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &ctx, [c, gate, reply] {
      if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) openLater(c, gate);
    });
    const bool timedOut = co_await waitGate(gate, *clock_, timeout);
    QObject::disconnect(reply, nullptr, &ctx, nullptr);
    // Tested before the timeout, so a cancelled request is reported as cancelled even if the limit
    // ran out as well.
    if (state->aborted || token->cancelled()) throw DownloadError::cancelled();
    if (timedOut) {
      abortIfRunning(reply);
      throw DownloadError::timeout(QStringLiteral("下载超时"), timeout);
    }
  }
  const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!statusAttr.isValid())
    throw replyError(reply->error(), scrubUrl(reply->errorString(), target));
  const int status = statusAttr.toInt();
  // Outside the pool rule a 403 is returned as a response, not thrown. downloadWithFallbackRoutes
  // therefore takes a direct 403 as the server's answer and tries no other route;
  // downloadDirectFirst then turns it into an error.
  const bool accepted = rule == AnswerRule::pool ? (status >= 200 && status <= 399)
                                                 : (status == 200 || status == 403);
  if (!accepted) {
    // The reply is released with its client; the body of a refused answer is not read.
    throw DownloadError::httpStatus(status);
  }
  if (token->cancelled()) throw DownloadError::cancelled();

  // Body, with the read limit and the size cap.
  const Millis readLimit = bodyReadTimeout(timeout);
  {
    auto gate = std::make_shared<Gate>();
    QObject* c = &ctx;
    auto take = [state, reply, cap, gate, c] {
      if (state->aborted || state->tooLarge) return;
      const QByteArray chunk = reply->readAll();
      // The size is tested before appending, so the body never grows past the cap. With a cap of
      // 10 and 6 bytes held, a chunk of 4 is kept and a chunk of 5 ends the download.
      if (state->body.size() + chunk.size() > cap) {
        // Stop reading at once; the connection is closed after this slot returns.
        state->tooLarge = true;
        state->body.clear();
        QMetaObject::invokeMethod(
            reply, [reply] { abortIfRunning(reply); }, Qt::QueuedConnection);
        openLater(c, gate);
        return;
      }
      state->body += chunk;
    };
    QObject::connect(reply, &QNetworkReply::readyRead, &ctx, take);
    QObject::connect(reply, &QNetworkReply::finished, &ctx, [c, gate, take] {
      take();
      openLater(c, gate);
    });
    // Data, or even the end of the reply, may have come before the slots above were connected.
    // Those signals are not repeated, so what is there is taken now and the gate is opened by hand
    // for a finished reply.
    take();
    if (reply->isFinished()) gate->open();
    const bool timedOut = co_await waitGate(gate, *clock_, readLimit);
    QObject::disconnect(reply, nullptr, &ctx, nullptr);
    if (state->aborted || token->cancelled()) throw DownloadError::cancelled();
    if (state->tooLarge)
      throw DownloadError::tooLarge(QStringLiteral("订阅内容超过大小上限 (") +
                                    QString::number(cap) + QStringLiteral(" bytes)"));
    if (timedOut) {
      abortIfRunning(reply);
      throw DownloadError::timeout(rule == AnswerRule::pool ? QStringLiteral("读取超时")
                                                            : QStringLiteral("读取订阅内容超时"),
                                   readLimit);
    }
    // Codes below ContentAccessDenied are connection and proxy failures. From that value on they
    // describe the server's answer, which the status check has judged already; a 403 accepted
    // there would otherwise fail here.
    if (reply->error() != QNetworkReply::NoError &&
        reply->error() < QNetworkReply::ContentAccessDenied)
      throw replyError(reply->error(), scrubUrl(reply->errorString(), target));
  }

  bool ok = false;
  // Decoded in one piece at the end, because a character of several bytes may be split between two
  // chunks.
  const QString text = strictUtf8(state->body, &ok);
  if (!ok) throw DownloadError::format(QStringLiteral("订阅内容不是有效的 UTF-8 文本"));

  DownloadResponse out;
  out.text = text;
  out.bytes = state->body;
  out.status = status;
  const QByteArray disposition = reply->rawHeader("content-disposition");
  if (!disposition.isEmpty())
    out.fileName = contentDispositionFileName(QString::fromUtf8(disposition));
  if (auto info = subscriptionUserinfoHeader(reply->rawHeaderPairs()))
    out.subscriptionInfo = parseSubscriptionUserinfo(*info);
  co_return out;
}

// Runs one attempt within the time left for the whole download; with less than 1 ms left it throws
// without starting. After a timeout the attempt is cancelled but not awaited, so the coroutine
// made by `task` must own all it uses.
QCoro::Task<DownloadResponse> SubscriptionDownloader::runWithDownloadDeadline(
    const DownloadDeadline& deadline, AttemptTask task, bool lastRoute,
    DownloadCancelTokenPtr parent) {
  const Running running(work_);
  const Millis remaining = remainingDownloadTime(deadline, lastRoute);
  const Millis total = deadline.total();
  if (remaining < Millis(1)) throw DownloadError::timeout(QStringLiteral("下载总时间用完"), total);
  // Each attempt gets its own token, linked one way: a cancel of the parent reaches the attempt,
  // while a timeout here leaves the parent usable for the next try.
  auto token = newCancelToken();
  DownloadCancelToken::ListenerId parentId = 0;
  if (parent) parentId = parent->addCancelListener([token] { token->cancel(); });
  // Covers a parent cancelled before the listener was added; testing before adding it would leave
  // a gap.
  if (parent && parent->cancelled()) token->cancel();
  auto outcome = startTask<DownloadResponse>(task(token));
  const bool ended = co_await waitWithin<DownloadResponse>(outcome, *clock_, remaining);
  const bool timedOut = !ended;
  if (parent) parent->removeCancelListener(parentId);
  if (timedOut) {
    cancelDownloadTask(token);
    throw DownloadError::timeout(QStringLiteral("下载总时间用完"), total);
  }
  if (outcome->error) std::rethrow_exception(outcome->error);
  co_return std::move(*outcome->value);
}

QCoro::Task<DownloadResponse> SubscriptionDownloader::runDownloadTaskWithRetries(
    QString url, const DownloadDeadline& deadline, DownloadCancelTokenPtr token, QString proxyUrl) {
  const Running running(work_);
  const std::shared_ptr<DownloadWork> work = work_;
  const QString label = proxyLabel(proxyUrl);
  log().info(QStringLiteral("[任务0] 开始下载: ") + label);
  for (int i = 1;; ++i) {
    // The error is carried out of the handler because co_await is not allowed inside a catch
    // block, and the pause before the next try needs it.
    std::optional<DownloadError> failure;
    std::exception_ptr other;
    try {
      auto self = this;
      AttemptTask attempt = [self, url, proxyUrl](DownloadCancelTokenPtr t) {
        return self->httpDownloadTask(url, t, proxyUrl, true, kDefaultTimeout);
      };
      DownloadResponse r =
          co_await runWithDownloadDeadline(deadline, std::move(attempt), false, token);
      log().info(QStringLiteral("[任务0] 下载成功: ") + label + QStringLiteral("，大小: ") +
                 QString::number(r.bytes.size()) + QStringLiteral(" bytes"));
      co_return r;
    } catch (const DownloadError& e) {
      failure = e;
    } catch (...) {
      other = std::current_exception();
    }
    if (other) std::rethrow_exception(other);
    const DownloadError& e = *failure;
    if ((token && token->cancelled()) || work->closing->cancelled()) {
      log().info(QStringLiteral("[任务0] 已取消: ") + label);
      throw e;
    }
    // An http error is repeated unless isHttpClientError claims it, a socket error unless its text
    // says "timed out". The other kinds end the loop at once.
    bool retryKind = false;
    if (e.kind() == DownloadErrorKind::http)
      retryKind = !isHttpClientError(e);
    else if (e.kind() == DownloadErrorKind::socket)
      retryKind = !e.text().toLower().contains(QLatin1String("timed out"));
    const bool retry =
        retryKind && remainingDownloadTime(deadline) > Millis(0) && i != kProxyAttempts;
    if (!retry) {
      log().warn(QStringLiteral("[任务0] 下载失败(第") + QString::number(i) +
                 QStringLiteral("次，不再重试): ") + label + QStringLiteral(" - ") + e.text());
      throw e;
    }
    log().warn(QStringLiteral("[任务0] 下载失败(第") + QString::number(i) + u'/' +
               QString::number(kProxyAttempts) + QStringLiteral("次，2s后重试): ") + label +
               QStringLiteral(" - ") + e.text());
    // The pause does not watch the token. A cancel during it shows up in the next attempt, which
    // starts with a cancelled token and ends immediately.
    co_await clock_->sleep(kRetryPause);
    stopIfClosed(*work);
  }
}

// `failure` is the error of the earlier routes and is what the caller sees whenever this route is
// unavailable, fails or is not accepted; the error of the port route itself is only logged by
// type.
QCoro::Task<DownloadResponse> SubscriptionDownloader::downloadViaLocalCorePort(
    std::function<QCoro::Task<DownloadResponse>(int)> attempt, DownloadError failure,
    std::optional<int> port, std::function<bool(const DownloadResponse&)> accept) {
  const Running running(work_);
  if (!port || !isRetryableDownloadError(failure)) throw failure;
  log().info(QStringLiteral("🛟 改走本机内核代理口再试 (") + failure.typeName() +
             u')');
  std::optional<DownloadResponse> r;
  try {
    r = co_await attempt(*port);
  } catch (const std::exception& e) {
    log().info(QStringLiteral("本机内核代理口也失败: ") + downloadErrorTypeName(e));
  }
  if (!r || (accept && !accept(*r))) throw failure;
  co_return std::move(*r);
}

// Tries direct up to two more times after a cut connection. `epoch` is the reading from the start
// of the download: if it was 4 and is now 5, the path changed meanwhile, and the retry waits for a
// rebuild still going on, or starts at once when that is over. Any failure other than another cut
// ends the loop.
QCoro::Task<DownloadResponse> SubscriptionDownloader::retryDirectAfterRebuild(
    QString url, DownloadError cut, std::uint64_t epoch, const DownloadDeadline& deadline) {
  const Running running(work_);
  const std::shared_ptr<DownloadWork> work = work_;
  DownloadError last = cut;
  for (int j = 1; j <= 2; ++j) {
    if (work->closing->cancelled()) throw DownloadError::cancelled();
    if (epoch == currentEpoch() && !isDataPathRebuilding()) {
      log().info(QStringLiteral("🔁 直连被中断 (") + last.typeName() +
                 QStringLiteral(")，2s 后重试 ") + QString::number(j) + QStringLiteral("/2"));
      co_await clock_->sleep(kRetryPause);
    } else {
      log().info(QStringLiteral("🔁 直连被中断 (") + last.typeName() +
                 QStringLiteral(")：下载期间内核/隧道在重建，等稳定后重试 ") + QString::number(j) +
                 QStringLiteral("/2"));
      co_await waitForDataPathStable();
    }
    stopIfClosed(*work);
    std::optional<DownloadError> failure;
    try {
      auto self = this;
      AttemptTask attempt = [self, url](DownloadCancelTokenPtr t) {
        return self->httpDownloadTask(url, t, std::nullopt, false, kDirectTimeout);
      };
      DownloadResponse r = co_await runWithDownloadDeadline(deadline, std::move(attempt));
      log().info(QStringLiteral("✅ 重试直连成功"));
      co_return r;
    } catch (const DownloadError& e) {
      failure = e;
    }
    if (!isConnectionCutError(*failure)) throw *failure;
    last = *failure;
  }
  throw last;
}

// Tries the proxy first when the host is marked as failing directly, then direct, the proxy,
// direct again after a cut, and the local port. `x` carries the error to report if the last route
// brings nothing. A host without a key neither reads nor changes the backoff.
QCoro::Task<DownloadResponse> SubscriptionDownloader::downloadWithFallbackRoutes(
    QString url, std::optional<QString> proxyUrl, std::uint64_t epoch, bool directTried,
    Millis total) {
  const Running running(work_);
  const std::shared_ptr<DownloadWork> work = work_;
  const std::optional<int> startPort = localCoreMixedPort();
  // Time is held back for the last route only if a local port is known at the start; otherwise the
  // earlier routes may use the whole budget.
  const DownloadDeadline deadline(*clock_, total, startPort ? kLastRouteReserve : Millis(0));
  const bool hasProxy = proxyUrl && !proxyUrl->isEmpty();
  const std::optional<QString> key = downloadHostKey(url);
  auto self = this;
  bool proxyFailed = false;

  if (hasProxy && key && backoff_->isDownloadBackedOff(*key)) {
    std::optional<DownloadError> failure;
    try {
      AttemptTask attempt = [self, url, proxyUrl](DownloadCancelTokenPtr t) {
        return self->httpDownloadTask(url, t, proxyUrl, true, kDefaultTimeout);
      };
      DownloadResponse r = co_await runWithDownloadDeadline(deadline, std::move(attempt));
      log().info(QStringLiteral("✅ 直连记为不通,直接经内置代理下载成功"));
      co_return r;
    } catch (const DownloadError& e) {
      failure = e;
    }
    stopIfClosed(*work);
    if (!isRetryableDownloadError(*failure)) throw *failure;
    // The mark made the proxy go first, and now the proxy failed as well. Removing it lets the
    // next download begin with direct again, while proxyFailed keeps this one from trying the
    // proxy twice.
    backoff_->clearDownloadBackoff(*key);
    log().info(QStringLiteral("🛡 内置代理这次没通 (") + failure->typeName() +
               QStringLiteral(")，回头试直连"));
    proxyFailed = true;
  }

  if (!directTried) log().info(QStringLiteral("🌐 [direct-first] 直连尝试 (10s)..."));
  std::optional<DownloadError> direct;
  if (directTried) {
    // The code below reads `direct` without a test, so a skipped direct attempt needs an error
    // too.
    direct = DownloadError::socket(QStringLiteral("直连已在第一轮试过"));
  } else {
    try {
      AttemptTask attempt = [self, url](DownloadCancelTokenPtr t) {
        return self->httpDownloadTask(url, t, std::nullopt, false, kDirectTimeout);
      };
      DownloadResponse r = co_await runWithDownloadDeadline(deadline, std::move(attempt));
      stopIfClosed(*work);
      if (key) backoff_->clearDownloadBackoff(*key);
      log().info(QStringLiteral("✅ 直连成功"));
      co_return r;
    } catch (const DownloadError& e) {
      direct = e;
    }
  }

  // Needed although the try block has the same check: there the exception lands in the block's own
  // handler and becomes `direct`.
  stopIfClosed(*work);
  const DownloadError d = *direct;
  const bool rebuildSuspected = epoch != currentEpoch() || isDataPathRebuilding();
  std::optional<DownloadError> x;
  // When the connection was cut while the data path was changing, the cut says little about the
  // direct route, so the proxy is passed over and the retry below waits for the path to settle.
  if (hasProxy && !proxyFailed && isRetryableDownloadError(d) &&
      !(rebuildSuspected && isConnectionCutError(d))) {
    log().info(QStringLiteral("🛡 直连失败 (") + d.typeName() +
               QStringLiteral(")，切代理兜底重试: ") + redactUrl(*proxyUrl));
    std::optional<DownloadError> p;
    try {
      DownloadCancelTokenPtr proxyToken = newCancelToken();
      const QString proxy = *proxyUrl;
      DownloadResponse r = co_await runDownloadTaskWithRetries(url, deadline, proxyToken, proxy);
      stopIfClosed(*work);
      // Recorded only once the proxy has delivered where direct did not. A host that fails on both
      // routes gets no mark.
      if (key) backoff_->recordDownloadFailure(*key);
      co_return r;
    } catch (const DownloadError& e) {
      p = e;
    }
    x = p;
  } else {
    x = d;
  }
  if (isConnectionCutError(d)) {
    try {
      DownloadResponse r = co_await retryDirectAfterRebuild(url, d, epoch, deadline);
      co_return r;
    } catch (const DownloadError& e) {
      x = e;
    }
  }

  stopIfClosed(*work);
  // Last route: the running core's mixed port, allowed to use the reserve.
  const std::optional<int> port = localCoreMixedPort();
  // Every argument is a named local: GCC 12 mishandles temporaries in an awaited call.
  const DownloadDeadline* deadlinePtr = &deadline;
  // The pointer refers to a local of this frame. That holds because the call is awaited below,
  // before the frame ends.
  std::function<QCoro::Task<DownloadResponse>(int)> viaPort = [self, url, deadlinePtr](int p) {
    AttemptTask attempt = [self, url, p](DownloadCancelTokenPtr t) {
      return self->httpDownloadTask(url, t, std::nullopt, false, kLocalPortTimeout, p);
    };
    return self->runWithDownloadDeadline(*deadlinePtr, std::move(attempt), true);
  };
  std::function<bool(const DownloadResponse&)> accept = [](const DownloadResponse& resp) {
    // A 403 through the port is not taken, so the error of the earlier routes is reported instead.
    return resp.status == 200;
  };
  const DownloadError lastFailure = *x;
  DownloadResponse r =
      co_await downloadViaLocalCorePort(std::move(viaPort), lastFailure, port, std::move(accept));
  log().info(QStringLiteral("✅ 经本机内核代理下载成功"));
  co_return r;
}

QCoro::Task<DownloadResult> SubscriptionDownloader::downloadDirectFirst(
    QString url, std::optional<QString> proxyUrl, bool directTried) {
  const Running running(work_);
  // Read before the first request, so that a rebuild during any of the routes shows as a changed
  // epoch.
  const std::uint64_t epoch = currentEpoch();
  DownloadResponse r =
      co_await downloadWithFallbackRoutes(url, proxyUrl, epoch, directTried, kTotalBudget);
  if (r.status != 200) throw DownloadError::httpStatus(r.status);
  co_return DownloadResult{r.bytes, r.fileName, r.subscriptionInfo};
}

// One direct request with kCandidateTimeout, without fallback or retries. Success clears the
// host's backoff, but a failure records nothing.
QCoro::Task<DownloadResult> SubscriptionDownloader::downloadCandidate(QString url) {
  const Running running(work_);
  DownloadCancelTokenPtr token = newCancelToken();
  const std::optional<QString> noProxy;
  const std::shared_ptr<DownloadWork> work = work_;
  DownloadResponse r = co_await httpDownloadTask(url, token, noProxy, false, kCandidateTimeout);
  // Has to come before backoff_ is used, as the downloader may have been closed or destroyed
  // during the request.
  stopIfClosed(*work);
  if (r.status != 200) throw DownloadError::httpStatus(r.status);
  if (auto key = downloadHostKey(url)) backoff_->clearDownloadBackoff(*key);
  co_return DownloadResult{r.bytes, r.fileName, r.subscriptionInfo};
}

}  // namespace vusk
