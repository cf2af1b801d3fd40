// The runner's entry as a process: exit codes, the order of its start, and a second start.
// Each case runs runnerMain in a child process (no thread exists in this one before the fork).

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/credential_store.h"
#include "platform/single_instance.h"
#include "runner_start.h"
#include "shell/boot/root_view.h"
#include "support/temp_root.h"

extern char** environ;

namespace {
using namespace vusk::runner;
using namespace std::chrono_literals;

// Test names of their own, so that a runner of the machine never sees them.
vusk::runner::RunnerParts testParts() {
  RunnerParts parts;
  parts.mutexName = "Vusk_Test_Lock_" + std::to_string(::getpid());
  parts.activationName = "vusk-test-" + std::to_string(::getpid());
  parts.registerBackends = [] { std::fprintf(stderr, "[backends]\n"); };
  parts.startWatchdog = [] { std::fprintf(stderr, "[watchdog]\n"); };
  parts.runApp = [](const QStringList& args) {
    std::fprintf(stderr, "[app %s]\n", args.join(u'|').toUtf8().constData());
    QMetaObject::invokeMethod(
        qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
  };
  parts.showErrorBox = [](const QString& caption, const QString& text) {
    std::fprintf(stderr, "[box %s]\n%s\n[/box]\n", caption.toUtf8().constData(),
                 text.toUtf8().constData());
  };
  return parts;
}

int runEntry(std::vector<std::string> args, RunnerParts parts) {
  args.insert(args.begin(), "Vusk");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return runnerMain(int(args.size()), argv.data(), std::move(parts));
}

class RunnerProcess : public vusk::test::TempDirFixture {
 protected:
  void SetUp() override { ::setenv("QT_QPA_PLATFORM", "offscreen", 1); }
};

TEST_F(RunnerProcess, BackendsAndTheWatchdogPrecedeTheAppWhichGetsTheArguments) {
  // An argument that is not valid UTF-8 keeps its place as an empty text.
  EXPECT_EXIT(::_exit(runEntry({"a", "\xC3(", "tolviclient://x"}, testParts())),
              ::testing::ExitedWithCode(0),
              "\\[backends\\]\n\\[watchdog\\]\n"
              // The boot log's line of the start before the client module, echoed.
              "\\[boot\\] [^\n]* runner:before-client :: loadedMs=[0-9]+ webEngineMs=[0-9]+ "
              "applicationMs=[0-9]+ sinceStartMs=[0-9]+\n"
              "\\[app a\\|\\|tolviclient://x\\]");
}

TEST_F(RunnerProcess, AMissingQmlModuleShowsTheBoxAndExitsOne) {
  RunnerParts parts = testParts();
  parts.requiredModules = {"QtQuick", "Vusk.No.Such.Module", "QtQuick.Layouts"};
  EXPECT_EXIT(::_exit(runEntry({}, parts)), ::testing::ExitedWithCode(1),
              "\\[box Tolvi Tolvi 启动失败\\]\n启动失败：缺少 Qt 6 QML 运行库\n\n"
              "缺失文件：Vusk.No.Such.Module\n\n请用系统的软件包管理器安装：\n"
              "  sudo apt install qml6-module-vusk-no-such-module\n\n"
              "安装后重启电脑再运行本程序。\n\\[/box\\]");
}

TEST_F(RunnerProcess, TheRootPagesModulesAllLoadHere) {
  RunnerParts parts = testParts();
  parts.runApp = [](const QStringList&) {
    std::fprintf(stderr, "[app]\n");
    QMetaObject::invokeMethod(
        qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
  };
  EXPECT_EXIT(::_exit(runEntry({}, parts)), ::testing::ExitedWithCode(0), "\\[app\\]");
}

TEST_F(RunnerProcess, AFatalSignalOrAnUnhandledExceptionExitsOne) {
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    EXPECT_EXIT(
        {
          exitOneOnFatalSignals();
          ::raise(sig);
          ::_exit(7);
        },
        ::testing::ExitedWithCode(1), "")
        << "signal " << sig;
  }
  EXPECT_EXIT(
      {
        exitOneOnFatalSignals();
        std::thread([] { throw std::runtime_error("nobody catches this"); }).join();
        ::_exit(7);
      },
      ::testing::ExitedWithCode(1), "");
}

// The real program as a second start: the test holds the mutex and listens as the first
// instance would.
int spawnRunner(const std::vector<std::string>& args) {
  const char* bin = std::getenv("VUSK_TESTBED_BIN");
  std::string exe = std::string(bin ? bin : ".") + "/Vusk";
  std::vector<std::string> all = {exe};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  for (int i = 0; i < 300; ++i) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(50ms);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return -2;  // did not end: a second start must never start a client
}

TEST_F(RunnerProcess, ASecondStartForwardsItsLinkToTheHolderAndExitsZero) {
  auto mutex = vusk::platform::NamedMutex::create(kSingleInstanceMutexName);
  ASSERT_TRUE(mutex.ok()) << mutex.status.message;
  // The holder is still starting: nobody listens yet, and that is no error.
  EXPECT_EQ(spawnRunner({"tolviclient://install-config?url=https%3A%2F%2Fa.test%2Fs"}), 0);

  std::mutex m;
  std::vector<std::vector<std::string>> requests;
  auto listener = vusk::platform::ActivationListener::listen(kActivationName,
                                                             [&](std::vector<std::string> args) {
                                                               std::lock_guard<std::mutex> g(m);
                                                               requests.push_back(std::move(args));
                                                             });
  ASSERT_TRUE(listener.ok());
  const std::string link = "tolviclient://install-config?url=https%3A%2F%2Fa.test%2Fs";
  EXPECT_EQ(spawnRunner({link}), 0);
  EXPECT_EQ(spawnRunner({}), 0);
  std::lock_guard<std::mutex> g(m);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0], std::vector<std::string>{link});
  EXPECT_TRUE(requests[1].empty());
}

