#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/process_info.h"

namespace vusk::test {

// This test program's login session as the kernel shows it, which the helper in another
// process sees for it and every program it starts inherits. A run outside every login (a
// container, a service) has none, and a client there is refused as session 0: the program
// then does what a login does, setting its login uid (allowed while it is unset), and the
// kernel starts a new audit session for it. None when that cannot be done here.
inline std::optional<std::uint32_t> ownLoginSession() {
  if (auto own = platform::processSessionId(::getpid()); own && *own != 0) return own;
  // The login uid is kept per thread and copied to the threads and children made after it is
  // set: this runs on the main thread (the one /proc/self names, else the write is refused),
  // before the processes that need the session are started from it.
  const int fd = ::open("/proc/self/loginuid", O_WRONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  const std::string uid = std::to_string(::geteuid());
  const bool written = ::write(fd, uid.data(), uid.size()) == static_cast<ssize_t>(uid.size());
  ::close(fd);
  if (!written) return std::nullopt;
  if (auto own = platform::processSessionId(::getpid()); own && *own != 0) return own;
  return std::nullopt;
}

}  // namespace vusk::test
