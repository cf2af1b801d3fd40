#pragma once

#include "core_config.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vusk::testbed {

// Name of the file in the core's home that tests write to steer the stand-in.
inline constexpr const char* kFaultFileName = "testbed-core-faults.json";
// Where the stand-in records its command line and environment when asked to.
inline constexpr const char* kInvocationFileName = "testbed-core-invocation.json";

// How one node answers a delay test.
struct DelayAnswer {
  enum class Kind { value, error, timeout, hang };
  Kind kind = Kind::value;
  int value = 0;
};

struct FaultLogLine {
  std::string level = "info";
  std::string payload;
};

// The switches of the fault-control file. Missing keys keep the normal behaviour.
struct Faults {
  std::optional<int> exitAfterMs;         // end the process this long after start (a crash)
  int exitCode = 2;                       // code used by exitAfterMs
  bool versionHangs = false;              // GET /version never answers
  bool tcpControllerHangs = false;        // no request over TCP is answered (the pipe still is)
  bool quiet = false;                     // nothing on stdout or stderr
  std::optional<int> patchConfigsStatus;  // PATCH /configs answered with this status
  std::optional<int> selectStatus;        // PUT /proxies/<group> answered with this status
  int defaultDelay = 42;
  std::map<std::string, DelayAnswer> delays;  // per node
  int putConfigsDelayMs = 0;                  // PUT /configs answers this much later
  std::vector<FaultLogLine> logLines;         // printed and streamed once each
  bool ruleMatchMissing = false;              // /vusk/rule-match answers 404
  bool diagEmpty = false;                     // /vusk/diag answers 200 with no body
  std::vector<std::string> failHealthcheck;   // providers whose health check fails
  bool recordInvocation = false;              // write argv and environment into <home>
  int testHangMs = 0;                         // "-t" waits this long before answering
  int weightsDelayMs = 0;                     // GET /group/<name>/weights answers this much later
  bool memoryWithoutOslimit = false;          // memory reports carry only "inuse"
  Json extraConnections = Json::array();      // entries appended to every /connections answer

  static Faults fromJson(const Json& j);  // unknown keys and bad values are ignored
};

// Reads <home>/testbed-core-faults.json; no file or an unreadable file gives the defaults,
// with `error` set for the latter.
Faults readFaults(const std::filesystem::path& home, std::string* text = nullptr,
                  std::string* error = nullptr);

}  // namespace vusk::testbed
