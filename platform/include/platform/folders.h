#pragma once

#include <filesystem>
#include <string>

namespace vusk::platform {

// Where the platform keeps everything it stands in for (registry hives, credential store,
// pipe sockets, service table, program data). Taken from VUSK_PLATFORM_ROOT, else the
// user's XDG data folder ("$XDG_DATA_HOME/vusk-platform" or "~/.local/share/vusk-platform").
std::filesystem::path platformRoot();

// The well-known folders of the system, all under the platform root so that each test run
// has its own. Each is created on first use.
std::filesystem::path applicationSupportDir();  // per-user application data
std::filesystem::path temporaryDir();           // the user's temporary folder
std::filesystem::path downloadsDir();           // the user's downloads folder
std::filesystem::path programDataDir();         // machine-wide data (the service's side)

// Creates the folder (and parents) when missing; the last component gets the given mode.
// Returns false when it cannot be created.
bool ensureDir(const std::filesystem::path& dir, unsigned mode = 0755);

}  // namespace vusk::platform
