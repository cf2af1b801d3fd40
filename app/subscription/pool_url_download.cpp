/*
 * Fetches a pool URL over a direct or a SOCKS5 route and accepts the body only when it holds
 * nodes. downloadPoolUrl picks the order of the routes and runs downloadPoolUrlOnce for each one;
 * that method reports each refusal by throwing, and the type of the exception decides whether the
 * other route is worth a try. The host's backoff mark, kept by the HTTP downloader, carries what
 * was learned from one call to the next. Both methods check after a wait that the object still
 * lives before they touch its members.
 */
#include "subscription/pool_url_download.h"

#include <QRegularExpression>

#include "foundation/logger.h"
#include "foundation/redaction.h"
#include "net/download_backoff.h"
#include "subscription/content_checks.h"
#include "subscription/download_error.h"
#include "subscription/profile_files.h"
#include "subscription/subscription_downloader.h"

namespace vusk {

namespace {

const TaggedLogger& log() {
  static const TaggedLogger l = TaggedLogger::forFile(__FILE__);
  return l;
}

}  // namespace

std::optional<std::map<QString, QString>> socksEndpointOf(const QString& proxyUrl) {
  static const QRegularExpression socks(QStringLiteral("^\\s*socks5h?://"),
                                        QRegularExpression::CaseInsensitiveOption);
  if (!socks.match(proxyUrl).hasMatch()) return std::nullopt;
  try {
    const ParsedDownloadProxy p = parseDownloadProxy(proxyUrl);
    bool ok = false;
    const int port = p.port.toInt(&ok, 10);
    // toInt gives 0 with ok false for text that is not a number. The number is written out again
    // below, so "01080" becomes "1080".
    if (!ok || port < 1 || port > 65535 || p.host.isEmpty()) return std::nullopt;
    std::map<QString, QString> out{{QStringLiteral("host"), p.host},
                                   {QStringLiteral("port"), QString::number(port)}};
    if (p.username) out[QStringLiteral("username")] = *p.username;
    if (p.password) out[QStringLiteral("password")] = *p.password;
    return out;
  } catch (...) {
    return std::nullopt;
  }
}

PoolUrlDownloader::PoolUrlDownloader(Clock& clock, SubscriptionDownloader& http,
                                     ProfileFileStore& files)
    : clock_(&clock), http_(&http), files_(&files) {}

QCoro::Task<PoolDownloadResult> PoolUrlDownloader::downloadPoolUrlOnce(
    QString url, DownloadCancelTokenPtr token, std::optional<QString> proxyUrl, Millis timeout) {
  const Millis start = clock_->monotonic();
  if (!token) token = newCancelToken();
  if (token->cancelled()) throw PoolDownloadCancelled();
  // Taken before the first wait, because the object may be destroyed while the coroutine is
  // suspended.
  const LifeWatch life = life_.watch();
  bool viaProxy = false;
  if (proxyUrl && !proxyUrl->isEmpty()) {
    const auto endpoint = socksEndpointOf(*proxyUrl);
    if (!endpoint) {
      log().warn(QStringLiteral("🛡 SOCKS5 URL 解析失败，回退直连: ") +
                 redactUrl(*proxyUrl));
    } else {
      viaProxy = true;
      log().info(QStringLiteral("🛡 走 SOCKS5 兜底: ") + endpoint->at(QStringLiteral("host")) +
                 u':' + endpoint->at(QStringLiteral("port")));
    }
  }
  // An unusable proxy URL leaves this empty, so the request goes direct instead of failing.
  const std::optional<QString> routeProxy = viaProxy ? proxyUrl : std::nullopt;
  std::optional<DownloadResponse> response;
  std::exception_ptr failure;
  try {
    DownloadResponse r = co_await http_->httpDownloadTask(url, token, routeProxy, viaProxy, timeout,
                                                          std::nullopt, AnswerRule::pool);
    response = std::move(r);
  } catch (...) {
    // Kept rather than rethrown at once, so that the two checks below come first: a cancelled
    // transfer ends as PoolDownloadCancelled, not as the network error the cancelling may have
    // caused.
    failure = std::current_exception();
  }
  if (token->cancelled()) throw PoolDownloadCancelled();
  if (!life) throw PoolDownloadCancelled();
  if (failure) std::rethrow_exception(failure);

  const QString content = decipherIfPanelPayload(response->text);
  if (hasProxiesSection(content)) {
    const bool nodes = co_await files_->configHasNodes(content);
    if (!life) throw PoolDownloadCancelled();
    if (!nodes) throw DownloadError::general(QStringLiteral("订阅返回的配置无有效节点(该地址)"));
  } else {
    // This branch throws whatever the body holds; the validator sees the body as received, not the
    // deciphered text, and supplies the message.
    throw DownloadError::general(validateSubscriptionBody(response->text));
  }
  PoolDownloadResult out;
  out.url = url;
  out.bytes = response->bytes;
  out.text = content;
  out.fileName = response->fileName;
  out.subscriptionInfo = response->subscriptionInfo;
  // The time includes the node check, not just the transfer.
  out.elapsedMs = (clock_->monotonic() - start).count();
  co_return out;
}

QCoro::Task<PoolDownloadResult> PoolUrlDownloader::downloadPoolUrl(
    QString url, DownloadCancelTokenPtr token, std::optional<QString> proxyUrl) {
  if (!token) token = newCancelToken();
  const bool hasProxy = proxyUrl && !proxyUrl->isEmpty();
  const std::optional<QString> key = downloadHostKey(url);
  DownloadBackoff& backoff = http_->backoff();
  const bool proxyFirst = hasProxy && key && backoff.isDownloadBackedOff(*key);
  // Keeps the proxy to one attempt per call: when it went first and failed, a direct failure
  // afterwards is final.
  bool proxyTried = false;
  const LifeWatch life = life_.watch();
  if (proxyFirst) {
    std::exception_ptr failure;
    try {
      PoolDownloadResult r = co_await downloadPoolUrlOnce(url, token, proxyUrl, kProxyTimeout);
      co_return r;
    } catch (...) {
      // co_await is not allowed inside a handler, so the exception is stored and examined after
      // it.
      failure = std::current_exception();
    }
    if (!life) throw PoolDownloadCancelled();
    bool fallBack = false;
    QString typeName;
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      // A cancelled token rules out the second route whatever the error was. Exceptions not
      // derived from std::exception leave fallBack false and are rethrown.
      fallBack = !token->cancelled() && worthFallbackRoute(e);
      typeName = downloadErrorTypeName(e);
    } catch (...) {
    }
    if (!fallBack) std::rethrow_exception(failure);
    // The mark sent this call to the proxy first, and the proxy has now failed too. It is not set
    // again here if the direct route fails as well.
    backoff.clearDownloadBackoff(*key);
    log().info(QStringLiteral("🛡 内置代理这次没通 (") + typeName +
               QStringLiteral(")，回头试直连: ") + redactUrl(url));
    proxyTried = true;
  }

