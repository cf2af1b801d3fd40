#pragma once

// The one way into the session end for an expired panel token, and the button of the
// token-expired dialog.
//
// The expiry is single-entry: while one session end for it runs, another auth-expired event
// does nothing, and once the account is signed out there is nothing left to end. The second
// rule matters because one refusal of the token reaches the client twice: the panel request's
// auth step clears the token and raises the auth-expired event (whose session end ends the
// connection but keeps the profiles while the e-mail is known, then publishes a state without it),
// and the start-up validation marks the state "TOKEN_EXPIRED", whose dialog button runs the
// expiry again. Ending the session a second time then, without the e-mail, would be a full
// logout that drops what the first one kept; so the button only takes the user to "/login".

#include <QString>
#include <memory>

#include <qcoro/qcorotask.h>

#include "panel_api/account/account_notifier.h"
#include "panel_api/account/account_refresh.h"
#include "panel_api/account/account_session_seams.h"

namespace vusk::panel_api {

inline const QString kLoginRoute = QStringLiteral("/login");

class TokenExpiry final : public TokenExpiryHandler {
 public:
  // `sessionEnd` outlives the handler.
  explicit TokenExpiry(SessionEnd& sessionEnd) : sessionEnd_(sessionEnd) {}

  // Ends the session in expiry mode, unless an expiry runs already or the account is signed
  // out. Fails when the session end fails (the guard flag is cleared either way).
  QCoro::Task<void> handleTokenExpired(std::shared_ptr<AccountNotifier> notifier);
  // The auth-expired event's entry: starts the above and returns at once; a failure is logged.
  void handleTokenExpired(AccountNotifier& notifier) override;

  // The expiries started from events.
  StartedWork& startedWork() { return started_; }

 private:
  SessionEnd& sessionEnd_;
  StartedWork started_;
};

// The token-expired dialog and the root screen under it, as the dialog's button uses them.
class ReloginNavigation {
 public:
  virtual ~ReloginNavigation() = default;
  // Expires with the root: an expiry that ends after the root went routes nothing.
  std::weak_ptr<const void> lifetime() const { return lifetime_; }
  virtual bool tokenDialogShown() const = 0;
  virtual void closeTokenDialog() = 0;
  // The root listener's flag that the dialog was requested.
  virtual void clearTokenDialogRequested() = 0;
  virtual bool rootMounted() const = 0;
  virtual void routeTo(const QString& location) = 0;

 private:
  std::shared_ptr<const void> lifetime_ = std::make_shared<int>(0);
};

// The dialog's only button: closes the dialog, clears its flag and the "TOKEN_EXPIRED" marker
// (when still set), runs the expiry (nothing more when the session already ended) and routes
// to "/login" while the root screen is mounted. A failed session end passes on.
QCoro::Task<void> confirmReloginDialog(ReloginNavigation& navigation, TokenExpiry& expiry,
                                       std::shared_ptr<AccountNotifier> notifier);

}  // namespace vusk::panel_api
