// VuskCollector: the stand-in crash-report collector as a process, for ./run.sh and manual runs.
//   VuskCollector [--host 127.0.0.1] [--port 0] [--key KEY] [--ready-file FILE]
// Prints each recorded event as one JSON line; the client reaches it when its collector host
// is set to the printed address.

#include <atomic>
#include <iostream>
#include <string>
#include <thread>

#include "testbed/collector/collector_server.h"
#include "testbed/common/stand_in_main.h"

int main(int argc, char** argv) {
  using namespace vusk::testbed;
  std::string host = "127.0.0.1", key, readyFile;
  int port = 0;
  StandInOptions options;
  options.text("--host", host)
      .number("--port", port)
      .text("--key", key)
      .text("--ready-file", readyFile);
  if (int rc = options.parse(argc, argv); rc != 0) return rc;
  return runStandIn("VuskCollector", [&] {
    CollectorServer collector(key);
    auto l = collector.addHttp("http", host, port);
    std::cout << "VuskCollector serving " << l.baseUrl() << "/api/<project>/events" << std::endl;
    writeReadyFile(readyFile, {{"COLLECTOR_URL", l.baseUrl()}});
    // Prints what arrives until the stop signal.
    std::atomic<bool> done{false};
    std::thread printer([&] {
      size_t printed = 0;
      while (!done) {
        if (!collector.waitForEvents(printed + 1, std::chrono::milliseconds(500))) continue;
        const auto events = collector.events();
        for (; printed < events.size(); ++printed)
          std::cout << events[printed].event.dump() << std::endl;
      }
    });
    waitForStopSignal();
    done = true;
    printer.join();
    collector.stop();
  });
}
