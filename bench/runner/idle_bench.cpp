// What a still client costs, page by page, on each renderer beside yardsticks measured in the
// same run on that renderer: an empty Qt Quick window (processor time, frames, resident memory)
// and the same window with one item bobbing at the display rate. The renderers: Qt Quick's
// software scene graph on the offscreen platform, as the journeys draw, and OpenGL as Vusk
// renders on a desktop, on a virtual X display of the bench's own (Xvfb; without a GPU Mesa's
// llvmpipe draws). The client runs as Vusk runs it (this program is the client when the
// channel variable is set, as the user journeys' program is), against the stand-in peers on
// loopback, with the demo account signed in and stored; on each page it waits 2 s, then counts
// the window's frames and the process's processor time over 10 s. A page with a loop is counted
// instead over 7 rounds of 3 s beside the animated yardstick, run again at the same time on a
// display of its own, and weighed by the median of the rounds' ratios: the machine's load,
// which changes over a run, then weighs on both sides alike. It also prints where the resident
// memory goes on the sign-in page (12 s after the first frame, no web page opened), beside both
// yardsticks', and where the start to the first frame goes, from the boot log's marks.
//
// Targets, each renderer: a still page draws no frame; a page with a loop draws at most the
// display rate (the screen's refresh, at least Qt's 16 ms animation step; frames gate with 2 %
// and one frame of margin), and the yardsticks too: the empty window draws no frame once shown,
// the animated one between half the display rate and the display rate; the sign-in page's resident
// memory is at most kResidentOfAnimated times the animated yardstick's (the engine and a scene
// graph material loaded, as any page has them). On OpenGL a page with a loop also costs at most
// 1.5 times the animated yardstick's processor time (the rounds' median beside it): both sides
// are this build's, run at the same time on the same machine, so the ratio holds for a debug
// build on a loaded machine as for a release one on a quiet one. The loops step slowly where a
// software rasteriser draws (llvmpipe, the software scene graph) and at every frame on a graphics
// processor: on OpenGL the connected home is also counted with the rasteriser stated as a
// graphics processor (VUSK_RASTERISER=hardware), where its loop must draw at the display rate
// (its processor time is printed: it is llvmpipe's all the same). A missed target (or a failed
// step) ends the program with 1.
//
// Usage: bench_runner_idle [--renderer software|opengl] [--gate-margin M] [skin ...]
// (from the build's bin folder; the client starts the stand-in core from there).
//   --renderer R      measures on R only (both by default).
//   --gate-margin M   processor time gates against M times its target (a developer's trial on
//                     a machine busy with other work; CI runs without it).
//   skin ...          only the connected home page of each skin, as a build of it shows it.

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
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "journeys/channel.h"
#include "journeys/client_driver.h"
#include "journeys/journey.h"
#include "journeys/journey_run.h"
#include "journeys/x_display.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace vusk::journeys;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kSettle = 2s;
constexpr auto kWindow = 10s;
constexpr auto kSettleLimit = 20s;
// A page with a loop is counted in rounds beside the animated yardstick running at the same time
// (on a display of its own): each round's processor time of the page over the yardstick's, and
// the median of the rounds, so that the load of the machine, which changes over a run, weighs on
// both sides of the ratio alike.
constexpr int kRounds = 7;
constexpr auto kRound = 3s;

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
  long frames = 0;  // drawn over `spanMs`
  long spanMs = 0;
  // A page with a loop: the processor time of the animated yardstick run beside it over the same
  // span, and the rounds' ratios of the page's to the yardstick's (their median gates).
  double besideCpuPercent = -1;
  std::vector<double> roundTimes;
  // Counted with the rasteriser stated as a graphics processor: its loop steps at every frame.
  bool statedHardware = false;
};

double median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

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

