#pragma once

// Articles too large for the web view's inline load (the page travels as a data address, which
// the engine caps at 2 MB) are served instead through a scheme of the app's own on the one web
// profile: each page gets an address of its own for as long as its article page lives, and
// nothing else is ever answered there.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

class QQuickWebEngineProfile;

namespace vusk::screens::support {

inline constexpr char kDocPageScheme[] = "vusk-doc";

// Makes the scheme known to the web engine; call once before the engine starts.
void registerDocPageScheme();

// Whether the page can go through the web view's inline load.
bool fitsInlineLoad(const QString& html);

class DocPageSchemeHandler final : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  // The handler of the default profile, installed there on first use.
  static DocPageSchemeHandler& shared();
  explicit DocPageSchemeHandler(QObject* parent = nullptr);

  // A fresh address that answers `html` until it is withdrawn.
  QUrl offer(const QString& html);
  void withdraw(const QUrl& url);
  bool isOffered(const QUrl& url) const { return pages_.contains(url.host()); }

  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  QHash<QString, QByteArray> pages_;
  int next_ = 1;
};

}  // namespace vusk::screens::support
