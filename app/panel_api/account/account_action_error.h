#pragma once

// The error notice of every account page (sign-in, registration, password reset, the user
// centre): a network failure, or a caller that asks for it, gets the account error dialog with
// the connectivity probe; everything else a short error toast. Nothing is shown while the app's
// root navigator is not mounted.

#include <QString>
#include <exception>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/toasts.h"
#include "panel_api/account/login_errors.h"
#include "panel_api/account/login_hooks.h"

namespace vusk::panel_api {

// The dialog kind the UI kit shows the account error dialog for.
inline const QString kAccountErrorDialogKind = QStringLiteral("accountError");

// The account error dialog as the navigator receives it: kind "accountError" with "title",
// "message", "detail" (only when there is one), "tlsFlag" and, for a network failure,
// "connectivityReport" (the StartedPtr<ConnectivityReport> of the running probe).
DialogContent accountErrorDialogContent(const LoginFailureDialogContent& content);

// Shows the account error dialog for `content` on `navigator` and waits until it is closed.
// While none is set, the dialog is pushed as an "accountError" route.
using AccountErrorDialogOpener =
    std::function<QCoro::Task<void>(GlobalNavigator& navigator, LoginFailureDialogContent content)>;
void setAccountErrorDialogOpener(AccountErrorDialogOpener opener);

struct AccountErrorOptions {
  std::optional<QString> title;
  std::optional<QString> detail;
  // The dialog even for a failure that is not a network failure.
  bool forceDialog = false;
};

// Shows the notice for `message` and `error` (none: no error object) and, for the dialog, waits
// until it is closed.
QCoro::Task<void> showAccountActionError(ConnectivityProbe& probe, QString message,
                                         std::exception_ptr error, AccountErrorOptions options,
                                         GlobalNavigator& navigator = GlobalNavigator::instance());

}  // namespace vusk::panel_api
