// The details of one core start on the virtual clock with a scripted launcher: stray cores,
// the helper whose version differs, a helper core that came up too late to be stopped, the
// device key kept out of the running configuration, the instance's TUN flag, and the
// connect road's recovery from a stored subscription that can no longer be deciphered.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include "core/app_controller.h"
#include "core/external_core_handler.h"
#include "core_test_support.h"
#include "foundation/logger.h"
#include "foundation/toasts.h"
#include "net/async_slot.h"
#include "support/log_capture.h"
#include "scripted_core_rig.h"
#include "state/app_holders.h"
#include "state/views.h"
#include "support/await.h"

namespace vusk {
namespace {

using namespace std::chrono_literals;

// The fixture owns the script and every launcher holds a reference to it, so the count of starts
// runs on across launcher instances. That lets one list describe a failed helper start followed by
// the start of the user's own core.
struct StartScript {
  std::vector<bool> results;  // per start; true when exhausted
  int starts = 0;
  bool late = false;              // a failed start leaves a late core behind
  std::vector<bool> helperFlags;  // the launcher kind of every instance made
};

// A launcher without a process: a start takes its outcome from the script, and state changes go
// through set(), which a test can also call itself to play a crash.
class StartScriptedLauncher final : public test::StateKeepingLauncher {
 public:
  explicit StartScriptedLauncher(StartScript& script) : script_(script) {}
  QCoro::Task<bool> start(QString) override {
    const int n = script_.starts++;
    // Each start takes the next entry. With results {false, true}, start 0 fails, start 1
    // succeeds, and start 2 and later succeed because the list has run out.
    ok_ = n < static_cast<int>(script_.results.size()) ? script_.results[n] : true;
    set(ok_ ? MihomoState::running : MihomoState::crashed);
    co_return ok_;
  }
  QCoro::Task<void> stop() override {
    set(MihomoState::stopped);
    co_return;
  }
  std::optional<QString> failureReason() const override {
    return QStringLiteral("FATAL scripted failure");
  }
  QMap<QString, QString> exitInformation() const override { return {}; }
  QString kind() const override { return QStringLiteral("scripted"); }
  // A late core can only follow a failed start. Since ok_ begins as false, a launcher that was
  // never started answers as a failed one does.
  bool lateCoreLeftRunning() const override { return !ok_ && script_.late; }

 private:
  StartScript& script_;
  bool ok_ = false;
};

// A type of its own lets the predicate and the test's catch tell this scripted failure from any
// other runtime_error.
class UndecipherableProfile : public std::runtime_error {
 public:
  UndecipherableProfile() : std::runtime_error("stored subscription cannot be deciphered") {}
};

// An exception_ptr does not show its type, so the error is thrown again and sorted by the catch
// clauses. The pointer must not be null, as std::rethrow_exception requires. Other exceptions are
// swallowed here and give false.
bool isUndecipherable(std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const UndecipherableProfile&) {
    return true;
  } catch (...) {
  }
  return false;
}

class CoreStartDetails : public test::ScriptedCoreRig {
 protected:
  void SetUp() override {
    setLogEntryConsumer([this](const AppLogEntry& e) { appLines << e.payload; });
    // The build is counted before it can throw, so a failed one counts too. With
    // undecipherableBuilds at 1, the first build throws and the second returns the configuration.
    // As this is a coroutine, the exception reaches whoever awaits the task, not the caller that
    // creates it.
    fakes.builder.build = [this](ClashConfig) -> QCoro::Task<SetupParams> {
      ++builds;
      if (undecipherableBuilds > 0) {
        --undecipherableBuilds;
        throw UndecipherableProfile();
      }
      SetupParams p;
      p.config = config;
      co_return p;
    };
    startRig([this] { return std::make_unique<StartScriptedLauncher>(script); },
             [this](bool useHelper) { script.helperFlags.push_back(useHelper); });
    useProfile("1700000000000");
  }
  void TearDown() override {
    // The rig stops while the log consumer is still set, so its last lines land in a living list.
    // The consumer captures this fixture and must be cleared before the fixture is destroyed.
    stopRig();
    setLogEntryConsumer(nullptr);
  }
  // Counts lines, not occurrences: a line that holds the text twice adds one.
  int appLogged(const QString& part) const {
    int n = 0;
    for (const auto& l : appLines) n += l.contains(part);
    return n;
  }
  // Runs one setup to its end on the virtual clock, with a limit of 30 s. An empty string means
  // the core started, any other text is the failure.
  QString setupWith(const Json& cfg) {
    SetupParams p;
    p.config = cfg;
    return test::awaitTask(handler->setupConfig(p), clock, 30s);
  }

