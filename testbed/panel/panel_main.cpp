// VuskPanel: the stand-in panel as a process, for ./run.sh and manual runs.
//   VuskPanel [--flavour xboard|v2board] [--host 127.0.0.1] [--http-port 0] [--https-port 0]
//             [--names panel-a.test,localhost] [--api-prefix /api/v1] [--xor-key KEY]
//             [--email demo@vusk.test] [--password vusk-demo-pass] [--ca-out FILE]
//             [--ready-file FILE]
// The ready file gets KEY=VALUE lines (URLs, ports, CA path) once every listener serves.

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "panel/panel_server.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::stringstream ss(s);
  std::string item;
  while (std::getline(ss, item, sep))
    if (!item.empty()) out.push_back(item);
  return out;
}
}  // namespace

int main(int argc, char** argv) {
  using namespace vusk::testbed;
  std::string flavour = "xboard", host = "127.0.0.1", names = "panel-a.test,localhost";
  std::string prefix = "/api/v1", xorKey = "vusk-testbed-shared-key";
  std::string email = "demo@vusk.test", password = "vusk-demo-pass", caOut, readyFile;
  int httpPort = 0, httpsPort = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "missing value for " << a << "\n";
        std::exit(2);
      }
      return argv[++i];
    };
    try {
      if (a == "--flavour")
        flavour = next();
      else if (a == "--host")
        host = next();
      else if (a == "--http-port")
        httpPort = std::stoi(next());
      else if (a == "--https-port")
        httpsPort = std::stoi(next());
      else if (a == "--names")
        names = next();
      else if (a == "--api-prefix")
        prefix = next();
      else if (a == "--xor-key")
        xorKey = next();
      else if (a == "--email")
        email = next();
      else if (a == "--password")
        password = next();
      else if (a == "--ca-out")
        caOut = next();
      else if (a == "--ready-file")
        readyFile = next();
      else {
        std::cerr << "unknown option " << a << "\n";
        return 2;
      }
    } catch (const std::exception&) {
      std::cerr << "bad value for " << a << "\n";
      return 2;
    }
  }
  try {
    PanelOptions opts;
    opts.flavour = flavourFromString(flavour);
    opts.apiPrefix = prefix;
    opts.xorKey = xorKey;
    PanelServer panel(opts);
    UserSeed demo;
    demo.email = email;
    demo.password = password;
    panel.addUser(demo);
    auto http = panel.addHttp("http", host, httpPort);
    auto https = panel.addHttps("https", host, split(names, ','), CertKind::Valid, httpsPort);
    if (!caOut.empty()) panel.ca().writeCertPem(caOut);
    std::cout << "VuskPanel (" << toString(opts.flavour) << ") serving\n"
              << "  http:  " << http.baseUrl() << panel.apiPrefix() << "\n"
              << "  https: " << https.baseUrl() << panel.apiPrefix() << " (names " << names << ")\n"
              << "  demo account: " << email << " / " << password << std::endl;
    if (!readyFile.empty()) {
      std::ofstream out(readyFile + ".tmp", std::ios::trunc);
      out << "PANEL_HTTP_URL=" << http.baseUrl() << "\n"
          << "PANEL_HTTPS_URL=" << https.baseUrl() << "\n"
          << "PANEL_HTTP_PORT=" << http.port << "\n"
          << "PANEL_HTTPS_PORT=" << https.port << "\n"
          << "PANEL_API_PREFIX=" << panel.apiPrefix() << "\n"
          << "PANEL_TYPE=" << toString(opts.flavour) << "\n"
          << "PANEL_CA_FILE=" << caOut << "\n";
      out.close();
      std::rename((readyFile + ".tmp").c_str(), readyFile.c_str());
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!g_stop) pause();
    panel.stop();
  } catch (const std::exception& e) {
    std::cerr << "VuskPanel: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
