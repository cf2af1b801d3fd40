#include "x_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern char** environ;

namespace vusk::journeys {

namespace {
// The server's fd on which it writes its display number once it listens.
constexpr int kDisplayFd = 3;
constexpr int kStartLimitMs = 15000;
}  // namespace

XDisplay::XDisplay() {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    error_ = "no pipe for the X server's display number";
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], kDisplayFd);
  std::string fd = std::to_string(kDisplayFd);
  std::string program = "Xvfb", displayFd = "-displayfd", screen = "-screen", zero = "0",
              size = "1280x900x24", nolisten = "-nolisten", tcp = "tcp";
  char* argv[] = {program.data(), displayFd.data(), fd.data(),  screen.data(), zero.data(),
                  size.data(),    nolisten.data(),  tcp.data(), nullptr};
  const int rc = ::posix_spawnp(&pid_, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (rc != 0) {
    pid_ = -1;
    ::close(pipeFds[0]);
    error_ = "Xvfb could not be started (is it installed?)";
    return;
  }
  std::string number;
  pollfd p{pipeFds[0], POLLIN, 0};
  while (number.find('\n') == std::string::npos && ::poll(&p, 1, kStartLimitMs) > 0) {
    char buffer[32];
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    number.append(buffer, static_cast<size_t>(n));
  }
  ::close(pipeFds[0]);
  const size_t end = number.find('\n');
  if (end == std::string::npos || end == 0) {
    error_ = "Xvfb did not tell its display within " + std::to_string(kStartLimitMs) + " ms";
    return;
  }
  name_ = ":" + number.substr(0, end);
}

XDisplay::~XDisplay() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

void useSoftwareScene() {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::setenv("QT_QUICK_BACKEND", "software", 1);
  ::unsetenv("QSG_RHI_BACKEND");
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
}

void useOpenGl(const XDisplay& display) {
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  ::setenv("DISPLAY", display.name().c_str(), 1);
  ::setenv("QSG_RHI_BACKEND", "opengl", 1);
  ::unsetenv("QT_QUICK_BACKEND");
  ::unsetenv("WAYLAND_DISPLAY");
}

}  // namespace vusk::journeys
