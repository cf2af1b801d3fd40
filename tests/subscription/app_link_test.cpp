// Adding a profile from the app link: foreign hosts refused without a dialog, a confirmed link
// added under a unique label without taking over the current profile, or made current when
// there is none; a failed download adds nothing.

#include <gtest/gtest.h>

#include "foundation/state/state_container.h"
#include "state/app_holders.h"
#include "state/global_app_state.h"
#include "subscription/app_link_profile.h"
#include "subscription/profile_records.h"
#include "support/await.h"

namespace vusk {
namespace {

using test::awaitTask;

struct LinkRig {
  VirtualClock clock;
  state::Container container;
  int dialogs = 0;
  int errors = 0;
  bool failDownload = false;
  std::unique_ptr<AppLinkProfiles> links;
  LinkRig() {
    globalAppState() = GlobalAppState{};
    AppLinkHooks h;
    h.isOwnPanelHost = [](const QString& u) {
      return u.startsWith(QStringLiteral("https://panel.example/"));
    };
    h.confirm = [this](QString, QString content) -> QCoro::Task<bool> {
      ++dialogs;
      EXPECT_FALSE(content.contains(QStringLiteral("secret")));
      co_return true;
    };
    h.hasScreenContext = [] { return true; };
    h.downloadProfile = [this](Profile p) -> QCoro::Task<Profile> {
      if (failDownload) throw std::runtime_error("download failed");
      p.label = "Sub";
      co_return p;
    };
    h.showError = [this](const QString&, const QString&) { ++errors; };
    links = std::make_unique<AppLinkProfiles>(clock, container, h);
  }
  const Config& config() { return container.read(holders::configHolder); }
};

TEST(AppLink, ForeignHostIsRefusedWithoutDialog) {
  LinkRig rig;
  awaitTask(rig.links->addProfileFromLink(QStringLiteral("https://evil.example/s?token=secret")));
  EXPECT_EQ(rig.dialogs, 0);
  EXPECT_TRUE(rig.config().profiles.empty());
}

TEST(AppLink, ConfirmedLinkBecomesCurrentOnlyWhenNoneIs) {
  LinkRig rig;
  const QString url = QStringLiteral("https://panel.example/s?token=secret");
  awaitTask(rig.links->addProfileFromLink(url));
  ASSERT_EQ(rig.config().profiles.size(), 1u);
  const std::string first = rig.config().profiles[0].id;
  EXPECT_EQ(rig.config().currentProfileId, first);
  awaitTask(rig.links->addProfileFromLink(url));
  ASSERT_EQ(rig.config().profiles.size(), 2u);
  EXPECT_EQ(rig.config().profiles[1].label, "Sub(1)");
  EXPECT_EQ(rig.config().currentProfileId, first);
  EXPECT_NE(rig.config().profiles[1].id, first);
}

TEST(AppLink, FailedDownloadAddsNothing) {
  LinkRig rig;
  rig.failDownload = true;
  awaitTask(rig.links->addProfileFromLink(QStringLiteral("https://panel.example/s?token=x")));
  EXPECT_EQ(rig.errors, 1);
  EXPECT_TRUE(rig.config().profiles.empty());
}

}  // namespace
}  // namespace vusk
