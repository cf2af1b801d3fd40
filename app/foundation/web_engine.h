#pragma once

// The web engine as the app's pages reach it. Its libraries are large (some 18 MB resident once
// loaded), so the app does not link them: they come in with the small library `app_web`, loaded
// the first time a page that shows a web view needs it. Everything that touches the engine's
// own classes lives there; the pages see only this interface.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <optional>

namespace vusk::web {

// A certificate the engine could not verify, as its view handed it over; `answer` accepts or
// rejects it (once).
struct CertificateQuestion {
  QUrl url;
  bool overridable = false;
  QList<QSslCertificate> chain;  // leaf first
  QString description;
  std::function<void(bool accept)> answer;
};

// The answer to one request of an app scheme; nothing answers "not found".
struct SchemeReply {
  QByteArray mimeType;
  QByteArray body;
};
using SchemeAnswer =
    std::function<std::optional<SchemeReply>(const QByteArray& method, const QUrl& url)>;

class WebEngine {
 public:
  virtual ~WebEngine() = default;
  // The certificate error a web view's handler received (as QML passes it on); nothing when
  // `error` holds none.
  virtual std::optional<CertificateQuestion> certificateQuestion(const QVariant& error) = 0;
  // From now on `answer` serves the requests of `scheme` (one declared before the load) on the
  // default profile.
  virtual void serveScheme(const QByteArray& scheme, SchemeAnswer answer) = 0;
  // A web channel for a view's `webChannel` that offers `object` to the page's scripts as `id`;
  // owned by `parent`.
  virtual QObject* webChannel(const QString& id, QObject* object, QObject* parent) = 0;
};

// A scheme of the app's own, secure and of host syntax. The engine takes schemes only before it
// starts, so the library registers the declared ones as it loads: declare before the first
// webEngine().
void declareAppScheme(const QByteArray& scheme);

// The engine, its libraries loaded on the first call (before any web view is made); null when
// they cannot be loaded.
WebEngine* webEngine();

// The library's entry: it registers `schemes` with the engine and returns its one instance.
inline constexpr char kWebEngineEntry[] = "vuskOpenWebEngine";
using WebEngineEntry = WebEngine* (*)(const QList<QByteArray>& schemes);

}  // namespace vusk::web
