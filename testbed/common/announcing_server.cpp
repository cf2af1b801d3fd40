/*
 * Starts a child process and waits for the first line it writes to a pipe. After a success the
 * caller owns the process and must pass its pid to stopAnnouncingServer(). Each failure leaves pid
 * at -1, which that function ignores.
 */
#include "testbed/common/announcing_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vusk::testbed {

AnnouncedServer startAnnouncingServer(std::vector<std::string> argv, int fd, int limitMs) {
  AnnouncedServer server;
  int pipeFds[2];
  // Close-on-exec keeps the pipe's own descriptors out of the child; the copy made by adddup2
  // lacks that flag and stays open.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    server.error = "no pipe for what " + argv.at(0) + " tells";
    return server;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // File actions run in the order added, so `fd` may also be 1 or 2: the pipe then replaces
  // /dev/null.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], fd);
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  const int rc = ::posix_spawnp(&server.pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (rc != 0) {
    server.pid = -1;
    ::close(pipeFds[0]);
    server.error = argv[0] + " could not be started (is it installed?)";
    return server;
  }
  std::string text;
  pollfd p{pipeFds[0], POLLIN, 0};
  while (text.find('\n') == std::string::npos && ::poll(&p, 1, limitMs) > 0) {
    char buffer[256];
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    // Zero means the server exited or closed its end, which shows only because our own write end
    // is closed above.
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(pipeFds[0]);
  const size_t end = text.find('\n');
  // An empty first line counts as no announcement.
  if (end == std::string::npos || end == 0) {
    stopAnnouncingServer(server.pid);
    server.pid = -1;
    server.error =
        argv[0] + " did not tell where it listens within " + std::to_string(limitMs) + " ms";
    return server;
  }
  server.line = text.substr(0, end);
  return server;
}

void stopAnnouncingServer(pid_t pid) {
  // kill() with 0 or -1 would signal a whole group of processes rather than one.
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace vusk::testbed
