#pragma once

// A server of a run's own that says where it listens on a file descriptor once it is ready (an
// X server's -displayfd, a bus daemon's --print-address): started with its standard streams on
// /dev/null and a pipe as that descriptor, and waited for until it has written its first line.

#include <sys/types.h>

#include <string>
#include <vector>

namespace vusk::testbed {

struct AnnouncedServer {
  pid_t pid = -1;     // -1 when it could not be started
  std::string line;   // its first line, without the newline; empty when none came in time
  std::string error;  // why not, when there is no line
};

// Starts `argv` (looked up on PATH) with the pipe as descriptor `fd` and reads one line within
// `limitMs`. A server that says nothing in time is ended again (pid -1).
AnnouncedServer startAnnouncingServer(std::vector<std::string> argv, int fd, int limitMs);

// Ends the server (SIGTERM) and waits for it.
void stopAnnouncingServer(pid_t pid);

}  // namespace vusk::testbed
