#pragma once

// The renderer a journey's client draws with, set in this process's environment (the client
// inherits it): Qt Quick's software scene graph on the offscreen platform, as the journeys draw
// by default, or OpenGL as Vusk renders on a desktop, on a virtual X display of its own (Xvfb;
// with no GPU, Mesa's software rasteriser llvmpipe draws).

#include <sys/types.h>

#include <string>

namespace vusk::journeys {

// An X server of its own (Xvfb, one 1280x900 screen of 24 bits, no TCP), ended when this goes.
class XDisplay {
 public:
  XDisplay();
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  // ":N" once the server answers; empty when it could not be started (error() says why).
  const std::string& name() const { return name_; }
  const std::string& error() const { return error_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
  std::string error_;
};

// The software scene graph on the offscreen platform, no display.
void useSoftwareScene();
// OpenGL through Qt's hardware interface on `display`.
void useOpenGl(const XDisplay& display);

}  // namespace vusk::journeys
