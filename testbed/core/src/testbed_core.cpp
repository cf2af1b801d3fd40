/*
 * Runs the core in one of two ways: embedded in another process, or as a command-line program.
 * Embedded, TestbedCore forwards to CoreThread, which creates, starts and deletes the runtime on a
 * worker thread through calls that block the caller until they finish; start() has to succeed
 * before there is a runtime to ask. As a program, runCoreMain reads the flags, then either checks
 * the configuration and exits, or runs a runtime on the main thread under Qt's event loop.
 */
#include "testbed/core/testbed_core.h"

#include "core_config.h"
#include "core_runtime.h"
#include "fault_control.h"
#include "util.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace vusk::testbed {

// Owns the thread the runtime lives on.
class CoreThread {
 public:
  explicit CoreThread(CoreOptions options) : options_(std::move(options)) {}
  ~CoreThread() { stop(); }

  bool start() {
    // A repeated call starts nothing new. After a failed start the thread remains, so this keeps
    // returning false until stop() has cleared it.
    if (thread_) return runtime_ != nullptr;
    thread_ = std::make_unique<QThread>();
    thread_->start();
    // Calls posted to this object run on the worker thread, because it is moved there. It has no
    // parent, which moveToThread requires.
    context_ = std::make_unique<QObject>();
    context_->moveToThread(thread_.get());
    bool ok = false;
    // Blocking makes the captured locals outlive the lambda. Called from the worker thread itself,
    // this would deadlock.
    QMetaObject::invokeMethod(
        context_.get(),
        [&] {
          // Built here rather than on the caller's thread, so that the runtime belongs to the
          // worker thread and its event loop.
          runtime_ = new CoreRuntime(options_);
          ok = runtime_->start(&error_);
          if (!ok) {
            delete runtime_;
            runtime_ = nullptr;
          }
        },
        Qt::BlockingQueuedConnection);
    return ok;
  }

  void stop() {
    if (!thread_) return;
    QMetaObject::invokeMethod(
        context_.get(),
        [&] {
          // Deleted on the thread it was created on, before the event loop that serves it ends.
          delete runtime_;
          runtime_ = nullptr;
          context_.reset();
        },
        Qt::BlockingQueuedConnection);
    // Destroying a QThread that still runs is fatal, so the loop is told to end and the thread is
    // joined first.
    thread_->quit();
    thread_->wait();
    thread_.reset();
  }

  template <typename F>
  void run(F&& f) {
    // Without a running core the call is dropped silently.
    if (!runtime_ || !context_) return;
    QMetaObject::invokeMethod(context_.get(), std::forward<F>(f), Qt::BlockingQueuedConnection);
  }

  CoreRuntime::Status status() const {
    return runtime_ ? runtime_->status() : CoreRuntime::Status{};
  }

  CoreOptions options_;
  std::unique_ptr<QThread> thread_;
  std::unique_ptr<QObject> context_;
  CoreRuntime* runtime_ = nullptr;
  std::string error_;
};

TestbedCore::TestbedCore(CoreOptions options)
    : thread_(std::make_unique<CoreThread>(std::move(options))) {}

TestbedCore::~TestbedCore() = default;

bool TestbedCore::start() { return thread_->start(); }
void TestbedCore::stop() { thread_->stop(); }
std::string TestbedCore::error() const { return thread_->error_; }
int TestbedCore::controllerPort() const { return thread_->status().controllerPort; }
int TestbedCore::mixedPort() const { return thread_->status().mixedPort; }
int TestbedCore::listenerPort(const std::string& name) const {
  auto ports = thread_->status().listenerPorts;
  auto it = ports.find(name);
  // A name with no listener gives 0.
  return it == ports.end() ? 0 : it->second;
}
std::filesystem::path TestbedCore::pipeSocket() const { return thread_->status().pipeSocket; }
std::filesystem::path TestbedCore::unixSocket() const { return thread_->status().unixSocket; }
std::string TestbedCore::secret() const { return thread_->status().secret; }
std::optional<int> TestbedCore::exitCode() const { return thread_->status().exitCode; }
std::vector<LogEntry> TestbedCore::logs() const {
  return thread_->runtime_ ? thread_->runtime_->logs() : std::vector<LogEntry>{};
}

