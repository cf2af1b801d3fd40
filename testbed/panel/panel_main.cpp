// VuskPanel: the stand-in panel as a process, for ./run.sh and manual runs.
//   VuskPanel [--flavour xboard|v2board] [--host 127.0.0.1] [--http-port 0] [--https-port 0]
//             [--names panel-a.test,localhost] [--api-prefix /api/v1] [--xor-key KEY]
//             [--email demo@vusk.test] [--password vusk-demo-pass] [--ca-out FILE]
//             [--ready-file FILE]
// The ready file gets KEY=VALUE lines (URLs, ports, CA path) once every listener serves.

#include <iostream>
#include <string>

#include "testbed/common/stand_in_main.h"
#include "testbed/panel/panel_server.h"

// Option values land in these locals first, because the options parser is handed references to
// them before it reads argv. The lambda captures the same locals by reference, so the panel sees
// the parsed values and the defaults above fill in whatever was not given.
int main(int argc, char** argv) {
  using namespace vusk::testbed;
  std::string flavour = "xboard", host = "127.0.0.1", names = "panel-a.test,localhost";
  std::string prefix = "/api/v1", xorKey = "vusk-testbed-shared-key";
  std::string email = "demo@vusk.test", password = "vusk-demo-pass", caOut, readyFile;
  int httpPort = 0, httpsPort = 0;
  StandInOptions options;
  options.text("--flavour", flavour)
      .text("--host", host)
      .number("--http-port", httpPort)
      .number("--https-port", httpsPort)
      .text("--names", names)
      .text("--api-prefix", prefix)
      .text("--xor-key", xorKey)
      .text("--email", email)
      .text("--password", password)
      .text("--ca-out", caOut)
      .text("--ready-file", readyFile);
  // A nonzero result ends the process here, before a panel exists or a port is opened.
  if (int rc = options.parse(argc, argv); rc != 0) return rc;
  return runStandIn("VuskPanel", [&] {
    PanelOptions opts;
    opts.flavour = flavourFromString(flavour);
    opts.apiPrefix = prefix;
    opts.xorKey = xorKey;
    PanelServer panel(opts);
    UserSeed demo;
    demo.email = email;
    demo.password = password;
    panel.addUser(demo);
    panel.addDemoKnowledge();
    // The demo account and the articles are in place before the first listener is added, so no
    // request can reach a panel that lacks them.
    auto http = panel.addHttp("http", host, httpPort);
    auto https =
        panel.addHttps("https", host, splitNonEmpty(names, ','), CertKind::Valid, httpsPort);
    if (!caOut.empty()) panel.ca().writeCertPem(caOut);
    std::cout << "VuskPanel (" << toString(opts.flavour) << ") serving\n"
              << "  http:  " << http.baseUrl() << panel.apiPrefix() << "\n"
              << "  https: " << https.baseUrl() << panel.apiPrefix() << " (names " << names << ")\n"
              << "  demo account: " << email << " / " << password << std::endl;
    // Written after the CA file, so a script that waits for the ready file can read the
    // certificate straight away. PANEL_CA_FILE is an empty value when --ca-out was not given.
    writeReadyFile(readyFile, {{"PANEL_HTTP_URL", http.baseUrl()},
                               {"PANEL_HTTPS_URL", https.baseUrl()},
                               {"PANEL_HTTP_PORT", std::to_string(http.port)},
                               {"PANEL_HTTPS_PORT", std::to_string(https.port)},
                               {"PANEL_API_PREFIX", panel.apiPrefix()},
                               {"PANEL_TYPE", toString(opts.flavour)},
                               {"PANEL_CA_FILE", caOut}});
    // The panel is local to this lambda, so the lambda has to block here: returning would destroy
    // the panel and end its listeners.
    waitForStopSignal();
    panel.stop();
  });
}
