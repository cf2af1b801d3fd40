// VuskSocks: the stand-in SOCKS5 proxy as a process.
//   VuskSocks [--host 127.0.0.1] [--port 0] [--user NAME --pass SECRET] [--map name=address]...
//             [--ready-file FILE]

#include <iostream>
#include <stdexcept>
#include <string>

#include "testbed/common/stand_in_main.h"
#include "testbed/socks/socks_server.h"

int main(int argc, char** argv) {
  using namespace vusk::testbed;
  SocksOptions opts;
  std::string readyFile;
  StandInOptions options;
  options.text("--host", opts.host)
      .number("--port", opts.port)
      .text("--user", opts.username)
      .text("--pass", opts.password)
      .text("--ready-file", readyFile)
      .add("--map", [&opts](const std::string& m) {
        auto eq = m.find('=');
        if (eq == std::string::npos) throw std::invalid_argument(m);
        opts.hostMap[m.substr(0, eq)] = m.substr(eq + 1);
      });
  if (int rc = options.parse(argc, argv); rc != 0) return rc;
  return runStandIn("VuskSocks", [&] {
    SocksServer socks(opts);
    std::cout << "VuskSocks serving " << socks.host() << ":" << socks.port() << std::endl;
    writeReadyFile(readyFile,
                   {{"SOCKS_URL", socks.url()}, {"SOCKS_PORT", std::to_string(socks.port())}});
    waitForStopSignal();
    socks.stop();
  });
}
