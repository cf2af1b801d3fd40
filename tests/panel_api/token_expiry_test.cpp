// The expiry of the panel token on the stand-in panel in both flavours: the session end runs
// once however often the expiry reaches the client (the auth-expired event and the dialog's
// button of one refusal, two events in a row), a failed session end can be retried, the
// token-expired dialog's button, and the one-time first-connect hint.

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

#include "account_session_fixture.h"
#include "panel/token_manager.h"
#include "panel_api/account/first_connect_hint.h"
#include "panel_api/account/token_expiry.h"
#include "support/log_capture.h"

namespace vusk::panel_api {
namespace {

using namespace std::chrono_literals;
using testbed::Fault;

// The session end as far as the expiry sees it: it records each call and, like the real one,
// publishes a new signed-out record (without the e-mail) when it ends.
struct RecordingSessionEnd final : SessionEnd {
  struct Call {
    EndSessionOptions options;
    bool keepsSession = false;  // its rule: expired and the e-mail known
    AccountState stateAtCall;
  };
  state::Container** container = nullptr;
  Clock* clock = nullptr;
  std::optional<Millis> takes;
  bool fail = false;
  std::vector<Call> calls;

  QCoro::Task<void> endSession(EndSessionOptions options) override {
    auto notifier = (*container)->read(accountProvider).notifier;
    const AccountState state = notifier->state();
    const bool emailKnown = state.email && !state.email->isEmpty();
    calls.push_back({options, options.keepSession.value_or(options.expired && emailKnown), state});
    if (takes) co_await clock->sleep(*takes);
    if (fail) throw std::runtime_error("session end failed");
    notifier->bumpSessionGeneration();
    notifier->replaceState(AccountState{});
  }
  QCoro::Task<void> signOutAtPanel() override { co_return; }
};

struct FakeReloginNavigation final : ReloginNavigation {
  bool shown = true;
  bool requested = true;
  bool mounted = true;
  int closes = 0;
  std::vector<QString> routes;
  bool tokenDialogShown() const override { return shown; }
  void closeTokenDialog() override {
    ++closes;
    shown = false;
  }
  void clearTokenDialogRequested() override { requested = false; }
  bool rootMounted() const override { return mounted; }
  void routeTo(const QString& location) override { routes.push_back(location); }
};

class TokenExpiryTest : public AccountSessionTest {
 protected:
  void SetUp() override {
    AccountSessionTest::SetUp();
    sessionEnd.container = &containerSlot;
    sessionEnd.clock = &clock;
    useRealExpiry();
  }
  // The expiry over the recording session end, in place of the fixture's counter.
  void useRealExpiry() {
    containerSlot = container.get();
    container->holder(tokenExpiryHandlerProvider).set(tokenExpiry);
    notifier().publish({.email = QString::fromLatin1(kAccountEmail)});
  }
  void settleExpiry() { test::awaitTask(tokenExpiry->startedWork().settled(), clock, 10s); }
  QString storedToken() {
    return test::awaitTask(sdk.tokenManager()->getToken()).value_or(QString());
  }

