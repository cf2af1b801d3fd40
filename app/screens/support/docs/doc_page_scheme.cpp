#include "screens/support/docs/doc_page_scheme.h"

#include <QBuffer>
#include <QPointer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QtWebEngineQuick/QQuickWebEngineProfile>

namespace vusk::screens::support {

namespace {
// The engine's limit on an address, which the inline load's Base64 form must stay under.
constexpr qsizetype kInlineLimit = 2 * 1024 * 1024;
}  // namespace

void registerDocPageScheme() {
  static bool done = false;
  if (done) return;
  done = true;
  QWebEngineUrlScheme scheme(kDocPageScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // Secure, so the page is no less trusted than its inline form; no access to local files and
  // no fetches from other origins.
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
  QWebEngineUrlScheme::registerScheme(scheme);
}

bool fitsInlineLoad(const QString& html) {
  const qsizetype bytes = html.toUtf8().size();
  // "data:text/html;charset=UTF-8;base64," and the Base64 growth of 4 in 3.
  return 64 + (bytes + 2) / 3 * 4 < kInlineLimit;
}

DocPageSchemeHandler::DocPageSchemeHandler(QObject* parent) : QWebEngineUrlSchemeHandler(parent) {}

DocPageSchemeHandler& DocPageSchemeHandler::shared() {
  static QPointer<DocPageSchemeHandler> handler;
  if (!handler) {
    QQuickWebEngineProfile* profile = QQuickWebEngineProfile::defaultProfile();
    // The profile owns it: it lives as long as the engine does.
    handler = new DocPageSchemeHandler(profile);
    profile->installUrlSchemeHandler(kDocPageScheme, handler);
  }
  return *handler;
}

QUrl DocPageSchemeHandler::offer(const QString& html) {
  const QString host = QStringLiteral("article-%1").arg(next_++);
  pages_.insert(host, html.toUtf8());
  QUrl url;
  url.setScheme(QString::fromLatin1(kDocPageScheme));
  url.setHost(host);
  url.setPath(QStringLiteral("/"));
  return url;
}

void DocPageSchemeHandler::withdraw(const QUrl& url) { pages_.remove(url.host()); }

void DocPageSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  const auto it = pages_.constFind(url.host());
  if (job->requestMethod() != "GET" || it == pages_.constEnd() ||
      (url.path() != QLatin1String("/") && !url.path().isEmpty())) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  auto* body = new QBuffer(job);
  body->setData(*it);
  body->open(QIODevice::ReadOnly);
  job->reply("text/html;charset=utf-8", body);
}

}  // namespace vusk::screens::support
