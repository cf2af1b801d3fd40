#pragma once

// The shared frame of the stand-in executables (VuskPanel, VuskObjectStorage, VuskSocks):
// a table of "--flag value" options, the ready file ./run.sh waits for, and the wait for
// SIGINT/SIGTERM. Every option takes exactly one value.
//   missing value   -> "missing value for --flag", exit code 2
//   unknown option  -> "unknown option --flag", exit code 2
//   a setter throws -> "bad value for --flag", exit code 2

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vusk::testbed {

class StandInOptions {
 public:
  using Setter = std::function<void(const std::string& value)>;

  StandInOptions& add(std::string flag, Setter set);
  StandInOptions& text(std::string flag, std::string& target);
  StandInOptions& number(std::string flag, int& target);  // std::stoi
  StandInOptions& append(std::string flag, std::vector<std::string>& target);

  // Applies argv[1..]; returns 0 when every option was taken, else 2 after printing why.
  int parse(int argc, char** argv) const;

 private:
  std::vector<std::pair<std::string, Setter>> options_;
};

// KEY=VALUE lines in the order given.
using ReadyLines = std::vector<std::pair<std::string, std::string>>;

// Writes the lines to `path` + ".tmp" and renames it into place, so a reader never sees half a
// file. Does nothing when `path` is empty.
void writeReadyFile(const std::string& path, const ReadyLines& lines);

// Blocks until SIGINT or SIGTERM arrives.
void waitForStopSignal();

// Runs `body` (which serves until stopped); an exception becomes "<program>: <what>" on
// stderr and exit code 1.
int runStandIn(const char* program, const std::function<void()>& body);

// Splits `s` at `sep`, dropping empty items.
std::vector<std::string> splitNonEmpty(const std::string& s, char sep);

}  // namespace vusk::testbed