long residentKibOf(long pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// A yardstick's window (bench_runner_empty_window beside this program), empty or with one item
// animated, run until this goes: its frames (a line each on its output), processor time and
// resident memory are read while it runs. With `display` set it draws on that X display.
class YardstickWindow {
 public:
  YardstickWindow(const fs::path& out, bool animated, const std::string& display = {}) : out_(out) {
    std::error_code ec;
    const fs::path bin = fs::read_symlink("/proc/self/exe", ec).parent_path();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    std::string exe = (bin / "bench_runner_empty_window").string();
    std::string mode = "--animated";
    char* argv[] = {exe.data(), animated ? mode.data() : nullptr, nullptr};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (display.empty() || std::strncmp(*e, "DISPLAY=", 8) != 0) env.emplace_back(*e);
    if (!display.empty()) env.push_back("DISPLAY=" + display);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, exe.c_str(), &fa, nullptr, argv, envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
  }
  ~YardstickWindow() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  YardstickWindow(const YardstickWindow&) = delete;
  YardstickWindow& operator=(const YardstickWindow&) = delete;

  bool running() const { return pid_ > 0; }
  // The frames drawn so far; reads the screen's refresh and the renderer as the window says them.
  long frames() {
    std::ifstream in(out_);
    long n = 0;
    for (std::string line; std::getline(in, line);) {
      n += line.rfind("frame", 0) == 0;
      if (line.rfind("refresh ", 0) == 0) refreshHz = std::atof(line.c_str() + 8);
      if (line.rfind("renderer ", 0) == 0) renderer = line.substr(9);
    }
    return n;
  }
  long cpuMillis() const { return cpuMillisOf(pid_); }
  long residentKib() const { return residentKibOf(pid_); }

  double refreshHz = 0;  // the screen's, as the window's scene graph reads it
  std::string renderer;  // the graphics interface and the renderer's name

 private:
  fs::path out_;
  pid_t pid_ = -1;
};

// The animated yardstick beside a page with a loop while it is counted, on a display of its own
// under OpenGL, and the rounds so far.
struct Beside {
  std::unique_ptr<XDisplay> display;
  std::unique_ptr<YardstickWindow> window;
  long drawingSince = -1;  // when its first frame was seen
  long roundFrom = 0, pageCpu = 0, besideCpu = 0;
  std::vector<double> times;
};

std::map<std::string, std::unique_ptr<Beside>>& besides() {
  static std::map<std::string, std::unique_ptr<Beside>> all;
  return all;
}

std::unique_ptr<Beside> startBeside(const std::string& key) {
  auto b = std::make_unique<Beside>();
  std::string display;
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && std::string(platform) == "xcb") {
    b->display = std::make_unique<XDisplay>();
    display = b->display->name();
  }
  b->window = std::make_unique<YardstickWindow>(
      fs::temp_directory_path() / ("vusk-bench-beside-" + std::to_string(getpid()) + "-" +
                                   key.substr(key.find(':') + 1) + ".out"),
      true, display);
  return b;
}

