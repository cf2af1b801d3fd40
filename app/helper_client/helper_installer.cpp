#include "helper_client/helper_installer.h"

#include <signal.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <atomic>
#include <functional>
#include <system_error>
#include <thread>

#include "foundation/logger.h"
#include "foundation/serial_chain.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "platform/process_info.h"
#include "platform/service_manager.h"

namespace vusk {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

QString winPath(const fs::path& path) {
  return toBackslashes(QString::fromStdString(path.string()));
}

QString native(const fs::path& path) { return HelperClient::pathText(path); }

}  // namespace

HelperInstallScriptInput installScriptInput(const HelperInstallPlan& plan) {
  return HelperInstallScriptInput{
      winPath(plan.dataDir),    winPath(plan.installKeyPath), winPath(plan.clientExe), plan.userSid,
      winPath(plan.markerPath), winPath(plan.helperExe),      plan.serviceName,        plan.rivals};
}

// ---------------------------------------------------------------------------- local backend

LocalHelperInstallBackend::LocalHelperInstallBackend(Clock& clock, std::chrono::milliseconds settle)
    : clock_(clock), settle_(settle) {}

std::optional<QString> LocalHelperInstallBackend::currentUserSid() {
  const QString sid = QString::fromStdString(platform::currentUserSid());
  if (!isUserSidShape(sid)) return std::nullopt;
  return sid;
}

QStringList LocalHelperInstallBackend::findConflictingHelperServices(uint16_t port,
                                                                     const QString& ownName) {
  QStringList rivals;
  const auto owner = platform::tcpListenerOwner(port);
  if (!owner) return rivals;
  platform::ServiceManager manager;
  for (const std::string& name : manager.servicesInProcess(*owner)) {
    const QString text = QString::fromStdString(name);
    if (isRivalHelperServiceName(text, ownName) && !rivals.contains(text)) rivals << text;
  }
  return rivals;
}

namespace {

std::atomic<int> gPlansInFlight{0};

platform::ElevationResult elevationRefusal() {
  switch (platform::elevationMode()) {
    case platform::ElevationMode::Cancel:
      return {platform::win32::kAccessDenied};
    case platform::ElevationMode::Fail:
      return {platform::win32::kGenFailure};
    default:
      return {0};
  }
}

void stopHelperCopies(const fs::path& helperExe) {
  for (pid_t pid : platform::findProcessesByExecutable(helperExe)) ::kill(pid, SIGKILL);
}

void removeService(platform::ServiceManager& manager, const std::string& name) {
  manager.controlService(name, platform::service::kControlStop);
  manager.waitForState(name, platform::service::kStopped, 5s);
  manager.deleteService(name);
}

// Runs one blocking stretch of a plan on a thread of its own; the awaiting coroutine resumes
// on the event loop. The stretch counts as in flight until the plan has gone on from it (to
// its next pause, say), so a virtual clock held still meanwhile never runs ahead of the work.
QCoro::Task<bool> offTheLoop(std::function<bool()> step) {
  SharedResult<bool> done;
  ++gPlansInFlight;
  try {
    std::thread([step = std::move(step), done] {
      bool result = false;
      try {
        result = step();
      } catch (...) {
      }
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [done, result] { done.complete(result); }, Qt::QueuedConnection);
    }).detach();
  } catch (...) {
    --gPlansInFlight;
    throw;
  }
  const bool result = co_await done;
  --gPlansInFlight;
  co_return result;
}

}  // namespace

