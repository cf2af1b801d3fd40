// The install's waits and roads with a scripted elevation boundary and service table.
#include <gtest/gtest.h>

#include <fstream>

#include "fake_helper.h"
#include "helper_client/helper_installer.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/service_manager.h"
#include "qt_print.h"
#include "support/qml_scene.h"
#include "support/temp_root.h"

namespace vusk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What `sc query` answers, scripted.
class ScriptedServiceQueries final : public ServiceQueries {
 public:
  std::vector<CommandOutput> answers{{1060, "[SC] OpenService FAILED 1060:", ""}};
  int calls = 0;
  QCoro::Task<CommandOutput> scQuery(const QString&) override {
    const CommandOutput out = answers[std::min<size_t>(calls, answers.size() - 1)];
    ++calls;
    co_return out;
  }
};

CommandOutput scState(int state, int exitCode) {
  return {0,
          QStringLiteral("SERVICE_NAME: svc\n        STATE              : %1  X\n        "
                         "WIN32_EXIT_CODE    : %2  (0x0)\n")
              .arg(state)
              .arg(exitCode),
          {}};
}

// The elevation boundary, scripted: records the plans and answers with set codes.
class ScriptedBackend final : public HelperInstallBackend {
 public:
  int installCode = 42, directCode = 42, removalCode = 42;
  bool writeMarker = true;
  std::vector<HelperInstallPlan> plans;
  std::vector<QStringList> directRuns;
  std::optional<QString> currentUserSid() override { return sid; }
  QStringList findConflictingHelperServices(uint16_t, const QString&) override { return rivals; }
  platform::ElevationResult runInstallPlan(const HelperInstallPlan& plan) override {
    plans.push_back(plan);
    if (installCode > 32 && writeMarker) std::ofstream(plan.markerPath) << "done";
    return {installCode};
  }
  platform::ElevationResult runHelperDirect(const fs::path&, const QStringList& args) override {
    directRuns.push_back(args);
    return {directCode};
  }
  platform::ElevationResult runRemovalPlan(const HelperRemovalPlan&) override {
    return {removalCode};
  }
  std::optional<QString> sid = QStringLiteral("S-1-5-21-1-2-3-1000");
  QStringList rivals{"old.helper"};
};

class InstallerTest : public test::TempDirFixture {
 protected:
  void SetUp() override {
    loc = test::testHelperLocations(tempPath(), QStringLiteral("vuskinstHelperService"));
    fs::create_directories(loc.clientDirectory);
    std::ofstream(loc.helperExecutablePath()) << "helper";
    queries = std::make_shared<ScriptedServiceQueries>();
    client = std::make_unique<HelperClient>(loc, clock, QString(64, u'd'), queries);
    installer = std::make_unique<HelperInstaller>(*client, backend, clock);
  }
  template <typename T>
  T drive(QCoro::Task<T> task, Millis limit = 300s) {
    return test::driveTask(std::move(task), clock, limit);
  }
  HelperLocations loc;
  VirtualClock clock;
  ScriptedBackend backend;
  std::shared_ptr<ScriptedServiceQueries> queries;
  std::unique_ptr<HelperClient> client;
  std::unique_ptr<HelperInstaller> installer;
};

TEST_F(InstallerTest, ThePlanCarriesTheInstallsInputs) {
  // The service never comes up and nothing answers: every stage runs out, then the fallback.
  const Millis before = clock.monotonic();
  EXPECT_EQ(drive(installer->installTunHelper()), HelperInstallOutcome::error);
  ASSERT_EQ(backend.plans.size(), 1u);
  const HelperInstallPlan& plan = backend.plans[0];
  EXPECT_EQ(plan.rivals, QStringList{"old.helper"});
  EXPECT_EQ(plan.serviceName, loc.serviceName);
  EXPECT_EQ(plan.userSid, "S-1-5-21-1-2-3-1000");
  EXPECT_EQ(plan.dataDir, loc.helperDataDirectory);
  EXPECT_EQ(plan.installKeyPath, loc.installKeyFilePath());
  EXPECT_EQ(plan.markerPath.parent_path(), platform::temporaryDir());
  EXPECT_TRUE(plan.markerPath.filename().string().starts_with(".helper_install_done_"));
  EXPECT_NE(plan.serviceCommandLine.indexOf(
                "--auth-file \"" + QString::fromStdString(loc.helperKeyCopyPath().string()) + "\""),
            -1);
  ASSERT_EQ(backend.directRuns.size(), 1u);
  EXPECT_EQ(backend.directRuns[0].at(1), QString::fromStdString(loc.installKeyFilePath().string()));
  // The presence check first, 24 service checks 500 ms apart, then 12 probes for the fallback.
  EXPECT_EQ(queries->calls, 1 + 24);
  EXPECT_GE(clock.monotonic() - before, 24 * 500ms + 12 * 500ms);
  EXPECT_FALSE(fs::exists(loc.installKeyFilePath()));
  EXPECT_FALSE(client->pendingInstallKey());
}

TEST_F(InstallerTest, ServiceStates) {
  // Never started (1077) keeps polling to the end; another exit code ends the wait at once.
  queries->answers = {scState(1, 1077)};
  EXPECT_FALSE(drive(installer->waitForHelperServiceRunning()));
  EXPECT_EQ(queries->calls, 24);
  queries->calls = 0;
  queries->answers = {scState(2, 0), scState(1, 1066)};
  EXPECT_FALSE(drive(installer->waitForHelperServiceRunning()));
  EXPECT_EQ(queries->calls, 2);
  queries->calls = 0;
  queries->answers = {{1060, "", ""}, scState(4, 0)};
  EXPECT_TRUE(drive(installer->waitForHelperServiceRunning()));
  EXPECT_EQ(queries->calls, 2);
}

