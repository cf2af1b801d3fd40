#include "service/hub/core_runtime.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <system_error>
#include <thread>

#include "platform/process.h"
#include "service/hub/config_confinement.h"
#include "service/hub/helper_clock.h"
#include "service/hub/helper_log.h"
#include "service/hub/start_checks.h"
#include "service/hub/text.h"
#include "service/hub/tun_detection.h"
#include "service/windows/file_access.h"
#include "service/windows/helper_main.h"

extern char** environ;

namespace vusk::helper {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The descriptor number the core's image is handed over on (read by the kernel at exec).
constexpr int kCoreImageFd = 10;

// A stopped core gets this long to go before the stop moves on and leaves it to be reaped.
constexpr auto kStopWait = 5s;

struct CoreState {
  std::mutex operation;
  std::mutex slotMutex;
  std::unique_ptr<platform::Process> slot;
  std::atomic<std::uint64_t> generation{0};
  std::atomic<std::uint32_t> session{0};
  std::mutex launchTimeMutex;
  std::optional<HelperClock::TimePoint> launchTime;
  std::atomic<bool> quickCrash{false};
  std::mutex historyMutex;
  std::deque<HelperClock::TimePoint> crashHistory;
  std::mutex savedMutex;
  std::optional<StartParams> saved;
  std::mutex runnerMutex;
  MetricRunner metricRunner;
  std::function<void(pid_t)> restartHook;
  std::atomic<bool> startsRefused{false};
};

CoreState& core() {
  static CoreState* state = new CoreState();  // lives as long as detached threads may use it
  return *state;
}

std::optional<std::string> valueAfter(const std::vector<std::string>& args, const char* flag) {
  for (size_t i = 0; i + 1 < args.size(); i += 2)
    if (args[i] == flag) return args[i + 1];
  return std::nullopt;
}

// Ends a core process: terminate at once, wait a bounded time, else leave it to a reaper.
void endProcess(std::unique_ptr<platform::Process> process) {
  if (!process) return;
  process->kill();
  if (!process->waitFor(kStopWait)) {
    appendHelperLog("[supervisor] core pid=" + std::to_string(process->pid()) +
                    " did not end after termination; it is reaped when it does");
    process->detach();
  }
}

void deleteRunKeyFiles() {
  const auto run = helperRunDirectory();
  if (run.ok()) deleteKeyFiles(run.value());
}

// Empties the slot when the generation is still `g` (the ended process goes with it).
void emptySlotIf(std::uint64_t g) {
  std::unique_ptr<platform::Process> old;
  {
    std::lock_guard lock(core().slotMutex);
    if (core().generation.load() == g) old = std::move(core().slot);
  }
}

}  // namespace

std::map<std::string, std::optional<std::string>> coreEnvironmentOverrides() {
  std::map<std::string, std::optional<std::string>> out;
  for (char** e = environ; e && *e; ++e) {
    const std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('='));
    for (const char* removed : removedCoreEnvironment)
      if (equalsIgnoringAsciiCase(name, removed)) out[name] = std::nullopt;
    for (const char* removed : removedHelperEnvironment)
      if (equalsIgnoringAsciiCase(name, removed)) out[name] = std::nullopt;
  }
  return out;
}

std::string_view tunMetricScript() {
  static constexpr std::string_view kScript = R"PS(
$wintunAdapters = Get-NetAdapter -ErrorAction SilentlyContinue | Where-Object {
  $_.InterfaceDescription -match 'Wintun' -or $_.DriverFileName -match 'wintun\.sys'
}
if ($wintunAdapters) {
  $wintunAdapters | ForEach-Object {
    Set-NetIPInterface -InterfaceIndex $_.ifIndex -InterfaceMetric 1 -AutomaticMetric Disabled -ErrorAction SilentlyContinue
    Write-Output "metric=1 set on $($_.Name) (ifIndex=$($_.ifIndex))"
  }
} else {
  Write-Output "no wintun adapter yet"
  exit 1
}
)PS";
  return kScript;
}

