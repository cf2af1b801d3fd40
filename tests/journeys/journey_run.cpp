/*
 * Plays one journey against a client in a child process. Each step becomes a JSON command over a
 * socket pair, or a check made in this process, and yields an error text that is empty on success.
 * While a command waits for its answer, the client's events are taken in too: they mark its window
 * as ready or add to a shared list of problems. That list is judged after each step, so a step can
 * fail although its own command succeeded. The first failure ends the steps; then the client is
 * told to quit, its core is looked for and the peers go last.
 */
#include "journey_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <thread>

#include "channel.h"
#include "journey_peers.h"
#include "l10n/message_catalogue.h"
#include "platform/credential_store.h"
#include "screens/settings/general/general_tiles.h"
#include "testbed/image_host/image_host_server.h"

extern char** environ;

namespace vusk::journeys {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// Asks the kernel for the running program, so neither argv[0] nor the current folder matters. A
// failure ends up in `ec` and gives an empty string.
std::string selfExecutable() {
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).string();
}

// The install folder of a run whose client runs from a folder of its own: the client (this
// program, linked: the helper knows its client by the file), and copies of the core and the
// helper service (their processes are found by their file). Empty when it cannot be laid out.
std::string layInstallFolder(const fs::path& root, std::string* error) {
  const fs::path bin = fs::path(selfExecutable()).parent_path();
  const fs::path install = root / "install";
  std::error_code ec;
  fs::create_directories(install, ec);
  // Sets mode 0755 outright, because the mode create_directories gives depends on the umask.
  fs::permissions(install,
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec,
                  ec);
  // A hard link needs both names on one filesystem, so a data root on another one ends here with
  // an error. `ec` is overwritten by each call, so a folder that could not be made also shows up
  // as the failure of this link.
  fs::create_hard_link(selfExecutable(), install / "Vusk", ec);
  if (ec) {
    *error = "the client could not be linked into " + install.string() + ": " + ec.message();
    return {};
  }
  for (const char* program : {"VuskCore", "VuskHelperService"}) {
    // Without an overwrite option an existing target is an error; the data root is fresh, so none
    // is expected.
    fs::copy_file(bin / program, install / program, ec);
    if (ec) {
      *error = std::string(program) + " could not be copied: " + ec.message();
      return {};
    }
  }
  return (install / "Vusk").string();
}

// A process of the run: the client, or a second start of Vusk.
struct Child {
  // Stays -1 when the start failed; running() is then false and waitEnd() returns true at once.
  pid_t pid = -1;
  std::optional<int> exitCode;  // once it ended: its code, or 128 + the signal
  // Also collects the ended process: exitCode is filled here and nowhere else, so call this (or
  // waitEnd) before reading it. Once the code is known waitpid is not asked again, as the system
  // may give the pid to another process. A client ended by SIGKILL gets 128 + 9 = 137.
  bool running() {
    if (pid <= 0 || exitCode) return false;
    int status = 0;
    // With WNOHANG the call returns 0 at once while the child still runs; its own pid comes back
    // when it has ended.
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return false;
    }
    return true;
  }
  // Waits up to `limit` for the end; false when it still runs.
  bool waitEnd(milliseconds limit) {
    const auto until = Clock::now() + limit;
    while (running()) {
      if (Clock::now() > until) return false;
      std::this_thread::sleep_for(milliseconds(50));
    }
    return true;
  }
};

