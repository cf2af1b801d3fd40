// The remembered credentials of the sign-in page, with the page signing in at the stand-in panel
// in both flavours: what a sign-in with the switch off or on leaves in the preferences file and
// the credential storage, what the next opening of the page fills in, the sealed preference copy
// when the credential storage refuses the password (none without an installation key), copies of
// earlier versions, and copies that do not open.

#include <gtest/gtest.h>

#include <QFile>
#include <functional>
#include <memory>

#include "account_session_fixture.h"
#include "foundation/stored_value_protection.h"
#include "panel/remote_config_manager.h"
#include "panel/token_manager.h"
#include "panel_api/account/credentials.h"
#include "panel_api/account/sign_in_page_actions.h"
#include "support/log_capture.h"

namespace vusk::panel_api {
namespace {

using test::awaitTask;

const QString kPassword = QStringLiteral("secret-pass");

QString key(const char* name) { return QString::fromLatin1(name); }

// The sign-in as the page starts it: the panel's auth value for the credentials, stored in the
// SDK's token manager.
class PanelSignIn final : public LoginFlowEntry {
 public:
  PanelSignIn(PanelServices& services, board::BoardSdk& sdk) : services_(services), sdk_(sdk) {}
  QCoro::Task<bool> loginFlow(QString email, QString password, std::optional<QString>) override {
    ++calls;
    auto asking = services_.accountApi().loginAuthValue(email, password);
    const std::optional<QString> value = co_await std::move(asking);
    if (!value || value->isEmpty()) co_return false;
    auto storing = sdk_.tokenManager()->saveToken(*value);
    co_await std::move(storing);
    co_return true;
  }
  int calls = 0;

 private:
  PanelServices& services_;
  board::BoardSdk& sdk_;
};

class ShownPage final : public SignInPageNavigation {
 public:
  bool isShown() const override { return true; }
  QCoro::Task<void> pushRegistrationPage() override { co_return; }
  QCoro::Task<void> pushPasswordResetPage() override { co_return; }
  void openMailLoginSheet(QString) override {}
  void scheduleInitializationAfterFrame() override {}
  void finishCredentialInput() override {}
  void rebuild() override {}
};

class NoProbe final : public ConnectivityProbe {
 public:
  QCoro::Task<NetVerdict> probeConnectivity() override { co_return NetVerdict::serverUnreachable; }
};

class CredentialsTest : public AccountSessionTest {
 protected:
  void SetUp() override {
    AccountSessionTest::SetUp();
    useInstallationKey(true);
    login = std::make_unique<PanelSignIn>(*services, sdk);
  }
  void TearDown() override {
    pages.clear();
    installStoredValueProtection(nullptr);
    AccountSessionTest::TearDown();
  }

  // The per-installation key from the credential storage, or none at hand.
  void useInstallationKey(bool withKey) {
    installStoredValueProtection(
        withKey ? std::make_shared<const StoredValueProtection>(StoredValueProtection::load(creds))
                : std::make_shared<const StoredValueProtection>());
  }

  // The credentials over the preferences file as a new start reads it.
  std::unique_ptr<SavedCredentials> reopened() {
    auto store = std::make_shared<BoardUserStore>(
        std::make_shared<SharedPrefsStorage>(SharedPreferences::load(sharedPrefs->file())));
    return std::make_unique<SavedCredentials>(store, creds);
  }
  SavedCredentials& memory() {
    if (!memory_)
      memory_ = std::make_unique<SavedCredentials>(container->read(userStoreProvider), creds);
    return *memory_;
  }

  // The sign-in page opened over `credentials` (its start fills the form).
  SignInPageActions& openPage(CredentialMemory& credentials) {
    SignInPageDeps d;
    d.clock = &clock;
    d.container = container.get();
    d.login = login.get();
    d.credentials = &credentials;
    d.page = &page;
    d.probe = &probe;
    d.remoteConfigFailed = &remoteConfigFailed;
    d.navigator = &navigator;
    pages.push_back(std::make_unique<SignInPageActions>(d));
    pages.back()->start();
    // The start's own load runs on by itself; the form is read once a load has ended.
    awaitTask(pages.back()->loadRememberedCredentials());
    return *pages.back();
  }
  void signInOnPage(bool remember) {
    SignInPageActions& p = openPage(memory());
    p.form().email = QString::fromLatin1(kAccountEmail);
    p.form().password = kPassword;
    p.form().rememberPassword = remember;
    const int before = login->calls;
    awaitTask(p.submitSignIn());
    ASSERT_EQ(login->calls, before + 1);
    ASSERT_TRUE(sdk.tokenManager()->authState() == board::AuthState::authenticated);
  }

  QString fileText() const {
    QFile f(QString::fromStdString(sharedPrefs->file().string()));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
  }
  std::optional<std::string> securePassword() { return creds.read(credentialkey::kSavedPassword); }
  std::optional<QString> pref(const char* name) { return sharedPrefs->getString(key(name)); }