MetricCommand tunMetricCommand(const std::string& systemRoot) {
  std::string root = systemRoot;
  while (!root.empty() && (root.back() == '\\' || root.back() == '/')) root.pop_back();
  return MetricCommand{root + "\\System32\\WindowsPowerShell\\v1.0\\powershell.exe",
                       {"-NoProfile", "-NonInteractive", "-WindowStyle", "Hidden", "-Command",
                        std::string(tunMetricScript())}};
}

void setRestartHookForTesting(std::function<void(pid_t)> hook) {
  std::lock_guard lock(core().runnerMutex);
  core().restartHook = std::move(hook);
}

void setMetricRunner(MetricRunner runner) {
  std::lock_guard lock(core().runnerMutex);
  core().metricRunner = std::move(runner);
}

std::mutex& coreOperationLock() { return core().operation; }
std::uint64_t coreGeneration() { return core().generation.load(); }
std::uint32_t coreSessionId() { return core().session.load(); }
bool quickCrashFlag() { return core().quickCrash.load(); }

bool coreRunning() {
  std::lock_guard lock(core().slotMutex);
  return core().slot != nullptr;
}

std::optional<pid_t> corePid() {
  std::lock_guard lock(core().slotMutex);
  if (!core().slot) return std::nullopt;
  return core().slot->pid();
}

