#pragma once

// The registration, password-reset and mail-link pages the sign-in page's links open, built over
// the app's services: the captcha dialog in a web view, the remembered credentials the sign-in
// page keeps, the system's link opener and clipboard.

#include <memory>

#include "panel_api/account/account_entry.h"
#include "shell/composition/sign_in_page_binding.h"

namespace vusk {
class Clock;
namespace board {
class BoardConfig;
class BoardSdkProvider;
}  // namespace board
namespace panel_api {
class ConnectivityProbe;
class CredentialMemory;
class SignIn;
class SignInSwitchCleanup;
}  // namespace panel_api
namespace screens::account {
class AccountEntryPages;
class SystemClipboardText;
class WebEngineCaptchaHost;
}  // namespace screens::account
namespace state {
class Container;
}
namespace ui {
class RootNavigatorState;
}
}  // namespace vusk

namespace vusk::shell {

// Opens links with the system's handler, under the content link policy (web links with a host,
// mail and Telegram); anything else is refused without reaching the system.
class SystemLinkOpener final : public panel_api::ExternalLinkOpener {
 public:
  bool openExternalLink(QString url) override;
};

struct AccountEntryBindingParts {
  Clock& clock;
  state::Container& container;
  board::BoardSdkProvider& provider;
  panel_api::ConnectivityProbe& probe;
  // None: the process's remote configuration, when there is one.
  board::BoardConfig* config = nullptr;
  // Where the pages show.
  ui::RootNavigatorState& navigator;
  panel_api::CredentialMemory& credentials;
  panel_api::SignIn& signIn;
  // The language menu the registration and reset pages show in their bars; none: no menu.
  QObject* languageMenu = nullptr;
};

class AccountEntryBinding {
 public:
  explicit AccountEntryBinding(AccountEntryBindingParts parts);
  ~AccountEntryBinding();
  AccountEntryBinding(const AccountEntryBinding&) = delete;
  AccountEntryBinding& operator=(const AccountEntryBinding&) = delete;

  // The sign-in page's links, onto these pages; valid while this binding lives.
  SignInEntryRoutes routes();
  screens::account::AccountEntryPages& pages() { return *pages_; }

 private:
  SystemLinkOpener links_;
  std::unique_ptr<screens::account::SystemClipboardText> clipboard_;
  std::unique_ptr<screens::account::WebEngineCaptchaHost> captcha_;
  std::unique_ptr<panel_api::SignInSwitchCleanup> cleanup_;
  std::unique_ptr<screens::account::AccountEntryPages> pages_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk::shell
