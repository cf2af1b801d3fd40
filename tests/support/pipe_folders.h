#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/pipe.h"

namespace vusk::test {

// A platform root whose path leaves no room for a socket address keeps its pipe sockets in a
// folder of the system's temporary folder named after the root, outside the root itself. Removes
// those folders of `platformRoot` (the ones inside it go with it).
inline void removePipeFoldersOutside(const std::filesystem::path& platformRoot) {
  namespace fs = std::filesystem;
  const char* was = std::getenv("VUSK_PLATFORM_ROOT");
  const std::optional<std::string> saved = was ? std::optional<std::string>(was) : std::nullopt;
  ::setenv("VUSK_PLATFORM_ROOT", platformRoot.c_str(), 1);
  const fs::path folders[] = {
      platform::pipeSocketPath("\\\\.\\pipe\\x").parent_path(),
      platform::pipeSocketPath("\\\\.\\pipe\\ProtectedPrefix\\Administrators\\x").parent_path()};
  if (saved)
    ::setenv("VUSK_PLATFORM_ROOT", saved->c_str(), 1);
  else
    ::unsetenv("VUSK_PLATFORM_ROOT");
  const std::string inside = (platformRoot / "").string();
  for (const fs::path& folder : folders) {
    if (folder.string().rfind(inside, 0) == 0) continue;
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
}

}  // namespace vusk::test
