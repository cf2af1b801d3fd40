#pragma once

namespace vusk::test {

// A loopback TCP port that is free now, for a peer a test starts later (a core process given
// the port on its command line). It is taken below the kernel's ephemeral range, so a socket
// that another test process binds to port 0 cannot take it between this answer and its use,
// and never twice in one process.
int freePort();

}  // namespace vusk::test