QCoro::Task<void> LocalHelperInstallBackend::executeInstallPlan(HelperInstallPlan plan,
                                                                Clock& clock,
                                                                std::chrono::milliseconds settle) {
  const std::string service = plan.serviceName.toStdString();
  auto removal = offTheLoop([plan, service] {
    platform::ServiceManager manager;
    for (const QString& rival : plan.rivals) removeService(manager, rival.toStdString());
    if (!manager.queryConfig(service)) return false;
    removeService(manager, service);
    return true;
  });
  // The plan runs on by itself, as an elevated installer would; the clock it pauses on may go
  // with the client meanwhile.
  const LifeWatch clockLife = clock.life();
  // An old registration of our name needs a moment to go before the name is free again.
  const bool removed = co_await std::move(removal);
  if (removed && clockLife) co_await clock.sleep(settle);
  auto preparation = offTheLoop([plan] {
    std::error_code ec;
    fs::remove_all(plan.dataDir, ec);
    if (platform::ensureDir(plan.dataDir, 0700)) {
      ::chmod(plan.dataDir.c_str(), 0700);
      if (auto key = platform::readWholeFile(plan.installKeyPath))
        platform::writeFileAtomically(plan.keyCopyPath, *key, 0600);
    }
    stopHelperCopies(plan.helperExe);
    return true;
  });
  co_await std::move(preparation);
  // Stopped copies of the helper let go of the pipe and the files before the service starts.
  if (clockLife) co_await clock.sleep(settle);
  auto registration = offTheLoop([plan, service] {
    platform::ServiceManager manager;
    platform::ServiceConfig config{service, service, plan.serviceCommandLine.toStdString(),
                                   platform::service::kAutoStart};
    if (manager.createService(config)) manager.startService(service);
    platform::writeFileAtomically(plan.markerPath, "done", 0644);
    return true;
  });
  co_await std::move(registration);
}

void LocalHelperInstallBackend::executeRemovalPlan(const HelperRemovalPlan& plan) {
  platform::ServiceManager manager;
  removeService(manager, plan.serviceName.toStdString());
  stopHelperCopies(plan.helperExe);
  std::error_code ec;
  fs::remove_all(plan.dataDir, ec);
}

int LocalHelperInstallBackend::plansInFlight() { return gPlansInFlight.load(); }

platform::ElevationResult LocalHelperInstallBackend::runInstallPlan(const HelperInstallPlan& plan) {
  if (auto refused = elevationRefusal(); refused.code != 0) return refused;
  // The plan runs on by itself; the installer watches for its marker. Its first step always
  // waits for its thread, so a plan that has already ended could not start that thread.
  auto running = executeInstallPlan(plan, clock_, settle_);
  if (running.isReady()) return {platform::win32::kGenFailure};
  return {42};
}

platform::ElevationResult LocalHelperInstallBackend::runHelperDirect(const fs::path& helperExe,
                                                                     const QStringList& arguments) {
  std::vector<std::string> args;
  for (const QString& a : arguments) args.push_back(a.toStdString());
  return platform::runElevated(helperExe, args);
}

platform::ElevationResult LocalHelperInstallBackend::runRemovalPlan(const HelperRemovalPlan& plan) {
  if (auto refused = elevationRefusal(); refused.code != 0) return refused;
  ++gPlansInFlight;
  try {
    std::thread([plan] {
      executeRemovalPlan(plan);
      --gPlansInFlight;
    }).detach();
  } catch (const std::exception&) {
    --gPlansInFlight;
    return {platform::win32::kGenFailure};
  }
  return {42};
}

// ---------------------------------------------------------------------------- installer

HelperInstaller::HelperInstaller(HelperClient& client, HelperInstallBackend& backend, Clock& clock)
    : client_(&client), backend_(&backend), clock_(&clock) {}

platform::ElevationResult HelperInstaller::noteElevation(platform::ElevationResult result) {
  lastElevationCancelled_ = result.cancelled();
  return result;
}

