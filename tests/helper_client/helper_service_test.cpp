// The client against the real VuskHelperService: installed by the local backend into the
// emulated service manager, the handshake, the core start through it and its removal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <fstream>

#include "fake_helper.h"
#include "helper_client/helper_core_launcher.h"
#include "helper_client/helper_installer.h"
#include "platform/elevation.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/process_info.h"
#include "platform/service_manager.h"
#include "qt_print.h"
#include "support/free_port.h"
#include "support/login_session.h"
#include "support/temp_root.h"

namespace vusk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using test::freePort;

QString sha256Of(const fs::path& file) {
  QFile f(QString::fromStdString(file.string()));
  f.open(QIODevice::ReadOnly);
  return QString::fromLatin1(
      QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
}

class HelperServiceTest : public test::TempDirFixture {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "the helper serves only elevated";
    // This test program is the helper's client: the helper refuses one outside every login.
    if (!test::ownLoginSession()) GTEST_SKIP() << "no login session can be had here";
    platform::setElevationMode(platform::ElevationMode::Direct);
    install = tempPath("install");
    fs::create_directories(install);
    ::chmod(install.c_str(), 0755);
    // The helper build fixes the core digest; the wrapper plays a helper built with the
    // stand-in core's digest (test builds honour TOKEN), so the service and the fallback
    // both answer /ping with it.
    fs::copy_file(VUSK_HELPER_EXE, install / "VuskHelperService.bin");
    fs::copy_file(VUSK_CORE_EXE, install / "VuskCore");
    digest = sha256Of(install / "VuskCore");
    {
      std::ofstream wrapper(install / "VuskHelperService");
      wrapper << "#!/bin/sh\nTOKEN=" << digest.toStdString() << " exec \""
              << (install / "VuskHelperService.bin").string() << "\" \"$@\"\n";
    }
    ::chmod((install / "VuskHelperService").c_str(), 0755);
    loc.clientDirectory = install;
    // The helper serves only the registered client, which lies in its own folder: this test
    // program, hard-linked there (the same file, so the peer check's identity matches).
    std::error_code ec;
    fs::create_hard_link(fs::canonical("/proc/self/exe"), install / "Vusk", ec);
    if (ec) GTEST_SKIP() << "no hard link possible here: " << ec.message();
    loc.clientExecutable = install / "Vusk";
    loc.appDataDirectory = platform::applicationSupportDir();
    loc.serviceName = QStringLiteral("vusktestHelperService");
    loc.pipePath = helperPipePath(loc.serviceName);
    loc.helperDataDirectory = platform::programDataDir() / loc.serviceName.toStdString();
    client = std::make_unique<HelperClient>(loc, clock, digest);
    installer = std::make_unique<HelperInstaller>(*client, backend, clock);
  }
  void TearDown() override {
    platform::setElevationMode(std::nullopt);
    if (installer) {
      platform::ServiceManager sm;
      sm.controlService(loc.serviceName.toStdString(), platform::service::kControlStop);
      sm.waitForState(loc.serviceName.toStdString(), platform::service::kStopped, 10s);
      sm.deleteService(loc.serviceName.toStdString());
      for (pid_t pid : platform::findProcessesByExecutable(install / "VuskHelperService.bin"))
        ::kill(pid, SIGKILL);
      for (pid_t pid : platform::findProcessesByExecutable(install / "VuskCore"))
        ::kill(pid, SIGKILL);
    }
  }
  // Real work that virtual time must not outrun: a plan being carried out, a service starting,
  // a pipe not yet served.
  bool busy() {
    if (LocalHelperInstallBackend::plansInFlight() > 0) return true;
    platform::ServiceManager sm;
    auto status = sm.queryStatus(loc.serviceName.toStdString());
    if (!status) return false;
    if (status->currentState == platform::service::kStartPending) return true;
    return status->currentState == platform::service::kRunning &&
           !platform::waitNamedPipe(loc.pipePath.toStdString());
  }
  template <typename T>
  T drive(QCoro::Task<T> task, Millis maxVirtual = 120s) {
    return test::driveTask(std::move(task), clock, maxVirtual, [this] { return busy(); });
  }

  fs::path install;
  QString digest;
  HelperLocations loc;
  VirtualClock clock;
  LocalHelperInstallBackend backend{clock, 0ms};
  std::unique_ptr<HelperClient> client;
  std::unique_ptr<HelperInstaller> installer;
};

