#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "platform/process_info.h"

extern char** environ;

namespace vusk::platform {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Process::State {
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<std::string> lines[2];
  uint64_t bytes[2] = {0, 0};
  bool done[2] = {false, false};
  size_t keep = 1000;
  std::function<void(const std::string&)> callbacks[2];
  std::mutex callbackMutex;  // held while a callback runs; the destructor waits on it
  bool callbacksOff = false;
  std::mutex exitMutex;
  std::optional<ExitStatus> exit;
};

namespace {

void readerLoop(std::shared_ptr<Process::State> state, int fd, int which) {
  std::string line;
  bool pendingCr = false;
  char buf[8192];
  auto emit = [&](std::string l) {
    {
      std::lock_guard lock(state->mutex);
      state->lines[which].push_back(l);
      while (state->lines[which].size() > state->keep) state->lines[which].pop_front();
    }
    std::lock_guard cb(state->callbackMutex);
    if (!state->callbacksOff && state->callbacks[which]) state->callbacks[which](l);
  };
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    {
      std::lock_guard lock(state->mutex);
      state->bytes[which] += static_cast<uint64_t>(n);
    }
    for (ssize_t i = 0; i < n; ++i) {
      char c = buf[i];
      if (pendingCr) {
        pendingCr = false;
        if (c == '\n') continue;  // the LF of a CR LF
      }
      if (c == '\r' || c == '\n') {
        pendingCr = c == '\r';
        emit(std::move(line));
        line.clear();
      } else {
        line.push_back(c);
      }
    }
  }
  if (!line.empty()) emit(std::move(line));
  ::close(fd);
  std::lock_guard lock(state->mutex);
  state->done[which] = true;
  state->cv.notify_all();
}

ExitStatus decode(int status) {
  if (WIFSIGNALED(status)) return {128 + WTERMSIG(status), true, WTERMSIG(status)};
  return {WEXITSTATUS(status), false, 0};
}

std::vector<std::string> buildEnvironment(const ProcessOptions& o) {
  std::map<std::string, std::string> env;
  if (o.inheritEnvironment)
    for (char** e = environ; e && *e; ++e) {
      std::string kv(*e);
      auto eq = kv.find('=');
      if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
  for (const auto& [k, v] : o.environment) {
    if (v)
      env[k] = *v;
    else
      env.erase(k);
  }
  std::vector<std::string> out;
  for (auto& [k, v] : env) out.push_back(k + "=" + v);
  return out;
}

}  // namespace

Result<std::unique_ptr<Process>> Process::start(ProcessOptions o) {
  int out[2], err[2], in[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return Status::fromErrno(errno);
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return Status::fromErrno(errno);
  }
  if (::pipe2(in, O_CLOEXEC) != 0) {
    for (int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
    return Status::fromErrno(errno);
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  if (o.outputFile.empty()) {
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  } else {
    posix_spawn_file_actions_addopen(&fa, 1, o.outputFile.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
  }
  int highest = 2;
  for (const auto& [childFd, parentFd] : o.passDescriptors) {
    posix_spawn_file_actions_adddup2(&fa, parentFd, childFd);
    highest = std::max(highest, childFd);
  }
  posix_spawn_file_actions_addclosefrom_np(&fa, highest + 1);
  if (!o.workingDirectory.empty())
    posix_spawn_file_actions_addchdir_np(&fa, o.workingDirectory.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (o.newSession) flags |= POSIX_SPAWN_SETSID;
  posix_spawnattr_setflags(&attr, flags);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);

  std::vector<std::string> args;
  args.push_back(o.program.string());
  args.insert(args.end(), o.arguments.begin(), o.arguments.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  auto envs = buildEnvironment(o);
  std::vector<char*> envp;
  for (auto& e : envs) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  const bool search = o.program.string().find('/') == std::string::npos;
  int rc = search ? ::posix_spawnp(&pid, argv[0], &fa, &attr, argv.data(), envp.data())
                  : ::posix_spawn(&pid, argv[0], &fa, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (rc != 0) {
    for (int fd : {in[1], out[0], err[0]}) ::close(fd);
    return Status::fromErrno(rc, o.program.string());
  }
  std::unique_ptr<Process> p(new Process);
  p->pid_ = pid;
  p->stdinFd_ = in[1];
  p->pidFd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  p->state_ = std::make_shared<State>();
  p->state_->keep = o.keepLines;
  p->state_->callbacks[0] = std::move(o.onStdoutLine);
  p->state_->callbacks[1] = std::move(o.onStderrLine);
  std::thread(readerLoop, p->state_, out[0], 0).detach();
  std::thread(readerLoop, p->state_, err[0], 1).detach();
  return p;
}

void Process::detach() {
  detached_ = true;
  std::thread([state = state_, pid = pid_] {
    int status = 0;
    {
      std::lock_guard lock(state->exitMutex);
      if (state->exit) return;
    }
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

Process::~Process() {
  if (detached_) {
    if (stdinFd_ >= 0) ::close(stdinFd_);
    if (pidFd_ >= 0) ::close(pidFd_);
    return;
  }
  {
    std::lock_guard cb(state_->callbackMutex);
    state_->callbacksOff = true;
  }
  if (!exitStatus()) {
    kill();
    wait();
  }
  if (stdinFd_ >= 0) ::close(stdinFd_);
  if (pidFd_ >= 0) ::close(pidFd_);
}

std::optional<ExitStatus> Process::exitStatus() {
  std::lock_guard lock(state_->exitMutex);
  if (state_->exit) return state_->exit;
  int status = 0;
  pid_t r = ::waitpid(pid_, &status, WNOHANG);
  if (r == pid_) state_->exit = decode(status);
  return state_->exit;
}

bool Process::running() { return !exitStatus().has_value(); }

std::optional<ExitStatus> Process::waitFor(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    if (auto e = exitStatus()) return e;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return std::nullopt;
    if (pidFd_ >= 0) {
      pollfd p{pidFd_, POLLIN, 0};
      ::poll(&p, 1, static_cast<int>(left.count()));
    } else {
      std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(5)));
    }
  }
}

ExitStatus Process::wait() {
  for (;;)
    if (auto e = waitFor(std::chrono::hours(24))) return *e;
}

void Process::terminate() {
  if (!exitStatus()) ::kill(pid_, SIGTERM);
}

void Process::kill() {
  if (!exitStatus()) ::kill(pid_, SIGKILL);
}

std::optional<ExitStatus> Process::stop(std::chrono::milliseconds termLimit,
                                        std::chrono::milliseconds killLimit) {
  terminate();
  if (auto e = waitFor(termLimit)) return e;
  kill();
  return waitFor(killLimit);
}

void Process::closeStdin() {
  if (stdinFd_ >= 0) ::close(stdinFd_);
  stdinFd_ = -1;
}

bool Process::writeStdin(const std::string& data) {
  size_t done = 0;
  while (stdinFd_ >= 0 && done < data.size()) {
    ssize_t n = ::write(stdinFd_, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return stdinFd_ >= 0;
}

std::vector<std::string> Process::stdoutLines() const {
  std::lock_guard lock(state_->mutex);
  return {state_->lines[0].begin(), state_->lines[0].end()};
}

std::vector<std::string> Process::stderrLines() const {
  std::lock_guard lock(state_->mutex);
  return {state_->lines[1].begin(), state_->lines[1].end()};
}

uint64_t Process::stdoutBytes() const {
  std::lock_guard lock(state_->mutex);
  return state_->bytes[0];
}

uint64_t Process::stderrBytes() const {
  std::lock_guard lock(state_->mutex);
  return state_->bytes[1];
}

bool Process::waitOutputDone(std::chrono::milliseconds limit) {
  std::unique_lock lock(state_->mutex);
  return state_->cv.wait_for(lock, limit, [&] { return state_->done[0] && state_->done[1]; });
}

std::optional<fs::path> findOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path || name.empty() || name.find('/') != std::string::npos) return std::nullopt;
  std::stringstream folders(path);
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (folder.empty()) continue;
    const fs::path candidate = fs::path(folder) / name;
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return std::nullopt;
}

Result<CommandResult> runCommand(const fs::path& program, const std::vector<std::string>& arguments,
                                 std::chrono::milliseconds limit,
                                 const std::map<std::string, std::optional<std::string>>& env) {
  ProcessOptions o;
  o.program = program;
  o.arguments = arguments;
  o.environment = env;
  o.keepLines = 100000;
  auto p = Process::start(std::move(o));
  if (!p) return p.status;
  (*p)->closeStdin();
  CommandResult r;
  auto e = (*p)->waitFor(limit);
  if (!e) {
    r.timedOut = true;
    (*p)->kill();
    e = (*p)->wait();
  }
  (*p)->waitOutputDone(std::chrono::seconds(2));
  r.exitCode = e->exitCode;
  auto join = [](const std::vector<std::string>& lines) {
    std::string s;
    for (auto& l : lines) s += l + "\n";
    return s;
  };
  r.standardOutput = join((*p)->stdoutLines());
  r.standardError = join((*p)->stderrLines());
  return r;
}

std::vector<ProcessEntry> listProcesses() {
  std::vector<ProcessEntry> out;
  DIR* d = ::opendir("/proc");
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    char* end = nullptr;
    long pid = std::strtol(e->d_name, &end, 10);
    if (!end || *end || pid <= 0) continue;
    ProcessEntry entry;
    entry.pid = static_cast<pid_t>(pid);
    auto uid = processUserId(entry.pid);
    if (!uid) continue;  // gone meanwhile
    entry.uid = *uid;
    entry.executable = processImagePath(entry.pid).value_or(fs::path());
    out.push_back(std::move(entry));
  }
  ::closedir(d);
  return out;
}

std::vector<pid_t> findProcessesByExecutable(const fs::path& executable,
                                             std::optional<uint32_t> uid) {
  std::vector<pid_t> out;
  std::error_code ec;
  const fs::path canonical = fs::weakly_canonical(executable, ec);
  const auto identity = fileIdentity(executable);
  for (const auto& p : listProcesses()) {
    if (uid && p.uid != *uid) continue;
    bool match = !p.executable.empty() && !ec && p.executable == canonical;
    if (!match && identity) match = processImageIdentity(p.pid) == identity;
    if (match) out.push_back(p.pid);
  }
  return out;
}

std::optional<pid_t> tcpListenerOwner(uint16_t port) {
  std::set<std::string> inodes;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
      std::istringstream ss(line);
      std::string sl, local, remote, st, queues, timer, retr, uidField, timeout, inode;
      if (!(ss >> sl >> local >> remote >> st >> queues >> timer >> retr >> uidField >> timeout >>
            inode))
        continue;
      if (st != "0A") continue;  // LISTEN
      auto colon = local.rfind(':');
      if (colon == std::string::npos) continue;
      if (std::strtoul(local.substr(colon + 1).c_str(), nullptr, 16) != port) continue;
      if (inode != "0") inodes.insert("socket:[" + inode + "]");
    }
  }
  if (inodes.empty()) return std::nullopt;
  for (const auto& p : listProcesses()) {
    std::error_code ec;
    for (auto it = fs::directory_iterator("/proc/" + std::to_string(p.pid) + "/fd", ec);
         !ec && it != fs::directory_iterator(); it.increment(ec)) {
      std::error_code lec;
      auto target = fs::read_symlink(it->path(), lec);
      if (!lec && inodes.count(target.string())) return p.pid;
    }
  }
  return std::nullopt;
}

}  // namespace vusk::platform
