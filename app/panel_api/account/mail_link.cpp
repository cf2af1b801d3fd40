/*
 * Drives the mail-link page against the panel, the login flow and the clipboard. Sending checks
 * the address, waits for the panel SDK, requests the mail and maps the outcome to a message;
 * signing in takes a token out of the pasted text and runs the login flow with it. Both share
 * form_ and one pattern: raise busy, await inside a try, keep the exception, check that object and
 * page are still there, then report. After a wait the alive flag must be read before members are
 * touched.
 */
#include "panel_api/account/mail_link.h"

#include <stdexcept>
#include <string>

#include "foundation/logger.h"
#include "foundation/toasts.h"
#include "foundation/user_messages.h"
#include "panel/board_sdk.h"
#include "panel_api/account/account_action_error.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/account/login_diagnostics.h"
#include "panel_api/user_centre/panel_holders.h"

namespace vusk::panel_api {

namespace {

const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("mail_link"));
  return l;
}

const Msg kEnterEmail{"pleaseEnterEmailAddress", "Please enter email address"};
const Msg kEnterValidEmail{"pleaseEnterValidEmail", "Please enter a valid email address"};
const Msg kSent{"mailLoginSent",
                "Email sent. The link is valid for 5 minutes and can only be used once."};
const Msg kUnavailable{"mailLoginUnavailable",
                       "This panel has email login turned off (or the client and panel configs "
                       "don't match)"};
const Msg kTooFrequent{"mailLoginTooFrequent", "Sent too recently, try again in a minute"};
const Msg kSendFailed{"sendFailed", "Send failed"};
const Msg kBadLink{"mailLoginBadLink",
                   "No login token found in what you pasted — paste the full link"};
const Msg kOperationFailed{"operationFailed", "Operation failed"};
const Msg kPickedUp{"mailLoginPastedFromClipboard", "Login link picked up from the clipboard"};

// The address is taken by value so that it lives in the coroutine frame across the wait for the
// SDK; the container is a reference and must outlive the task.
QCoro::Task<panel::MailLinkSendResult> requestMailLoginLink(state::Container& container,
                                                            QString email) {
  PanelServices* services = co_await readPanelSdk(container);
  auto sending = services->accountApi().sendLoginMail(email.toStdString());
  panel::MailLinkSendResult result = co_await std::move(sending);
  co_return result;
}

}  // namespace

MailLinkPageActions::MailLinkPageActions(MailLinkPageDeps deps) : deps_(std::move(deps)) {
  requireAccountEntryDeps(deps_.entry, "mail-link page");
  // Tested in this order after the shared entry dependencies: with login and clipboard both
  // missing, the exception names "login". Later methods dereference these pointers without asking
  // again.
  const char* missing = !deps_.page        ? "page"
                        : !deps_.login     ? "login"
                        : !deps_.clipboard ? "clipboard"
                                           : nullptr;
  if (missing) throw std::invalid_argument(std::string("mail-link page built without ") + missing);
}

GlobalNavigator& MailLinkPageActions::navigator() const {
  return deps_.entry.navigator ? *deps_.entry.navigator : GlobalNavigator::instance();
}

// The flag changes even while the page is hidden; only the redraw is skipped.
void MailLinkPageActions::setBusy(bool busy) {
  form_.busy = busy;
  if (deps_.page->isShown()) deps_.page->rebuild();
}

