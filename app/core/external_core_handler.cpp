#include "core/external_core_handler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>

#include "core/core_ports.h"
#include "core/core_process_support.h"
#include "core/start_failure.h"
#include "core/supervision.h"
#include "core/user_core_launcher.h"
#include "foundation/issue_reports.h"
#include "foundation/logger.h"
#include "net/controller_error.h"

namespace vusk {

namespace {

const QString kNotStarted = QString::fromUtf8("ExternalCoreHandler: 内核未启动(先 setupConfig)");

class CoreNotStartedError : public std::logic_error {
 public:
  CoreNotStartedError() : std::logic_error(kNotStarted.toStdString()) {}
};

QString errorText(std::exception_ptr e) {
  try {
    if (e) std::rethrow_exception(e);
  } catch (const ControllerError& c) {
    return c.message();
  } catch (const std::exception& x) {
    return QString::fromUtf8(x.what());
  } catch (...) {
  }
  return QStringLiteral("unknown error");
}

QJsonObject toQJson(const Json& j) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(j.dump())).object();
}
Json fromQJson(const QJsonObject& o) {
  return Json::parse(QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString());
}

bool nonEmptyProviders(const Json& config) {
  auto it = config.find("proxy-providers");
  return it != config.end() && it->is_object() && !it->empty();
}
bool nonEmptyProxies(const Json& config) {
  auto it = config.find("proxies");
  return it != config.end() && it->is_array() && !it->empty();
}

std::optional<Json> readJsonFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  Json j = Json::parse(f.readAll().toStdString(), nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

// Built outside coroutine bodies: GCC 12 mishandles brace-initialiser lists inside them.
QJsonObject oneKey(const QString& key, const QJsonValue& value) {
  QJsonObject o;
  o.insert(key, value);
  return o;
}
Json oneKeyJson(const std::string& key, const Json& value) {
  Json o = Json::object();
  o[key] = value;
  return o;
}

bool truthy(const Json& config, const char* key) {
  auto it = config.find(key);
  return it != config.end() && it->is_boolean() && it->get<bool>();
}

// The keys of a hot patch that are also written into the running configuration.
const char* const kPersistedPatchKeys[] = {
    "mode",          "mixed-port",         "port",      "socks-port",        "redir-port",
    "tproxy-port",   "allow-lan",          "log-level", "find-process-mode", "tcp-concurrent",
    "unified-delay", "keep-alive-interval"};

}  // namespace

bool Ipv6RebuildGate::admit(bool value, Millis now) {
  if (last_ && last_->first == value && now - last_->second < kWindow) return false;
  last_ = {value, now};
  return true;
}

ExternalCoreHandler::ExternalCoreHandler(Clock& clock, SelfHealPause& pause,
                                         DataPathTransition& dataPath, QString homeDir,
                                         QString coreExecutable, InstanceFactory factory,
                                         Hooks hooks)
    : clock_(clock),
      pause_(pause),
      dataPath_(dataPath),
      homeDir_(std::move(homeDir)),
      coreExecutable_(std::move(coreExecutable)),
      factory_(std::move(factory)),
      hooks_(std::move(hooks)),
      selection_(clock, [this] { return runningClient(); }),
      tunSelfHeal_(clock, TunSelfHealHooks{
                              [this] { return tunWanted_ && listenerActive_ && isCoreRunning(); },
                              [this] { keepFollowUp(runFullReapply()); },
                              [](const QString& type, const QString& message) {
                                reportIssue(type, message);
                              },
                              [this] { keepFollowUp(runQuietDisconnect()); }}),
      streams_(
          clock,
          CoreStreamHooks{
              [this]() -> ControllerClient* { return core_ ? core_->controllerClient() : nullptr; },
              [this](const CoreTrafficSample& t) {
                const auto whole = [](std::optional<double> v) {
                  return v ? std::optional<std::int64_t>(static_cast<std::int64_t>(*v))
                           : std::nullopt;
                };
                noteTrafficSample(static_cast<std::int64_t>(t.up),
                                  static_cast<std::int64_t>(t.down), whole(t.upTotal),
                                  whole(t.downTotal));
              },
              {},
              [this](const CoreLogEvent& e) {
                if (sinks_.onCoreLogEvent) sinks_.onCoreLogEvent(e);
              },
              [this](const QJsonObject& event) {
                if (hooks_.postControllerEvent) hooks_.postControllerEvent(event);
              },
              [this] { return hooks_.appLogLevelIsDebug && hooks_.appLogLevelIsDebug(); }},
          &tunSelfHeal_) {
  SelectionSync::SeedHooks seed;
  seed.healthCheckProviders = [this]() -> QCoro::Task<void> { co_await healthCheckProviders(); };
  seed.scheduleUpdateGroups = [this] {
    if (sinks_.scheduleUpdateGroups) sinks_.scheduleUpdateGroups();
  };
  seed.restartTrafficStream = [this] { streams_.restartStreams(); };
  seed.reapplyMode = [this] { return reapplyMode(); };
  selection_.setSeedHooks(std::move(seed));
  if (!factory_) {
    factory_ = [this](bool, int port, std::function<std::optional<Millis>()> budget) {
      return newUserCoreInstance(clock_, pause_, coreExecutable_, homeDir_, std::move(budget),
                                 port);
    };
  }
}

ExternalCoreHandler::~ExternalCoreHandler() {
  *alive_ = false;
  if (deadCoreTimer_) clock_.cancel(*deadCoreTimer_);
  QObject::disconnect(stateSubscription_);
  selection_.stopSelectionWatch();
  streams_.cancelAll();
}

ControllerClient* ExternalCoreHandler::runningClient() const {
  return isCoreRunning() ? core_->controllerClient() : nullptr;
}

void ExternalCoreHandler::syncSelectionState() {
  selection_.setMode(mode_);
  selection_.setListenerActive(listenerActive_);
  selection_.setUseHelper(useHelper_);
}

