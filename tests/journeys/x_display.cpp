/*
 * Starts and stops a private Xvfb, and picks by environment variables how a Qt client draws.
 * Either choice also unsets what would favour the other, so they can be called in turn, but before
 * the client starts, as it inherits the environment then. A display that failed to start has an
 * empty name, so check that before choosing OpenGL.
 */
#include "x_display.h"

#include <cstdlib>
#include <string>

#include "testbed/common/announcing_server.h"

namespace vusk::journeys {

namespace {
// The server's fd on which it writes its display number once it listens.
constexpr int kDisplayFd = 3;
constexpr int kStartLimitMs = 15000;
}  // namespace

XDisplay::XDisplay() {
  const testbed::AnnouncedServer server =
      testbed::startAnnouncingServer({"Xvfb", "-displayfd", std::to_string(kDisplayFd), "-screen",
                                      "0", "1280x900x24", "-nolisten", "tcp"},
                                     kDisplayFd, kStartLimitMs);
  if (server.pid <= 0) {
    error_ = server.error;
    return;
  }
  pid_ = server.pid;
  // The announced line is the bare display number: "99" becomes ":99", the form DISPLAY takes.
  name_ = ":" + server.line;
}

XDisplay::~XDisplay() { testbed::stopAnnouncingServer(pid_); }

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
