// The web engine behind foundation/web_engine.h: certificate errors read from their value type,
// the app's schemes registered before the engine starts and served on the default profile, and
// the web channels of the pages' script bridges.

#include <QBuffer>
#include <QHash>
#include <QPointer>
#include <QQmlWebChannel>
#include <QWebEngineCertificateError>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QtWebEngineQuick/QQuickWebEngineProfile>

#include "foundation/web_engine.h"

namespace vusk::web {
namespace {

class SchemeHandler final : public QWebEngineUrlSchemeHandler {
 public:
  SchemeHandler(SchemeAnswer answer, QObject* parent)
      : QWebEngineUrlSchemeHandler(parent), answer_(std::move(answer)) {}
  void setAnswer(SchemeAnswer answer) { answer_ = std::move(answer); }

  void requestStarted(QWebEngineUrlRequestJob* job) override {
    const std::optional<SchemeReply> reply =
        answer_ ? answer_(job->requestMethod(), job->requestUrl()) : std::nullopt;
    if (!reply) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    auto* body = new QBuffer(job);
    body->setData(reply->body);
    body->open(QIODevice::ReadOnly);
    job->reply(reply->mimeType, body);
  }

 private:
  SchemeAnswer answer_;
};

class Engine final : public WebEngine {
 public:
  std::optional<CertificateQuestion> certificateQuestion(const QVariant& error) override {
    if (error.metaType() != QMetaType::fromType<QWebEngineCertificateError>()) return std::nullopt;
    // The value shares its state with the view's: answering the copy answers the view.
    QWebEngineCertificateError e =
        *static_cast<const QWebEngineCertificateError*>(error.constData());
    CertificateQuestion q;
    q.url = e.url();
    q.overridable = e.isOverridable();
    q.chain = e.certificateChain();
    q.description = e.description();
    q.answer = [e](bool accept) mutable {
      if (accept)
        e.acceptCertificate();
      else
        e.rejectCertificate();
    };
    return q;
  }

  void serveScheme(const QByteArray& scheme, SchemeAnswer answer) override {
    QQuickWebEngineProfile* profile = QQuickWebEngineProfile::defaultProfile();
    if (SchemeHandler* known = handlers_.value(scheme); known && known->parent() == profile) {
      known->setAnswer(std::move(answer));
      return;
    }
    // The profile owns the handler: it lives as long as the engine does.
    auto* handler = new SchemeHandler(std::move(answer), profile);
    handlers_.insert(scheme, handler);
    profile->installUrlSchemeHandler(scheme, handler);
  }

  QObject* webChannel(const QString& id, QObject* object, QObject* parent) override {
    auto* channel = new QQmlWebChannel(parent);
    channel->registerObject(id, object);
    return channel;
  }

 private:
  QHash<QByteArray, QPointer<SchemeHandler>> handlers_;
};

}  // namespace
}  // namespace vusk::web

extern "C" Q_DECL_EXPORT vusk::web::WebEngine* vuskOpenWebEngine(const QList<QByteArray>& schemes) {
  static vusk::web::Engine* engine = [&] {
    for (const QByteArray& name : schemes) {
      QWebEngineUrlScheme scheme(name);
      scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
      // Secure, so a page there is no less trusted than its inline form; no access to local
      // files and no fetches from other origins.
      scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
      QWebEngineUrlScheme::registerScheme(scheme);
    }
    return new vusk::web::Engine;
  }();
  return engine;
}
