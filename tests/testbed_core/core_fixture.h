#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/free_port.h"
#include "support/temp_root.h"
#include "testbed/core/testbed_core.h"

namespace httplib {
class Server;
}

namespace vusk::testbed::test {

using Json = nlohmann::ordered_json;

inline constexpr const char* kSecret = "Abcdefghijklmnopqrstuvwx";

struct HttpReply {
  int status = 0;                              // 0: no answer
  std::map<std::string, std::string> headers;  // lower-case names
  QByteArray body;
  Json json() const;
};

// A blocking HTTP/1.1 exchange on a fresh connection (TCP port or Unix socket path).
struct Endpoint {
  int port = 0;
  std::filesystem::path socket;
};
HttpReply httpRequest(const Endpoint& to, const std::string& method, const std::string& target,
                      const std::vector<std::pair<std::string, std::string>>& headers = {},
                      const QByteArray& body = {}, int timeoutMs = 5000);
// Sends raw bytes and returns what came back before the peer closed or went quiet.
QByteArray rawExchange(const Endpoint& to, const QByteArray& bytes, int timeoutMs = 2000);

// A loopback origin server for traffic through the mixed port.
class OriginServer {
 public:
  OriginServer();
  ~OriginServer();
  int port() const { return port_; }
  static std::string helloBody();

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
};

// The minimal valid configuration of the tests, with a controller on a free port.
Json baseConfig();

class CoreFixture : public vusk::test::TempDirFixture {
 protected:
  std::filesystem::path home() const { return tempPath("home"); }
  std::filesystem::path configPath() const { return home() / "running_config.yaml"; }
  void SetUp() override;
  void TearDown() override;

  void writeConfig(const Json& config) const;
  void writeFaults(const Json& faults) const;
  // Starts the in-process core on the configuration written last (or baseConfig()).
  TestbedCore& startCore(bool ephemeralMixed = true, int streamIntervalMs = 50);
  Endpoint tcp() const { return {core_->controllerPort(), {}}; }
  Endpoint pipe() const { return {0, core_->pipeSocket()}; }
  HttpReply get(const std::string& target, const Endpoint* to = nullptr);
  HttpReply call(const std::string& method, const std::string& target, const Json& body,
                 const Endpoint* to = nullptr);

  // The executable, for what only a process shows (exit codes, output).
  struct ProcessResult {
    int exitCode = -1;
    bool finished = false;
    std::string out, err;
  };
  ProcessResult runExe(const QStringList& args, int timeoutMs = 10000) const;
  std::unique_ptr<QProcess> startExe(const QStringList& args) const;

  std::unique_ptr<TestbedCore> core_;
};

// Runs curl; gives its standard output, none when it failed.
std::optional<std::string> curl(const QStringList& args, int timeoutMs = 10000);

using ::vusk::test::freePort;

}  // namespace vusk::testbed::test
