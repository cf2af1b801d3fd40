// Changing the password against the stand-in panel in both flavours: the fields checked before
// anything is sent, the panel's refusal, a panel that keeps the session and one that drops every
// session on a new password (the client signs in again with it), the remembered password
// replaced only while remembering is on, and the panel's auth-expired event during the change,
// which ends the session only after the change and only when the session could not be repaired.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "account_session_fixture.h"
#include "foundation/user_messages.h"
#include "panel/panel_http.h"
#include "panel/token_manager.h"
#include "panel_api/account/account_session_seams.h"
#include "panel_api/account/credentials.h"
#include "panel_api/account/password_change.h"
#include "support/log_capture.h"

namespace vusk::panel_api {
namespace {

using test::awaitTask;
using testbed::Fault;

// Runs PasswordChange against a test panel and checks its outcome, toasts, page calls, stored
// password and token. The fixture wires it to recording doubles, so the tests read what happened
// from counters and lists. An auth-expired event reaches the account notifier, is held back while
// expiryDeferrals is above zero, and may then go to EndingExpiry, which passes it on to
// RecordingSessionEnd. Two tests leave the form out: one feeds invented failures to
// checkSessionAfterPasswordChange, the other nests runWithExpiryDeferred.
const QString kEmailText = QString::fromLatin1(kAccountEmail);

// Resolves the expected toast through Msg, so assertions compare with the resolved text and not
// with the English literal.
QString text(const char* key, const char* english) { return Msg{key, english}.text(); }
QString successText() { return text("minePasswordChangeSuccess", "Password changed successfully"); }
QString reloginText() {
  return text("minePasswordChangedRelogin",
              "Password changed. Please sign in again with the new password.");
}
QString failedText() { return text("minePasswordChangeFailed", "Change failed"); }

// The session end as the expiry handling would reach it: records what it was asked.
class RecordingSessionEnd final : public SessionEnd {
 public:
  // Only records the request: account state and token stay as they were, so a test can raise
  // another event afterwards and still find the account signed in.
  QCoro::Task<void> endSession(EndSessionOptions options) override {
    ends.push_back(options);
    co_return;
  }
  QCoro::Task<void> signOutAtPanel() override {
    ++signOuts;
    co_return;
  }
  std::vector<EndSessionOptions> ends;
  int signOuts = 0;
};

// The token-expiry handling: ends the session in expiry mode, noting how many guarded operations
// were running when it was asked.
class EndingExpiry final : public TokenExpiryHandler {
 public:
  explicit EndingExpiry(SessionEnd& end) : end_(end) {}
  void handleTokenExpired(AccountNotifier& notifier) override {
    // The count is taken at the moment of the call. A 0 in this list shows that the handler ran
    // after the outermost deferral had ended.
    deferralsAtCall.push_back(notifier.expiryDeferrals);
    EndSessionOptions o;
    o.expired = true;
    // This method is no coroutine and can't await, so the task is kept in the list. QCoro tasks
    // start at once, so the end is already recorded when this line is done.
    started.push_back(end_.endSession(o));
  }
  std::vector<int> deferralsAtCall;
  std::vector<QCoro::Task<void>> started;

 private:
  SessionEnd& end_;
};

// The sign-in with the new password at the stand-in panel, its token stored in the SDK's token
// manager; `meanwhile` runs first (other work of the app that meets the dropped session).
class PanelReSignIn final : public PasswordReSignIn {
 public:
  PanelReSignIn(PanelServices& services, board::BoardSdk& sdk) : services_(services), sdk_(sdk) {}
  // Gives false when the panel returns no auth value or an empty one. An exception from an awaited
  // call passes to the caller, so a failed sign-in can show up in either way.
  QCoro::Task<bool> signInWithPassword(QString email, QString password) override {
    ++calls;
    // Runs to its end before the login and before saveToken, so its requests still go out with the
    // token from before the change.
    if (meanwhile) {
      auto running = meanwhile();
      co_await std::move(running);
    }
    auto asking = services_.accountApi().loginAuthValue(email, password);
    const std::optional<QString> value = co_await std::move(asking);
    if (!value || value->isEmpty()) co_return false;
    // True is returned only after the save has ended, so the new token is in place when the caller
    // goes on.
    auto storing = sdk_.tokenManager()->saveToken(*value);
    co_await std::move(storing);
    co_return true;
  }
  std::function<QCoro::Task<void>()> meanwhile;
  int calls = 0;

