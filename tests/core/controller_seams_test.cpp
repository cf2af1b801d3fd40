// The app controller's seams: every required one must be wired, and the TUN readiness step
// decides what setup goes on with.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "core/app_controller.h"
#include "scripted_core_rig.h"
#include "state/app_holders.h"
#include "support/await.h"

namespace vusk {
namespace {

using namespace std::chrono_literals;

// Builds the controller over fakes, with an idle launcher and a stored profile that asks for TUN.
// `start()` is called by the tests and not by `SetUp`, so a test can first choose `wireTun` and
// script the fakes that the rig then wires in.
class ControllerSeams : public test::ScriptedCoreRig {
 protected:
  void start() {
    startRig([] { return std::make_unique<test::IdleLauncher>(); });
    useProfile("1700000000000", [](Config& c) { c.patchClashConfig.tun.enable = true; });
  }
  void TearDown() override {
    // A test that ended before `start()` has no controller to stop.
    if (controller) stopRig();
  }
};

TEST_F(ControllerSeams, EachRequiredSeamLeftUnwiredRefusesTheController) {
  start();
  using Seams = AppController::Seams;
  struct Case {
    const char* name;
    void (*unwire)(Seams&);
  };
  const Case cases[] = {
      {"guard", [](Seams& s) { s.guard = nullptr; }},
      {"profiles", [](Seams& s) { s.profiles = nullptr; }},
      {"importer", [](Seams& s) { s.importer = nullptr; }},
      {"reapplier", [](Seams& s) { s.reapplier = nullptr; }},
      {"builder", [](Seams& s) { s.builder = nullptr; }},
      {"network", [](Seams& s) { s.network = nullptr; }},
      {"account", [](Seams& s) { s.account = nullptr; }},
      {"preferences", [](Seams& s) { s.preferences = nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken afresh for each case, so exactly one seam is missing when the constructor runs.
    Seams seams = fakes.seams();
    c.unwire(seams);
    try {
      AppController other(clock, container, *handler, *session, dataPath, intent, debouncer,
                          traffic, seams);
      // Reached when the constructor did not throw. A refusal must also name the missing seam in
      // its text, which the handler checks.
      ADD_FAILURE() << "built without " << c.name;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos) << e.what();
    }
  }
  // The TUN readiness step is the one that may be missing.
  Seams seams = fakes.seams(false);
  EXPECT_NO_THROW(AppController(clock, container, *handler, *session, dataPath, intent, debouncer,
                                traffic, seams));
}

// One row of the TUN step test. With `wired` false the value of `ready` plays no part, and with
// `expectBuild` false `expectRealTun` is not looked at.
struct TunCase {
  const char* name;
  bool wired;
  bool ready;          // what the wired step answers
  bool expectBuild;    // setup goes on to the builder
  bool expectRealTun;  // the TUN state the builder sees
};

class ControllerTunStep : public ControllerSeams, public ::testing::WithParamInterface<TunCase> {};

TEST_P(ControllerTunStep, SetupGoesOnWithTheTunStateInForce) {
  const TunCase& c = GetParam();
  wireTun = c.wired;
  // Clears the TUN state before it answers, so a ready answer must lead to a build without TUN
  // although the profile asked for it.
  fakes.tun.install = [this, c](bool) -> QCoro::Task<bool> {
    setAppStateField(container, &AppState::realTunEnable, false);
    co_return c.ready;
  };
  int builds = 0;
  bool seenRealTun = false;
  // The builder stops the setup there: only what reached it counts.
  fakes.builder.build = [&](ClashConfig clash) -> QCoro::Task<SetupParams> {
    ++builds;
    seenRealTun = clash.tun.enable;
    // The configuration handed over and the state in the container must agree at this moment.
    EXPECT_EQ(clash.tun.enable, container.read(holders::realTunEnableProvider));
    throw std::runtime_error("builder reached");
    // Never reached, but it makes the lambda a coroutine: the exception is kept in the task and
    // comes out where the task is awaited, not from the call itself.
    co_return SetupParams{};
  };
  start();
  bool reached = false;
  try {
    test::awaitTask(controller->setupWithDecryptRecovery(), clock, 5s);
  } catch (const std::runtime_error& e) {
    // The text is compared so that another runtime error is not taken for the builder's.
    reached = std::string(e.what()) == "builder reached";
  }
  EXPECT_EQ(reached, c.expectBuild);
  EXPECT_EQ(builds, c.expectBuild ? 1 : 0);
  if (c.expectBuild) {
    EXPECT_EQ(seenRealTun, c.expectRealTun);
  }
}

// Unwired, the profile's TUN reaches the builder as true. With a ready helper the builder sees
// false. With a failed step it is never called. The row's name becomes part of the test name, so
// it may hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Seams, ControllerTunStep,
                         ::testing::Values(TunCase{"noHelperTunAsAsked", false, false, true, true},
                                           TunCase{"helperPutTunOff", true, true, true, false},
                                           TunCase{"helperStepFailed", true, false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vusk
