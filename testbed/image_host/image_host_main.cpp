// VuskImageHost: the stand-in image host as a process, for ./run.sh and manual runs.
//   VuskImageHost [--host 127.0.0.1] [--port 0] [--key KEY] [--ready-file FILE]

#include <iostream>
#include <string>

#include "testbed/common/stand_in_main.h"
#include "testbed/image_host/image_host_server.h"

int main(int argc, char** argv) {
  using namespace vusk::testbed;
  std::string host = "127.0.0.1", key = "test-upload-key", readyFile;
  int port = 0;
  StandInOptions options;
  options.text("--host", host)
      .number("--port", port)
      .text("--key", key)
      .text("--ready-file", readyFile);
  if (int rc = options.parse(argc, argv); rc != 0) return rc;
  return runStandIn("VuskImageHost", [&] {
    ImageHostServer images;
    images.setKey(key);
    const std::string url = images.addHost("http", host, port).baseUrl();
    std::cout << "VuskImageHost serving " << url << std::endl;
    writeReadyFile(readyFile, {{"IMAGE_HOST_URL", url}});
    waitForStopSignal();
    images.stop();
  });
}
