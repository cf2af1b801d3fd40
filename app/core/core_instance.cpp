/*
 * Writes the configuration a proxy core starts from, launches the core through a CoreLauncher and
 * restarts it after a crash. prepareCoreInstance stores the inputs and joins
 * startCoreInstanceOnce, which shares one running start among its callers. Each launch chooses
 * secret, port and pipe, writes the patched configuration, then builds client and launcher from
 * the same values. After a successful start, launcher states reach onCoreInstanceState, whose
 * backoff restarts use that shared start again. Coroutines keep a copy of alive_ and test it after
 * a co_await before touching members; stopped_ makes pending work give up.
 */
#include "core/core_instance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <stdexcept>

#include <platform/file_security.h>
#include <platform/folders.h>

#include "core/controller_naming.h"
#include "core/core_ports.h"
#include "core/user_core_launcher.h"
#include "foundation/logger.h"
#include "foundation/shared_preferences.h"
#include "platform/files.h"

namespace vusk {

namespace {

const TaggedLogger& log() {
  static const TaggedLogger logger(QStringLiteral("core_instance"));
  return logger;
}


}  // namespace

TopLevelChanges coreStartPatch(const Json& config, const CoreStartPatchInputs& in) {
  // Keeps an absent value apart from an empty one: nullopt stays nullopt, and an empty QString
  // becomes an empty std::string.
  auto text = [](const std::optional<QString>& v) {
    return v ? std::optional<std::string>(v->toStdString()) : std::nullopt;
  };
  return coreStartChanges(config,
                          CoreStartInputs{text(in.pipeName), text(in.pipeSddl), in.controllerPort,
                                          in.secret.toStdString(), in.tunEnabled, in.viaHelper});
}

// Only the last folder is secured; its parents are merely created. prepareCoreInstance does not
// look at the result, so a failure is logged and the start goes on.
bool ensureDataDirPrivate(const QString& dir) {
  const std::filesystem::path p = dir.toStdString();
  if (p.has_parent_path()) platform::ensureDir(p.parent_path());
  const auto r = platform::ensureSecureDirectory(p);
  if (r.status == platform::SecureDirStatus::Ok) return true;
  log().warn(QStringLiteral("数据目录权限收紧失败: ") + dir,
             LoggedError(QString::fromStdString(r.error.message)));
  return false;
}

// Serializes entry by entry into one string, so a large configuration is never copied into a
// merged Json first. With {"a":1,"b":2} and changes that remove a, set b to 3 and add c as 4, the
// first loop writes b with its new value in its old place, the second adds c: {"b":3,"c":4}.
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
  // If first is still true, no entry wrote the opening brace, so both braces are added here.
  text += first ? "{}" : "}";
  return text;
}

std::string runningConfigBytes(const Json& config, const TopLevelChanges& changes) {
  std::string text = runningConfigText(config, changes);
  // Escapes are ASCII: a text without "\\ud" has no lone surrogate to mend and is taken as it
  // is, without two more copies of a large configuration's text.
  if (text.find("\\ud") == std::string::npos) return text;
  return escapeLoneSurrogates(QString::fromStdString(text)).toUtf8().toStdString();
}

