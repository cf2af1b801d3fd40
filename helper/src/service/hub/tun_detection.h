#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vusk::helper {

// Whether the client's own configuration (the file after the first "-f" of the start arguments)
// turns the TUN adapter on. A file that cannot be read as UTF-8 counts as yes, so the TUN
// metric task rather runs once too often than not at all.
bool configEnablesTun(const std::vector<std::string>& args);

// The scan itself, on the configuration text.
bool configTextEnablesTun(std::string_view text);

// Whether one line of the core's standard output goes into the helper log.
bool isNotableCoreLine(std::string_view line);

}  // namespace vusk::helper