void ExternalCoreHandler::keepFollowUp(CorrelatedTask<void> task) {
  std::erase_if(followUps_, [](const CorrelatedTask<void>& t) { return t.isReady(); });
  followUps_.push_back(std::move(task));
}

CorrelatedTask<void> ExternalCoreHandler::runFullReapply() {
  try {
    co_await reloadFullConfig();
  } catch (...) {
  }
}

CorrelatedTask<void> ExternalCoreHandler::runQuietDisconnect() {
  try {
    if (hooks_.disconnectQuietly) co_await hooks_.disconnectQuietly();
  } catch (...) {
  }
}

// ---------------------------------------------------------------- setup

QCoro::Task<QString> ExternalCoreHandler::setupConfig(SetupParams params) {
  // Named first: GCC 12 destroys a lambda converted in a co_await twice.
  LatestWinsRunner<SetupParams, QString>::Job job = [this](SetupParams p) {
    return runSetupConfig(std::move(p));
  };
  auto alive = alive_;
  if (setupsInFlight_++ == 0) setupsDone_.emplace();
  struct Done {
    ExternalCoreHandler* self;
    std::shared_ptr<bool> alive;
    ~Done() {
      if (!*alive || --self->setupsInFlight_ > 0 || !self->setupsDone_) return;
      self->setupsDone_->set(true);
      self->setupsDone_.reset();
    }
  } done{this, alive};
  QString result = co_await setupRunner_.run(std::move(params), std::move(job));
  co_return result;
}

std::optional<QCoro::Task<void>> ExternalCoreHandler::setupInFlight() const {
  if (!setupsDone_) return std::nullopt;
  return [](AsyncSlot<bool> slot) -> QCoro::Task<void> { co_await slot; }(*setupsDone_);
}

void ExternalCoreHandler::shutdownCoreForExit() {
  exiting_ = true;
  if (!startingInstance_) return;
  keepFollowUp([](CoreInstance* instance) -> CorrelatedTask<void> {
    try {
      co_await instance->stopCoreInstance();
    } catch (...) {
    }
  }(startingInstance_));
}

QCoro::Task<QString> ExternalCoreHandler::runSetupConfig(SetupParams params) {
  if (exiting_) co_return QString();
  auto dns = params.config.find("dns");
  if (dns != params.config.end() && dns->is_object())
    dnsBlock_ = *dns;
  else
    dnsBlock_.reset();
  const QString fingerprint = configFingerprint(params);
  if (isCoreRunning() && appliedFingerprint_ == fingerprint) {
    QString unchanged = co_await reapplySelectionsOnly(std::move(params));
    co_return unchanged;
  }
  dataPath_.enter();
  QString result;
  std::exception_ptr failed;
  try {
    result = co_await startCoreWithConfig(params);
  } catch (...) {
    failed = std::current_exception();
  }
  dataPath_.leave();
  if (failed) std::rethrow_exception(failed);
  if (result.isEmpty() && isCoreRunning()) {
    appliedFingerprint_ = fingerprint;
    appliedParams_ = params;
  } else {
    appliedFingerprint_.reset();
    appliedParams_.reset();
  }
  co_return result;
}

void ExternalCoreHandler::forgetAppliedConfig() {
  appliedFingerprint_.reset();
  appliedParams_.reset();
}

QCoro::Task<QString> ExternalCoreHandler::reapplySelectionsOnly(SetupParams params) {
  mode_.reset();
  if (params.config.is_object() && params.config.contains("mode") &&
      params.config["mode"].is_string())
    mode_ = QString::fromStdString(params.config["mode"].get<std::string>());
  ipv6Intent_ = params.ipv6Intent;
  syncSelectionState();
  QString result = co_await selection_.reapplySelectionsOnly(params);
  co_return result;
}

QCoro::Task<bool> ExternalCoreHandler::launch(CoreInstance& instance, const Json& config,
                                              bool tunApplied, bool useHelper) {
  if (exiting_) co_return false;
  startingInstance_ = &instance;
  ++coreStarts_;
  const bool ok =
      co_await instance.prepareCoreInstance(config, runningConfigPath_, tunApplied, useHelper);
  co_return ok;
}

