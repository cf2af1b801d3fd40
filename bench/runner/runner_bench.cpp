// The runner's start beside an empty Qt Quick window's, one run each, printed as ratios:
// start → first frame and "main:after-runApp" in the boot log, and the resident memory 10 s
// after the first frame. Usage: bench_runner [bin folder] (default: this program's folder).

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Spawns two programs one after the other, times each from just before its spawn until its own
// output shows it is ready, then samples its memory and kills it. main sets up a throwaway folder
// and the environment first, because both children inherit them through environ. A figure that was
// never obtained stays at -1. The targets are only printed; the exit code is 1 just when a figure
// is missing.
extern char** environ;

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A file that does not exist yet reads as an empty string, so the readiness tests can poll before
// the child has written anything.
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The +6 skips "VmRSS:" and atol skips the blanks after it, so a line with 5120 kB gives 5120. A
// child that has exited but is not yet reaped has no such line and gives -1.
long residentKiB(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

pid_t spawn(const std::string& exe, const fs::path& out) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  std::string arg0 = exe;
  char* argv[] = {arg0.data(), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

struct Start {
  double readyMs = -1;  // until everything `ready` waits for was seen
  long rssKiB = -1;     // 10 s after that
};

Start measure(const std::string& exe, const fs::path& out,
              const std::function<bool(pid_t)>& ready) {
  Start s;
  const auto t0 = Clock::now();
  const pid_t pid = spawn(exe, out);
  if (pid <= 0) return s;
  while (Clock::now() - t0 < 60s) {
    // Tested before the exit check below, so a child that shows its marks and exits at once still
    // gets its time.
    if (ready(pid)) {
      s.readyMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      break;
    }
    // The child ended before it was ready and is reaped here. Returning now skips the kill, since
    // the pid may already belong to another process.
    if (waitpid(pid, nullptr, WNOHANG) == pid) return s;
    std::this_thread::sleep_for(1ms);
  }
  if (s.readyMs >= 0) {
    std::this_thread::sleep_for(10s);
    s.rssKiB = residentKiB(pid);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  std::error_code ec;
  const fs::path bin =
      argc > 1 ? fs::path(argv[1]) : fs::read_symlink("/proc/self/exe", ec).parent_path();
  const fs::path work =
      fs::temp_directory_path() / ("vusk-bench-runner-" + std::to_string(getpid()));
  fs::create_directories(work / "tmp");
  fs::create_directories(work / "home");
  // The final 0 keeps a platform or backend the caller has set; the 1s below replace the caller's
  // folders with ones inside work.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QT_QUICK_BACKEND", "software", 0);
  setenv("TEMP", (work / "tmp").c_str(), 1);
  setenv("TMP", (work / "tmp").c_str(), 1);
  setenv("HOME", (work / "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (work / "home/.config").c_str(), 1);
  setenv("XDG_DATA_HOME", (work / "home/.local/share").c_str(), 1);
  setenv("XDG_CACHE_HOME", (work / "home/.cache").c_str(), 1);
  setenv("VUSK_PLATFORM_ROOT", (work / "platform").c_str(), 1);

  const fs::path emptyOut = work / "empty.out";
  const Start empty = measure((bin / "bench_runner_empty_window").string(), emptyOut, [&](pid_t) {
    return readFile(emptyOut).find("first-frame") != std::string::npos;
  });
  // The log's name carries the child's pid, known only after the spawn, which is why measure
  // passes it to ready. Both marks must be present, in either order.
  const Start runner = measure((bin / "Vusk").string(), work / "vusk.out", [&](pid_t pid) {
    const std::string log =
        readFile(work / "tmp" / ("vusk-boot-diagnostics-" + std::to_string(pid) + ".log"));
    return log.find("main:first-frame-rasterized") != std::string::npos &&
           log.find("main:after-runApp") != std::string::npos;
  });
  // Both outputs have been read by now. Removing the folder before the check covers failed starts
  // too, and ec keeps a removal error from throwing.
  fs::remove_all(work, ec);
  if (empty.readyMs < 0 || runner.readyMs < 0 || empty.rssKiB <= 0 || runner.rssKiB <= 0) {
    std::fprintf(stderr, "bench_runner: a start did not reach its first frame\n");
    return 1;
  }
  const double timeRatio = runner.readyMs / empty.readyMs;
  const double memRatio = double(runner.rssKiB) / double(empty.rssKiB);
  std::printf(
      "start to first frame and after-runApp: %.0f ms, empty window %.0f ms: %.2fx (target <= "
      "1.5x)\n",
      runner.readyMs, empty.readyMs, timeRatio);
  std::printf(
      "resident memory 10 s after the first frame: %ld KiB, empty window %ld KiB: %.2fx (target <= "
      "1.5x)\n",
      runner.rssKiB, empty.rssKiB, memRatio);
  return 0;
}
