#include "core/core_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <stdexcept>

#include <platform/file_security.h>
#include <platform/folders.h>

#include "core/controller_naming.h"
#include "core/core_ports.h"
#include "core/user_core_launcher.h"
#include "foundation/logger.h"
#include "foundation/save_file.h"

namespace vusk {

namespace {

const TaggedLogger& log() {
  static const TaggedLogger logger(QStringLiteral("core_instance"));
  return logger;
}

// `opened` tells a file that could not even be opened (a read-only file in the way) from a
// write the disk refused.
bool writeOnce(const QString& path, const QByteArray& bytes, QString* error, bool* opened) {
  QSaveFile f(path);
  *opened = f.open(QIODevice::WriteOnly);
  if (!*opened) {
    *error = f.errorString();
    return false;
  }
  // The file holds the controller secret and node passwords: owner only, from the start.
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  if (f.write(bytes) != bytes.size()) {
    *error = f.errorString();
    f.cancelWriting();
    return false;
  }
  return commitSaveFile(f, error);
}

}  // namespace

TopLevelChanges coreStartPatch(const Json& config, const CoreStartPatchInputs& in) {
  auto text = [](const std::optional<QString>& v) {
    return v ? std::optional<std::string>(v->toStdString()) : std::nullopt;
  };
  return coreStartChanges(config,
                          CoreStartInputs{text(in.pipeName), text(in.pipeSddl), in.controllerPort,
                                          in.secret.toStdString(), in.tunEnabled, in.viaHelper});
}

bool ensureDataDirPrivate(const QString& dir) {
  const std::filesystem::path p = dir.toStdString();
  if (p.has_parent_path()) platform::ensureDir(p.parent_path());
  const auto r = platform::ensureSecureDirectory(p);
  if (r.status == platform::SecureDirStatus::Ok) return true;
  log().warn(QStringLiteral("数据目录权限收紧失败: ") + dir,
             LoggedError(QString::fromStdString(r.error.message)));
  return false;
}

std::string runningConfigText(const Json& config, const TopLevelChanges& changes) {
  std::string text;
  nlohmann::detail::serializer<Json> out(nlohmann::detail::output_adapter<char>(text), ' ',
                                         Json::error_handler_t::replace);
  bool first = true;
  auto entry = [&](const std::string& key, const Json& value) {
    text += first ? '{' : ',';
    first = false;
    out.dump(Json(key), false, false, 0);
    text += ':';
    out.dump(value, false, false, 0);
  };
  // As withTopLevelChanges orders them: the stored keys that stay, in place, then the new ones.
  auto stays = [&](const std::string& key) {
    return config.is_object() && config.contains(key) && !changes.removes(key);
  };
  if (config.is_object()) {
    for (auto it = config.begin(); it != config.end(); ++it) {
      if (stays(it.key())) entry(it.key(), *changes.valueIn(config, it.key()));
    }
  }
  for (auto it = changes.set.begin(); it != changes.set.end(); ++it) {
    if (!stays(it.key())) entry(it.key(), it.value());
  }
  text += first ? "{}" : "}";
  return text;
}

void writeRunningConfig(const QString& path, const Json& config, const TopLevelChanges& changes) {
  const std::string dumped = runningConfigText(config, changes);
  // Escapes are ASCII: a text without "\\ud" has no lone surrogate to mend and is written as
  // it is, without two more copies of a large configuration's text.
  const QByteArray bytes = dumped.find("\\ud") == std::string::npos
                               ? QByteArray::fromRawData(dumped.data(), qsizetype(dumped.size()))
                               : escapeLoneSurrogates(QString::fromStdString(dumped)).toUtf8();
  QString error;
  bool opened = false;
  if (writeOnce(path, bytes, &error, &opened)) return;
  // Only a file that refuses to be replaced is removed for a second try; a write the disk
  // refused keeps the earlier configuration whole.
  if (opened)
    throw std::runtime_error(("写入 running_config.yaml 失败: " + error).toStdString());
  if (QFileInfo::exists(path)) QFile::remove(path);
  if (!writeOnce(path, bytes, &error, &opened))
    throw std::runtime_error(("写入 running_config.yaml 失败: " + error).toStdString());
}

std::optional<Millis> StartBudget::remaining() const {
  if (done_) return std::nullopt;
  const Millis left = deadline_ - clock_.monotonic();
  return left < Millis(0) ? Millis(0) : left;
}

// ---------------------------------------------------------------------------------------------

CoreInstance::CoreInstance(Clock& clock, LauncherFactory launcherFactory,
                           SelfHealPause& selfHealPause, Options options)
    : clock_(clock),
      launcherFactory_(std::move(launcherFactory)),
      selfHealPause_(selfHealPause),
      options_(std::move(options)) {}

CoreInstance::~CoreInstance() {
  *alive_ = false;
  stopped_ = true;
  cancelStableRunTimer();
  QObject::disconnect(pauseEndSubscription_);
  detachLauncher();
  if (client_) client_->close();
}

MihomoState CoreInstance::state() const {
  return launcher_ ? launcher_->state() : MihomoState::idle;
}

QMap<QString, QString> CoreInstance::exitInformation() const {
  return launcher_ ? launcher_->exitInformation() : QMap<QString, QString>();
}

void CoreInstance::emitState(MihomoState s) {
  if (!streamClosed_) emit stateChanged(s);
}

void CoreInstance::detachLauncher() {
  QObject::disconnect(launcherStateSubscription_);
  QObject::disconnect(stateForwarding_);
}

void CoreInstance::cancelStableRunTimer() {
  if (stableRunTimer_) clock_.cancel(*stableRunTimer_);
  stableRunTimer_.reset();
}

void CoreInstance::armStableRunTimer() {
  cancelStableRunTimer();
  stableRunTimer_ = clock_.schedule(kStableRun, [this] {
    stableRunTimer_.reset();
    if (!stopped_) restartAttempts_ = 0;
  });
}

void CoreInstance::mergeIntoInstanceConfig(const Json& patch) {
  if (!patch.is_object()) return;
  auto merged = std::make_shared<Json>(config_->is_object() ? *config_ : Json::object());
  for (auto it = patch.begin(); it != patch.end(); ++it) (*merged)[it.key()] = it.value();
  config_ = std::move(merged);
}

QCoro::Task<bool> CoreInstance::prepareCoreInstance(Json config, QString configPath,
                                                    bool tunEnabled, bool viaHelper) {
  const bool started = co_await prepareCoreInstance(std::make_shared<const Json>(std::move(config)),
                                                    std::move(configPath), tunEnabled, viaHelper);
  co_return started;
}

QCoro::Task<bool> CoreInstance::prepareCoreInstance(std::shared_ptr<const Json> config,
                                                    QString configPath, bool tunEnabled,
                                                    bool viaHelper) {
  config_ = config ? std::move(config) : std::make_shared<const Json>();
  configPath_ = std::move(configPath);
  tunEnabled_ = tunEnabled;
  viaHelper_ = viaHelper;
  stopped_ = false;
  restartAttempts_ = 0;
  const QString home = QFileInfo(configPath_).absolutePath();
  applyPendingCoreWipe(home);
  ensureDataDirPrivate(home);
  co_return co_await startCoreInstanceOnce();
}

void CoreInstance::runShared(AsyncSlot<bool> slot) {
  // Runs on by itself; every caller awaits the slot.
  [](CoreInstance* self, AsyncSlot<bool> slot, std::shared_ptr<bool> alive) -> QCoro::Task<void> {
    const bool started = co_await self->startCoreInstanceGuarded();
    if (*alive && self->pendingStart_ && self->pendingStart_->sameAs(slot))
      self->pendingStart_.reset();
    slot.set(started);
  }(this, slot, alive_);
}

QCoro::Task<bool> CoreInstance::startCoreInstanceOnce() {
  // The launch may end before runShared returns (a launcher that answers at once), so the slot
  // is held here rather than read back from pendingStart_.
  AsyncSlot<bool> slot;
  if (pendingStart_) {
    slot = *pendingStart_;
  } else {
    pendingStart_ = slot;
    runShared(slot);
  }
  co_return co_await slot;
}

QCoro::Task<bool> CoreInstance::startCoreInstanceGuarded() {
  auto alive = alive_;
  try {
    bool started = co_await launchCoreInstance();
    if (!started && *alive && !stopped_ && controllerPortTaken()) {
      // The port was free when it was picked; another program bound it before the core did.
      // One more launch picks a new one.
      appLog(QString::fromUtf8("[core] 控制端口 ") + QString::number(controllerPort_) +
             QString::fromUtf8(" 被别的程序抢先占用,换端口重试"));
      started = co_await launchCoreInstance();
    }
    co_return started;
  } catch (const std::exception& e) {
    if (!*alive) co_return false;
    failureReason_ = QStringLiteral("内核启动异常: ") + QString::fromUtf8(e.what());
  } catch (...) {
    if (!*alive) co_return false;
    failureReason_ = QStringLiteral("内核启动异常: unknown error");
  }
  if (!stopped_) emitState(MihomoState::crashed);
  co_return false;
}

QCoro::Task<bool> CoreInstance::launchCoreInstance() {
  auto alive = alive_;
  if (stopped_) co_return false;
  detachLauncher();
  if (launcher_) {
    try {
      co_await launcher_->stop();
    } catch (...) {
    }
    if (!*alive) co_return false;
  }
  if (stopped_) co_return false;
  if (client_) {
    client_->close();
    retiredClients_.push_back(std::move(client_));
  }
  if (launcher_) retiredLaunchers_.push_back(std::move(launcher_));

  secret_ = generateControllerSecret();
  controllerPort_ = pickControllerPort(options_.presetControllerPort);

  if (stopped_) co_return false;
  pipeName_.reset();
  std::optional<QString> sddl;
  if (options_.pipeAllowed) {
    sddl = co_await controllerPipeSddl();
    if (!*alive) co_return false;
    if (sddl) pipeName_ = makeCorePipeName(QCoreApplication::applicationPid());
  }

  if (stopped_) co_return false;
  ControllerClientOptions co;
  co.host = host_;
  co.port = controllerPort_;
  co.secret = *secret_;
  co.pipeName = pipeName_;
  co.onTransportDecided = [](ControlRoute route, const std::optional<QString>& reason) {
    if (route == ControlRoute::pipe)
      appLog(QStringLiteral("[core] 本机 TCP 控制端口不通(") +
             reason.value_or(QStringLiteral("?")) + QStringLiteral("),控制通道改走命名管道"));
  };
  client_ = std::make_unique<ControllerClient>(clock_, std::move(co));

  launcher_ = launcherFactory_(client_.get());
  stateForwarding_ = connect(launcher_.get(), &CoreLauncher::stateChanged, this,
                             [this](MihomoState s) { emitState(s); });

  CoreStartPatchInputs in;
  in.pipeName = pipeName_;
  in.pipeSddl = cachedControllerPipeSddl();
  in.controllerPort = controllerPort_;
  in.secret = *secret_;
  in.tunEnabled = tunEnabled_;
  in.viaHelper = viaHelper_;
  {
    // Only the changed keys are made anew; the stored map is written as it is around them.
    const TopLevelChanges changes = options_.patch(*config_, in);
    writeRunningConfig(configPath_, *config_, changes);
    const Json* tun = changes.valueIn(*config_, "tun");
    writtenTun_ = tun != nullptr && tun->is_object() ? *tun : Json();
  }

  if (stopped_) co_return false;
  CoreLauncher* launcher = launcher_.get();
  const bool started = co_await launcher->start(configPath_);
  if (!*alive) co_return false;
  if (stopped_) co_return false;
  if (started) {
    failureReason_.reset();
    QObject::disconnect(launcherStateSubscription_);
    launcherStateSubscription_ = connect(launcher, &CoreLauncher::stateChanged, this,
                                         [this](MihomoState s) { onCoreInstanceState(s); });
    armStableRunTimer();
  } else {
    failureReason_ = launcher->failureReason();
    if (!failureReason_)
      failureReason_ =
          QStringLiteral("启动器(") + launcher->kind() + QStringLiteral(")返回失败但未给出原因");
  }
  co_return started;
}

bool CoreInstance::controllerPortTaken() const {
  if (!launcher_ || launcher_->lateCoreLeftRunning()) return false;
  const QString reason = failureReason_.value_or(QString()).toLower();
  // Only the TCP controller has a port to change; its pipe and socket forms say so by name.
  if (!reason.contains(QStringLiteral("external controller listen error"))) return false;
  return reason.contains(QStringLiteral("address already in use")) ||
         reason.contains(QStringLiteral("only one usage of each socket address"));
}

void CoreInstance::onCoreInstanceState(MihomoState s) {
  if (s == MihomoState::running) return;
  cancelStableRunTimer();
  if (s != MihomoState::crashed || stopped_ || restarting_) return;
  if (!selfHealPause_.isActive()) {
    restartCoreWithBackoff();
    return;
  }
  appLog(QStringLiteral("[core] 睡眠/唤醒恢复进行中,崩溃自愈推迟到恢复结束"));
  selfHealDeferred_ = true;
  if (pauseEndSubscription_) return;
  pauseEndSubscription_ = connect(&selfHealPause_, &SelfHealPause::ended, this, [this] {
    QObject::disconnect(pauseEndSubscription_);
    pauseEndSubscription_ = {};
    if (!selfHealDeferred_) return;
    selfHealDeferred_ = false;
    if (stopped_ || restarting_ || state() != MihomoState::crashed) return;
    appLog(QStringLiteral("[core] 睡眠/唤醒恢复已结束,核仍是崩溃状态 → 照常自愈"));
    restartCoreWithBackoff();
  });
}

QCoro::Task<void> CoreInstance::restartCoreWithBackoff() {
  auto alive = alive_;
  restarting_ = true;
  struct Reset {
    CoreInstance* self;
    std::shared_ptr<bool> alive;
    ~Reset() {
      if (*alive) self->restarting_ = false;
    }
  } reset{this, alive};
  for (;;) {
    if (stopped_) co_return;
    if (restartAttempts_ >= kMaxRestarts) co_return;
    const int n = restartAttempts_;
    restartAttempts_ = n + 1;
    co_await clock_.sleep(Millis(500 * n + 500));
    if (!*alive || stopped_) co_return;
    const bool started = co_await startCoreInstanceOnce();
    if (!*alive) co_return;
    if (started) co_return;
  }
}

QCoro::Task<void> CoreInstance::stopCoreInstance() {
  auto alive = alive_;
  stopped_ = true;
  cancelStableRunTimer();
  selfHealDeferred_ = false;
  QObject::disconnect(pauseEndSubscription_);
  pauseEndSubscription_ = {};
  if (pendingStart_) {
    AsyncSlot<bool> slot = *pendingStart_;
    co_await slot;
    if (!*alive) co_return;
  }
  detachLauncher();
  if (launcher_) {
    co_await launcher_->stop();
    if (!*alive) co_return;
  }
  if (client_) client_->close();
  streamClosed_ = true;
}

std::unique_ptr<CoreInstance> newUserCoreInstance(
    Clock& clock, SelfHealPause& pause, QString coreExecutable, QString homeDir,
    std::function<std::optional<Millis>()> startBudget, int presetControllerPort,
    CoreStartPatch patch) {
  CoreInstance::Options options;
  options.presetControllerPort = presetControllerPort;
  options.pipeAllowed = true;
  options.patch = std::move(patch);
  return std::make_unique<CoreInstance>(
      clock,
      [&clock, coreExecutable, homeDir, startBudget](ControllerClient* client) {
        return std::make_unique<UserCoreLauncher>(clock, coreExecutable, homeDir, client,
                                                  startBudget);
      },
      pause, std::move(options));
}

}  // namespace vusk
