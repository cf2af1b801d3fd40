// VuskObjectStorage: the stand-in object storage as a process, for ./run.sh and manual runs.
//   VuskObjectStorage [--host 127.0.0.1] [--port 0] [--xor-key KEY] [--panel-type xboard]
//                     [--panel-url URL]... [--api-prefix /api/v1] [--ready-file FILE]
//                     [--contact JSON-OBJECT] [--image-key KEY]
// Serves the remote configuration pointing at the given panel addresses under
//   /vusk/config.json         plain
//   /vusk/config.enc          enciphered with the key
//   /vusk/config-legacy.json  the older "domains" layout

#include <iostream>
#include <string>
#include <vector>

#include "testbed/common/stand_in_main.h"
#include "testbed/panel/panel_server.h"
#include "testbed/storage/storage_server.h"

int main(int argc, char** argv) {
  using namespace vusk::testbed;
  std::string host = "127.0.0.1", xorKey = "vusk-testbed-shared-key", panelType = "xboard";
  std::string prefix = "/api/v1", readyFile;
  std::vector<std::string> panelUrls;
  std::string contact, imageKey;
  int port = 0;
  StandInOptions options;
  options.text("--host", host)
      .number("--port", port)
      .text("--xor-key", xorKey)
      .text("--panel-type", panelType)
      .append("--panel-url", panelUrls)
      .text("--api-prefix", prefix)
      .text("--ready-file", readyFile)
      .text("--contact", contact)
      .text("--image-key", imageKey);
  if (int rc = options.parse(argc, argv); rc != 0) return rc;
  return runStandIn("VuskObjectStorage", [&] {
    StorageServer storage(xorKey);
    nlohmann::json extra = nlohmann::json::object();
    if (!panelUrls.empty()) {
      PanelOptions po;
      po.apiPrefix = prefix;
      PanelServer shape(po);  // only for the subscription section's paths; never listens
      extra["subscription"] = shape.remoteSubscriptionSection(panelUrls.front());
    }
    extra["features"] = {{"checkin_enabled", true}, {"mail_login_enabled", true}};
    // The support chat settings, a JSON object (./run.sh points them at the chat stand-in).
    if (!contact.empty()) extra["contact"] = nlohmann::json::parse(contact);
    // The ticket pictures' upload key (./run.sh gives the image host stand-in's).
    if (!imageKey.empty()) extra["ticket"] = {{"imgbb_api_key", imageKey}};
    nlohmann::json doc = StorageServer::remoteConfig(panelType, panelUrls, extra, prefix);
    storage.putPlain("/vusk/config.json", doc);
    storage.putEnciphered("/vusk/config.enc", doc);
    storage.putPlain("/vusk/config-legacy.json",
                     StorageServer::legacyDomains(panelUrls, panelType));
    auto l = storage.addHttp("http", host, port);
    std::cout << "VuskObjectStorage serving " << l.baseUrl() << "/vusk/config.json (plain), "
              << l.baseUrl() << "/vusk/config.enc (enciphered)" << std::endl;
    writeReadyFile(readyFile, {{"STORAGE_URL", l.baseUrl()},
                               {"STORAGE_PLAIN_URL", l.baseUrl() + "/vusk/config.json"},
                               {"STORAGE_ENC_URL", l.baseUrl() + "/vusk/config.enc"}});
    waitForStopSignal();
    storage.stop();
  });
}
