// Custom subscription origins: the URL moves, the hooks and the two preference memories.

#include <gtest/gtest.h>

#include "foundation/clock.h"
#include "panel/board_config.h"
#include "panel/subscription_origins.h"
#include "panel_test_support.h"
#include "support/await.h"

namespace vusk::board {
namespace {

using vusk::test::awaitTask;

// O1 carries no port and O2 an explicit one that is not the https default, so the moves below show
// whether the port travels with the origin. Both are compared as plain text, so they must stay in
// the normalized form that the code returns: lower case and without a trailing slash.
const QString O1 = QStringLiteral("https://o1.example");
const QString O2 = QStringLiteral("https://o2.example:8443");

TEST(SubscriptionOrigin, Table) {
  struct Case {
    const char* url;
    std::optional<const char*> origin;
  } cases[] = {
      {"sub.example/api/v1/client/subscribe?token=t", "https://sub.example"},
      {"https://sub.example:443/x", "https://sub.example"},
      {"https://sub.example:8443/x", "https://sub.example:8443"},
      {"http://sub.example:80/x", "http://sub.example"},
      {"HTTPS://Sub.EXAMPLE/x", "https://sub.example"},
      {"", std::nullopt},
  };
  // The rows fix the normal form: a URL without a scheme gets https, port 443 on https and port 80
  // on http are dropped, 8443 stays, and scheme and host are lower-cased. Empty input has no
  // origin at all, which differs from an origin with empty text.
  for (const Case& c : cases) {
    const auto got = subscriptionOrigin(QString::fromLatin1(c.url));
    if (c.origin)
      EXPECT_EQ(got.value_or(QString()), QString::fromLatin1(*c.origin)) << c.url;
    else
      EXPECT_FALSE(got.has_value()) << c.url;
  }
}

TEST(SubscriptionOrigin, MovesKeepPathAndQuery) {
  const QString onO1 = QStringLiteral("https://o1.example/api/v1/client/subscribe?token=t");
  const QString onO2 = QStringLiteral("https://o2.example:8443/api/v1/client/subscribe?token=t");
  const QString onO3 = QStringLiteral("https://o3.example/api/v1/client/subscribe?token=t");
  // The URL already sits on O1, so that move is left out and only the O2 form remains.
  EXPECT_EQ(rebaseUrlOnOrigins(onO1, {O1, O2}), QStringList{onO2});
  EXPECT_EQ(alternativeSubscriptionUrls(onO1, {O1, O2}), (QStringList{onO1, onO2}));
  // A URL on neither origin is not part of its own alternatives: the o3 address is gone from the
  // result, which follows the order of the list.
  EXPECT_EQ(alternativeSubscriptionUrls(onO3, {O1, O2}), (QStringList{onO1, onO2}));
  EXPECT_EQ(moveUrlToCustomOrigin(onO1, {O1, O2}), onO1);
  // The first entry of the list wins, so with O2 in front the o3 URL goes to port 8443.
  EXPECT_EQ(moveUrlToCustomOrigin(onO3, {O2, O1}), onO2);
  EXPECT_EQ(moveUrlToCustomOrigin(onO3, {}), onO3);
  EXPECT_TRUE(rebaseUrlOnOrigins(QString(), {O1}).isEmpty());
}

// The hooks and the board configuration are process-wide state, so the fixture resets them on both
// sides of a test. Otherwise the result of one test would depend on which test ran before it.
class OriginHooksTest : public vusk::test::TempDirFixture {
 protected:
  void SetUp() override {
    vusk::test::TempDirFixture::SetUp();
    resetSubscriptionOriginHooksForTest();
  }
  void TearDown() override {
    resetSubscriptionOriginHooksForTest();
    // A test may have registered the address of a BoardConfig local to its body. That object no
    // longer exists when TearDown runs, so the pointer must be cleared before another test can
    // read it.
    setProcessBoardConfig(nullptr);
    vusk::test::TempDirFixture::TearDown();
  }
  VirtualClock clock;
  std::unique_ptr<PreferencesStore> prefs = test::tempPreferences(root);
  // The hook lambdas capture the fixture and return this list at each call, so assigning to it
  // changes the configured origins without installing the hook again.
  QStringList origins;
};

TEST_F(OriginHooksTest, WithoutOriginsNothingMovesAndNothingIsWithdrawn) {
  const QString url = QStringLiteral("https://sub.example/s?token=t");
  EXPECT_FALSE(subscribeUrlRewriteHook());
  EXPECT_EQ(applyCustomSubscriptionOrigin(url), url);
  EXPECT_TRUE(otherCustomOriginUrls(url).isEmpty());
  EXPECT_FALSE(awaitTask(isWithdrawnOrigin(*prefs, url)));
}

TEST_F(OriginHooksTest, InstalledHooksReadTheAppliedConfigurationOnce) {
  BoardConfig config(nullptr, clock, QStringLiteral("xboard"), QStringLiteral("/api/v1"));
  config.applyRemoteConfigJson(
      Json{{"panelType", "xboard"},
           {"panels",
            {{"xboard", Json::array({{{"url", "https://p.example"}, {"description", "p"}}})}}},
           {"subscribe_origins", Json::array({"https://o1.example"})}},
      QStringLiteral("live"));
  // Installing before a configuration is registered shows that the hooks look it up when they are
  // called: the same installation first gives an empty list and then O1.
  installSubscriptionOriginHooks();
  EXPECT_TRUE(customSubscriptionOrigins().isEmpty());  // no process-wide holder yet
  setProcessBoardConfig(&config);
  EXPECT_EQ(customSubscriptionOrigins(), QStringList{O1});
  // This has to be an ASSERT because the next statement calls the returned hook.
  ASSERT_TRUE(subscribeUrlRewriteHook());
  EXPECT_EQ(subscribeUrlRewriteHook()(QStringLiteral("https://sub.example/s?token=t")),
            QStringLiteral("https://o1.example/s?token=t"));
  installSubscriptionOriginHooks();  // a second call changes nothing
  EXPECT_EQ(customSubscriptionOrigins(), QStringList{O1});
}

TEST_F(OriginHooksTest, WithdrawnOriginsAndTheSeenListCap) {
  setCustomOriginsHookForTest([this] { return origins; });
  const QString onO1 = QStringLiteral("https://o1.example/s");
  origins = {O1, O2};
  // The call matters for its side effect too: it records the configured origins as seen. Without
  // it O1 would be unknown two steps later and not count as withdrawn.
  EXPECT_FALSE(awaitTask(isWithdrawnOrigin(*prefs, onO1)));
  origins = {O2};
  EXPECT_TRUE(awaitTask(isWithdrawnOrigin(*prefs, onO1)));
  // Withdrawn means seen earlier and now absent from the configuration. An origin that was never
  // configured is merely unknown.
  EXPECT_FALSE(awaitTask(isWithdrawnOrigin(*prefs, QStringLiteral("https://never.example/s"))));

  // Seventeen distinct origins: the oldest falls out of the memory.
  QStringList many;
  for (int i = 0; i < 17; ++i) many << QStringLiteral("https://m%1.example").arg(i);
  // The list is fed in two steps, m0 to m15 and then m0 to m16, so the last origin arrives when
  // the memory is already filled. The answers of both calls are ignored, as only the recording
  // counts.
  origins = many.mid(0, 16);
  awaitTask(isWithdrawnOrigin(*prefs, onO1));
  origins = many;
  awaitTask(isWithdrawnOrigin(*prefs, onO1));
  const QStringList seen =
      awaitTask(prefs->prefsGetStringList(QString::fromLatin1(kSeenOriginsKey)))
          .value_or(QStringList());
  EXPECT_EQ(seen.size(), kMaxSeenOrigins);
  EXPECT_TRUE(seen.contains(many.last()));
  EXPECT_FALSE(seen.contains(many.first()));
}

TEST_F(OriginHooksTest, LastGoodOriginGoesFirst) {
  setCustomOriginsHookForTest([this] { return origins; });
  origins = {O1, O2};
  const QStringList urls{QStringLiteral("https://o1.example/s"),
                         QStringLiteral("https://x.example/s"),
                         QStringLiteral("https://o2.example:8443/s")};
  EXPECT_EQ(awaitTask(orderByLastGoodOrigin(*prefs, urls)), urls);
  // The memory holds the origin and not the URL: the path here is /other, yet the entry ending in
  // /s is the one that moves to the front. The other two keep their relative order.
  awaitTask(rememberLastGoodOrigin(*prefs, QStringLiteral("https://o2.example:8443/other")));
  EXPECT_EQ(awaitTask(orderByLastGoodOrigin(*prefs, urls)),
            (QStringList{urls[2], urls[0], urls[1]}));
  // A URL on no custom origin is not remembered.
  awaitTask(rememberLastGoodOrigin(*prefs, QStringLiteral("https://x.example/s")));
  EXPECT_EQ(awaitTask(prefs->prefsGetString(QString::fromLatin1(kLastGoodOriginKey))).value_or(""),
            O2);
  // The origin left the configuration: the order stays as it was given.
  origins = {O1};
  EXPECT_EQ(awaitTask(orderByLastGoodOrigin(*prefs, urls)), urls);
}

}  // namespace
}  // namespace vusk::board
