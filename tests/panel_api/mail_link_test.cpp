// Mail-link sign-in against the stand-in panel in both flavours: the link mailed and picked up
// from the clipboard, the pasted token (a full link or the bare token) signing in through the
// panel's token login, pasted texts without a token refused before any sign-in, and the panel's
// own answers to a send (too frequent, mail login off).

#include <gtest/gtest.h>

#include "account_entry_fixture.h"
#include "panel_api/account/login_diagnostics.h"
#include "panel_api/account/mail_link.h"

namespace vusk::panel_api::entry_test {
namespace {

using testbed::Fault;
using testbed::Flavour;

TEST(MailLinkTokenTest, OnlyAVerifyParameterOrABareLowerCaseHexTokenCounts) {
  const QString hex = QStringLiteral("0123456789abcdef0123456789abcdef");
  const struct {
    QString pasted;
    std::optional<QString> token;
  } cases[] = {
      {QStringLiteral("https://panel.vusk.test/#/login?verify=abc_DEF-19&redirect=dashboard"),
       QStringLiteral("abc_DEF-19")},
      {QStringLiteral("see https://x.test/login&verify=t0k"), QStringLiteral("t0k")},
      {QStringLiteral("https://x.test/#verify=zz9"), QStringLiteral("zz9")},
      {QStringLiteral("  ") + hex + QStringLiteral("\n"), hex},
      {hex.toUpper(), std::nullopt},
      {hex.left(31), std::nullopt},
      {hex + u'0', std::nullopt},
      {QStringLiteral("https://x.test/login?noverify=abc"), std::nullopt},
      {QStringLiteral("https://x.test/login?verify="), std::nullopt},
      {QString(), std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(extractMailLoginToken(c.pasted), c.token) << c.pasted.toStdString();
}

// The sign-in over the panel's token login: true when the panel takes the token.
class PanelTokenLogin : public LoginFlowEntry {
 public:
  explicit PanelTokenLogin(PanelServices& s) : services(s) {}
  QCoro::Task<bool> loginFlow(QString email, QString password,
                              std::optional<QString> mailToken) override {
    calls.push_back({email, password, mailToken});
    if (!mailToken) co_return false;
    auto login = services.accountApi().loginWithMailToken(mailToken->toStdString());
    const std::string auth = co_await std::move(login);
    co_return !auth.empty();
  }
  PanelServices& services;
  std::vector<ScriptedLogin::Call> calls;
};

class MailLinkTest : public AccountEntryTest {
 protected:
  void SetUp() override {
    AccountEntryTest::SetUp();
    login = std::make_unique<PanelTokenLogin>(*services);
    MailLinkPageDeps d;
    d.entry = entryDeps();
    d.page = &page;
    d.login = login.get();
    d.clipboard = &clipboard;
    actions = std::make_unique<MailLinkPageActions>(d);
    actions->form().email = QStringLiteral("  ") + QString::fromLatin1(kKnownEmail);
  }
  std::unique_ptr<PanelTokenLogin> login;
  FakeClipboard clipboard;
  std::unique_ptr<MailLinkPageActions> actions;
};

TEST_P(MailLinkTest, TheBareTokenFromTheMailSignsIn) {
  drive(actions->sendMailLinkFlow());
  ASSERT_EQ(panel.log().count("/passport/auth/loginWithMailLink"), 1u);
  EXPECT_TRUE(actions->form().sent);
  EXPECT_EQ(toasts.texts(),
            QStringList{QStringLiteral(
                "Email sent. The link is valid for 5 minutes and can only be used once.")});
  // The clipboard held no link: the paste field stays empty.
  EXPECT_EQ(clipboard.reads, 1);
  EXPECT_TRUE(actions->form().pasted.isEmpty());

  const QString token = q(panel.lastMailLinkToken(kKnownEmail));
  ASSERT_EQ(token.size(), 32);
  toasts.toasts.clear();
  clipboard.text = QStringLiteral("  ") + token + QStringLiteral("  ");
  actions->pasteMailLinkFromClipboard();
  EXPECT_EQ(actions->form().pasted, token);
  drive(actions->loginFromPastedLink());
  ASSERT_EQ(login->calls.size(), 1u);
  EXPECT_EQ(login->calls[0].email, QString::fromLatin1(kKnownEmail));
  EXPECT_TRUE(login->calls[0].password.isEmpty());
  EXPECT_EQ(login->calls[0].mailToken, std::optional<QString>(token));
  EXPECT_EQ(page.closes, 1);
  EXPECT_EQ(toasts.texts(), QStringList{loginSuccessText()});
}

TEST_P(MailLinkTest, UpperCaseHexIsNoTokenAndNothingSignsIn) {
  actions->form().pasted = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
  drive(actions->loginFromPastedLink());
  EXPECT_TRUE(login->calls.empty());
  EXPECT_EQ(
      toasts.texts(),
      QStringList{QStringLiteral("No login token found in what you pasted — paste the full link")});
  EXPECT_FALSE(actions->form().busy);
  EXPECT_EQ(panel.log().count("/passport/auth/token2Login"), 0u);
}

TEST_P(MailLinkTest, ALinkAlreadyOnTheClipboardFillsTheEmptyPasteField) {
  const QString link =
      QStringLiteral(" https://panel.vusk.test/#/login?verify=abcdef0123&redirect=dashboard ");
  clipboard.text = link;
  drive(actions->sendMailLinkFlow());
  EXPECT_EQ(actions->form().pasted, link.trimmed());
  EXPECT_TRUE(toasts.texts().contains(QStringLiteral("Login link picked up from the clipboard")));

  // A field that holds something is left alone; a failing clipboard is ignored.
  toasts.toasts.clear();
  actions->form().pasted = QStringLiteral("typed");
  actions->prefillMailLinkFromClipboard();
  EXPECT_EQ(actions->form().pasted, QStringLiteral("typed"));
  clipboard.fail = true;
  actions->form().pasted.clear();
  actions->prefillMailLinkFromClipboard();
  actions->pasteMailLinkFromClipboard();
  EXPECT_TRUE(actions->form().pasted.isEmpty());
  EXPECT_TRUE(toasts.texts().isEmpty());
}

TEST_P(MailLinkTest, ThePanelsAnswersToASend) {
  const struct {
    const char* name;
    Fault fault;
    QString toast;
    bool closes;
  } cases[] = {
      {"too frequent", Fault::json(429, "请求过于频繁,请 58 秒后再试"),
       QStringLiteral("请求过于频繁,请 58 秒后再试"), false},
      {"mail login off", Fault::json(404, "Not Found"),
       QStringLiteral("This panel has email login turned off (or the client and panel configs "
                      "don't match)"),
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    toasts.toasts.clear();
    page.shown = true;
    page.closes = 0;
    panel.setFault("/passport/auth/loginWithMailLink", c.fault);
    drive(actions->sendMailLinkFlow());
    EXPECT_EQ(toasts.texts(), QStringList{c.toast});
    EXPECT_FALSE(actions->form().sent);
    EXPECT_EQ(page.closes, c.closes ? 1 : 0);
    EXPECT_EQ(clipboard.reads, 0);
  }
  // Input checks come first.
  panel.clearFaults();
  panel.log().clear();
  toasts.toasts.clear();
  page.shown = true;
  for (const char* typed : {"  ", "ada.example.com"}) {
    actions->form().email = QString::fromUtf8(typed);
    drive(actions->sendMailLinkFlow());
  }
  EXPECT_EQ(toasts.texts(), (QStringList{QStringLiteral("Please enter email address"),
                                         QStringLiteral("Please enter a valid email address")}));
  EXPECT_EQ(panel.log().count("/passport/auth/loginWithMailLink"), 0u);
}

TEST_P(MailLinkTest, ARefusedTokenShowsWhatTheSignInLeft) {
  ScriptedLogin scripted(container);
  scripted.script = [](AccountNotifier& n) {
    n.lastAuthError =
        std::make_exception_ptr(board::ApiError(QStringLiteral("登录令牌无效或已过期"), 400));
    AccountStateChange c;
    c.isLoading = false;
    c.errorMessage = ErrorField(QStringLiteral("登录令牌无效或已过期"));
    n.publish(c);
    return false;
  };
  MailLinkPageDeps d;
  d.entry = entryDeps();
  d.page = &page;
  d.login = &scripted;
  d.clipboard = &clipboard;
  MailLinkPageActions refused(d);
  refused.form().pasted = QStringLiteral("https://x.test/#/login?verify=stale1");
  drive(refused.loginFromPastedLink());
  ASSERT_EQ(scripted.calls.size(), 1u);
  EXPECT_EQ(scripted.calls[0].mailToken, std::optional<QString>(QStringLiteral("stale1")));
  // Not a network failure: a toast, no dialog, the page stays.
  EXPECT_EQ(toasts.texts(), QStringList{QStringLiteral("登录令牌无效或已过期")});
  EXPECT_TRUE(root.shown.empty());
  EXPECT_EQ(page.closes, 0);
  EXPECT_FALSE(refused.form().busy);
}

INSTANTIATE_TEST_SUITE_P(BothFlavours, MailLinkTest,
                         ::testing::Values(Flavour::XBoard, Flavour::V2Board),
                         [](const auto& info) {
                           return std::string(testbed::toString(info.param));
                         });

}  // namespace
}  // namespace vusk::panel_api::entry_test