// The real client against the stand-in peers that the ui smoke test starts (their addresses
// come in its environment): signed out, the window shows the sign-in route. Only the smoke test
// runs it (a disabled case, so a plain run neither runs it nor counts it as skipped).
TEST_F(RunnerProcess, DISABLED_SignedOutTheClientShowsTheSignInRoute) {
  if (qEnvironmentVariableIsEmpty("VUSK_REMOTE_CONFIG_URLS"))
    GTEST_SKIP() << "runs inside the ui smoke test, which starts the stand-in peers";
  RunnerParts parts = testParts();
  parts.registerBackends = {};
  parts.runApp = [](const QStringList& args) {
    startClient(args);
    auto* poll = new QTimer(qApp);
    auto waited = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [waited] {
      QObject* root = vusk::shell::rootView() ? vusk::shell::rootView()->root() : nullptr;
      QObject* router = root ? root->property("router").value<QObject*>() : nullptr;
      QObject* view = root ? root->findChild<QObject*>("applicationView") : nullptr;
      const QString at = router ? router->property("location").toString() : QString();
      if (view && view->property("visible").toBool() && at == "/login") {
        std::fprintf(stderr, "[route %s]\n", at.toUtf8().constData());
        QCoreApplication::exit(0);
      } else if (++*waited > 600) {
        std::fprintf(stderr, "[still at \"%s\"]\n", at.toUtf8().constData());
        QCoreApplication::exit(3);
      }
    });
    poll->start(50);
  };
  EXPECT_EXIT(::_exit(runEntry({}, parts)), ::testing::ExitedWithCode(0), "\\[route /login\\]");
}

// Inside the ui smoke test: the demo account's sign-in (VUSK_SMOKE_TOKEN, from the stand-in
// panel) goes into the credential store of the smoke's platform root, so that the client's next
// start there is signed in and runs its core. Only the smoke test runs it.
TEST_F(RunnerProcess, DISABLED_TheSmokeRunsSignInIsStored) {
  const char* token = std::getenv("VUSK_SMOKE_TOKEN");
  const char* root = std::getenv("VUSK_SMOKE_PLATFORM_ROOT");
  if (!token || !root || !*token || !*root)
    GTEST_SKIP() << "runs inside the ui smoke test, which signs in at the stand-in panel";
  ::setenv("VUSK_PLATFORM_ROOT", root, 1);
  const vusk::platform::CredentialResult written =
      vusk::platform::credentialStore().write("xboard_token", token);
  ASSERT_TRUE(written.ok) << written.message;
  EXPECT_EQ(vusk::platform::credentialStore().read("xboard_token"), std::string(token));
}

}  // namespace
