// VuskSocks: the stand-in SOCKS5 proxy as a process.
//   VuskSocks [--host 127.0.0.1] [--port 0] [--user NAME --pass SECRET] [--map name=address]...
//             [--ready-file FILE]

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "socks/socks_server.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
  using namespace vusk::testbed;
  SocksOptions opts;
  std::string readyFile;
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
      if (a == "--host")
        opts.host = next();
      else if (a == "--port")
        opts.port = std::stoi(next());
      else if (a == "--user")
        opts.username = next();
      else if (a == "--pass")
        opts.password = next();
      else if (a == "--ready-file")
        readyFile = next();
      else if (a == "--map") {
        std::string m = next();
        auto eq = m.find('=');
        if (eq == std::string::npos) throw std::invalid_argument(m);
        opts.hostMap[m.substr(0, eq)] = m.substr(eq + 1);
      } else {
        std::cerr << "unknown option " << a << "\n";
        return 2;
      }
    } catch (const std::exception&) {
      std::cerr << "bad value for " << a << "\n";
      return 2;
    }
  }
  try {
    SocksServer socks(opts);
    std::cout << "VuskSocks serving " << socks.host() << ":" << socks.port() << std::endl;
    if (!readyFile.empty()) {
      std::ofstream out(readyFile + ".tmp", std::ios::trunc);
      out << "SOCKS_URL=" << socks.url() << "\nSOCKS_PORT=" << socks.port() << "\n";
      out.close();
      std::rename((readyFile + ".tmp").c_str(), readyFile.c_str());
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!g_stop) pause();
    socks.stop();
  } catch (const std::exception& e) {
    std::cerr << "VuskSocks: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
