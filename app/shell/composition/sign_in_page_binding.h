#pragma once

// The sign-in page built over the running services: the panel connection's start-up state, the
// remote configuration's unreadable flag and mail-login switch, the sign-in and the remembered
// credentials, the connectivity probe, and the after-frame start. The "/login" route asks it
// for a fresh page model on every visit (newPage); the model goes with the route's view.
//
// The registration, password-reset and mail-link pages are reached through the routes given
// here; without them the links do nothing.

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>

#include "foundation/clock.h"
#include "foundation/preferences_store.h"
#include "foundation/state/state_container.h"
#include "foundation/window_control.h"
#include "screens/account/sign_in/sign_in_page.h"

namespace vusk {
namespace board {
class BoardConfig;
class BoardSdkProvider;
class InitializationNotifier;
}  // namespace board
namespace panel_api {
class ConnectivityProbe;
class LoginFlowEntry;
class SavedCredentials;
}  // namespace panel_api
namespace platform {
class CredentialStore;
}
namespace screens::settings {
class LanguageMenuModel;
}
}  // namespace vusk

namespace vusk::shell {

// The pages the sign-in page's links open. A push completes when its page has closed.
struct SignInEntryRoutes {
  std::function<QCoro::Task<void>()> pushRegistration;
  std::function<QCoro::Task<void>()> pushPasswordReset;
  std::function<void(QString email)> openMailLink;
};

// What the page reads of the services, with one change callback for all of them.
class ServiceSignInSources final : public screens::account::SignInPageSources {
 public:
  // `config` may be null (no remote configuration); the rest outlives the sources.
  ServiceSignInSources(board::InitializationNotifier& init, board::BoardConfig* config);
  ~ServiceSignInSources() override;

  screens::account::SignInPageFacts facts() override;
  state::Subscription watch(std::function<void()> changed) override;

 private:
  void fire();

  board::InitializationNotifier& init_;
  QPointer<board::BoardConfig> config_;
  std::unique_ptr<QObject> context_;
  std::map<int, std::function<void()>> watchers_;
  int next_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

struct SignInPageBindingParts {
  Clock& clock;
  state::Container& container;
  AfterFrameHook& frames;
  PreferencesStore& prefs;
  board::InitializationNotifier& initialization;
  board::BoardSdkProvider& provider;
  panel_api::LoginFlowEntry& login;
  // Where a remembered password is kept.
  platform::CredentialStore& secureStore;
  panel_api::ConnectivityProbe& probe;
  board::BoardConfig* config = nullptr;
  SignInEntryRoutes routes;
};

class SignInPageBinding final : public QObject, private screens::account::SignInPageHost {
  Q_OBJECT
  // The language menu of the sign-in page's app bar and of the other account-entry pages: a
  // pick is stored as the app's locale, which the root view then applies.
  Q_PROPERTY(QObject* languageMenu READ languageMenu CONSTANT)
 public:
  explicit SignInPageBinding(SignInPageBindingParts parts);
  ~SignInPageBinding() override;

  // A page model for one visit of the route, owned by `parent` (the route's view).
  Q_INVOKABLE QObject* newPage(QObject* parent);
  SignInPageBindingParts& parts() { return parts_; }
  // The remembered e-mail and password the page fills its form from (registration signs in
  // through the same memory).
  panel_api::SavedCredentials& credentials();
  QObject* languageMenu() const;

 private:
  QCoro::Task<void> pushRegistrationPage() override;
  QCoro::Task<void> pushPasswordResetPage() override;
  void openMailLoginSheet(QString email) override;
  void openCustomerService() override;
  void scheduleInitializationAfterFrame() override;
  QCoro::Task<void> retryInitialization() override;

  SignInPageBindingParts parts_;
  ServiceSignInSources sources_;
  std::unique_ptr<panel_api::SavedCredentials> credentials_;
  std::unique_ptr<screens::settings::LanguageMenuModel> languageMenu_;
};

}  // namespace vusk::shell
