// The overrides' one write path and the transforms the mode, TUN and group actions hand it:
// what is committed (and what is not), the fields each transform keeps, the group name kept
// in the current profile, and the hot-reload subset's text, JSON and TUN step.

#include "state/clash_patch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "state/app_holders.h"

namespace vusk {
namespace {

using holders::configHolder;

// Counts the commits of the config document, so a test can tell a write that changed nothing from
// one that published an equal document.
class ClashPatch : public ::testing::Test {
 protected:
  void SetUp() override {
    // The app-wide state outlives a single test, so it is reset before the container is used.
    globalAppState() = GlobalAppState{};
    configWatch =
        container.holder(configHolder).listen([this](const Config&, const Config&) { ++commits; });
  }
  Config document() { return container.read(configHolder); }

  state::Container container;
  // Declared after the container and so destroyed before it. The listener captures this fixture
  // and must not outlive it.
  state::Subscription configWatch;
  int commits = 0;
};

TEST_F(ClashPatch, OnlyTheOverridesChangeAndAnUnchangedResultCommitsNothing) {
  // Sets fields inside and outside the overrides, so a write that rebuilt the document instead of
  // changing one part would show up in the comparison below.
  updateAppConfig(container, [](const Config& c) {
    Config next = c;
    next.networkProps.systemProxy = false;
    next.patchClashConfig.mixedPort = 7000;
    return next;
  });
  // The preparation above is a commit of its own and must not be counted.
  commits = 0;
  const Config before = document();

  // None: the document stays as it is and nobody hears of it.
  updatePatchClashConfig(container,
                         [](const ClashConfig&) { return std::optional<ClashConfig>(); });
  // The same overrides again: no new document.
  updatePatchClashConfig(container, [](const ClashConfig& c) { return std::optional(c); });
  EXPECT_EQ(commits, 0);
  EXPECT_EQ(document(), before);

  updatePatchClashConfig(container, [](const ClashConfig& c) {
    ClashConfig next = c;
    next.allowLan = true;
    return std::optional(next);
  });
  EXPECT_EQ(commits, 1);
  Config expected = before;
  expected.patchClashConfig.allowLan = true;
  EXPECT_EQ(document(), expected);
  EXPECT_EQ(globalAppState().config, expected) << "the app-wide copy follows the commit";
}

TEST_F(ClashPatch, EnablingTunTwiceCommitsOneDocument) {
  // Unusual values are set before enabling, so a transform that started from a default Tun would
  // lose them and fail the comparison.
  updatePatchClashConfig(container, [](const ClashConfig& c) {
    ClashConfig next = c;
    next.tun.mtu = 1400;
    next.tun.device = "utun9";
    next.tun.dnsHijack = {"any:53", "tcp://any:53"};
    return std::optional(next);
  });
  commits = 0;
  const Tun before = document().patchClashConfig.tun;

  updatePatchClashConfig(container, tunEnabledTransform(true));
  updatePatchClashConfig(container, tunEnabledTransform(true));
  EXPECT_EQ(commits, 1);
  Tun expected = before;
  expected.enable = true;
  EXPECT_EQ(document().patchClashConfig.tun, expected) << "every other TUN field is kept";

  // Turning TUN off must lead back to the exact value from before, so enabling may not leave
  // traces in other fields.
  updatePatchClashConfig(container, tunEnabledTransform(false));
  EXPECT_EQ(commits, 2);
  EXPECT_EQ(document().patchClashConfig.tun, before);
}

TEST_F(ClashPatch, ModeCopyKeepsTheRestAndDirectIsTheOnlyDirectMode) {
  ClashConfig patch;
  patch.allowLan = true;
  patch.tun.enable = true;
  patch.mixedPort = 7001;
  for (Mode mode : {Mode::rule, Mode::global, Mode::direct}) {
    const std::optional<ClashConfig> next = modeCopyWith(mode)(patch);
    // The transform returns an optional that is dereferenced below, so an empty one has to stop
    // the test here.
    ASSERT_TRUE(next);
    ClashConfig expected = patch;
    expected.mode = mode;
    EXPECT_EQ(*next, expected);
    EXPECT_EQ(isDirectModeOf(*next), mode == Mode::direct) << enumName(mode);
  }
  // Through the write path: the second copy with the same mode commits nothing.
  updatePatchClashConfig(container, modeCopyWith(Mode::global));
  updatePatchClashConfig(container, modeCopyWith(Mode::global));
  // The loop above applied the transforms to a local copy only, so the count starts at zero and
  // the first global copy is the single commit.
  EXPECT_EQ(commits, 1);
  EXPECT_EQ(document().patchClashConfig.mode, Mode::global);
}

class CurrentGroupName : public ClashPatch {
 protected:
  // The controller's profile replacement: the profile of the same id in the list.
  void replaceProfile(const Profile& profile) {
    // Counts the hand-overs themselves, apart from the commits, so a needless replacement is
    // noticed even if it changes nothing in the document.
    ++updates;
    updateAppConfig(container, [&](const Config& c) {
      Config next = c;
      for (Profile& p : next.profiles)
        if (p.id == profile.id) p = profile;
      return next;
    });
  }
  void setName(const std::string& name) {
    setCurrentGroupName(container, name, [this](const Profile& p) { replaceProfile(p); });
  }
  void useProfiles(std::vector<Profile> profiles, const std::string& current) {
    updateAppConfig(container, [&](const Config& c) {
      Config next = c;
      next.profiles = profiles;
      next.currentProfileId = current;
      return next;
    });
    // Installing the profiles commits as well, and the tests count only what follows.
    commits = 0;
  }
  int updates = 0;
};

TEST_F(CurrentGroupName, NothingWithoutAProfileOrWhenAlreadyCurrent) {
  // No profile has been installed yet, so there is none to copy and the callback must not run.
  setName("GLOBAL");
  EXPECT_EQ(updates, 0);

  Profile p;
  p.id = "p1";
  p.label = "Main";
  p.currentGroupName = "GLOBAL";
  p.selectedMap = {{"Proxy", "Tokyo 01"}};
  useProfiles({p}, "p1");
  setName("GLOBAL");
  EXPECT_EQ(updates, 0) << "the profiles state is not replaced";
  EXPECT_EQ(commits, 0);
}

TEST_F(CurrentGroupName, ACopyWithTheNameNotUpdatingGoesToTheController) {
  Profile p;
  p.id = "p1";
  p.label = "Main";
  p.currentGroupName = "Proxy";
  p.selectedMap = {{"Proxy", "Tokyo 01"}};
  // The copy handed over has to clear this flag, so it starts out set.
  p.isUpdating = true;
  Profile other;
  other.id = "p2";
  // The current profile is second in the list, which catches code that takes the first profile
  // instead of looking up the current id.
  useProfiles({other, p}, "p1");

  std::optional<Profile> handed;
  // This callback only records the copy and leaves the document alone. The group is therefore
  // still "Proxy" when setName() runs below, and that second call counts as a real change.
  setCurrentGroupName(container, "GLOBAL", [&](const Profile& q) { handed = q; });
  ASSERT_TRUE(handed);
  Profile expected = p;
  expected.currentGroupName = "GLOBAL";
  expected.isUpdating = false;
  EXPECT_EQ(*handed, expected);

  setName("GLOBAL");
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(document().profiles[0], other);
  EXPECT_EQ(document().profiles[1].currentGroupName, std::optional<std::string>("GLOBAL"));
}

TEST(HotReloadSubset, TextFormJsonAndTheTunStep) {
  ClashConfig patch;
  patch.mode = Mode::global;
  patch.findProcessMode = FindProcessMode::always;
  patch.logLevel = LogLevel::warning;
  patch.externalController = ExternalControllerStatus::open;
  patch.mixedPort = 7001;
  patch.allowLan = true;
  const UpdateParams params = patch.updateParams(patch.tun);

  const std::string text = toString(params);
  std::vector<std::size_t> at;
  // Each part's position is collected and the positions must rise, which fixes the order of the
  // fields without spelling out the values of all of them.
  for (const char* part : {"UpdateParams(tun: ", ", mixedPort: 7001", ", allowLan: true",
                           ", findProcessMode: ", ", mode: ", ", logLevel: ", ", ipv6: ",
                           ", tcpConcurrent: ", ", externalController: ", ", unifiedDelay: "}) {
    at.push_back(text.find(part));
    EXPECT_NE(at.back(), std::string::npos) << part << " in " << text;
  }
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << text;
  EXPECT_EQ(text.back(), ')');

  const Json json = toJson(params);
  EXPECT_EQ(json["find-process-mode"], "always");
  EXPECT_EQ(json["mode"], "global");
  EXPECT_EQ(json["log-level"], "warning");
  // The JSON carries the address for the open controller, whereas the enums above are written by
  // name.
  EXPECT_EQ(json["external-controller"], "127.0.0.1:9090");
  EXPECT_EQ(json["mixed-port"], 7001);

  Tun tun = params.tun;
  tun.enable = true;
  tun.mtu = 1280;
  const UpdateParams withTun = updateParamsWithTun(params, tun);
  EXPECT_EQ(withTun.tun, tun);
  // Putting the old TUN value back must restore the source exactly, which covers the remaining
  // fields without naming them.
  UpdateParams rest = withTun;
  rest.tun = params.tun;
  EXPECT_EQ(rest, params) << "the other nine fields are the source's";
}

}  // namespace
}  // namespace vusk
