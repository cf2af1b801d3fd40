/*
 * Runs the human verification dialog: it builds the page for the web view, listens to the page's
 * bridge and turns bridge messages and load failures into results for the caller's report
 * function. Certificates the engine rejects get a second check with OpenSSL against the configured
 * extra roots. WebEngineCaptchaHost creates a model for each dialog, waits until the dialog closes
 * and then deletes the model. Reporting a result does not close the dialog; that takes
 * closeCaptchaDialog, the user or the host's destruction.
 */
#include "screens/account/sign_in/captcha_dialog.h"

#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <QHostAddress>
#include <memory>

#include "foundation/logger.h"
#include "foundation/user_messages.h"
#include "foundation/web_engine.h"
#include "ui_kit/controls/dialogs.h"
#include "ui_kit/controls/root_navigator.h"

namespace vusk::screens::account {

using panel_api::CaptchaChallenge;
using panel_api::CaptchaResult;

namespace {

const Msg kComplete{"captchaComplete", "Please complete the human verification"};

struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

X509Ptr parsePem(const QByteArray& pem) {
  // The BIO reads straight from pem's bytes without copying them, so pem has to outlive it.
  std::unique_ptr<BIO, int (*)(BIO*)> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())),
                                          BIO_free);
  if (!bio) return nullptr;
  // Reads only the first certificate in the text and gives null when there is none, so each root
  // must be its own list entry.
  return X509Ptr(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

}  // namespace

QUrl captchaDialogView() {
  return QUrl(QStringLiteral("qrc:/Vusk/Screens/Account/qml/CaptchaDialog.qml"));
}

void installCaptchaDialog(ui::RootNavigatorState& navigator) {
  navigator.setDialogView(QString::fromLatin1(kCaptchaDialogKind), captchaDialogView());
}

bool chainVerifiesAgainst(const QList<QSslCertificate>& chain, const QString& host,
                          const QStringList& rootsPem) {
  if (chain.isEmpty() || rootsPem.isEmpty()) return false;
  // The store starts empty and system roots are not loaded, so only rootsPem can anchor the chain.
  std::unique_ptr<X509_STORE, void (*)(X509_STORE*)> store(X509_STORE_new(), X509_STORE_free);
  if (!store) return false;
  // Entries that do not parse are skipped. The store takes its own reference, so root can be
  // released after each pass.
  for (const QString& pem : rootsPem)
    if (X509Ptr root = parsePem(pem.toUtf8())) X509_STORE_add_cert(store.get(), root.get());
  X509Ptr leaf = parsePem(chain.front().toPem());
  if (!leaf) return false;
  // Certificates after the leaf only help to build a path and are not trusted as anchors. The
  // stack owns them, hence release() on pushing and pop_free at the end.
  std::unique_ptr<STACK_OF(X509), void (*)(STACK_OF(X509)*)> between(
      sk_X509_new_null(), [](STACK_OF(X509) * s) { sk_X509_pop_free(s, X509_free); });
  for (qsizetype i = 1; i < chain.size(); ++i)
    if (X509Ptr c = parsePem(chain[i].toPem())) sk_X509_push(between.get(), c.release());
  std::unique_ptr<X509_STORE_CTX, void (*)(X509_STORE_CTX*)> ctx(X509_STORE_CTX_new(),
                                                                 X509_STORE_CTX_free);
  if (!ctx || X509_STORE_CTX_init(ctx.get(), store.get(), leaf.get(), between.get()) != 1)
    return false;
  X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx.get());
  const QByteArray name = host.toUtf8();
  // Host names and IP addresses are matched against different certificate entries, so a host that
  // parses as an address takes the IP check and any other the name check.
  if (QHostAddress(host).isNull())
    X509_VERIFY_PARAM_set1_host(param, name.constData(), size_t(name.size()));
  else
    X509_VERIFY_PARAM_set1_ip_asc(param, name.constData());
  // The result can be 0 or negative on failure, so it is compared with 1 and not used as a truth
  // value.
  return X509_verify_cert(ctx.get()) == 1;
}