QCoro::Task<void> MailLinkPageActions::sendMailLinkFlow() {
  // This copy keeps the shared flag readable after the actions object is destroyed; reading alive_
  // itself would go through a dead `this`.
  const std::shared_ptr<bool> alive = alive_;
  const QString email = form_.email.trimmed();
  if (email.isEmpty()) {
    showErrorToast(kEnterEmail.text());
    co_return;
  }
  // Looks for an @ and nothing more: "user" is refused, "user@host" goes on. Both refusals come
  // before busy is raised, so they have nothing to undo.
  if (!email.contains(u'@')) {
    showErrorToast(kEnterValidEmail.text());
    co_return;
  }
  setBusy(true);
  std::exception_ptr failure;
  panel::MailLinkSendResult result;
  try {
    auto ready = deps_.entry.provider->ensureSdkReady(board::SdkReadyLogTexts::screen());
    co_await std::move(ready);
    // deps_ is read next, so the object must still exist. Whether the page is shown is asked only
    // after the request, so hiding it here does not stop the mail.
    if (!*alive) co_return;
    auto sending = requestMailLoginLink(*deps_.entry.container, email);
    result = co_await std::move(sending);
  } catch (...) {
    // C++ forbids co_await inside a handler, and the failure path waits for a dialog, so the
    // exception is carried out of the block.
    failure = std::current_exception();
  }
  if (!*alive || !deps_.page->isShown()) co_return;
  if (failure) {
    AccountErrorOptions options;
    options.title = kSendFailed.text();
    auto showing =
        showAccountActionError(*deps_.entry.probe, errorMessageOr(failure, kSendFailed.text()),
                               failure, options, navigator());
    co_await std::move(showing);
    if (*alive) setBusy(false);
    co_return;
  }
  switch (result.outcome) {
    case MailLinkSendOutcome::sent:
      // Needs no redraw of its own: the rebuild in the prefill or in setBusy(false) picks up the
      // sent view.
      form_.sent = true;
      showSuccessToast(kSent.text());
      prefillMailLinkFromClipboard();
      break;
    case MailLinkSendOutcome::unavailable:
      showErrorToast(kUnavailable.text());
      // This case returns past the shared setBusy(false) at the end, so it lowers busy itself,
      // before the page closes.
      setBusy(false);
      deps_.page->closePage();
      co_return;
    case MailLinkSendOutcome::tooFrequent: {
      // The panel's own wording wins unless it is absent or blank: "  " trims to empty and gives
      // the stock text.
      const QString message =
          result.message ? QString::fromStdString(*result.message).trimmed() : QString();
      showErrorToast(message.isEmpty() ? kTooFrequent.text() : message);
      break;
    }
  }
  setBusy(false);
}

QCoro::Task<void> MailLinkPageActions::loginFromPastedLink() {
  const std::shared_ptr<bool> alive = alive_;
  // Parsed before anything is sent, so text without a token ends here with busy never raised.
  const std::optional<QString> token = extractMailLoginToken(form_.pasted);
  if (!token) {
    showErrorToast(kBadLink.text());
    co_return;
  }
  setBusy(true);
  std::exception_ptr failure;
  bool signedIn = false;
  try {
    auto signingIn =
        runMailLoginInTraceZone(*deps_.login, form_.email.trimmed(), *token, *deps_.entry.clock);
    signedIn = co_await std::move(signingIn);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!*alive || !deps_.page->isShown()) co_return;
  if (failure) {
    showErrorToast(errorMessageOr(failure, kOperationFailed.text()));
  } else if (signedIn) {
    setBusy(false);
    deps_.page->closePage();
    showSuccessToast(loginSuccessText());
    co_return;
  } else {
    // The login flow answered false instead of throwing, so the reason is read from the account
    // state and its notifier; with no message there, the bad-link text stands in.
    const AccountHandle account = deps_.entry.container->read(accountProvider);
    AccountErrorOptions options;
    options.detail = account.state.errorDetail;
    auto showing = showAccountActionError(*deps_.entry.probe,
                                          account.state.errorMessage.value_or(kBadLink.text()),
                                          account.notifier->lastAuthError, options, navigator());
    co_await std::move(showing);
    if (!*alive) co_return;
  }
  setBusy(false);
}

void MailLinkPageActions::pasteMailLinkFromClipboard() {
  std::optional<QString> text;
  try {
    text = deps_.clipboard->clipboardText();
  } catch (...) {
    log().warn(QStringLiteral("读取剪贴板失败"), LoggedError::current());
    return;
  }
  if (!text || !deps_.page->isShown()) return;
  // Overwrites whatever the field held, unlike the prefill, which leaves a filled field alone.
  form_.pasted = text->trimmed();
  deps_.page->rebuild();
}

void MailLinkPageActions::prefillMailLinkFromClipboard() {
  // sendMailLinkFlow calls this before it lowers busy, so an exception escaping from here would
  // leave the page busy.
  try {
    const std::optional<QString> text = deps_.clipboard->clipboardText();
    if (!text || !deps_.page->isShown()) return;
    // Without the token test unrelated clipboard text would land in the field; without the blank
    // test the user's own input would be lost.
    if (!extractMailLoginToken(*text) || !form_.pasted.trimmed().isEmpty()) return;
    form_.pasted = text->trimmed();
    showSuccessToast(kPickedUp.text());
    deps_.page->rebuild();
  } catch (...) {
  }
}

}  // namespace vusk::panel_api
