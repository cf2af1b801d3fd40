#pragma once

#include <QByteArray>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <filesystem>
#include <memory>
#include <vector>

#include "models/record.h"
#include "support/free_port.h"
#include "support/temp_root.h"

namespace vusk::test {

// The smallest configuration the stand-in core accepts, with its mixed port on `mixedPort`
// (0: a free one chosen here) and the controller filled in by the core instance.
Json standInConfig(int mixedPort = 0);
void writeJsonFile(const std::filesystem::path& path, const Json& value);
// The stand-in's fault-control file in its home.
void writeFaults(const std::filesystem::path& home, const Json& faults);
// The stand-in's record of its command line and environment, or null when there is none.
Json readInvocation(const std::filesystem::path& home);

// Inline proxy providers `names`, each with the one ss node "pn-<name>".
Json inlineProviders(const std::vector<std::string>& names);

// One entry of the controller's connection list: a TCP connection from 127.0.0.1:5000 to
// example.com (1.1.1.1:443) with the given traffic figures and chain.
Json connectionEntry(const std::string& id, const std::string& start, const Json& upload,
                     const Json& download, const Json& chains);
// The stand-in executable next to the test binary.
QString standInExecutable();

// A loopback peer that records what it receives and either answers every request with a fixed
// reply or holds the connection open without a word.
class CaptureServer {
 public:
  enum class Mode { answer, hold };
  explicit CaptureServer(Mode mode,
                         QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}");
  ~CaptureServer();
  int port() const { return server_.serverPort(); }
  const std::vector<QByteArray>& requests() const { return requests_; }

 private:
  QTcpServer server_;
  Mode mode_;
  QByteArray reply_;
  std::vector<QByteArray> requests_;
  std::vector<QTcpSocket*> held_;
};

}  // namespace vusk::test
