#pragma once

// Articles too large for the web view's inline load (the page travels as a data address, which
// the engine caps at 2 MB) are served instead through a scheme of the app's own on the one web
// profile: each page gets an address of its own for as long as its article page lives, and
// nothing else is ever answered there.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>
#include <optional>

#include "foundation/web_engine.h"

namespace vusk::screens::support {

inline constexpr char kDocPageScheme[] = "vusk-doc";

// Makes the scheme known to the web engine; call once before the engine's library loads.
void registerDocPageScheme();

// Whether the page can go through the web view's inline load.
bool fitsInlineLoad(const QString& html);

class DocPageSchemeHandler final {
 public:
  // The server of the default profile, which answers the scheme from its first use; null when
  // the web engine cannot be loaded.
  static DocPageSchemeHandler* shared();
  DocPageSchemeHandler() = default;

  // A fresh address that answers `html` until it is withdrawn.
  QUrl offer(const QString& html);
  void withdraw(const QUrl& url);
  bool isOffered(const QUrl& url) const { return pages_.contains(url.host()); }

  // The answer to one request of the scheme: only a GET of an offered page's root.
  std::optional<web::SchemeReply> answer(const QByteArray& method, const QUrl& url) const;

 private:
  QHash<QString, QByteArray> pages_;
  int next_ = 1;
};

}  // namespace vusk::screens::support
