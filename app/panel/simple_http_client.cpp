/*
 * Reads a URL's body as text with one GET and gives nothing on failure. The combined fetch starts
 * a direct read and gives it three seconds alone. If that read failed or is still running, it
 * obtains and resolves the proxy address and races a second read through it; the first text wins.
 * When no usable proxy turns up, the direct read's result stands. Waits run on the injected clock,
 * and after a suspension the client's life is checked before its members are used again.
 */
#include "panel/simple_http_client.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslError>
#include <QStringDecoder>
#include <QUrl>

#include "foundation/logger.h"
#include "foundation/redaction.h"
#include "foundation/started_task.h"
#include "panel/built_in_proxy.h"
#include "panel/certificate_audit.h"
#include "panel/panel_errors.h"

namespace vusk::board {
namespace {

// The bad-certificate callback of a source's request: the certificate the server presented (or
// the first one an error names) goes to the audit, which refuses it unless it says otherwise.
void auditBadCertificate(QNetworkReply* reply, const QList<QSslError>& errors) {
  QSslCertificate presented = reply->sslConfiguration().peerCertificate();
  for (const QSslError& e : errors)
    if (presented.isNull() && !e.certificate().isNull()) presented = e.certificate();
  // port(443) supplies the HTTPS default when the URL names no port. The verdict has to be reached
  // inside this slot: Qt honours ignoreSslErrors() only while sslErrors is being delivered, and
  // otherwise ends the request with an error.
  const QUrl address = reply->url();
  if (panelCertificateAudit().acceptOssCertificate(presented, address.host(), address.port(443)))
    reply->ignoreSslErrors();
}

// Source reads log under the remote-configuration manager's tag.
const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("remote_config_manager"));
  return l;
}

struct ReplyWait {
  std::shared_ptr<Gate> gate = std::make_shared<Gate>();
  bool timedOut = false;
};

// Waits for `signal`-like progress of the reply or the limit; true when the limit ran out.
QCoro::Task<bool> waitReply(QNetworkReply* reply, Clock& clock, Millis limit, bool headersOnly) {
  // The callbacks share ownership of the gate and the flag, so a timer that could not be cancelled
  // may still fire after this coroutine has ended and write to valid memory.
  auto gate = std::make_shared<Gate>();
  auto timedOut = std::make_shared<bool>(false);
  // Context of the connections: when it goes out of scope they are cut, so a later wait on the
  // same reply starts with fresh ones.
  QObject ctx;
  QObject::connect(reply, &QNetworkReply::finished, &ctx, [gate] { gate->open(); });
  if (headersOnly)
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &ctx, [gate] { gate->open(); });
  const Clock::TimerId id = clock.schedule(limit, [gate, timedOut] {
    *timedOut = true;
    gate->open();
  });
  // The reply may have finished, or have its status, before the connections were made, and those
  // signals would not come again. Without this check the wait would then last until the limit.
  if (reply->isFinished() ||
      (headersOnly && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()))
    gate->open();
  // Watched before suspending, because the clock may be gone when the gate opens; the timer is
  // then left alone.
  const LifeWatch clockLife = clock.life();
  co_await Gate::wait(gate);
  if (clockLife) clock.cancel(id);
  // A reply that finished just as the limit ran out counts as arrived, not as timed out.
  co_return *timedOut && !reply->isFinished();
}

// Stateless makes a sequence cut off at the end an error instead of keeping it for a next call:
// the bytes 61 E2 82 give ok = false. The decoder works when its result is converted to QString,
// so hasError() means something only after that line.
QString strictUtf8(const QByteArray& bytes, bool* ok) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString s = utf8(bytes);
  *ok = !utf8.hasError();
  return s;
}

}  // namespace

SimpleHttpClient::SimpleHttpClient(Clock& clock, ProxyUrlProvider proxyUrl)
    : clock_(clock), proxyUrl_(std::move(proxyUrl)) {}