QCoro::Task<HelperInstallOutcome> HelperInstaller::installTunHelper() {
  const LifeWatch life = life_.watch();
  const bool running = co_await client_->isHelperRunning();
  if (!life) co_return HelperInstallOutcome::error;
  if (running) co_return HelperInstallOutcome::none;
  const HelperLocations& loc = client_->locations();
  const QString key = newHelperAuthKey();
  const fs::path installKey = loc.installKeyFilePath();
  // The key files are readable by their owner only.
  platform::ensureDir(installKey.parent_path(), 0700);
  if (auto written = platform::writeFileAtomically(installKey, key.toStdString(), 0600); !written) {
    logWarn(QStringLiteral("[windows helper] 写密钥文件失败: ") +
            QString::fromStdString(written.message));
    co_return HelperInstallOutcome::error;
  }
  client_->setPendingInstallKey(key);
  std::optional<bool> result = false;
  std::exception_ptr escaped;
  try {
    auto registering = registerService(installKey);
    result = co_await std::move(registering);
    if (!life) result = false;
    if (result == true) {
      platform::ensureDir(loc.helperAuthFilePath().parent_path(), 0700);
      if (auto written =
              platform::writeFileAtomically(loc.helperAuthFilePath(), key.toStdString(), 0600);
          !written) {
        logWarn(QStringLiteral("[windows helper] 写密钥文件失败: ") +
                QString::fromStdString(written.message));
        result = false;
      }
    }
  } catch (...) {
    escaped = std::current_exception();
  }
  if (life) client_->setPendingInstallKey(std::nullopt);
  if (result != true || escaped) {
    std::error_code ec;
    fs::remove(installKey, ec);
  }
  if (!life) co_return HelperInstallOutcome::error;
  if (escaped) std::rethrow_exception(escaped);
  if (!result) co_return HelperInstallOutcome::cancelled;
  if (!*result) {
    logWarn(QStringLiteral("[windows helper] 授权后 helper 未就绪 ping=") +
            client_->lastHandshakeReason().value_or(QString()));
    co_return HelperInstallOutcome::error;
  }
  co_return HelperInstallOutcome::success;
}

QCoro::Task<std::optional<bool>> HelperInstaller::registerService(fs::path installKeyPath) {
  const LifeWatch life = life_.watch();
  const bool answering = co_await client_->probeHelper();
  if (!life) co_return false;
  if (answering) co_return true;
  const HelperLocations& loc = client_->locations();
  const fs::path helperExe = loc.helperExecutablePath();
  std::error_code ec;
  if (!fs::is_regular_file(helperExe, ec)) {
    logWarn(QStringLiteral("registerService: helper not found: ") + native(helperExe));
    co_return false;
  }
  HelperInstallPlan plan;
  plan.rivals = backend_->findConflictingHelperServices(legacyHelperPort(), loc.serviceName);
  fs::path tempDir = platform::temporaryDir();
  if (!platform::ensureDir(tempDir)) tempDir = fs::temp_directory_path(ec);
  for (const auto& entry : fs::directory_iterator(tempDir, ec)) {
    if (entry.path().filename().string().starts_with(".helper_install_done_")) {
      std::error_code ignored;
      fs::remove(entry.path(), ignored);
    }
  }
  plan.markerPath = tempDir / (".helper_install_done_" + std::to_string(clock_->nowMs()));
  const auto sid = backend_->currentUserSid();
  if (!sid) {
    logWarn(QStringLiteral("registerService: 取不到当前用户 SID"));
    co_return false;
  }
  plan.userSid = *sid;
  plan.serviceName = loc.serviceName;
  plan.dataDir = loc.helperDataDirectory;
  plan.installKeyPath = installKeyPath;
  plan.keyCopyPath = loc.helperKeyCopyPath();
  plan.helperExe = helperExe;
  plan.clientExe = loc.clientExecutable;
  const auto commandLine =
      helperServiceCommandLine(native(plan.keyCopyPath), native(plan.clientExe), plan.userSid,
                               native(helperExe), plan.serviceName);
  const auto directArgs = helperDirectArguments(native(installKeyPath), native(plan.clientExe),
                                                plan.userSid, plan.serviceName);
  if (!commandLine || !directArgs) {
    logWarn(QStringLiteral("registerService: 路径或名称含有不能安全传给 helper 的字符"));
    co_return false;
  }
  plan.serviceCommandLine = *commandLine;
  lastPlan_ = plan;

  const auto elevation = noteElevation(backend_->runInstallPlan(plan));
  logInfo(QStringLiteral("windows runas: install plan ") + plan.serviceName +
          QStringLiteral(" resultCode:") + QString::number(elevation.code));
  if (elevation.ok()) {
    auto markerWait = waitForInstallMarker(plan.markerPath);
    const bool marked = co_await std::move(markerWait);
    if (!life) co_return false;
    if (!marked) logWarn(QStringLiteral("registerService: 提权命令 60 秒内没有跑完"));
    const bool serviceRunning = co_await waitForHelperServiceRunning();
    if (!life) co_return false;
    if (serviceRunning) {
      if (co_await waitForHelperReady(4000)) co_return true;
      if (!life) co_return false;
      logWarn(QStringLiteral("registerService: service running but HTTP not ready"));
    }
    logWarn(QStringLiteral("registerService: service phase failed, trying fallback"));
  } else if (lastElevationCancelled_) {
    logWarn(QStringLiteral("registerService: 用户取消了 UAC"));
    co_return std::nullopt;
  }
  logInfo(QStringLiteral("registerService: launching helper as elevated process"));
  const auto direct = noteElevation(backend_->runHelperDirect(
      helperExe, helperDirectArgumentList(native(installKeyPath), native(plan.clientExe),
                                          plan.userSid, plan.serviceName)));
  logInfo(QStringLiteral("windows runas: ") + native(helperExe) + u' ' + *directArgs +
          QStringLiteral(" resultCode:") + QString::number(direct.code));
  if (direct.ok()) {
    if (co_await waitForHelperReady(6000)) co_return true;
    logWarn(QStringLiteral("registerService: direct elevated process timed out"));
  }
  co_return false;
}

