/*
 * Ends the session of an account whose panel token expired, and takes the user to the login page
 * when the dialog's button asked for it. Both entries meet in the handleTokenExpired() coroutine,
 * guarded by a flag on the notifier. The event entry logs a failure; the dialog entry passes it
 * on.
 */
#include "panel_api/account/token_expiry.h"

#include <exception>

#include "foundation/error_text.h"
#include "foundation/logger.h"

namespace vusk::panel_api {
namespace {

const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("board_user_provider"));
  return l;
}

QCoro::Task<void> expireLogged(TokenExpiry* expiry, std::shared_ptr<AccountNotifier> notifier) {
  try {
    co_await expiry->handleTokenExpired(std::move(notifier));
  } catch (...) {
    log().warn(QStringLiteral("token 过期处理失败: ") + exceptionText(std::current_exception()));
  }
}

}  // namespace

QCoro::Task<void> TokenExpiry::handleTokenExpired(std::shared_ptr<AccountNotifier> notifier) {
  if (notifier->tokenExpiryInProgress) co_return;
  // Already signed out: an earlier expiry (or a logout) ended this session.
  if (!notifier->state().isAuthenticated) co_return;
  // Set before the first wait, so a second call arriving meanwhile returns at the check above.
  notifier->tokenExpiryInProgress = true;
  log().info(QStringLiteral("处理token过期，执行完整账户清理"));
  std::exception_ptr failure;
  try {
    // Named: GCC 12 destroys a temporary aggregate of a co_await expression twice.
    EndSessionOptions options{.expired = true};
    co_await sessionEnd_.endSession(options);
  } catch (...) {
    // Kept rather than rethrown here, so that one reset of the flag below serves success and
    // failure alike.
    failure = std::current_exception();
  }
  notifier->tokenExpiryInProgress = false;
  if (failure) std::rethrow_exception(failure);
}

void TokenExpiry::handleTokenExpired(AccountNotifier& notifier) {
  started_.start(expireLogged(this, notifier.shared_from_this()));
}

QCoro::Task<void> confirmReloginDialog(ReloginNavigation& navigation, TokenExpiry& expiry,
                                       std::shared_ptr<AccountNotifier> notifier) {
  if (navigation.tokenDialogShown()) navigation.closeTokenDialog();
  navigation.clearTokenDialogRequested();
  if (notifier->state().errorMessage == kTokenExpired)
    notifier->publish({.errorMessage = std::nullopt});
  // Taken before the wait and tested first afterwards, since `navigation` may be gone by then.
  const std::weak_ptr<const void> root = navigation.lifetime();
  co_await expiry.handleTokenExpired(notifier);
  if (!root.expired() && navigation.rootMounted()) navigation.routeTo(kLoginRoute);
}

}  // namespace vusk::panel_api
