// The registration, password reset and mail-link view-models against the stand-in panel: the
// field rules of both forms, the form the public configuration shapes (suffixes, code field,
// invite code optional, required or fixed; the form without configuration when it cannot be
// had), the busy states the pages show, the reset page's steps and way back, the mail-link
// sheet's steps and clipboard, and the pages shown and closed on the root navigator.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "account_entry_fixture.h"
#include "foundation/started_task.h"
#include "screens/account/sign_in/entry_form_rules.h"
#include "screens/account/sign_in/entry_pages.h"
#include "screens/account/sign_in/mail_link_sheet.h"
#include "screens/account/sign_in/register_page.h"
#include "screens/account/sign_in/reset_password_page.h"
#include "support/test_language.h"
#include "ui_kit/controls/root_navigator.h"

namespace vusk::screens::account {
namespace {

using panel_api::entry_test::AccountEntryTest;
using panel_api::entry_test::FakeCaptchaHost;
using panel_api::entry_test::FakeCleanup;
using panel_api::entry_test::FakeClipboard;
using panel_api::entry_test::FakeCredentials;
using panel_api::entry_test::FakeLinks;
using panel_api::entry_test::kKnownEmail;
using panel_api::entry_test::ScriptedLogin;
using testbed::Fault;
using testbed::Flavour;

// One row of a rule table. An empty error means the rule accepts the text; otherwise it holds the
// exact English message the rule must return.
struct RuleCase {
  QString text;
  QString error;
};

// Runs one rule over its rows. EXPECT_EQ lets the remaining rows run after a mismatch, and the
// quotes in the message make leading and trailing blanks visible. Rules that need a second
// argument come in as lambdas that fix it.
void expectRule(const std::function<QString(const QString&)>& rule,
                const std::vector<RuleCase>& cases, const char* name) {
  for (const auto& c : cases)
    EXPECT_EQ(rule(c.text), c.error) << name << " '" << c.text.toStdString() << "'";
}

// The rules are called directly, without panel or page. They return translated text, so the
// language is pinned before each test and reset afterwards, which keeps the choice from reaching
// other tests in the same process.
class EntryRulesTest : public ::testing::Test {
 protected:
  void SetUp() override { test::useTestLanguage("en"); }
  void TearDown() override { test::resetTestLanguage(); }
};

// The addresses here are checked far more loosely than on the reset page: a lone "@" passes. Each
// table pairs the rejected inputs with one just inside the limit, so a changed limit breaks a row.
TEST_F(EntryRulesTest, RegistrationRulesKeepTheirOwnLimits) {
  const QString enterEmail = QStringLiteral("Please enter email address");
  const QString validEmail = QStringLiteral("Please enter a valid email address");
  expectRule(registerEmailError,
             {{QString(), enterEmail},
              {QStringLiteral("bob"), validEmail},
              {QStringLiteral(" bob@x "), QString()},  // not trimmed: it holds "@"
              {QStringLiteral("@"), QString()}},
             "email");
  // The prefix is the part before the suffix, so an "@" in it is an error while a bare name
  // passes. Three blanks count as nothing entered.
  expectRule(registerPrefixError,
             {{QStringLiteral("   "), enterEmail},
              {QStringLiteral("bob@x"), validEmail},
              {QStringLiteral("bob"), QString()}},
             "prefix");
  // Seven characters fail and eight pass. The eight are all blanks, which shows that the password
  // is measured as typed, without trimming.
  expectRule(registerPasswordError,
             {{QString(), QStringLiteral("Please enter password")},
              {QStringLiteral("1234567"), QStringLiteral("Password must be at least 8 characters")},
              {QStringLiteral("        "), QString()}},
             "password");
  // The second argument is the password to compare with. The comparison is case-sensitive, as
  // "abcdefgH" against "abcdefgh" fails, and an empty field gets its own message before any
  // comparison.
  expectRule([](const QString& t) { return registerConfirmError(t, QStringLiteral("abcdefgh")); },
             {{QString(), QStringLiteral("Please confirm password")},
              {QStringLiteral("abcdefgH"), QStringLiteral("Passwords do not match")},
              {QStringLiteral("abcdefgh"), QString()}},
             "confirm");
  const QString six = QStringLiteral("Verification code should be 6 digits");
  // Length alone decides: five and seven characters fail, and six letters pass.
  expectRule(registerCodeError,
             {{QString(), QStringLiteral("Please enter email verification code")},
              {QStringLiteral("12345"), six},
              {QStringLiteral("1234567"), six},
              {QStringLiteral("abcdef"), QString()}},
             "code");
}

TEST_F(EntryRulesTest, ResetRulesMatchTheUntrimmedAddressAndTheShorterLimits) {
  const QString validEmail = QStringLiteral("Please enter a valid email address");
  // The whole text has to match as typed, so one blank on either side fails. The last domain label
  // needs more than one letter: "vusk.t" fails where "vusk.test" passes. The row with a line break
  // guards against accepting a text because its first line alone looks like an address.
  expectRule(resetEmailError,
             {{QString(), QStringLiteral("Please enter email address")},
              {QStringLiteral("bob@vusk.test"), QString()},
              {QStringLiteral("b.o+b-1@mail.vusk.test"), QString()},
              {QStringLiteral(" bob@vusk.test"), validEmail},
              {QStringLiteral("bob@vusk.test "), validEmail},
              {QStringLiteral("bob@vusk.t"), validEmail},
              {QStringLiteral("bob@vusk"), validEmail},
              {QStringLiteral("bob@vusk.test\nx@y.zz"), validEmail}},
             "email");
  // Four characters are enough here, against exactly six on the registration form.
  expectRule(resetCodeError,
             {{QString(), QStringLiteral("Please enter email verification code")},
              {QStringLiteral("123"), QStringLiteral("Please enter a valid verification code")},
              {QStringLiteral("1234"), QString()}},
             "code");
  // The minimum is six characters on this page and eight for registration, so the two password
  // rules can't be merged without changing one of the forms.
  expectRule(resetPasswordError,
             {{QString(), QStringLiteral("Please enter new password")},
              {QStringLiteral("12345"), QStringLiteral("Password must be at least 6 characters")},
              {QStringLiteral("123456"), QString()}},
             "password");
  expectRule([](const QString& t) { return resetConfirmError(t, QStringLiteral("123456")); },
             {{QString(), QStringLiteral("Please re-enter new password")},
              {QStringLiteral("123457"), QStringLiteral("Passwords do not match")},
              {QStringLiteral("123456"), QString()}},
             "confirm");
}

// Builds the page models on the base fixture's panel and on recording fakes. The models receive
// plain pointers to these fakes, so a model must not outlive the fixture; the tests keep them in
// locals, which are gone before TearDown().
class EntryPagesTest : public AccountEntryTest {
 protected:
  // The language is set before anything else is built. The scripted login works on the base
  // fixture's container, so it is made once the base setup has run.
  void SetUp() override {
    test::useTestLanguage("en");
    AccountEntryTest::SetUp();
    login = std::make_unique<ScriptedLogin>(container);
  }
  // Undoes SetUp() in reverse, so the panel side is taken down while the test language is still
  // active.
  void TearDown() override {
    AccountEntryTest::TearDown();
    test::resetTestLanguage();
  }

