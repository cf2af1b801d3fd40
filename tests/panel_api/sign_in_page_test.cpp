// The sign-in page's actions and the account error notice, over fakes of the page, its
// navigation, the remembered credentials and the sign-in itself: the form check, what a success
// saves and tells, the dialog a failure opens with what the sign-in left behind, the pages the
// links open and what follows their closing, and results that arrive after the page closed.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QVariant>
#include <functional>
#include <memory>

#include "entry_fakes.h"
#include "foundation/gate.h"
#include "foundation/shared_preferences.h"
#include "foundation/started_task.h"
#include "foundation/state/state_container.h"
#include "foundation/toasts.h"
#include "panel/account_holders.h"
#include "panel/panel_http.h"
#include "panel/remote_config_manager.h"
#include "panel_api/account/account_action_error.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/account/login_diagnostics.h"
#include "panel_api/account/login_errors.h"
#include "panel_api/account/sign_in_page_actions.h"
#include "support/await.h"
#include "support/log_capture.h"
#include "support/temp_root.h"

namespace vusk::panel_api {
namespace {

using test_fakes::FakeNavigator;
using test_fakes::FakeProbe;

using vusk::test::awaitTask;

// The sign-in as the page sees it: runs the scripted outcome on the account notifier.
class ScriptedLogin : public LoginFlowEntry {
 public:
  using Script = std::function<bool(AccountNotifier&)>;
  explicit ScriptedLogin(state::Container& c) : container(c) {}
  // The call is recorded before the gate is waited on and the script runs after it, so a test can
  // close the page in between and the outcome then arrives late. Email and password are taken by
  // value because the coroutine can outlive the caller's strings. With no script set the sign-in
  // succeeds.
  QCoro::Task<bool> loginFlow(QString email, QString password,
                              std::optional<QString> mailToken) override {
    calls.push_back({email, password});
    // The page's own password sign-in is expected to pass no mail token.
    EXPECT_FALSE(mailToken);
    if (gate) co_await Gate::wait(gate);
    // The notifier comes from the same container the actions are given, so whatever a script
    // publishes is the account state the actions can read.
    co_return script ? script(*container.read(accountProvider).notifier) : true;
  }
  state::Container& container;
  Script script;
  // Null means the sign-in runs through without waiting.
  std::shared_ptr<Gate> gate;
  std::vector<std::pair<QString, QString>> calls;
};

// Credential store in memory: it keeps what was saved in order and hands out whatever the test put
// into `remembered`. Saving does not change `remembered`, so a test sets the two sides separately.
class FakeCredentials : public CredentialMemory {
 public:
  QCoro::Task<StoreResult<bool>> saveCredentials(QString email, QString password,
                                                 bool remember) override {
    saved.push_back({email, password, remember});
    co_return StoreResult<bool>(StoreSuccess<bool>{true});
  }
  // `loads` counts on entry and `loadsEnded` after the gate but before the throw, so a failing
  // load counts as ended too. Were it counted after the throw, the start test would wait in vain
  // on its unreadable row.
  QCoro::Task<RememberedCredentials> loadRememberedCredentials() override {
    ++loads;
    if (loadGate) co_await Gate::wait(loadGate);
    ++loadsEnded;
    if (failLoad) throw std::runtime_error("store unreadable");
    co_return remembered;
  }
  std::vector<RememberedCredentials> saved;
  RememberedCredentials remembered;
  bool failLoad = false;
  std::shared_ptr<Gate> loadGate;
  int loads = 0;
  int loadsEnded = 0;
};

class FakePage : public SignInPageNavigation {
 public:
  bool isShown() const override { return shown; }
  QCoro::Task<void> pushRegistrationPage() override {
    pushed << QStringLiteral("register");
    if (closing) co_await Gate::wait(closing);
  }
  QCoro::Task<void> pushPasswordResetPage() override {
    pushed << QStringLiteral("reset");
    if (closing) co_await Gate::wait(closing);
  }
  void openMailLoginSheet(QString email) override { mailSheets << email; }
  void scheduleInitializationAfterFrame() override { ++initsScheduled; }
  void finishCredentialInput() override { ++inputsFinished; }
  void rebuild() override { ++rebuilds; }
  bool shown = true;
  std::shared_ptr<Gate> closing;
  QStringList pushed;
  QStringList mailSheets;
  int initsScheduled = 0;
  int inputsFinished = 0;
  int rebuilds = 0;
};

std::exception_ptr networkError() {
  return std::make_exception_ptr(board::NetworkError(QStringLiteral("Connection refused")));
}
// The panel answered and said no, as opposed to `networkError`, where no answer came. The tests
// use the pair to tell when connectivity is probed.
std::exception_ptr panelRefusal() {
  return std::make_exception_ptr(board::ApiError(QStringLiteral("邮箱或密码错误"), 400));
}

// The state a failed sign-in leaves behind. `errorDetail` is assigned even when `detail` is
// nullopt, so the change carries a detail field either way.
AccountStateChange failure(const QString& message, std::optional<QString> detail) {
  AccountStateChange c;
  c.isLoading = false;
  c.errorMessage = ErrorField(message);
  c.errorDetail = ErrorField(std::move(detail));
  return c;
}

// Member order matters here. `login` takes `container` in its initializer, so the container has to
// come first, and `actions` stands last so that it is destroyed first, while the fakes its
// dependencies point to still exist.
class SignInPageTest : public vusk::test::TempDirFixture {
 protected:
  void SetUp() override {
    // Account storage goes to a file in the test's temporary folder. The override has to be in
    // place before `accountProvider` is first read, which `ScriptedLogin` does when a sign-in
    // runs, not when it is built.
    container.overrideValue<std::shared_ptr<AccountStorage>>(
        storageProvider,
        std::make_shared<SharedPrefsStorage>(SharedPreferences::load(tempPath("prefs.json"))));
    container.overrideValue(board::profileImportProvider, board::ProfileImportHandle{});
    // Dialogs opened through `navigator` end up in `root.shown` from here on.
    navigator.mount(&root);
    SignInPageDeps d;
    d.clock = &clock;
    d.container = &container;
    d.login = &login;
    d.credentials = &credentials;
    d.page = &page;
    d.probe = &probe;
    d.remoteConfigFailed = &remoteConfigFailed;
    d.navigator = &navigator;
    actions = std::make_unique<SignInPageActions>(d);
  }
  // Writes the form fields directly, without checking them, and leaves error texts from an earlier
  // submit in place.
  void type(const QString& email, const QString& password, bool remember) {
    actions->form().email = email;
    actions->form().password = password;
    actions->form().rememberPassword = remember;
  }