TEST_F(HelperServiceTest, InstallHandshakeCoreStartAndRemoval) {
  EXPECT_EQ(drive(installer->installTunHelper()), HelperInstallOutcome::success);
  // Installed as a service that starts with the system, with the key copy for root only.
  platform::ServiceManager sm;
  auto config = sm.queryConfig(loc.serviceName.toStdString());
  ASSERT_TRUE(config) << config.status.message;
  EXPECT_EQ(config->startType, platform::service::kAutoStart);
  EXPECT_EQ(sm.queryStatus(loc.serviceName.toStdString())->currentState,
            platform::service::kRunning);
  const std::string key = *platform::readWholeFile(loc.helperAuthFilePath());
  // 64 lowercase hexadecimal digits.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$"))
                  .match(QString::fromStdString(key))
                  .hasMatch())
      << key;
  EXPECT_EQ(*platform::readWholeFile(loc.installKeyFilePath()), key);
  EXPECT_EQ(*platform::readWholeFile(loc.helperKeyCopyPath()), key);
  struct stat st {};
  ASSERT_EQ(::stat(loc.helperAuthFilePath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(loc.helperKeyCopyPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(client->pendingInstallKey());
  EXPECT_TRUE(drive(client->probeHelper()));
  EXPECT_EQ(drive(client->queryHelperPresence()), WindowsHelperServiceStatus::running);
  // A second install has nothing to do.
  EXPECT_EQ(drive(installer->installTunHelper()), HelperInstallOutcome::none);

  // The core through the helper; the launcher then reaches its controller over TCP.
  const int controllerPort = freePort();
  const int mixedPort = freePort();
  const fs::path configPath = loc.appDataDirectory / "running_config.yaml";
  {
    std::ofstream cfg(configPath);
    // The client hands the core its configuration as JSON text.
    cfg << "{\"mixed-port\": " << mixedPort
        << ", \"external-controller\": \"127.0.0.1:" << controllerPort
        << "\", \"secret\": \"s3cret\", \"mode\": \"rule\", \"proxies\": [], \"rules\": "
           "[\"MATCH,DIRECT\"]}\n";
  }
  ControllerClientOptions controllerOptions;
  controllerOptions.port = controllerPort;
  controllerOptions.secret = QStringLiteral("s3cret");
  ControllerClient controller(clock, controllerOptions);
  HelperCoreLauncher launcher(QString::fromStdString(loc.appDataDirectory.string()), *client,
                              controller, clock, [] { return std::optional<Millis>(30s); });
  auto coreBusy = [&] {
    if (tcpExchangesInFlight() > 0) return true;
    // The helper has launched the core but it does not listen yet.
    return !platform::findProcessesByExecutable(install / "VuskCore").empty() &&
           !platform::tcpListenerOwner(static_cast<uint16_t>(controllerPort));
  };
  const bool started = test::driveTask(launcher.start(QString::fromStdString(configPath.string())),
                                       clock, 30s, coreBusy);
  EXPECT_TRUE(started) << launcher.failureReason().value_or("").toStdString() << " / "
                       << client->lastStartError().toStdString() << "\n"
                       << test::awaitTask(client->fetchHelperLogs()).toStdString();
  EXPECT_EQ(launcher.state(), MihomoState::running);
  EXPECT_GE(launcher.probeAttempts(), 1);
  EXPECT_EQ(launcher.exitInformation().value("core_spawned_by"), "helper");
  test::driveTask(launcher.stop(), clock, 10s, coreBusy);
  EXPECT_EQ(launcher.state(), MihomoState::stopped);

  // Removal: service, data folder and key file gone, the install key of the install kept.
  EXPECT_TRUE(drive(installer->runHelperUninstall()));
  // The elevated removal may still be deleting when the helper stops answering.
  for (int i = 0; i < 5000 && LocalHelperInstallBackend::plansInFlight() > 0; ++i)
    std::this_thread::sleep_for(1ms);
  EXPECT_FALSE(sm.queryConfig(loc.serviceName.toStdString()));
  EXPECT_FALSE(fs::exists(loc.helperDataDirectory));
  EXPECT_FALSE(fs::exists(loc.helperAuthFilePath()));
  EXPECT_TRUE(fs::exists(loc.installKeyFilePath()));
  EXPECT_EQ(client->lastHandshakeReason(), "no_listener");
}

TEST_F(HelperServiceTest, RefusedElevationLeavesNoInstallKey) {
  platform::setElevationMode(platform::ElevationMode::Cancel);
  EXPECT_EQ(drive(installer->installTunHelper()), HelperInstallOutcome::cancelled);
  EXPECT_TRUE(installer->lastElevationCancelled());
  EXPECT_FALSE(fs::exists(loc.installKeyFilePath()));
  EXPECT_FALSE(fs::exists(loc.helperAuthFilePath()));
  EXPECT_FALSE(client->pendingInstallKey());
  platform::ServiceManager sm;
  EXPECT_FALSE(sm.queryConfig(loc.serviceName.toStdString()));
  // A failing elevation (not a refusal) goes to the fallback, which fails the same way.
  platform::setElevationMode(platform::ElevationMode::Fail);
  EXPECT_EQ(drive(installer->installTunHelper()), HelperInstallOutcome::error);
  EXPECT_FALSE(installer->lastElevationCancelled());
  EXPECT_FALSE(fs::exists(loc.installKeyFilePath()));
}

TEST_F(HelperServiceTest, MissingHelperExecutableIsAnError) {
  fs::remove(install / "VuskHelperService");
  EXPECT_EQ(drive(installer->installTunHelper()), HelperInstallOutcome::error);
  EXPECT_FALSE(fs::exists(loc.installKeyFilePath()));
}

TEST_F(HelperServiceTest, InstallReplacesAnOldRegistration) {
  platform::ServiceManager sm;
  // An old registration of our name is stopped and replaced.
  ASSERT_TRUE(sm.createService(
      {loc.serviceName.toStdString(), "old", "/bin/true", platform::service::kDemandStart}));
  EXPECT_EQ(drive(installer->installTunHelper()), HelperInstallOutcome::success);
  EXPECT_EQ(sm.queryConfig(loc.serviceName.toStdString())->startType,
            platform::service::kAutoStart);
  ASSERT_TRUE(installer->lastPlan());
  EXPECT_NE(installer->lastPlan()->serviceCommandLine.indexOf("--client-sid S-1-5-21-"), -1);
  // The Windows form of the same plan.
  const auto script = buildHelperInstallScript(installScriptInput(*installer->lastPlan()));
  ASSERT_TRUE(script);
  EXPECT_NE(script->indexOf("New-Service -Name 'vusktestHelperService'"), -1);
}

}  // namespace
}  // namespace vusk

