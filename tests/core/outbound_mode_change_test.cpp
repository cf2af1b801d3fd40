// The controller's mode and TUN switches over the overrides' one write path: only the mode
// changes, global makes "GLOBAL" the current group once, and a second TUN enable commits no
// new settings document.

#include <gtest/gtest.h>

#include "real_core_rig.h"
#include "state/app_holders.h"

namespace vusk {
namespace {

class OutboundModeChange : public test::RealCoreRig {
 protected:
  void SetUp() override {
    startRig();
    useProfile("1700000000009", [](Profile& p, Config& c) {
      p.currentGroupName = "Proxy";
      p.selectedMap = {{"Proxy", "Tokyo 01"}};
      c.patchClashConfig.allowLan = true;
    });
    watch = container.holder(holders::configHolder).listen([this](const Config&, const Config&) {
      ++commits;
    });
  }
  void TearDown() override {
    // The re-apply of a mode change runs on its own (no core runs, so it ends at once).
    QCoreApplication::processEvents();
    watch.reset();
    stopRig();
  }
  Config document() { return container.read(holders::configHolder); }

  state::Subscription watch;
  int commits = 0;
};

TEST_F(OutboundModeChange, GlobalWritesOnlyTheModeAndMakesGlobalTheCurrentGroupOnce) {
  const Config before = document();
  controller->changeOutboundMode(Mode::global);
  Config expected = before;
  expected.patchClashConfig.mode = Mode::global;
  expected.profiles[0].currentGroupName = "GLOBAL";
  EXPECT_EQ(document(), expected);
  EXPECT_EQ(fakes.preferences.savesScheduled, 1) << "the new mode is saved";
  const int afterFirst = commits;

  // Again: the mode and the group are already in force, so nothing new is committed.
  controller->changeOutboundMode(Mode::global);
  EXPECT_EQ(commits, afterFirst);

  controller->changeOutboundMode(Mode::rule);
  EXPECT_EQ(document().patchClashConfig.mode, Mode::rule);
  EXPECT_EQ(document().profiles[0].currentGroupName, std::optional<std::string>("GLOBAL"))
      << "leaving global keeps the group the user was on";
}

TEST_F(OutboundModeChange, EnablingTunTwiceCommitsOneDocument) {
  const Tun before = document().patchClashConfig.tun;
  controller->setTunEnabled(true);
  controller->setTunEnabled(true);
  EXPECT_EQ(commits, 1);
  EXPECT_EQ(fakes.preferences.savesScheduled, 1);
  Tun expected = before;
  expected.enable = true;
  EXPECT_EQ(document().patchClashConfig.tun, expected);
  debouncer.cancelTask(FunctionTag::setupClashConfig);
}

}  // namespace
}  // namespace vusk
