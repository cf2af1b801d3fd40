#pragma once

// A D-Bus session bus of a run's own: a dbus-daemon listening on a socket in a folder the run
// gives, with no service activation (nothing of the machine starts on it). Ended when this goes.

#include <sys/types.h>

#include <string>

namespace vusk::testbed {

class SessionBus {
 public:
  // Starts the daemon with its socket in `folder` (which must exist); throws when it does not
  // start or does not listen within a few seconds.
  explicit SessionBus(const std::string& folder);
  ~SessionBus();
  SessionBus(const SessionBus&) = delete;
  SessionBus& operator=(const SessionBus&) = delete;

  // The address to put in DBUS_SESSION_BUS_ADDRESS.
  const std::string& address() const { return address_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

}  // namespace vusk::testbed