QCoro::Task<std::optional<QString>> SimpleHttpClient::simpleHttpGet(
    QString url, Millis timeout, std::optional<SocksSettings> socks, FailureMarker marker) {
  log().info(QStringLiteral("[SimpleHttpClient] 请求: ") + redactUrl(url));
  // A fresh client per request, never the system or environment proxy.
  auto nam = std::make_unique<QNetworkAccessManager>();
  if (socks) {
    QNetworkProxy proxy(QNetworkProxy::Socks5Proxy, socks->address.toString(),
                        static_cast<quint16>(socks->port));
    if (socks->username) proxy.setUser(*socks->username);
    if (socks->password) proxy.setPassword(*socks->password);
    nam->setProxy(proxy);
  } else {
    nam->setProxy(QNetworkProxy::NoProxy);
  }
  QNetworkRequest request{QUrl(url)};
  request.setRawHeader("cache-control", "no-cache");
  // Redirects are followed, but not from https down to http; such a redirect ends the request with
  // an error.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  // The reply is a child of the manager, so it goes when this coroutine's frame releases `nam`; no
  // path here deletes it by hand.
  QNetworkReply* reply = nam->get(request);
  const LifeWatch life = life_.watch();
  // A certificate the platform's roots do not verify is audited and refused: the request then
  // fails as for any other certificate error.
  QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                   [reply](const QList<QSslError>& errors) { auditBadCertificate(reply, errors); });
  // Common exit for failures. It sets the marker, which lets fetchTextDirectOrViaProxy tell a
  // broken request from a server that answered with a status other than 200, where the marker
  // stays false.
  auto fail = [&](bool timedOutNow, const QString& detail) -> std::optional<QString> {
    if (marker) *marker = true;
    if (timedOutNow) {
      log().warn(QStringLiteral("[SimpleHttpClient] 请求超时 (") +
                 QString::number(timeout.count() / 1000) + QStringLiteral("s): ") + redactUrl(url) +
                 QStringLiteral(" - ") + detail);
    } else {
      log().error(QStringLiteral("[SimpleHttpClient] 请求失败: ") + redactUrl(url),
                  LoggedError(detail));
    }
    reply->abort();
    return std::nullopt;
  };

  // Head within the limit, then the body within the limit.
  if (co_await waitReply(reply, clock_, timeout, true))
    co_return fail(true, QStringLiteral("no response within the time limit"));
  if (!life) co_return fail(false, QStringLiteral("cancelled"));
  const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // The first wait can end without a status. If the reply has finished, it failed before any
  // answer and its error text is reported; if it is still running, it gets one more wait of the
  // full limit.
  if (!statusAttr.isValid()) {
    if (!reply->isFinished() && co_await waitReply(reply, clock_, timeout, true))
      co_return fail(true, QStringLiteral("no response within the time limit"));
    if (!life) co_return fail(false, QStringLiteral("cancelled"));
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
      co_return fail(false, reply->errorString());
  }
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  log().info(QStringLiteral("[SimpleHttpClient] 响应: ") + QString::number(status));
  if (status == 200) {
    // The body has a limit of its own, counted from here. With a 6 s timeout, a head after 5 s and
    // a body 5 s later still succeed, 10 s after the start.
    if (co_await waitReply(reply, clock_, timeout, false))
      co_return fail(true, QStringLiteral("the body did not arrive within the time limit"));
    // A status of 200 does not prove a whole body: the connection can break while it is being
    // read, and the partial text must not be returned.
    if (reply->error() != QNetworkReply::NoError) co_return fail(false, reply->errorString());
    bool ok = false;
    const QString text = strictUtf8(reply->readAll(), &ok);
    if (!ok) co_return fail(false, QStringLiteral("FormatException: the body is not valid UTF-8"));
    log().info(QStringLiteral("[SimpleHttpClient] 成功，数据长度: ") +
               QString::number(text.size()));
    co_return text;
  }
  log().warn(QStringLiteral("[SimpleHttpClient] 非200状态码: ") + QString::number(status));
  // The body of a refused answer is read for the log only, and the result is none either way. Code
  // and Message are logged if they have at most 120 characters; a longer one does not match at all
  // rather than being cut. Without a match only the body's size is logged.
  if (!co_await waitReply(reply, clock_, kRefusedBodyWait, false)) {
    const QByteArray body = reply->readAll();
    if (!body.isEmpty()) {
      bool ok = false;
      const QString text = strictUtf8(body, &ok);
      static const QRegularExpression codeRe(QStringLiteral("<Code>([^<]{0,120})</Code>"));
      static const QRegularExpression msgRe(QStringLiteral("<Message>([^<]{0,120})</Message>"));
      const auto c = codeRe.match(text);
      const auto m = msgRe.match(text);
      if (ok && (c.hasMatch() || m.hasMatch())) {
        log().warn(QStringLiteral("[SimpleHttpClient] 响应体: ") +
                   (c.hasMatch() ? c.captured(1) : QString()) + u' ' +
                   (m.hasMatch() ? m.captured(1) : QString()));
      } else {
        log().warn(QStringLiteral("[SimpleHttpClient] 响应体: (") + QString::number(body.size()) +
                   QStringLiteral(" 字节,非 OSS 错误格式)"));
      }
    }
  }
  reply->abort();
  co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> SimpleHttpClient::fetchTextDirectOrViaProxy(QString url,
                                                                                Millis timeout) {
  auto marker = std::make_shared<bool>(false);
  const LifeWatch life = life_.watch();
  // Started as a task of its own so that it keeps running when the grace period ends, and its
  // result can still be awaited further down.
  auto direct =
      startTask<std::optional<QString>>(simpleHttpGet(url, timeout, std::nullopt, marker));
  const bool finished = co_await waitWithin(direct, clock_, kDirectGrace);
  if (!life) co_return std::nullopt;
  if (finished) {
    const std::optional<QString> text = direct->error ? std::nullopt : *direct->value;
    if (text) co_return text;
    // The server answered, only not with 200, so a 404 within the grace period is final and no
    // proxy is tried. A request still silent after 3 s goes on to the proxy whatever its answer
    // turns out to be.
    if (!*marker) co_return std::nullopt;
  }
  if (!proxyUrl_) co_return co_await resultOf(direct);
  const auto proxyUrl =
      co_await valueWithin<std::optional<QString>>(proxyUrl_(), clock_, kProxyUrlWait);
  if (!life) co_return std::nullopt;
  // The outer optional is empty when the wait gave no value, the inner one when the provider has
  // no URL. Either way the direct request, perhaps still running, decides alone.
  if (!proxyUrl || !*proxyUrl || (*proxyUrl)->isEmpty()) co_return co_await resultOf(direct);
  SocksSettings socks;
  std::optional<BuiltInProxyAddress> parsed;
  try {
    parsed = parseBuiltInProxyUrl(**proxyUrl);
  } catch (const std::exception&) {
    parsed.reset();
  }
  if (!parsed) co_return co_await resultOf(direct);
  const auto address = co_await valueWithin<QHostAddress>(resolveProxyHost(parsed->host, clock_),
                                                          clock_, kProxyHostWait);
  if (!life) co_return std::nullopt;
  if (!address) co_return co_await resultOf(direct);
  socks.address = *address;
  socks.port = parsed->port;
  socks.username = parsed->username;
  socks.password = parsed->password;
  log().info(QStringLiteral("[SimpleHttpClient] 直连") +
             (direct->done ? QStringLiteral("不通") : QStringLiteral("迟迟没结果")) +
             QStringLiteral(",同时从内置代理取"));
  // Captures nothing on purpose: a coroutine lambda's captures live in the closure, not in the
  // coroutine's frame, and the read may outlast this scope. Parameters are kept in the frame.
  auto proxied = [](SimpleHttpClient* self, QString u,
                    SocksSettings s) -> QCoro::Task<std::optional<QString>> {
    auto text = co_await self->simpleHttpGet(u, kProxiedTimeout, s, {});
    if (text) log().info(QStringLiteral("[SimpleHttpClient] 经内置代理取到了"));
    co_return text;
  };
  std::vector<QCoro::Task<std::optional<QString>>> tasks;
  // A direct read that has already failed simply counts as one task without text, leaving the
  // answer to the proxied one.
  tasks.push_back(resultOf(direct));
  tasks.push_back(proxied(this, url, socks));
  co_return co_await firstNonNullResult(std::move(tasks));
}

