// The account store over a real preferences file: records come back as they were saved and
// the file holds no secret in clear, older scrambled records stay readable, values that do not
// open read as no record, records of the wrong shape are parse failures, and the storage holder
// refuses to be read before start-up injected it.

#include <gtest/gtest.h>

#include <QFile>

#include "foundation/shared_preferences.h"
#include "foundation/state/state_container.h"
#include "foundation/stored_value_protection.h"
#include "panel/panel_errors.h"
#include "panel/token_manager.h"
#include "panel_api/account/account_store.h"
#include "support/await.h"
#include "support/temp_root.h"

namespace vusk::panel_api {
namespace {

using test::awaitTask;

const std::string kInstallationKey = "0123456789abcdef";  // 16 bytes

DomainUser sampleUser() {
  DomainUser u;
  u.email = "ada@example.com";
  u.uuid = "3f2a9c1e-77b0-4d7e-9a51-c0ffee000001";
  u.avatarUrl = "https://img.example/a.png";
  u.planId = 3;
  // 100 GiB, too large for 32 bits, so a narrower integer on the way through JSON would change it.
  u.transferLimit = 107374182400;
  u.balanceInCents = 1250;
  u.expiredAt = QDateTime::fromSecsSinceEpoch(1'900'000'000);
  u.createdAt = QDateTime::fromSecsSinceEpoch(1'700'000'000);
  // One half is exact in binary, so comparing it after the trip through text needs no tolerance.
  u.discount = 0.5;
  u.telegramId = "tg-42";
  return u;
}

DomainSubscription sampleSubscription() {
  DomainSubscription s;
  // The token stands both inside this URL and in its own field, so either one stored in clear
  // would show it.
  s.subscribeUrl = "https://panel.example/api/v1/client/subscribe?token=5ecret7oken0000aaaa";
  s.email = "ada@example.com";
  s.uuid = "3f2a9c1e-77b0-4d7e-9a51-c0ffee000001";
  s.planId = 3;
  s.planName = "Pro";
  s.token = "5ecret7oken0000aaaa";
  s.transferLimit = 107374182400;
  s.uploadedBytes = 1000;
  s.downloadedBytes = 2000;
  s.speedLimit = 100;
  s.expiredAt = QDateTime::fromSecsSinceEpoch(1'900'000'000);
  return s;
}

// The protection is installed for the whole process and not passed to the store. It can therefore
// be swapped under an open store, and each test has to start with a known one.
class AccountStoreTest : public test::TempDirFixture {
 protected:
  void SetUp() override {
    TempDirFixture::SetUp();
    file = tempPath("support/shared_preferences.json");
    useKey(true);
    open();
  }
  // Takes the protection out again, so that a later test in the same program does not inherit this
  // key.
  void TearDown() override { installStoredValueProtection(nullptr); }

  // The installation key at hand, or none (the credential storage could not give one).
  void useKey(bool withKey) {
    // Without an installation key the protection works from the build key alone. Saving still
    // succeeds then, in the scrambled form instead of the sealed one.
    installStoredValueProtection(
        withKey ? std::make_shared<const StoredValueProtection>(kInstallationKey, "build-key")
                : std::make_shared<const StoredValueProtection>("build-key"));
  }
  // A new process's view of the file.
  void open() {
    // Loads the file anew and puts a new store on top, so later reads see what reached the disk
    // and not what the previous object held in memory.
    prefs = SharedPreferences::load(file);
    store = std::make_unique<BoardUserStore>(std::make_shared<SharedPrefsStorage>(prefs));
  }
  QString fileText() const {
    QFile f(QString::fromStdString(file.string()));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
  }
  // Writes past the store, so the text lands exactly as given. Protecting it first, or not, is up
  // to the caller.
  void put(const char* key, const QString& value) {
    prefs->setString(QString::fromLatin1(key), value);
  }

  std::filesystem::path file;
  std::shared_ptr<SharedPreferences> prefs;
  std::unique_ptr<BoardUserStore> store;
};

TEST_F(AccountStoreTest, RecordsRoundTripThroughTheFileWithNoSecretInClear) {
  struct Case {
    const char* name;
    bool withKey;
    bool sealed;  // "obf:" followed by the sealed form
  } cases[] = {{"installation key at hand", true, true},
               {"no key at hand: the scrambled form", false, false}};
  const DomainUser user = sampleUser();
  const DomainSubscription subscription = sampleSubscription();
  for (const Case& c : cases) {
    // Without this, the second pass could find the sealed records of the first. The key is chosen
    // before the file is opened, and both come before the first save.
    std::filesystem::remove(file);
    useKey(c.withKey);
    open();
    EXPECT_TRUE(awaitTask(store->saveDomainUser(user)).value()) << c.name;
    EXPECT_TRUE(awaitTask(store->saveDomainSubscription(subscription)).value()) << c.name;
    EXPECT_TRUE(awaitTask(store->saveStoreString(QString::fromLatin1(accountkey::kUserEmail),
                                                 QStringLiteral("ada@example.com")))
                    .value());

    const QString text = fileText();
    // The host name is searched for by itself too, so that a partly readable URL would also be
    // caught. The e-mail address is not in this list.
    for (const std::string& secret : {subscription.subscribeUrl, *subscription.token,
                                      subscription.uuid, user.uuid, std::string("panel.example")})
      EXPECT_FALSE(text.contains(QString::fromStdString(secret))) << c.name << ": " << secret;
    const QString storedUser = *prefs->getString(QString::fromLatin1(accountkey::kDomainUser));
    EXPECT_TRUE(storedUser.startsWith(QStringLiteral("obf:"))) << c.name;
    // Both forms begin with "obf:"; the further "gcm1:" marks the sealed one and may appear only
    // when the key was at hand.
    EXPECT_EQ(storedUser.startsWith(QStringLiteral("obf:gcm1:")), c.sealed) << c.name;

    open();
    const auto u = awaitTask(store->loadCachedDomainUser());
    ASSERT_TRUE(u.isSuccess()) << c.name;
    // A load has two levels: whether it succeeded, and whether there was a record. Both are
    // checked before the value is used.
    ASSERT_TRUE(u.value().has_value()) << c.name;
    EXPECT_EQ(*u.value(), user) << c.name;
    const auto s = awaitTask(store->loadCachedDomainSubscription());
    ASSERT_TRUE(s.isSuccess() && s.value().has_value()) << c.name;
    EXPECT_EQ(*s.value(), subscription) << c.name;
    EXPECT_EQ(awaitTask(store->loadCachedUserEmail()).value(), QStringLiteral("ada@example.com"));
  }
}

TEST_F(AccountStoreTest, RecordsScrambledByEarlierVersionsStayReadable) {
  const DomainUser user = sampleUser();
  // The older form is written by hand while the installation key is in place, so having a key must
  // not make the reader insist on sealed values.
  put(accountkey::kDomainUser,
      board::scrambleForDiagnostics(QString::fromStdString(domainUserToJson(user).dump())));
  const auto read = awaitTask(store->loadCachedDomainUser());
  ASSERT_TRUE(read.isSuccess() && read.value().has_value());
  EXPECT_EQ(*read.value(), user);
  // Saved again, the record is sealed under the key.
  EXPECT_TRUE(awaitTask(store->saveDomainUser(*read.value())).value());
  // Nothing is converted by the read itself in this test; the new form comes from the save.
  EXPECT_TRUE(prefs->getString(QString::fromLatin1(accountkey::kDomainUser))
                  ->startsWith(QStringLiteral("obf:gcm1:")));
}

// A value that cannot be opened gives a successful load without a record, the same as a missing
// one. Failures are kept for values that open but cannot be parsed.
TEST_F(AccountStoreTest, ValuesThatDoNotOpenReadAsNoRecord) {
  const QString json = QString::fromStdString(domainUserToJson(sampleUser()).dump());
  // Sealed under the key of another installation (this one's key was lost).
  installStoredValueProtection(
      std::make_shared<const StoredValueProtection>("fedcba9876543210", "build-key"));
  // Sealed while the other key is installed. The usual key must come back only after this line, or
  // the value would open normally.
  const QString foreign = board::protectPreferenceCopy(json);
  useKey(true);
  struct Case {
    const char* name;
    std::optional<QString> stored;
  } cases[] = {
      {"missing", std::nullopt},
      {"plain JSON without the prefix", json},
      {"not Base64", QStringLiteral("obf:%%%not base64%%%")},
      {"a sealed form that does not open", QStringLiteral("obf:gcm1:AAAAAAAAAAAAAAAAAAAAAAAA")},
      {"sealed under another installation's key", foreign},
  };
  for (const Case& c : cases) {
    // Both slots are emptied first, so the "missing" row really finds nothing and no row sees the
    // value of the one before.
    prefs->remove(QString::fromLatin1(accountkey::kDomainUser));
    prefs->remove(QString::fromLatin1(accountkey::kDomainSubscription));
    if (c.stored) {
      put(accountkey::kDomainUser, *c.stored);
      // The same text goes into the subscription slot although it was made from a user. That does
      // no harm, as none of these values gets as far as having its shape checked.
      put(accountkey::kDomainSubscription, *c.stored);
    }
    const auto u = awaitTask(store->loadCachedDomainUser());
    ASSERT_TRUE(u.isSuccess()) << c.name;
    EXPECT_FALSE(u.value().has_value()) << c.name;
    const auto s = awaitTask(store->loadCachedDomainSubscription());
    ASSERT_TRUE(s.isSuccess()) << c.name;
    EXPECT_FALSE(s.value().has_value()) << c.name;
    // Reading lost nothing.
    EXPECT_EQ(prefs->getString(QString::fromLatin1(accountkey::kDomainUser)), c.stored) << c.name;
  }
}

// In contrast to values that do not open, these open properly and fail afterwards, so the caller
// gets an error and not an empty result.
TEST_F(AccountStoreTest, RecordsOfTheWrongShapeAreParseFailures) {
  // Starts from a valid record and spoils one field, so the failure can only come from that field:
  // a word where a number belongs, and below a list in place of the plan id.
  Json wrongKind = domainUserToJson(sampleUser());
  wrongKind["transferLimit"] = "lots";
  Json wrongSubscription = domainSubscriptionToJson(sampleSubscription());
  wrongSubscription["planId"] = Json::array();
  struct Case {
    const char* name;
    std::string userText;
    std::string subscriptionText;
  } cases[] = {
      {"a value of the wrong kind", wrongKind.dump(), wrongSubscription.dump()},
      {"not an object", "[1,2,3]", "\"text\""},
      {"not JSON", "{email:", "}"},
  };
  for (const Case& c : cases) {
    // Protected as a normal save would do it. Stored bare, the text would lack the prefix and read
    // as no record, and the parser would not be reached.
    put(accountkey::kDomainUser, board::protectPreferenceCopy(QString::fromStdString(c.userText)));
    put(accountkey::kDomainSubscription,
        board::protectPreferenceCopy(QString::fromStdString(c.subscriptionText)));
    const auto u = awaitTask(store->loadCachedDomainUser());
    ASSERT_FALSE(u.isSuccess()) << c.name;
    // The failure holds one of several error types. The pointer is null when it is another one,
    // hence the check before its fields are read.
    const auto* userError = std::get_if<BoardParseException>(&u.failure().error);
    ASSERT_NE(userError, nullptr) << c.name;
    EXPECT_EQ(userError->code(), "PARSE_ERROR");
    EXPECT_EQ(userError->message(), "解析领域用户信息失败");
    EXPECT_EQ(userError->dataType(), "DomainUser");
    const auto s = awaitTask(store->loadCachedDomainSubscription());
    ASSERT_FALSE(s.isSuccess()) << c.name;
    EXPECT_EQ(s.failure().exception().toString(),
              "BoardParseException(PARSE_ERROR: 解析领域订阅信息失败)\n  DataType: "
              "DomainSubscription")
        << c.name;
    // The stored value stays for a later version to read.
    EXPECT_TRUE(prefs->contains(QString::fromLatin1(accountkey::kDomainUser))) << c.name;
  }
}

// A boolean under the record's key makes the text read itself fail, one step before opening and
// parsing.
TEST_F(AccountStoreTest, AnUnreadableValueIsAStorageFailurePassedOnByTheRecordRead) {
  prefs->setBool(QString::fromLatin1(accountkey::kDomainUser), true);  // not a text
  const auto read = awaitTask(store->readStoreString(QString::fromLatin1(accountkey::kDomainUser)));
  ASSERT_FALSE(read.isSuccess());
  const auto* error = std::get_if<BoardStorageException>(&read.failure().error);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->toString(),
            "BoardStorageException(STORAGE_ERROR: 读取字符串失败)\n  Operation: read\n  Key: "
            "xboard_domain_user");
  const auto user = awaitTask(store->loadCachedDomainUser());
  ASSERT_FALSE(user.isSuccess());
  // The record load returns the storage error unchanged and does not wrap it as a parse error, so
  // the failed operation and the key stay visible.
  EXPECT_EQ(user.failure().exception().toString(), error->toString());
  // The first function handles a failure and the second a success, and only the matching one
  // supplies the result.
  const QString outcome = storeResultWhen(
      user, [](const StoreFailure& f) { return QString::fromStdString(f.exception().code()); },
      [](const std::optional<DomainUser>&) { return QStringLiteral("success"); });
  EXPECT_EQ(outcome, QStringLiteral("STORAGE_ERROR"));
}

TEST_F(AccountStoreTest, TheStorageHolderMustBeInjectedBeforeUse) {
  state::Container container;
  try {
    container.read(storageProvider);
    // Reached only if the read did not throw. The catch block below cannot cover for it, since
    // this records a failure without throwing.
    ADD_FAILURE() << "the storage holder was read without its override";
  } catch (const board::StateError& e) {
    // The message has to say what is wrong and name the class to inject, as it is what a developer
    // sees when start-up misses this step.
    EXPECT_TRUE(e.text().contains(QStringLiteral("not injected"))) << e.text().toStdString();
    EXPECT_TRUE(e.text().contains(QStringLiteral("SharedPrefsStorage")));
  }
  // The user store is made from the storage holder, so the same error comes through it.
  EXPECT_THROW(container.read(userStoreProvider), board::StateError);

  state::Container started;
  // The storage shares the fixture's preferences object. A record saved through the container's
  // store can therefore be read back below through the fixture's own store.
  started.overrideValue<std::shared_ptr<AccountStorage>>(
      storageProvider, std::make_shared<SharedPrefsStorage>(prefs));
  auto userStore = started.read(userStoreProvider);
  ASSERT_TRUE(userStore);
  EXPECT_TRUE(awaitTask(userStore->saveDomainUser(sampleUser())).value());
  EXPECT_EQ(*awaitTask(store->loadCachedDomainUser()).value(), sampleUser());
}

}  // namespace
}  // namespace vusk::panel_api