bool TestbedCore::waitForLog(const std::string& text, int timeoutMs) const {
  return thread_->runtime_ && thread_->runtime_->waitForLog(text, timeoutMs);
}

void TestbedCore::log(const std::string& level, const std::string& payload) {
  thread_->run([this, level, payload] { thread_->runtime_->emitLog(level, payload); });
}

std::optional<std::string> checkConfigFile(const std::filesystem::path& home,
                                           const std::filesystem::path& file) {
  ConfigResult r = loadConfigFile(file, home);
  if (r.config) return std::nullopt;
  return r.error;
}

namespace {

void printUsage(FILE* out) {
  std::fputs(
      "Usage: VuskCore [-t] [-d <home>] [-f <config>]\n"
      "  -d <home>    home folder (default: the current folder)\n"
      "  -f <config>  configuration file, JSON or YAML (default: <home>/config.yaml)\n"
      "  -t           test the configuration and exit\n"
      "  -v           print the version and exit\n",
      out);
}

}  // namespace

int runCoreMain(int argc, char** argv) {
  std::filesystem::path home, file;
  bool test = false;
  std::vector<std::string> args(argv, argv + argc);
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // A -d or -f that is the last argument has no value, so it falls through to the unknown-flag
    // branch and exits with 2.
    if ((a == "-d" || a == "-f") && i + 1 < argc) {
      (a == "-d" ? home : file) = argv[++i];
    } else if (a == "-t") {
      test = true;
    } else if (a == "-v") {
      std::puts("VuskCore testbed v1.19.0-vusk-testbed");
      return 0;
    } else if (a == "-h" || a == "--help") {
      printUsage(stdout);
      return 0;
    } else {
      std::fprintf(stderr, "flag provided but not defined: %s\n", a.c_str());
      printUsage(stderr);
      return 2;
    }
  }
  if (home.empty()) home = std::filesystem::current_path();
  home = std::filesystem::absolute(home);
  if (file.empty()) file = home / "config.yaml";
  // A relative -f counts from the current folder, not from home.
  file = std::filesystem::absolute(file);

  if (test) {
    const Faults faults = readFaults(home);
    if (faults.testHangMs > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(faults.testHangMs));
    auto err = checkConfigFile(home, file);
    if (err) {
      // The reason as an error line of the log, then the verdict on a line of its own.
      std::fprintf(stderr, "time=\"%s\" level=error msg=%s\n", nowRfc3339Nano().c_str(),
                   quoteLogText(*err).c_str());
      std::fprintf(stderr, "configuration file %s test failed\n", file.string().c_str());
      return 1;
    }
    std::printf("configuration file %s test is successful\n", file.string().c_str());
    return 0;
  }

  std::error_code ec;
  // The outcome is judged by the check below, so a folder that already exists is fine.
  std::filesystem::create_directories(home, ec);
  if (!std::filesystem::is_directory(home, ec)) {
    std::fprintf(stderr, "level=fatal msg=%s\n",
                 quoteLogText("cannot create home directory " + home.string()).c_str());
    return 1;
  }
  // Qt sees only the program name, not the core's flags. It keeps a reference to the count, so
  // both locals must outlive app.
  int qargc = 1;
  char* qargv[] = {argv[0], nullptr};
  QCoreApplication app(qargc, qargv);
  CoreOptions options;
  options.home = home;
  options.configFile = file;
  options.argv = args;
  options.printLogs = true;
  options.exitProcessOnFault = true;
  CoreRuntime runtime(options);
  QObject::connect(&runtime, &CoreRuntime::exitRequested, [](int code) {
    // _Exit skips destructors and need not flush stdio, so the buffered output is written out by
    // hand.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
  });
  std::string error;
  if (!runtime.start(&error)) {
    std::fprintf(stderr, "time=\"%s\" level=fatal msg=%s\n", nowRfc3339Nano().c_str(),
                 quoteLogText("Parse config error: " + error).c_str());
    return 1;
  }
  return app.exec();
}

}  // namespace vusk::testbed
