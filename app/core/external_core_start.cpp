// The core start of ExternalCoreHandler: the old core stopped, the launcher chosen (TUN always
// through the helper service, else the helper when its handshake passes), the configuration
// to write prepared, the launch with its fall-backs (TUN to the system proxy, helper to user),
// and the started core adopted: streams, state watch, mode and selections.

#include <QDir>
#include <QFileInfo>
#include <filesystem>

#include "core/core_ports.h"
#include "core/core_process_support.h"
#include "core/external_core_handler.h"
#include "core/handler_support.h"
#include "core/start_failure.h"
#include "core/start_failure_report.h"
#include "core_config/tun_sniffer.h"
#include "foundation/issue_reports.h"
#include "foundation/logger.h"

namespace vusk {

using namespace handler_support;

namespace {

bool nonEmptyProviders(const Json& config) {
  auto it = config.find("proxy-providers");
  return it != config.end() && it->is_object() && !it->empty();
}
bool nonEmptyProxies(const Json& config) {
  auto it = config.find("proxies");
  return it != config.end() && it->is_array() && !it->empty();
}
// Without nodes there is nothing for a core to do.
bool hasNodes(const Json& config) {
  return config.is_object() && !config.empty() &&
         (nonEmptyProxies(config) || nonEmptyProviders(config));
}

}  // namespace

// `params` is the caller's, which awaits this start: the configuration is not copied for it.
QCoro::Task<QString> ExternalCoreHandler::startCoreWithConfig(const SetupParams& params) {
  auto alive = alive_;
  const Json& config = params.config;
  co_await stopForNewStart(config);
  if (!*alive || !hasNodes(config)) co_return QString();
  takeStartIntent(params);
  const bool homePrivate = prepareCoreHome();
  const bool probePassed = co_await chooseLauncher(config);
  if (!*alive) co_return QString();
  if (!QFileInfo::exists(coreExecutable_)) co_return missingCoreFileError();
  setCoreOutputLogging(true);
  std::optional<Json> prepared = co_await configToWrite(config, homePrivate);
  if (!*alive || !prepared) co_return QString();
  // One copy to write, shared with the instance that writes and keeps it.
  std::shared_ptr<const Json> toWrite = std::make_shared<const Json>(std::move(*prepared));
  prepared.reset();
  Launch run = co_await launchWithFallbacks(toWrite, probePassed);
  toWrite.reset();
  if (!*alive) co_return QString();
  QString result;
  if (exiting_ || !run.ok)
    result = co_await endUnusedStart(std::move(run));
  else
    result = co_await adoptStartedCore(std::move(run), params);
  co_return result;
}

QCoro::Task<void> ExternalCoreHandler::stopForNewStart(const Json& config) {
  const bool apiOnly = hasOnlyApiProxyNodes(config);
  lastStartHadRealNodes_ = !apiOnly && (nonEmptyProxies(config) || nonEmptyProviders(config));
  auto alive = alive_;
  co_await stopCore();
  if (!*alive) co_return;
  selection_.resetGlobalSeed();
  lastStartApiOnly_ = apiOnly;
  publishRunState();
}

void ExternalCoreHandler::takeStartIntent(const SetupParams& params) {
  const Json& config = params.config;
  mode_ = pendingMode_ ? pendingMode_ : modeText(config);
  ipv6Intent_ = params.ipv6Intent;
  loadedIpv6_ = truthy(config, "ipv6");
}

// Stray cores stopped, the home folder restricted to its owner, the controller port chosen;
// true when the folder is private.
bool ExternalCoreHandler::prepareCoreHome() {
  if (hooks_.killStrayCores) {
    try {
      hooks_.killStrayCores();
    } catch (...) {
    }
  }
  runningConfigPath_ = QDir(homeDir_).filePath(QStringLiteral("running_config.yaml"));
  const bool homePrivate = ensureDataDirPrivate(homeDir_);
  if (!homePrivate)
    appLog(
        QString::fromUtf8("[core] 数据目录权限没收紧成 0700:本机其它用户可能连得到内核控制通道"));
  try {
    controllerPort_ = pickFreeLocalPort();
  } catch (...) {
    controllerPort_ = pickControllerPort(9090);
  }
  publishRunState();
  return homePrivate;
}

// TUN always goes through the helper service; without TUN the helper runs the core when its
// handshake passes. True when it passed.
QCoro::Task<bool> ExternalCoreHandler::chooseLauncher(const Json& config) {
  auto alive = alive_;
  const auto tun = config.find("tun");
  tunWanted_ = tun != config.end() && tun->is_object() && truthy(*tun, "enable");
  publishRunState();
  bool probePassed = false;
  if (!tunWanted_ && hooks_.probeHelper) {
    try {
      probePassed = co_await hooks_.probeHelper();
    } catch (...) {
      probePassed = false;
    }
    if (!*alive) co_return false;
  }
  if (!probePassed && hooks_.helperVersionMismatch && hooks_.stopHelperCore &&
      hooks_.helperVersionMismatch()) {
    // An older or newer helper may still run a core of its own on our ports.
    try {
      co_await withTimeLimit<void>(clock_, kStopHelperCoreLimit, hooks_.stopHelperCore());
    } catch (...) {
    }
    if (!*alive) co_return false;
  }
  useHelper_ = tunWanted_ || probePassed;
  tun_.takeConfigBlock(config);
  publishRunState();
  co_return probePassed;
}

QString ExternalCoreHandler::missingCoreFileError() const {
  appLog(QString::fromUtf8("[core] 核文件不存在: ") + coreExecutable_ +
         QString::fromUtf8(" (多为杀毒/Defender 误删隔离)"));
  return coreErrorJson(QString::fromUtf8("内核文件缺失(可能被杀毒隔离),请恢复或重装后加信任"),
                       QStringLiteral("core_file_missing"));
}

// The configuration as the launch writes it: on a free mixed port, the device key in a file
// of its own. None when the handler went meanwhile.
QCoro::Task<std::optional<Json>> ExternalCoreHandler::configToWrite(const Json& config,
                                                                    bool homePrivate) {
  auto alive = alive_;
  Json toWrite = config;
  configuredMixedPort_.reset();
  usedMixedPort_.reset();
  if (config.contains("mixed-port") && config["mixed-port"].is_number_integer()) {
    const int p = config["mixed-port"].get<int>();
    if (p > 0) {
      const int q = co_await pickMixedPort(clock_, p, configAllowsLan(config));
      if (!*alive) co_return std::nullopt;
      takeMixedPort(toWrite, p, q);
    }
  }
  // The device key goes into a file of its own: the running configuration is read by the core
  // and kept on disk, the key should not be.
  co_return moveVeltraDeviceKeyToFile(std::move(toWrite),
                                      std::filesystem::path(homeDir_.toStdString()), homePrivate);
}

void ExternalCoreHandler::takeMixedPort(Json& toWrite, int p, int q) {
  if (q != p) {
    appLog(QString::fromUtf8("[core] 代理端口 ") + QString::number(p) +
           QString::fromUtf8(" 被占用,本次改用 ") + QString::number(q));
    reportIssue(QStringLiteral("mixed_port_fallback"), QStringLiteral("windows"));
    toWrite["mixed-port"] = q;
    configuredMixedPort_ = p;
    usedMixedPort_ = q;
  }
  publishRunState();
  if (hooks_.mixedPortHook) hooks_.mixedPortHook(p, q == p ? std::nullopt : std::optional(q));
}

QCoro::Task<ExternalCoreHandler::Launch> ExternalCoreHandler::launchWithFallbacks(
    const std::shared_ptr<const Json>& toWrite, bool probePassed) {
  // Held by the launchers too: a restart after this start asks it for its (spent) budget.
  auto budget = std::make_shared<StartBudget>(clock_);
  const StartBudgetFn budgetFn = [budget] { return budget->remaining(); };
  Launch run;
  run.instance = factory_(useHelper_, controllerPort_, budgetFn);
  run.tunApplied = tunWanted_ && listenerActive_;
  auto alive = alive_;
  try {
    run.ok = co_await launch(*run.instance, toWrite, run.tunApplied, useHelper_);
    if (!*alive) throw OwnerGoneError();
    co_await fallBackAfterFailedLaunch(run, toWrite, probePassed, budgetFn);
  } catch (...) {
    budget->markDone();
    if (!*alive) throw;
    startingInstance_ = nullptr;
    if (run.instance) retired_.push_back(std::move(run.instance));
    throw;
  }
  budget->markDone();
  if (!*alive) co_return std::move(run);
  startingInstance_ = nullptr;
  publishRunState();
  co_return std::move(run);
}

QCoro::Task<bool> ExternalCoreHandler::launch(CoreInstance& instance,
                                              const std::shared_ptr<const Json>& config,
                                              bool tunApplied, bool useHelper) {
  if (exiting_) co_return false;
  startingInstance_ = &instance;
  ++coreStarts_;
  publishRunState();
  const bool ok =
      co_await instance.prepareCoreInstance(config, runningConfigPath_, tunApplied, useHelper);
  co_return ok;
}

QCoro::Task<void> ExternalCoreHandler::fallBackAfterFailedLaunch(
    Launch& run, const std::shared_ptr<const Json>& toWrite, bool probePassed,
    const StartBudgetFn& budget) {
  const bool late =
      !run.ok && run.instance->launcher() && run.instance->launcher()->lateCoreLeftRunning();
  bool tunFellBack = false;
  auto alive = alive_;
  if (late) {
    // A core the helper started too late still runs: a second one must not join it.
    appLog(QString::fromUtf8("[core] helper 迟到拉起的核没停掉,不退回普通用户起核"));
  } else if (!run.ok && useHelper_ && run.tunApplied) {
    tunFellBack = true;
    co_await fallBackFromTun(run, toWrite, budget);
    if (!*alive) co_return;
  } else if (run.ok) {
    if (hooks_.tunFallbackHook) hooks_.tunFallbackHook(false);
  }
  if (!run.ok && !late && !tunFellBack && (probePassed || (useHelper_ && !run.tunApplied)))
    co_await fallBackToUser(run, toWrite, budget);
}

// TUN could not be opened: this start goes on as the user with the system proxy; the next
// connect restarts the core to try TUN again.
QCoro::Task<void> ExternalCoreHandler::fallBackFromTun(Launch& run,
                                                       const std::shared_ptr<const Json>& toWrite,
                                                       const StartBudgetFn& budget) {
  const QString reason = run.instance->failureReason().value_or(QString());
  appLog(QString::fromUtf8("[core] 带 TUN 起核失败(") + reason +
         QString::fromUtf8("),本次改用普通权限 + 系统代理"));
  reportIssue(QStringLiteral("tun_fallback_to_system_proxy"), classifyStartFailure(reason));
  auto alive = alive_;
  co_await retireFailedInstance(run);
  if (!*alive) co_return;
  useHelper_ = false;
  tunWanted_ = false;
  run.tunApplied = false;
  run.instance = factory_(false, controllerPort_, budget);
  run.ok = co_await launch(*run.instance, toWrite, false, false);
  if (!*alive) co_return;
  if (run.ok) tunDegradedEpoch_ = listenerEpoch_;
  if (hooks_.tunFallbackHook) hooks_.tunFallbackHook(run.ok);
}

QCoro::Task<void> ExternalCoreHandler::fallBackToUser(Launch& run,
                                                      const std::shared_ptr<const Json>& toWrite,
                                                      const StartBudgetFn& budget) {
  appLog(QString::fromUtf8("[core] helper 起 root 核失败(") +
         run.instance->failureReason().value_or(QString()) +
         QString::fromUtf8("),退回普通用户起核"));
  auto alive = alive_;
  co_await retireFailedInstance(run);
  if (!*alive) co_return;
  useHelper_ = false;
  run.instance = factory_(false, controllerPort_, budget);
  run.ok = co_await launch(*run.instance, toWrite, false, false);
}

QCoro::Task<void> ExternalCoreHandler::retireFailedInstance(Launch& run) {
  auto alive = alive_;
  try {
    co_await run.instance->stopCoreInstance();
  } catch (...) {
  }
  if (!*alive) co_return;
  retired_.push_back(std::move(run.instance));
}

// The app quits, or the last launch failed: the new instance is stopped; "" or the failure's
// error JSON.
QCoro::Task<QString> ExternalCoreHandler::endUnusedStart(Launch run) {
  if (exiting_) {
    appLog(QString::fromUtf8("[core] 起核期间 App 正在退出,停掉新核"));
    tunDegradedEpoch_.reset();
    publishRunState();
    co_await retireFailedInstance(run);
    co_return QString();
  }
  auto alive = alive_;
  try {
    co_await run.instance->stopCoreInstance();
  } catch (...) {
  }
  if (!*alive) co_return QString();
  const QString error = reportCoreStartFailure(*run.instance, useHelper_, tunWanted_);
  retired_.push_back(std::move(run.instance));
  co_return error;
}

QCoro::Task<QString> ExternalCoreHandler::adoptStartedCore(Launch run, const SetupParams& params) {
  core_ = std::move(run.instance);
  watchdog_.coreStarted();
  tun_.takeWrittenBlock(core_->writtenTunBlock());
  publishRunState();
  if (run.tunApplied && !listenerActive_) {
    auto alive = alive_;
    const bool kept = co_await keepCoreAfterEarlyDisconnect();
    if (!*alive || !kept) co_return QString();
  }
  attachStartedCore();
  co_await applyStartSelections(params);
  co_return QString();
}

// The user disconnected while a TUN start ran: TUN goes off on the new core, or the core goes.
QCoro::Task<bool> ExternalCoreHandler::keepCoreAfterEarlyDisconnect() {
  appLog(QString::fromUtf8("[core] 起核期间已断开,关掉新核的 TUN"));
  auto alive = alive_;
  const std::optional<QString> failed = co_await switchRunningTunOff();
  if (!*alive) co_return false;
  if (!failed) co_return true;
  appLog(QString::fromUtf8("[core] 关 TUN 失败,停核: ") + *failed);
  co_await stopCore();
  co_return false;
}

void ExternalCoreHandler::attachStartedCore() {
  streams_.restartStreams();
  CoreInstance* started = core_.get();
  stateSubscription_ =
      connect(core_.get(), &CoreInstance::stateChanged, this, [this, started](MihomoState s) {
        if (core_.get() != started) return;
        watchdog_.onCoreStateChange(s);
        publishRunState();
      });
  exhaustedSubscription_ =
      connect(core_.get(), &CoreInstance::selfHealExhausted, this, [this, started] {
        if (core_.get() == started) watchdog_.onSelfHealExhausted();
      });
}

QCoro::Task<void> ExternalCoreHandler::applyStartSelections(const SetupParams& params) {
  auto alive = alive_;
  selection_.setRememberedSelections(params.selectedMap);
  syncSelectionState();
  if (pendingMode_) {
    pendingMode_.reset();
    publishRunState();
    co_await reapplyMode();
    if (!*alive) co_return;
  }
  co_await selection_.applySelections();
  if (!*alive) co_return;
  syncSelectionState();
  co_await selection_.ensureGlobalSeededAfterStart();
  if (!*alive) co_return;
  selection_.startSelectionWatch();
  followUp_.emplace(healthCheckAfterStart());
}

QCoro::Task<int> ExternalCoreHandler::healthCheckProviders() {
  if (!isCoreRunning()) co_return 0;
  auto alive = alive_;
  try {
    ControllerClient* client = core_->controllerClient();
    const ControllerReply reply =
        co_await client->send({QStringLiteral("GET"), QStringLiteral("/providers/proxies")});
    if (!*alive || !core_ || core_->controllerClient() != client) co_return 0;
    const QJsonValue providers = reply.object().value(QStringLiteral("providers"));
    if (!providers.isObject()) co_return 0;
    int count = 0;
    for (const QString& name : providers.toObject().keys()) {
      const bool ok = co_await client->healthCheckProvider(name);
      if (!*alive || !core_ || core_->controllerClient() != client) co_return count;
      if (ok) ++count;
    }
    co_return count;
  } catch (...) {
    co_return 0;
  }
}

QCoro::Task<void> ExternalCoreHandler::reprobeProvidersAfterWake() {
  auto alive = alive_;
  const int n = co_await healthCheckProviders();
  if (*alive && n > 0)
    appLog(QString::fromUtf8("[health-check] 睡醒重探 ") + QString::number(n) +
           QString::fromUtf8(" 个 provider"));
}

CorrelatedTask<void> ExternalCoreHandler::healthCheckAfterStart() {
  auto alive = alive_;
  const int n = co_await healthCheckProviders();
  if (*alive && n > 0)
    appLog(QString::fromUtf8("[health-check] 连接后主动测了 ") + QString::number(n) +
           QString::fromUtf8(" 个 provider"));
}

}  // namespace vusk