  // Hands out a model that is already started. A test that depends on the form's final shape first
  // waits for configState() to leave "loading".
  std::unique_ptr<RegisterPageModel> registerPage() {
    panel_api::RegistrationPageDeps d;
    d.entry = entryDeps();
    d.captcha = &host;
    d.credentials = &credentials;
    d.cleanup = &cleanup;
    d.links = &links;
    auto model = std::make_unique<RegisterPageModel>(d);
    model->start();
    return model;
  }
  // Unlike the registration page, this model has no start step and can be used as soon as it is
  // built.
  std::unique_ptr<ResetPasswordPageModel> resetPage() {
    panel_api::PasswordResetPageDeps d;
    d.entry = entryDeps();
    d.captcha = &host;
    return std::make_unique<ResetPasswordPageModel>(d);
  }
  std::unique_ptr<MailLinkSheetModel> mailSheet(const QString& email) {
    panel_api::MailLinkPageDeps d;
    d.entry = entryDeps();
    d.login = login.get();
    d.clipboard = &clipboard;
    return std::make_unique<MailLinkSheetModel>(d, email);
  }
  // Puts the same text in the address and the prefix field, because which of the two counts
  // depends on the configured suffixes. The callers all run without suffixes, so there the address
  // counts. The code and invite fields stay untouched.
  void fill(RegisterPageModel& m, const QString& email, const QString& password) {
    m.setEmail(email);
    m.setPrefix(email);
    m.setPassword(password);
    m.setConfirmPassword(password);
  }
  // Counts the requests that reached the panel, so zero shows that the form stopped before
  // sending.
  std::size_t registrations() { return panel.log().count("/passport/auth/register"); }

