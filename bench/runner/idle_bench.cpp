// What a still client costs, page by page, beside an empty Qt Quick window measured in the
// same run. The client runs as Vusk runs it (this program is the client when the channel
// variable is set, as the user journeys' program is), against the stand-in peers on loopback,
// with the demo account signed in and stored; on each page it waits 2 s, then counts the
// window's frames and the process's processor time over 10 s. It also prints where the
// resident memory goes on the sign-in page (10 s after the first frame, no web page opened) and
// where the start to the first frame goes, from the boot log's marks.
//
// Usage: bench_runner_idle [skin ...] (from the build's bin folder; the client starts the
// stand-in core from there). With skins named, only the connected home page of each is
// measured, as a build of that skin shows it.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "journeys/channel.h"
#include "journeys/client_driver.h"
#include "journeys/journey.h"
#include "journeys/journey_run.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace vusk::journeys;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kSettle = 2s;
constexpr auto kWindow = 10s;

long steadyMillis() {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
          .count());
}

long cpuMillisOf(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  long ticks = 0;
  for (int i = 1; i <= 13 && fields >> field; ++i)
    if (i >= 12) ticks += std::stol(field);
  return ticks * 1000 / ::sysconf(_SC_CLK_TCK);
}

struct Row {
  std::string page;
  bool looping = false;  // the page shows a loop the design asks for
  double framesPerSecond = 0;
  double cpuPercent = 0;
};

std::vector<Row>& rows() {
  static std::vector<Row> all;
  return all;
}

// Where the resident memory goes, by what the mapping holds, in the order printed.
struct MemoryPart {
  std::string kind;
  long kib = 0;
};
std::vector<MemoryPart>& memorySplit() {
  static std::vector<MemoryPart> split;
  return split;
}
long& residentTotal() {
  static long total = 0;
  return total;
}
// The boot log of the first start.
std::string& bootLog() {
  static std::string text;
  return text;
}