QCoro::Task<bool> HelperInstaller::waitForInstallMarker(fs::path marker) {
  const LifeWatch life = life_.watch();
  for (int i = 0; i < 200 && life; ++i) {
    std::error_code ec;
    if (fs::exists(marker, ec)) {
      fs::remove(marker, ec);
      co_return true;
    }
    co_await clock_->sleep(300ms);
  }
  co_return false;
}

QCoro::Task<bool> HelperInstaller::waitForHelperServiceRunning() {
  const LifeWatch life = life_.watch();
  for (int i = 0; i < 24; ++i) {
    co_await clock_->sleep(500ms);
    if (!life) co_return false;
    CommandOutput out;
    try {
      out = co_await client_->serviceQueries().scQuery(client_->locations().serviceName);
    } catch (...) {
      if (!life) co_return false;
      continue;
    }
    if (!life) co_return false;
    if (out.exitCode != 0) continue;
    const ScQueryInfo info = parseScQueryOutput(out.standardOutput);
    if (info.state == 4) co_return true;
    if (info.state == 1 && info.win32ExitCode != 0 && info.win32ExitCode != 1077) {
      logWarn(QStringLiteral("registerService: service STOPPED win32ExitCode=") +
              QString::number(info.win32ExitCode));
      co_return false;
    }
  }
  co_return false;
}

QCoro::Task<bool> HelperInstaller::waitForHelperReady(int milliseconds) {
  const LifeWatch life = life_.watch();
  for (int i = 0; i < milliseconds / 500; ++i) {
    co_await clock_->sleep(500ms);
    if (!life) co_return false;
    if (co_await client_->probeHelper()) co_return true;
    if (!life) co_return false;
  }
  co_return false;
}

QCoro::Task<bool> HelperInstaller::runHelperUninstall() {
  try {
    const HelperLocations& loc = client_->locations();
    HelperRemovalPlan plan{loc.serviceName, loc.helperExecutablePath(), loc.helperDataDirectory};
    const auto elevation = noteElevation(backend_->runRemovalPlan(plan));
    logInfo(QStringLiteral("windows runas: removal plan ") + plan.serviceName +
            QStringLiteral(" resultCode:") + QString::number(elevation.code));
    if (!elevation.ok()) co_return false;
    const fs::path authFile = loc.helperAuthFilePath();
    const LifeWatch life = life_.watch();
    for (int i = 0; i < 25; ++i) {
      const bool answering = co_await client_->probeHelper();
      if (!life) co_return false;
      if (!answering) {
        std::error_code ec;
        fs::remove(authFile, ec);
        co_return true;
      }
      co_await clock_->sleep(400ms);
      if (!life) co_return false;
    }
    logWarn(QStringLiteral("[helper] 卸载命令已执行,但 helper 仍在响应"));
  } catch (const std::exception& e) {
    logWarn(QStringLiteral("[helper] 卸载异常: ") + QString::fromUtf8(e.what()));
  }
  co_return false;
}

QCoro::Task<bool> HelperInstaller::uninstallTunHelper() {
  const LifeWatch life = life_.watch();
  try {
    co_await client_->stopHelperCore();
  } catch (...) {
  }
  if (!life) co_return false;
  co_return co_await runHelperUninstall();
}

}  // namespace vusk