  std::unique_ptr<PanelSignIn> login;
  ShownPage page;
  NoProbe probe;
  board::RemoteConfigKeyMismatch remoteConfigFailed;
  GlobalNavigator navigator;
  std::vector<std::unique_ptr<SignInPageActions>> pages;

 private:
  std::unique_ptr<SavedCredentials> memory_;
};

TEST_P(CredentialsTest, RememberOffKeepsOnlyTheEmailAndRemovesEveryStoredPassword) {
  signInOnPage(true);
  ASSERT_EQ(securePassword(), kPassword.toStdString());
  // A copy left from a time the credential storage refused the password.
  sharedPrefs->setString(key(credentialkey::kPasswordCopy),
                         board::protectPreferenceCopy(kPassword));

  signInOnPage(false);
  EXPECT_EQ(pref(credentialkey::kSavedEmail), QString::fromLatin1(kAccountEmail));
  EXPECT_EQ(sharedPrefs->getBool(key(credentialkey::kRememberPassword)), false);
  EXPECT_FALSE(securePassword());
  EXPECT_FALSE(pref(credentialkey::kPasswordCopy));
  EXPECT_FALSE(fileText().contains(kPassword));
  std::unique_ptr<SavedCredentials> next = reopened();
  SignInPageActions& page2 = openPage(*next);
  EXPECT_EQ(page2.form().email, QString::fromLatin1(kAccountEmail));
  EXPECT_TRUE(page2.form().password.isEmpty());
  EXPECT_FALSE(page2.form().rememberPassword);

  // The credential storage refuses the removal: the preference copy goes all the same, and the
  // entry the storage kept is not filled in while the switch is off.
  signInOnPage(true);
  sharedPrefs->setString(key(credentialkey::kPasswordCopy),
                         board::protectPreferenceCopy(kPassword));
  creds.failRemoves(credentialkey::kSavedPassword, 1);
  signInOnPage(false);
  EXPECT_FALSE(pref(credentialkey::kPasswordCopy));
  std::unique_ptr<SavedCredentials> last = reopened();
  SignInPageActions& page3 = openPage(*last);
  EXPECT_EQ(page3.form().email, QString::fromLatin1(kAccountEmail));
  EXPECT_TRUE(page3.form().password.isEmpty());
}

TEST_P(CredentialsTest, ARefusedSecureWriteLeavesOnlyASealedCopyThatTheNextPageFills) {
  test::LogCapture logs;
  creds.failWrites(credentialkey::kSavedPassword, 1);
  signInOnPage(true);

  EXPECT_FALSE(securePassword());
  const std::optional<QString> copy = pref(credentialkey::kPasswordCopy);
  ASSERT_TRUE(copy);
  EXPECT_TRUE(copy->startsWith(QStringLiteral("obf:gcm1:"))) << "sealed, not XORed";
  EXPECT_FALSE(fileText().contains(kPassword));
  EXPECT_FALSE(logs.joined().contains(kPassword));
  // The program alone (without this installation's key) cannot open the copy.
  useInstallationKey(false);
  EXPECT_EQ(unscramblePrefValue(*copy), std::nullopt);
  useInstallationKey(true);
  EXPECT_EQ(unscramblePrefValue(*copy), kPassword);

  std::unique_ptr<SavedCredentials> next = reopened();
  SignInPageActions& page2 = openPage(*next);
  EXPECT_EQ(page2.form().email, QString::fromLatin1(kAccountEmail));
  EXPECT_EQ(page2.form().password, kPassword);
  EXPECT_TRUE(page2.form().rememberPassword);

  // The next sign-in reaches the credential storage again: the copy goes.
  signInOnPage(true);
  EXPECT_EQ(securePassword(), kPassword.toStdString());
  EXPECT_FALSE(pref(credentialkey::kPasswordCopy));
}

TEST_P(CredentialsTest, WithoutAnInstallationKeyARefusedPasswordIsNotKeptAnywhere) {
  useInstallationKey(false);
  sharedPrefs->setString(key(credentialkey::kPasswordCopy),
                         board::scrambleForDiagnostics(QStringLiteral("an older password")));
  creds.failWrites(credentialkey::kSavedPassword, 1);
  signInOnPage(true);

  EXPECT_FALSE(securePassword());
  EXPECT_FALSE(pref(credentialkey::kPasswordCopy)) << "the older copy is not left behind either";
  EXPECT_FALSE(fileText().contains(kPassword));
  std::unique_ptr<SavedCredentials> next = reopened();
  SignInPageActions& page2 = openPage(*next);
  EXPECT_EQ(page2.form().email, QString::fromLatin1(kAccountEmail));
  EXPECT_TRUE(page2.form().password.isEmpty());
  EXPECT_TRUE(page2.form().rememberPassword);
}

TEST_P(CredentialsTest, APasswordCopyOfAnEarlierVersionIsStillFilledIn) {
  sharedPrefs->setString(key(credentialkey::kSavedEmail), QString::fromLatin1(kAccountEmail));
  sharedPrefs->setBool(key(credentialkey::kRememberPassword), true);
  sharedPrefs->setString(key(credentialkey::kPasswordCopy),
                         board::scrambleForDiagnostics(QStringLiteral("pässwörd-ü")));
  struct Case {
    const char* name;
    std::function<void()> secure;
  } cases[] = {
      {"no secure entry", [] {}},
      {"secure storage unreadable", [this] { creds.failReads(credentialkey::kSavedPassword, 1); }},
      {"an empty secure entry", [this] { creds.write(credentialkey::kSavedPassword, ""); }},
  };
  for (const Case& c : cases) {
    c.secure();
    std::unique_ptr<SavedCredentials> next = reopened();
    SignInPageActions& p = openPage(*next);
    EXPECT_EQ(p.form().password, QStringLiteral("pässwörd-ü")) << c.name;
    EXPECT_TRUE(p.form().rememberPassword) << c.name;
  }
  // A secure entry wins over the copy.
  creds.write(credentialkey::kSavedPassword, "from-secure-storage");
  EXPECT_EQ(awaitTask(reopened()->readSavedPassword()), QStringLiteral("from-secure-storage"));
}

TEST_P(CredentialsTest, CopiesThatDoNotOpenGiveNoPassword) {
  const QString sealedElsewhere = [&] {
    installStoredValueProtection(
        std::make_shared<const StoredValueProtection>("fedcba9876543210", std::string()));
    const QString foreign = board::protectPreferenceCopy(kPassword);
    useInstallationKey(true);
    return foreign;
  }();
  // The XOR form of bytes that are no UTF-8: the program's key is what 16 zero bytes scramble to.
  const QByteArray programKey = QByteArray::fromBase64(
      board::scrambleForDiagnostics(QString(16, QChar(0))).mid(4).toLatin1());
  QByteArray notUtf8("\xff\xfe\xc3");
  for (int i = 0; i < notUtf8.size(); ++i) notUtf8[i] = char(notUtf8[i] ^ programKey[i]);
  const QString xorOfNotUtf8 = QStringLiteral("obf:") + QString::fromLatin1(notUtf8.toBase64());
  struct Case {
    const char* name;
    QString stored;
  } cases[] = {
      {"no prefix", QStringLiteral("c2VjcmV0LXBhc3M=")},
      {"plain text", kPassword},
      {"broken Base64", QStringLiteral("obf:%%%not base64")},
      {"sealed under another installation's key", sealedElsewhere},
      {"sealed form that does not open", QStringLiteral("obf:gcm1:AAAAAAAAAAAAAAAAAAAAAAAA")},
      {"XOR form of bytes that are no UTF-8", xorOfNotUtf8},
      {"empty", QString()},
  };
  sharedPrefs->setBool(key(credentialkey::kRememberPassword), true);
  for (const Case& c : cases) {
    sharedPrefs->setString(key(credentialkey::kPasswordCopy), c.stored);
    EXPECT_FALSE(awaitTask(reopened()->readSavedPassword())) << c.name;
    EXPECT_EQ(unscramblePrefValue(c.stored), std::nullopt) << c.name;
  }
}

TEST_P(CredentialsTest, LoadCredentialsAndTheSaveResultFollowTheStore) {
  EXPECT_EQ(awaitTask(memory().loadCredentials()).value(), StoredCredentials{});

  const StoreResult<bool> saved =
      awaitTask(memory().saveCredentials(QString::fromLatin1(kAccountEmail), kPassword, true));
  ASSERT_TRUE(saved.isSuccess());
  EXPECT_TRUE(saved.value());
  const StoredCredentials loaded = awaitTask(memory().loadCredentials()).value();
  EXPECT_EQ(loaded.email, QString::fromLatin1(kAccountEmail));
  EXPECT_EQ(loaded.password, kPassword);
  EXPECT_TRUE(loaded.rememberPassword);

  // A switch of another type under its key reads as off, with the store's failure text.
  sharedPrefs->setString(key(credentialkey::kRememberPassword), QStringLiteral("yes"));
  const auto flag = awaitTask(memory().rememberPasswordEnabled());
  ASSERT_FALSE(flag.isSuccess());
  EXPECT_NE(QString::fromUtf8(flag.failure().exception().what())
                .indexOf(QStringLiteral("读取布尔值失败")),
            -1);
  EXPECT_FALSE(awaitTask(memory().readRememberFlag()));
  EXPECT_FALSE(awaitTask(memory().loadCredentials()).value().rememberPassword);
}

INSTANTIATE_TEST_SUITE_P(Flavours, CredentialsTest,
                         ::testing::Values(testbed::Flavour::XBoard, testbed::Flavour::V2Board),
                         [](const auto& info) { return std::string(toString(info.param)); });

}  // namespace
}  // namespace vusk::panel_api