  state::Container* containerSlot = nullptr;
  RecordingSessionEnd sessionEnd;
  std::shared_ptr<TokenExpiry> tokenExpiry = std::make_shared<TokenExpiry>(sessionEnd);
};

TEST_P(TokenExpiryTest, ABackgroundValidation401EndsTheSessionOnceAndTheButtonOnlyRoutesToLogin) {
  panel.setFault("/user/info", Fault::json(401, "token expired"));
  test::LogCapture logs;
  test::awaitTask(startup->backgroundTokenValidation(notifierPtr()));
  settle();
  settleExpiry();

  // The auth step cleared the token and raised the event: one session end, in keep mode.
  EXPECT_TRUE(storedToken().isEmpty());
  ASSERT_EQ(sessionEnd.calls.size(), 1u);
  EXPECT_TRUE(sessionEnd.calls[0].options.expired);
  EXPECT_TRUE(sessionEnd.calls[0].keepsSession);
  EXPECT_EQ(logs.count(QStringLiteral("处理token过期，执行完整账户清理")), 1);
  EXPECT_FALSE(account().isAuthenticated);
  EXPECT_FALSE(account().email);

  // The same refusal marked the state "TOKEN_EXPIRED" for the dialog, although the session end
  // had moved the generation meanwhile.
  EXPECT_EQ(logs.count(QStringLiteral("Token 验证失败（HTTP 401），显示登录过期提示: ")), 1);
  ASSERT_EQ(account().errorMessage, kTokenExpired);

  // The button: the session ended already, so no second end (without the e-mail: a full
  // logout that would drop what the first one kept); only the marker goes and the route.
  FakeReloginNavigation nav;
  test::awaitTask(confirmReloginDialog(nav, *tokenExpiry, notifierPtr()));
  EXPECT_EQ(sessionEnd.calls.size(), 1u);
  EXPECT_EQ(nav.closes, 1);
  EXPECT_FALSE(nav.requested);
  EXPECT_EQ(nav.routes, std::vector<QString>{kLoginRoute});
  EXPECT_FALSE(account().errorMessage);
  EXPECT_FALSE(notifier().tokenExpiryInProgress);
}

TEST_P(TokenExpiryTest, TwoAuthExpiredEventsEndTheSessionOnce) {
  sessionEnd.takes = 2s;
  board::emitAuthExpired();
  EXPECT_TRUE(notifier().tokenExpiryInProgress);
  // A refusal in the middle of the session brings up the "Login Expired" dialog too.
  EXPECT_EQ(account().errorMessage, kTokenExpired);
  board::emitAuthExpired();
  settleExpiry();
  ASSERT_EQ(sessionEnd.calls.size(), 1u);
  EXPECT_FALSE(notifier().tokenExpiryInProgress);
  EXPECT_FALSE(account().isAuthenticated);
  // Signed out now: a late event and a direct call find nothing to end.
  board::emitAuthExpired();
  test::awaitTask(tokenExpiry->handleTokenExpired(notifierPtr()), clock, 10s);
  settleExpiry();
  EXPECT_EQ(sessionEnd.calls.size(), 1u);
}

TEST_P(TokenExpiryTest, AFailedSessionEndPassesOnAndALaterExpiryTriesAgain) {
  sessionEnd.fail = true;
  EXPECT_THROW(test::awaitTask(tokenExpiry->handleTokenExpired(notifierPtr())), std::runtime_error);
  EXPECT_FALSE(notifier().tokenExpiryInProgress);
  EXPECT_TRUE(account().isAuthenticated);
  {
    // From the event the failure is logged, not thrown.
    test::LogCapture logs;
    board::emitAuthExpired();
    settleExpiry();
    EXPECT_EQ(logs.count(QStringLiteral("token 过期处理失败: ")), 1) << logs.joined().toStdString();
  }
  sessionEnd.fail = false;
  test::awaitTask(tokenExpiry->handleTokenExpired(notifierPtr()));
  EXPECT_EQ(sessionEnd.calls.size(), 3u);
  EXPECT_FALSE(account().isAuthenticated);
}

TEST_P(TokenExpiryTest, TheButtonWhileStillSignedIn) {
  struct Case {
    const char* name;
    bool marked;
    bool dialogShown;
    bool mounted;
  } cases[] = {
      {"marker set", true, true, true},
      {"marker already cleared, dialog gone", false, false, true},
      {"root screen gone", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fresh(true);
    useRealExpiry();
    sessionEnd.calls.clear();
    if (c.marked) notifier().markTokenExpired();
    const AccountState before = account();
    FakeReloginNavigation nav;
    nav.shown = c.dialogShown;
    nav.mounted = c.mounted;
    test::awaitTask(confirmReloginDialog(nav, *tokenExpiry, notifierPtr()));
    EXPECT_EQ(nav.closes, c.dialogShown ? 1 : 0);
    EXPECT_FALSE(nav.requested);
    ASSERT_EQ(sessionEnd.calls.size(), 1u) << "the session still ends";
    AccountState expected = before;
    expected.errorMessage.reset();
    EXPECT_EQ(sessionEnd.calls[0].stateAtCall, expected)
        << "only the marker is taken off, and only when it is there";
    EXPECT_TRUE(sessionEnd.calls[0].keepsSession);
    EXPECT_EQ(nav.routes.size(), c.mounted ? 1u : 0u);
    if (c.mounted) {
      EXPECT_EQ(nav.routes.front(), kLoginRoute);
    }
  }
}

// The root (its listeners with it) is destroyed while the button's session end still runs, as
// when the client quits meanwhile: the end that finishes afterwards routes nothing over it.
TEST_P(TokenExpiryTest, TheRootDestroyedWhileTheButtonsSessionEndRunsIsLeftAlone) {
  sessionEnd.takes = 2s;
  notifier().markTokenExpired();
  // Kept in place after its destruction, so that a call into it would reach the base's pure
  // virtual members and stop the test.
  std::optional<FakeReloginNavigation> nav(std::in_place);
  auto pressing = confirmReloginDialog(*nav, *tokenExpiry, notifierPtr());
  EXPECT_EQ(nav->closes, 1);
  ASSERT_EQ(sessionEnd.calls.size(), 1u) << "the session end is under way";
  nav.reset();
  test::awaitTask(std::move(pressing), clock, 10s);
  EXPECT_FALSE(account().isAuthenticated);
  EXPECT_FALSE(notifier().tokenExpiryInProgress);
}

INSTANTIATE_TEST_SUITE_P(Flavours, TokenExpiryTest,
                         ::testing::Values(testbed::Flavour::XBoard, testbed::Flavour::V2Board),
                         [](const auto& info) { return std::string(toString(info.param)); });

// ---- the first-connect hint ----

struct FakeHintView final : FirstConnectHintView {
  bool mounted = true;
  bool throws = false;
  std::vector<Millis> shown;
  bool isMounted() const override {
    if (throws) throw std::runtime_error("view gone");
    return mounted;
  }
  void showHint(Millis pulse) override { shown.push_back(pulse); }
};

class FirstConnectHintTest : public test::TempDirFixture {
 protected:
  bool done() {
    return test::awaitTask(prefs.prefsGetBool(QString::fromLatin1(prefkey::kFirstConnectHintDone)));
  }
  std::shared_ptr<SharedPreferences> shared = SharedPreferences::load(root / "prefs.json");
  PreferencesStore prefs{shared};
  state::Container container;
  FakeHintView view;
};

TEST_F(FirstConnectHintTest, ShownUntilTheFirstSession) {
  test::awaitTask(showFirstConnectHint(view, prefs, container));
  EXPECT_EQ(view.shown, std::vector<Millis>{kFirstConnectHintPulse});
  EXPECT_FALSE(done());

  view.mounted = false;
  test::awaitTask(showFirstConnectHint(view, prefs, container));
  EXPECT_EQ(view.shown.size(), 1u) << "not mounted any more";
}

TEST_F(FirstConnectHintTest, ASessionAlreadyRunningMarksItDoneWithoutShowing) {
  setAppStateField(container, &AppState::runTime, std::optional<std::int64_t>(5000));
  test::awaitTask(showFirstConnectHint(view, prefs, container));
  EXPECT_TRUE(view.shown.empty());
  EXPECT_TRUE(done());
  // Done: not shown again, with or without a session.
  setAppStateField(container, &AppState::runTime, std::optional<std::int64_t>());
  test::awaitTask(showFirstConnectHint(view, prefs, container));
  EXPECT_TRUE(view.shown.empty());
}

TEST_F(FirstConnectHintTest, AFailureIsIgnored) {
  view.throws = true;
  EXPECT_NO_THROW(test::awaitTask(showFirstConnectHint(view, prefs, container)));
  EXPECT_TRUE(view.shown.empty());
  EXPECT_EQ(firstConnectHintKeys().size(), 1u);
  EXPECT_STREQ(firstConnectHintKeys()[0].key, "first_connect_hint_done_v1");
}

}  // namespace
}  // namespace vusk::panel_api
