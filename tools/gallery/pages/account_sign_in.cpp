// The sign-in page over its view-model, signed out: while the panel configuration loads (the
// login control disabled), the form ready with remembered credentials and the mail-link entry,
// the failure card after a start-up that could not reach the server with the probe's hint, and
// a sign-in running (the login control busy).

#include <QTemporaryDir>
#include <memory>

#include "foundation/clock.h"
#include "foundation/shared_preferences.h"
#include "foundation/user_messages.h"
#include "pages/all.h"
#include "pages/page_support.h"
#include "panel/account_holders.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/account/account_store.h"
#include "screens/account/account_qml_types.h"
#include "screens/account/sign_in/sign_in_page.h"

namespace vusk::gallery {

namespace {

using screens::account::SignInPageFacts;
using screens::account::SignInPageModel;
using screens::account::SignInStartup;

// The start-up's own text for a connection failure, in the shot's language.
QString connFailedText() {
  // Looked up on every call and not kept, so the language in force when the page is built decides
  // the text.
  return userMessage("errConnFailed",
                     "Can't reach the server, please check your network and retry");
}

// The callback given to watch is dropped and an empty subscription returned, so the page never
// hears of a change. The facts must therefore be set before the page model is built.
struct FixedSources final : screens::account::SignInPageSources {
  SignInPageFacts current;
  SignInPageFacts facts() override { return current; }
  state::Subscription watch(std::function<void()>) override { return {}; }
};

// Leaving the page does nothing, and the coroutines end at once, so a caller awaiting one is not
// left hanging. A retry ends the same way and changes no facts.
struct NoPages final : screens::account::SignInPageHost {
  QCoro::Task<void> pushRegistrationPage() override { co_return; }
  QCoro::Task<void> pushPasswordResetPage() override { co_return; }
  void openMailLoginSheet(QString) override {}
  void openCustomerService() override {}
  void scheduleInitializationAfterFrame() override {}
  QCoro::Task<void> retryInitialization() override { co_return; }
};

// Refuses at once without touching the account state; the busy look comes from setSigningIn
// instead.
struct NoSignIn final : panel_api::LoginFlowEntry {
  QCoro::Task<bool> loginFlow(QString, QString, std::optional<QString>) override {
    co_return false;
  }
};

// Saving reports success but keeps nothing, and loading gives the same credentials each time, so
// one shot can't change what the next one shows.
struct Remembered final : panel_api::CredentialMemory {
  QCoro::Task<panel_api::StoreResult<bool>> saveCredentials(QString, QString, bool) override {
    co_return panel_api::StoreResult<bool>(panel_api::StoreSuccess<bool>{true});
  }
  QCoro::Task<panel_api::RememberedCredentials> loadRememberedCredentials() override {
    co_return panel_api::RememberedCredentials{QStringLiteral("ada@example.com"),
                                               QStringLiteral("correct horse"), true};
  }
};

// Answers without any network traffic, so the failure card's hint doesn't depend on the machine
// the gallery runs on.
struct ServerDown final : panel_api::ConnectivityProbe {
  QCoro::Task<NetVerdict> probeConnectivity() override { co_return NetVerdict::serverUnreachable; }
};

// What the page is built over, placed before the model that takes it.
struct SignInStubs {
  explicit SignInStubs(SignInPageFacts facts) {
    // The type is spelled out because make_shared gives a pointer to the derived storage, while
    // the provider is overridden with one to AccountStorage. The preferences file lies in the
    // temporary directory, away from the user's own settings.
    container.overrideValue<std::shared_ptr<panel_api::AccountStorage>>(
        panel_api::storageProvider,
        std::make_shared<panel_api::SharedPrefsStorage>(
            SharedPreferences::load(dir.filePath(QStringLiteral("prefs.json")).toStdString())));
    container.overrideValue(board::profileImportProvider, board::ProfileImportHandle{});
    sources.current = facts;
  }
  // Hands out bare pointers to this object's members. Nothing is transferred, so the stubs must
  // outlive the page model that receives them.
  screens::account::SignInPageModelDeps deps() {
    screens::account::SignInPageModelDeps d;
    d.clock = &clock;
    d.container = &container;
    d.login = &login;
    d.credentials = &credentials;
    d.probe = &probe;
    d.sources = &sources;
    d.host = &pages;
    return d;
  }
  // Declared first, so it is destroyed last: the container, with the storage over the preferences
  // file, is gone before the directory is removed.
  QTemporaryDir dir;
  // The page runs on this clock and not on the shot's; no code here moves it forward.
  VirtualClock clock;
  state::Container container;
  FixedSources sources;
  NoPages pages;
  NoSignIn login;
  Remembered credentials;
  ServerDown probe;
};

// The stubs must stay the first base: deps() is called on them to build the page model, so their
// members have to be constructed by then, with the facts already set.
class GallerySignInPage : private SignInStubs, public SignInPageModel {
 public:
  explicit GallerySignInPage(SignInPageFacts facts)
      : SignInStubs(facts), SignInPageModel(SignInStubs::deps()) {}
  // Shows a running sign-in without starting one. Only the loading flag is published and nothing
  // here takes it back, so the control stays busy for the shot.
  void setSigningIn() {
    panel_api::AccountStateChange c;
    c.isLoading = true;
    // Needs a live notifier, so accountProvider is not overridden in the stubs; a handle with a
    // null notifier, as on the top-up page, would break this line.
    container.read(panel_api::accountProvider).notifier->publish(c);
  }
};

// Turns the name of a state into the facts the page starts from; what a state does beyond that is
// left to its prepare step.
SignInPageFacts factsFor(const QString& state) {
  SignInPageFacts f;
  // Loading is simply the default facts, so a changed default in SignInPageFacts would change this
  // shot.
  if (state == QLatin1String("loading")) return f;
  if (state == QLatin1String("failure")) {
    f.startup = SignInStartup::failed;
    f.startupError = connFailedText();
    return f;
  }
  // Every other name ends up here: "form", but also "login-running" and "field-errors", which need
  // a usable form to act on. A new state gets the ready form unless it is given a branch above.
  f.startup = SignInStartup::ready;
  f.mailLoginEnabled = true;
  f.supportAvailable = true;
  return f;
}

}  // namespace

void registerAccountSignInPages(GalleryRegistry& registry) {
  screens::account::useAccountQmlTypes();
  GalleryState running{.name = QStringLiteral("login-running"),
                       .prepare = [](ShotContext& c) -> QCoro::Task<void> {
                         static_cast<GallerySignInPage*>(c.model)->setSigningIn();
                         co_return;
                       }};
  // An address without "@" and no password, submitted: each field shows what is wrong with it.
  GalleryState fieldErrors{.name = QStringLiteral("field-errors"),
                           .prepare = [](ShotContext& c) -> QCoro::Task<void> {
                             auto* page = static_cast<GallerySignInPage*>(c.model);
                             // Both fields are set outright, so the remembered credentials don't
                             // count when submit checks them.
                             page->setEmail(QStringLiteral("ada.example.com"));
                             page->setPassword(QString());
                             page->submit();
                             co_return;
                           }};
  registry.add({
      .id = QStringLiteral("sign-in"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Screens/Account/qml/SignInPage.qml")),
      .factory = [](ShotContext& c) -> std::unique_ptr<QObject> {
        // The state's name is needed already here, because the facts are fixed once the page is
        // built.
        return std::make_unique<GallerySignInPage>(factsFor(c.state));
      },
      .states = {plainState(QStringLiteral("loading")), plainState(QStringLiteral("form")),
                 plainState(QStringLiteral("failure")), running, fieldErrors},
  });
}

}  // namespace vusk::gallery