QCoro::Task<QString> ExternalCoreHandler::startCoreWithConfig(SetupParams params) {
  const Json& config = params.config;
  const bool apiOnly = hasOnlyApiProxyNodes(config);
  lastStartHadRealNodes_ = !apiOnly && (nonEmptyProxies(config) || nonEmptyProviders(config));
  co_await stopCore();
  selection_.resetGlobalSeed();
  lastStartApiOnly_ = apiOnly;
  if (!config.is_object() || config.empty() ||
      (!nonEmptyProxies(config) && !nonEmptyProviders(config)))
    co_return QString();

  if (pendingMode_) {
    mode_ = pendingMode_;
  } else if (config.contains("mode") && config["mode"].is_string()) {
    mode_ = QString::fromStdString(config["mode"].get<std::string>());
  } else {
    mode_.reset();
  }
  ipv6Intent_ = params.ipv6Intent;
  loadedIpv6_ = truthy(config, "ipv6");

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
  const auto tun = config.find("tun");
  tunWanted_ = tun != config.end() && tun->is_object() && truthy(*tun, "enable");
  bool probePassed = false;
  if (!tunWanted_ && hooks_.probeHelper) {
    try {
      probePassed = co_await hooks_.probeHelper();
    } catch (...) {
      probePassed = false;
    }
  }
  if (!probePassed && hooks_.helperVersionMismatch && hooks_.stopHelperCore &&
      hooks_.helperVersionMismatch()) {
    // An older or newer helper may still run a core of its own on our ports.
    try {
      co_await withTimeLimit<void>(clock_, kStopHelperCoreLimit, hooks_.stopHelperCore());
    } catch (...) {
    }
    if (!*alive_) co_return QString();
  }
  useHelper_ = tunWanted_ || probePassed;
  tunBlock_ = (tun != config.end() && tun->is_object()) ? toQJson(*tun) : QJsonObject();

  if (!QFileInfo::exists(coreExecutable_)) {
    appLog(QString::fromUtf8("[core] 核文件不存在: ") + coreExecutable_ +
           QString::fromUtf8(" (多为杀毒/Defender 误删隔离)"));
    co_return coreErrorJson(QString::fromUtf8("内核文件缺失(可能被杀毒隔离),请恢复或重装后加信任"),
                            QStringLiteral("core_file_missing"));
  }
  setCoreOutputLogging(true);

  Json toWrite = config;
  configuredMixedPort_.reset();
  usedMixedPort_.reset();
  if (config.contains("mixed-port") && config["mixed-port"].is_number_integer()) {
    const int p = config["mixed-port"].get<int>();
    if (p > 0) {
      const int q = co_await pickMixedPort(clock_, p, truthy(config, "allow-lan"));
      if (!*alive_) co_return QString();
      if (q != p) {
        appLog(QString::fromUtf8("[core] 代理端口 ") + QString::number(p) +
               QString::fromUtf8(" 被占用,本次改用 ") + QString::number(q));
        reportIssue(QStringLiteral("mixed_port_fallback"), QStringLiteral("windows"));
        toWrite["mixed-port"] = q;
        configuredMixedPort_ = p;
        usedMixedPort_ = q;
      }
      if (hooks_.mixedPortHook) hooks_.mixedPortHook(p, q == p ? std::nullopt : std::optional(q));
    }
  }

  // The device key goes into a file of its own: the running configuration is read by the core
  // and kept on disk, the key should not be.
  toWrite = moveVeltraDeviceKeyToFile(toWrite, std::filesystem::path(homeDir_.toStdString()),
                                      homePrivate);

  // Held by the launchers too: a restart after this start asks it for its (spent) budget.
  auto budget = std::make_shared<StartBudget>(clock_);
  auto budgetFn = [budget] { return budget->remaining(); };
  std::unique_ptr<CoreInstance> instance = factory_(useHelper_, controllerPort_, budgetFn);
  bool tunApplied = tunWanted_ && listenerActive_;
  bool tunFellBack = false;
  bool ok = false;
  try {
    ok = co_await launch(*instance, toWrite, tunApplied, useHelper_);
    const bool late = !ok && instance->launcher() && instance->launcher()->lateCoreLeftRunning();
    if (late) appLog(QString::fromUtf8("[core] helper 迟到拉起的核没停掉,不退回普通用户起核"));
    if (late) {
      // A core the helper started too late still runs: a second one must not join it.
    } else if (!ok && useHelper_ && tunApplied) {
      const QString reason = instance->failureReason().value_or(QString());
      appLog(QString::fromUtf8("[core] 带 TUN 起核失败(") + reason +
             QString::fromUtf8("),本次改用普通权限 + 系统代理"));
      reportIssue(QStringLiteral("tun_fallback_to_system_proxy"), classifyStartFailure(reason));
      try {
        co_await instance->stopCoreInstance();
      } catch (...) {
      }
      retired_.push_back(std::move(instance));
      useHelper_ = false;
      tunWanted_ = false;
      tunFellBack = true;
      tunApplied = false;
      instance = factory_(false, controllerPort_, budgetFn);
      ok = co_await launch(*instance, toWrite, false, false);
      if (ok) tunDegradedEpoch_ = listenerEpoch_;
      if (hooks_.tunFallbackHook) hooks_.tunFallbackHook(ok);
    } else if (ok) {
      if (hooks_.tunFallbackHook) hooks_.tunFallbackHook(false);
    }
    if (!ok && !late && !tunFellBack && (probePassed || (useHelper_ && !tunApplied))) {
      appLog(QString::fromUtf8("[core] helper 起 root 核失败(") +
             instance->failureReason().value_or(QString()) +
             QString::fromUtf8("),退回普通用户起核"));
      try {
        co_await instance->stopCoreInstance();
      } catch (...) {
      }
      retired_.push_back(std::move(instance));
      useHelper_ = false;
      instance = factory_(false, controllerPort_, budgetFn);
      ok = co_await launch(*instance, toWrite, false, false);
    }
  } catch (...) {
    budget->markDone();
    startingInstance_ = nullptr;
    if (instance) retired_.push_back(std::move(instance));
    throw;
  }
  budget->markDone();
  startingInstance_ = nullptr;

  if (exiting_) {
    appLog(QString::fromUtf8("[core] 起核期间 App 正在退出,停掉新核"));
    tunDegradedEpoch_.reset();
    try {
      co_await instance->stopCoreInstance();
    } catch (...) {
    }
    retired_.push_back(std::move(instance));
    co_return QString();
  }
  if (!ok) {
    try {
      co_await instance->stopCoreInstance();
    } catch (...) {
    }
    const QString error = reportStartFailure(*instance);
    retired_.push_back(std::move(instance));
    co_return error;
  }

  core_ = std::move(instance);
  lastState_ = MihomoState::running;
  if (auto written = readJsonFile(runningConfigPath_)) {
    if (written->is_object() && written->contains("tun") && (*written)["tun"].is_object())
      tunBlock_ = toQJson((*written)["tun"]);
  } else {
    appLog(QString::fromUtf8("[core] 读回 tun 块失败(沿用订阅 tun 块): ") + runningConfigPath_);
  }
  if (tunApplied && !listenerActive_) {
    appLog(QString::fromUtf8("[core] 起核期间已断开,关掉新核的 TUN"));
    const std::optional<QString> failed = co_await switchRunningTunOff();
    if (failed) {
      appLog(QString::fromUtf8("[core] 关 TUN 失败,停核: ") + *failed);
      co_await stopCore();
      co_return QString();
    }
  }
  streams_.restartStreams();
  CoreInstance* started = core_.get();
  stateSubscription_ =
      connect(core_.get(), &CoreInstance::stateChanged, this, [this, started](MihomoState s) {
        if (core_.get() == started) onCoreStateChange(s);
      });
  selection_.setRememberedSelections(params.selectedMap);
  syncSelectionState();
  if (pendingMode_) {
    pendingMode_.reset();
    co_await reapplyMode();
    if (!*alive_) co_return QString();
  }
  co_await selection_.applySelections();
  if (!*alive_) co_return QString();
  syncSelectionState();
  co_await selection_.ensureGlobalSeededAfterStart();
  if (!*alive_) co_return QString();
  selection_.startSelectionWatch();
  followUp_.emplace(healthCheckAfterStart());
  co_return QString();
}

