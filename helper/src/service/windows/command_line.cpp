#include "service/windows/command_line.h"

#include <cstdlib>
#include <mutex>

namespace vusk::helper {
namespace {
std::mutex gArgsMutex;
std::vector<std::string> gArgs;

bool isBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

std::vector<std::string> splitWindowsCommandLine(const std::string& line,
                                                 const std::string& fallbackProgram) {
  std::vector<std::string> out;
  if (line.empty()) {
    out.push_back(fallbackProgram);
    return out;
  }
  size_t i = 0;
  const size_t n = line.size();
  // Program name: quotes toggle, backslashes are ordinary.
  {
    std::string prog;
    bool quoted = false;
    for (; i < n; ++i) {
      const char c = line[i];
      if (c == '"') {
        quoted = !quoted;
        continue;
      }
      if (!quoted && isBlank(c)) break;
      prog += c;
    }
    out.push_back(prog);
  }
  for (;;) {
    while (i < n && isBlank(line[i])) ++i;
    if (i >= n) break;
    std::string arg;
    bool quoted = false;
    while (i < n) {
      const char c = line[i];
      if (!quoted && isBlank(c)) break;
      if (c == '\\') {
        size_t slashes = 0;
        while (i < n && line[i] == '\\') {
          ++slashes;
          ++i;
        }
        if (i < n && line[i] == '"') {
          arg.append(slashes / 2, '\\');
          if (slashes % 2 == 1) {
            arg += '"';
            ++i;
          }
          // Even count: the quote is handled as a quote character on the next turn.
        } else {
          arg.append(slashes, '\\');
        }
        continue;
      }
      if (c == '"') {
        if (quoted && i + 1 < n && line[i + 1] == '"') {
          arg += '"';
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      arg += c;
      ++i;
    }
    out.push_back(arg);
  }
  return out;
}

void setProcessArguments(std::vector<std::string> args) {
  std::lock_guard lock(gArgsMutex);
  gArgs = std::move(args);
}

std::vector<std::string> processArguments() {
  std::lock_guard lock(gArgsMutex);
  return gArgs;
}

std::optional<std::string> commandLineFlagValue(const std::vector<std::string>& args,
                                                const std::string& flag) {
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == flag) return args[i + 1];
  }
  return std::nullopt;
}

std::optional<std::string> commandLineFlagValue(const std::string& flag) {
  return commandLineFlagValue(processArguments(), flag);
}

std::optional<std::string> serviceNameArg() {
  auto v = commandLineFlagValue("--service-name");
  if (!v) return std::nullopt;
  auto t = trimmed(*v);
  if (t.empty()) return std::nullopt;
  return t;
}

std::optional<std::string> flagOrEnv(const std::string& flag, const std::string& envName) {
  // A flag with a value hides the variable, even when that value is blank.
  if (auto v = commandLineFlagValue(flag)) {
    auto t = trimmed(*v);
    if (t.empty()) return std::nullopt;
    return t;
  }
  const char* env = std::getenv(envName.c_str());
  if (!env || !isValidUtf8(env)) return std::nullopt;
  auto t = trimmed(env);
  if (t.empty()) return std::nullopt;
  return t;
}

}  // namespace vusk::helper