 private:
  PanelServices& services_;
  board::BoardSdk& sdk_;
};

// close() also clears shown, so the page counts as gone after a successful change; the test that
// runs several rounds sets it to true again. busy keeps each call in order, which lets a test
// demand exactly {true, false}.
class ChangePage final : public PasswordChangePage {
 public:
  bool isShown() const override { return shown; }
  void setBusy(bool b) override { busy.push_back(b); }
  void close() override {
    ++closes;
    shown = false;
  }
  bool shown = true;
  std::vector<bool> busy;
  int closes = 0;
};

class PasswordChangeTest : public AccountSessionTest {
 protected:
  void SetUp() override {
    AccountSessionTest::SetUp();
    container->overrideValue<std::shared_ptr<TokenExpiryHandler>>(tokenExpiryHandlerProvider,
                                                                  expiryHandler);
    // The re-sign-in needs the account's e-mail; the "no account e-mail" case below takes it away
    // again.
    notifier().publish({.email = kEmailText});
    credentials = std::make_unique<SavedCredentials>(container->read(userStoreProvider), creds);
    reSignIn = std::make_unique<PanelReSignIn>(*services, sdk);
    // Gets raw pointers to the container, the re-sign-in, the credentials and the page, so all of
    // them are made before it.
    change = std::make_unique<PasswordChange>(
        PasswordChangeDeps{container.get(), reSignIn.get(), credentials.get(), &page});
  }
  void TearDown() override {
    // Goes before the base TearDown because it points into the container of the base fixture.
    change.reset();
    AccountSessionTest::TearDown();
  }

  // Takes the old password from the panel at the time of the call, so the form stays valid after
  // earlier changes: once "abcdefgh" is set, the next form carries it as the old password.
  PasswordChangeForm form(const QString& next) {
    return {QString::fromStdString(panel.password(kAccountEmail)), next, next};
  }
  std::optional<QString> token() { return awaitTask(sdk.tokenManager()->getToken()); }
  // Whether the panel accepts the stored token.
  bool panelAcceptsToken() {
    // Any exception counts as a refusal, a network failure included, so the answer means something
    // only while the panel is up.
    try {
      awaitTask(services->accountApi().fetchUserInfo());
      return true;
    } catch (const std::exception&) {
      return false;
    }
  }