std::optional<KeptStart> keptStartOf(const std::string& runningConfig) {
  const Json kept = Json::parse(runningConfig, nullptr, false);
  if (!kept.is_object()) return std::nullopt;
  const auto text = [&kept](const char* key) -> std::optional<std::string> {
    const auto it = kept.find(key);
    if (it == kept.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  const std::optional<std::string> secret = text("secret");
  const std::optional<std::string> controller = text("external-controller");
  if (!secret || secret->empty() || !controller) return std::nullopt;
  const std::string prefix = "127.0.0.1:";
  // Searching backwards from position 0 can only match at the very start, so this is a prefix
  // test.
  if (controller->rfind(prefix, 0) != 0) return std::nullopt;
  bool ok = false;
  const int port = QString::fromStdString(controller->substr(prefix.size())).toInt(&ok);
  if (!ok || port < 1 || port > 65535) return std::nullopt;
  KeptStart start;
  start.secret = QString::fromStdString(*secret);
  start.controllerPort = port;
  if (const auto pipe = text("external-controller-pipe"))
    start.pipeName = QString::fromStdString(*pipe);
  return start;
}

// The base class is built before why_, so the message is read before why is moved from.
RunningConfigRefused::RunningConfigRefused(platform::Status why)
    : std::runtime_error("写入 running_config.yaml 失败: " + why.message), why_(std::move(why)) {}

void writeRunningConfig(const QString& path, const Json& config, const TopLevelChanges& changes) {
  // Built once, so that a second try writes exactly the same bytes.
  const std::string bytes = runningConfigBytes(config, changes);
  const std::filesystem::path file = path.toStdString();
  // Owner only from the moment it exists: it holds the controller secret and node passwords.
  const auto write = [&] { return platform::writeFileAtomically(file, bytes, 0600); };
  platform::Status st = write();
  if (st.ok()) return;
  // A full disk keeps the earlier configuration whole: it is not removed for a second try.
  if (st.code != platform::win32::kDiskFull) {
    if (QFileInfo::exists(path)) QFile::remove(path);
    // Replaces the first status, so the refusal reported and thrown below is that of the last try.
    st = write();
    if (st.ok()) return;
  }
  // Said once to the user with the folder, as a refused settings save is.
  SharedPreferences::reportRefusedWrite(file, st);
  throw RunningConfigRefused(std::move(st));
}

// Zero and nullopt mean different things: 45 s after the beginning this gives 0, not -5000 ms,
// while nullopt says the budget no longer applies because markDone was called.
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

// alive_ is cleared first, so a coroutine resumed during or after the teardown returns without
// touching members. A destructor cannot await, so the launcher's stop is not called here; an
// orderly end goes through stopCoreInstance.
CoreInstance::~CoreInstance() {
  *alive_ = false;
  stopped_ = true;
  cancelStableRunTimer();
  QObject::disconnect(pauseEndSubscription_);
  detachLauncher();
  if (client_) client_->close();
}

// Also idle in the middle of a relaunch, between retiring the old launcher and making the new one.
MihomoState CoreInstance::state() const {
  return launcher_ ? launcher_->state() : MihomoState::idle;
}

QMap<QString, QString> CoreInstance::exitInformation() const {
  return launcher_ ? launcher_->exitInformation() : QMap<QString, QString>();
}

void CoreInstance::emitState(MihomoState s) {
  if (!streamClosed_) emit stateChanged(s);
}

// One connection drives the self-heal, the other passes states on to listeners. Both go before a
// launcher is stopped on purpose, so that its last states are not taken for a crash.
void CoreInstance::detachLauncher() {
  QObject::disconnect(launcherStateSubscription_);
  QObject::disconnect(stateForwarding_);
}

void CoreInstance::cancelStableRunTimer() {
  if (stableRunTimer_) clock_.cancel(*stableRunTimer_);
  stableRunTimer_.reset();
}

// Gives back the full number of restarts only after 60 s without leaving the running state. A core
// that dies 20 s after each start therefore uses up its attempts, while crashes hours apart each
// begin again at zero.
void CoreInstance::armStableRunTimer() {
  cancelStableRunTimer();
  stableRunTimer_ = clock_.schedule(kStableRun, [this] {
    stableRunTimer_.reset();
    if (!stopped_) restartAttempts_ = 0;
  });
}

// The current configuration may be shared with whoever handed it over, so a copy is changed and
// swapped in. Values are replaced per top-level key, not merged deeper: a patch with "tun"
// replaces the whole tun map, and a null value is stored as null. The running core is not told;
// the next launch writes the result.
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
  // Both steps come before the launch, because the launch writes a file with the controller secret
  // into this folder.
  applyPendingCoreWipe(home);
  ensureDataDirPrivate(home);
  co_return co_await startCoreInstanceOnce();
}

// The lambda takes its values as parameters, not captures: parameters are copied into the
// coroutine frame, while captures would die with the temporary lambda at the first suspension.
void CoreInstance::runShared(AsyncSlot<bool> slot) {
  // Runs on by itself; every caller awaits the slot.
  [](CoreInstance* self, AsyncSlot<bool> slot, std::shared_ptr<bool> alive) -> QCoro::Task<void> {
    const bool started = co_await self->startCoreInstanceGuarded();
    // Cleared before the slot is set, so a waiter that wakes up and starts again gets a new launch
    // instead of this finished result.
    if (*alive && self->pendingStart_ && self->pendingStart_->sameAs(slot))
      self->pendingStart_.reset();
    // Set even when the instance is gone, so that no waiter hangs.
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

// Lets no exception out, which runShared relies on to reach its slot. A throw becomes
// failureReason_ plus a crashed state, since there may be no launcher to report one; a plain false
// emits nothing here.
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

// One launch from start to end. stopped_ is tested again after the waits because stopCoreInstance
// can set it while this coroutine is suspended.
QCoro::Task<bool> CoreInstance::launchCoreInstance() {
  auto alive = alive_;
  if (stopped_) co_return false;
  detachLauncher();
  if (launcher_) {
    try {
      // An exception from stopping the old launcher is dropped, as it must not prevent the new
      // start.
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

  // Secret and port are chosen anew for each launch, restarts included, so callers should read
  // them again after a start rather than keep them.
  secret_ = generateControllerSecret();
  controllerPort_ = pickControllerPort(options_.presetControllerPort);

  if (stopped_) co_return false;
  pipeName_.reset();
  std::optional<QString> sddl;
  if (options_.pipeAllowed) {
    sddl = co_await controllerPipeSddl();
    if (!*alive) co_return false;
    // A pipe name exists only together with an SDDL; without one, neither the configuration inputs
    // nor the client get a pipe.
    if (sddl) pipeName_ = makeCorePipeName(QCoreApplication::applicationPid());
  }

  if (stopped_) co_return false;
  {
    // Only the changed keys are made anew; the stored map is written as it is around them.
    // Written before the controller client is made: a start the disk refuses may go on with the
    // file of the last start, whose secret, port and pipe the client then uses.
    TopLevelChanges changes = options_.patch(*config_, startInputs());
    // Carries the refusal out of the handler, because C++ does not allow co_await inside a catch
    // block.
    std::optional<RunningConfigRefused> refused;
    try {
      writeRunningConfig(configPath_, *config_, changes);
    } catch (const RunningConfigRefused& e) {
      refused = e;
    }
    if (refused) {
      // Helps mainly on a full disk; after other failures writeRunningConfig has already tried to
      // delete the earlier file.
      std::optional<TopLevelChanges> kept = co_await adoptKeptRunningConfig();
      if (!*alive) co_return false;
      if (!kept) throw *refused;
      changes = std::move(*kept);
    }
    const Json* tun = changes.valueIn(*config_, "tun");
    writtenTun_ = tun != nullptr && tun->is_object() ? *tun : Json();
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

  // The launcher gets a plain pointer to the client, so the client is made first. client_ is also
  // declared before launcher_, so it is destroyed after it.
  launcher_ = launcherFactory_(client_.get());
  stateForwarding_ = connect(launcher_.get(), &CoreLauncher::stateChanged, this,
                             [this](MihomoState s) { emitState(s); });

  if (stopped_) co_return false;
  CoreLauncher* launcher = launcher_.get();
  const bool started = co_await launcher->start(configPath_);
  if (!*alive) co_return false;
  if (stopped_) co_return false;
  if (started) {
    failureReason_.reset();
    QObject::disconnect(launcherStateSubscription_);
    // Subscribed only after success: a crash during a start is reported to listeners through
    // stateForwarding_, but must not set off a self-heal beside the caller that handles the
    // failure.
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

CoreStartPatchInputs CoreInstance::startInputs() const {
  CoreStartPatchInputs in;
  in.pipeName = pipeName_;
  in.pipeSddl = cachedControllerPipeSddl();
  in.controllerPort = controllerPort_;
  in.secret = secret_.value_or(QString());
  in.tunEnabled = tunEnabled_;
  in.viaHelper = viaHelper_;
  return in;
}

// Rebuilds this start's configuration with the secret, port and pipe found on disk, then compares
// bytes. If the last start used port 9090 and this one picked 9091, that difference vanishes; a
// changed TUN flag remains and refuses the file.
QCoro::Task<std::optional<TopLevelChanges>> CoreInstance::adoptKeptRunningConfig() {
  auto alive = alive_;
  const std::optional<std::string> bytes = platform::readWholeFile(configPath_.toStdString());
  if (!bytes) co_return std::nullopt;
  const std::optional<KeptStart> start = keptStartOf(*bytes);
  if (!start) co_return std::nullopt;
  CoreStartPatchInputs in = startInputs();
  in.secret = start->secret;
  in.controllerPort = start->controllerPort;
  in.pipeName = start->pipeName;
  TopLevelChanges changes = options_.patch(*config_, in);
  // Byte for byte what this start writes, but for what the last start chose for itself.
  if (runningConfigBytes(*config_, changes) != *bytes) {
    log().warn(QStringLiteral("盘上的 running_config.yaml 与本次要写的不同,不能沿用"));
    co_return std::nullopt;
  }
  const bool free = co_await isPortFree(clock_, start->controllerPort, false);
  if (!*alive) co_return std::nullopt;
  if (!free) {
    log().warn(QStringLiteral("盘上 running_config.yaml 的控制端口 ") +
               QString::number(start->controllerPort) + QStringLiteral(" 已被占用,不能沿用"));
    co_return std::nullopt;
  }
  // Members change only after every test has passed, so a refusal leaves this start's own values
  // in place.
  secret_ = start->secret;
  controllerPort_ = start->controllerPort;
  pipeName_ = start->pipeName;
  log().warn(
      QStringLiteral("running_config.yaml 写不进(磁盘已满),盘上上次那份与本次要写的一致 → "
                     "沿用它起核"));
  co_return changes;
}

// Judges by the failure text, lowercased to match the patterns. The two endings are the POSIX and
// the Windows wording for an address in use. A late core left running rules out the retry, since
// no second one may start beside it.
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
  // While restarting_ is set, runRestarts sees the failed start itself and makes the next attempt.
  if (s != MihomoState::crashed || stopped_ || restarting_) return;
  if (!selfHealPause_.isActive()) {
    restartCoreWithBackoff();
    return;
  }
  appLog(QStringLiteral("[core] 睡眠/唤醒恢复进行中,崩溃自愈推迟到恢复结束"));
  selfHealDeferred_ = true;
  // One subscription is enough: further crashes during the pause only set the flag again.
  if (pauseEndSubscription_) return;
  pauseEndSubscription_ = connect(&selfHealPause_, &SelfHealPause::ended, this, [this] {
    QObject::disconnect(pauseEndSubscription_);
    pauseEndSubscription_ = {};
    if (!selfHealDeferred_) return;
    selfHealDeferred_ = false;
    // Checked again, because the core may have been stopped or restarted while the pause lasted.
    if (stopped_ || restarting_ || state() != MihomoState::crashed) return;
    appLog(QStringLiteral("[core] 睡眠/唤醒恢复已结束,核仍是崩溃状态 → 照常自愈"));
    restartCoreWithBackoff();
  });
}

QCoro::Task<void> CoreInstance::restartCoreWithBackoff() {
  auto alive = alive_;
  const bool exhausted = co_await runRestarts();
  if (!*alive || !exhausted || stopped_) co_return;
  // No restart is coming any more: said at once, so the owner does not wait for a timer to
  // find the core dead.
  appLog(QStringLiteral("[core] 自愈重启次数已用完,核未能拉起"));
  emit selfHealExhausted();
}

QCoro::Task<bool> CoreInstance::runRestarts() {
  auto alive = alive_;
  restarting_ = true;
  // Clears restarting_ on every way out of the loop, but only if the instance still exists.
  struct Reset {
    CoreInstance* self;
    std::shared_ptr<bool> alive;
    ~Reset() {
      if (*alive) self->restarting_ = false;
    }
  } reset{this, alive};
  for (;;) {
    if (stopped_) co_return false;
    if (restartAttempts_ >= kMaxRestarts) co_return true;
    const int n = restartAttempts_;
    restartAttempts_ = n + 1;
    // n is 0, 1, 2, giving waits of 500, 1000 and 1500 ms; at 3 the loop reports exhaustion. A
    // successful restart keeps the count, so a crash soon after the first one waits 1000 ms.
    co_await clock_.sleep(Millis(500 * n + 500));
    if (!*alive || stopped_) co_return false;
    const bool started = co_await startCoreInstanceOnce();
    if (!*alive) co_return false;
    if (started) co_return false;
  }
}

// stopped_ is set first so that a start in progress gives up at its next test; that start is then
// awaited, so no launcher can appear after the one stopped here. The launcher is kept, and its
// exit information stays readable.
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

// The clock and the pause are held by reference and must outlive the instance. The factory runs
// for each launch, so restarts ask the same startBudget as the first start.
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
