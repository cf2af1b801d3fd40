#include "platform/folders.h"

#include <sys/stat.h>

#include <cstdlib>
#include <system_error>

namespace vusk::platform {
namespace fs = std::filesystem;

fs::path platformRoot() {
  if (const char* root = std::getenv("VUSK_PLATFORM_ROOT"); root && *root) return fs::path(root);
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return fs::path(xdg) / "vusk-platform";
  if (const char* home = std::getenv("HOME"); home && *home)
    return fs::path(home) / ".local" / "share" / "vusk-platform";
  return fs::temp_directory_path() / "vusk-platform";
}

bool ensureDir(const fs::path& dir, unsigned mode) {
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return true;
  fs::create_directories(dir.parent_path(), ec);
  if (::mkdir(dir.c_str(), static_cast<mode_t>(mode)) != 0 && !fs::is_directory(dir, ec))
    return false;
  return true;
}

namespace {
fs::path sub(const char* name, unsigned mode = 0755) {
  fs::path p = platformRoot() / name;
  ensureDir(p, mode);
  return p;
}
}  // namespace

// The user's own folders hold secrets (key files, tokens): private from their creation.
fs::path applicationSupportDir() { return sub("AppData", 0700); }
fs::path temporaryDir() { return sub("Temp", 0700); }
fs::path downloadsDir() { return sub("Downloads"); }
fs::path programDataDir() { return sub("ProgramData"); }

}  // namespace vusk::platform
