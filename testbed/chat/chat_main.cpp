// VuskChat: the stand-in chat services for ./run.sh, over HTTPS with its own throw-away CA.
//   VuskChat [--host 127.0.0.1] [--port 0] [--crisp-delay-ms 0] [--ca-out FILE]
//            [--ready-file FILE]
// The ready file gives CHAT_URL (https://localhost:port) and CHAT_CA_FILE.

#include <iostream>

#include "testbed/chat/chat_services.h"
#include "testbed/common/stand_in_main.h"

int main(int argc, char** argv) {
  using namespace vusk::testbed;
  std::string host = "127.0.0.1", caOut, readyFile;
  int port = 0, crispDelay = 0;
  StandInOptions options;
  options.text("--host", host)
      .number("--port", port)
      .number("--crisp-delay-ms", crispDelay)
      .text("--ca-out", caOut)
      .text("--ready-file", readyFile);
  if (int rc = options.parse(argc, argv); rc != 0) return rc;
  return runStandIn("VuskChat", [&] {
    ChatServices chat;
    chat.setCrispDelay(std::chrono::milliseconds(crispDelay));
    if (!caOut.empty()) chat.ca().writeCertPem(caOut);
    auto l = chat.addHttps("https", host, {"localhost"}, CertKind::Valid, port);
    std::cout << "VuskChat serving " << l.baseUrlFor("localhost") << std::endl;
    writeReadyFile(readyFile, {{"CHAT_URL", l.baseUrlFor("localhost")}, {"CHAT_CA_FILE", caOut}});
    waitForStopSignal();
    chat.stop();
  });
}
