// VuskObjectStorage: the stand-in object storage as a process, for ./run.sh and manual runs.
//   VuskObjectStorage [--host 127.0.0.1] [--port 0] [--xor-key KEY] [--panel-type xboard]
//                     [--panel-url URL]... [--api-prefix /api/v1] [--ready-file FILE]
// Serves the remote configuration pointing at the given panel addresses under
//   /vusk/config.json         plain
//   /vusk/config.enc          enciphered with the key
//   /vusk/config-legacy.json  the older "domains" layout

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "panel/panel_server.h"
#include "storage/storage_server.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }
}  // namespace

int main(int argc, char** argv) {
  using namespace vusk::testbed;
  std::string host = "127.0.0.1", xorKey = "vusk-testbed-shared-key", panelType = "xboard";
  std::string prefix = "/api/v1", readyFile;
  std::vector<std::string> panelUrls;
  int port = 0;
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
        host = next();
      else if (a == "--port")
        port = std::stoi(next());
      else if (a == "--xor-key")
        xorKey = next();
      else if (a == "--panel-type")
        panelType = next();
      else if (a == "--panel-url")
        panelUrls.push_back(next());
      else if (a == "--api-prefix")
        prefix = next();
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
    StorageServer storage(xorKey);
    nlohmann::json extra = nlohmann::json::object();
    if (!panelUrls.empty()) {
      PanelOptions po;
      po.apiPrefix = prefix;
      PanelServer shape(po);  // only for the subscription section's paths; never listens
      extra["subscription"] = shape.remoteSubscriptionSection(panelUrls.front());
    }
    extra["features"] = {{"checkin_enabled", true}, {"mail_login_enabled", true}};
    nlohmann::json doc = StorageServer::remoteConfig(panelType, panelUrls, extra, prefix);
    storage.putPlain("/vusk/config.json", doc);
    storage.putEnciphered("/vusk/config.enc", doc);
    storage.putPlain("/vusk/config-legacy.json",
                     StorageServer::legacyDomains(panelUrls, panelType));
    auto l = storage.addHttp("http", host, port);
    std::cout << "VuskObjectStorage serving " << l.baseUrl() << "/vusk/config.json (plain), "
              << l.baseUrl() << "/vusk/config.enc (enciphered)" << std::endl;
    if (!readyFile.empty()) {
      std::ofstream out(readyFile + ".tmp", std::ios::trunc);
      out << "STORAGE_URL=" << l.baseUrl() << "\n"
          << "STORAGE_PLAIN_URL=" << l.baseUrl() << "/vusk/config.json\n"
          << "STORAGE_ENC_URL=" << l.baseUrl() << "/vusk/config.enc\n";
      out.close();
      std::rename((readyFile + ".tmp").c_str(), readyFile.c_str());
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!g_stop) pause();
    storage.stop();
  } catch (const std::exception& e) {
    std::cerr << "VuskObjectStorage: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