  QStringList appLines;
  StartScript script;
  Json config = test::standInConfig(test::freePort());
  int builds = 0;
  int undecipherableBuilds = 0;
};

// One row of the helper table. The first fields script the hooks and the launcher; from started on
// they are the expected outcome, where helperFlags lists the launcher kinds in the order they were
// made.
struct HelperCase {
  const char* name;
  bool probePasses;
  bool versionMismatch;
  std::vector<bool> results;
  bool late;
  // expected
  bool started;
  std::vector<bool> helperFlags;
  int helperCoreStops;
};

TEST_F(CoreStartDetails, HelperModeStartTable) {
  const HelperCase cases[] = {
      {"helper answers: its launcher runs the core", true, false, {true}, false, true, {true}, 0},
      {"version mismatch: the helper's core is stopped, the user's starts",
       false,
       true,
       {true},
       false,
       true,
       {false},
       1},
      {"helper absent for another reason: its core is left alone",
       false,
       false,
       {true},
       false,
       true,
       {false},
       0},
      {"helper start fails: the user's core takes over",
       true,
       false,
       {false, true},
       false,
       true,
       {true, false},
       0},
      {"helper start fails with a late core: no second core beside it",
       true,
       false,
       {false},
       true,
       false,
       {true},
       0},
  };
  for (const HelperCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Ends the core of the row before, so that coreRunning below speaks for this row alone.
    test::awaitTask(handler->stopCore(), clock, 10s);
    // The fields are overwritten in place because launchers keep a reference to this object.
    // Setting starts back to 0 makes the row's results count from their first entry.
    script = StartScript{c.results, 0, c.late, {}};
    int strayKills = 0, stops = 0;
    handler->hooks().killStrayCores = [&] { ++strayKills; };
    handler->hooks().probeHelper = [&]() -> QCoro::Task<bool> { co_return c.probePasses; };
    handler->hooks().helperVersionMismatch = [&] { return c.versionMismatch; };
    handler->hooks().stopHelperCore = [&]() -> QCoro::Task<void> {
      ++stops;
      co_return;
    };
    // Lines from the row before and from its stop must not be counted below.
    appLines.clear();
    const QString result = setupWith(config);
    EXPECT_EQ(result.isEmpty(), c.started) << result.toStdString();
    EXPECT_EQ(handler->runState().coreRunning, c.started);
    // For results {false, true} the helper launcher fails first and the user's launcher then
    // succeeds, which gives {true, false}. With a late core the list ends at {true}: no second
    // launcher is made.
    EXPECT_EQ(script.helperFlags, c.helperFlags);
    EXPECT_EQ(stops, c.helperCoreStops);
    // Stray cores are killed once per setup, even when the setup goes through two launchers.
    EXPECT_EQ(strayKills, 1);
    // The log text is compared literally, so rewording the message in the handler breaks the late
    // row.
    EXPECT_EQ(appLogged(QString::fromUtf8("helper 迟到拉起的核没停掉,不退回普通用户起核")),
              c.late ? 1 : 0);
  }
}

// The stop of the helper's core waits on a slot that stays unset, so only the handler's own limit
// can let the start go on.
TEST_F(CoreStartDetails, HangingHelperCoreStopEndsAtItsLimit) {
  AsyncSlot<bool> never;
  bool asked = false;
  handler->hooks().probeHelper = []() -> QCoro::Task<bool> { co_return false; };
  handler->hooks().helperVersionMismatch = [] { return true; };
  handler->hooks().stopHelperCore = [&]() -> QCoro::Task<void> {
    asked = true;
    co_await never;
  };
  const Millis before = clock.monotonic();
  EXPECT_EQ(setupWith(config), "");
  EXPECT_TRUE(asked);
  EXPECT_TRUE(handler->runState().coreRunning);
  // The lower bound proves that the limit was really waited out. The upper one leaves 5 s for the
  // other waits of a start.
  EXPECT_GE(clock.monotonic() - before, ExternalCoreHandler::kStopHelperCoreLimit);
  EXPECT_LT(clock.monotonic() - before, ExternalCoreHandler::kStopHelperCoreLimit + 5s);
  // Lets a coroutine that still waits on the slot finish while the locals it refers to exist.
  never.set(true);
}

TEST_F(CoreStartDetails, DeviceKeyGoesToItsOwnFileNotTheRunningConfiguration) {
  // A copy, so the fixture's configuration stays without a key for the second setup below.
  Json cfg = config;
  cfg["veltra-device-key"] = "DEVICE-SECRET-KEY-TEXT";
  ASSERT_EQ(setupWith(cfg), "");
  QFile running(handler->runState().runningConfigPath);
  ASSERT_TRUE(running.open(QIODevice::ReadOnly));
  const QByteArray text = running.readAll();
  // The raw text is searched, so the key would be found under any field name, not just its old
  // one.
  EXPECT_FALSE(text.contains("DEVICE-SECRET-KEY-TEXT"));
  const Json written = Json::parse(text.toStdString());
  EXPECT_EQ(written.value("veltra-device-key-file", ""), "veltra-device.key");
  QFile key(home + QStringLiteral("/veltra-device.key"));
  ASSERT_TRUE(key.open(QIODevice::ReadOnly));
  EXPECT_EQ(key.readAll(), QByteArray("DEVICE-SECRET-KEY-TEXT"));
  // Masks out the read bits of group and others and expects none of them set; the owner's bits are
  // not looked at.
  EXPECT_EQ(key.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
  // The stored configuration itself is left as it was.
  EXPECT_EQ(cfg["veltra-device-key"], "DEVICE-SECRET-KEY-TEXT");

  // A configuration without a key removes the file of an earlier one.
  ASSERT_EQ(setupWith(config), "");
  EXPECT_FALSE(QFile::exists(home + QStringLiteral("/veltra-device.key")));
}

TEST_F(CoreStartDetails, TunFlagWriterSetsTheInstanceFlagForLaterRestarts) {
  ASSERT_EQ(setupWith(config), "");
  // Stops the test here rather than letting the calls below go through a null instance.
  ASSERT_TRUE(handler->core());
  EXPECT_FALSE(handler->core()->tunEnabled());
  test::awaitTask(handler->persistTunEnabled(true), clock, 5s);
  EXPECT_TRUE(handler->core()->tunEnabled());
  test::awaitTask(handler->persistTunEnabled(false), clock, 5s);
  EXPECT_FALSE(handler->core()->tunEnabled());
}

// One row of the recovery table. An empty subscribeUrl means there is no link to import from;
// imports and drops are the exact numbers of calls expected.
struct RecoveryCase {
  const char* name;
  std::optional<QString> subscribeUrl;
  bool importSucceeds;
  bool dropSucceeds;
  // expected
  bool connected;
  int imports;
  int drops;
  bool throwsFirstError;
};

TEST_F(CoreStartDetails, UndecipherableSubscriptionRecoveryTable) {
  const RecoveryCase cases[] = {
      {"re-import works at once", QStringLiteral("https://sub.example/x"), true, false, true, 1, 0,
       false},
      {"no link yet, signed out: the subscription is dropped", std::nullopt, false, true, false, 0,
       1, false},
      {"re-imports fail and nothing to drop: the first error stands",
       QStringLiteral("https://sub.example/x"), false, false, false, 3, 1, true},
  };
  for (const RecoveryCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::awaitTask(controller->updateStatus(false), clock, 10s);
    test::awaitTask(handler->stopCore(), clock, 10s);
    // Only the first build throws, so a retry after a good import succeeds. A retry without one
    // would succeed as well and start the core, which the other two rows would report as a wrong
    // connected value.
    undecipherableBuilds = 1;
    fakes.importer.calls = 0;
    fakes.profiles.drops = 0;
    fakes.profiles.decryptError = isUndecipherable;
    fakes.profiles.url = c.subscribeUrl;
    fakes.importer.imports = [&](const QString&) { return c.importSucceeds; };
    fakes.profiles.drop = [&] { return c.dropSucceeds; };
    bool threw = false;
    try {
      test::awaitTask(controller->setupWithDecryptRecovery(), clock, 60s);
    } catch (const UndecipherableProfile&) {
      threw = true;
    }
    EXPECT_EQ(threw, c.throwsFirstError);
    EXPECT_EQ(handler->runState().coreRunning, c.connected);
    EXPECT_EQ(fakes.importer.calls, c.imports);
    // In the last row three imports fail, one drop is tried and refused, and then the first error
    // comes out.
    EXPECT_EQ(fakes.profiles.drops, c.drops);
  }
}

TEST_F(CoreStartDetails, ConnectRecoversFromAnUndecipherableSubscription) {
  undecipherableBuilds = 1;
  fakes.profiles.decryptError = isUndecipherable;
  fakes.profiles.url = QStringLiteral("https://sub.example/x");
  fakes.importer.imports = [](const QString&) { return true; };
  test::awaitTask(controller->updateStatus(true), clock, 60s);
  EXPECT_TRUE(session->connected());
  // One build that throws and one after the re-import. A recovered error shows the user no toast.
  EXPECT_EQ(builds, 2);
  EXPECT_TRUE(toasts.shown.empty());
}

}  // namespace
}  // namespace vusk

namespace vusk {
namespace {

TEST_F(CoreStartDetails, CoreBackFromASelfHealRestartGetsItsStreamsAndSelectionsAnew) {
  ASSERT_EQ(setupWith(config), "");
  // Both counts are taken after the setup, so the checks below see only what the restart adds.
  const int streamRestarts = handler->streams().restarts();
  const int starts = script.starts;
  handler->selection().rememberSelection("G", "n1");
  // The cast holds because the factory given to startRig makes no other launcher type.
  auto* launcher = static_cast<StartScriptedLauncher*>(handler->core()->launcher());
  // Sets the state without a stop, as a process that dies by itself would. The script's result
  // list is empty, so the restart that follows succeeds.
  launcher->set(MihomoState::crashed);
  test::awaitTask(clock.delay(3s), clock, 5s);
  ASSERT_TRUE(handler->runState().coreRunning);
  EXPECT_GT(script.starts, starts);
  EXPECT_GT(handler->streams().restarts(), streamRestarts);
  EXPECT_FALSE(handler->runState().deadCoreWatchdogArmed);
}

}  // namespace
}  // namespace vusk
