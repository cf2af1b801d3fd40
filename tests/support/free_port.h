#pragma once

namespace vusk::test {

// A loopback TCP port that is free now, for a peer a test starts later (a core process given
// the port on its command line). It is taken below the kernel's ephemeral range, so a socket
// that another test process binds to port 0 cannot take it between this answer and its use,
// and never twice in one process.
int freePort();

// The first of `count` consecutive loopback ports that are all free now, taken like freePort()
// (below the ephemeral range, none of them handed out before in this process).
int freePortRun(int count);

// A port from freePort() kept bound on 127.0.0.1 without listening for as long as this lives:
// a connection to it is refused, and no other socket (another test process probing for a free
// port, a peer binding port 0) can take it meanwhile. release() lets it go just before a
// listener of the test's own binds it.
class HeldPort {
 public:
  HeldPort();
  ~HeldPort();
  HeldPort(const HeldPort&) = delete;
  HeldPort& operator=(const HeldPort&) = delete;

  int port() const { return port_; }
  void release();

 private:
  int port_ = 0;
  int fd_ = -1;
};

}  // namespace vusk::test
