#pragma once

#include <functional>
#include <string>

namespace vusk::platform {

// Where the platform layer writes its few log lines (a corrupt file set aside, a refused
// peer). Defaults to standard error; the client and the helper route it into their own logs,
// tests capture it. The sink is called from whatever thread logs.
using LogSink = std::function<void(const std::string& line)>;
void setLogSink(LogSink sink);  // an empty sink restores the default
void logLine(const std::string& line);

}  // namespace vusk::platform
