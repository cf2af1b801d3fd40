/*
 * Feeds the sign-in page from the running services and carries its requests back to them.
 * ServiceSignInSources folds start-up state, remote configuration and support availability into
 * one snapshot; fire() passes no values, so a watcher calls facts() to learn what changed.
 * SignInPageBinding keeps the sources and credentials for its whole life, lends them to each page
 * model and acts as that model's host.
 */
#include "shell/composition/sign_in_page_binding.h"

#include "foundation/logger.h"
#include "panel/board_config.h"
#include "panel/panel_startup.h"
#include "panel/remote_config_manager.h"
#include "panel_api/account/account_store.h"
#include "panel_api/account/credentials.h"
#include "panel_api/account/sign_in.h"
#include "screens/settings/general/language_menu.h"
#include "screens/settings/settings_qml_types.h"
#include "shell/composition/account_start.h"
#include "shell/composition/support_chat_binding.h"

namespace vusk::shell {

namespace {

using screens::account::SignInStartup;

SignInStartup startupOf(board::InitializationStatus s) {
  switch (s) {
    case board::InitializationStatus::ready:
      return SignInStartup::ready;
    case board::InitializationStatus::failed:
      return SignInStartup::failed;
    // Every status but ready and failed shows as loading, including one added to the enum later.
    default:
      return SignInStartup::loading;
  }
}

}  // namespace

ServiceSignInSources::ServiceSignInSources(board::InitializationNotifier& init,
                                           board::BoardConfig* config)
    : init_(init), config_(config), context_(std::make_unique<QObject>()) {
  // The notifier keeps its listeners for its whole life: this one checks that the sources are
  // still there.
  init_.listen([alive = std::weak_ptr<bool>(alive_), this](const board::InitializationState&) {
    // alive_ is the last member and so the first destroyed: from then on lock() fails and the
    // sources are not touched.
    if (alive.lock()) fire();
  });
  // The remote configuration's failure flag is the page's own watch (its start subscribes).
  if (config) {
    // The sources are no QObject, so context_ stands as receiver; Qt drops both connections when
    // it is destroyed.
    QObject::connect(config, &board::BoardConfig::remoteConfigChanges, context_.get(),
                     [this] { fire(); });
    QObject::connect(config, &board::BoardConfig::statusStream, context_.get(), [this] { fire(); });
  }
}

ServiceSignInSources::~ServiceSignInSources() { *alive_ = false; }

screens::account::SignInPageFacts ServiceSignInSources::facts() {
  screens::account::SignInPageFacts f;
  const board::InitializationState& s = init_.state();
  f.startup = startupOf(s.status);
  f.startupError = s.errorMessage;
  f.remoteConfigUnreadable = board::remoteConfigFailedNotifier().value();
  // config_ is a QPointer: once the configuration is deleted it reads as null, and mail login as
  // off.
  f.mailLoginEnabled = config_ && config_->fields().mailLoginEnabled;
  f.supportAvailable = supportChatDesk() && supportChatDesk()->isCustomerServiceAvailable();
  return f;
}

state::Subscription ServiceSignInSources::watch(std::function<void()> changed) {
  // Ids start at 1 and are not reused: with 1 and 2 taken, ending 1 and adding another gives 3, so
  // an old subscription cannot erase a newer watcher.
  const int id = ++next_;
  watchers_[id] = std::move(changed);
  return state::Subscription([alive = std::weak_ptr<bool>(alive_), this, id] {
    if (alive.lock()) watchers_.erase(id);
  });
}

void ServiceSignInSources::fire() {
  // A callback may add or end watches, which would upset a loop over the map itself. With 1, 2 and
  // 3 watching, if 1 ends 2, the count check skips 2 and still runs 3; one added meanwhile waits
  // for the next change.
  auto copy = watchers_;
  for (auto& [id, fn] : copy)
    if (watchers_.count(id)) fn();
}

// parts_ is declared first, so the later members are built from it; the argument has been moved
// from by then.
SignInPageBinding::SignInPageBinding(SignInPageBindingParts parts)
    : parts_(std::move(parts)),
      sources_(parts_.initialization, parts_.config),
      credentials_(std::make_unique<panel_api::SavedCredentials>(
          parts_.container.read(panel_api::userStoreProvider), parts_.secureStore)),
      languageMenu_(std::make_unique<screens::settings::LanguageMenuModel>(parts_.container)) {
  // The menu's button is a view of the settings screens.
  screens::settings::useSettingsQmlTypes();
}

SignInPageBinding::~SignInPageBinding() = default;

panel_api::SavedCredentials& SignInPageBinding::credentials() { return *credentials_; }
QObject* SignInPageBinding::languageMenu() const { return languageMenu_.get(); }

// The model is handed pointers to this binding and its members, so the binding must outlive each
// page.
QObject* SignInPageBinding::newPage(QObject* parent) {
  screens::account::SignInPageModelDeps d;
  d.clock = &parts_.clock;
  d.container = &parts_.container;
  d.login = &parts_.login;
  d.credentials = credentials_.get();
  d.probe = &parts_.probe;
  d.sources = &sources_;
  d.host = this;
  // The build's greeting, when it sets one, replaces the title and the subtitle.
  d.greetingOverride = panel_api::signInSubtitleOverride();
  return new screens::account::SignInPageModel(d, parent);
}

QCoro::Task<void> SignInPageBinding::pushRegistrationPage() {
  if (!parts_.routes.pushRegistration) co_return;
  QCoro::Task<void> pushing = parts_.routes.pushRegistration();
  co_await std::move(pushing);
}

QCoro::Task<void> SignInPageBinding::pushPasswordResetPage() {
  if (!parts_.routes.pushPasswordReset) co_return;
  QCoro::Task<void> pushing = parts_.routes.pushPasswordReset();
  co_await std::move(pushing);
}

void SignInPageBinding::openMailLoginSheet(QString email) {
  if (parts_.routes.openMailLink) parts_.routes.openMailLink(std::move(email));
}

void SignInPageBinding::scheduleInitializationAfterFrame() {
  // Without shell:: the name would find this member, which takes no arguments, and not compile.
  shell::scheduleInitializationAfterFrame(parts_.frames, parts_.initialization);
}

QCoro::Task<void> SignInPageBinding::retryInitialization() {
  QCoro::Task<void> refreshing =
      panel_api::forceRefreshInitialization(parts_.initialization, parts_.provider, parts_.prefs);
  co_await std::move(refreshing);
}

// The support chat of the app, when it is set up.
void SignInPageBinding::openCustomerService() {
  if (auto* desk = supportChatDesk()) desk->openCustomerService();
}

}  // namespace vusk::shell
