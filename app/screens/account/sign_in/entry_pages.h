#pragma once

// The account pages that the sign-in page opens: registration and password reset as full pages,
// the mail-link sign-in as a bottom sheet. Each shows on the root navigator as a dialog route of
// its own kind whose view-model closes it (closeRequested); the page's model is built when the
// route opens and deleted once it has closed.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include "panel_api/account/account_entry.h"
#include "panel_api/account/account_session_seams.h"
#include "panel_api/account/captcha.h"
#include "panel_api/account/login_hooks.h"

namespace vusk::ui {
class RootNavigatorState;
}

namespace vusk::screens::account {

inline const QString kRegisterPageKind = QStringLiteral("registerPage");
inline const QString kResetPasswordPageKind = QStringLiteral("resetPasswordPage");
inline const QString kMailLinkSheetKind = QStringLiteral("mailLinkSheet");

QUrl registerPageView();
QUrl resetPasswordPageView();
QUrl mailLinkSheetView();

// What the sign-in page calls to open the pages. A push completes when its page has closed.
class AccountEntryRoutes {
 public:
  virtual ~AccountEntryRoutes() = default;
  virtual QCoro::Task<void> pushRegistration() = 0;
  virtual QCoro::Task<void> pushPasswordReset() = 0;
  // The sheet starts with the e-mail typed on the sign-in page; it is not waited for.
  virtual void openMailLink(const QString& email) = 0;
};

// Every pointer is required; each must outlive the pages. `entry.navigator` is where the pages'
// own dialogs and notices go (none: the app's root navigator).
struct AccountEntryPagesDeps {
  panel_api::AccountEntryDeps entry;
  panel_api::CaptchaHost* captcha = nullptr;
  panel_api::CredentialMemory* credentials = nullptr;
  panel_api::AccountSwitchCleanup* cleanup = nullptr;
  panel_api::ExternalLinkOpener* links = nullptr;
  panel_api::LoginFlowEntry* login = nullptr;
  panel_api::ClipboardText* clipboard = nullptr;
  // The language menu the registration and password-reset pages show in their bars (the
  // sign-in page's); null: none.
  QObject* languageMenu = nullptr;
};

class RegisterPageModel;
class ResetPasswordPageModel;
class MailLinkSheetModel;

// Builds the pages' models over the app's services and shows them on `navigator`.
class AccountEntryPages final : public AccountEntryRoutes {
 public:
  // Throws std::invalid_argument naming the first required dependency that is missing.
  AccountEntryPages(AccountEntryPagesDeps deps, ui::RootNavigatorState& navigator);

  QCoro::Task<void> pushRegistration() override;
  QCoro::Task<void> pushPasswordReset() override;
  void openMailLink(const QString& email) override;

  // The models alone (the caller owns them), for views that place the page themselves.
  RegisterPageModel* buildRegisterPage(QObject* parent = nullptr) const;
  ResetPasswordPageModel* buildResetPasswordPage(QObject* parent = nullptr) const;
  MailLinkSheetModel* buildMailLinkSheet(const QString& email, QObject* parent = nullptr) const;

 private:
  // Shows the page until it closes, then deletes its model.
  QCoro::Task<void> show(QString kind, QObject* model);

  AccountEntryPagesDeps deps_;
  QPointer<ui::RootNavigatorState> navigator_;
};

// Registers the three views on the navigator.
void installAccountEntryPageViews(ui::RootNavigatorState& navigator);

}  // namespace vusk::screens::account
