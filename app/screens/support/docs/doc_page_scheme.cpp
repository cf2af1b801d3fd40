#include "screens/support/docs/doc_page_scheme.h"

namespace vusk::screens::support {

namespace {
// The engine's limit on an address, which the inline load's Base64 form must stay under.
constexpr qsizetype kInlineLimit = 2 * 1024 * 1024;
}  // namespace

void registerDocPageScheme() { web::declareAppScheme(kDocPageScheme); }

bool fitsInlineLoad(const QString& html) {
  const qsizetype bytes = html.toUtf8().size();
  // "data:text/html;charset=UTF-8;base64," and the Base64 growth of 4 in 3.
  return 64 + (bytes + 2) / 3 * 4 < kInlineLimit;
}

DocPageSchemeHandler* DocPageSchemeHandler::shared() {
  static DocPageSchemeHandler* server = [] {
    web::WebEngine* engine = web::webEngine();
    if (!engine) return static_cast<DocPageSchemeHandler*>(nullptr);
    // Lives for the rest of the process, as the profile that asks it does.
    auto* s = new DocPageSchemeHandler;
    engine->serveScheme(kDocPageScheme, [s](const QByteArray& method, const QUrl& url) {
      return s->answer(method, url);
    });
    return s;
  }();
  return server;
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

std::optional<web::SchemeReply> DocPageSchemeHandler::answer(const QByteArray& method,
                                                             const QUrl& url) const {
  const auto it = pages_.constFind(url.host());
  if (method != "GET" || it == pages_.constEnd() ||
      (url.path() != QLatin1String("/") && !url.path().isEmpty()))
    return std::nullopt;
  return web::SchemeReply{QByteArrayLiteral("text/html;charset=utf-8"), *it};
}

}  // namespace vusk::screens::support
