// Custom subscription origins: the origin of a URL, moving a URL onto other origins, the
// process-wide hooks, and the two memories in the preferences (last good origin, seen origins).

#include <gtest/gtest.h>

#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "subscription/subscription_origins.h"
#include "support/await.h"
#include "support/temp_root.h"

namespace vusk {
namespace {

using test::awaitTask;

const QString O1 = QStringLiteral("https://one.example");
const QString O2 = QStringLiteral("https://two.example:8443");
const QString O3 = QStringLiteral("http://three.example");

TEST(SubscriptionOrigin, FormsOfTheOrigin) {
  struct Case {
    const char* url;
    std::optional<const char*> origin;
  };
  const Case cases[] = {
      {"sub.example/api?token=1", "https://sub.example"},
      {"https://sub.example:443/x", "https://sub.example"},
      {"https://sub.example:8443/x", "https://sub.example:8443"},
      {"http://SUB.Example:80/x", "http://sub.example"},
      {"http://sub.example:8080", "http://sub.example:8080"},
      {"http://sub.example:80/x", "http://sub.example"},
      {"HTTPS://Sub.EXAMPLE/x", "https://sub.example"},
      {"", std::nullopt},
      {"https://", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = subscriptionOrigin(QString::fromUtf8(c.url));
    if (c.origin) {
      EXPECT_EQ(got, QString::fromUtf8(*c.origin)) << c.url;
    } else {
      EXPECT_FALSE(got) << c.url;
    }
  }
}

TEST(SubscriptionOrigin, RebaseAndAlternatives) {
  const QString onO1 = QStringLiteral("https://one.example/api/v1/client/subscribe?token=abc#f");
  const QString onO2 =
      QStringLiteral("https://two.example:8443/api/v1/client/subscribe?token=abc#f");
  const QString onO3 = QStringLiteral("http://three.example/api/v1/client/subscribe?token=abc#f");
  // The own origin gives the same URL and is skipped: the next origin wins.
  EXPECT_EQ(rebaseUrlOnOrigins(onO1, {O1, O2}), QStringList{onO2});
  EXPECT_EQ(rebaseUrlOnOrigins(onO1, {O1}), QStringList{});
  EXPECT_EQ(rebaseUrlOnOrigins(QStringLiteral("https://"), {O2}), QStringList{});
  EXPECT_EQ(rebaseUrlOnOrigins(QString(), {O1}), QStringList{});
  EXPECT_EQ(rebaseUrlOnOrigins(onO1, {QStringLiteral("https://"), O3}), QStringList{onO3});

  EXPECT_EQ(alternativeSubscriptionUrls(onO1, {O1, O2}), (QStringList{onO1, onO2}));
  EXPECT_EQ(alternativeSubscriptionUrls(onO3, {O1, O2}),
            (QStringList{QStringLiteral("https://one.example/api/v1/client/subscribe?token=abc#f"),
                         onO2}));
  EXPECT_EQ(alternativeSubscriptionUrls(onO1, {}), QStringList{});
  EXPECT_EQ(alternativeSubscriptionUrls(QString(), {O1}), QStringList{});

  EXPECT_EQ(moveUrlToCustomOrigin(onO1, {O2, O1}), onO1);  // already on a custom origin
  EXPECT_EQ(moveUrlToCustomOrigin(onO3, {O2, O1}), onO2);  // first origin, path and query kept
  EXPECT_EQ(moveUrlToCustomOrigin(onO3, {}), onO3);
}

class OriginHooks : public test::TempDirFixture {
 protected:
  void SetUp() override {
    TempDirFixture::SetUp();
    resetSubscriptionOriginHooks();
    prefs = std::make_unique<PreferencesStore>(SharedPreferences::load(tempPath("prefs.json")));
  }
  void TearDown() override { resetSubscriptionOriginHooks(); }
  void install() {
    installSubscriptionOriginHooks([this] { return origins; });
  }
  std::unique_ptr<PreferencesStore> prefs;
  QStringList origins;
};

TEST_F(OriginHooks, NothingChangesWithoutCustomOrigins) {
  const QString u = QStringLiteral("https://panel.example/s?token=1");
  EXPECT_TRUE(customSubscriptionOrigins().isEmpty());
  EXPECT_FALSE(subscribeUrlRewriteHook());
  EXPECT_EQ(applyCustomSubscriptionOrigin(u), u);
  EXPECT_TRUE(otherCustomOriginUrls(u).isEmpty());
  EXPECT_FALSE(awaitTask(isWithdrawnOrigin(*prefs, u)));
  install();
  EXPECT_EQ(applyCustomSubscriptionOrigin(u), u);
  EXPECT_FALSE(awaitTask(isWithdrawnOrigin(*prefs, u)));
}

TEST_F(OriginHooks, InstalledOnceAndRewriteMovesToTheFirstOrigin) {
  origins = {O1, O2};
  install();
  installSubscriptionOriginHooks([] { return QStringList{O3}; });  // ignored: already installed
  EXPECT_EQ(customSubscriptionOrigins(), (QStringList{O1, O2}));
  ASSERT_TRUE(subscribeUrlRewriteHook());
  EXPECT_EQ((*subscribeUrlRewriteHook())(QStringLiteral("https://panel.example/s?token=1")),
            QStringLiteral("https://one.example/s?token=1"));
  EXPECT_EQ(otherCustomOriginUrls(QStringLiteral("https://one.example/s?token=1")),
            QStringList{QStringLiteral("https://two.example:8443/s?token=1")});
  resetSubscriptionOriginHooks();
  installSubscriptionOriginHooks([]() -> QStringList { throw std::runtime_error("no config"); });
  EXPECT_TRUE(customSubscriptionOrigins().isEmpty());
}

TEST_F(OriginHooks, AnInstallWithoutSourceLeavesRoomForTheConfiguredOne) {
  installSubscriptionOriginHooks({});  // e.g. an import that runs before the panel is set up
  EXPECT_TRUE(subscriptionOriginHooksInstalled());
  EXPECT_TRUE(customSubscriptionOrigins().isEmpty());
  origins = {O1};
  install();
  EXPECT_EQ(customSubscriptionOrigins(), QStringList{O1});
  installSubscriptionOriginHooks([] { return QStringList{O3}; });  // a second source is ignored
  EXPECT_EQ(customSubscriptionOrigins(), QStringList{O1});
}

TEST_F(OriginHooks, WithdrawnOriginIsNoticedAndSeenListIsBounded) {
  origins = {O1, O2};
  install();
  const QString onO1 = QStringLiteral("https://one.example/s?token=1");
  const QString never = QStringLiteral("https://never.example/s?token=1");
  EXPECT_FALSE(awaitTask(isWithdrawnOrigin(*prefs, onO1)));
  origins = {O2};  // O1 withdrawn from the remote configuration
  EXPECT_TRUE(awaitTask(isWithdrawnOrigin(*prefs, onO1)));
  EXPECT_FALSE(awaitTask(isWithdrawnOrigin(*prefs, never)));
  // Sixteen more origins: the oldest seen ones are pushed out, newest kept.
  for (int i = 0; i < 16; ++i) {
    origins = {QStringLiteral("https://o%1.example").arg(i)};
    awaitTask(isWithdrawnOrigin(*prefs, never));
  }
  const auto seen = awaitTask(prefs->prefsGetStringList(QString::fromLatin1(kSeenOriginsKey)));
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->size(), kSeenOriginsLimit);
  EXPECT_FALSE(seen->contains(O1));
  EXPECT_TRUE(seen->contains(QStringLiteral("https://o15.example")));
  EXPECT_FALSE(awaitTask(isWithdrawnOrigin(*prefs, onO1)));  // forgotten, so no longer known
}

TEST_F(OriginHooks, AFullSeenListStillTakesNewOrigins) {
  // Seventeen distinct origins in two steps: at the cap the list keeps its length but its
  // content changes, and that change must be written.
  QStringList many;
  for (int i = 0; i < 17; ++i) many << QStringLiteral("https://m%1.example").arg(i);
  origins = many.mid(0, 16);
  install();
  const QString onM0 = QStringLiteral("https://m0.example/s");
  EXPECT_FALSE(awaitTask(isWithdrawnOrigin(*prefs, onM0)));
  origins = many;
  EXPECT_FALSE(awaitTask(isWithdrawnOrigin(*prefs, onM0)));
  const auto seen = awaitTask(prefs->prefsGetStringList(QString::fromLatin1(kSeenOriginsKey)));
  ASSERT_TRUE(seen);
  EXPECT_EQ(*seen, many.mid(1));
}

TEST_F(OriginHooks, LastGoodOriginOrdersCandidates) {
  origins = {O1, O2};
  install();
  const QString a1 = QStringLiteral("https://one.example/a"),
                b1 = QStringLiteral("https://one.example/b");
  const QString a2 = QStringLiteral("https://two.example:8443/a");
  const QString x = QStringLiteral("https://x.example/a");
  const QStringList list{a1, x, a2, b1};
  EXPECT_EQ(awaitTask(orderByLastGoodOrigin(*prefs, list)), list);  // nothing remembered
  awaitTask(rememberLastGoodOrigin(*prefs, x));  // not a custom origin: not remembered
  EXPECT_EQ(awaitTask(orderByLastGoodOrigin(*prefs, list)), list);
  awaitTask(rememberLastGoodOrigin(*prefs, a2));
  EXPECT_EQ(awaitTask(orderByLastGoodOrigin(*prefs, list)), (QStringList{a2, a1, x, b1}));
  awaitTask(rememberLastGoodOrigin(*prefs, x));  // keeps the remembered custom origin
  EXPECT_EQ(awaitTask(prefs->prefsGetString(QString::fromLatin1(kLastGoodOriginKey))), O2);
  origins = {O1};  // the remembered origin is no longer custom
  EXPECT_EQ(awaitTask(orderByLastGoodOrigin(*prefs, list)), list);
  EXPECT_EQ(awaitTask(orderByLastGoodOrigin(*prefs, {a2})), QStringList{a2});
}

}  // namespace
}  // namespace vusk
