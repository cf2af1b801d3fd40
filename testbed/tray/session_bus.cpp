#include "testbed/tray/session_bus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

extern char** environ;

namespace vusk::testbed {

namespace {
// The daemon's fd on which it writes its address once it listens.
constexpr int kAddressFd = 3;
constexpr int kStartLimitMs = 10000;

// A session bus that lets every client own any name and talk to every other, as a desktop's
// does, but activates no services.
std::string busConfig(const std::string& socket) {
  return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig>\n"
         "  <type>session</type>\n"
         "  <listen>unix:path=" +
         socket +
         "</listen>\n"
         "  <auth>EXTERNAL</auth>\n"
         "  <policy context=\"default\">\n"
         "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
         "    <allow eavesdrop=\"true\"/>\n"
         "    <allow own=\"*\"/>\n"
         "  </policy>\n"
         "</busconfig>\n";
}
}  // namespace

SessionBus::SessionBus(const std::string& folder) {
  const std::string config = folder + "/session-bus.conf";
  {
    std::ofstream out(config);
    out << busConfig(folder + "/session-bus");
    if (!out) throw std::runtime_error("cannot write " + config);
  }
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for the bus address");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], kAddressFd);
  std::string program = "dbus-daemon", configArg = "--config-file=" + config, nofork = "--nofork",
              nopid = "--nopidfile", print = "--print-address=" + std::to_string(kAddressFd);
  char* argv[] = {program.data(), configArg.data(), nofork.data(),
                  nopid.data(),   print.data(),     nullptr};
  const int rc = ::posix_spawnp(&pid_, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (rc != 0) {
    pid_ = -1;
    ::close(pipeFds[0]);
    throw std::runtime_error("dbus-daemon could not be started (is it installed?)");
  }
  std::string line;
  pollfd p{pipeFds[0], POLLIN, 0};
  while (line.find('\n') == std::string::npos && ::poll(&p, 1, kStartLimitMs) > 0) {
    char buffer[256];
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    line.append(buffer, static_cast<size_t>(n));
  }
  ::close(pipeFds[0]);
  const size_t end = line.find('\n');
  if (end == std::string::npos || end == 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    throw std::runtime_error("dbus-daemon did not tell its address within " +
                             std::to_string(kStartLimitMs) + " ms");
  }
  address_ = line.substr(0, end);
}

SessionBus::~SessionBus() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

}  // namespace vusk::testbed
