// The local profile a session end keeps: the signed-out account's choices and figures go, the
// user's own settings of the profile stay.

#include <gtest/gtest.h>

#include <QTimeZone>

#include "models/profile.h"

namespace vusk {
namespace {

TEST(ProfileForLogout, SelectionsUpdateAndUsageGoTheProfilesOwnSettingsStay) {
  Profile p;
  p.id = "1700000000001";
  p.label = "home";
  p.currentGroupName = "Proxy";
  p.url = "";
  p.lastUpdateDate = QDateTime::fromMSecsSinceEpoch(1712345678901, QTimeZone::utc());
  p.autoUpdateDuration = std::chrono::hours(12);
  p.subscriptionInfo = SubscriptionInfo{.upload = 1, .download = 2, .total = 3, .expire = 4};
  p.autoUpdate = false;
  p.selectedMap = {{"Proxy", "n1"}, {"Auto", "n2"}, {"Media", "n3"}};
  p.unfoldSet = {"Proxy", "Media"};
  p.overrideData = OverrideData{
      true, OverrideRule{OverrideRuleType::override, {Rule{"1", "DOMAIN,a.example,DIRECT"}},
                         {Rule{"2", "MATCH,Proxy"}}}};
  p.isUpdating = true;

  const Profile reset = resetProfileForLogout(p);
  EXPECT_TRUE(reset.selectedMap.empty());
  EXPECT_FALSE(reset.lastUpdateDate);
  EXPECT_FALSE(reset.subscriptionInfo);
  EXPECT_FALSE(reset.isUpdating);
  EXPECT_EQ(reset.overrideData, p.overrideData);

  // Everything else is the profile as it was.
  Profile expected = p;
  expected.selectedMap = {};
  expected.lastUpdateDate.reset();
  expected.subscriptionInfo.reset();
  expected.isUpdating = false;
  EXPECT_EQ(toJson(reset), toJson(expected));
  EXPECT_EQ(reset.autoUpdateDuration, std::chrono::hours(12));
  EXPECT_FALSE(reset.autoUpdate);
}

}  // namespace
}  // namespace vusk
