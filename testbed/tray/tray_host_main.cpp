// VuskTrayHost: the desktop's notification area for ./run.sh on a desktop that offers none (a
// bare X server, Xvfb): the status-notifier watcher on the session bus, so that the client puts
// its icon there, and, when there is a screen, a panel at its top right edge showing the icons
// (primary click activates, secondary click opens the icon's menu).
//   VuskTrayHost [--ready-file FILE]
// Ends with 1 when another watcher already serves the session bus. The ready file gives
// TRAY_WATCHER (the watcher's bus name) once it serves.

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>

#include "testbed/common/stand_in_main.h"
#include "testbed/tray/tray_host.h"
#include "tray_panel.h"

namespace {
int g_stopFds[2] = {-1, -1};
void onStop(int) {
  const char c = 1;
  [[maybe_unused]] const ssize_t n = ::write(g_stopFds[1], &c, 1);
}
bool hasScreen() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}
}  // namespace

int main(int argc, char** argv) {
  using namespace vusk::testbed;
  std::string readyFile;
  StandInOptions options;
  options.text("--ready-file", readyFile);
  if (int rc = options.parse(argc, argv); rc != 0) return rc;
  const bool screen = hasScreen();
  if (!screen) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QApplication app(qtArgc, argv);

  QDBusConnection bus = QDBusConnection::sessionBus();
  TrayWatcher watcher(bus);
  QString error;
  if (!watcher.start(&error)) {
    std::cerr << "VuskTrayHost: " << error.toStdString() << "\n";
    return 1;
  }
  std::unique_ptr<TrayPanel> panel;
  if (screen) {
    panel = std::make_unique<TrayPanel>(bus, watcher);
    panel->show();
  }
  std::cout << "VuskTrayHost serving " << kStatusNotifierWatcherService
            << (screen ? " with a panel on the screen" : " (no screen: no panel)") << std::endl;
  writeReadyFile(readyFile, {{"TRAY_WATCHER", kStatusNotifierWatcherService}});

  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_stopFds) != 0) return 1;
  QSocketNotifier stop(g_stopFds[0], QSocketNotifier::Read);
  QObject::connect(&stop, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
  std::signal(SIGINT, onStop);
  std::signal(SIGTERM, onStop);
  const int code = app.exec();
  panel.reset();
  return code;
}
