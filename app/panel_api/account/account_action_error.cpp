#include "panel_api/account/account_action_error.h"

#include <QVariant>

namespace vusk::panel_api {

DialogContent accountErrorDialogContent(const LoginFailureDialogContent& content) {
  DialogContent dialog;
  dialog.kind = kAccountErrorDialogKind;
  dialog.properties.insert(QStringLiteral("title"), content.title);
  dialog.properties.insert(QStringLiteral("message"), content.message);
  if (content.detail) dialog.properties.insert(QStringLiteral("detail"), *content.detail);
  dialog.properties.insert(QStringLiteral("tlsFlag"), content.tlsFlag);
  if (content.connectivityReport)
    dialog.properties.insert(QStringLiteral("connectivityReport"),
                             QVariant::fromValue(content.connectivityReport));
  return dialog;
}

namespace {
AccountErrorDialogOpener& dialogOpener() {
  static AccountErrorDialogOpener opener;
  return opener;
}
}  // namespace

void setAccountErrorDialogOpener(AccountErrorDialogOpener opener) {
  dialogOpener() = std::move(opener);
}

QCoro::Task<void> showAccountActionError(ConnectivityProbe& probe, QString message,
                                         std::exception_ptr error, AccountErrorOptions options,
                                         GlobalNavigator& navigator) {
  if (!navigator.current()) co_return;
  if (!options.forceDialog && !isPanelNetworkError(error)) {
    showErrorToast(message);
    co_return;
  }
  const LoginFailureDialogContent content =
      buildFailureDialogContent(probe, message, error, options.title, options.detail);
  if (AccountErrorDialogOpener opener = dialogOpener()) {
    QCoro::Task<void> opening = opener(navigator, content);
    co_await std::move(opening);
    co_return;
  }
  DialogContent dialog = accountErrorDialogContent(content);
  auto showing = showRootDialog(navigator, std::move(dialog), true);
  co_await std::move(showing);
}

}  // namespace vusk::panel_api
