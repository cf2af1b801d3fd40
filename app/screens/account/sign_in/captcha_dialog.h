#pragma once

// The captcha dialog: a box with the line "Please complete the human verification" over a web
// view that shows the generated captcha page with the panel's origin. The view-model carries
// the page and its origin, the script bridge ("captcha", a channel object the page calls once)
// and the web view's callbacks (console, load failures, certificate errors); every report goes
// to the run's report function. WebEngineCaptchaHost opens it through the app's dialogs.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <functional>

#include <qcoro/qcorotask.h>

#include "foundation/lifetime.h"
#include "panel_api/account/captcha.h"
#include "screens/account/sign_in/captcha_page.h"

namespace vusk::ui {
class RootNavigatorState;
}

namespace vusk::screens::account {

inline constexpr const char* kCaptchaDialogKind = "captchaDialog";
QUrl captchaDialogView();
// Gives `navigator` the captcha dialog's view.
void installCaptchaDialog(ui::RootNavigatorState& navigator);

// The object the page's bridge calls ("captcha" on the channel).
class CaptchaBridge : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  // The arguments of one `callHandler('captcha', ...)`.
  Q_INVOKABLE void call(const QVariantList& args) { emit called(args); }
 signals:
  void called(const QVariantList& args);
};

class CaptchaDialogModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("opened by the captcha step")
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString pageHtml READ pageHtml CONSTANT)
  Q_PROPERTY(QUrl baseUrl READ baseUrl CONSTANT)
  Q_PROPERTY(int boxHeight READ boxHeight CONSTANT)
  Q_PROPERTY(QString bridgeScript READ bridgeScript CONSTANT)
  Q_PROPERTY(QObject* webChannel READ webChannel CONSTANT)
 public:
  using Report = std::function<void(panel_api::CaptchaResult)>;
  // `pageOrigin` is the origin the page carries (already in its display form).
  CaptchaDialogModel(panel_api::CaptchaChallenge challenge, QString pageOrigin, Report report,
                     CaptchaScriptHosts hosts = captchaScriptHosts(), QObject* parent = nullptr);
  ~CaptchaDialogModel() override;

  QString title() const;
  QString pageHtml() const { return pageHtml_; }
  QUrl baseUrl() const { return baseUrl_; }
  int boxHeight() const { return captchaBoxHeight(challenge_.kind); }
  QString bridgeScript() const;
  QObject* webChannel() const;
  CaptchaBridge& bridge() { return *bridge_; }

  // The web view's console message (its own level numbering).
  Q_INVOKABLE void consoleMessage(int webViewLevel, const QString& message);
  // A load that failed: the web view reports its main frame only.
  Q_INVOKABLE void loadFailed(bool mainFrame, const QString& description);
  // A certificate the engine could not verify: accepted only when it verifies, for its host,
  // against one of the extra roots of the script hosts' setting.
  Q_INVOKABLE void certificateError(const QVariant& error);
  // The page's bridge report.
  void bridgeMessage(const QVariantList& args);

  // Asks the view to close the dialog (the navigator listens).
  void requestClose() { emit closeRequested(); }

 signals:
  void closeRequested();

 private:
  panel_api::CaptchaChallenge challenge_;
  QString pageHtml_;
  QUrl baseUrl_;
  Report report_;
  CaptchaScriptHosts hosts_;
  CaptchaBridge* bridge_ = nullptr;
  QObject* channel_ = nullptr;
};

// True when the chain (leaf first) verifies for `host` against one of `rootsPem`.
bool chainVerifiesAgainst(const QList<QSslCertificate>& chain, const QString& host,
                          const QStringList& rootsPem);

// The captcha host of the account forms: the dialog on the app's root navigator.
class WebEngineCaptchaHost final : public panel_api::CaptchaHost {
 public:
  explicit WebEngineCaptchaHost(CaptchaScriptHosts hosts = captchaScriptHosts());
  ~WebEngineCaptchaHost() override;
  QCoro::Task<void> showCaptchaDialog(
      panel_api::CaptchaChallenge challenge, QString pageOrigin,
      std::function<void(panel_api::CaptchaResult)> report) override;
  void closeCaptchaDialog() override;
  // The open dialog's model (tests and the gallery).
  CaptchaDialogModel* openDialog() const { return open_; }

 private:
  CaptchaScriptHosts hosts_;
  QPointer<CaptchaDialogModel> open_;
  Lifetime life_;
};

}  // namespace vusk::screens::account