  FakeCredentials credentials;
  FakeCleanup cleanup;
  FakeLinks links;
  FakeClipboard clipboard;
  std::unique_ptr<ScriptedLogin> login;
};

TEST_P(EntryPagesTest, ThePublicConfigurationShapesTheRegistrationForm) {
  // The panel writes its switches in several ways; each reads as on.
  setGuestConfig(
      {{"is_email_verify", "1"},
       {"is_invite_force", "TRUE"},
       {"email_whitelist_suffix", nlohmann::json::array({"vusk.test", "mail.vusk.test"})}});
  auto page = registerPage();
  // Checked before waitFor() gives the answer a chance to arrive.
  EXPECT_EQ(page->configState(), QStringLiteral("loading"));
  QSignalSpy changed(page.get(), &RegisterPageModel::changed);
  ASSERT_TRUE(waitFor([&] { return page->configState() != QStringLiteral("loading"); }));
  // Only a lower bound: the page may announce its changes in one signal or in several.
  EXPECT_GE(changed.count(), 1);
  EXPECT_EQ(page->configState(), QStringLiteral("loaded"));
  EXPECT_EQ(page->suffixes(),
            (QStringList{QStringLiteral("vusk.test"), QStringLiteral("mail.vusk.test")}));
  // The code field follows from is_email_verify given as the text "1", and the star on the invite
  // label from is_invite_force given as "TRUE".
  EXPECT_TRUE(page->showCode());
  EXPECT_EQ(page->inviteLabel(), QStringLiteral("Invite Code *"));
  EXPECT_FALSE(page->inviteLocked());

  // Nothing picked: the first suffix; the picked one after that.
  page->setPrefix(QStringLiteral(" bob "));
  EXPECT_EQ(page->composedEmail(), QStringLiteral("bob@vusk.test"));
  page->pickSuffix(1);
  EXPECT_EQ(page->suffixIndex(), 1);
  EXPECT_EQ(page->composedEmail(), QStringLiteral("bob@mail.vusk.test"));
  // Two suffixes make 0 and 1 the valid indexes. Index 5 is ignored, and the earlier pick stays.
  page->pickSuffix(5);
  EXPECT_EQ(page->suffixIndex(), 1);

  // With suffixes only the prefix field counts; the code field is validated too.
  page->setEmail(QStringLiteral("no-at-sign"));
  page->setPassword(QStringLiteral("long-enough"));
  page->setConfirmPassword(QStringLiteral("long-enough"));
  page->setEmailCode(QStringLiteral("12345"));
  // Messages stay hidden until the first validation, so a form that is still being filled in shows
  // no errors.
  EXPECT_FALSE(page->showErrors());
  // The five-character code is the only thing that fails: the prefix is set and both passwords
  // match.
  EXPECT_FALSE(page->validateForm());
  EXPECT_TRUE(page->showErrors());
  page->setEmailCode(QStringLiteral("abcdef"));
  // The form passes although the required invite code is still empty, so validateForm() doesn't
  // cover that requirement. It also passes with "no-at-sign" in the address field, which
  // registerEmailError would reject if it were consulted.
  EXPECT_TRUE(page->validateForm());
}

TEST_P(EntryPagesTest, WithoutConfigurationTheFormIsPlainAndARefusalCarriesTheHint) {
  panel.setFault("/guest/comm/config", Fault::connectionReset());
  // Drops a configuration that may already have been read, so the page's own read runs into the
  // fault set above.
  state::invalidate(container, panel_api::guestConfigProvider);
  auto page = registerPage();
  ASSERT_TRUE(waitFor([&] { return page->configState() != QStringLiteral("loading"); }));
  // A failed read is a final state of its own, apart from "loaded", and the form below it remains
  // usable.
  EXPECT_EQ(page->configState(), QStringLiteral("failed"));
  EXPECT_TRUE(page->suffixes().isEmpty());
  EXPECT_FALSE(page->showCode());
  EXPECT_EQ(page->inviteLabel(), QStringLiteral("Invite Code (optional)"));

  // A known address: the panel refuses; the step went without configuration.
  fill(*page, QStringLiteral(" ") + QString::fromLatin1(kKnownEmail) + QStringLiteral(" "),
       QStringLiteral("some-password"));
  drive(page->registerNow(), true);
  // Asserted rather than expected, because the next line takes the first recorded body.
  ASSERT_EQ(registrations(), 1u);
  // The registration rule accepts blanks around an address, so they have to be removed before
  // sending: the panel receives the bare address.
  EXPECT_EQ(bodies("/passport/auth/register")[0].value("email", ""), kKnownEmail);
  ASSERT_EQ(toasts.texts().size(), 1);
  // The toast has two lines, with the hint as the second. Splitting it lets the test pin the hint
  // without fixing the wording of the first line.
  const QStringList lines = toasts.texts()[0].split(u'\n');
  ASSERT_EQ(lines.size(), 2) << toasts.texts()[0].toStdString();
  EXPECT_EQ(lines[1], panel_api::captchaConfigUnavailableHintText());
  // After a refusal the page is idle and still shown, so the user can correct the form and try
  // again.
  EXPECT_FALSE(page->busy());
  EXPECT_TRUE(page->isShown());
}

TEST_P(EntryPagesTest, AFailingFieldShowsItsMessageAndSendsNothing) {
  // An empty configuration still counts as loaded, but none of its switches is on: no suffixes, no
  // code field and no required invite.
  setGuestConfig(nlohmann::json::object());
  auto page = registerPage();
  ASSERT_TRUE(waitFor([&] { return page->configState() == QStringLiteral("loaded"); }));
  // "short" has five characters against the minimum of eight. The confirmation holds the same
  // text, so the password rule is the one that fails.
  fill(*page, QStringLiteral("bob@vusk.test"), QStringLiteral("short"));
  drive(page->registerNow());
  EXPECT_TRUE(page->showErrors());
  EXPECT_EQ(registrations(), 0u);
  // Validation comes before the captcha, so a bad field never makes the user solve one.
  EXPECT_TRUE(host.opened.empty());
  EXPECT_FALSE(page->busy());
}

TEST_P(EntryPagesTest, ARegistrationRemembersTheAccountAndClosesASecondLater) {
  setGuestConfig(nlohmann::json::object());
  auto page = registerPage();
  ASSERT_TRUE(waitFor([&] { return page->configState() == QStringLiteral("loaded"); }));
  // Attached before the registration runs, since the close request arrives while the task is being
  // driven.
  QSignalSpy closed(page.get(), &RegisterPageModel::closeRequested);
  fill(*page, QStringLiteral("bob@vusk.test"), QStringLiteral("bob-password-1"));
  drive(page->registerNow(), true);
  ASSERT_EQ(registrations(), 1u);
  ASSERT_EQ(credentials.saved.size(), 1u);
  EXPECT_EQ(credentials.saved[0].email, QStringLiteral("bob@vusk.test"));
  // "Remember Password" was never ticked: the account is remembered, its password is not.
  EXPECT_FALSE(credentials.saved[0].rememberPassword);
  EXPECT_EQ(credentials.saved[0].password, QString());
  EXPECT_EQ(toasts.texts(),
            QStringList{QStringLiteral("Registration successful! Redirecting to login page...")});
  // The close request has been made by the time drive() returns, and the page no longer counts as
  // shown.
  EXPECT_EQ(closed.count(), 1);
  EXPECT_FALSE(page->isShown());
  page->back();  // already closed: not popped again
  EXPECT_EQ(closed.count(), 1);
}

TEST_P(EntryPagesTest, AFixedInviteCodeLocksTheFieldAndGoesOutUnderAForcedInvite) {
  // The configured code carries blanks on purpose: the field has to show, and the request has to
  // carry, the trimmed "FIXED9".
  applyRemoteConfig(QStringLiteral(" FIXED9 "));
  setGuestConfig({{"is_invite_force", true}});
  auto page = registerPage();
  ASSERT_TRUE(waitFor([&] { return page->configState() == QStringLiteral("loaded"); }));
  EXPECT_TRUE(page->inviteLocked());
  EXPECT_EQ(page->inviteCode(), QStringLiteral("FIXED9"));
  // While the field is locked its setter is ignored, so the configured code can't be replaced from
  // the page.
  page->setInviteCode(QStringLiteral("OTHER"));
  EXPECT_EQ(page->inviteCode(), QStringLiteral("FIXED9"));
  fill(*page, QStringLiteral("dan@vusk.test"), QStringLiteral("dan-password-1"));
  drive(page->registerNow(), true);
  ASSERT_EQ(registrations(), 1u);
  EXPECT_EQ(bodies("/passport/auth/register")[0].value("invite_code", ""), "FIXED9");
  EXPECT_TRUE(root.shown.empty());  // no invite-required dialog
}

TEST_P(EntryPagesTest, SendingACodeLeavesTheRegisterButtonUsable) {
  // The captcha is switched on to give the test a point to stop at: sending the code waits for the
  // captcha's result, and the busy states can be read meanwhile.
  setGuestConfig({{"is_email_verify", 1},
                  {"is_captcha", 1},
                  {"captcha_type", "turnstile"},
                  {"turnstile_site_key", "site-key"}});
  auto page = registerPage();
  ASSERT_TRUE(waitFor([&] { return page->configState() == QStringLiteral("loaded"); }));
  page->setEmail(QStringLiteral("eve@vusk.test"));
  // Starts the work and returns at once, so the test can look at the page while the code is still
  // being sent.
  page->sendCode();
  ASSERT_TRUE(waitFor([&] { return host.open; }));
  // Sending a code and registering have separate busy states. Merging them would block the
  // register button for as long as the captcha is open.
  EXPECT_TRUE(page->sendingCode());
  EXPECT_FALSE(page->busy());
  page->sendCode();  // a second press while it runs does nothing
  host.report(panel_api::CaptchaResult::withToken(QStringLiteral("tok")));
  ASSERT_TRUE(waitFor([&] { return !page->sendingCode(); }));
  // One captcha and one request for two presses: the second press was dropped, not queued behind
  // the first.
  EXPECT_EQ(host.opened.size(), 1u);
  ASSERT_EQ(panel.log().count("/passport/comm/sendEmailVerify"), 1u);
  EXPECT_EQ(bodies("/passport/comm/sendEmailVerify")[0].value("turnstile_token", ""), "tok");
  EXPECT_EQ(toasts.texts(),
            QStringList{QStringLiteral("Verification code sent, please check your email")});
}

TEST_P(EntryPagesTest, TheResetPageWalksItsTwoStepsAndBack) {
  auto page = resetPage();
  QSignalSpy closed(page.get(), &ResetPasswordPageModel::closeRequested);
  EXPECT_EQ(page->step(), QStringLiteral("sendCode"));
  EXPECT_EQ(page->title(), QStringLiteral("Reset Password"));

  // Blanks around the address fail the page's own rule: nothing is sent.
  page->setEmail(QStringLiteral(" ") + QString::fromLatin1(kKnownEmail));
  drive(page->submitNow(), true);
  EXPECT_TRUE(page->showErrors());
  EXPECT_EQ(panel.log().count("/passport/comm/sendEmailVerify"), 0u);

  page->setEmail(QString::fromLatin1(kKnownEmail));
  // The same call serves both steps: here it sends the code and moves on, and in the second step
  // it sets the new password.
  drive(page->submitNow(), true);
  ASSERT_EQ(page->step(), QStringLiteral("resetPassword"));
  EXPECT_EQ(page->title(), QStringLiteral("Set New Password"));
  // The errors shown for the first step are cleared on the change of step, so the empty fields of
  // the second don't open with messages.
  EXPECT_FALSE(page->showErrors());
  EXPECT_TRUE(page->sentToText().contains(QString::fromLatin1(kKnownEmail)));
  page->setEmail(QStringLiteral("other@vusk.test"));  // fixed in this step
  EXPECT_EQ(page->email(), QString::fromLatin1(kKnownEmail));

  // Resend: back to the first step, the address kept, the rest emptied, nothing sent.
  page->setCode(QStringLiteral("9999"));
  page->setNewPassword(QStringLiteral("abcdef"));
  page->setConfirmPassword(QStringLiteral("abcdef"));
  page->resend();
  EXPECT_EQ(page->step(), QStringLiteral("sendCode"));
  EXPECT_EQ(page->email(), QString::fromLatin1(kKnownEmail));
  EXPECT_TRUE(page->code().isEmpty());
  EXPECT_TRUE(page->newPassword().isEmpty());
  EXPECT_TRUE(page->confirmPassword().isEmpty());
  // Still the one request from the first successful submit; a new code goes out only when the
  // first step is submitted again.
  EXPECT_EQ(panel.log().count("/passport/comm/sendEmailVerify"), 1u);

  // A four-character code and a six-character password pass this page.
  drive(page->submitNow(), true);
  ASSERT_EQ(page->step(), QStringLiteral("resetPassword"));
  const QString code = panel_api::entry_test::q(panel.lastEmailCode(kKnownEmail));
  page->setCode(code);
  page->setNewPassword(QStringLiteral("abc123"));
  page->setConfirmPassword(QStringLiteral("abc123"));
  page->back();  // the arrow in the second step returns to the first
  EXPECT_EQ(page->step(), QStringLiteral("sendCode"));
  EXPECT_EQ(closed.count(), 0);
  drive(page->submitNow(), true);
  // The first step was submitted once more after going back, so the code is read from the panel
  // again instead of reusing the one fetched earlier.
  page->setCode(panel_api::entry_test::q(panel.lastEmailCode(kKnownEmail)));
  page->setNewPassword(QStringLiteral("abc123"));
  page->setConfirmPassword(QStringLiteral("abc123"));
  drive(page->submitNow(), true);
  // Read from the panel's own record, so this proves that the reset took effect there and not
  // merely that the page closed.
  EXPECT_EQ(panel.password(kKnownEmail), "abc123");
  EXPECT_EQ(closed.count(), 1);
  EXPECT_FALSE(page->busy());

  auto other = resetPage();
  QSignalSpy otherClosed(other.get(), &ResetPasswordPageModel::closeRequested);
  // The same call that went back one step above closes the page here, because the first step has
  // nothing before it.
  other->back();  // the first step's arrow pops the page
  EXPECT_EQ(otherClosed.count(), 1);
}

TEST_P(EntryPagesTest, TheMailSheetFillsOnlyAnEmptyLinkFieldAndLocksTheAddress) {
  // The token is followed by another parameter, so reading it has to stop at the "&": the expected
  // token is AbC_12-x, without "&x=1".
  const QString link = QStringLiteral("https://panel.vusk.test/#/login?verify=AbC_12-x&x=1");
  clipboard.text = link;
  auto sheet = mailSheet(QString::fromLatin1(kKnownEmail));
  EXPECT_EQ(sheet->email(), QString::fromLatin1(kKnownEmail));
  EXPECT_TRUE(sheet->emailEditable());
  drive(sheet->sendNow(), true);
  ASSERT_TRUE(sheet->linkStep());
  EXPECT_FALSE(sheet->emailEditable());
  EXPECT_FALSE(sheet->sending());
  EXPECT_EQ(sheet->link(), link);
  // The order matters: the confirmation of the mail comes first, then the note that the
  // clipboard's link was taken over.
  EXPECT_EQ(toasts.texts(),
            (QStringList{QStringLiteral("Email sent. The link is valid for 5 minutes and can only "
                                        "be used once."),
                         QStringLiteral("Login link picked up from the clipboard")}));
  sheet->setEmail(QStringLiteral("other@vusk.test"));
  EXPECT_EQ(sheet->email(), QString::fromLatin1(kKnownEmail));

  // Back to sending: editable again; a second send leaves typed text alone.
  sheet->backToSend();
  EXPECT_TRUE(sheet->emailEditable());
  sheet->setLink(QStringLiteral("typed"));
  // Emptied so that the count below covers the second send alone. One toast then means that the
  // mail was confirmed and no link was picked up, although the clipboard still holds one.
  toasts.toasts.clear();
  drive(sheet->sendNow(), true);
  EXPECT_EQ(sheet->link(), QStringLiteral("typed"));
  EXPECT_EQ(toasts.texts().size(), 1);

  // The finish control signs in with the token of the link.
  sheet->setLink(link);
  QSignalSpy closed(sheet.get(), &MailLinkSheetModel::closeRequested);
  drive(sheet->finishNow(), true);
  ASSERT_EQ(login->calls.size(), 1u);
  EXPECT_EQ(login->calls[0].mailToken, std::optional<QString>(QStringLiteral("AbC_12-x")));
  EXPECT_EQ(closed.count(), 1);
  EXPECT_FALSE(sheet->submitting());
}

TEST_P(EntryPagesTest, MailLoginTurnedOffClosesTheSheet) {
  // A 404 on the route that mails the link is taken as the feature being off for this panel, so
  // the sheet closes instead of offering another try.
  panel.setFault("/passport/auth/loginWithMailLink", Fault::json(404, "Not Found"));
  auto sheet = mailSheet(QString::fromLatin1(kKnownEmail));
  QSignalSpy closed(sheet.get(), &MailLinkSheetModel::closeRequested);
  drive(sheet->sendNow(), true);
  EXPECT_EQ(closed.count(), 1);
  EXPECT_FALSE(sheet->linkStep());
  ASSERT_FALSE(toasts.texts().isEmpty());
  // Only the last toast and the start of its text are compared, which leaves the rest of the
  // wording free.
  EXPECT_TRUE(toasts.texts().back().startsWith(QStringLiteral("This panel has email login")));
}

TEST_P(EntryPagesTest, ThePagesShowOnTheRootNavigatorAndGoWhenTheyClose) {
  ui::RootNavigatorState shownOn;
  shownOn.setMounted(true);
  AccountEntryPagesDeps d;
  d.entry = entryDeps();
  d.captcha = &host;
  d.credentials = &credentials;
  d.cleanup = &cleanup;
  d.links = &links;
  d.login = login.get();
  d.clipboard = &clipboard;
  // A bare object is enough, as the test compares nothing but its identity. It is declared before
  // the pages that keep a pointer to it, so it outlives them.
  QObject languageMenu;
  d.languageMenu = &languageMenu;
  AccountEntryPages pages(d, shownOn);
  // Holds the running push of the current case. Opening the mail sheet returns no task, so it
  // stays empty there and the checks on it are skipped.
  StartedPtr<bool> pushed;
  // The views are registered when AccountEntryPages is built, before any page has been pushed.
  EXPECT_EQ(shownOn.dialogViewFor(kRegisterPageKind), registerPageView());

  // Each case gives how to open a page, the kind the navigator must report and the name of the
  // method that closes it. The pages close by "back" and the sheet by "dismiss".
  const struct {
    std::function<void()> open;
    QString kind;
    const char* close;
  } cases[] = {
      {[&] { pushed = startTask(pages.pushRegistration()); }, kRegisterPageKind, "back"},
      {[&] { pushed = startTask(pages.pushPasswordReset()); }, kResetPasswordPageKind, "back"},
      {[&] { pages.openMailLink(QStringLiteral("ada@vusk.test")); }, kMailLinkSheetKind, "dismiss"},
  };
  for (const auto& c : cases) {
    c.open();
    ASSERT_TRUE(shownOn.open()) << c.kind.toStdString();
    EXPECT_EQ(shownOn.dialogKind(), c.kind);
    // A QPointer turns null when its object is destroyed, which is how the deletion of the model
    // is observed later.
    QPointer<QObject> model =
        shownOn.dialogProperties().value(QStringLiteral("model")).value<QObject*>();
    ASSERT_TRUE(model);
    // The two pages show the sign-in page's language menu in their bars; the sheet has none.
    EXPECT_EQ(shownOn.dialogProperties().value(QStringLiteral("languageMenu")).value<QObject*>(),
              c.kind == kMailLinkSheetKind ? nullptr : &languageMenu)
        << c.kind.toStdString();
    // The push completes when its page closes, so it must still be running while the page is open.
    if (pushed) {
      EXPECT_FALSE(pushed->done) << c.kind.toStdString();
    }
    // Closed, the page is gone, its push has completed and its model is deleted.
    const auto closedAndGone = [&] {
      EXPECT_FALSE(shownOn.open()) << c.kind.toStdString();
      if (pushed) {
        EXPECT_TRUE(waitFor([&] { return pushed->done; })) << c.kind.toStdString();
      }
      pushed.reset();
      QCoreApplication::processEvents();
      // Objects released with deleteLater() are not destroyed by processEvents() alone when no
      // event loop is running, so their deletion is delivered explicitly before the pointer is
      // checked.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      EXPECT_FALSE(model) << c.kind.toStdString();
    };
    // Called by name, as QML would, so the test also fails if the method can no longer be invoked
    // from there.
    ASSERT_TRUE(QMetaObject::invokeMethod(model, c.close));
    closedAndGone();

    // Escape or a tap beside it (the barrier) leaves each of them as well.
    c.open();
    ASSERT_TRUE(shownOn.open()) << c.kind.toStdString();
    EXPECT_TRUE(shownOn.barrierDismissible()) << c.kind.toStdString();
    model = shownOn.dialogProperties().value(QStringLiteral("model")).value<QObject*>();
    shownOn.barrierTapped();
    closedAndGone();
  }
  // Builds the sheet's model without showing it. The test owns the result here and deletes it
  // itself.
  auto* mail = pages.buildMailLinkSheet(QStringLiteral("x@vusk.test"));
  EXPECT_EQ(mail->email(), QStringLiteral("x@vusk.test"));
  delete mail;
}

// Runs each EntryPagesTest case once per panel flavour. The generator puts the flavour's name into
// the test name, so a failure tells which panel it belongs to.
INSTANTIATE_TEST_SUITE_P(BothFlavours, EntryPagesTest,
                         ::testing::Values(Flavour::XBoard, Flavour::V2Board),
                         [](const auto& info) {
                           return info.param == Flavour::XBoard ? std::string("XBoard")
                                                                : std::string("V2Board");
                         });

}  // namespace
}  // namespace vusk::screens::account
