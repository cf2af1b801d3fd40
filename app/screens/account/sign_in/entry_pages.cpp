/*
 * Builds the view-models of the three account entry pages and runs each as a dialog on the root
 * navigator. The constructor checks the dependencies and registers the views, so a kind has its
 * view before any push. Each push or open builds a model without a parent and passes it to show,
 * which takes ownership; showUntilClosed then waits for the route to close and releases the model.
 * Registration and password reset can be awaited, while the mail-link sheet runs detached.
 */
#include "screens/account/sign_in/entry_pages.h"

#include <stdexcept>
#include <string>

#include "foundation/started_task.h"
#include "screens/account/sign_in/mail_link_sheet.h"
#include "screens/account/sign_in/register_page.h"
#include "screens/account/sign_in/reset_password_page.h"
#include "ui_kit/controls/root_navigator.h"

namespace vusk::screens::account {

namespace {

QUrl entryView(const char* file) {
  return QUrl(QStringLiteral("qrc:/Vusk/Screens/Account/qml/%1.qml").arg(QLatin1String(file)));
}

// Shows the page until it closes, then lets its model go.
QCoro::Task<void> showUntilClosed(QPointer<ui::RootNavigatorState> navigator, QString kind,
                                  QPointer<QObject> model, QPointer<QObject> languageMenu) {
  // kind is moved from here, so the test below has to read content.kind.
  DialogContent content{std::move(kind),
                        {{QStringLiteral("model"), QVariant::fromValue(model.data())}}};
  // The mail-link sheet has no bar: only the two pages take the menu.
  if (languageMenu && content.kind != kMailLinkSheetKind)
    content.properties.insert(QStringLiteral("languageMenu"),
                              QVariant::fromValue(languageMenu.data()));
  // Each may be left by Escape (and the sheet by a tap beside it), as by its own back or close.
  QCoro::Task<std::optional<QVariant>> shown = navigator->pushDialog(std::move(content), true);
  co_await std::move(shown);
  // The pointer is empty if the model was destroyed while the page was up. deleteLater leaves the
  // deletion to the event loop, so a model whose close signal is still being delivered is not
  // destroyed in the middle of it.
  if (model) model->deleteLater();
}

}  // namespace

QUrl registerPageView() { return entryView("RegisterPage"); }
QUrl resetPasswordPageView() { return entryView("ResetPasswordPage"); }
QUrl mailLinkSheetView() { return entryView("MailLinkSheet"); }

void installAccountEntryPageViews(ui::RootNavigatorState& navigator) {
  navigator.setDialogView(kRegisterPageKind, registerPageView());
  navigator.setDialogView(kResetPasswordPageKind, resetPasswordPageView());
  navigator.setDialogView(kMailLinkSheetKind, mailLinkSheetView());
}

AccountEntryPages::AccountEntryPages(AccountEntryPagesDeps deps, ui::RootNavigatorState& navigator)
    : deps_(std::move(deps)), navigator_(&navigator) {
  panel_api::requireAccountEntryDeps(deps_.entry, "account entry pages");
  // The chain stops at the first null in this order: with both captcha and login missing, the
  // exception names captcha. languageMenu is not tested because it may be null.
  const char* missing = !deps_.captcha       ? "captcha"
                        : !deps_.credentials ? "credentials"
                        : !deps_.cleanup     ? "cleanup"
                        : !deps_.links       ? "links"
                        : !deps_.login       ? "login"
                        : !deps_.clipboard   ? "clipboard"
                                             : nullptr;
  if (missing)
    throw std::invalid_argument(std::string("account entry pages built without ") + missing);
  // Comes after the checks, so a constructor that throws leaves the navigator's views unchanged.
  installAccountEntryPageViews(navigator);
}

// Copies just the services this page uses. Without a parent the caller has to delete the model or
// pass it to show.
RegisterPageModel* AccountEntryPages::buildRegisterPage(QObject* parent) const {
  panel_api::RegistrationPageDeps d;
  d.entry = deps_.entry;
  d.captcha = deps_.captcha;
  d.credentials = deps_.credentials;
  d.cleanup = deps_.cleanup;
  d.links = deps_.links;
  return new RegisterPageModel(d, parent);
}

ResetPasswordPageModel* AccountEntryPages::buildResetPasswordPage(QObject* parent) const {
  panel_api::PasswordResetPageDeps d;
  d.entry = deps_.entry;
  d.captcha = deps_.captcha;
  return new ResetPasswordPageModel(d, parent);
}

MailLinkSheetModel* AccountEntryPages::buildMailLinkSheet(const QString& email,
                                                          QObject* parent) const {
  panel_api::MailLinkPageDeps d;
  d.entry = deps_.entry;
  d.login = deps_.login;
  d.clipboard = deps_.clipboard;
  return new MailLinkSheetModel(d, email, parent);
}

QCoro::Task<void> AccountEntryPages::show(QString kind, QObject* model) {
  // The navigator is held weakly and may be gone by now. No route will then release the model, so
  // it is deleted here and the push completes at once.
  if (!navigator_) {
    delete model;
    co_return;
  }
  QCoro::Task<void> shown =
      showUntilClosed(navigator_, std::move(kind), model, QPointer<QObject>(deps_.languageMenu));
  co_await std::move(shown);
}

QCoro::Task<void> AccountEntryPages::pushRegistration() {
  RegisterPageModel* model = buildRegisterPage();
  // Started before the model is handed to show, which may delete it straight away.
  model->start();
  QCoro::Task<void> shown = show(kRegisterPageKind, model);
  co_await std::move(shown);
}

QCoro::Task<void> AccountEntryPages::pushPasswordReset() {
  QCoro::Task<void> shown = show(kResetPasswordPageKind, buildResetPasswordPage());
  co_await std::move(shown);
}

void AccountEntryPages::openMailLink(const QString& email) {
  // Nobody awaits this task; the coroutine itself keeps the model until the sheet closes.
  startDetached(show(kMailLinkSheetKind, buildMailLinkSheet(email)));
}

}  // namespace vusk::screens::account
