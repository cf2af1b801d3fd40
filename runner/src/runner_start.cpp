#include "runner_start.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QQuickWindow>
#include <QStringDecoder>
#include <QWindow>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include <qcoro/qcorotask.h>

#include "backends/backends.h"
#include "backends/runner_window.h"
#include "boot_watchdog.h"
#include "exit_ip_sources.h"
#include "file_save_dialog.h"
#include "foundation/clock.h"
#include "network_adapters.h"
#include "platform/single_instance.h"
#include "qt_translations.h"
#include "runtime_check.h"
#include "session_end.h"
#include "shell/boot/application_assembly.h"
#include "shell/boot/boot_log.h"
#include "shell/boot/root_view.h"
#include "shell/boot/startup.h"
#include "shell/boot/window_setup.h"
#include "shell/router/app_links.h"
#include "ticket_image_picker.h"

#ifdef VUSK_RUNNER_WEBENGINE
#include "screens/support/docs/doc_page_scheme.h"
#endif

namespace vusk::runner {

namespace {
constexpr qsizetype kMaxArgumentUnits = 32767;
}  // namespace

QString argumentText(const char* argument) {
  if (!argument) return {};
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(QByteArrayView(argument));
  if (utf8.hasError()) return {};
  if (text.size() > kMaxArgumentUnits) {
    // Never split a surrogate pair at the cut.
    qsizetype cut = kMaxArgumentUnits;
    if (text.at(cut - 1).isHighSurrogate()) --cut;
    text.truncate(cut);
  }
  return text;
}

QStringList commandLineArguments(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args << argumentText(argv[i]);
  return args;
}

namespace {
[[noreturn]] void exitOne(int) { ::_exit(kExitCrash); }
[[noreturn]] void terminateOne() { ::_exit(kExitCrash); }
}  // namespace

void exitOneOnFatalSignals() {
  // Its own stack, so that a stack overflow still reaches the handler.
  static constexpr size_t kStack = 64 * 1024;
  static std::unique_ptr<char[]> altStack(new char[kStack]);
  stack_t ss{};
  ss.ss_sp = altStack.get();
  ss.ss_size = kStack;
  ::sigaltstack(&ss, nullptr);
  struct sigaction sa {};
  sa.sa_handler = exitOne;
  sa.sa_flags = SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS}) ::sigaction(sig, &sa, nullptr);
  std::set_terminate(terminateOne);
}

bool buildHasWebEngine() {
#ifdef VUSK_RUNNER_WEBENGINE
  return true;
#else
  return false;
#endif
}

void bringBackWindow(QWindow* window) {
  if (!window) return;  // still starting: nothing to show yet
  if (window->windowStates() & Qt::WindowMinimized)
    window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
  if (!window->isVisible()) window->show();
  window->raise();
  window->requestActivate();
}

void handActivationOver(const QStringList& arguments, QWindow* window) {
  bringBackWindow(window);
  for (const QString& link : shell::appLinksInArguments(arguments, shell::clientUrlScheme()))
    shell::postAppLink(link);
}

