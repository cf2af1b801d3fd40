#include "testbed/tray/session_bus.h"

#include <fstream>
#include <stdexcept>

#include "testbed/common/announcing_server.h"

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
  const AnnouncedServer daemon =
      startAnnouncingServer({"dbus-daemon", "--config-file=" + config, "--nofork", "--nopidfile",
                             "--print-address=" + std::to_string(kAddressFd)},
                            kAddressFd, kStartLimitMs);
  if (daemon.pid <= 0) throw std::runtime_error(daemon.error);
  pid_ = daemon.pid;
  address_ = daemon.line;
}

SessionBus::~SessionBus() { stopAnnouncingServer(pid_); }

}  // namespace vusk::testbed
