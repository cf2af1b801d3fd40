#pragma once

// The program the user starts: one instance per user session, a check of what the client
// loads at run time, the platform backends, the boot watchdog, then the client module's entry
// on the main thread until the event loop ends.

#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "foundation/web_engine_env.h"

class QWindow;

namespace vusk::runner {

// The process's exit codes.
enum ExitCode : int {
  kExitNormal = 0,          // the event loop ended, or another instance was brought back
  kExitRuntimeMissing = 1,  // something the client loads at run time is missing (after the box)
  kExitCrash = 1,           // a fatal signal or an exception nobody handled
};

inline constexpr const char* kSingleInstanceMutexName =
    "Vusk_SingleInstance_Lock_v1_com.tolvi.vuskclient";
// The activation socket the holder listens on for a second start.
inline constexpr const char* kActivationName = "vusk-main";
inline constexpr const char* kWindowTitle = "Tolvi Tolvi";

// One command-line argument as text: strict UTF-8 (an invalid sequence gives an empty text,
// which keeps its place), cut to 32,767 UTF-16 units.
QString argumentText(const char* argument);
// The arguments without the program name, each through argumentText, in order.
QStringList commandLineArguments(int argc, char** argv);

// From here on a fatal signal (segmentation fault, bus error, arithmetic fault, illegal
// instruction, abort) or an exception nobody handles ends the process at once with code 1.
void exitOneOnFatalSignals();

// Whether this build carries the web engine (then it is started before the application object).
bool buildHasWebEngine();

// A second start's hand-over on the holder's side, on the main thread: the window comes back
// (shown normally, or restored when minimised, then raised and activated) and every link of the
// client's scheme among the arguments goes to the app-links stream, where the host check and the
// user's confirmation apply as for any link.
void bringBackWindow(QWindow* window);
void handActivationOver(const QStringList& arguments, QWindow* window);

// The client module's entry on the main thread: the shell's start with the arguments. When it
// ends without a root view (other than a web-view title bar's), the event loop ends with 1.
void startClient(const QStringList& arguments);

// What runnerMain works with; tests replace the parts that would reach the desktop.
struct RunnerParts {
  std::string mutexName = kSingleInstanceMutexName;
  std::string activationName = kActivationName;
  // The QML modules the client's root page imports (default: runtimeRequirements()).
  QStringList requiredModules;
  // The topmost error box (caption, text); default: a modal box on the desktop.
  std::function<void(const QString& caption, const QString& text)> showErrorBox;
  // The platform backends, registered before the client module runs.
  std::function<void()> registerBackends;
  // The boot watchdog's thread (started detached); default: bootWatchdog over this process.
  std::function<void()> startWatchdog;
  // The client module's entry with the arguments; default: the shell's start.
  std::function<void(const QStringList& arguments)> runApp;
  // The window a second start brings back (default: the root view's window).
  std::function<QWindow*()> mainWindow;
};

// The entry: the exit code of the table above. Creates the application object itself.
int runnerMain(int argc, char** argv, RunnerParts parts = {});

}  // namespace vusk::runner