namespace {

void showDesktopErrorBox(const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  box.exec();
}

QWindow* rootWindow() {
  shell::RootView* view = shell::rootView();
  return view ? view->window() : nullptr;
}

// The shell's start with the arguments; a start that ended without a root view (other than a
// title-bar engine's) leaves nothing to run.
QCoro::Task<void> startApp(QStringList args) {
  co_await shell::runMain(args);
  if (shell::rootView()) co_return;
  const int code = shell::runWebViewTitleBarIfChild(args) ? 0 : 1;
  // Queued: the start may end before the event loop runs.
  QMetaObject::invokeMethod(
      qApp, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
}

}  // namespace

void startClient(const QStringList& arguments) { auto starting = startApp(arguments); }

namespace {

std::vector<std::string> toUtf8List(const QStringList& list) {
  std::vector<std::string> out;
  for (const QString& s : list) out.push_back(s.toStdString());
  return out;
}

// How long ago the kernel started the process (-1 when unknown): the loading of the program and
// its libraries before main, to the clock tick (10 ms).
long millisSinceProcessStart() {
  // The start's field counts clock ticks since boot; the boot-time clock counts from there too.
  std::ifstream in("/proc/self/stat");
  const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = stat.rfind(')');
  timespec boot{};
  if (close == std::string::npos || ::clock_gettime(CLOCK_BOOTTIME, &boot) != 0) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  for (int i = 3; i <= 22; ++i)
    if (!(fields >> field)) return -1;
  const long ticks = ::sysconf(_SC_CLK_TCK);
  if (ticks <= 0) return -1;
  const long long startedMs = std::stoll(field) * 1000 / ticks;
  return static_cast<long>(boot.tv_sec * 1000LL + boot.tv_nsec / 1000000 - startedMs);
}

}  // namespace

int runnerMain(int argc, char** argv, RunnerParts parts) {
  const long loadedMs = millisSinceProcessStart();
  const Millis entered = systemClock().monotonic();
  exitOneOnFatalSignals();
  const QStringList args = commandLineArguments(argc, argv);

  // The watchdog's box child shows its box and nothing else.
  if (const auto boxRequest = watchdogBoxRequest(args)) {
    QApplication application(argc, argv);
    return showWatchdogBox(*boxRequest);
  }

  // One instance per user session: a second start hands its arguments to the holder, which
  // brings its window back, and ends.
  auto mutex = platform::NamedMutex::create(parts.mutexName);
  if (!mutex && mutex.code() == platform::win32::kAlreadyExists) {
    platform::requestActivation(parts.activationName, toUtf8List(args));
    return kExitNormal;
  }
  // Any other failure of the mutex: this start goes on as the only instance.

  const bool webEngine = buildHasWebEngine();
  const Millis webEngineBegun = systemClock().monotonic();
  if (webEngine) {
    prepareWebEngineEnvironment(::geteuid() == 0);
#ifdef VUSK_RUNNER_WEBENGINE
    // The article page's scheme for pages over the inline limit, registered as the engine's
    // library loads (when the first web view is about to show, before the engine starts).
    screens::support::registerDocPageScheme();
#endif
    // What the engine's own start-up call does, without its library: the windows' GL contexts
    // share with the one the engine renders in.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  }
  const Millis applicationBegun = systemClock().monotonic();
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vusk"));
  const Millis applicationMade = systemClock().monotonic();

  if (!parts.showErrorBox) parts.showErrorBox = showDesktopErrorBox;
  // A start that cannot go on (a data folder that cannot be written, a start that ended without
  // its window) is told in the same box before the process ends.
  shell::setStartErrorBox(parts.showErrorBox);
  if (parts.requiredModules.isEmpty()) parts.requiredModules = runtimeRequirements(webEngine);
  if (const QStringList missing = missingQmlModules(parts.requiredModules, qmlImportPaths());
      !missing.isEmpty()) {
    const RuntimeBox box = runtimeMissingBox(missing, qtRuntimePackage(missing));
    parts.showErrorBox(box.caption, box.text);
    return kExitRuntimeMissing;
  }

  if (!parts.mainWindow) parts.mainWindow = rootWindow;
  auto findWindow = parts.mainWindow;
  // Requests arrive on the listener's thread; the hand-over runs on the main thread.
  auto listener = platform::ActivationListener::listen(
      parts.activationName, [findWindow](std::vector<std::string> received) {
        QStringList arguments;
        for (const std::string& a : received) arguments << QString::fromStdString(a);
        QMetaObject::invokeMethod(
            qApp, [findWindow, arguments] { handActivationOver(arguments, findWindow()); },
            Qt::QueuedConnection);
      });

  // The backends live until the client's window and models are gone.
  std::unique_ptr<RunnerBackends> backends;
  if (parts.registerBackends) {
    parts.registerBackends();
  } else {
    RunnerBackendParts backendParts;
    backendParts.sessionEndReset = [] { resetOwnProxyAtSessionEnd(); };
    backends = registerRunnerBackends(std::move(backendParts));
    // The client's tray is the runner's notification area, and the end of its window (the
    // quit road destroys it) ends the loop.
    shell::setDesktopTrayPlatform(&backends->tray());
    backends->window().setQuitOnClose(true);
  }
  // The desktop dialogs below are Qt's: their words follow the client's language.
  QtTranslations qtTexts;
  // The diagnostic export asks where to save through the desktop's dialog.
  DesktopFileSaveDialog saveDialog(&qtTexts);
  shell::setDesktopFileSaveDialog(&saveDialog);
  // The ticket pages' pictures are picked in the desktop's open dialog.
  DesktopTicketImagePicker imagePicker(&qtTexts);
  screens::support::setDesktopTicketImagePicker(&imagePicker);
  // The exit line's and the egress probe's lookups ask the geo-IP service the environment
  // names, when it names one.
  shell::setDesktopExitIpSources(exitIpSourcesFromEnvironment());
  // The machine's adapters, when the environment states them.
  shell::setDesktopNetworkAdapters(networkAdaptersFromEnvironment());
  // Whether the machine's network is reachable, when the environment states it.
  shell::setDesktopNetworkReachability(networkReachabilityFromEnvironment());

  if (parts.startWatchdog)
    parts.startWatchdog();
  else
    startBootWatchdog();

  // The start before the client module's entry: the process's loading, the web engine's set-up
  // and the application object, and how long ago the process began.
  const Millis now = systemClock().monotonic();
  shell::bootLog(QStringLiteral("runner:before-client"),
                 QStringLiteral("loadedMs=%1 webEngineMs=%2 applicationMs=%3 sinceStartMs=%4")
                     .arg(loadedMs)
                     .arg((applicationBegun - webEngineBegun).count())
                     .arg((applicationMade - applicationBegun).count())
                     .arg(loadedMs < 0 ? -1 : loadedMs + (now - entered).count()));
  if (!parts.runApp) parts.runApp = startClient;
  parts.runApp(args);
  const int code = QApplication::exec();
  shell::setStartErrorBox({});
  // The window and its models go while the application still exists.
  shell::releaseApplication();
  shell::setDesktopTrayPlatform(nullptr);
  shell::setDesktopFileSaveDialog(nullptr);
  screens::support::setDesktopTicketImagePicker(nullptr);
  shell::setDesktopExitIpSources(std::nullopt);
  shell::setDesktopNetworkAdapters(std::nullopt);
  shell::setDesktopNetworkReachability(std::nullopt);
  backends.reset();
  listener.value.reset();
  return code;
}

}  // namespace vusk::runner