void readBootLog(long pid) {
  const char* tmp = std::getenv("TMP");
  std::ifstream in(fs::path(tmp ? tmp : "/tmp") /
                   ("vusk-boot-diagnostics-" + std::to_string(pid) + ".log"));
  bootLog().assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const char* const kWebEngineLibraries = "web engine: its libraries";
const char* const kWebEngineProcesses = "web engine: its processes (pages, renderers)";
const char* const kFontFiles = "fonts: font files and the font cache";
const char* const kFontLibraries = "fonts: font libraries (FreeType, HarfBuzz, Fontconfig)";
const char* const kQmlLibraries = "QML and Qt Quick libraries and QML plugins";
const char* const kJsHeap = "QML: JavaScript heap and JIT code";
const char* const kQmlDiskCache = "QML: disk cache (.qmlc)";
const char* const kClientCode = "the client's code and its compiled QML";
const char* const kOtherQt = "other Qt libraries";
const char* const kSystemLibraries = "system libraries";
const char* const kOtherFiles = "other mapped files";
const char* const kSmallHeap = "heap: small blocks (QML objects, bindings, scene graph nodes)";
const char* const kLargeHeap =
    "heap: large blocks and thread arenas (image pixels, painted items' buffers)";
const char* const kStacks = "stacks";

std::string kindOf(const std::string& path, const std::string& exe) {
  auto has = [&](const char* s) { return path.find(s) != std::string::npos; };
  if (path == "[heap]") return kSmallHeap;
  if (path.rfind("[stack", 0) == 0) return kStacks;
  if (has("JSGCHeap") || has("JITCode")) return kJsHeap;
  if (path.empty() || path[0] == '[' || path.rfind("/memfd:", 0) == 0 ||
      path.rfind("/dev/zero", 0) == 0 || path.rfind("/SYSV", 0) == 0)
    return kLargeHeap;
  if (has("WebEngine") || has("WebChannel") || has("Positioning") || has("qtwebengine") ||
      has("icudtl"))
    return kWebEngineLibraries;
  if (has(".ttf") || has(".otf") || has(".ttc") || has(".pfb") || has("/fontconfig/"))
    return kFontFiles;
  if (has("libfreetype") || has("libharfbuzz") || has("libfontconfig")) return kFontLibraries;
  if (has(".qmlc") || has("/qmlcache/")) return kQmlDiskCache;
  if (has("libQt6Qml") || has("libQt6Quick") || has("libQt6Labs") || has("/qml/"))
    return kQmlLibraries;
  if (path == exe || has("/libapp.so")) return kClientCode;
  if (has("libQt6")) return kOtherQt;
  if (has(".so")) return kSystemLibraries;
  return kOtherFiles;
}

// Resident KiB of the process's descendants whose name says they are the web engine's.
long webEngineProcessesKib(long pid) {
  std::map<long, long> parentOf;
  std::map<long, std::string> nameOf;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    std::ifstream in(entry.path() / "stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 2));
    std::string state;
    long parent = 0;
    fields >> state >> parent;
    parentOf[std::stol(name)] = parent;
    nameOf[std::stol(name)] = stat.substr(open + 1, close - open - 1);
  }
  long kib = 0;
  for (const auto& [child, parent] : parentOf) {
    bool below = false;
    for (long p = parent; p > 1 && !below; p = parentOf.count(p) ? parentOf[p] : 0)
      below = p == pid;
    if (!below || nameOf[child].find("WebEngine") == std::string::npos) continue;
    std::ifstream status("/proc/" + std::to_string(child) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmRSS:", 0) == 0) kib += std::atol(line.c_str() + 6);
  }
  return kib;
}

void readMemory(long pid) {
  std::error_code ec;
  const std::string exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string();
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
  std::string line, path;
  std::map<std::string, long> split;
  long total = 0;
  static const QRegularExpression head(QStringLiteral("^[0-9a-f]+-[0-9a-f]+ "));
  while (std::getline(in, line)) {
    if (head.match(QString::fromStdString(line)).hasMatch()) {
      std::istringstream words(line);
      std::string range, perms, offset, dev, inode;
      words >> range >> perms >> offset >> dev >> inode;
      path.clear();
      std::getline(words >> std::ws, path);
      continue;
    }
    if (line.rfind("Rss:", 0) == 0) {
      const long kib = std::atol(line.c_str() + 4);
      split[kindOf(path, exe)] += kib;
      total += kib;
    }
  }
  split[kWebEngineProcesses] = webEngineProcessesKib(pid);
  total += split[kWebEngineProcesses];
  memorySplit().clear();
  for (const char* kind : {kClientCode, kQmlLibraries, kQmlDiskCache, kJsHeap, kOtherQt,
                           kWebEngineLibraries, kWebEngineProcesses, kFontFiles, kFontLibraries,
                           kSystemLibraries, kOtherFiles, kSmallHeap, kLargeHeap, kStacks})
    memorySplit().push_back({kind, split[kind]});
  residentTotal() = total;
}

// Waits 2 s on the page, then counts its frames and the process's processor time over 10 s.
Step measure(std::string name, std::string page, bool looping, bool readsMemory = false) {
  const std::string key = "idle:" + name;
  return expect(name, "frames and processor time on " + page,
                [key, page, looping, readsMemory](World& w) -> std::string {
                  auto& n = w.notes;
                  const long now = steadyMillis();
                  if (!n.count(key + ".at")) n[key + ".at"] = std::to_string(now);
                  const long since = now - std::stol(n[key + ".at"]);
                  if (since < std::chrono::milliseconds(kSettle).count()) return "settling";
                  if (!n.count(key + ".frames")) {
                    n[key + ".frames"] = std::to_string(w.framesDrawn());
                    n[key + ".cpu"] = std::to_string(w.clientCpuMillis());
                    n[key + ".from"] = std::to_string(now);
                    return "counting";
                  }
                  const long span = now - std::stol(n[key + ".from"]);
                  if (span < std::chrono::milliseconds(kWindow).count()) return "counting";
                  const long frames = w.framesDrawn() - std::stol(n[key + ".frames"]);
                  const long cpu = w.clientCpuMillis() - std::stol(n[key + ".cpu"]);
                  rows().push_back({page, looping, frames * 1000.0 / span, cpu * 100.0 / span});
                  if (readsMemory) {
                    readMemory(w.clientPid());
                    readBootLog(w.clientPid());
                  }
                  return {};
                })
      .within(kSettle + kWindow + 10s);
}

Journey idleTour() {
  const QString email = QString::fromLatin1(kDemoEmail);
  const QString password = QString::fromLatin1(kDemoPassword);
  Journey j;
  j.id = "idle";
  j.story = "each page left alone for 12 s";
  j.steps = {
      launch(),
      see("sign-in-page", t("xboardLogin")),
      measure("sign-in", "sign-in page", false, true),
      type("email", t("xboardEmail"), email),
      type("password", t("xboardPassword"), password),
      click("log-in", t("xboardLogin")),
      see("home", t("uiConnect")).within(30s),
      // The account is stored: the next start opens signed in.
      terminate(),
      launch(),
      see("home-again", t("uiConnect")).within(30s),
      measure("home-hint", "home, disconnected, first-connect hint", true),
      click("hint-tapped", t("firstConnectHint")),
      gone("hint-gone", t("firstConnectHint")),
      measure("home", "home, disconnected", false),
      click("connect", t("uiConnect")),
      see("connected", t("uiDisconnect")).within(30s),
      measure("home-connected", "home, connected", true),
      click("disconnect", t("uiDisconnect")),
      see("disconnected", t("uiConnect")).within(20s),
      click("plans", t("plans")),
      measure("plans", "plans", false),
      click("user-centre", t("userCenter")),
      measure("user-centre", "user centre", false),
      click("settings", t("mineToolSettings")),
      measure("settings", "settings", false),
      // The logs tab shows once the developer mode (seven taps on the about header) turns log
      // capture on.
      click("about", matching(QStringLiteral(R"(\S+ v\d\S*)"))),
  };
  for (int i = 1; i <= 7; ++i)
    j.steps.push_back(
        click("header-tap-" + std::to_string(i), matching(QStringLiteral(R"(v\d[^ ]* \(.*\))"))));
  const std::vector<Step> rest = {
      see("developer-mode", t("devModeEnabled")),
      press("about-closed", Qt::Key_Escape),
      click("log-capture", t("logCapture")),
      press("close-settings", Qt::Key_Escape),
      click("logs-tab", t("logs")),
      measure("logs", "the logs page", false),
      click("user-centre-again", t("userCenter")),
      click("logout", t("logout")),
      see("dialog", t("confirmLogout")),
      measure("dialog", "a dialog (logout)", false),
  };
  j.steps.insert(j.steps.end(), rest.begin(), rest.end());
  return j;
}

// The connected home page as a build of `skin` shows it: signed in, connected, left alone. The
// ios skin connects from its VPN row and names the state in a word; the others show the
// connect label.
Journey connectedTour(const std::string& skin) {
  const bool ios = skin == "ios";
  Journey j;
  j.id = "idle-" + skin;
  j.skin = skin;
  j.story = "the connected home page of the " + skin + " skin left alone for 12 s";
  j.steps = {
      launch(),
      type("email", t("xboardEmail"), QString::fromLatin1(kDemoEmail)),
      type("password", t("xboardPassword"), QString::fromLatin1(kDemoPassword)),
      click("log-in", t("xboardLogin")),
      see("home", ios ? t("disconnected") : t("uiConnect")).within(30s),
      gone("toast-gone", t("xboardLoginSuccess")),
      click("connect", ios ? literal(QStringLiteral("VPN")) : t("uiConnect")),
      see("connected", ios ? t("connected") : t("uiDisconnect")).within(30s),
      measure("home-connected", "home, connected (" + skin + " skin)", true),
  };
  return j;
}

// The empty window: its frames (a line each on its output) and processor time over 10 s,
// after the same 2 s.
Row measureEmptyWindow(const fs::path& bin, const fs::path& work) {
  const fs::path out = work / "empty.out";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  std::string exe = (bin / "bench_runner_empty_window").string();
  char* argv[] = {exe.data(), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&fa);
  Row row{"empty Qt Quick window", false, -1, -1};
  if (rc != 0) return row;
  auto frames = [&] {
    std::ifstream in(out);
    long n = 0;
    for (std::string line; std::getline(in, line);) n += line.rfind("frame", 0) == 0;
    return n;
  };
  const auto start = Clock::now();
  while (frames() == 0 && Clock::now() - start < 30s) std::this_thread::sleep_for(10ms);
  std::this_thread::sleep_for(kSettle);
  const long f0 = frames(), c0 = cpuMillisOf(pid);
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(kWindow);
  const double span = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  row.framesPerSecond = (frames() - f0) * 1000.0 / span;
  row.cpuPercent = (cpuMillisOf(pid) - c0) * 100.0 / span;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return row;
}

// The boot log's marks of the first start: where the start to the first frame goes, then the
// log itself.
void printStart() {
  if (bootLog().empty()) {
    std::printf("\nstart: the client's boot log was not found\n");
    return;
  }
  static const QRegularExpression line(QStringLiteral("^\\[\\s*(\\d+)ms\\] (\\S+)(?: :: (.*))?$"));
  std::map<std::string, long> at;      // each mark's first stamp
  std::map<std::string, long> runner;  // the runner's own figures
  std::istringstream in(bootLog());
  for (std::string text; std::getline(in, text);) {
    const auto m = line.match(QString::fromStdString(text));
    if (!m.hasMatch()) continue;
    const std::string mark = m.captured(2).toStdString();
    if (!at.count(mark)) at[mark] = m.captured(1).toLong();
    if (mark != "runner:before-client") continue;
    for (const QString& pair : m.captured(3).split(u' ', Qt::SkipEmptyParts)) {
      const qsizetype eq = pair.indexOf(u'=');
      if (eq > 0) runner[pair.left(eq).toLower().toStdString()] = pair.mid(eq + 1).toLong();
    }
  }
  const bool known = at.count("runner:before-client") && runner.count("sincestartms") &&
                     runner["sincestartms"] >= 0 && at.count("main:first-frame");
  if (known) {
    // The log's stamps count from its first line; the runner's line says how old the process
    // was then.
    const long offset = runner["sincestartms"] - at["runner:before-client"];
    auto since = [&](const char* mark) { return at.count(mark) ? at[mark] + offset : -1L; };
    const long setUp = runner["sincestartms"] - runner["loadedms"] - runner["webenginems"] -
                       runner["applicationms"];
    struct Phase {
      const char* what;
      long ms;
    };
    auto between = [&](const char* from, const char* to) {
      return since(from) < 0 || since(to) < 0 ? -1L : since(to) - since(from);
    };
    const Phase phases[] = {
        {"the program and its libraries loaded and linked (to main)", runner["loadedms"]},
        {"the web engine's set-up, before the application object", runner["webenginems"]},
        {"the application object", runner["applicationms"]},
        {"the runner's set-up (run-time check, backends, watchdog)", setUp},
        {"the app's services, preferences and stored sign-in",
         between("runner:before-client", "main:before-runApp")},
        {"the QML engine created", between("main:before-runApp", "main:qml-engine-created")},
        {"the root QML compiled and loaded",
         between("main:qml-engine-created", "main:root-qml-compiled")},
        {"the root items created", between("main:root-qml-compiled", "main:root-qml-created")},
        {"the window shown, until its first layout (polish) is done",
         between("main:root-qml-created", "main:first-layout")},
        // The frame's report is queued: the boot sequence's first turn runs before it.
        {"the first frame rendered and reported (boot sequence's first turn)",
         between("main:first-layout", "main:first-frame")},
    };
    std::printf(
        "\nstart to first frame (first start, signed out): %ld ms (target < 300 ms, release)\n",
        since("main:first-frame"));
    for (const Phase& phase : phases) {
      if (phase.ms < 0)
        std::printf("  %-62s %8s\n", phase.what, "no mark");
      else
        std::printf("  %-62s %5ld ms\n", phase.what, phase.ms);
    }
  } else {
    std::printf("\nstart to first frame: the boot log lacks the runner's or the frame's mark\n");
  }
  std::printf("\nthe boot log of that start:\n");
  std::istringstream again(bootLog());
  for (std::string text; std::getline(again, text);)
    if (!text.empty()) std::printf("  %s\n", text.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv(kChannelFdVariable)) {
    char* own[] = {argv[0], nullptr};
    return runClient(1, own);
  }
  std::error_code ec;
  const fs::path bin = fs::read_symlink("/proc/self/exe", ec).parent_path();
  const fs::path work = fs::temp_directory_path() / ("vusk-bench-idle-" + std::to_string(getpid()));
  fs::create_directories(work, ec);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QT_QUICK_BACKEND", "software", 0);

  const Row empty = measureEmptyWindow(bin, work);

  QCoreApplication application(argc, argv);
  RunOptions options;
  options.out = work / "run";
  int failed = 0;
  if (argc > 1)
    for (int i = 1; i < argc; ++i) failed |= runJourney(connectedTour(argv[i]), options);
  else
    failed = runJourney(idleTour(), options);

  std::printf(
      "\nidle pages: %.0f s settle, then %.0f s counted; the empty window in the same run\n",
      std::chrono::duration<double>(kSettle).count(),
      std::chrono::duration<double>(kWindow).count());
  std::printf("%-42s %9s %9s %12s  %s\n", "page", "frames/s", "CPU %", "CPU / empty", "target");
  std::printf("%-42s %9.1f %9.2f %12s\n", empty.page.c_str(), empty.framesPerSecond,
              empty.cpuPercent, "1.00x");
  const double floor = std::max(empty.cpuPercent, 0.1);
  for (const Row& r : rows())
    std::printf("%-42s %9.1f %9.2f %11.1fx  %s\n", r.page.c_str(), r.framesPerSecond, r.cpuPercent,
                r.cpuPercent / floor,
                r.looping ? "< 10 % CPU, only the loop's item redrawn" : "0 frames/s, < 1 % CPU");
  if (residentTotal() > 0) {
    std::printf(
        "\nresident memory on the sign-in page, 12 s after its first frame, no web page opened: "
        "%ld KiB (target < 120,000 KiB, release)\n",
        residentTotal());
    for (const MemoryPart& part : memorySplit())
      std::printf("  %-76s %8ld KiB\n", part.kind.c_str(), part.kib);
  }
  if (argc == 1) printStart();
  fs::remove_all(work, ec);
  return failed;
}