// Member order matters here: pageHtml_ is built from the stored challenge_ and from hosts before
// hosts_ is moved out of it.
CaptchaDialogModel::CaptchaDialogModel(CaptchaChallenge challenge, QString pageOrigin,
                                       Report report, CaptchaScriptHosts hosts, QObject* parent)
    : QObject(parent),
      challenge_(std::move(challenge)),
      pageHtml_(buildCaptchaPage(challenge_, hosts)),
      baseUrl_(pageOrigin),
      report_(std::move(report)),
      hosts_(std::move(hosts)),
      bridge_(new CaptchaBridge(this)) {
  connect(bridge_, &CaptchaBridge::called, this, &CaptchaDialogModel::bridgeMessage);
  // The engine's library loads before the dialog's web view is made.
  if (web::WebEngine* engine = web::webEngine())
    channel_ = engine->webChannel(QStringLiteral("captcha"), bridge_, this);
}

CaptchaDialogModel::~CaptchaDialogModel() = default;

QString CaptchaDialogModel::title() const { return kComplete.text(); }

QString CaptchaDialogModel::bridgeScript() const {
  static const QString script = captchaBridgeScript();
  return script;
}

QObject* CaptchaDialogModel::webChannel() const { return channel_; }

void CaptchaDialogModel::consoleMessage(int webViewLevel, const QString& message) {
  if (const auto line = filterCaptchaConsole(captchaConsoleLevel(webViewLevel), message))
    logInfo(*line);
}

void CaptchaDialogModel::loadFailed(bool mainFrame, const QString& description) {
  const CaptchaLoadVerdict verdict = onCaptchaLoadError(mainFrame, description);
  // Failures not judged unreachable are only logged, and the dialog stays usable.
  if (!verdict.unreachable) {
    logInfo(verdict.logLine);
    return;
  }
  logWarn(verdict.logLine);
  if (report_) report_(CaptchaResult::failed(CaptchaFailure::unreachable));
}

void CaptchaDialogModel::certificateError(const QVariant& error) {
  web::WebEngine* engine = web::webEngine();
  std::optional<web::CertificateQuestion> q =
      engine ? engine->certificateQuestion(error) : std::nullopt;
  if (!q) return;
  const QString host = q->url.host();
  // Both conditions must hold: the engine allows an override and the chain verifies for this host.
  // With no extra roots configured the second is false, so the certificate is refused.
  if (q->overridable && chainVerifiesAgainst(q->chain, host, hosts_.extraRootsPem)) {
    q->answer(true);
    return;
  }
  logWarn(QStringLiteral("[captcha] 证书校验失败: ") + host + QStringLiteral(" ") + q->description);
  q->answer(false);
}

void CaptchaDialogModel::bridgeMessage(const QVariantList& args) {
  if (report_) report_(captchaBridgeResult(args));
}

WebEngineCaptchaHost::WebEngineCaptchaHost(CaptchaScriptHosts hosts) : hosts_(std::move(hosts)) {}

WebEngineCaptchaHost::~WebEngineCaptchaHost() {
  if (open_) open_->requestClose();
}

QCoro::Task<void> WebEngineCaptchaHost::showCaptchaDialog(
    CaptchaChallenge challenge, QString pageOrigin, std::function<void(CaptchaResult)> report) {
  // Has no parent, so the deleteLater at the end of this coroutine is what frees it.
  auto* model = new CaptchaDialogModel(std::move(challenge), std::move(pageOrigin),
                                       std::move(report), hosts_);
  open_ = model;
  DialogContent content{QString::fromLatin1(kCaptchaDialogKind),
                        {{QStringLiteral("model"), QVariant::fromValue<QObject*>(model)}}};
  ui::AppDialogOptions options;
  // The user can dismiss the dialog, so the wait may end without any report.
  options.barrierDismissible = true;
  QCoro::Task<std::optional<QVariant>> shown = ui::showAppDialog(std::move(content), options);
  const LifeWatch life = life_.watch();
  co_await std::move(shown);
  // The host may be gone after the await, so life is tested before open_ is touched. The
  // comparison leaves open_ alone if another dialog has replaced this one.
  if (life && open_ == model) open_ = nullptr;
  model->deleteLater();
}

void WebEngineCaptchaHost::closeCaptchaDialog() {
  // open_ is emptied before closing, so a nested or repeated call finds nothing to close.
  QPointer<CaptchaDialogModel> dialog = std::exchange(open_, nullptr);
  if (dialog) dialog->requestClose();
}

}  // namespace vusk::screens::account
