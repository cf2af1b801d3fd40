// VuskGeoIp: the stand-in geo-IP service as a process, for ./run.sh and manual runs.
//   VuskGeoIp [--host 127.0.0.1] [--port 0] [--ip ADDRESS] [--country JP] [--ready-file FILE]
// Without --ip the route reports the caller's own address.

#include <iostream>
#include <optional>
#include <string>

#include "testbed/common/stand_in_main.h"
#include "testbed/geoip/geoip_server.h"

int main(int argc, char** argv) {
  using namespace vusk::testbed;
  std::string host = "127.0.0.1", ip, country = "JP", readyFile;
  int port = 0;
  StandInOptions options;
  options.text("--host", host)
      .number("--port", port)
      .text("--ip", ip)
      .text("--country", country)
      .text("--ready-file", readyFile);
  if (int rc = options.parse(argc, argv); rc != 0) return rc;
  return runStandIn("VuskGeoIp", [&] {
    GeoIpServer geo;
    geo.setAnswer(ip.empty() ? std::nullopt : std::optional<std::string>(ip), country);
    geo.addHttp("http", host, port);
    const std::string url = geo.routeUrl("http");
    std::cout << "VuskGeoIp serving " << url << std::endl;
    writeReadyFile(readyFile, {{"GEOIP_URL", url}});
    waitForStopSignal();
    geo.stop();
  });
}
