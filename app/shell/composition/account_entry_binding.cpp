#include "shell/composition/account_entry_binding.h"

#include "panel_api/account/account_entry.h"
#include "panel_api/account/sign_in.h"
#include "foundation/link_policy.h"
#include "screens/account/sign_in/captcha_dialog.h"
#include "screens/account/sign_in/entry_pages.h"
#include "screens/account/sign_in/mail_link_sheet.h"

namespace vusk::shell {

bool SystemLinkOpener::openExternalLink(QString url) {
  return content::openExternalLinkNow(std::move(url));
}

AccountEntryBinding::AccountEntryBinding(AccountEntryBindingParts parts)
    : clipboard_(std::make_unique<screens::account::SystemClipboardText>()),
      captcha_(std::make_unique<screens::account::WebEngineCaptchaHost>()),
      cleanup_(std::make_unique<panel_api::SignInSwitchCleanup>(parts.signIn)) {
  screens::account::AccountEntryPagesDeps d;
  d.entry.clock = &parts.clock;
  d.entry.container = &parts.container;
  d.entry.provider = &parts.provider;
  d.entry.probe = &parts.probe;
  d.entry.board = parts.config;
  d.captcha = captcha_.get();
  d.credentials = &parts.credentials;
  d.cleanup = cleanup_.get();
  d.links = &links_;
  d.login = &parts.signIn;
  d.clipboard = clipboard_.get();
  d.languageMenu = parts.languageMenu;
  pages_ = std::make_unique<screens::account::AccountEntryPages>(std::move(d), parts.navigator);
  // The captcha step opens its web dialog on the same navigator (its view takes its model).
  screens::account::installCaptchaDialog(parts.navigator);
}

AccountEntryBinding::~AccountEntryBinding() {
  *alive_ = false;
  if (captcha_) captcha_->closeCaptchaDialog();
}

SignInEntryRoutes AccountEntryBinding::routes() {
  std::weak_ptr<bool> alive = alive_;
  screens::account::AccountEntryPages* pages = pages_.get();
  SignInEntryRoutes r;
  r.pushRegistration = [alive, pages]() -> QCoro::Task<void> {
    if (alive.expired()) co_return;
    QCoro::Task<void> pushing = pages->pushRegistration();
    co_await std::move(pushing);
  };
  r.pushPasswordReset = [alive, pages]() -> QCoro::Task<void> {
    if (alive.expired()) co_return;
    QCoro::Task<void> pushing = pages->pushPasswordReset();
    co_await std::move(pushing);
  };
  r.openMailLink = [alive, pages](QString email) {
    if (!alive.expired()) pages->openMailLink(email);
  };
  return r;
}

}  // namespace vusk::shell