CorrelatedTask<void> ExternalCoreHandler::healthCheckAfterStart() {
  auto alive = alive_;
  const int n = co_await healthCheckProviders();
  if (*alive && n > 0)
    appLog(QString::fromUtf8("[health-check] 连接后主动测了 ") + QString::number(n) +
           QString::fromUtf8(" 个 provider"));
}

CorrelatedTask<void> ExternalCoreHandler::runTunOffAfterSelfHeal() {
  co_await tunOffAfterSelfHeal();
}

CorrelatedTask<void> ExternalCoreHandler::runAfterSelfHealRestart() {
  auto alive = alive_;
  CoreInstance* instance = core_.get();
  const auto same = [&] { return *alive && core_.get() == instance && isCoreRunning(); };
  streams_.restartStreams();
  selection_.resetGlobalSeed();
  co_await tunOffAfterSelfHeal();
  if (!same()) co_return;
  pendingMode_.reset();
  co_await reapplyMode();
  if (!same()) co_return;
  co_await reapplyIpv6();
  if (!same()) co_return;
  syncSelectionState();
  co_await selection_.applySelections();
  if (!same()) co_return;
  co_await selection_.ensureGlobalSeededAfterStart();
}

CorrelatedTask<void> ExternalCoreHandler::runDeadCoreWatchdog(CoreInstance* instance) {
  co_await deadCoreWatchdog(instance);
}

QString ExternalCoreHandler::reportStartFailure(CoreInstance& instance) {
  const std::optional<QString> reason = instance.failureReason();
  const bool hasReason = reason && !reason->isEmpty();
  if (hasReason)
    appLog(QString::fromUtf8("[core] 内核启动失败,真实原因:\n") + *reason);
  else
    appLog(QString::fromUtf8("[core] 内核启动失败(launcher 未提供具体原因)"));
  const QString code = classifyStartFailure(reason);
  QString osError = QStringLiteral("none");
  if (hasReason) {
    const auto m = QRegularExpression(QStringLiteral("\\[os_error=(-?\\d+)\\]")).match(*reason);
    if (m.hasMatch()) osError = m.captured(1);
  }
  IssueTags tags;
  const QMap<QString, QString> exitInfo = instance.exitInformation();
  for (auto it = exitInfo.cbegin(); it != exitInfo.cend(); ++it)
    tags.append({it.key(), it.value()});
  tags.append({QStringLiteral("core_err_class"), code});
  tags.append({QStringLiteral("core_launcher"),
               useHelper_ ? QStringLiteral("helper") : QStringLiteral("user")});
  tags.append({QStringLiteral("core_transport"),
               instance.pipeName() ? QStringLiteral("tcp+pipe") : QStringLiteral("tcp")});
  tags.append(
      {QStringLiteral("core_tun"), tunWanted_ ? QStringLiteral("true") : QStringLiteral("false")});
  tags.append({QStringLiteral("core_launch_os_error"), osError});
  tags.append({QStringLiteral("win_sac_state"), QStringLiteral("unknown")});
  QString message = code;
  if (code.startsWith(QStringLiteral("core_exec_bad_format")))
    message += u'|' + QSysInfo::prettyProductName();
  reportIssue(QStringLiteral("core_start_failed"), message, tags);
  const QString text = hasReason ? startFailurePrefix(code, QLocale::system().name()) +
                                       QString::fromUtf8("内核启动失败:") +
                                       extractCoreFatalReason(*reason)
                                 : QString::fromUtf8("内核启动失败");
  return coreErrorJson(text, code);
}

void ExternalCoreHandler::detachCore() {
  QObject::disconnect(stateSubscription_);
  selection_.stopSelectionWatch();
  streams_.cancelAll();
  if (deadCoreTimer_) clock_.cancel(*deadCoreTimer_);
  deadCoreTimer_.reset();
  lastTrafficSample_.reset();
}

QCoro::Task<void> ExternalCoreHandler::stopCore() {
  ++cancellationCounter_;
  fullReapplyDone_ = false;
  tunDegradedEpoch_.reset();
  appliedFingerprint_.reset();
  appliedParams_.reset();
  detachCore();
  if (!core_) co_return;
  std::unique_ptr<CoreInstance> instance = std::move(core_);
  CoreInstance* raw = instance.get();
  // Kept until the handler goes: requests in flight may still hold its controller client.
  retired_.push_back(std::move(instance));
  try {
    co_await raw->stopCoreInstance();
  } catch (...) {
  }
}

bool ExternalCoreHandler::isCoreRunning() const {
  return core_ && core_->state() == MihomoState::running;
}

ControllerClient& ExternalCoreHandler::controllerHttp() const {
  if (!core_ || !core_->controllerClient()) throw CoreNotStartedError();
  return *core_->controllerClient();
}

std::optional<int> ExternalCoreHandler::mixedPortInUse() const {
  if (usedMixedPort_) return usedMixedPort_;
  if (!core_) return std::nullopt;
  const Json& c = core_->config();
  if (c.contains("mixed-port") && c["mixed-port"].is_number_integer())
    return c["mixed-port"].get<int>();
  return std::nullopt;
}

// ---------------------------------------------------------------- reload, mode, IPv6

