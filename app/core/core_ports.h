#pragma once

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"

namespace vusk {

// A port the system hands out for a listening socket on 127.0.0.1 (bound and closed again);
// `fallback` when that fails.
int pickControllerPort(int fallback);
// The same without a fallback: throws SocketError when no port can be had.
int pickFreeLocalPort();
// Nobody answers on 127.0.0.1:port within 300 ms, and both a TCP listener and a UDP socket can
// be bound on it (on every IPv4 address with allowLan, else on 127.0.0.1).
QCoro::Task<bool> isPortFree(Clock& clock, int port, bool allowLan);
// The configured mixed port when it is free (3 tries 400 ms apart), else the first free one of
// the next 20 (never above 65535), else any free port. A port below 1 is returned unchanged.
QCoro::Task<int> pickMixedPort(Clock& clock, int port, bool allowLan);

}  // namespace vusk