// Starts args[0], searched in PATH when it has no slash, with an empty input and both outputs
// appended to `log`. Returns -1 when it could not be started. A negative `channelFd` starts the
// program without a channel.
pid_t spawn(const std::vector<std::string>& args, const fs::path& log, int channelFd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<std::string> env;
  // An inherited channel variable is dropped, or a program started without a channel would take
  // some unrelated fd 3 for one.
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind(std::string(kChannelFdVariable) + "=", 0) != 0) env.emplace_back(*e);
  if (channelFd >= 0) {
    // The copy on fd 3 loses the close-on-exec flag, while the original keeps it and closes at the
    // exec; the program thus inherits one end under the number the variable names.
    posix_spawn_file_actions_adddup2(&actions, channelFd, 3);
    env.push_back(std::string(kChannelFdVariable) + "=3");
  }
  std::vector<char*> argv, envp;
  // posix_spawnp wants pointers to writable characters, hence the copy. `argStore` and `env` must
  // not change once the pointers into their strings are taken.
  std::vector<std::string> argStore = args;
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  // The error comes back as the return value and leaves `pid` unspecified, so it is set to -1
  // again.
  if (::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

std::string tail(const fs::path& file, size_t lines) {
  std::ifstream in(file);
  std::vector<std::string> all;
  for (std::string line; std::getline(in, line);) all.push_back(line);
  std::string out;
  // Of 100 lines with `lines` 40 this starts at index 60. The comparison comes first because the
  // sizes are unsigned: 10 - 40 would wrap to a huge index. A file that cannot be opened gives an
  // empty text.
  for (size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i)
    out += "    | " + all[i] + "\n";
  return out;
}

// A QML warning or error, or anything Qt reports as critical, fails the run; other warnings
// are only kept in the client's log.
bool failsTheRun(const nlohmann::json& m) {
  const std::string kind = m.value("kind", "");
  // A message without a kind counts as a failure too, since its kind reads as empty.
  if (kind != "warning") return true;
  const std::string category = m.value("category", "");
  const std::string file = m.value("file", "");
  const std::string text = m.value("text", "");
  auto endsWith = [](const std::string& s, const std::string& e) {
    return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
  };
  // QML problems can come under other categories, so the file and the text are looked at as well:
  // a warning of category "default" whose text holds "Main.qml:12" still fails the run. A find()
  // result of 0 means that the text begins with the words.
  return category == "qml" || category == "js" || category.rfind("qt.qml", 0) == 0 ||
         endsWith(file, ".qml") || text.find(".qml:") != std::string::npos ||
         text.find("<Unknown File>") != std::string::npos || text.find("QQmlComponent") == 0 ||
         text.find("QQmlApplicationEngine") == 0;
}

// The run as a journey's checks see it, through World, and as execute() drives it. Most World
// calls go straight to `peers_`, so they are valid from its creation in execute() until its reset
// there. The journey and the options are held by reference and must outlive the run.
class Run final : public World {
 public:
  Run(const Journey& journey, const RunOptions& options)
      : journey_(journey),
        options_(options),
        folderName_(journey.id + "-" + options.language.toStdString()) {}

  int execute();

  // World
  testbed::PanelServer& panel() override { return peers_->panel(); }
  testbed::GeoIpServer& geoIp() override { return peers_->geoIp(); }
  testbed::ImageHostServer& imageHost() override { return peers_->imageHost(); }
  const std::string& email() const override { return peers_->email(); }
  std::optional<std::string> storedToken() override { return storedSecret("xboard_token"); }
  // Read by this process itself, so it also works while no client runs.
  std::optional<std::string> storedSecret(const std::string& name) override {
    return platform::credentialStore().read(name);
  }
  std::optional<std::string> desktopProxy(const std::string& key) override {
    return peers_->desktopProxy(key);
  }
  std::string coreGet(const std::string& path, bool* ok) override {
    return peers_->coreGet(path, ok);
  }
  bool coreRunning() override { return peers_->coreRunning(); }
  std::string fetchThroughProxy(int port, bool* ok) override {
    return peers_->fetchThroughProxy(port, ok);
  }
  std::string targetBody() const override { return peers_->targetBody(); }
  // Gives -1 when the client does not run, refuses or does not answer. The empty path asks for no
  // picture.
  long framesDrawn() override {
    nlohmann::json reply;
    if (!command("frames", nlohmann::json::object(), milliseconds(5000), {}, &reply).empty())
      return -1;
    return reply.value("frames", -1L);
  }
  // running() collects an ended client first, so the pid of a client that has ended is not handed
  // out.
  long clientPid() override { return client_.running() ? client_.pid : -1; }
  long clientCpuMillis() override {
    if (!client_.running()) return -1;
    std::ifstream in("/proc/" + std::to_string(client_.pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command's closing parenthesis: utime and stime are the 12th and 13th.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    // utime and stime count clock ticks. At 100 ticks a second, 120 + 30 ticks give 150 * 1000 /
    // 100 = 1500 ms; multiplying first keeps the part of a second that the whole-number division
    // would drop.
    for (int i = 1; i <= 13 && fields >> field; ++i)
      if (i >= 12) ticks += std::stol(field);
    return ticks * 1000 / ::sysconf(_SC_CLK_TCK);
  }
  QImage picture() override {
    const fs::path shot = folder_ / "sampled.png";
    std::error_code ignored;
    // The earlier sample goes first, so that a shot that was not taken gives a null image instead
    // of the old picture. That matters because picture(shot) reports no error when the client is
    // not running.
    fs::remove(shot, ignored);
    if (!picture(shot).empty()) return {};
    return QImage(QString::fromStdString(shot.string()));
  }
  fs::path dataRoot() const override { return peers_->root(); }
  fs::path coreHome() override { return peers_->coreHome(); }
  std::vector<int> corePids() override { return peers_->corePids(); }
  std::string programOf(int pid) override {
    std::error_code ec;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).filename().string();
  }
  int parentOf(int pid) override {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The last parenthesis is searched because the command's name may itself hold spaces and
    // parentheses. A process that is gone leaves the text empty, which gives -1.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    // After the command's closing parenthesis: the state, then the parent's id.
    std::istringstream fields(stat.substr(close + 2));
    std::string state;
    int parent = -1;
    fields >> state >> parent;
    return parent;
  }
  // Counts the cores that could be signalled. It does not wait for their end, so corePids() may
  // still list them right afterwards.
  int killCores() override {
    int n = 0;
    for (int pid : peers_->corePids()) n += ::kill(pid, SIGKILL) == 0;
    return n;
  }
  std::string fillDataDisk() override { return peers_->fillDataDisk(); }
  std::string freeDataDisk() override { return peers_->freeDataDisk(); }
  std::string killClient() override {
    if (!client_.running()) return "the client is not running";
    ::kill(client_.pid, SIGKILL);
    if (!client_.waitEnd(milliseconds(5000))) return "the killed client still runs";
    // Takes in what the client had sent before it was killed, so that it is judged with this step.
    drainEvents(milliseconds(0));
    return {};
  }

 private:
  std::string resolve(const Text& text, nlohmann::json& out);
  std::string stepOnce(size_t index, const Step& step);
  nlohmann::json oldLanguageTexts() const;
  std::string launch(const Step& step);
  std::string command(const std::string& op, nlohmann::json args, milliseconds limit,
                      const fs::path& shot, nlohmann::json* answer = nullptr);
  std::string endClient(milliseconds limit);
  std::string picture(const fs::path& shot);
  void drainEvents(milliseconds wait);
  void handleEvent(const nlohmann::json& m);
  std::string takeProblems();

  const Journey& journey_;
  const RunOptions& options_;
  std::string folderName_;
  fs::path folder_;
  std::unique_ptr<Peers> peers_;
  Child client_;
  // This process's end of the socket pair. It stays open after the client's end so that its last
  // events can still be read; the next start or the end of the run closes it.
  int channel_ = -1;
  std::unique_ptr<LineReader> reader_;
  // The client's program: this one, or its link in the run's install folder.
  std::string clientProgram_;
  // Numbers the clients' logs from client-1.log on, so the failure report can go through them all.
  int launches_ = 0;
  int nextId_ = 1;
  // Set by the client's "ready" event and cleared at each start.
  bool ready_ = false;
  // What went wrong since takeProblems() last emptied the list, whichever step was waiting then.
  std::vector<std::string> problems_;
  // How many of the collector's errors are already reported; reportedErrors() gives the whole list
  // each time.
  size_t errorsSeen_ = 0;
  // The error boxes the client showed, with the problem each one added.
  struct ErrorBox {
    std::string caption, text, problem;
  };
  std::vector<ErrorBox> errorBoxes_;
  std::string spawnClient();
  std::string startError(const Step& step, const nlohmann::json& text, const fs::path& shot);
};

// Turns a step's text into the JSON the client matches against. The first source that is set wins:
// control, note, the next language's name, catalogue key, and last the literal. Returns an error
// text, empty when `out` is filled.
std::string Run::resolve(const Text& text, nlohmann::json& out) {
  if (!text.control.isEmpty()) {
    // A control goes out alone: the partial, checked, colour and pattern settings are not sent
    // with it.
    out = {{"control", text.control.toStdString()}};
    return {};
  }
  QString shown = text.literal;
  if (!text.note.empty()) {
    // Looked up before it is read, since the index operator would quietly add an empty note.
    if (!notes.count(text.note)) return "no step noted \"" + text.note + "\"";
    shown = QString::fromStdString(notes[text.note]);
  } else if (text.nextLanguageName) {
    shown = screens::settings::languageOwnName(nextLanguageOf(options_.language));
  } else if (!text.key.isEmpty()) {
    const QString language =
        text.inNextLanguage ? nextLanguageOf(options_.language) : options_.language;
    const MessageCatalogue* catalogue = catalogueForLocale(language);
    const CatalogueMessage* message = catalogue ? catalogue->find(text.key) : nullptr;
    if (!message)
      return "the " + language.toStdString() + " catalogue has no \"" + text.key.toStdString() +
             "\"";
    shown = message->apply(text.args);
  }
  // simplified() trims the text and turns each run of white space into one space, so a catalogue
  // text broken over two lines becomes one line. shownAs() treats the shown text the same way.
  out = {{"text", shown.simplified().toStdString()},
         {"partial", text.partial},
         {"checked", text.checked},
         {"errorColour", text.errorColour}};
  if (!text.pattern.isEmpty()) out["pattern"] = text.pattern.toStdString();
  return {};
}

// Takes one event from the client; an event it does not know, or a line without one, is ignored.
void Run::handleEvent(const nlohmann::json& m) {
  const std::string event = m.value("event", "");
  if (event == "ready") {
    ready_ = true;
  } else if (event == "message") {
    if (failsTheRun(m)) problems_.push_back(m.value("kind", "") + ": " + m.value("text", ""));
  } else if (event == "crash") {
    problems_.push_back("the client crashed (signal " + std::to_string(m.value("signal", 0)) +
                        "); its stack is in its log");
  } else if (event == "errorBox") {
    problems_.push_back("error box \"" + m.value("caption", "") + "\": " + m.value("text", ""));
    // Comes after the push above, because it keeps that very problem text; startError() later
    // removes the problem by it.
    errorBoxes_.push_back({m.value("caption", ""), m.value("text", ""), problems_.back()});
  }
}

// Waits up to `wait` for the first line, then takes the rest without waiting. Before the first
// start there is no reader and nothing happens.
void Run::drainEvents(milliseconds wait) {
  if (!reader_) return;
  while (auto m = reader_->next(wait)) {
    handleEvent(*m);
    wait = milliseconds(0);
  }
}

std::string Run::takeProblems() {
  const std::vector<std::string> errors = peers_->reportedErrors();
  for (size_t i = errorsSeen_; i < errors.size(); ++i)
    problems_.push_back("an uncaught error reached the crash reports: " + errors[i]);
  // With 3 errors reported and 5 now at the collector, indexes 3 and 4 are added and the next call
  // begins at 5.
  errorsSeen_ = errors.size();
  if (problems_.empty()) return {};
  std::string all = "the client reported:";
  for (const auto& p : problems_) all += "\n      " + p;
  // Emptied so that a problem is charged to one step and not to the following ones too.
  problems_.clear();
  return all;
}

std::string Run::launch(const Step& step) {
  if (std::string e = spawnClient(); !e.empty()) return e;
  const auto until = Clock::now() + step.limit;
  while (!ready_) {
    if (!client_.running())
      return "the client ended before its window showed (code " +
             std::to_string(client_.exitCode.value_or(-1)) + ")";
    if (Clock::now() > until)
      return "no window within " + std::to_string(step.limit.count()) + " ms";
    // Both waits and reads: this is where the "ready" event sets the flag the loop tests.
    drainEvents(milliseconds(100));
  }
  return {};
}

// Whether a shown text is the resolved text of a step: its pattern, its part, or it whole.
bool shownAs(const std::string& shown, const nlohmann::json& text) {
  const QString have = QString::fromStdString(shown).simplified();
  // A pattern takes precedence over the partial setting and must cover the whole text: "Code \d+"
  // matches "Code 12" but not "Code 12 failed".
  if (text.contains("pattern"))
    return QRegularExpression(QRegularExpression::anchoredPattern(
                                  QString::fromStdString(text.value("pattern", ""))))
        .match(have)
        .hasMatch();
  const QString want = QString::fromStdString(text.value("text", ""));
  return text.value("partial", false) ? have.contains(want) : have == want;
}

// Starts a client that is expected to show an error box and end with a code other than 0. It
// passes when a box with the wanted text came, no window showed before it and the client then
// ended by itself within 10 seconds.
std::string Run::startError(const Step& step, const nlohmann::json& text, const fs::path& shot) {
  // Boxes of an earlier start must not satisfy this one.
  errorBoxes_.clear();
  if (std::string e = spawnClient(); !e.empty()) return e;
  const auto until = Clock::now() + step.limit;
  const auto found = [&]() -> std::optional<ErrorBox> {
    for (const ErrorBox& b : errorBoxes_)
      if (shownAs(b.text, text)) return b;
    return std::nullopt;
  };
  std::optional<ErrorBox> box;
  for (;;) {
    // Read before the events are drained. A client may send its box and end at once; if the end
    // were tested after the drain, a box sent in between would be missed and the step would fail.
    const bool ended = !client_.running();
    drainEvents(milliseconds(ended ? 0 : 100));
    if ((box = found())) break;
    if (ready_) return "the client showed its window instead of an error box";
    if (ended) {
      std::string seen;
      for (const ErrorBox& b : errorBoxes_) seen += " \"" + b.text + "\"";
      return "the client ended (code " + std::to_string(client_.exitCode.value_or(-1)) +
             ") without the error box" + (seen.empty() ? "" : "; it showed" + seen);
    }
    if (Clock::now() > until)
      return "no error box within " + std::to_string(step.limit.count()) + " ms";
  }
  // The box this step waits for is what the user is meant to see, no problem of the run.
  notes["errorBox"] = box->text;
  // Without this, takeProblems() would fail the step for the very box it waited for. Other boxes
  // shown meanwhile stay problems.
  problems_.erase(std::remove(problems_.begin(), problems_.end(), box->problem), problems_.end());
  // The result is dropped, as the client may already have ended.
  picture(shot);
  // The box is closed (here: it returns at once); the client ends on its own.
  const auto endBy = Clock::now() + milliseconds(10000);
  while (client_.running()) {
    if (Clock::now() > endBy) return "the client still runs after its error box";
    drainEvents(milliseconds(100));
  }
  if (client_.exitCode == 0) return "the client ended with code 0 after its error box";
  return {};
}

// Starts a client with a new channel, log and reader, and returns without waiting for its window.
// The previous client must have ended. Problems already gathered are kept.
std::string Run::spawnClient() {
  if (client_.running()) return "the client is already running";
  int pair[2];
  // Close-on-exec keeps both ends out of other programs this process starts. A stray copy of the
  // client's end would keep the channel open after the client has ended.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return "no socket pair";
  // The client's end goes to its fd 3; above 3 here, so that the move always happens.
  const int childEnd = ::fcntl(pair[1], F_DUPFD_CLOEXEC, 10);
  ::close(pair[1]);
  ++launches_;
  const fs::path log = folder_ / ("client-" + std::to_string(launches_) + ".log");
  // VUSK_JOURNEY_WRAP runs the client under another program (a debugger: "gdb -batch -ex run
  // -ex bt --args"); its output goes to the client's log.
  std::vector<std::string> command;
  if (const char* wrap = std::getenv("VUSK_JOURNEY_WRAP"); wrap && *wrap) {
    // Split at white space without regard to quotes, so a wrapper's argument cannot hold a space.
    // The process watched and signalled is then the one started as the wrapper.
    std::istringstream words(wrap);
    for (std::string w; words >> w;) command.push_back(w);
  }
  command.push_back(clientProgram_);
  client_ = Child{spawn(command, log, childEnd), std::nullopt};
  ::close(childEnd);
  // The old channel is closed here and not when its client ended, which left its last events
  // readable until now.
  if (channel_ >= 0) ::close(channel_);
  channel_ = pair[0];
  reader_ = std::make_unique<LineReader>(channel_);
  ready_ = false;
  if (client_.pid <= 0) return "the client could not be started";
  return {};
}

// Sends one operation and waits for the answer with the same id, handling events on the way.
// Returns the client's error text, empty on success; `answer` receives the whole reply, also that
// of a failed operation.
std::string Run::command(const std::string& op, nlohmann::json args, milliseconds limit,
                         const fs::path& shot, nlohmann::json* answer) {
  if (!client_.running()) return "the client is not running";
  const int id = nextId_++;
  args["id"] = id;
  args["op"] = op;
  args["limit"] = limit.count();
  if (!shot.empty()) args["shot"] = shot.string();
  if (!writeLine(channel_, args)) return "the client does not listen";
  // The client keeps the limit itself; this one only guards against a client that hangs.
  const auto until = Clock::now() + limit + std::chrono::seconds(15);
  for (;;) {
    auto m = reader_->next(milliseconds(200));
    if (m && m->contains("id")) {
      // An answer with another id belongs to an earlier command and is passed over.
      if (m->value("id", 0) != id) continue;
      // A picture that failed does not change this command's result; it becomes a problem, which
      // fails the step in execute().
      if (m->contains("shotError")) problems_.push_back(m->value("shotError", ""));
      if (answer) *answer = *m;
      return m->value("ok", false) ? std::string() : m->value("error", std::string("failed"));
    }
    if (m) {
      handleEvent(*m);
      continue;
    }
    // Reached when no line came within the wait, so an answer the client wrote just before its end
    // is taken first.
    if (!client_.running())
      return "the client ended (code " + std::to_string(client_.exitCode.value_or(-1)) + ")";
    if (reader_->closed()) return "the client closed its channel";
    // For a limit of 5000 ms this gives up after 20 seconds.
    if (Clock::now() > until) return "the client did not answer (it hangs)";
  }
}

// No client means no picture, and that is no error: steps may take one after the client has ended.
std::string Run::picture(const fs::path& shot) {
  if (!client_.running()) return {};
  return command("shot", nlohmann::json::object(), milliseconds(5000), shot);
}

// Waits for the client to end on its own; a clean end is code 0.
std::string Run::endClient(milliseconds limit) {
  const auto until = Clock::now() + limit;
  while (client_.running()) {
    if (Clock::now() > until)
      return "the client still runs " + std::to_string(limit.count()) + " ms later";
    // Keeps reading while it waits, so that a full socket cannot hold up a client that still
    // reports while it quits.
    drainEvents(milliseconds(100));
  }
  // Events sent between the last read and the end are still in the socket.
  drainEvents(milliseconds(0));
  if (client_.exitCode != 0)
    return "the client ended with code " + std::to_string(client_.exitCode.value_or(-1));
  return {};
}

// The texts of the journey's own language that the next one words otherwise: each simple
// message of the old catalogue whose text differs from the new catalogue's for the same key and
// is no text of the new catalogue at all.
nlohmann::json Run::oldLanguageTexts() const {
  const MessageCatalogue* old = catalogueForLocale(options_.language);
  const MessageCatalogue* next = catalogueForLocale(nextLanguageOf(options_.language));
  nlohmann::json texts = nlohmann::json::array();
  if (!old || !next || old == next) return texts;
  // Every simple text of the new language, under whatever key: a word that both languages use must
  // not count as left over.
  QSet<QString> nextTexts;
  for (const QString& key : next->keys())
    if (const CatalogueMessage* m = next->find(key); m && m->isSimple())
      nextTexts.insert(m->templateText().simplified());
  QSet<QString> seen;
  for (const QString& key : old->keys()) {
    const CatalogueMessage* m = old->find(key);
    const CatalogueMessage* n = next->find(key);
    if (!m || !m->isSimple() || !n) continue;
    const QString text = m->templateText().simplified();
    // If the old catalogue says "Close" and the new one "Fermer", "Close" is listed, unless the
    // new language uses "Close" for another key. A text that several keys share is listed once.
    if (text.isEmpty() || text == n->templateText().simplified() || nextTexts.contains(text) ||
        seen.contains(text))
      continue;
    seen.insert(text);
    texts.push_back(text.toStdString());
  }
  return texts;
}

// Carries out one step and returns its error, empty on success. The texts are resolved before the
// switch, so a missing key or note fails the step before the client is asked for anything.
std::string Run::stepOnce(size_t index, const Step& step) {
  char number[8];
  // Counted from 1 as in the printed report: index 0 of a step "login" gives 01-login.png.
  std::snprintf(number, sizeof number, "%02zu", index + 1);
  const fs::path shot = folder_ / (std::string(number) + "-" + step.name + ".png");
  nlohmann::json texts = nlohmann::json::array();
  for (const Text& t : step.texts) {
    nlohmann::json one;
    if (std::string e = resolve(t, one); !e.empty()) return e;
    texts.push_back(one);
  }
  nlohmann::json unless = nlohmann::json::array();
  for (const Text& t : step.unless) {
    nlohmann::json one;
    if (std::string e = resolve(t, one); !e.empty()) return e;
    unless.push_back(one);
  }
  switch (step.op) {
    case Op::launch: {
      if (std::string e = launch(step); !e.empty()) return e;
      return picture(shot);
    }
    case Op::see:
    case Op::gone:
    case Op::click:
      return command(step.op == Op::see    ? "see"
                     : step.op == Op::gone ? "gone"
                                           : "click",
                     {{"texts", texts}, {"count", step.count}, {"unless", unless}}, step.limit,
                     shot);
    case Op::secondaryClick:
      return command("click", {{"texts", texts}, {"button", "secondary"}}, step.limit, shot);
    case Op::type:
      return command("type", {{"texts", texts}, {"value", step.value.toStdString()}}, step.limit,
                     shot);
    case Op::press:
      return command("press", {{"key", step.key}}, step.limit, shot);
    case Op::minimise:
      return command("minimise", nlohmann::json::object(), step.limit, shot);
    case Op::place: {
      nlohmann::json args = {{"texts", texts}};
      const std::string key = "place:" + step.note;
      // The first step with this note stores the place the client answers; a later one with the
      // same note sends it back as the place to expect. The prefix keeps these entries apart from
      // noted texts.
      if (notes.count(key)) args["expect"] = nlohmann::json::parse(notes[key]);
      nlohmann::json answer;
      std::string error = command("place", args, step.limit, shot, &answer);
      if (error.empty() && !notes.count(key)) notes[key] = answer.value("place", nlohmann::json()).dump();
      return error;
    }
    case Op::clickAt:
      return command("clickAt", {{"x", step.at.first}, {"y", step.at.second}}, step.limit, shot);
    case Op::window:
      return command("window", nlohmann::json::object(), step.limit, shot);
    case Op::windowAway:
      // No picture: a hidden window shows nothing.
      return command("away", nlohmann::json::object(), step.limit, {});
    case Op::hidden:
      return command("hidden", nlohmann::json::object(), step.limit, shot);
    case Op::stays:
      return command("stays", {{"hold", step.hold.count()}}, step.limit, shot);
    case Op::openFile:
      return command("openFile", {{"path", (dataRoot() / step.value.toStdString()).string()}},
                     step.limit, shot);
    case Op::oldLanguageGone: {
      nlohmann::json unwanted = nlohmann::json::array();
      for (const auto& text : oldLanguageTexts()) {
        // A text the step itself lists may stay on the screen in the old language. It is compared
        // whole, so a listed text exempts no longer text that contains it.
        bool panels = false;
        for (const auto& own : texts) panels = panels || own.value("text", "") == text;
        if (!panels) unwanted.push_back(text);
      }
      return command("absent", {{"texts", unwanted}}, step.limit, shot);
    }
    // The check runs in this process and is repeated until it returns an empty text or the limit
    // has passed; it runs at least once. An exception counts as "not yet" and is tried again, and
    // the last verdict is the one reported.
    case Op::expect: {
      const auto until = Clock::now() + step.limit;
      std::string verdict;
      for (;;) {
        try {
          verdict = step.check(*this);
        } catch (const std::exception& e) {
          verdict = std::string("the check failed: ") + e.what();
        }
        if (verdict.empty() || Clock::now() > until) break;
        // Paces the repeats and keeps the client's events flowing between two checks.
        drainEvents(milliseconds(200));
      }
      picture(shot);
      return verdict.empty() ? std::string() : step.what + ": " + verdict;
    }
    case Op::startError:
      if (texts.empty()) return "a start error step needs the box's text";
      return startError(step, texts[0], shot);
    case Op::terminate: {
      // Taken before the signal, while there is still a window to show.
      picture(shot);
      if (client_.running()) ::kill(client_.pid, SIGTERM);
      return endClient(step.limit);
    }
    case Op::ends:
      return endClient(step.limit);
    case Op::secondStart: {
      const fs::path vusk = fs::path(selfExecutable()).parent_path() / "Vusk";
      // Started without a channel, as a user would start it, and from this program's own folder
      // even when the client runs from an install folder.
      Child second{spawn({vusk.string()}, folder_ / "second-start.log", -1), std::nullopt};
      if (second.pid <= 0) return "Vusk could not be started";
      if (!second.waitEnd(step.limit)) {
        ::kill(second.pid, SIGKILL);
        // Collects the killed process, which would otherwise remain as a zombie.
        second.waitEnd(milliseconds(5000));
        return "a second start of Vusk still runs after " + std::to_string(step.limit.count()) +
               " ms";
      }
      // Shows the first client, after the second start has done its work and ended.
      picture(shot);
      if (second.exitCode != 0)
        return "a second start of Vusk ended with code " +
               std::to_string(second.exitCode.value_or(-1));
      return {};
    }
  }
  return "unknown step";
}

// Returns 0 when the journey passed, 1 when it failed and kJourneySkipped when it cannot take
// place here.
int Run::execute() {
  folder_ = options_.out / folderName_;
  std::error_code ec;
  // Pictures and logs of an earlier run would otherwise mix with the new ones, the more so as logs
  // are appended to.
  fs::remove_all(folder_, ec);
  fs::create_directories(folder_, ec);
  std::cout << "journey " << journey_.id << " (" << options_.language.toStdString()
            << "): " << journey_.story << "\n  pictures: " << folder_.string() << std::endl;
  try {
    peers_ = std::make_unique<Peers>(journey_, options_.language);
  } catch (const JourneySkipped& e) {
    std::cout << "SKIP: " << e.what() << std::endl;
    return kJourneySkipped;
  } catch (const std::exception& e) {
    std::cout << "FAIL: the stand-in peers did not start: " << e.what() << std::endl;
    return 1;
  }
  clientProgram_ = selfExecutable();
  if (journey_.ownInstallFolder) {
    std::string error;
    clientProgram_ = layInstallFolder(peers_->root(), &error);
    if (clientProgram_.empty()) {
      std::cout << "FAIL: " << error << std::endl;
      return 1;
    }
  }
  int failed = 0;
  // Declared outside the loop for the summary: a failure at the third step leaves it at 2, the
  // number of steps that passed.
  size_t index = 0;
  for (; index < journey_.steps.size(); ++index) {
    const Step& step = journey_.steps[index];
    const auto started = Clock::now();
    std::string error = stepOnce(index, step);
    // Must come before takeProblems(), so that events sent during this step are charged to it and
    // not to the next.
    drainEvents(milliseconds(0));
    if (std::string p = takeProblems(); !p.empty()) error += (error.empty() ? "" : "; ") + p;
    const auto ms = std::chrono::duration_cast<milliseconds>(Clock::now() - started).count();
    std::printf("  %s %02zu %-28s %6.1f s%s%s\n", error.empty() ? "ok  " : "FAIL", index + 1,
                step.name.c_str(), ms / 1000.0, error.empty() ? "" : "\n      ", error.c_str());
    std::fflush(stdout);
    if (!error.empty()) {
      failed = 1;
      break;
    }
  }
  // The run ends the way a session does: the client takes its quit road and ends with 0.
  if (client_.running()) {
    ::kill(client_.pid, SIGTERM);
    // Waited for in either case, but reported only when no step had failed, so the first failure
    // stays the one shown.
    if (std::string e = endClient(milliseconds(30000)); !e.empty() && !failed) {
      std::printf("  FAIL    the session's end: %s\n", e.c_str());
      failed = 1;
    }
    if (client_.running()) {
      ::kill(client_.pid, SIGKILL);
      client_.waitEnd(milliseconds(5000));
    }
  }
  // Needs the peers still alive, because it asks the collector for late errors; these can come in
  // while the client quits.
  if (std::string p = takeProblems(); !p.empty() && !failed) {
    std::printf("  FAIL    at the end, %s\n", p.c_str());
    failed = 1;
  }
  if (failed) {
    for (int i = 1; i <= launches_; ++i) {
      const fs::path log = folder_ / ("client-" + std::to_string(i) + ".log");
      std::printf("  the client's last lines (%s):\n%s", log.c_str(), tail(log, 40).c_str());
    }
  }
  // The client takes its core with it when it ends.
  for (int i = 0; i < 30 && !client_.running() && peers_->coreRunning(); ++i)
    std::this_thread::sleep_for(milliseconds(100));
  // The wait above gives the core up to 30 * 100 ms = 3 seconds to go. A client that had to be
  // killed belongs to a run already marked as failed, so its core is not reported.
  if (!client_.running() && peers_->coreRunning() && !failed) {
    std::printf("  FAIL    the client ended and left its core running\n");
    failed = 1;
  }
  // Done before the peers go, since they are what finds the cores and their going removes the data
  // root.
  peers_->stopStrayCores();
  peers_.reset();
  if (channel_ >= 0) ::close(channel_);
  std::printf("%s: %zu of %zu steps passed\n", folderName_.c_str(), index, journey_.steps.size());
  return failed;
}

}  // namespace

// Each call has a run of its own, so no client, note or problem passes from one journey to the
// next.
int runJourney(const Journey& journey, const RunOptions& options) {
  Run run(journey, options);
  return run.execute();
}

}  // namespace vusk::journeys