  RecordingSessionEnd sessionEnd;
  // Binds a reference to sessionEnd, which therefore has to be declared above it.
  std::shared_ptr<EndingExpiry> expiryHandler = std::make_shared<EndingExpiry>(sessionEnd);
  std::unique_ptr<SavedCredentials> credentials;
  std::unique_ptr<PanelReSignIn> reSignIn;
  ChangePage page;
  std::unique_ptr<PasswordChange> change;
  test::ToastCapture toasts;
};

TEST_P(PasswordChangeTest, TheFieldsAreCheckedBeforeAnythingIsSent) {
  // Each row breaks one rule and leaves the other fields usable. The mismatch differs only in the
  // case of the last letter, and "abcdefg" is one character under the minimum of eight.
  struct Case {
    const char* name;
    PasswordChangeForm form;
    QString toast;
  } cases[] = {
      {"old password empty",
       {"", "abcdefgh", "abcdefgh"},
       text("minePasswordEmpty", "Please fill in all password fields")},
      {"confirmation empty",
       {"secret-pass", "abcdefgh", ""},
       text("minePasswordEmpty", "Please fill in all password fields")},
      {"confirmation differs",
       {"secret-pass", "abcdefgh", "abcdefgH"},
       text("minePasswordMismatch", "Passwords do not match")},
      {"seven characters",
       {"secret-pass", "abcdefg", "abcdefg"},
       text("minePasswordTooShort", "New password must be at least 8 characters")},
  };
  for (const Case& c : cases) {
    toasts.toasts.clear();
    awaitTask(change->changePassword(c.form));
    ASSERT_EQ(toasts.toasts.size(), 1u) << c.name;
    EXPECT_EQ(toasts.toasts[0].text, c.toast) << c.name;
    EXPECT_EQ(toasts.toasts[0].kind, ToastKind::error) << c.name;
  }
  EXPECT_EQ(requests("/user/changePassword"), 0u);
  // The fields are checked before the page is set busy, so a refused form leaves no {true, false}
  // pair behind.
  EXPECT_TRUE(page.busy.empty());
  EXPECT_EQ(panel.password(kAccountEmail), "secret-pass");

  // Eight characters are enough.
  const std::optional<QString> before = token();
  awaitTask(change->changePassword(form(QStringLiteral("abcdefgh"))));
  EXPECT_EQ(requests("/user/changePassword"), 1u);
  EXPECT_EQ(panel.password(kAccountEmail), "abcdefgh");
  EXPECT_EQ(change->lastOutcome(), PasswordChangeOutcome::sessionKept);
  EXPECT_EQ(toasts.texts().back(), successText());
  EXPECT_EQ(toasts.toasts.back().kind, ToastKind::success);
  EXPECT_EQ(page.closes, 1);
  EXPECT_EQ(page.busy, (std::vector<bool>{true, false}));
  EXPECT_EQ(token(), before) << "the kept session keeps its token";
  EXPECT_EQ(reSignIn->calls, 0);
}

TEST_P(PasswordChangeTest, ThePanelsRefusalIsShownAndNothingChanges) {
  PasswordChangeForm wrongOld{QStringLiteral("not-the-password"), QStringLiteral("abcdefgh12"),
                              QStringLiteral("abcdefgh12")};
  awaitTask(change->changePassword(wrongOld));
  ASSERT_EQ(toasts.toasts.size(), 1u);
  EXPECT_EQ(toasts.toasts[0].kind, ToastKind::error);
  // Only the start is compared, since the panel's own reason may follow it.
  EXPECT_TRUE(toasts.toasts[0].text.startsWith(failedText()))
      << toasts.toasts[0].text.toStdString();
  EXPECT_EQ(panel.password(kAccountEmail), "secret-pass");
  // No outcome is set, because the change failed before there was a session to check.
  EXPECT_FALSE(change->lastOutcome());
  EXPECT_EQ(page.closes, 0);
  // Busy must be taken back on the failure path too, or the page would stay locked.
  EXPECT_EQ(page.busy, (std::vector<bool>{true, false}));

  // An answer whose data is not true, with and without a message of its own.
  toasts.toasts.clear();
  // Status 200 alone is no success: data has to be true. once() limits the fault to a single
  // request, so the next change needs a fault of its own.
  panel.setFault("/user/changePassword",
                 Fault{200, R"({"data":false,"message":"密码未修改"})", "application/json"}.once());
  awaitTask(change->changePassword(form(QStringLiteral("abcdefgh12"))));
  panel.setFault("/user/changePassword",
                 Fault{200, R"({"data":false})", "application/json"}.once());
  awaitTask(change->changePassword(form(QStringLiteral("abcdefgh12"))));
  // The panel's message is shown alone, without the general text in front; the general text
  // appears only when there is no message.
  EXPECT_EQ(toasts.texts(), (QStringList{QStringLiteral("密码未修改"), failedText()}));
  EXPECT_EQ(panel.password(kAccountEmail), "secret-pass");
}

TEST_P(PasswordChangeTest, ADroppedSessionIsRestoredWithTheNewPasswordAndNoSessionEnd) {
  test::LogCapture logs;
  // From here a successful change makes the stored token worthless, which forces the re-sign-in.
  panel.setPasswordChangeEndsSessions(true);
  awaitTask(credentials->saveCredentials(kEmailText, QStringLiteral("secret-pass"), true));
  const std::optional<QString> before = token();

  awaitTask(change->changePassword(form(QStringLiteral("n3w-password"))));

  EXPECT_EQ(change->lastOutcome(), PasswordChangeOutcome::sessionRestored);
  EXPECT_EQ(reSignIn->calls, 1);
  const std::optional<QString> after = token();
  ASSERT_TRUE(after);
  EXPECT_NE(after, before);
  // A different token alone would not prove a working session, so it is tried at the panel.
  EXPECT_TRUE(panelAcceptsToken()) << "the new token is a live session";
  EXPECT_TRUE(sessionEnd.ends.empty());
  EXPECT_TRUE(expiryHandler->deferralsAtCall.empty());
  EXPECT_TRUE(account().isAuthenticated);
  EXPECT_EQ(toasts.texts(), QStringList{successText()});
  // Remembering was on: the new password replaced the old one.
  EXPECT_EQ(creds.read(credentialkey::kSavedPassword), std::optional<std::string>("n3w-password"));
  // The capture began before the change, so it covers the request, the re-sign-in and the saving
  // of the password.
  EXPECT_FALSE(logs.joined().contains(QStringLiteral("n3w-password")));
}

TEST_P(PasswordChangeTest, TheRememberedPasswordIsReplacedOnlyWhileRememberingIsOn) {
  awaitTask(credentials->saveCredentials(kEmailText, QString(), false));
  awaitTask(change->changePassword(form(QStringLiteral("abcdefgh"))));
  EXPECT_EQ(change->lastOutcome(), PasswordChangeOutcome::sessionKept);
  // A successful change must not start remembering a password for a user who has it switched off.
  EXPECT_FALSE(creds.read(credentialkey::kSavedPassword));
  EXPECT_EQ(sharedPrefs->getBool(QString::fromLatin1(credentialkey::kRememberPassword)), false);

  // Remembered without an e-mail of its own: the account's e-mail is used.
  sharedPrefs->remove(QString::fromLatin1(credentialkey::kSavedEmail));
  // Sets the flag directly in the preferences, so remembering is on while no e-mail is saved.
  sharedPrefs->setBool(QString::fromLatin1(credentialkey::kRememberPassword), true);
  awaitTask(change->changePassword(form(QStringLiteral("abcdefgh2"))));
  EXPECT_EQ(creds.read(credentialkey::kSavedPassword), std::optional<std::string>("abcdefgh2"));
  EXPECT_EQ(sharedPrefs->getString(QString::fromLatin1(credentialkey::kSavedEmail)), kEmailText);
}

TEST_P(PasswordChangeTest,
       AnAuthExpiredEventDuringTheChangeEndsTheSessionOnlyAfterItForNeedRelogin) {
  // The session ends only when both things hold: needRelogin and an event during the change. In
  // row two the login answers 500 and the event arrives, giving one end; row three has the same
  // failure without the event and gives none; in row one the event arrives but the repaired
  // session makes it void.
  struct Case {
    const char* name;
    bool withEmail;
    bool reSignInFails;
    bool eventMeanwhile;
    PasswordChangeOutcome outcome;
    bool sessionEnds;
  } cases[] = {
      {"re-sign-in works, event meanwhile", true, false, true,
       PasswordChangeOutcome::sessionRestored, false},
      {"re-sign-in fails, event meanwhile", true, true, true, PasswordChangeOutcome::needRelogin,
       true},
      {"re-sign-in fails, no event", true, true, false, PasswordChangeOutcome::needRelogin, false},
      // The session check itself is refused; it must not raise the event.
      {"no account e-mail", false, false, false, PasswordChangeOutcome::needRelogin, false},
  };
  panel.setPasswordChangeEndsSessions(true);
  int round = 0;
  for (const Case& c : cases) {
    ++round;
    // A live session for the round, and the state's e-mail as the case has it.
    awaitTask(
        sdk.tokenManager()->saveToken(QString::fromStdString(panel.issueAuth(kAccountEmail))));
    AccountState state = notifier().state();
    state.isAuthenticated = true;
    state.email = c.withEmail ? std::optional(kEmailText) : std::nullopt;
    // Replaces the whole state, which is how the last case gets an account that is signed in but
    // has no e-mail.
    notifier().replaceState(state);
    sessionEnd.ends.clear();
    expiryHandler->deferralsAtCall.clear();
    toasts.toasts.clear();
    // A close in the round before left the page marked as not shown.
    page.shown = true;
    // This fault is set without once(), so it stays until cleared; the other branch removes what
    // an earlier round left.
    if (c.reSignInFails)
      panel.setFault("/passport/auth/login", Fault::json(500, "登录服务不可用"));
    else
      panel.clearFault("/passport/auth/login");
    // Empty means that the hook never ran, which a plain 0 could not be told apart from.
    std::optional<std::size_t> endsWhenEventArrived;
    // One re-sign-in object serves all rounds, so the hook of the last round has to go.
    reSignIn->meanwhile = nullptr;
    if (c.eventMeanwhile)
      reSignIn->meanwhile = [this, &endsWhenEventArrived]() -> QCoro::Task<void> {
        // A read of the account that meets the dropped session: the panel's auth-expired event.
        try {
          // Uses the token that the panel has just dropped. The exception is expected and
          // swallowed; what counts is the event raised on the way.
          auto reading = services->accountApi().fetchUserInfo();
          co_await std::move(reading);
        } catch (const std::exception&) {
        }
        endsWhenEventArrived = sessionEnd.ends.size();
      };

    // The round number gives every change a new password, while form() supplies the one of the
    // round before as the old.
    awaitTask(
        change->changePassword(form(QStringLiteral("round-password-") + QString::number(round))));

    EXPECT_EQ(change->lastOutcome(), c.outcome) << c.name;
    if (c.eventMeanwhile) {
      ASSERT_TRUE(endsWhenEventArrived) << c.name;
      EXPECT_EQ(*endsWhenEventArrived, 0u) << c.name << ": nothing ends during the change";
    }
    EXPECT_EQ(sessionEnd.ends.size(), c.sessionEnds ? 1u : 0u) << c.name;
    if (c.sessionEnds) {
      EXPECT_TRUE(sessionEnd.ends[0].expired) << c.name;
      EXPECT_EQ(expiryHandler->deferralsAtCall, std::vector<int>{0}) << c.name;
    }
    // A count left above zero would hold back every later event, and a flag left set could end a
    // later session for an old event.
    EXPECT_EQ(notifier().expiryDeferrals, 0) << c.name;
    EXPECT_FALSE(notifier().expiryDuringDeferral) << c.name;
    const bool relogin = c.outcome == PasswordChangeOutcome::needRelogin;
    ASSERT_EQ(toasts.toasts.size(), 1u) << c.name;
    EXPECT_EQ(toasts.toasts[0].text, relogin ? reloginText() : successText()) << c.name;
    EXPECT_EQ(toasts.toasts[0].kind, relogin ? ToastKind::info : ToastKind::success) << c.name;
  }
  panel.clearFaults();
}

// Needs no panel, as both steps are passed in as functions. Only 401 and 403 say that the session
// is gone and lead to a re-sign-in. A 500 or a missing answer says nothing about the session, so
// it counts as kept and the sign-in is not tried.
TEST(PasswordChangeSteps, TheSessionCheckSortsItsFailures) {
  struct Case {
    const char* name;
    std::function<void()> check;   // throws the check's failure
    std::optional<bool> reSignIn;  // none: the re-sign-in fails
    PasswordChangeOutcome outcome;
    int reSignIns;
  } cases[] = {
      {"check passes", [] {}, true, PasswordChangeOutcome::sessionKept, 0},
      {"unauthorised, re-sign-in works",
       [] { throw board::UnauthorizedError(QStringLiteral("401")); }, true,
       PasswordChangeOutcome::sessionRestored, 1},
      {"403, re-sign-in gives false",
       [] { throw board::ApiError(QStringLiteral("forbidden"), 403); }, false,
       PasswordChangeOutcome::needRelogin, 1},
      {"401, re-sign-in fails", [] { throw board::ApiError(QStringLiteral("unauthorised"), 401); },
       std::nullopt, PasswordChangeOutcome::needRelogin, 1},
      {"500 keeps the session", [] { throw board::ApiError(QStringLiteral("down"), 500); }, true,
       PasswordChangeOutcome::sessionKept, 0},
      {"no answer keeps the session",
       [] { throw board::NetworkError(QStringLiteral("Connection refused")); }, true,
       PasswordChangeOutcome::sessionKept, 0},
  };
  for (const Case& c : cases) {
    int reSignIns = 0;
    // The failure is thrown inside a coroutine, so it surfaces when the task is awaited, as that
    // of a real request would.
    std::function<QCoro::Task<void>()> check = [&c]() -> QCoro::Task<void> {
      c.check();
      co_return;
    };
    std::function<QCoro::Task<bool>()> reSignIn = [&c, &reSignIns]() -> QCoro::Task<bool> {
      ++reSignIns;
      // A re-sign-in that throws has to end like one that gives false: needRelogin, with no
      // exception passed on.
      if (!c.reSignIn) throw board::NetworkError(QStringLiteral("offline"));
      co_return *c.reSignIn;
    };
    EXPECT_EQ(awaitTask(checkSessionAfterPasswordChange(check, reSignIn)), c.outcome) << c.name;
    EXPECT_EQ(reSignIns, c.reSignIns) << c.name;
  }
}

TEST_P(PasswordChangeTest, NestedDeferralsDecideOnceTheOutermostEndsAndFailuresPassOn) {
  std::shared_ptr<AccountNotifier> n = notifierPtr();
  // Tells whether a result makes the held-back event void. Here none does, so the event must be
  // handled once the deferral ends.
  const std::function<bool(const int&)> acceptNone = [](const int&) { return false; };
  std::function<QCoro::Task<int>()> inner = [n]() -> QCoro::Task<int> {
    board::emitAuthExpired();
    EXPECT_TRUE(n->expiryDuringDeferral);
    co_return 1;
  };
  std::function<QCoro::Task<int>()> outer = [n, acceptNone, inner]() -> QCoro::Task<int> {
    auto running = runWithExpiryDeferred<int>(n, acceptNone, inner);
    const int v = co_await std::move(running);
    // The count went from 2 to 1 when the inner run ended; handling the event at that point would
    // put a 1 in deferralsAtCall.
    EXPECT_EQ(n->expiryDeferrals, 1);
    EXPECT_TRUE(n->expiryDuringDeferral) << "the inner end leaves the decision to the outer";
    co_return v + 1;
  };
  EXPECT_EQ(awaitTask(runWithExpiryDeferred<int>(n, acceptNone, outer)), 2);
  // One entry for two nested runs, taken once the count was back at 0.
  EXPECT_EQ(expiryHandler->deferralsAtCall, std::vector<int>{0});

  // A failing operation passes its failure on after the held-back event was handled.
  expiryHandler->deferralsAtCall.clear();
  std::function<QCoro::Task<int>()> failing = []() -> QCoro::Task<int> {
    board::emitAuthExpired();
    throw std::runtime_error("operation failed");
    co_return 0;
  };
  const std::function<bool(const int&)> acceptAll = [](const int&) { return true; };
  // Even acceptAll does not void the event here, as a failed operation has no result to accept.
  EXPECT_THROW(awaitTask(runWithExpiryDeferred<int>(n, acceptAll, failing)), std::runtime_error);
  EXPECT_EQ(expiryHandler->deferralsAtCall, std::vector<int>{0});
  EXPECT_EQ(n->expiryDeferrals, 0);

  // Signed out meanwhile: nothing is handled.
  expiryHandler->deferralsAtCall.clear();
  std::function<QCoro::Task<int>()> signingOut = [n]() -> QCoro::Task<int> {
    board::emitAuthExpired();
    // The account is signed out before the deferral ends, so no session is left to expire,
    // although acceptNone would have the event handled.
    n->publish({.isAuthenticated = false});
    co_return 0;
  };
  EXPECT_EQ(awaitTask(runWithExpiryDeferred<int>(n, acceptNone, signingOut)), 0);
  EXPECT_TRUE(expiryHandler->deferralsAtCall.empty());
}

// Runs each TEST_P once per flavour, with the flavour in the test's name; the plain TEST above
// runs once.
INSTANTIATE_TEST_SUITE_P(Flavours, PasswordChangeTest,
                         ::testing::Values(testbed::Flavour::XBoard, testbed::Flavour::V2Board),
                         [](const auto& info) { return std::string(toString(info.param)); });

}  // namespace
}  // namespace vusk::panel_api