TEST_F(InstallerTest, MarkerWaitRunsOutAfterSixtySeconds) {
  const fs::path marker = platform::temporaryDir() / ".helper_install_done_1";
  const Millis before = clock.monotonic();
  EXPECT_FALSE(drive(installer->waitForInstallMarker(marker)));
  EXPECT_GE(clock.monotonic() - before, 59s);
  std::ofstream(marker) << "done";
  EXPECT_TRUE(drive(installer->waitForInstallMarker(marker)));
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(InstallerTest, RefusalsAndMissingSid) {
  backend.installCode = 5;
  EXPECT_EQ(drive(installer->installTunHelper()), HelperInstallOutcome::cancelled);
  EXPECT_TRUE(backend.directRuns.empty());
  EXPECT_FALSE(fs::exists(loc.installKeyFilePath()));
  // A refused fallback prompt is an error, not a cancel.
  backend.installCode = 31;
  backend.directCode = 5;
  EXPECT_EQ(drive(installer->installTunHelper()), HelperInstallOutcome::error);
  EXPECT_EQ(backend.directRuns.size(), 1u);
  backend.sid.reset();
  const size_t plans = backend.plans.size();
  EXPECT_EQ(drive(installer->installTunHelper()), HelperInstallOutcome::error);
  EXPECT_EQ(backend.plans.size(), plans);
  // A client path that would add options to the service's command line stops the install.
  backend.sid = QStringLiteral("S-1-5-21-1-2-3-1000");
  HelperLocations bad = loc;
  bad.clientExecutable = loc.clientDirectory / "Vusk\" --client-sid S-1-5-18 \"";
  HelperClient badClient(bad, clock, QString(64, u'd'), queries);
  HelperInstaller badInstaller(badClient, backend, clock);
  EXPECT_EQ(drive(badInstaller.installTunHelper()), HelperInstallOutcome::error);
  EXPECT_EQ(backend.plans.size(), plans);
}

TEST_F(InstallerTest, RemovalThatTheHelperOutlives) {
  // A helper that keeps answering the handshake.
  const std::string key(64, 'a');
  fs::create_directories(loc.appDataDirectory);
  std::ofstream(loc.helperAuthFilePath()) << key;
  test::ScriptedPipeServer server(loc.pipePath.toStdString(), [&](const test::SeenRequest& r) {
    if (r.target == "/ping") return test::textReply(200, std::string(64, 'd'));
    if (r.target == "/version") return test::textReply(200, "14");
    return test::textReply(200, "ok");
  });
  ASSERT_TRUE(server.ok());
  EXPECT_FALSE(drive(installer->runHelperUninstall()));
  EXPECT_TRUE(fs::exists(loc.helperAuthFilePath()));
  backend.removalCode = 5;
  EXPECT_FALSE(drive(installer->runHelperUninstall()));
}

// ---- the local backend

// Runs the event loop until `done` holds, for at most `limit` of real time.
bool loopUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  vusk::test::waitUntil(done, static_cast<int>(limit.count()));
  return done();
}

// The plan's pauses are waits on the clock: with ten-minute pauses on a virtual clock the plan
// goes on exactly when the clock has moved through each one, and no real time passes for them.
TEST(LocalInstallBackend, PausesBetweenStepsRunOnTheClock) {
  test::TempRoot root;
  VirtualClock clock;
  const Millis settle = 10min;
  LocalHelperInstallBackend backend(clock, settle);
  HelperInstallPlan plan;
  plan.serviceName = QStringLiteral("vuskpauseHelperService");
  plan.dataDir = root / "programdata/svc";
  plan.installKeyPath = root / "install_key";
  plan.keyCopyPath = plan.dataDir / "key";
  plan.helperExe = root / "missing/VuskHelperService";
  plan.markerPath = root / "marker";
  plan.serviceCommandLine = QStringLiteral("\"%1\" --run")
                                .arg(QString::fromStdString(plan.helperExe.string()));
  std::ofstream(plan.installKeyPath) << "install-key";
  // An old registration of the same name: its removal is followed by the first pause.
  platform::ServiceManager sm;
  ASSERT_TRUE(sm.createService({"vuskpauseHelperService", "old", "old.exe",
                                platform::service::kDemandStart}));
  auto idle = [] { return LocalHelperInstallBackend::plansInFlight() == 0; };

  EXPECT_EQ(backend.runInstallPlan(plan).code, 42);
  ASSERT_TRUE(loopUntil(idle));
  EXPECT_FALSE(sm.queryConfig("vuskpauseHelperService"));  // the old one is gone
  clock.advance(settle - 1ms);
  ASSERT_TRUE(loopUntil(idle));
  EXPECT_FALSE(fs::exists(plan.keyCopyPath));
  clock.advance(1ms);
  ASSERT_TRUE(loopUntil([&] { return idle() && fs::exists(plan.keyCopyPath); }));
  EXPECT_EQ(*platform::readWholeFile(plan.keyCopyPath), "install-key");
  clock.advance(settle - 1ms);
  ASSERT_TRUE(loopUntil(idle));
  EXPECT_FALSE(fs::exists(plan.markerPath));
  EXPECT_FALSE(sm.queryConfig("vuskpauseHelperService"));
  clock.advance(1ms);
  ASSERT_TRUE(loopUntil([&] { return idle() && fs::exists(plan.markerPath); }));
  auto config = sm.queryConfig("vuskpauseHelperService");
  ASSERT_TRUE(config);
  EXPECT_EQ(config->binaryPath, plan.serviceCommandLine.toStdString());
  EXPECT_EQ(config->startType, platform::service::kAutoStart);
  EXPECT_EQ(clock.pendingTimers(), 0u);
}

}  // namespace
}  // namespace vusk