QCoro::Task<std::optional<QString>> firstNonNullResult(
    std::vector<QCoro::Task<std::optional<QString>>> tasks) {
  // With no tasks there would be no callback to open the gate, and the wait would not end.
  if (tasks.empty()) co_return std::nullopt;
  struct State {
    size_t outstanding = 0;
    std::optional<QString> answer;
    bool decided = false;
  };
  auto state = std::make_shared<State>();
  // Set to the full count before the first task starts, so a callback that runs inside the loop
  // cannot bring it to zero while other tasks are still to come.
  state->outstanding = tasks.size();
  auto gate = std::make_shared<Gate>();
  // Keeps the tasks alive during the wait, since their callbacks hold only raw pointers.
  std::vector<StartedPtr<std::optional<QString>>> started;
  for (auto& t : tasks) {
    auto s = startTask<std::optional<QString>>(std::move(t));
    started.push_back(s);
    Started<std::optional<QString>>* raw = s.get();  // not owned by its own callback
    whenDone<std::optional<QString>>(s, [raw, state, gate] {
      if (state->decided) return;
      // The error is tested first, as the value is read only without one. Of two tasks, a first
      // result of none lowers the count from 2 to 1 and the wait goes on; a text then decides,
      // while a second none reaches 0 and opens the gate without an answer.
      if (!raw->error && *raw->value) {
        state->answer = *raw->value;
        state->decided = true;
        gate->open();
        return;
      }
      if (--state->outstanding == 0) {
        state->decided = true;
        gate->open();
      }
    });
  }
  co_await Gate::wait(gate);
  co_return state->answer;
}

}  // namespace vusk::board
