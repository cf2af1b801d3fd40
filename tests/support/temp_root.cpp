/*
 * Creates uniquely named temporary folders and points environment variables into them, for one
 * test or for the whole program. Both kinds remove their folder at the end unless
 * VUSK_KEEP_TEST_ROOT is set. The per-test root also puts the former variables back, so nested
 * roots must end in reverse order.
 */
#include "support/temp_root.h"

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "support/pipe_folders.h"
#include "support/process_root.h"

namespace vusk::test {
namespace fs = std::filesystem;

namespace {
const char* kVars[] = {"VUSK_PLATFORM_ROOT", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                       "TMPDIR"};
}

struct TempRoot::Saved {
  std::map<std::string, std::optional<std::string>> env;
};

TempRoot::TempRoot() : saved_(new Saved) {
  std::string tmpl = (fs::temp_directory_path() / "vusk-test-XXXXXX").string();
  // mkdtemp fills in the X's inside tmpl itself, so the buffer must be writable and outlive
  // `made`.
  char* made = ::mkdtemp(tmpl.data());
  if (!made) throw std::runtime_error("mkdtemp failed");
  root_ = fs::path(made);
  for (const char* v : kVars) {
    const char* old = std::getenv(v);
    // An empty optional marks a variable that was unset, which the destructor unsets again instead
    // of leaving it as empty text.
    saved_->env[v] = old ? std::optional<std::string>(old) : std::nullopt;
  }
  ::setenv("VUSK_PLATFORM_ROOT", (root_ / "platform").c_str(), 1);
  fs::create_directories(root_ / "platform");
  for (auto [var, sub] : {std::pair{"XDG_DATA_HOME", "data"}, std::pair{"XDG_CONFIG_HOME", "config"},
                          std::pair{"XDG_CACHE_HOME", "cache"}, std::pair{"TMPDIR", "tmp"}}) {
    fs::create_directories(root_ / sub);
    ::setenv(var, (root_ / sub).c_str(), 1);
  }
}

TempRoot::~TempRoot() {
  const bool keep = std::getenv("VUSK_KEEP_TEST_ROOT") != nullptr;
  // Comes before the variables are restored, so the pipe paths are worked out in the test's own
  // environment.
  if (!keep) removePipeFoldersOutside(root_ / "platform");
  for (auto& [k, v] : saved_->env) {
    if (v)
      ::setenv(k.c_str(), v->c_str(), 1);
    else
      ::unsetenv(k.c_str());
  }
  delete saved_;
  // With an error code, a failed removal is ignored instead of throwing from the destructor.
  std::error_code ec;
  if (!keep) fs::remove_all(root_, ec);
}

ProcessRoot::ProcessRoot() {
  std::string tmpl = (fs::temp_directory_path() / "vusk-run-XXXXXX").string();
  char* made = ::mkdtemp(tmpl.data());
  if (!made) throw std::runtime_error("mkdtemp failed");
  root_ = fs::path(made);
  // The temporary folder stays the system's: the per-test roots below it keep short socket
  // paths.
  for (auto [var, sub] :
       {std::pair{"VUSK_PLATFORM_ROOT", "platform"}, std::pair{"HOME", "home"},
        std::pair{"XDG_DATA_HOME", "home/.local/share"},
        std::pair{"XDG_CONFIG_HOME", "home/.config"}, std::pair{"XDG_CACHE_HOME", "home/.cache"}}) {
    // Missing parents are made too: home/.local/share also creates home/.local.
    fs::create_directories(root_ / sub);
    ::setenv(var, (root_ / sub).c_str(), 1);
  }
}

ProcessRoot::~ProcessRoot() {
  if (std::getenv("VUSK_KEEP_TEST_ROOT")) return;
  removePipeFoldersOutside(root_ / "platform");
  std::error_code ec;
  fs::remove_all(root_, ec);
}

}  // namespace vusk::test
