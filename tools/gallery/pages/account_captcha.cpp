// The captcha dialog over a page, its web view showing the stand-in provider widget that the
// stand-in panel serves over HTTPS: the reCAPTCHA checkbox in its tall box and Turnstile in the
// short one. The widgets wait for a click, so the dialog stays open for the shot.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWebEngineProfile>
#include <QQuickWindow>
#include <QUrl>
#include <memory>

#include <qcoro/qcorotimer.h>

#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "foundation/web_engine.h"
#include "gallery_registry.h"
#include "pages/all.h"
#include "screens/account/account_qml_types.h"
#include "screens/account/sign_in/captcha_dialog.h"
#include "testbed/panel/panel_server.h"
#include "ui_kit/controls/root_navigator.h"

namespace vusk::gallery {

namespace {

using screens::account::CaptchaDialogModel;
using screens::account::CaptchaScriptHosts;

// The stand-in panel serving the scripts, and the dialog's model, for as long as the
// navigator lives.
class CaptchaScene final : public QObject {
 public:
  explicit CaptchaScene(QObject* parent) : QObject(parent) {
    panel_.setCaptchaScriptMode(testbed::CaptchaScriptMode::Wait);
    const testbed::ListenerInfo https = panel_.addHttps("captcha", "127.0.0.1", {"localhost"});
    hosts_.recaptcha = QString::fromStdString(https.baseUrl());
    hosts_.turnstile = hosts_.recaptcha;
    hosts_.extraRootsPem = {QString::fromStdString(panel_.ca().certPem())};
  }
  CaptchaDialogModel* open(CaptchaKind kind) {
    model_ = std::make_unique<CaptchaDialogModel>(
        panel_api::CaptchaChallenge{kind, QStringLiteral("gallery-site-key")},
        QStringLiteral("https://panel-a.test"), [](panel_api::CaptchaResult) {}, hosts_);
    return model_.get();
  }
  size_t scriptLoads() {
    return panel_.log().count("/recaptcha/api.js") + panel_.log().count("/turnstile/v0/api.js");
  }

 private:
  testbed::PanelServer panel_;
  CaptchaScriptHosts hosts_;
  std::unique_ptr<CaptchaDialogModel> model_;
};

QCoro::Task<void> showOn(ui::RootNavigatorState* navigator, DialogContent content) {
  // Ends with none when the navigator goes with the shot.
  QCoro::Task<std::optional<QVariant>> pushing = navigator->pushDialog(std::move(content), true);
  (void)co_await std::move(pushing);
}

// Real time: the web engine draws on its own schedule, not on the shot's clock.
QCoro::Task<void> waitFor(std::function<bool()> done, int limitMs) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < limitMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    co_await QCoro::sleepFor(std::chrono::milliseconds(10));
  }
}

GalleryState widgetState(QString name, CaptchaKind kind) {
  return GalleryState{
      .name = std::move(name), .prepare = [kind](ShotContext& c) -> QCoro::Task<void> {
        auto* navigator = static_cast<ui::RootNavigatorState*>(c.model);
        auto* scene = navigator->findChild<CaptchaScene*>();
        if (!scene) co_return;
        CaptchaDialogModel* model = scene->open(kind);
        startDetached(showOn(
            navigator,
            DialogContent{QString::fromLatin1(screens::account::kCaptchaDialogKind),
                          {{QStringLiteral("model"), QVariant::fromValue<QObject*>(model)}}}));
        QCoro::Task<void> loading = waitFor([scene] { return scene->scriptLoads() > 0; }, 10'000);
        co_await std::move(loading);
        // The widget draws a moment after its script arrives.
        QQuickWindow* window = nullptr;
        if (auto* item = qobject_cast<QQuickItem*>(c.root)) window = item->window();
        QCoro::Task<void> drawing = waitFor(
            [window] {
              // The engine's frames arrive on its own schedule; ask for a frame to take them.
              if (window) window->requestUpdate();
              return false;
            },
            300);
        co_await std::move(drawing);
      }};
}

}  // namespace

void registerAccountCaptchaPages(GalleryRegistry& registry) {
  screens::account::useAccountQmlTypes();
  // The app's side of the engine first, as the client loads it: its schemes are registered
  // before the engine starts.
  web::webEngine();
  // The web engine's QML module announces, once per process as it registers its types, that
  // some of them are plain values; that is said here, before any shot listens.
  {
    QQmlEngine engine;
    QQmlComponent warmUp(&engine);
    warmUp.setData("import QtWebEngine\nimport QtQml\nQtObject {}\n", QUrl());
    std::unique_ptr<QObject> made(warmUp.create());
  }
  // Likewise its browser context, which reports the missing GPU as it starts.
  (void)QQuickWebEngineProfile::defaultProfile();
  registry.add({
      .id = QStringLiteral("captcha"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Gallery/qml/DialogScene.qml")),
      .factory = [](ShotContext&) -> std::unique_ptr<QObject> {
        auto navigator = std::make_unique<ui::RootNavigatorState>();
        screens::account::installCaptchaDialog(*navigator);
        new CaptchaScene(navigator.get());
        return navigator;
      },
      .states = {widgetState(QStringLiteral("recaptcha"), CaptchaKind::recaptchaV2),
                 widgetState(QStringLiteral("turnstile"), CaptchaKind::turnstile)},
      .modelProperty = QStringLiteral("navigator"),
      .properties =
          [](const ShotContext&) {
            return QVariantMap{{QStringLiteral("texts"),
                                QVariantMap{{QStringLiteral("page"),
                                             userMessage("registerAccount", "Register Account")}}}};
          },
  });
}

}  // namespace vusk::gallery
