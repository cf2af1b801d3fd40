// The subscribe URL pool: discover keeps the old order and drops duplicates, stops on repeats
// and on an empty answer, keeps the pool on failures; the stored form round-trips with sealed
// URLs; a save after logout is refused; another account's URL replaces the pool.

#include <gtest/gtest.h>

#include <deque>

#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "foundation/stored_value_protection.h"
#include "subscription/subscribe_url_pool.h"
#include "support/await.h"
#include "support/temp_root.h"

namespace vusk {
namespace {

using test::awaitTask;

class UrlPool : public test::TempDirFixture {
 protected:
  void SetUp() override {
    TempDirFixture::SetUp();
    prefs = std::make_unique<PreferencesStore>(SharedPreferences::load(tempPath("prefs.json")));
  }
  SubscribeUrlPool makePool() {
    return SubscribeUrlPool(clock, *prefs, [this]() -> QCoro::Task<QString> {
      ++asked;
      if (answers.empty()) co_return QString();
      QString next = answers.front();
      answers.pop_front();
      if (next == QLatin1String("!fail")) throw std::runtime_error("panel unreachable");
      co_return next;
    });
  }
  std::optional<QString> stored() {
    return awaitTask(prefs->prefsGetString(QString::fromLatin1(kSubscribeUrlPoolKey)));
  }

  VirtualClock clock;
  std::unique_ptr<PreferencesStore> prefs;
  std::deque<QString> answers;
  int asked = 0;
};

const QString A = QStringLiteral("https://p.example/s?token=a");
const QString B = QStringLiteral("https://p.example/s?token=b");
const QString C = QStringLiteral("https://p.example/s?token=c");
const QString D = QStringLiteral("https://p.example/s?token=d");

TEST_F(UrlPool, DiscoverKeepsOrderAndDropsDuplicates) {
  auto pool = makePool();
  answers = {A, B, A, B, B, A};
  awaitTask(pool.discoverSubscriptionUrls(), clock, std::chrono::seconds(10));
  EXPECT_EQ(pool.urls(), (QStringList{A, B}));
  EXPECT_EQ(asked, 5);  // three repeats in a row stop it
  ASSERT_TRUE(pool.lastDiscoverAt());
  EXPECT_FALSE(pool.isUrlPoolStale());
}

TEST_F(UrlPool, RediscoverKeepsOldOrderThenNewAndIsStoredSealed) {
  installStoredValueProtection(
      std::make_shared<StoredValueProtection>(std::string(16, 'k'), "build-key"));
  // One account's addresses on several hosts.
  const QString a = QStringLiteral("https://a.example/s?token=t1");
  const QString b = QStringLiteral("https://b.example/s?token=t1");
  const QString c = QStringLiteral("https://c.example/s?token=t1");
  const QString d = QStringLiteral("https://d.example/s?token=t1");
  auto pool = makePool();
  for (const QString& u : {a, b, c}) pool.seedSubscribePool(u);
  // Old pool [A, B, C]; the panel now gives C, D, A: [A, C, D].
  answers = {c, d, a, a, a, a};
  awaitTask(pool.discoverSubscriptionUrls(), clock, std::chrono::seconds(10));
  EXPECT_EQ(pool.urls(), (QStringList{a, c, d}));
  // Stored and read back: the order kept, no address in clear.
  auto again = makePool();
  awaitTask(again.loadUrlPool());
  EXPECT_EQ(again.urls(), (QStringList{a, c, d}));
  EXPECT_FALSE(stored()->contains(QStringLiteral("token=")));
  installStoredValueProtection(std::make_shared<StoredValueProtection>());
}

TEST_F(UrlPool, FailuresKeepThePoolAndAnEmptyAnswerEmptiesIt) {
  auto pool = makePool();
  answers = {A, B, B, B, B};
  awaitTask(pool.discoverSubscriptionUrls(), clock, std::chrono::seconds(10));
  const auto at = pool.lastDiscoverAt();
  answers = {QStringLiteral("!fail"), QStringLiteral("!fail")};
  awaitTask(pool.discoverSubscriptionUrls(), clock, std::chrono::seconds(10));
  EXPECT_EQ(pool.urls(), (QStringList{A, B}));
  EXPECT_EQ(pool.lastDiscoverAt(), at);
  answers = {};
  awaitTask(pool.discoverSubscriptionUrls(), clock, std::chrono::seconds(10));
  EXPECT_TRUE(pool.urls().isEmpty());
  EXPECT_TRUE(pool.lastDiscoverAt());
}

TEST_F(UrlPool, SaveAfterLogoutIsRefused) {
  auto old = makePool();
  old.seedSubscribePool(A);
  EXPECT_TRUE(awaitTask(old.persistUrlPool()));
  auto current = makePool();
  awaitTask(current.clearUrlPool());
  EXPECT_FALSE(stored());
  // The instance made before the logout never saves again.
  old.seedSubscribePool(B);
  EXPECT_FALSE(awaitTask(old.persistUrlPool()));
  EXPECT_FALSE(stored());
  // The cleared one saves for the new account.
  current.seedSubscribePool(C);
  EXPECT_TRUE(awaitTask(current.persistUrlPool()));
}

TEST_F(UrlPool, CorruptStoredFormIsIgnored) {
  awaitTask(prefs->prefsSetString(QString::fromLatin1(kSubscribeUrlPoolKey),
                                  QStringLiteral("{\"urls\": 5}")));
  auto pool = makePool();
  awaitTask(pool.loadUrlPool());
  EXPECT_TRUE(pool.urls().isEmpty());
  EXPECT_FALSE(pool.lastDiscoverAt());
}

TEST_F(UrlPool, SeedAndReorder) {
  auto pool = makePool();
  const QString mine1 = QStringLiteral("https://p.example/a/0123456789abcdef");
  const QString mine2 = QStringLiteral("https://q.example/a/0123456789abcdef");
  const QString other = QStringLiteral("https://p.example/a/fedcba9876543210");
  pool.seedSubscribePool(mine1);
  pool.seedSubscribePool(mine2);
  EXPECT_EQ(pool.urls(), (QStringList{mine1, mine2}));
  awaitTask(pool.demotePoolUrl(mine1));
  EXPECT_EQ(pool.urls(), (QStringList{mine2, mine1}));
  awaitTask(pool.promotePoolUrl(mine1));
  EXPECT_EQ(pool.urls(), (QStringList{mine1, mine2}));
  // Another account's address replaces them all.
  pool.seedSubscribePool(other);
  EXPECT_EQ(pool.urls(), (QStringList{other}));
  EXPECT_FALSE(pool.lastDiscoverAt());
}

}  // namespace
}  // namespace vusk
