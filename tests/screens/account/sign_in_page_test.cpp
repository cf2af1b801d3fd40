// The sign-in page's view-model without a scene: the form check before any request, the login
// control while the configuration loads and while a sign-in runs, the failure card's text by
// start-up error and verdict, its probe's generation against a late verdict after Retry, the
// fixed card of an unreadable configuration, what a success saves and tells, the failure
// dialog, the links, and the start-up scheduled once per page after its first frame.

#include <gtest/gtest.h>

#include "panel_api/account/login_errors.h"
#include "panel_api/user_centre/page_texts.h"
#include "screens/tools/diagnostics/connectivity_probe.h"
#include "sign_in_page_rig.h"
#include "support/test_language.h"

namespace vusk::screens::account {
namespace {

using test_rig::SignInRig;

// The general connection error. The card puts a probe's advice in its place for some verdicts, so
// the tests below use it where the verdict should decide the text.
const QString kConnFailed =
    QStringLiteral("Can't reach the server, please check your network and retry");

// nullopt stands for a start that failed without leaving an error text.
SignInPageFacts failedWith(std::optional<QString> error) {
  SignInPageFacts f;
  f.startup = SignInStartup::failed;
  f.startupError = std::move(error);
  return f;
}

SignInPageFacts ready() {
  SignInPageFacts f;
  f.startup = SignInStartup::ready;
  return f;
}

panel_api::AccountStateChange loading(bool on) {
  panel_api::AccountStateChange c;
  c.isLoading = on;
  return c;
}

class SignInPageModelTest : public SignInRig {
 protected:
  // The language is set before the rig and reset after it, so a model lives wholly under English,
  // which the expected texts are written in.
  void SetUp() override {
    test::useTestLanguage("en");
    SignInRig::SetUp();
  }
  void TearDown() override {
    SignInRig::TearDown();
    test::resetTestLanguage();
  }
  // The same notifier the scripted login hands to its script, so publishing here changes the
  // account state as a running sign-in would.
  panel_api::AccountNotifier& notifier() {
    return *container.read(panel_api::accountProvider).notifier;
  }
};

TEST_F(SignInPageModelTest, AnEmailWithoutAtSignStartsNoRequest) {
  sources.current = ready();
  SignInPageModel& m = build();
  m.setEmail(QStringLiteral("ada.example.com"));
  m.setPassword(QStringLiteral("secret"));
  m.submit();
  EXPECT_EQ(m.emailError(), QStringLiteral("Email"));
  // Only the field at fault is marked: the password "secret" passes while the e-mail is refused.
  EXPECT_TRUE(m.passwordError().isEmpty());
  m.setEmail(QString());
  m.setPassword(QString());
  m.submit();
  EXPECT_EQ(m.passwordError(), QStringLiteral("Password"));
  EXPECT_TRUE(login.calls.empty());
}

// A refused field shows its label as its error; the fields' validators and the check made on
// submit agree.
TEST_F(SignInPageModelTest, EachRefusedFieldShowsItsErrorUnderTheFieldAndOnSubmit) {
  sources.current = ready();
  SignInPageModel& m = build();
  // A lone space is refused as an e-mail but accepted as a password, since spaces can belong to a
  // password. The last row therefore expects no error at all and is the one not submitted.
  struct Case {
    const char* email;
    const char* password;
    const char* emailError;
    const char* passwordError;
  } cases[] = {
      {"", "secret", "Email", ""},
      {"ada.example.com", "secret", "Email", ""},
      {" ", "secret", "Email", ""},
      {"ada@example.com", "", "", "Password"},
      {"", "", "Email", "Password"},
      {"ada@example.com", " ", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.email) + " / " + c.password);
    m.setEmail(QString::fromUtf8(c.email));
    m.setPassword(QString::fromUtf8(c.password));
    EXPECT_EQ(m.emailErrorFor(m.email()), QString::fromUtf8(c.emailError));
    EXPECT_EQ(m.passwordErrorFor(m.password()), QString::fromUtf8(c.passwordError));
    // A form that passes would sign in; only the refused ones are submitted.
    if (!*c.emailError && !*c.passwordError) continue;
    m.submit();
    // One model serves all the rows, so each submit must also clear what the last one left: after
    // " " / "secret" the e-mail error is "Email", and the next row, with a good address and no
    // password, expects it empty.
    EXPECT_EQ(m.emailError(), QString::fromUtf8(c.emailError));
    EXPECT_EQ(m.passwordError(), QString::fromUtf8(c.passwordError));
  }
  EXPECT_TRUE(login.calls.empty());
}

TEST_F(SignInPageModelTest, TheLoginControlFollowsTheConfigurationAndTheAccount) {
  // Default facts are neither ready nor failed, and the page takes them as a configuration still
  // loading.
  SignInPageModel& m = build();
  EXPECT_TRUE(m.configLoading());
  EXPECT_EQ(m.loginText(), QStringLiteral("Loading configuration..."));
  EXPECT_FALSE(m.loginEnabled());
  EXPECT_FALSE(m.failureShown());
  // Both fields are valid, so an empty call list after submit() can only come from the disabled
  // control and not from the form check.
  m.setEmail(QStringLiteral("ada@example.com"));
  m.setPassword(QStringLiteral("secret"));
  m.submit();  // disabled: nothing
  EXPECT_TRUE(login.calls.empty());

  sources.set(ready());
  EXPECT_EQ(m.loginText(), QStringLiteral("Login"));
  EXPECT_TRUE(m.loginEnabled());
  // The page started no login here: signingIn() follows the account state, whoever set it.
  notifier().publish(loading(true));
  EXPECT_TRUE(m.signingIn());
  EXPECT_FALSE(m.loginEnabled());
  m.submit();
  EXPECT_TRUE(login.calls.empty());
  notifier().publish(loading(false));
  EXPECT_TRUE(m.loginEnabled());
}

TEST_F(SignInPageModelTest, TheCardTextFollowsTheErrorAndTheVerdict) {
  const QString tls = QStringLiteral(
      "HandshakeException: Handshake error in client (OS Error: CERTIFICATE_VERIFY_FAILED: "
      "unable to get local issuer certificate)");
  // The rows show which side wins. The connection error gives way to serverUnreachable and
  // offline, and even a specific error gives way to hijacked, while the certificate error and
  // "Panel list is empty" stand against otherProxy. With no error at all, otherProxy brings its
  // own advice and serverReachable leaves the general hint.
  struct Case {
    std::optional<QString> error;
    NetVerdict verdict;
    QString expected;
  } cases[] = {
      {kConnFailed, NetVerdict::serverUnreachable,
       QStringLiteral("Unable to reach the server. Please try again later.")},
      {kConnFailed, NetVerdict::offline,
       QStringLiteral("No network connection. Check your network settings.")},
      {QStringLiteral("Panel refused the start"), NetVerdict::hijacked,
       QStringLiteral(
           "The server address is intercepted by another proxy app. Quit it and retry.")},
      {tls, NetVerdict::otherProxy, panel_api::sanitizeErrorText(tls)},
      {QStringLiteral("Panel list is empty"), NetVerdict::otherProxy,
       QStringLiteral("Panel list is empty")},
      {std::nullopt, NetVerdict::otherProxy,
       QStringLiteral("Unable to reach the server. Quit other proxy apps and retry.")},
      // The panel answers now: the start-up's own error, never "Unable to reach the server".
      {kConnFailed, NetVerdict::serverReachable, panel_api::sanitizeErrorText(kConnFailed)},
      {std::nullopt, NetVerdict::serverReachable, QStringLiteral("Please check network and retry")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(startupFailureText(c.error, false, c.verdict), c.expected)
        << c.error.value_or(QStringLiteral("(none)")).toStdString();
  }
  // A running probe hides the error until it ends. With no probe and no verdict, the next two
  // checks expect the error itself, or the general hint when there is none.
  EXPECT_EQ(startupFailureText(kConnFailed, true, std::nullopt),
            QStringLiteral("Checking network…"));
  EXPECT_EQ(startupFailureText(std::nullopt, false, std::nullopt),
            QStringLiteral("Please check network and retry"));
  EXPECT_EQ(startupFailureText(QStringLiteral("Panel list is empty"), false, std::nullopt),
            QStringLiteral("Panel list is empty"));
}

TEST_F(SignInPageModelTest, AFailedStartShowsTheCardWithItsProbe) {
  sources.current = failedWith(kConnFailed);
  SignInPageModel& m = build();
  // The facts have failed before build(), so the model starts its probe while being built. An
  // assert, because answer(0) below needs that entry.
  ASSERT_EQ(probe.pending.size(), 1u);
  EXPECT_TRUE(m.failureShown());
  EXPECT_EQ(m.failureKey(), QStringLiteral("init-fail-text"));
  EXPECT_EQ(m.failureText(), QStringLiteral("Checking network…"));
  // Further builds while failed start no second probe.
  sources.set(failedWith(kConnFailed));
  EXPECT_EQ(probe.pending.size(), 1u);
  // The stub resumes the waiting probe inside answer(), so the new state can be checked on the
  // next line without running an event loop.
  probe.answer(0, NetVerdict::serverUnreachable);
  EXPECT_FALSE(m.probe().pending());
  EXPECT_EQ(m.failureText(), QStringLiteral("Unable to reach the server. Please try again later."));
}

TEST_F(SignInPageModelTest, RetryWhileProbingIgnoresTheLateVerdict) {
  sources.current = failedWith(kConnFailed);
  SignInPageModel& m = build();
  // Puts the facts back to loading while retry() is still running, as a new start would; the first
  // probe is left waiting at its gate.
  host.onRetry = [this] { sources.set(SignInPageFacts{}); };
  m.retry();
  EXPECT_EQ(host.retries, 1);
  EXPECT_TRUE(m.configLoading());
  EXPECT_FALSE(m.failureShown());
  // One probe has been started and given up by now, and the count stands at 2. A verdict counts
  // only for the generation that asked for it.
  EXPECT_EQ(m.probe().generation(), 2);
  EXPECT_FALSE(m.probe().pending());
  probe.answer(0, NetVerdict::offline);  // the old probe's verdict comes late
  // The offline verdict belongs to the given-up probe, so it must leave no trace that the next
  // failure card could show.
  EXPECT_FALSE(m.probe().verdict());
  sources.set(failedWith(kConnFailed));
  // The list keeps the old entry, so the probe of the second failure is at index 1.
  ASSERT_EQ(probe.pending.size(), 2u);
  EXPECT_EQ(m.failureText(), QStringLiteral("Checking network…"));
  probe.answer(1, NetVerdict::hijacked);
  EXPECT_EQ(m.probe().verdict(), NetVerdict::hijacked);
}

TEST_F(SignInPageModelTest, AnUnreadableConfigurationShowsTheFixedCardWithoutProbe) {
  // The start itself succeeded here, so the card comes from the unreadable flag alone, with its
  // own key and text. Network advice has no place in it, hence no probe.
  SignInPageFacts f = ready();
  f.remoteConfigUnreadable = true;
  sources.current = f;
  SignInPageModel& m = build();
  EXPECT_TRUE(m.failureShown());
  EXPECT_EQ(m.failureKey(), QStringLiteral("config-unreadable-text"));
  EXPECT_EQ(m.failureText(), QStringLiteral("Could not read app configuration. Please update the "
                                            "app or contact support"));
  EXPECT_TRUE(probe.pending.empty());
}

TEST_F(SignInPageModelTest, ASuccessSavesAsTheSwitchSaysAndDoesNotNavigate) {
  sources.current = ready();
  for (bool remember : {false, true}) {
    // The stubs outlive each model, so their records are emptied before the second round;
    // otherwise its counts would include the first.
    credentials.saved.clear();
    toasts.toasts.clear();
    SignInPageModel& m = build();
    m.setEmail(QStringLiteral("ada@example.com"));
    m.setPassword(QStringLiteral("secret"));
    m.setRememberPassword(remember);
    vusk::test::awaitTask(m.submitAndWait());
    ASSERT_EQ(credentials.saved.size(), 1u);
    // With the switch off the save still happens, once, but with an empty password, so the typed
    // one never reaches the store.
    EXPECT_EQ(credentials.saved[0].password, remember ? QStringLiteral("secret") : QString());
    EXPECT_EQ(credentials.saved[0].rememberPassword, remember);
    EXPECT_EQ(toasts.texts(), QStringList{QStringLiteral("Login successful")});
    EXPECT_TRUE(host.pushed.isEmpty());
  }
}

TEST_F(SignInPageModelTest, AFailureOpensTheLoginFailureDialog) {
  sources.current = ready();
  // The error text travels through the account state and the return value only says that the login
  // failed. The script therefore publishes before it returns false, so the text is there when the
  // model handles the result.
  login.script = [](panel_api::AccountNotifier& n) {
    panel_api::AccountStateChange c;
    c.isLoading = false;
    c.errorMessage = panel_api::ErrorField(QStringLiteral("Wrong e-mail or password"));
    n.publish(c);
    return false;
  };
  SignInPageModel& m = build();
  m.setEmail(QStringLiteral("ada@example.com"));
  m.setPassword(QStringLiteral("nope"));
  vusk::test::awaitTask(m.submitAndWait());
  ASSERT_EQ(root.shown.size(), 1u);
  // A failure is told by the dialog alone, a success by the toast alone.
  EXPECT_TRUE(toasts.toasts.empty());
}

TEST_F(SignInPageModelTest, AResultAfterThePageClosedTellsNothing) {
  sources.current = ready();
  SignInPageModel& m = build();
  m.setEmail(QStringLiteral("ada@example.com"));
  m.setPassword(QStringLiteral("secret"));
  // Closing ends the page but does not destroy the model, which the rig still owns, so the call
  // below is valid. The scripted login reports success, which on an open page brings a toast.
  m.close();
  vusk::test::awaitTask(m.submitAndWait());
  EXPECT_TRUE(toasts.toasts.empty());
}

TEST_F(SignInPageModelTest, TheLinksLeadToTheirPagesAndTheStartRunsOncePerPage) {
  // Set before build(), because the model loads the remembered credentials as it is built. The
  // stub answers without waiting, so the fields are already filled when build() returns.
  credentials.remembered = {QStringLiteral("kept@example.com"), QStringLiteral("pw"), true};
  sources.current = ready();
  EXPECT_EQ(host.startsScheduled, 0);
  SignInPageModel& m = build();
  EXPECT_EQ(host.startsScheduled, 1);
  EXPECT_EQ(m.email(), QStringLiteral("kept@example.com"));
  EXPECT_EQ(m.password(), QStringLiteral("pw"));
  EXPECT_TRUE(m.rememberPassword());

  // Without the panel's switch there is no mail-link entry.
  m.setEmail(QStringLiteral("  ada@example.com "));
  m.openMailLogin();
  EXPECT_TRUE(host.mailSheets.isEmpty());
  SignInPageFacts f = ready();
  f.mailLoginEnabled = true;
  sources.set(f);
  EXPECT_TRUE(m.mailLoginOffered());
  m.openMailLogin();
  EXPECT_EQ(host.mailSheets, QStringList{QStringLiteral("ada@example.com")});

  // The stub's page closes as soon as it is pushed, so the work done on return has finished when
  // this call ends: the credentials are loaded a second time, replacing the typed address, and the
  // start is scheduled again.
  m.openRegister();
  EXPECT_EQ(host.pushed, QStringList{QStringLiteral("register")});
  EXPECT_EQ(credentials.loads, 2);
  EXPECT_EQ(m.email(), QStringLiteral("kept@example.com"));  // loaded again on its close
  EXPECT_EQ(host.startsScheduled, 2);
  m.openForgotPassword();
  // Each return to the page schedules once more: 1 from build(), 2 after the register page, 3
  // after the reset page.
  EXPECT_EQ(host.startsScheduled, 3);

  m.openSupport();  // no support chat configured
  EXPECT_EQ(host.supportOpened, 0);
  f.supportAvailable = true;
  // f still carries mailLoginEnabled from above, so only the support entry changes.
  sources.set(f);
  m.openSupport();
  EXPECT_EQ(host.supportOpened, 1);

  // A second page schedules its own start once.
  build();
  // The new model adds the fourth. It also replaced the old one, so m must not be used from here
  // on.
  EXPECT_EQ(host.startsScheduled, 4);
}

TEST_F(SignInPageModelTest, TheGreetingOverrideReplacesTitleAndSubtitle) {
  SignInPageModel& plain = build();
  EXPECT_EQ(plain.title(), QStringLiteral("Welcome back"));
  EXPECT_EQ(plain.subtitle(), QStringLiteral("Log in to your Tolvi account to continue"));
  // Filled by hand because build() takes no greeting. This second model lives beside the rig's
  // own, over the same stubs.
  SignInPageModelDeps d;
  d.clock = &clock;
  d.container = &container;
  d.login = &login;
  d.credentials = &credentials;
  d.probe = &probe;
  d.sources = &sources;
  d.host = &host;
  d.navigator = &navigator;
  // The placeholder appears twice to show that every occurrence is replaced, not just the first.
  d.greetingOverride = QStringLiteral("Hello from {app}, {app}!");
  SignInPageModel greeted(d);
  EXPECT_EQ(greeted.title(), QStringLiteral("Hello from Tolvi, Tolvi!"));
  EXPECT_TRUE(greeted.subtitle().isEmpty());
  // The host is required: the constructor refuses a null one by throwing, before any link could
  // use it.
  d.host = nullptr;
  EXPECT_THROW(SignInPageModel{d}, std::invalid_argument);
}

}  // namespace
}  // namespace vusk::screens::account
