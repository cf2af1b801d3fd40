// Registration and password reset against the stand-in panel in both flavours: the registration
// e-mail, the invite and e-mail-code checks that stop before any request, a registration that
// saves the credentials with remember on and closes the page a second later, the web-captcha
// gate for a refusal over human verification, the fixed invite code that follows the remote
// configuration, and the reset page's code and reset steps with their failures.

#include <gtest/gtest.h>

#include "account_entry_fixture.h"
#include "foundation/started_task.h"
#include "panel/board_config.h"
#include "panel/panel_errors.h"
#include "panel/panel_http.h"
#include "panel_api/account/account_action_error.h"
#include "panel_api/account/login_errors.h"
#include "panel_api/account/password_reset.h"
#include "panel_api/account/registration.h"

namespace vusk::panel_api::entry_test {
namespace {

using testbed::Fault;
using testbed::Flavour;

// ---- the text rules
// ------------------------------------------------------------------------------

TEST(AccountEntryTextTest, TheRegistrationEmailFollowsThePanelsSuffixes) {
  const QStringList suffixes{QStringLiteral("vusk.test"), QStringLiteral("mail.vusk.test")};
  const struct {
    const char* typed;
    QStringList suffixes;
    std::optional<QString> chosen;
    const char* expected;
  } cases[] = {
      {"  bob@elsewhere.test ", {}, std::nullopt, "bob@elsewhere.test"},
      {" bob ", suffixes, std::nullopt, "bob@vusk.test"},
      {"bob", suffixes, QStringLiteral("mail.vusk.test"), "bob@mail.vusk.test"},
      {"bob@elsewhere.test", suffixes, QStringLiteral(" "), "bob@vusk.test"},
      {"", suffixes, std::nullopt, "@vusk.test"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(composeRegisterEmail(QString::fromUtf8(c.typed), c.suffixes, c.chosen),
              QString::fromUtf8(c.expected))
        << c.typed;
}

TEST(AccountEntryTextTest, CaptchaRefusalsAndPanelErrorMessages) {
  for (const char* text :
       {"人机验证失败", "Invalid CAPTCHA", "turnstile token missing", "reCAPTCHA score too low"})
    EXPECT_TRUE(looksLikeCaptchaError(QString::fromUtf8(text))) << text;
  for (const char* text : {"邮箱已在系统中存在", "Invalid code is incorrect", ""})
    EXPECT_FALSE(looksLikeCaptchaError(QString::fromUtf8(text))) << text;

  const QString fallback = QStringLiteral("Send failed");
  EXPECT_EQ(
      errorMessageOr(std::make_exception_ptr(board::ApiError(QStringLiteral("发送频繁"), 400)),
                     fallback),
      QStringLiteral("发送频繁"));
  EXPECT_EQ(errorMessageOr(std::make_exception_ptr(std::runtime_error("boom")), fallback),
            fallback);
  EXPECT_EQ(errorMessageOr(nullptr, fallback), fallback);
  EXPECT_TRUE(isUsableWebsiteLink(QStringLiteral(" https://www.vusk.test ")));
  EXPECT_FALSE(isUsableWebsiteLink(QStringLiteral("www.vusk.test")));
  EXPECT_FALSE(isUsableWebsiteLink(QStringLiteral("tg://resolve?domain=x")));
}

// ---- registration
// --------------------------------------------------------------------------------

class RegistrationTest : public AccountEntryTest {
 protected:
  void SetUp() override {
    AccountEntryTest::SetUp();
    actions = build(config.get());
    setGuestConfig({{"is_captcha", 0}, {"is_email_verify", 0}, {"is_invite_force", 0}});
    loadGuestConfig();
  }
  std::unique_ptr<RegistrationPageActions> build(board::BoardConfig* board) {
    RegistrationPageDeps d;
    d.entry = entryDeps();
    d.entry.board = board;
    d.page = &page;
    d.captcha = &host;
    d.credentials = &credentials;
    d.cleanup = &cleanup;
    d.links = &links;
    return std::make_unique<RegistrationPageActions>(d);
  }
  void type(const QString& email, const QString& password) {
    actions->form().email = email;
    actions->form().password = password;
  }
  std::size_t registrations() { return panel.log().count("/passport/auth/register"); }

  FakeCredentials credentials;
  FakeCleanup cleanup;
  FakeLinks links;
  std::unique_ptr<RegistrationPageActions> actions;
};

TEST_P(RegistrationTest, AForcedInviteWithoutACodeShowsTheInviteDialogAndSendsNothing) {
  setGuestConfig({{"is_invite_force", 1}, {"is_email_verify", 0}});
  loadGuestConfig();
  type(QStringLiteral("bob@vusk.test"), QStringLiteral("bob-password-1"));
  actions->form().inviteCode = QStringLiteral("   ");
  drive(actions->registerFlow());
  ASSERT_EQ(root.shown.size(), 1u);
  EXPECT_EQ(root.shown[0].kind, QStringLiteral("confirm"));
  EXPECT_EQ(root.shown[0].properties.value("title").toString(),
            QStringLiteral("Invite Code Required"));
  EXPECT_EQ(registrations(), 0u);
  EXPECT_TRUE(host.opened.empty());
  EXPECT_EQ(page.validations, 0);

  // A typed code goes out trimmed; a fixed code of the remote configuration overrides it.
  actions->form().inviteCode = QStringLiteral(" TYPED1 ");
  drive(actions->registerFlow(), true);
  ASSERT_EQ(registrations(), 1u);
  EXPECT_EQ(bodies("/passport/auth/register")[0].value("invite_code", ""), "TYPED1");

  EXPECT_EQ(page.closes, 1);  // a second after the success
  page.shown = true;
  applyRemoteConfig(QStringLiteral(" FIXED9 "));
  type(QStringLiteral("carol@vusk.test"), QStringLiteral("carol-password-1"));
  actions->form().inviteCode.clear();
  drive(actions->registerFlow(), true);
  ASSERT_EQ(registrations(), 2u);
  EXPECT_EQ(bodies("/passport/auth/register")[1].value("invite_code", ""), "FIXED9");
}

TEST_P(RegistrationTest, MissingCodeOrABadFormStopsBeforeAnyRequest) {
  setGuestConfig({{"is_email_verify", 1}});
  loadGuestConfig();
  type(QStringLiteral("bob@vusk.test"), QStringLiteral("bob-password-1"));
  actions->form().emailCode = QStringLiteral("  ");
  drive(actions->registerFlow());
  EXPECT_EQ(toasts.texts(), QStringList{QStringLiteral("Please enter email verification code")});

  toasts.toasts.clear();
  actions->form().emailCode = QStringLiteral("123456");
  page.valid = false;
  drive(actions->registerFlow());
  EXPECT_TRUE(toasts.texts().isEmpty());
  EXPECT_EQ(page.validations, 1);
  EXPECT_EQ(registrations(), 0u);
  EXPECT_FALSE(actions->form().busy);
}

TEST_P(RegistrationTest, ASuccessRemembersTheCredentialsAndClosesThePageASecondLater) {
  setGuestConfig(
      {{"is_email_verify", 1}, {"email_whitelist_suffix", nlohmann::json::array({"vusk.test"})}});
  loadGuestConfig();
  type(QStringLiteral(" bob "), QStringLiteral("Bob password 1"));
  drive(actions->sendCodeValidated());
  EXPECT_EQ(toasts.texts(),
            QStringList{QStringLiteral("Verification code sent, please check your email")});
  actions->form().emailCode = q(panel.lastEmailCode("bob@vusk.test"));
  ASSERT_FALSE(actions->form().emailCode.isEmpty());
  toasts.toasts.clear();

  auto run = startTask<bool>([](RegistrationPageActions* a) -> QCoro::Task<bool> {
    auto registering = a->registerFlow();
    co_await std::move(registering);
    co_return true;
  }(actions.get()));
  ASSERT_TRUE(waitFor([&] { return !credentials.saved.empty(); }));
  QCoreApplication::processEvents();
  // The e-mail is remembered; the password is not, as "Remember Password" was never ticked.
  const RememberedCredentials saved = credentials.saved[0];
  EXPECT_EQ(saved.email, QStringLiteral("bob@vusk.test"));
  EXPECT_EQ(saved.password, QString());
  EXPECT_FALSE(saved.rememberPassword);
  EXPECT_EQ(panel.password("bob@vusk.test"), "Bob password 1");
  EXPECT_EQ(cleanup.emails, QStringList{QStringLiteral("bob@vusk.test")});
  EXPECT_EQ(shared->getString(QStringLiteral("xboard_user_email")),
            std::optional<QString>(QStringLiteral("bob@vusk.test")));
  EXPECT_EQ(toasts.texts(),
            QStringList{QStringLiteral("Registration successful! Redirecting to login page...")});
  // The account state: no sign-in, no message, not loading; the panel's token is not kept.
  EXPECT_FALSE(account().isAuthenticated);
  EXPECT_FALSE(account().isLoading);
  EXPECT_FALSE(account().errorMessage);
  EXPECT_FALSE(test::awaitTask(board::boardSdk().tokenManager()->getToken()));

  EXPECT_EQ(page.closes, 0);
  clock.advance(Millis(999));
  EXPECT_EQ(page.closes, 0);
  clock.advance(Millis(1));
  QCoreApplication::processEvents();
  EXPECT_EQ(page.closes, 1);
  EXPECT_TRUE(run->done);
}

TEST_P(RegistrationTest, ARegistrationWhosePageActionsWentStopsAtItsNextWait) {
  type(QStringLiteral("dora@vusk.test"), QStringLiteral("dora-password-1"));
  auto run = startTask<bool>([](RegistrationPageActions* a) -> QCoro::Task<bool> {
    auto registering = a->registerFlow();
    co_await std::move(registering);
    co_return true;
  }(actions.get()));
  ASSERT_TRUE(waitFor([&] { return !credentials.saved.empty(); }));
  QCoreApplication::processEvents();
  actions.reset();  // the page's view-model goes while the close is pending
  clock.advance(Millis(1000));
  QCoreApplication::processEvents();
  EXPECT_TRUE(run->done);
  EXPECT_EQ(page.closes, 0);
  EXPECT_EQ(panel.password("dora@vusk.test"), "dora-password-1");
}

// A user who keeps "Remember Password" on has the new account's password remembered with it.
TEST_P(RegistrationTest, TheNewPasswordIsKeptOnlyWhileRememberPasswordIsOn) {
  credentials.saved.push_back({QStringLiteral("old@vusk.test"), QStringLiteral("old"), true});
  type(QStringLiteral("erin@vusk.test"), QStringLiteral("erin-password-1"));
  auto run = startTask<bool>([](RegistrationPageActions* a) -> QCoro::Task<bool> {
    auto registering = a->registerFlow();
    co_await std::move(registering);
    co_return true;
  }(actions.get()));
  ASSERT_TRUE(waitFor([&] { return credentials.saved.size() == 2; }));
  const RememberedCredentials saved = credentials.saved[1];
  EXPECT_EQ(saved.email, QStringLiteral("erin@vusk.test"));
  EXPECT_EQ(saved.password, QStringLiteral("erin-password-1"));
  EXPECT_TRUE(saved.rememberPassword);
  clock.advance(Millis(1000));
  QCoreApplication::processEvents();
  EXPECT_TRUE(run->done);
}

TEST_P(RegistrationTest, ARefusalOverHumanVerificationOpensTheWebsiteGate) {
  // The page loaded the configuration before the panel turned human verification on: the
  // registration goes without a token and the panel refuses.
  panel.setGuestConfig({{"is_captcha", 1}, {"captcha_type", "recaptcha"}});
  root.answer = QVariant(kOpenWebsiteResult);
  type(QStringLiteral("bob@vusk.test"), QStringLiteral("bob-password-1"));
  drive(actions->registerFlow(), true);

  ASSERT_EQ(root.shown.size(), 1u);
  const DialogContent& gate = root.shown[0];
  EXPECT_EQ(gate.kind, kCaptchaGateDialogKind);
  const QString content = gate.properties.value("content").toString();
  EXPECT_TRUE(content.endsWith(QStringLiteral("\n\nPanel message: 人机验证未通过")))
      << content.toStdString();
  EXPECT_EQ(gate.properties.value("actions").toList().size(), 2);
  EXPECT_EQ(links.opened, QStringList{QString::fromLatin1(kWebsite)});
  EXPECT_TRUE(toasts.texts().isEmpty());
  EXPECT_TRUE(credentials.saved.empty());
  EXPECT_EQ(account().errorMessage, std::optional<QString>(QStringLiteral("人机验证未通过")));
  EXPECT_FALSE(account().isLoading);
  EXPECT_TRUE(notifier().lastAuthError);
}

TEST_P(RegistrationTest, OtherRefusalsShowThePanelsMessageAndNetworkFailuresTheDialog) {
  type(QString::fromLatin1(kKnownEmail), QStringLiteral("another-pass-1"));
  drive(actions->registerFlow(), true);
  EXPECT_EQ(toasts.texts(), QStringList{QStringLiteral("邮箱已在系统中存在")});
  EXPECT_TRUE(root.shown.empty());

  toasts.toasts.clear();
  panel.setFault("/passport/auth/register", Fault::connectionReset());
  type(QStringLiteral("bob@vusk.test"), QStringLiteral("bob-password-1"));
  drive(actions->registerFlow(), true);
  ASSERT_EQ(root.shown.size(), 1u);
  EXPECT_EQ(root.shown[0].kind, kAccountErrorDialogKind);
  EXPECT_EQ(root.shown[0].properties.value("title").toString(),
            QStringLiteral("Registration failed"));
  EXPECT_EQ(probe.probes, 1);
  EXPECT_TRUE(credentials.saved.empty());
  EXPECT_FALSE(actions->form().busy);
}

TEST_P(RegistrationTest, TheSendCodeButtonChecksTheAddressFirst) {
  setGuestConfig({{"email_whitelist_suffix", nlohmann::json::array({"vusk.test"})}});
  loadGuestConfig();
  const struct {
    const char* typed;
    const char* toast;
  } cases[] = {
      {"", "Please enter email address"},
      {"  ", "Please enter email address"},
  };
  for (const auto& c : cases) {
    toasts.toasts.clear();
    actions->form().email = QString::fromUtf8(c.typed);
    drive(actions->sendCodeValidated());
    EXPECT_EQ(toasts.texts(), QStringList{QString::fromUtf8(c.toast)}) << c.typed;
  }
  setGuestConfig(nlohmann::json::object());
  loadGuestConfig();
  toasts.toasts.clear();
  actions->form().email = QStringLiteral("bob.vusk.test");
  drive(actions->sendCodeValidated());
  EXPECT_EQ(toasts.texts(), QStringList{QStringLiteral("Please enter a valid email address")});
  EXPECT_EQ(panel.log().count("/passport/comm/sendEmailVerify"), 0u);
}

TEST_P(RegistrationTest, TheFixedInviteCodeFollowsTheRemoteConfigurationWhileThePageIsShown) {
  applyRemoteConfig(QStringLiteral("FIX1"));
  actions->form().inviteCode = QStringLiteral("mine");
  actions->start();
  EXPECT_EQ(actions->form().inviteCode, QStringLiteral("FIX1"));

  const int rebuilds = page.rebuilds;
  applyRemoteConfig(QStringLiteral("FIX2"));
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(actions->form().inviteCode, QStringLiteral("FIX2"));
  EXPECT_GT(page.rebuilds, rebuilds);

  page.shown = false;
  applyRemoteConfig(QStringLiteral("FIX3"));
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(actions->form().inviteCode, QStringLiteral("FIX2"));

  // No remote configuration at all: nothing to sync, and listening fails with the state error.
  ASSERT_EQ(board::boardConfigInstance(), nullptr);
  auto orphan = build(nullptr);
  orphan->form().inviteCode = QStringLiteral("typed");
  EXPECT_FALSE(orphan->syncFixedInviteCode());
  try {
    orphan->start();
    ADD_FAILURE() << "listening without a remote configuration succeeded";
  } catch (const board::StateError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("BoardConfig not initialized. Call initialize() first."));
  }
  EXPECT_EQ(orphan->form().inviteCode, QStringLiteral("typed"));
}

// ---- password reset
// ------------------------------------------------------------------------------

class PasswordResetTest : public AccountEntryTest {
 protected:
  void SetUp() override {
    AccountEntryTest::SetUp();
    PasswordResetPageDeps d;
    d.entry = entryDeps();
    d.page = &page;
    d.captcha = &host;
    actions = std::make_unique<PasswordResetPageActions>(d);
    setGuestConfig({{"is_captcha", 0}});
    actions->form().email = QStringLiteral(" ") + QString::fromLatin1(kKnownEmail);
  }
  std::unique_ptr<PasswordResetPageActions> actions;
};

TEST_P(PasswordResetTest, TheMailedCodeResetsThePasswordAndClosesThePage) {
  drive(actions->sendCodeFlow(), true);
  EXPECT_EQ(actions->form().step, ResetPasswordStep::resetPassword);
  EXPECT_EQ(
      toasts.texts(),
      QStringList{QStringLiteral("Verification code has been sent to your email, please check")});
  // The reset itself carries no captcha field.
  toasts.toasts.clear();
  actions->form().emailCode = q(panel.lastEmailCode(kKnownEmail));
  actions->form().newPassword = QStringLiteral("new-password-1");
  actions->form().confirmPassword = QStringLiteral("new-password-1");
  drive(actions->resetPasswordFlow());
  EXPECT_EQ(panel.password(kKnownEmail), "new-password-1");
  EXPECT_EQ(toasts.texts(), QStringList{passwordResetSuccessful()});
  EXPECT_EQ(page.closes, 1);
  EXPECT_FALSE(account().errorMessage);
  EXPECT_FALSE(account().isLoading);
  EXPECT_FALSE(account().isAuthenticated);
}

TEST_P(PasswordResetTest, MismatchedPasswordsAndAWrongCodeChangeNothing) {
  actions->form().emailCode = QStringLiteral("000000");
  actions->form().newPassword = QStringLiteral("new-password-1");
  actions->form().confirmPassword = QStringLiteral("new-password-2");
  drive(actions->resetPasswordFlow());
  EXPECT_EQ(toasts.texts(), QStringList{passwordMismatch()});
  EXPECT_EQ(panel.log().count("/passport/auth/forget"), 0u);

  toasts.toasts.clear();
  actions->form().confirmPassword = QStringLiteral("new-password-1");
  drive(actions->resetPasswordFlow());
  EXPECT_EQ(panel.password(kKnownEmail), kKnownPassword);
  EXPECT_EQ(toasts.texts(), QStringList{QStringLiteral("Password reset failed: 邮箱验证码有误")});
  EXPECT_EQ(account().errorMessage, std::optional<QString>(QStringLiteral("邮箱验证码有误")));
  EXPECT_TRUE(notifier().lastAuthError);
  EXPECT_EQ(page.closes, 0);
  EXPECT_FALSE(actions->form().busy);
}

TEST_P(PasswordResetTest, ACaptchaDismissedOnTheSendCodeStepSendsNothing) {
  setGuestConfig({{"is_captcha", 1}, {"captcha_type", "turnstile"}, {"turnstile_site_key", "k"}});
  host.onOpen = [](FakeCaptchaHost& h) { h.dismiss(); };
  drive(actions->sendCodeFlow(), true);
  EXPECT_EQ(host.opened.size(), 1u);
  EXPECT_EQ(panel.log().count("/passport/comm/sendEmailVerify"), 0u);
  EXPECT_EQ(actions->form().step, ResetPasswordStep::sendCode);
  EXPECT_TRUE(toasts.texts().isEmpty());
  EXPECT_FALSE(actions->form().busy);
}

INSTANTIATE_TEST_SUITE_P(BothFlavours, RegistrationTest,
                         ::testing::Values(Flavour::XBoard, Flavour::V2Board),
                         [](const auto& info) {
                           return std::string(testbed::toString(info.param));
                         });
INSTANTIATE_TEST_SUITE_P(BothFlavours, PasswordResetTest,
                         ::testing::Values(Flavour::XBoard, Flavour::V2Board),
                         [](const auto& info) {
                           return std::string(testbed::toString(info.param));
                         });

}  // namespace
}  // namespace vusk::panel_api::entry_test