  std::exception_ptr directFailure;
  try {
    const std::optional<QString> direct;
    PoolDownloadResult r = co_await downloadPoolUrlOnce(url, token, direct, kDirectTimeout);
    if (!life) throw PoolDownloadCancelled();
    if (key) backoff.clearDownloadBackoff(*key);
    co_return r;
  } catch (...) {
    directFailure = std::current_exception();
  }
  if (!life) throw PoolDownloadCancelled();
  bool fallBack = false;
  QString typeName;
  try {
    std::rethrow_exception(directFailure);
  } catch (const std::exception& e) {
    fallBack = !token->cancelled() && hasProxy && !proxyTried && worthFallbackRoute(e);
    typeName = downloadErrorTypeName(e);
  } catch (...) {
  }
  if (!fallBack) std::rethrow_exception(directFailure);
  log().info(QStringLiteral("🛡 直连失败 (") + typeName +
             QStringLiteral(")，切兜底代理重试: ") + redactUrl(url));
  PoolDownloadResult r = co_await downloadPoolUrlOnce(url, token, proxyUrl, kProxyTimeout);
  if (!life) throw PoolDownloadCancelled();
  // Recorded only once the proxy has delivered an accepted body, which shows that the URL works
  // and the direct route was at fault. If the proxy fails too, its exception leaves before this
  // line.
  if (key) backoff.recordDownloadFailure(*key);
  co_return r;
}

}  // namespace vusk