// Waits 2 s on the page, then counts its frames and the process's processor time over 10 s. A
// page that must draw nothing settles until it has drawn no frame for 2 s (for at most
// kSettleLimit): the work that opening it started (rows measured in the background, a list laid
// out again once they are) may end later on a loaded machine. A page that keeps drawing never
// gets 2 quiet seconds, so it is counted after the limit and its frames miss the target. A page
// with a loop is counted over kRounds rounds of kRound beside the animated yardstick, which
// starts with the page's settling and has drawn for 2 s before the first round.
Step measure(std::string name, std::string page, bool looping, bool readsMemory = false) {
  const std::string key = "idle:" + name;
  const auto counted =
      looping ? std::chrono::milliseconds(kRound) * kRounds : std::chrono::milliseconds(kWindow);
  return expect(
             name, "frames and processor time on " + page,
             [key, page, looping, readsMemory](World& w) -> std::string {
               auto& n = w.notes;
               const long now = steadyMillis();
               if (!n.count(key + ".at")) {
                 n[key + ".at"] = std::to_string(now);
                 if (looping) besides()[key] = startBeside(key);
               }
               Beside* beside = looping ? besides()[key].get() : nullptr;
               if (beside && beside->drawingSince < 0 && beside->window->frames() > 0)
                 beside->drawingSince = now;
               const long since = now - std::stol(n[key + ".at"]);
               const long settle = std::chrono::milliseconds(kSettle).count();
               if (!n.count(key + ".frames")) {
                 // The last time the page drew a frame while settling.
                 const std::string drawn = std::to_string(w.framesDrawn());
                 if (n[key + ".seen"] != drawn) {
                   n[key + ".seen"] = drawn;
                   n[key + ".quiet"] = std::to_string(now);
                 }
                 const long quiet = now - std::stol(n[key + ".quiet"]);
                 if (since < settle) return "settling";
                 if (!looping && quiet < settle &&
                     since < std::chrono::milliseconds(kSettleLimit).count())
                   return "settling";
                 if (beside && (beside->drawingSince < 0 || now - beside->drawingSince < settle)) {
                   if (since < std::chrono::milliseconds(kSettleLimit).count()) return "settling";
                   return "the animated yardstick beside the page drew no frame";
                 }
               }
               if (!n.count(key + ".frames")) {
                 n[key + ".frames"] = std::to_string(w.framesDrawn());
                 n[key + ".cpu"] = std::to_string(w.clientCpuMillis());
                 n[key + ".from"] = std::to_string(now);
                 if (beside) {
                   beside->roundFrom = now;
                   beside->pageCpu = w.clientCpuMillis();
                   beside->besideCpu = beside->window->cpuMillis();
                   n[key + ".beside"] = std::to_string(beside->besideCpu);
                 }
                 return "counting";
               }
               if (beside && now - beside->roundFrom >= std::chrono::milliseconds(kRound).count()) {
                 const long pageCpu = w.clientCpuMillis(), besideCpu = beside->window->cpuMillis();
                 beside->times.push_back(double(pageCpu - beside->pageCpu) /
                                         double(std::max(besideCpu - beside->besideCpu, 1L)));
                 beside->roundFrom = now;
                 beside->pageCpu = pageCpu;
                 beside->besideCpu = besideCpu;
               }
               const long span = now - std::stol(n[key + ".from"]);
               if (beside ? beside->times.size() < size_t(kRounds)
                          : span < std::chrono::milliseconds(kWindow).count())
                 return "counting";
               const long frames = w.framesDrawn() - std::stol(n[key + ".frames"]);
               const long cpu = w.clientCpuMillis() - std::stol(n[key + ".cpu"]);
               Row row{page, looping, frames * 1000.0 / span, cpu * 100.0 / span, frames, span};
               if (beside) {
                 row.besideCpuPercent =
                     (beside->window->cpuMillis() - std::stol(n[key + ".beside"])) * 100.0 / span;
                 row.roundTimes = beside->times;
                 besides().erase(key);
               }
               rows().push_back(row);
               if (readsMemory) {
                 readMemory(w.clientPid());
                 readBootLog(w.clientPid());
               }
               return {};
             })
      .within(kSettleLimit + counted + 10s);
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
  j.story = "the connected home page of the " + (skin.empty() ? std::string("build's") : skin) +
            " skin left alone for 12 s";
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

// A yardstick's figures: its frames and processor time over 10 s after the same 2 s as a page,
// and its resident memory at the end (12 s after its first frame, as the sign-in page's).
struct Yardstick {
  Row row;
  long residentKib = -1;
  double refreshHz = 0;       // the screen's, as the window's scene graph reads it
  std::string renderer = "";  // the graphics interface and the renderer's name
};

Yardstick measureYardstick(const fs::path& work, bool animated) {
  YardstickWindow window(work / (animated ? "animated.out" : "empty.out"), animated);
  Yardstick y;
  y.row = {animated ? "one item animated at the display rate" : "empty Qt Quick window", false, -1,
           -1};
  if (!window.running()) return y;
  const auto start = Clock::now();
  while (window.frames() == 0 && Clock::now() - start < 30s) std::this_thread::sleep_for(10ms);
  std::this_thread::sleep_for(kSettle);
  const long f0 = window.frames(), c0 = window.cpuMillis();
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(kWindow);
  const long span = static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
  y.row.frames = window.frames() - f0;
  y.row.spanMs = span;
  y.row.framesPerSecond = y.row.frames * 1000.0 / span;
  y.row.cpuPercent = (window.cpuMillis() - c0) * 100.0 / span;
  y.residentKib = window.residentKib();
  y.refreshHz = window.refreshHz;
  y.renderer = window.renderer;
  return y;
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

// ---- Both renderers, their verdicts and their tables.

struct RendererRun {
  std::string name;  // "software" or "opengl", as a journey names it
  std::string title;
  Yardstick empty;
  Yardstick animated;
  std::vector<Row> rows;
  std::vector<MemoryPart> memory;
  long resident = 0;
  std::string bootLog;
  std::string loadBefore;
  std::string loadAfter;
};

struct Gates {
  // Processor time gates against margin times its target.
  double margin = 1;
};

constexpr double kLoopCpuTimes = 1.5;  // of the animated yardstick's, on OpenGL
// A loop stated to run on a graphics processor draws at least twice the 12.5 steps a second it
// takes on a software rasteriser.
constexpr double kEveryFrameLeast = 25;
// The sign-in page's resident memory, at most so many times the animated yardstick's: the ratio
// of the debug build CI runs (1.88 on OpenGL, 3.32 on the software scene graph; a release
// build's is lower) and a tenth more.
double residentOfAnimated(const std::string& renderer) {
  return renderer == "opengl" ? 2.07 : 3.65;
}

std::string loadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// The environment this program started with: each renderer's yardsticks run in it (a journey's
// peers point it at their own folders, which go when the journey ends).
std::vector<std::string>& startEnvironment() {
  static std::vector<std::string> saved;
  return saved;
}

void restoreEnvironment() {
  ::clearenv();
  for (std::string& e : startEnvironment()) ::putenv(e.data());
}

// The display rate a window may draw at: the screen's refresh, or Qt's animation step of 16 ms
// where that is a little faster (62.5 frames/s beside a 60 Hz screen; a virtual display has no
// refresh of its own and Qt steps its animations every 16 ms there). What a window draws is
// never measured into it: a window drawing faster than its display is what the bench catches.
double displayRate(double refreshHz) { return std::max(refreshHz > 0 ? refreshHz : 60, 62.5); }

// The margin on a frame count: 2 % of the display rate (the timers that step animations jitter)
// and one frame on the count's edge.
constexpr double kFrameMargin = 1.02;

// The frames a window may draw over `spanMs` at the display rate `hz`.
long framesAllowed(double hz, long spanMs) {
  return static_cast<long>(std::ceil(hz * kFrameMargin * spanMs / 1000.0)) + 1;
}

// Prints the renderer's table; the targets it misses go to `missed`.
void report(const RendererRun& run, const Gates& gates, std::vector<std::string>& missed) {
  const bool gl = run.name == "opengl";
  const double hz = displayRate(run.animated.refreshHz);
  std::printf("\n== %s (%s), display %.1f Hz; load average %s before, %s after ==\n",
              run.title.c_str(),
              run.animated.renderer.empty() ? "?" : run.animated.renderer.c_str(), hz,
              run.loadBefore.c_str(), run.loadAfter.c_str());
  std::printf(
      "%.0f s settle (a still page: until it drew nothing for %.0f s, at most %.0f s), then %.0f s "
      "counted; the yardsticks in the same run, just before\n",
      std::chrono::duration<double>(kSettle).count(),
      std::chrono::duration<double>(kSettle).count(),
      std::chrono::duration<double>(kSettleLimit).count(),
      std::chrono::duration<double>(kWindow).count());
  std::printf(
      "a page with a loop: %d rounds of %.0f s beside the animated yardstick run at the same time; "
      "\"beside\" is the median of the rounds' processor time over the yardstick's\n",
      kRounds, std::chrono::duration<double>(kRound).count());
  std::printf("frames gate at the display rate + 2 %% + one frame on the count's edge\n");
  std::printf("%-42s %9s %8s %10s %8s  %-30s %s\n", "page", "frames/s", "CPU %", "CPU/anim.",
              "beside", "target", "verdict");
  const double floor = std::max(run.animated.row.cpuPercent, 0.1);
  for (const Yardstick* y : {&run.empty, &run.animated}) {
    // The animated one must draw at the display rate, neither faster nor far slower, to be the
    // yardstick of a loop; the empty one draws nothing once shown.
    const bool animated = y == &run.animated;
    std::string problem;
    char text[64];
    if (y->row.frames < 0) {
      problem = "did not run";
    } else if (y->row.frames > (animated ? framesAllowed(hz, y->row.spanMs) : 0) ||
               (animated && y->row.framesPerSecond < hz / 2)) {
      std::snprintf(text, sizeof text, "%.1f frames/s", y->row.framesPerSecond);
      problem = text;
    }
    std::snprintf(text, sizeof text, animated ? "<= %.1f frames/s" : "0 frames", hz);
    std::printf("%-42s %9.1f %8.2f %9.2fx %8s  %-30s %s\n", y->row.page.c_str(),
                y->row.framesPerSecond, y->row.cpuPercent, y->row.cpuPercent / floor, "-", text,
                problem.empty() ? "ok" : "MISSED");
    if (!problem.empty()) missed.push_back(run.name + ": " + y->row.page + ": " + problem);
  }
  const double cpuLimit = kLoopCpuTimes * gates.margin;
  std::string rounds;  // each page's rounds beside the yardstick, printed under the table
  for (const Row& r : run.rows) {
    std::string target, problem;
    // A page with a loop gates on its rounds beside the yardstick; without them (the yardstick
    // beside it did not run), against the one measured before the tour.
    const double times = r.roundTimes.empty() ? r.cpuPercent / floor : median(r.roundTimes);
    char besideText[16] = "-";
    if (!r.roundTimes.empty()) {
      std::snprintf(besideText, sizeof besideText, "%.2fx", times);
      const auto [low, high] = std::minmax_element(r.roundTimes.begin(), r.roundTimes.end());
      char line[160];
      std::snprintf(line, sizeof line,
                    "  %s: the yardstick beside it %.2f %% CPU; rounds %.2fx to %.2fx:",
                    r.page.c_str(), r.besideCpuPercent, *low, *high);
      rounds += line;
      for (double t : r.roundTimes) {
        std::snprintf(line, sizeof line, " %.2f", t);
        rounds += line;
      }
      rounds += "\n";
    }
    if (!r.looping) {
      target = "0 frames";
      if (r.frames != 0) problem = std::to_string(r.frames) + " frames drawn";
    } else if (r.statedHardware) {
      // Every frame: at most the display rate, and well above the 12.5 steps a second the loops
      // take on a software rasteriser (llvmpipe draws these frames all the same, so a loaded
      // machine may not keep up with the whole rate).
      char text[64];
      std::snprintf(text, sizeof text, "%.0f to %.1f frames/s", kEveryFrameLeast, hz);
      target = text;
      if (r.frames > framesAllowed(hz, r.spanMs) || r.framesPerSecond < kEveryFrameLeast) {
        std::snprintf(text, sizeof text, "%.1f frames/s", r.framesPerSecond);
        problem = text;
      }
    } else {
      char text[64];
      std::snprintf(text, sizeof text, "<= %.1f frames/s", hz);
      target = text;
      if (r.frames > framesAllowed(hz, r.spanMs)) {
        std::snprintf(text, sizeof text, "%.1f frames/s", r.framesPerSecond);
        problem = text;
      }
      if (gl) {
        std::snprintf(text, sizeof text, ", <= %.2gx CPU", cpuLimit);
        target += text;
        if (times > cpuLimit) {
          std::snprintf(text, sizeof text, "%s%.2fx the processor time",
                        problem.empty() ? "" : ", ", times);
          problem += text;
        }
      }
    }
    std::printf("%-42s %9.1f %8.2f %9.2fx %8s  %-30s %s\n", r.page.c_str(), r.framesPerSecond,
                r.cpuPercent, r.cpuPercent / floor, besideText, target.c_str(),
                problem.empty() ? "ok" : "MISSED");
    if (!problem.empty()) missed.push_back(run.name + ": " + r.page + ": " + problem);
  }
  if (!rounds.empty()) std::printf("%s", rounds.c_str());
  if (run.resident > 0) {
    // Against the animated yardstick, which loads the QML engine and draws a scene graph
    // material, as any page does; the empty window's ratio is printed beside it.
    const double limit = residentOfAnimated(run.name);
    const double times = run.animated.residentKib > 0
                             ? double(run.resident) / double(run.animated.residentKib)
                             : 0;
    const bool over = times <= 0 || times > limit;
    std::printf(
        "\nresident memory on the sign-in page, 12 s after its first frame, no web page opened: "
        "%ld KiB, %.2fx the animated window's %ld KiB (target <= %.2fx) %s\n",
        run.resident, times, run.animated.residentKib, limit, over ? "MISSED" : "ok");
    if (run.empty.residentKib > 0)
      std::printf("resident memory on the sign-in page: %.2fx the empty window's %ld KiB\n",
                  double(run.resident) / double(run.empty.residentKib), run.empty.residentKib);
    if (over) {
      char text[96];
      std::snprintf(text, sizeof text,
                    "the sign-in page's resident memory is %.2fx the animated window's", times);
      missed.push_back(run.name + ": " + text);
    }
    for (const MemoryPart& part : run.memory)
      std::printf("  %-76s %8ld KiB\n", part.kind.c_str(), part.kib);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv(kChannelFdVariable)) {
    char* own[] = {argv[0], nullptr};
    return runClient(1, own);
  }
  std::vector<std::string> renderers = {"software", "opengl"};
  std::vector<std::string> skins;
  Gates gates;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--renderer" && i + 1 < argc &&
        (std::string(argv[i + 1]) == "software" || std::string(argv[i + 1]) == "opengl")) {
      renderers = {argv[++i]};
    } else if (a == "--gate-margin" && i + 1 < argc && std::atof(argv[i + 1]) >= 1) {
      gates.margin = std::atof(argv[++i]);
    } else if (!a.empty() && a[0] != '-') {
      skins.push_back(a);
    } else {
      std::fprintf(stderr,
                   "usage: bench_runner_idle [--renderer software|opengl] [--gate-margin M (>= 1)] "
                   "[skin ...]\n");
      return 2;
    }
  }
  for (char** e = environ; *e; ++e) startEnvironment().emplace_back(*e);
  std::error_code ec;
  const fs::path work = fs::temp_directory_path() / ("vusk-bench-idle-" + std::to_string(getpid()));
  fs::create_directories(work, ec);

  QCoreApplication application(argc, argv);
  int failed = 0;
  std::vector<RendererRun> runs;
  for (const std::string& renderer : renderers) {
    RendererRun run;
    run.name = renderer;
    run.title = renderer == "opengl" ? "OpenGL" : "software scene graph";
    run.loadBefore = loadAverage();
    restoreEnvironment();
    {
      // The yardsticks on a display of their own; the journey's peers start the client's.
      std::unique_ptr<XDisplay> display;
      if (renderer == "opengl") {
        display = std::make_unique<XDisplay>();
        if (display->name().empty()) {
          std::fprintf(stderr, "no X display for OpenGL: %s\n", display->error().c_str());
          return 1;
        }
        useOpenGl(*display);
      } else {
        useSoftwareScene();
      }
      run.empty = measureYardstick(work, false);
      run.animated = measureYardstick(work, true);
    }
    rows().clear();
    residentTotal() = 0;
    bootLog().clear();
    RunOptions options;
    options.out = work / ("run-" + renderer);
    std::vector<Journey> tours;
    if (skins.empty()) tours.push_back(idleTour());
    for (const std::string& skin : skins) tours.push_back(connectedTour(skin));
    for (Journey& tour : tours) {
      tour.renderer = renderer;
      tour.id += "-" + renderer;
      failed |= runJourney(tour, options);
    }
    // On OpenGL the loops' other branch: the rasteriser stated as a graphics processor.
    if (renderer == "opengl" && skins.empty()) {
      Journey tour = connectedTour("");
      tour.renderer = renderer;
      tour.id = "idle-stated-hardware-" + renderer;
      tour.steps.back() = measure("home-connected-hardware",
                                  "home, connected, stated a graphics processor", true);
      const size_t before = rows().size();
      ::setenv("VUSK_RASTERISER", "hardware", 1);
      failed |= runJourney(tour, options);
      ::unsetenv("VUSK_RASTERISER");
      for (size_t i = before; i < rows().size(); ++i) rows()[i].statedHardware = true;
    }
    run.rows = rows();
    run.memory = memorySplit();
    run.resident = residentTotal();
    run.bootLog = bootLog();
    run.loadAfter = loadAverage();
    runs.push_back(std::move(run));
  }

  std::vector<std::string> missed;
  for (const RendererRun& run : runs) {
    report(run, gates, missed);
    if (skins.empty()) {
      bootLog() = run.bootLog;
      std::printf("\n%s:", run.title.c_str());
      printStart();
    }
  }
  if (gates.margin != 1)
    std::printf("\nprocessor time gated against %.2gx its target (--gate-margin)\n",
                gates.margin);
  if (failed) std::printf("\na step of the tour failed (see above)\n");
  for (const std::string& m : missed) std::printf("MISSED %s\n", m.c_str());
  if (missed.empty() && !failed) std::printf("\nevery target met\n");
  fs::remove_all(work, ec);
  return failed || !missed.empty() ? 1 : 0;
}
