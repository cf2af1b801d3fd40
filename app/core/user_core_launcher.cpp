#include "core/user_core_launcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <thread>

#include <platform/process.h>
#include <platform/process_info.h>

#include "core/controller_naming.h"
#include "net/async_slot.h"

namespace vusk {

namespace {

using namespace std::chrono_literals;

void postToLoop(std::function<void()> fn) {
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

// Waits for the slot, at most `limit`; false when the limit ran out first.
QCoro::Task<bool> awaitAtMost(Clock& clock, AsyncSlot<bool> slot, Millis limit) {
  const auto timer = clock.schedule(limit, [slot] { slot.set(false); });
  const LifeWatch clockLife = clock.life();
  const bool value = co_await slot;
  if (clockLife) clock.cancel(timer);
  co_return value;
}

std::function<std::optional<QString>()>& userLookup() {
  static std::function<std::optional<QString>()> lookup;
  return lookup;
}
std::optional<std::optional<QString>>& sddlCache() {
  static std::optional<std::optional<QString>> cache;
  return cache;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

QCoro::Task<ConfigTestResult> testCoreConfig(Clock& clock, QString executable, QString configPath,
                                             QString homeDir, Millis limit) {
  platform::ProcessOptions options;
  options.program = executable.toStdString();
  options.arguments = {"-t", "-d", homeDir.toStdString(), "-f", configPath.toStdString()};
  options.environment = userCoreEnvironment(std::nullopt);
  auto started = platform::Process::start(std::move(options));
  if (!started) {
    co_return ConfigTestResult{false, QStringLiteral("配置校验执行失败") +
                                          osErrorSuffix(started.code()) + QStringLiteral(": ") +
                                          QString::fromStdString(started.status.message)};
  }
  std::shared_ptr<platform::Process> proc = std::move(*started);
  AsyncSlot<bool> exited;
  auto stop = std::make_shared<std::atomic<bool>>(false);
  std::thread([proc, stop, exited] {
    while (!stop->load()) {
      if (proc->waitFor(50ms)) {
        proc->waitOutputDone(2000ms);
        postToLoop([exited] { exited.set(true); });
        return;
      }
    }
  }).detach();
  const bool done = co_await awaitAtMost(clock, exited, limit);
  stop->store(true);
  if (!done) {
    // A test that hangs never holds up the start.
    proc->kill();
    co_return ConfigTestResult{true, QString()};
  }
  const auto status = proc->exitStatus();
  if (status && status->exitCode == 0 && !status->crashed)
    co_return ConfigTestResult{true, QString()};
  auto joined = [](const std::vector<std::string>& lines) {
    QStringList l;
    for (const auto& s : lines) l << QString::fromUtf8(s);
    return l.join(u'\n').trimmed();
  };
  const QString err = joined(proc->stderrLines());
  const QString out = joined(proc->stdoutLines());
  co_return ConfigTestResult{false, err.isEmpty() ? out : err};
}

QCoro::Task<std::optional<QString>> controllerPipeSddl() {
  if (!sddlCache()) {
    std::optional<QString> text;
    if (userLookup())
      text = userLookup()();
    else
      text = QString::fromStdString(platform::currentUserSid());
    sddlCache() = text ? pipeSecurityDescriptorFor(*text) : std::nullopt;
  }
  co_return *sddlCache();
}

std::optional<QString> cachedControllerPipeSddl() {
  return sddlCache() ? *sddlCache() : std::nullopt;
}

void setUserLookupForTest(std::function<std::optional<QString>()> lookup) {
  userLookup() = std::move(lookup);
  sddlCache().reset();
}

void applyPendingCoreWipe(const QString& directory) {
  try {
    const QString marker = QDir(directory).filePath(QStringLiteral(".pending_core_wipe"));
    if (!QFileInfo::exists(marker)) return;
    const auto lines = readFileLines(marker);
    if (!lines) return;
    QStringList failed;
    for (const QString& raw : *lines) {
      const QString name = raw.trimmed();
      if (name != u"cache.db" && name != u"running_config.yaml") continue;
      const QString path = QDir(directory).filePath(name);
      if (QFileInfo::exists(path) && !QFile::remove(path)) failed << name;
    }
    if (failed.isEmpty()) {
      QFile::remove(marker);
      return;
    }
    QFile f(marker);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      f.write((failed.join(u'\n') + u'\n').toUtf8());
      f.flush();
    }
  } catch (...) {
  }
}

QString coreExecutablePath() {
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("VuskCore"));
}

// ---------------------------------------------------------------------------------------------

struct DirectCoreProcess::Run {
  DirectCoreProcess* owner = nullptr;  // cleared when the owner goes
  std::shared_ptr<platform::Process> process;
  std::shared_ptr<std::atomic<bool>> stopWatch = std::make_shared<std::atomic<bool>>(false);
  Millis spawnAt{0};
  bool exited = false;
  std::optional<int> exitCode;
  CoreOutputCapture out;
  CoreOutputCapture err;
  std::vector<AsyncSlot<bool>> exitWaiters;
};

DirectCoreProcess::DirectCoreProcess(Clock& clock, QObject* parent)
    : QObject(parent), clock_(clock) {}

DirectCoreProcess::~DirectCoreProcess() {
  *alive_ = false;
  if (run_) {
    run_->owner = nullptr;
    run_->stopWatch->store(true);
    if (run_->process) run_->process->kill();
  }
}

bool DirectCoreProcess::hasProcess() const { return run_ && run_->process != nullptr; }

void DirectCoreProcess::setState(MihomoState s) {
  state_ = s;
  emit stateChanged(s);
}

CoreExitReport DirectCoreProcess::buildReport(const Run& run, ControllerClient* client) const {
  CoreExitReport r;
  r.exitCode = run.exited ? run.exitCode : std::nullopt;
  r.aliveAtFailure = !run.exited;
  r.msElapsed = (clock_.monotonic() - run.spawnAt).count();
  if (auto t = run.out.firstOutputAt())
    r.msToFirstOutput = (*t - run.spawnAt).count();
  else if (auto e = run.err.firstOutputAt())
    r.msToFirstOutput = (*e - run.spawnAt).count();
  r.stdoutBytes = run.out.byteCount();
  r.stderrBytes = run.err.byteCount();
  r.stdoutLines = run.out.lineCount();
  r.probeAttempts = probeAttempts_;
  r.lastProbeError =
      client && client->lastProbeError() ? *client->lastProbeError() : QStringLiteral("none");
  return r;
}

void DirectCoreProcess::failStart(Run& run, ControllerClient* client) {
  exitReport_ = buildReport(run, client);
  setState(MihomoState::crashed);
  if (run.process) run.process->terminate();
}

void DirectCoreProcess::onDirectCoreExit(const std::shared_ptr<Run>& run, int exitCode) {
  run->exited = true;
  run->exitCode = exitCode;
  for (auto& w : run->exitWaiters) w.set(true);
  run->exitWaiters.clear();
  if (run != run_) return;
  if (state_ != MihomoState::starting && state_ != MihomoState::running) return;
  // Output of both streams has been delivered before the exit (the watcher waits for it).
  lastError_ = QStringLiteral("内核异常退出(code=") + QString::number(exitCode) + u')' +
               processOutputTail(run->out, run->err);
  exitReport_ = buildReport(*run, client_);
  setState(MihomoState::crashed);
}

QCoro::Task<bool> DirectCoreProcess::startCoreDirect(QString executable, QString configPath,
                                                     ControllerClient* client, QString homeDir,
                                                     Millis readinessWindow, bool testFirst,
                                                     std::optional<Millis> testLimit) {
  if (state_ == MihomoState::running) co_return true;
  if (state_ == MihomoState::starting) co_return false;
  auto alive = alive_;
  lastError_.reset();
  exitReport_.reset();
  setState(MihomoState::starting);

  if (testFirst) {
    const ConfigTestResult test = co_await testCoreConfig(
        clock_, executable, configPath, homeDir, testLimit.value_or(kDefaultConfigTestLimit));
    if (!*alive) co_return false;
    if (state_ != MihomoState::starting) co_return false;
    if (!test.passed) {
      lastError_ = test.message;
      setState(MihomoState::crashed);
      co_return false;
    }
  }

  std::optional<QString> sddl;
  if (client && client->pipeName()) sddl = cachedControllerPipeSddl();

  auto run = std::make_shared<Run>();
  run->owner = this;
  std::weak_ptr<Run> weak = run;
  Clock* clock = &clock_;
  auto lineHandler = [weak, clock](bool isErr) {
    return [weak, clock, isErr](const std::string& line) {
      QByteArray bytes = QByteArray::fromStdString(line);
      postToLoop([weak, clock, isErr, bytes] {
        auto r = weak.lock();
        if (!r) return;
        CoreOutputCapture& c = isErr ? r->err : r->out;
        c.chunk(bytes.size() + 1, clock->monotonic());
        c.line(QString::fromUtf8(bytes));  // malformed bytes become U+FFFD
      });
    };
  };
  run->out.setLineCallback([weak](const QString& line) {
    auto r = weak.lock();
    if (r && r->owner && r->owner->state_ == MihomoState::starting)
      r->owner->logCap_.log(QStringLiteral("stdout"), line);
  });
  run->err.setLineCallback([weak](const QString& line) {
    auto r = weak.lock();
    if (r && r->owner) r->owner->logCap_.log(QStringLiteral("stderr"), line);
  });

  platform::ProcessOptions options;
  options.program = executable.toStdString();
  options.arguments = {"-d", homeDir.toStdString(), "-f", configPath.toStdString()};
  options.environment = userCoreEnvironment(sddl);
  options.onStdoutLine = lineHandler(false);
  options.onStderrLine = lineHandler(true);
  options.keepLines = 50;
  auto started = platform::Process::start(std::move(options));
  if (!started) {
    lastError_ = QStringLiteral("内核进程启动失败") + osErrorSuffix(started.code()) +
                 QStringLiteral(": ") + QString::fromStdString(started.status.message);
    setState(MihomoState::crashed);
    co_return false;
  }
  run->process = std::move(*started);
  run->spawnAt = clock_.monotonic();
  run_ = run;
  client_ = client;
  logCap_ = CoreOutputLogCap();
  probeAttempts_ = 0;
  {
    std::shared_ptr<platform::Process> proc = run->process;
    auto stop = run->stopWatch;
    std::thread([proc, stop, weak] {
      while (!stop->load()) {
        if (auto status = proc->waitFor(100ms)) {
          proc->waitOutputDone(1000ms);
          const int code = status->exitCode;
          postToLoop([weak, code] {
            auto r = weak.lock();
            if (!r) return;
            if (r->owner) {
              r->owner->onDirectCoreExit(r, code);
            } else {
              r->exited = true;
              r->exitCode = code;
            }
          });
          return;
        }
      }
    }).detach();
  }

  const Millis deadline = clock_.monotonic() + readinessWindow;
  for (;;) {
    const Millis now = clock_.monotonic();
    if (now >= deadline) break;
    if (state_ != MihomoState::starting || run_ != run) co_return false;
    const std::optional<QString>& failure =
        run->out.failureLine() ? run->out.failureLine() : run->err.failureLine();
    if (failure) {
      lastError_ = QStringLiteral("内核控制面监听失败: ") + *failure;
      failStart(*run, client);
      co_return false;
    }
    const Millis remaining = deadline - now;
    if (remaining <= Millis(0)) break;
    ++probeAttempts_;
    std::optional<QString> version;
    if (client) version = co_await client->fetchCoreVersion(remaining);
    if (!*alive) co_return false;
    if (state_ != MihomoState::starting || run_ != run) co_return false;
    if (!version) {
      co_await clock_.sleep(200ms);
      if (!*alive) co_return false;
      continue;
    }
    co_await clock_.sleep(250ms);
    if (!*alive) co_return false;
    if (state_ != MihomoState::starting || run_ != run) co_return false;
    const std::optional<QString>& late =
        run->out.failureLine() ? run->out.failureLine() : run->err.failureLine();
    if (!late) {
      setState(MihomoState::running);
      co_return true;
    }
    lastError_ = QStringLiteral("内核监听失败: ") + *late;
    failStart(*run, client);
    co_return false;
  }
  if (state_ != MihomoState::starting || run_ != run) co_return false;
  const QString tail = processOutputTail(run->out, run->err);
  QString probe =
      QStringLiteral("\n[probe=") +
      (client && client->lastProbeError() ? *client->lastProbeError() : QStringLiteral("none"));
  if (client && client->pipeName()) {
    const auto* sel = client->selector();
    probe += QStringLiteral(" pipe=") +
             (sel && sel->lastPipeError() ? *sel->lastPipeError() : QStringLiteral("none"));
  }
  probe += u']';
  lastError_ = QStringLiteral("内核 ") + QString::number(readinessWindow.count() / 1000) +
               QStringLiteral("s 内控制面未就绪") +
               (tail.isEmpty() ? QStringLiteral("(内核无任何输出)") : tail) + probe;
  failStart(*run, client);
  co_return false;
}

QCoro::Task<void> DirectCoreProcess::stopDirectCoreProcess() {
  auto run = run_;
  if (!run || !run->process) co_return;
  auto alive = alive_;
  setState(MihomoState::stopping);
  if (!run->exited) {
    run->process->terminate();
    AsyncSlot<bool> gone;
    run->exitWaiters.push_back(gone);
    const bool ended = co_await awaitAtMost(clock_, gone, 5000ms);
    if (!*alive) co_return;
    if (!ended && !run->exited) {
      run->process->kill();
      AsyncSlot<bool> killed;
      run->exitWaiters.push_back(killed);
      co_await awaitAtMost(clock_, killed, 3000ms);
      if (!*alive) co_return;
    }
  }
  if (run_ == run) run_.reset();
  run->stopWatch->store(true);
  setState(MihomoState::stopped);
}

// ---------------------------------------------------------------------------------------------

UserCoreLauncher::UserCoreLauncher(Clock& clock, QString coreExecutablePath, QString homeDir,
                                   ControllerClient* controllerClient, Budget startBudget)
    : clock_(clock),
      executable_(std::move(coreExecutablePath)),
      homeDir_(std::move(homeDir)),
      client_(controllerClient),
      budget_(std::move(startBudget)),
      process_(new DirectCoreProcess(clock, this)) {
  connect(process_, &DirectCoreProcess::stateChanged, this, &CoreLauncher::stateChanged);
}

QCoro::Task<bool> UserCoreLauncher::start(QString configPath) {
  const StartBudgetSplit split = splitStartBudget(budget_ ? budget_() : std::nullopt);
  co_return co_await process_->startCoreDirect(executable_, configPath, client_, homeDir_,
                                               split.readiness, split.testLimit.has_value(),
                                               split.testLimit);
}

QCoro::Task<void> UserCoreLauncher::stop() { co_await process_->stopDirectCoreProcess(); }

QMap<QString, QString> UserCoreLauncher::exitInformation() const {
  if (!process_->exitReport()) return {};
  return coreDiagnosticsMap(*process_->exitReport());
}

}  // namespace vusk