QCoro::Task<bool> ExternalCoreHandler::reloadFullConfig() {
  lastReloadTimedOut_ = false;
  if (runningConfigPath_.isEmpty() || !isCoreRunning()) co_return false;
  ControllerClient* client = core_->controllerClient();
  std::optional<bool> v;
  QString text;
  bool ok = false;
  bool timedOut = false;
  QString failure;
  try {
    QFile f(runningConfigPath_);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read running configuration");
    text = QString::fromUtf8(f.readAll());
    const Json j = Json::parse(text.toStdString(), nullptr, false);
    if (!j.is_discarded() && j.is_object()) v = truthy(j, "ipv6");
    ok = co_await client->reloadConfigs(text, &timedOut);
    if (!ok) failure = QStringLiteral("PUT /configs failed");
  } catch (const ControllerError& e) {
    timedOut = e.kind() == ControllerError::Kind::receiveTimeout;
    failure = e.body().isEmpty() ? e.message() : QString::fromUtf8(e.body());
  } catch (const OverallTimeoutError&) {
    timedOut = true;
    failure = QStringLiteral("timed out");
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (!*alive_) co_return false;
  if (!ok) {
    lastReloadTimedOut_ = timedOut;
    appLog(QString::fromUtf8("[reloadFullConfig] 全量重应用失败") +
           (timedOut ? QString::fromUtf8("(等回复超时,内核可能还在应用或已卡住)") : QString()) +
           QStringLiteral(": ") + failure);
    co_return false;
  }
  if (v) loadedIpv6_ = v;
  co_await reapplyMode();
  co_await reapplyIpv6();
  co_await selection_.applySelections();
  if (!*alive_) co_return false;
  selection_.resetGlobalSeed();
  syncSelectionState();
  co_await selection_.ensureGlobalSeededAfterStart();
  co_return true;
}

QCoro::Task<void> ExternalCoreHandler::reapplyMode() {
  if (!mode_ || mode_->isEmpty() || !isCoreRunning()) co_return;
  const QString mode = *mode_;
  try {
    co_await core_->controllerClient()->patchConfigs(oneKey(QStringLiteral("mode"), mode));
  } catch (const ControllerError& e) {
    QString line = QString::fromUtf8("[reapplyMode] 重放模式(") + mode +
                   QString::fromUtf8(")失败(忽略,下轮再试): ");
    if (e.kind() == ControllerError::Kind::badResponse) {
      line += QStringLiteral("HTTP ") + QString::number(e.status());
      line += QStringLiteral(" ");
      if (e.status() == 405)
        line += QString::fromUtf8("← 405=内核可能以 embedMode 启动,PATCH /configs 未注册");
      line += QStringLiteral(" ");
    }
    appLog(line + e.message());
  } catch (const std::exception& e) {
    appLog(QString::fromUtf8("[reapplyMode] 重放模式(") + mode +
           QString::fromUtf8(")失败(忽略,下轮再试): ") + QString::fromUtf8(e.what()));
  }
}

QCoro::Task<void> ExternalCoreHandler::reapplyIpv6() {
  if (!ipv6Intent_ || !isCoreRunning()) co_return;
  const bool v = *ipv6Intent_ && (hooks_.machineHasIpv6 ? hooks_.machineHasIpv6() : false);
  try {
    decideIpv6Rebuild(v, QString::fromUtf8("重判"));
    co_await core_->controllerClient()->patchConfigs(oneKey(QStringLiteral("ipv6"), v));
    co_await patchCoreConfig(oneKeyJson("ipv6", v));
  } catch (...) {
    appLog(QString::fromUtf8("[reapplyIpv6] 重放 ipv6 失败(忽略,下轮再试): ") +
           errorText(std::current_exception()));
  }
}

void ExternalCoreHandler::decideIpv6Rebuild(bool value, const QString& reason) {
  if (!isCoreRunning() || !loadedIpv6_ || *loadedIpv6_ == value) return;
  const QString v = value ? QStringLiteral("true") : QStringLiteral("false");
  const QString loaded = *loadedIpv6_ ? QStringLiteral("true") : QStringLiteral("false");
  if (!ipv6RebuildMemo_.admit(value, clock_.monotonic())) {
    appLog(QString::fromUtf8("[ipv6] 生效值 ") + v + QString::fromUtf8(" 与加载时 ") + loaded +
           QString::fromUtf8(" 不一致,但刚为同一值重建过,这次不再重建(") + reason + u')');
    return;
  }
  appliedFingerprint_.reset();
  appLog(QString::fromUtf8("[ipv6] 内核加载时 ipv6=") + loaded + QString::fromUtf8(",现在应为 ") +
         v + u'(' + reason +
         QString::fromUtf8(")→ 重新生成配置并重载(热改只改得到 resolver,DNS 层要重载)"));
  try {
    if (hooks_.applyProfileSilently) hooks_.applyProfileSilently();
  } catch (...) {
  }
}

// ---------------------------------------------------------------- patches

QCoro::Task<void> ExternalCoreHandler::patchCoreConfig(Json patch) {
  try {
    std::function<QCoro::Task<void>()> job = [this, patch]() { return applyConfigPatch(patch); };
    co_await patchChain_.run<void>(std::move(job));
  } catch (...) {
  }
}

QCoro::Task<void> ExternalCoreHandler::applyConfigPatch(Json patch) {
  if (!patch.is_object() || patch.empty()) co_return;
  QStringList keys;
  for (auto it = patch.begin(); it != patch.end(); ++it) keys << QString::fromStdString(it.key());
  try {
    if (core_) core_->mergeIntoInstanceConfig(patch);
    if (!runningConfigPath_.isEmpty() && QFileInfo::exists(runningConfigPath_)) {
      auto file = readJsonFile(runningConfigPath_);
      if (!file) throw std::runtime_error("running configuration is not JSON");
      if (file->is_object()) {
        for (auto it = patch.begin(); it != patch.end(); ++it) (*file)[it.key()] = it.value();
        if (truthy(patch, "ipv6") && file->contains("dns") && (*file)["dns"].is_object())
          (*file)["dns"]["ipv6"] = true;
        writeRunningConfig(runningConfigPath_, *file);
      }
    }
  } catch (...) {
    appLog(QString::fromUtf8("[core] 持久化 ") + keys.join(u',') +
           QString::fromUtf8(" 到盘失败(忽略): ") + errorText(std::current_exception()));
  }
  co_return;
}

QCoro::Task<std::optional<QString>> ExternalCoreHandler::switchRunningTunOff() {
  std::optional<QString> failed;
  try {
    co_await core_->controllerClient()->patchConfigs(
        oneKey(QStringLiteral("tun"), tunBlockWithEnable(false)));
    co_await persistTunEnabled(false);
  } catch (...) {
    failed = errorText(std::current_exception());
  }
  co_return failed;
}

QCoro::Task<void> ExternalCoreHandler::persistTunEnabled(bool enable) {
  try {
    std::function<QCoro::Task<void>()> job = [this, enable]() { return persistTunFlag(enable); };
    co_await patchChain_.run<void>(std::move(job));
  } catch (...) {
  }
}

QJsonObject ExternalCoreHandler::tunBlockWithEnable(bool enable) const {
  QJsonObject t = tunBlock_;
  t.insert(QStringLiteral("enable"), enable);
  return t;
}

QCoro::Task<void> ExternalCoreHandler::persistTunFlag(bool enable) {
  if (core_) core_->setTunEnabled(enable);
  try {
    if (!runningConfigPath_.isEmpty() && QFileInfo::exists(runningConfigPath_)) {
      auto file = readJsonFile(runningConfigPath_);
      if (!file) throw std::runtime_error("running configuration is not JSON");
      if (file->is_object()) {
        QJsonObject merged = ((*file).contains("tun") && (*file)["tun"].is_object())
                                 ? toQJson((*file)["tun"])
                                 : QJsonObject();
        for (auto it = tunBlock_.begin(); it != tunBlock_.end(); ++it)
          merged.insert(it.key(), it.value());
        merged.insert(QStringLiteral("enable"), enable);
        const Json tun = fromQJson(merged);
        (*file)["tun"] = tun;
        if (core_) core_->mergeIntoInstanceConfig(oneKeyJson("tun", tun));
        writeRunningConfig(runningConfigPath_, *file);
      }
    }
  } catch (...) {
    appLog(QString::fromUtf8("[TUN] 持久化 tun.enable=") +
           (enable ? QStringLiteral("true") : QStringLiteral("false")) +
           QString::fromUtf8(" 到盘失败(忽略): ") + errorText(std::current_exception()));
  }
  co_return;
}

void ExternalCoreHandler::patchRunningConfig(std::optional<QString> mode,
                                             std::optional<bool> tunEnable,
                                             std::optional<bool> ipv6Intent) {
  if (!appliedParams_ || !appliedFingerprint_) return;
  SetupParams next = *appliedParams_;
  if (mode) next.config["mode"] = mode->toStdString();
  if (tunEnable) {
    Json tun = (next.config.contains("tun") && next.config["tun"].is_object()) ? next.config["tun"]
                                                                               : Json::object();
    tun["enable"] = *tunEnable;
    next.config["tun"] = tun;
  }
  if (ipv6Intent) next.ipv6Intent = *ipv6Intent;
  appliedFingerprint_ = configFingerprint(next);
  appliedParams_ = std::move(next);
}

QCoro::Task<QString> ExternalCoreHandler::updateConfig(Json m) {
  if (!m.is_object()) co_return QString();
  if (m.contains("mode") && m["mode"].is_string() && !m["mode"].get<std::string>().empty()) {
    mode_ = QString::fromStdString(m["mode"].get<std::string>());
    pendingMode_ = isCoreRunning() ? std::nullopt : mode_;
    syncSelectionState();
  }
  if (m.contains("ipv6") && m["ipv6"].is_boolean()) ipv6Intent_ = m["ipv6"].get<bool>();
  if (!isCoreRunning()) co_return QString();
  Json p = m;
  p.erase("external-controller");
  p.erase("unified-delay");
  bool tunMap = false;
  if (p.contains("tun")) {
    if (useHelper_ && p["tun"].is_object()) {
      Json t = p["tun"];
      t.erase("dns-mode");
      tunWanted_ = truthy(t, "enable");
      for (auto it = t.begin(); it != t.end(); ++it)
        tunBlock_.insert(QString::fromStdString(it.key()),
                         toQJson(oneKeyJson("v", it.value()))["v"]);
      tunBlock_.remove(QStringLiteral("dns-mode"));
      p["tun"] = fromQJson(tunBlockWithEnable(tunWanted_ && listenerActive_));
      tunMap = true;
      co_await persistTunEnabled(tunWanted_ && listenerActive_);
    } else {
      p.erase("tun");
    }
  }
  if (p.contains("ipv6") && p["ipv6"].is_boolean())
    p["ipv6"] = p["ipv6"].get<bool>() && (hooks_.machineHasIpv6 ? hooks_.machineHasIpv6() : false);
  if (usedMixedPort_ && configuredMixedPort_ && p.contains("mixed-port") &&
      p["mixed-port"].is_number_integer()) {
    if (p["mixed-port"].get<int>() == *configuredMixedPort_) {
      p["mixed-port"] = *usedMixedPort_;
    } else {
      const int configured = p["mixed-port"].get<int>();
      usedMixedPort_.reset();
      configuredMixedPort_.reset();
      if (hooks_.mixedPortHook) hooks_.mixedPortHook(configured, std::nullopt);
    }
  }
  if (p.contains("log-level") && p["log-level"].is_string()) {
    const std::string level = p["log-level"].get<std::string>();
    if (level == "debug" || level == "app") p["log-level"] = "info";
  }
  if (p.empty()) co_return QString();

  auto attempt = [this, tunMap](Json patch) -> QCoro::Task<void> {
    if (tunMap && patch.contains("tun")) patch["tun"]["enable"] = tunWanted_ && listenerActive_;
    if (patch.contains("ipv6") && patch["ipv6"].is_boolean())
      decideIpv6Rebuild(patch["ipv6"].get<bool>(), QString::fromUtf8("设置变更"));
    co_await controllerHttp().patchConfigs(toQJson(patch));
    Json persisted = Json::object();
    for (const char* key : kPersistedPatchKeys)
      if (patch.contains(key)) persisted[key] = patch[key];
    if (patch.contains("ipv6") && patch["ipv6"].is_boolean()) persisted["ipv6"] = patch["ipv6"];
    co_await patchCoreConfig(persisted);
    std::optional<QString> mode;
    if (patch.contains("mode") && patch["mode"].is_string())
      mode = QString::fromStdString(patch["mode"].get<std::string>());
    std::optional<bool> tunEnable;
    if (patch.contains("tun") && patch["tun"].is_object() && patch["tun"].contains("enable") &&
        patch["tun"]["enable"].is_boolean())
      tunEnable = patch["tun"]["enable"].get<bool>();
    patchRunningConfig(mode, tunEnable, ipv6Intent_);
  };
  std::optional<QString> firstFailure;
  try {
    co_await attempt(p);
  } catch (...) {
    firstFailure = errorText(std::current_exception());
  }
  if (firstFailure) {
    appLog(QString::fromUtf8("[updateConfig] PATCH /configs 失败,重试: ") + *firstFailure);
    bool again = true;
    co_await clock_.sleep(Millis(400));
    if (!*alive_) co_return QString();
    try {
      co_await attempt(p);
      again = false;
    } catch (...) {
      appLog(QString::fromUtf8("[updateConfig] PATCH /configs 重试仍失败: ") +
             errorText(std::current_exception()));
    }
    if (again) {
      appliedFingerprint_.reset();
      appliedParams_.reset();
    }
  }
  co_return QString();
}

// ---------------------------------------------------------------- listener

QCoro::Task<bool> ExternalCoreHandler::startListener() {
  if (!isCoreRunning()) co_return false;
  if (tunDegradedEpoch_ && *tunDegradedEpoch_ != listenerEpoch_) {
    appLog(QString::fromUtf8("[startListener] 上次 TUN 降级成系统代理,这次重连整重启以重试 TUN"));
    co_return false;
  }
  if (tunWanted_ && !(listenerActive_ && fullReapplyDone_)) {
    listenerActive_ = true;
    const std::uint64_t e = listenerEpoch_;
    bool threw = false;
    try {
      co_await persistTunEnabled(true);
      const bool reloaded = co_await reloadFullConfig();
      if (listenerEpoch_ != e) {
        appLog(QString::fromUtf8("[startListener] 重载期间连接已被取消,放弃这次结果"));
        co_return false;
      }
      fullReapplyDone_ = reloaded;
      if (!reloaded && lastReloadTimedOut_) {
        appLog(QString::fromUtf8("[startListener] 全量重应用等回复超时 → 不再重发,停掉卡住的内核"));
        listenerActive_ = false;
        co_await persistTunEnabled(false);
        co_await stopCore();
        co_return false;
      }
      if (!reloaded) {
        appLog(QString::fromUtf8("[startListener] 全量重应用失败,交上层整重启"));
        listenerActive_ = false;
        co_await persistTunEnabled(false);
        co_return false;
      }
    } catch (...) {
      appLog(QString::fromUtf8("[startListener] TUN 全量重应用异常,交上层整重启: ") +
             errorText(std::current_exception()));
      listenerActive_ = false;
      fullReapplyDone_ = false;
      threw = true;
    }
    if (threw) {
      co_await persistTunEnabled(false);
      co_return false;
    }
  }
  listenerActive_ = true;
  syncSelectionState();
  if (selection_.isGlobalMode()) {
    // GLOBAL decides every connection in global mode: give its seeding a short head start.
    try {
      co_await withTimeLimit<void>(clock_, kListenerSeedLimit, selection_.ensureGlobalSeeded());
    } catch (...) {
    }
  }
  co_return true;
}

QCoro::Task<bool> ExternalCoreHandler::stopListener() {
  ++listenerEpoch_;
  listenerActive_ = false;
  fullReapplyDone_ = false;
  syncSelectionState();
  if (tunWanted_ && !isCoreRunning()) co_await persistTunEnabled(false);
  if (tunWanted_ && isCoreRunning()) {
    const std::optional<QString> failed = co_await switchRunningTunOff();
    if (failed) {
      appLog(QString::fromUtf8("[stopListener] TUN PATCH off 失败,回退停核: ") + *failed);
      co_await stopCore();
    }
  }
  co_return true;
}

// ---------------------------------------------------------------- liveness

QCoro::Task<bool> ExternalCoreHandler::isCoreAlive() {
  if (!isCoreRunning()) co_return false;
  try {
    const auto version = co_await core_->controllerClient()->fetchCoreVersion(kAliveProbe);
    co_return version.has_value();
  } catch (...) {
    co_return false;
  }
}

void ExternalCoreHandler::onCoreStateChange(MihomoState state) {
  const MihomoState previous = std::exchange(lastState_, state);
  if (state == MihomoState::crashed) {
    if (previous == MihomoState::running && core_) {
      appLog(coreCrashLogLine(core_->exitInformation(), core_->failureReason()));
      if (hooks_.sessionConnected && hooks_.sessionConnected())
        reportIssue(coreCrashReportKey(core_->exitInformation()));
    }
    if (!selfHealStartedAt_) selfHealStartedAt_ = clock_.now();
    armDeadCoreWatchdog(kDeadCoreFirstCheck);
  } else if (state == MihomoState::running) {
    if (deadCoreTimer_) clock_.cancel(*deadCoreTimer_);
    deadCoreTimer_.reset();
    selfHealStartedAt_.reset();
    if (previous != MihomoState::running) keepFollowUp(runAfterSelfHealRestart());
  }
}

void ExternalCoreHandler::armDeadCoreWatchdog(Millis delay) {
  if (deadCoreTimer_) clock_.cancel(*deadCoreTimer_);
  CoreInstance* instance = core_.get();
  deadCoreTimer_ = clock_.schedule(delay, [this, instance] {
    deadCoreTimer_.reset();
    watchdogRun_.emplace(runDeadCoreWatchdog(instance));
  });
}

QCoro::Task<void> ExternalCoreHandler::deadCoreWatchdog(CoreInstance* instance) {
  if (!hooks_.sessionConnected || !hooks_.sessionConnected()) co_return;
  if (pause_.isActive()) {
    appLog(QString::fromUtf8("[core] 睡眠/唤醒恢复进行中,死核看门狗续等"));
    armDeadCoreWatchdog(kDeadCoreRecheck);
    co_return;
  }
  const qint64 waited = selfHealStartedAt_ ? selfHealStartedAt_->secsTo(clock_.now()) : 0;
  const bool healing = instance && core_.get() == instance &&
                       (instance->restarting() || instance->state() == MihomoState::starting);
  if (healing && waited <= 59) {
    appLog(QString::fromUtf8("[core] 自愈仍在进行(已等 ") + QString::number(waited) +
           QString::fromUtf8("s),看门狗续等"));
    armDeadCoreWatchdog(kDeadCoreRecheck);
    co_return;
  }
  auto alive = alive_;
  const bool answers = co_await isCoreAlive();
  if (!*alive || answers) co_return;
  if (!hooks_.sessionConnected || !hooks_.sessionConnected()) co_return;
  appLog(QString::fromUtf8("[core] 自愈耗尽核仍死,静默回退 UI 到断开态"));
  if (instance && core_.get() == instance) {
    const auto info = instance->exitInformation();
    const std::optional<QString> code = info.contains(QStringLiteral("core_exit_code"))
                                            ? std::optional(info.value("core_exit_code"))
                                            : std::nullopt;
    if (!isEndedBySystemExitCode(code)) {
      IssueTags tags;
      for (auto it = info.cbegin(); it != info.cend(); ++it) tags.append({it.key(), it.value()});
      reportIssue(QStringLiteral("core_dead_after_selfheal"), std::nullopt, tags);
    }
  }
  try {
    if (hooks_.disconnectQuietly) co_await hooks_.disconnectQuietly();
  } catch (...) {
    appLog(QString::fromUtf8("[core] 回退断开态失败(忽略): ") +
           errorText(std::current_exception()));
  }
}

QCoro::Task<void> ExternalCoreHandler::tunOffAfterSelfHeal() {
  if (listenerActive_ || !tunWanted_ || !isCoreRunning()) co_return;
  try {
    co_await core_->controllerClient()->patchConfigs(
        oneKey(QStringLiteral("tun"), tunBlockWithEnable(false)));
    co_await persistTunEnabled(false);
    appLog(QString::fromUtf8("[core] 自愈后核带着 TUN 起来但界面已断开 → 已关 TUN"));
  } catch (...) {
    appLog(QString::fromUtf8("[core] 自愈后关 TUN 失败: ") + errorText(std::current_exception()));
  }
}

QCoro::Task<int> ExternalCoreHandler::healthCheckProviders() {
  if (!isCoreRunning()) co_return 0;
  try {
    ControllerClient* client = core_->controllerClient();
    const ControllerReply reply =
        co_await client->send({QStringLiteral("GET"), QStringLiteral("/providers/proxies")});
    if (!*alive_ || !core_ || core_->controllerClient() != client) co_return 0;
    const QJsonValue providers = reply.object().value(QStringLiteral("providers"));
    if (!providers.isObject()) co_return 0;
    int count = 0;
    for (const QString& name : providers.toObject().keys()) {
      const bool ok = co_await client->healthCheckProvider(name);
      if (!*alive_ || !core_ || core_->controllerClient() != client) co_return count;
      if (ok) ++count;
    }
    co_return count;
  } catch (...) {
    co_return 0;
  }
}

// ---------------------------------------------------------------- traffic

void ExternalCoreHandler::noteTrafficSample(std::int64_t up, std::int64_t down,
                                            std::optional<std::int64_t> upTotal,
                                            std::optional<std::int64_t> downTotal) {
  lastTrafficSample_ = TrafficReading{up, down, upTotal, downTotal, clock_.monotonic()};
}

std::pair<std::int64_t, std::int64_t> ExternalCoreHandler::fetchTrafficSpeed() const {
  if (lastTrafficSample_ && clock_.monotonic() - lastTrafficSample_->at < Millis(3000))
    return {lastTrafficSample_->up, lastTrafficSample_->down};
  return {0, 0};
}

QCoro::Task<std::pair<std::int64_t, std::int64_t>> ExternalCoreHandler::fetchTrafficTotals() {
  if (!isCoreRunning()) co_return std::pair<std::int64_t, std::int64_t>{0, 0};
  std::int64_t u = 0, d = 0;
  const Millis now = clock_.monotonic();
  if (lastTrafficSample_ && now - lastTrafficSample_->at < Millis(3000) &&
      lastTrafficSample_->upTotal && lastTrafficSample_->downTotal) {
    u = *lastTrafficSample_->upTotal;
    d = *lastTrafficSample_->downTotal;
  } else if (totals_.lastTotals() && !totals_.retakePending() && lastConnectionsFetchAt_ &&
             now - *lastConnectionsFetchAt_ < Millis(10000)) {
    co_return *totals_.lastTotals();
  } else {
    try {
      ControllerReply reply = co_await core_->controllerClient()->send(
          {QStringLiteral("GET"), QStringLiteral("/connections")});
      if (!*alive_) co_return std::pair<std::int64_t, std::int64_t>{0, 0};
      const QJsonObject o = reply.object();
      u = static_cast<std::int64_t>(o.value(QStringLiteral("uploadTotal")).toDouble());
      d = static_cast<std::int64_t>(o.value(QStringLiteral("downloadTotal")).toDouble());
      lastConnectionsFetchAt_ = clock_.monotonic();
    } catch (...) {
      co_return std::pair<std::int64_t, std::int64_t>{0, 0};
    }
  }
  co_return totals_.fromRaw(u, d);
}

}  // namespace vusk