  VirtualClock clock;
  state::Container container;
  ScriptedLogin login{container};
  FakeCredentials credentials;
  FakePage page;
  FakeProbe probe;
  board::RemoteConfigKeyMismatch remoteConfigFailed;
  FakeNavigator root;
  GlobalNavigator navigator;
  vusk::test::ToastCapture toasts;
  std::unique_ptr<SignInPageActions> actions;
};

// All rows share one form, so the errors of one row are still there when the next begins.
TEST_F(SignInPageTest, TheFormIsCheckedBeforeAnySignIn) {
  struct Case {
    QString email, password;
    bool emailOk, passwordOk;
  } cases[] = {
      {"", "secret", false, true},
      {"ada.example.com", "secret", false, true},
      {"ada@example.com", "", true, false},
      {"", "", false, false},
  };
  for (const Case& c : cases) {
    type(c.email, c.password, false);
    awaitTask(actions->submitSignIn());
    // Checks clearing as well as setting: the third row has a good address after two bad ones, so
    // the email error left by the second row must be gone.
    EXPECT_EQ(actions->form().emailError.has_value(), !c.emailOk) << c.email.toStdString();
    EXPECT_EQ(actions->form().passwordError.has_value(), !c.passwordOk) << c.email.toStdString();
    if (!c.emailOk) {
      EXPECT_EQ(*actions->form().emailError, SignInPageActions::emailErrorFor(c.email));
    }
    if (!c.passwordOk) {
      EXPECT_EQ(*actions->form().passwordError, SignInPageActions::passwordErrorFor(c.password));
    }
  }
  // Four rejected submits reached neither the sign-in nor a toast; the errors show in the form
  // alone.
  EXPECT_TRUE(login.calls.empty());
  EXPECT_TRUE(toasts.toasts.empty());
  type(QStringLiteral("ada@example.com"), QStringLiteral("secret"), false);
  // The last row left errors on both fields, so a passing check has to remove both.
  EXPECT_TRUE(actions->validateForm());
  EXPECT_FALSE(actions->form().emailError || actions->form().passwordError);
}

// The blanks around both values are deliberate: they show that neither the sign-in nor the store
// gets a trimmed copy.
TEST_F(SignInPageTest, ASuccessSavesTheCredentialsAsTheSwitchSaysAndToasts) {
  for (bool remember : {false, true}) {
    credentials.saved.clear();
    toasts.toasts.clear();
    type(QStringLiteral(" ada@example.com "), QStringLiteral(" pass word "), remember);
    awaitTask(actions->submitSignIn());
    // The sign-in gets the fields as typed.
    EXPECT_EQ(login.calls.back(),
              std::make_pair(QStringLiteral(" ada@example.com "), QStringLiteral(" pass word ")));
    ASSERT_EQ(credentials.saved.size(), 1u);
    EXPECT_EQ(credentials.saved[0].email, QStringLiteral(" ada@example.com "));
    // A save happens with the switch off too, but with an empty password: " pass word " is stored
    // for true and "" for false, while the email is kept in both rounds.
    EXPECT_EQ(credentials.saved[0].password, remember ? QStringLiteral(" pass word ") : QString());
    EXPECT_EQ(credentials.saved[0].rememberPassword, remember);
    EXPECT_EQ(toasts.texts(), QStringList{loginSuccessText()});
    EXPECT_EQ(toasts.toasts[0].kind, ToastKind::success);
  }
  // One finished input for each of the two successes; the counter is not reset between rounds.
  EXPECT_EQ(page.inputsFinished, 2);
  EXPECT_TRUE(root.shown.empty());
}

// A failed sign-in leaves two things: the published state holds the message and detail shown in
// the dialog, and `lastAuthError` holds the exception that decides about probing. Both rows
// publish the same texts, so a difference between them comes from the exception. A refusal opens a
// dialog here, although `showAccountActionError` without `forceDialog` answers it with a toast.
TEST_F(SignInPageTest, AFailureOpensTheAccountErrorDialogWithWhatTheSignInLeft) {
  struct Case {
    const char* name;
    std::exception_ptr error;
    bool probed;
  } cases[] = {
      {"network failure", networkError(), true},
      {"panel refusal", panelRefusal(), false},
  };
  for (const Case& c : cases) {
    root.shown.clear();
    probe.probes = 0;
    // Capturing `c` by reference works because the sign-in is awaited within the same round, and
    // the next round replaces the script.
    login.script = [&c](AccountNotifier& n) {
      n.lastAuthError = c.error;
      n.publish(
          failure(QStringLiteral("could not sign in"), QStringLiteral("auth · 12ms · ERR-1")));
      return false;
    };
    type(QStringLiteral("ada@example.com"), QStringLiteral("secret"), true);
    awaitTask(actions->submitSignIn());
    ASSERT_EQ(root.shown.size(), 1u) << c.name;
    const DialogContent& d = root.shown[0];
    EXPECT_EQ(d.kind, kAccountErrorDialogKind);
    EXPECT_EQ(d.properties.value("title").toString(), loginFailedTitle()) << c.name;
    EXPECT_EQ(d.properties.value("message").toString(), QStringLiteral("could not sign in"));
    EXPECT_EQ(d.properties.value("detail").toString(), QStringLiteral("auth · 12ms · ERR-1"));
    // The report is in the dialog exactly when the probe ran: once for the network failure, not at
    // all for the refusal.
    EXPECT_EQ(d.properties.contains("connectivityReport"), c.probed) << c.name;
    EXPECT_EQ(probe.probes, c.probed ? 1 : 0) << c.name;
    EXPECT_TRUE(toasts.toasts.empty()) << c.name;
    // The switch was on, so this shows that a failed sign-in does not store what was typed.
    EXPECT_TRUE(credentials.saved.empty()) << c.name;
    EXPECT_EQ(page.inputsFinished, 0);
  }
}

TEST_F(SignInPageTest, NothingIsToldForARefusedStartOrAPageThatClosed) {
  // A second start refused while one runs leaves no message: nothing to tell.
  login.script = [](AccountNotifier&) { return false; };
  type(QStringLiteral("ada@example.com"), QStringLiteral("secret"), false);
  awaitTask(actions->submitSignIn());
  EXPECT_TRUE(root.shown.empty());
  EXPECT_TRUE(toasts.toasts.empty());

  // The page closes while the sign-in runs: the credentials are still saved, nothing is shown.
  for (bool succeeds : {true, false}) {
    page.shown = true;
    login.gate = std::make_shared<Gate>();
    login.script = [succeeds](AccountNotifier& n) {
      // The failing round does publish a message. Without it the silence checked below could come
      // from the missing message and not from the closed page.
      if (!succeeds) n.publish(failure(QStringLiteral("no"), std::nullopt));
      return succeeds;
    };
    credentials.saved.clear();
    // The actions go in as a parameter, not a capture. A parameter is copied into the coroutine's
    // frame, whereas a capture would live in the temporary lambda, which is gone once this
    // statement ends and the coroutine still waits.
    auto running = startTask<bool>([](SignInPageActions* a) -> QCoro::Task<bool> {
      co_await a->submitSignIn();
      co_return true;
    }(actions.get()));
    // The sign-in is waiting at its gate here, so the page closes in the middle of the run.
    page.shown = false;
    login.gate->open();
    awaitTask(resultOf<bool>(running));
    EXPECT_EQ(credentials.saved.size(), succeeds ? 1u : 0u);
    EXPECT_TRUE(root.shown.empty());
    EXPECT_TRUE(toasts.toasts.empty());
  }

  // The page and its actions go while the sign-in runs: the run ends without touching them,
  // and what was typed is still remembered.
  page.shown = true;
  // Reset so that the zero expected below speaks for this run alone.
  page.inputsFinished = 0;
  login.gate = std::make_shared<Gate>();
  login.script = [](AccountNotifier&) { return true; };
  credentials.saved.clear();
  auto running = startTask<bool>([](SignInPageActions* a) -> QCoro::Task<bool> {
    co_await a->submitSignIn();
    co_return true;
  }(actions.get()));
  // `page.shown` stays true, so the page's own answer cannot be what stops the run; it has to
  // notice that the actions are gone. After its wait it may not read a member of them, the form
  // included.
  actions.reset();
  login.gate->open();
  awaitTask(resultOf<bool>(running));
  // The form went with the actions, so the saved values must have been taken out of it before the
  // wait. The store belongs to the fixture and is still there.
  EXPECT_EQ(credentials.saved.size(), 1u);
  EXPECT_EQ(page.inputsFinished, 0) << "the gone page was not touched";
  EXPECT_TRUE(toasts.toasts.empty());
}

// Closing the registration page reloads the credentials and schedules the start-up; closing the
// reset page does the scheduling alone.
TEST_F(SignInPageTest, TheLinksOpenTheirPagesAndWhatFollowsWaitsForTheirClosing) {
  credentials.remembered = {QStringLiteral("new@example.com"), QStringLiteral("fresh"), true};
  actions->form().rememberPassword = true;  // as the page's start filled it from the store
  page.closing = std::make_shared<Gate>();
  auto registering = startTask<bool>([](SignInPageActions* a) -> QCoro::Task<bool> {
    co_await a->openRegisterFromSignIn();
    co_return true;
  }(actions.get()));
  // Checked without running the event loop: the page is pushed before the first wait.
  EXPECT_EQ(page.pushed, QStringList{QStringLiteral("register")});
  EXPECT_EQ(credentials.loads, 0) << "still open";
  EXPECT_EQ(page.initsScheduled, 0);
  // Stands for the user closing the registration page.
  page.closing->open();
  awaitTask(resultOf<bool>(registering));
  EXPECT_EQ(credentials.loads, 1);
  EXPECT_EQ(actions->form().email, QStringLiteral("new@example.com"));
  EXPECT_EQ(actions->form().password, QStringLiteral("fresh"));
  EXPECT_EQ(page.initsScheduled, 1);

  // With no gate the pushed pages close at once, so the calls below can simply be awaited.
  page.closing.reset();
  awaitTask(actions->openResetFromSignIn());
  EXPECT_EQ(page.pushed.back(), QStringLiteral("reset"));
  EXPECT_EQ(credentials.loads, 1) << "the reset page does not reload the credentials";
  EXPECT_EQ(page.initsScheduled, 2);

  // The user unticks "Remember Password" before registering: it stays off and no password shows.
  actions->form().rememberPassword = false;
  actions->form().password.clear();
  awaitTask(actions->openRegisterFromSignIn());
  // The store still holds "fresh" with its switch on, yet the reload takes over just the email:
  // the switch in the form outranks the stored one.
  EXPECT_EQ(actions->form().email, QStringLiteral("new@example.com"));
  EXPECT_FALSE(actions->form().rememberPassword);
  EXPECT_EQ(actions->form().password, QString());

  actions->form().email = QStringLiteral("  ada@example.com \t");
  // The mail sheet gets the address without the surrounding blanks and tab, unlike the password
  // sign-in, which passes it on as typed.
  actions->openMailLoginEntry();
  EXPECT_EQ(page.mailSheets, QStringList{QStringLiteral("ada@example.com")});
}

// The start runs its steps without waiting between them: the panel start-up is scheduled while
// the remembered credentials still load, and the remote configuration's failure flag rebuilds
// the page on each change while it is shown, and nothing once it closed.
TEST_F(SignInPageTest, TheStartSchedulesWithoutWaitingAndFollowsTheFailureFlagWhileShown) {
  struct Case {
    const char* name;
    RememberedCredentials stored;
    bool fail;
    QString email, password;
    bool remember;
  } cases[] = {
      {"remembered", {"ada@example.com", "secret", true}, false, "ada@example.com", "secret", true},
      {"e-mail only", {"ada@example.com", "secret", false}, false, "ada@example.com", "", false},
      {"nothing stored", {}, false, "", "", false},
      {"unreadable", {"ada@example.com", "secret", true}, true, "", "", false},
  };
  for (const Case& c : cases) {
    // A start works once per object, so every row needs new actions. The old ones go first, and
    // their watch on the failure flag with them.
    actions.reset();
    page.initsScheduled = 0;
    credentials.remembered = c.stored;
    credentials.failLoad = c.fail;
    // A new closed gate holds this row's load until the checks made before it ends are done.
    credentials.loadGate = std::make_shared<Gate>();
    SignInPageDeps d{&clock, &container,          &login,    &credentials, &page,
                     &probe, &remoteConfigFailed, &navigator};
    actions = std::make_unique<SignInPageActions>(d);
    actions->start();
    EXPECT_EQ(page.initsScheduled, 1) << c.name << ": scheduled while the load still waits";
    EXPECT_EQ(actions->form().email, QString()) << c.name;
    actions->start();
    EXPECT_EQ(credentials.loads, 1) << c.name << ": a second start does nothing";
    credentials.loadGate->open();
    // `start` gives back nothing to await, so the event loop is turned until the load has ended.
    // The limit of 50 rounds makes a stuck load fail at the assertion below and not hang the test.
    for (int i = 0; i < 50 && credentials.loadsEnded == 0; ++i) QCoreApplication::processEvents();
    ASSERT_EQ(credentials.loadsEnded, 1) << c.name;
    EXPECT_EQ(actions->form().email, c.email) << c.name;
    // The e-mail-only row has "secret" in the store with the switch off, and the form must still
    // show no password. The unreadable row has a complete entry, but the load throws and the form
    // stays as if nothing were stored.
    EXPECT_EQ(actions->form().password, c.password) << c.name;
    EXPECT_EQ(actions->form().rememberPassword, c.remember) << c.name;
    EXPECT_EQ(page.initsScheduled, 1) << c.name;
    // Both counters start again, since the next row expects exactly one load.
    credentials.loads = credentials.loadsEnded = 0;
  }
  credentials.loadGate.reset();
  // Counted from here because the rows above may already have caused rebuilds. The actions of the
  // last row are still alive and watching.
  const int before = page.rebuilds;
  remoteConfigFailed.set(true);
  EXPECT_EQ(page.rebuilds, before + 1);
  remoteConfigFailed.set(true);
  EXPECT_EQ(page.rebuilds, before + 1) << "no change, no rebuild";
  page.shown = false;
  remoteConfigFailed.set(false);
  EXPECT_EQ(page.rebuilds, before + 1) << "a closed page is not rebuilt";
  // Shown again, so that a missing rebuild below can be put down to the destroyed actions and not
  // to a hidden page.
  page.shown = true;
  actions.reset();
  // A real change, as the flag was set to false while the page was hidden.
  remoteConfigFailed.set(true);
  EXPECT_EQ(page.rebuilds, before + 1) << "the watch goes with the page";
}

// A network failure gets a dialog by itself, anything else a toast unless `forceDialog` is set.
// Probing follows the kind of error and not the dialog: the forced refusal opens one without a
// probe.
TEST_F(SignInPageTest, TheAccountErrorNoticeChoosesDialogOrToast) {
  struct Case {
    const char* name;
    std::exception_ptr error;
    bool force;
    bool dialog;
    bool probed;
  } cases[] = {
      {"network failure", networkError(), false, true, true},
      {"panel refusal", panelRefusal(), false, false, false},
      {"panel refusal, dialog asked for", panelRefusal(), true, true, false},
      {"no error object", nullptr, false, false, false},
  };
  for (const Case& c : cases) {
    root.shown.clear();
    toasts.toasts.clear();
    probe.probes = 0;
    AccountErrorOptions o;
    o.forceDialog = c.force;
    awaitTask(showAccountActionError(probe, QStringLiteral("it failed"), c.error, o, navigator));
    EXPECT_EQ(root.shown.size(), c.dialog ? 1u : 0u) << c.name;
    EXPECT_EQ(toasts.toasts.size(), c.dialog ? 0u : 1u) << c.name;
    EXPECT_EQ(probe.probes, c.probed ? 1 : 0) << c.name;
    if (!c.dialog) {
      EXPECT_EQ(toasts.toasts[0].kind, ToastKind::error) << c.name;
      // No dialog was opened in this row, so `root.shown[0]` below would not exist.
      continue;
    }
    const QVariantMap& p = root.shown[0].properties;
    EXPECT_EQ(p.value("message").toString(), QStringLiteral("it failed")) << c.name;
    // A network failure without a given detail shows its own technical line.
    EXPECT_EQ(p.contains("detail"), c.probed) << c.name;
    EXPECT_FALSE(p.value("tlsFlag").toBool()) << c.name;
  }

  // A title of the caller's; a certificate failure says so.
  root.shown.clear();
  AccountErrorOptions titled;
  titled.title = QStringLiteral("Reset failed");
  // The dialog is asked for here, so this case checks the title and the certificate flag, not
  // whether such a failure would open a dialog by itself.
  titled.forceDialog = true;
  const auto certificate = std::make_exception_ptr(board::HttpFailure(
      board::HttpFailureKind::badCertificate, nullptr, std::nullopt, board::CauseKind::tlsHandshake,
      QStringLiteral("certificate verify failed")));
  awaitTask(showAccountActionError(probe, QStringLiteral("x"), certificate, titled, navigator));
  ASSERT_EQ(root.shown.size(), 1u);
  EXPECT_EQ(root.shown[0].properties.value("title").toString(), QStringLiteral("Reset failed"));
  EXPECT_TRUE(root.shown[0].properties.value("tlsFlag").toBool());

  // Without a mounted navigator nothing is shown at all.
  navigator.unmount(&root);
  root.shown.clear();
  toasts.toasts.clear();
  AccountErrorOptions plain;
  // One call for each way out: the network failure would open a dialog and the refusal would
  // toast. Both stay silent, so the toast depends on a mounted navigator as well.
  awaitTask(showAccountActionError(probe, QStringLiteral("x"), networkError(), plain, navigator));
  awaitTask(showAccountActionError(probe, QStringLiteral("x"), panelRefusal(), plain, navigator));
  EXPECT_TRUE(root.shown.empty());
  EXPECT_TRUE(toasts.toasts.empty());
}

}  // namespace
}  // namespace vusk::panel_api