namespace vusk {
namespace {

TEST_F(HelperServiceTest, HandshakeReasonsFromTheRealService) {
  ASSERT_EQ(drive(installer->installTunHelper()), HelperInstallOutcome::success);
  // Another build's expected answer.
  HelperClient otherBuild(loc, clock, QString(64, u'0'));
  EXPECT_FALSE(drive(otherBuild.probeHelper()));
  EXPECT_EQ(otherBuild.lastHandshakeReason(), "token_mismatch");
  // A key that differs in letter case only is refused by the gate.
  const std::string key = *platform::readWholeFile(loc.helperAuthFilePath());
  QString upper = QString::fromStdString(key).toUpper();
  client->setPendingInstallKey(upper);
  EXPECT_FALSE(drive(client->probeHelper()));
  EXPECT_EQ(client->lastHandshakeReason(), "http_403");
  client->setPendingInstallKey(std::nullopt);
  // A start the helper refuses gives its text.
  EXPECT_FALSE(drive(
      client->requestHelperStart({"-d", "/nonexistent", "-f", "/nonexistent/c.json"}, false)));
  EXPECT_TRUE(client->lastStartError().startsWith("invalid args: "))
      << client->lastStartError().toStdString();
  EXPECT_TRUE(drive(client->probeHelper()));
}

}  // namespace
}  // namespace vusk
