/*
 * Looks for a usable version text in three registry places and keeps the result for the process.
 * detectWebView2Runtime() reads without touching the kept answer; isWebView2Installed() fills it
 * once, until the reset empties it.
 */
#include "screens/support/chat/webview_runtime.h"

#include <optional>
#include <string>

#include "platform/registry.h"

namespace vusk::screens::support {

namespace {

// Empty means not asked yet, so a kept false also counts as an answer and is not looked up again.
std::optional<bool>& answer() {
  static std::optional<bool> a;
  return a;
}

}  // namespace

bool detectWebView2Runtime(const platform::Registry& registry) {
  using platform::RegHive;
  struct Place {
    RegHive hive;
    const char* key;
  };
  static const Place places[] = {
      {RegHive::LocalMachine, "SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\Clients\\"},
      {RegHive::LocalMachine, "SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\"},
      {RegHive::CurrentUser, "SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\"},
  };
  for (const Place& p : places) {
    try {
      const std::string key = std::string(p.key) + kWebViewRuntimeClientId;
      const auto value = registry.getValue(p.hive, key, "pv");
      if (!value || value->type != platform::RegType::String) continue;
      if (!value->string.empty() && value->string != "0.0.0.0") return true;
    } catch (...) {
      // A registry that cannot be read is a miss at this place.
    }
  }
  return false;
}

bool isWebView2Installed() {
  if (!answer()) answer() = detectWebView2Runtime(platform::registry());
  return *answer();
}

namespace detail {
void resetWebView2AnswerForTest() { answer().reset(); }
}  // namespace detail

}  // namespace vusk::screens::support
