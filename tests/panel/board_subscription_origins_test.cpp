// The panel's custom subscription origins: the shared hooks fed from the applied remote
// configuration, and the panel-domain allow-list applied to them.

#include <gtest/gtest.h>

#include "foundation/clock.h"
#include "panel/board_config.h"
#include "panel/board_subscription_origins.h"
#include "panel/build_constants.h"
#include "panel_test_support.h"
#include "subscription/subscription_origins.h"
#include "support/await.h"

namespace vusk::board {
namespace {

using vusk::test::awaitTask;

const QString O1 = QStringLiteral("https://o1.example");
const QString O2 = QStringLiteral("https://o2.example:8443");

Json remoteConfigWithOrigins(const Json& origins) {
  return Json{
      {"panelType", "xboard"},
      {"panels", {{"xboard", Json::array({{{"url", "https://p.example"}, {"description", "p"}}})}}},
      {"subscribe_origins", origins}};
}

class BoardOriginsTest : public vusk::test::TempDirFixture {
 protected:
  void SetUp() override {
    vusk::test::TempDirFixture::SetUp();
    resetSubscriptionOriginHooks();
  }
  void TearDown() override {
    resetSubscriptionOriginHooks();
    setProcessBoardConfig(nullptr);
    setBuildSettingsForTest(BuildSettings::compiledDefaults());
    vusk::test::TempDirFixture::TearDown();
  }
  void applyOrigins(const Json& origins) {
    config.applyRemoteConfigJson(remoteConfigWithOrigins(origins), QStringLiteral("live"));
  }
  VirtualClock clock;
  BoardConfig config{nullptr, clock, QStringLiteral("xboard"), QStringLiteral("/api/v1")};
  std::unique_ptr<PreferencesStore> prefs = test::tempPreferences(root);
};

TEST_F(BoardOriginsTest, InstalledHooksReadTheAppliedConfigurationOnce) {
  applyOrigins(Json::array({"https://o1.example"}));
  const QString url = QStringLiteral("https://sub.example/s?token=t");
  installSubscriptionOriginHooks();
  EXPECT_TRUE(subscriptionOriginHooksInstalled());
  // No process-wide holder yet: nothing moves and nothing counts as withdrawn.
  EXPECT_TRUE(customSubscriptionOrigins().isEmpty());
  EXPECT_EQ(applyCustomSubscriptionOrigin(url), url);
  EXPECT_TRUE(otherCustomOriginUrls(url).isEmpty());
  EXPECT_FALSE(awaitTask(isWithdrawnOrigin(*prefs, url)));

  setProcessBoardConfig(&config);
  EXPECT_EQ(customSubscriptionOrigins(), QStringList{O1});
  ASSERT_TRUE(subscribeUrlRewriteHook());
  EXPECT_EQ((*subscribeUrlRewriteHook())(url), QStringLiteral("https://o1.example/s?token=t"));
  installSubscriptionOriginHooks();  // a second call changes nothing
  EXPECT_EQ(customSubscriptionOrigins(), QStringList{O1});
  // A newer configuration is seen at once: the source reads it on every call.
  applyOrigins(Json::array({"https://o2.example:8443"}));
  EXPECT_EQ(customSubscriptionOrigins(), QStringList{O2});
}

TEST_F(BoardOriginsTest, OneSetOfHooksWhoeverInstallsFirst) {
  applyOrigins(Json::array({"https://o1.example"}));
  setProcessBoardConfig(&config);
  // The subscription side got there first: the panel's install leaves its source in place, and
  // the panel's rewrite uses the very origins the downloads use.
  ::vusk::installSubscriptionOriginHooks([] { return QStringList{O2}; });
  installSubscriptionOriginHooks();
  EXPECT_EQ(customSubscriptionOrigins(), QStringList{O2});
  ASSERT_TRUE(subscribeUrlRewriteHook());
  EXPECT_EQ((*subscribeUrlRewriteHook())(QStringLiteral("https://sub.example/s")),
            QStringLiteral("https://o2.example:8443/s"));
  // And the panel's install is seen by the subscription side.
  resetSubscriptionOriginHooks();
  installSubscriptionOriginHooks();
  ::vusk::installSubscriptionOriginHooks([] { return QStringList{O2}; });
  EXPECT_EQ(customSubscriptionOrigins(), QStringList{O1});
  EXPECT_EQ(otherCustomOriginUrls(QStringLiteral("https://sub.example/s")),
            QStringList{QStringLiteral("https://o1.example/s")});
}

TEST_F(BoardOriginsTest, AllowListFiltersTheConfiguredOrigins) {
  struct Case {
    const char* allowed;
    QStringList expected;
  };
  const Case cases[] = {
      {"", {O1, O2, QStringLiteral("https://other.test")}},
      {"example", {O1, O2}},
      {"o2.example", {O2}},
      {"nowhere.test", {}},
  };
  applyOrigins(
      Json::array({"https://o1.example", "https://o2.example:8443", "https://other.test"}));
  setProcessBoardConfig(&config);
  for (const Case& c : cases) {
    BuildSettings s = BuildSettings::compiledDefaults();
    s.allowedDomains = QString::fromLatin1(c.allowed);
    setBuildSettingsForTest(s);
    EXPECT_EQ(boardSubscriptionOrigins(), c.expected) << c.allowed;
  }
  // No origins configured: the list stays empty whatever the allow-list says.
  applyOrigins(Json::array());
  EXPECT_TRUE(boardSubscriptionOrigins().isEmpty());
}

}  // namespace
}  // namespace vusk::board