Checked<std::unique_ptr<platform::Process>> helperLaunchCore(const StartParams& params) {
  if (auto err = validateStartArgs(params.args)) return refusal("invalid args: " + *err);
  auto corePath = verifyCoreExecutable(params.path);
  if (!corePath.ok()) return refusal(corePath.error());
  const std::vector<std::string> args = params.args.value_or(std::vector<std::string>{});
  const bool tun = configEnablesTun(args);

  std::error_code ec;
  const fs::path home = fs::canonical(valueAfter(args, "-d").value_or(""), ec);
  if (ec) return refusal("confine: " + osErrorText(ec));
  const fs::path config = fs::canonical(valueAfter(args, "-f").value_or(""), ec);
  if (ec) return refusal("confine: " + osErrorText(ec));
  const auto run = helperRunDirectory();
  if (!run.ok()) return refusal("confine: " + run.error());
  const bool quick = core().quickCrash.exchange(false);
  auto coreArgs = confineCoreConfig(home, config, run.value(), quick);
  if (!coreArgs.ok()) return refusal("confine: " + coreArgs.error());

  // Hash the very file that is started: the descriptor stays open until the process exists
  // and the process is started from it, so the file cannot be swapped in between.
  const int coreFd = ::open(corePath.value().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (coreFd < 0) return refusal(osErrorText(errno));
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{coreFd};
  if (auto writable = openFileWritableByOthers(coreFd, corePath.value()))
    return refusal("core may be changed by other users: " + *writable);
  const auto digest = sha256FdHex(coreFd);
  const std::string allowed = allowedCoreDigest();
  if (!digest.ok() || digest.value() != allowed)
    return refusal("The SHA256 hash of the program requesting execution is: " +
                   (digest.ok() ? digest.value() : std::string()) +
                   ". The helper program only allows execution of applications with the SHA256 "
                   "hash: " +
                   allowed + ".");

  {
    std::lock_guard lock(core().launchTimeMutex);
    core().launchTime = helperClock().now();
  }
  platform::ProcessOptions options;
  options.program = "/proc/self/fd/" + std::to_string(kCoreImageFd);
  options.passDescriptors = {{kCoreImageFd, coreFd}};
  options.arguments = coreArgs.value();
  options.environment = coreEnvironmentOverrides();
  options.keepLines = 0;
  options.onStdoutLine = [](const std::string& line) {
    if (isNotableCoreLine(line)) appendHelperLog(utf8Lossy(line));
  };
  options.onStderrLine = [](const std::string& line) { appendHelperLog(utf8Lossy(line)); };
  auto started = platform::Process::start(std::move(options));
  if (!started) return refusal(started.status.message);
  if (tun) {
    try {
      std::thread(tunMetricWorker).detach();
    } catch (const std::system_error& e) {
      // The core runs without the metric tweak; that is all this costs.
      appendHelperLog(std::string("[tun-metric] task could not start: ") + e.what());
    }
  }
  return std::move(*started);
}

std::string helperStopCore() {
  core().generation.fetch_add(1);
  core().session.store(0);
  std::lock_guard lock(core().slotMutex);
  endProcess(std::move(core().slot));
  deleteRunKeyFiles();
  return {};
}

void coreSupervisor(std::uint64_t g) {
  auto& s = core();
  for (;;) {
    helperClock().sleepFor(1s);
    if (s.generation.load() != g) return;
    {
      std::lock_guard lock(s.slotMutex);
      if (s.generation.load() != g || !s.slot) return;
      if (s.slot->running() || !s.slot->exitStatus()) continue;
    }
    // The restart rewrites the run folder, so it runs under the operation lock like any
    // /start; while another operation holds it, look again at the next poll.
    std::unique_lock operation(s.operation, std::try_to_lock);
    if (!operation.owns_lock()) {
      if (s.generation.load() != g) return;
      continue;
    }
    if (s.generation.load() != g || s.startsRefused.load()) return;

    const auto now = helperClock().now();
    {
      std::lock_guard lock(s.launchTimeMutex);
      if (s.launchTime && now - *s.launchTime < 20s) s.quickCrash.store(true);
      s.launchTime.reset();
    }
    {
      std::lock_guard lock(s.historyMutex);
      while (!s.crashHistory.empty() &&
             std::chrono::duration_cast<std::chrono::seconds>(now - s.crashHistory.front()) >= 60s)
        s.crashHistory.pop_front();
      if (s.crashHistory.size() >= 3) {
        appendHelperLog(
            "[supervisor] core 60s 内已崩溃重启 3 次, 放弃自动重启 (检查配置/系统环境)");
        emptySlotIf(g);
        return;
      }
      s.crashHistory.push_back(now);
    }
    std::optional<StartParams> saved;
    {
      std::lock_guard lock(s.savedMutex);
      saved = s.saved;
    }
    if (!saved) return;
    std::optional<std::string> invalid = validateStartArgs(saved->args);
    if (!invalid) {
      const auto exe = verifyCoreExecutable(saved->path);
      if (!exe.ok()) invalid = exe.error();
    }
    if (invalid) {
      appendHelperLog("[supervisor] core 异常退出, 校验不通过, 不自动重启: " + *invalid);
      emptySlotIf(g);
      return;
    }
    auto launched = helperLaunchCore(*saved);
    if (!launched.ok()) {
      appendHelperLog("[supervisor] core 重启失败: " + launched.error());
      emptySlotIf(g);
      return;
    }
    std::function<void(pid_t)> hook;
    {
      std::lock_guard lock(s.runnerMutex);
      hook = s.restartHook;
    }
    if (hook) hook(launched.value()->pid());
    std::unique_ptr<platform::Process> ended;
    {
      std::lock_guard lock(s.slotMutex);
      if (s.generation.load() != g) {
        endProcess(std::move(launched.value()));
        return;
      }
      ended = std::move(s.slot);
      s.slot = std::move(launched.value());
      appendHelperLog("[supervisor] core 异常退出, 已自动重启");
    }
  }
}

void refuseCoreStarts() { core().startsRefused.store(true); }

std::string handleStartRequest(const StartParams& request, const RequestContext& context) {
  auto& s = core();
  std::lock_guard operation(s.operation);
  if (s.startsRefused.load()) return kServiceStoppingText;
  if (auto err = validateStartArgs(request.args)) return "invalid args: " + *err;
  auto corePath = verifyCoreExecutable(request.path);
  if (!corePath.ok()) return corePath.error();
  StartParams params = request;
  params.path = corePath.value();

  helperStopCore();
  // The session of the connection that carried this request, not of whichever process of the
  // user connected last.
  s.session.store(context.peerSession);
  if (params.purge.value_or(false)) {
    const auto run = helperRunDirectory();
    if (run.ok()) purgeRunDirectory(run.value());
  }
  sweepOrphanCores(params.path);
  {
    std::lock_guard lock(s.historyMutex);
    s.crashHistory.clear();
  }
  auto launched = helperLaunchCore(params);
  if (!launched.ok()) {
    appendHelperLog(launched.error());
    return launched.error();
  }
  {
    std::lock_guard lock(s.savedMutex);
    s.saved = params;
  }
  {
    std::lock_guard lock(s.slotMutex);
    s.slot = std::move(launched.value());
  }
  const std::uint64_t g = s.generation.fetch_add(1) + 1;
  try {
    std::thread(coreSupervisor, g).detach();
  } catch (const std::system_error& e) {
    // A core nobody watches would run on with rights, never restarted nor cleaned up: take
    // it back and say so rather than report a start.
    helperStopCore();
    const std::string text = std::string("core supervisor could not start: ") + e.what();
    appendHelperLog(text);
    return text;
  }
  return {};
}

std::string handleStopRequest() {
  std::lock_guard operation(core().operation);
  return helperStopCore();
}

std::string handlePurgeRequest() {
  std::lock_guard operation(core().operation);
  const auto run = helperRunDirectory();
  if (run.ok()) purgeRunDirectory(run.value());
  return "ok";
}

HelperRoutes helperRoutes() {
  HelperRoutes routes;
  routes.start = handleStartRequest;
  routes.stop = handleStopRequest;
  routes.purge = handlePurgeRequest;
  return routes;
}

void sweepOrphanCores(const fs::path& corePath) {
  std::error_code ec;
  const fs::path canonical = fs::canonical(corePath, ec);
  if (ec) {
    appendHelperLog("[orphan] 核路径解析失败, 跳过清孤儿: " + osErrorText(ec));
    return;
  }
  std::vector<pid_t> excluded{::getpid()};
  if (const auto pid = corePid()) excluded.push_back(*pid);
  for (const pid_t pid : platform::findProcessesByExecutable(canonical)) {
    if (std::find(excluded.begin(), excluded.end(), pid) != excluded.end()) continue;
    const bool ok = ::kill(pid, SIGKILL) == 0;
    appendHelperLog("[orphan] 清理残留核 pid=" + std::to_string(pid) + (ok ? " ok" : " failed"));
  }
}

void sessionLogoffWorker(std::uint32_t session) {
  std::unique_lock operation(core().operation);
  const std::uint32_t owner = core().session.load();
  if (owner != 0 && owner != session) {
    operation.unlock();
    appendHelperLog("[session] 会话 " + std::to_string(session) + " 注销, 内核是会话 " +
                    std::to_string(owner) + " 起的, 不停");
    return;
  }
  const bool had = coreRunning();
  helperStopCore();
  operation.unlock();
  appendHelperLog("[session] 用户会话 " + std::to_string(session) + " 注销, 停止内核 (原来" +
                  (had ? "有核" : "没有核") + "在跑)");
}

void tunMetricWorker() {
  MetricRunner runner;
  {
    std::lock_guard lock(core().runnerMutex);
    runner = core().metricRunner;
  }
  if (!runner) return;
  for (int attempt = 1; attempt <= 10; ++attempt) {
    helperClock().sleepFor(500ms);
    const auto run = runner();
    if (!run.ok()) {
      appendHelperLog("[tun-metric] PowerShell spawn error: " + run.error());
      return;
    }
    if (run.value().exitCode == 0) {
      appendHelperLog("[tun-metric] attempt " + std::to_string(attempt) +
                      " ok: " + trimmed(utf8Lossy(run.value().standardOutput)));
      return;
    }
    if (attempt == 10)
      appendHelperLog("[tun-metric] gave up after 10 attempts: stdout=" +
                      trimmed(utf8Lossy(run.value().standardOutput)) +
                      " stderr=" + trimmed(utf8Lossy(run.value().standardError)));
  }
}

void resetCoreStateForTesting() {
  auto& s = core();
  std::lock_guard operation(s.operation);
  helperStopCore();
  std::lock_guard a(s.historyMutex);
  s.crashHistory.clear();
  std::lock_guard b(s.savedMutex);
  s.saved.reset();
  std::lock_guard c(s.launchTimeMutex);
  s.launchTime.reset();
  s.quickCrash.store(false);
  s.startsRefused.store(false);
}

}  // namespace vusk::helper
