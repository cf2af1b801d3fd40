#include "platform/shell.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "platform/process.h"

namespace vusk::platform {

namespace {
std::mutex gOpenerMutex;
ShellOpener gOpener;

bool defaultOpener(const std::string& target) {
  const char* custom = std::getenv("VUSK_SHELL_OPENER");
  ProcessOptions o;
  o.program = custom && *custom ? custom : "xdg-open";
  o.arguments = {target};
  o.newSession = true;
  o.outputFile = "/dev/null";
  auto p = Process::start(std::move(o));
  if (!p) return false;
  // xdg-open hands over and ends quickly; a handler that keeps running is left alone
  if (auto e = (*p)->waitFor(std::chrono::seconds(10))) return e->exitCode == 0 && !e->crashed;
  (*p)->detach();
  return true;
}

bool runOpener(const std::string& target) {
  ShellOpener opener;
  {
    std::lock_guard lock(gOpenerMutex);
    opener = gOpener;
  }
  return opener ? opener(target) : defaultOpener(target);
}
}  // namespace

std::string urlScheme(const std::string& url) {
  auto colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return {};
  std::string s = url.substr(0, colon);
  for (char& c : s) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '+' || c == '-' || c == '.';
    if (!ok) return {};
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (!(s[0] >= 'a' && s[0] <= 'z')) return {};
  return s;
}

bool openUrl(const std::string& url, const std::vector<std::string>& allowed) {
  const std::string scheme = urlScheme(url);
  if (scheme.empty() || std::find(allowed.begin(), allowed.end(), scheme) == allowed.end())
    return false;
  for (unsigned char c : url)
    if (c < 0x20 || c == 0x7f) return false;
  // a web address needs its authority ("http:foo" is none)
  if ((scheme == "http" || scheme == "https") && url.compare(scheme.size(), 3, "://") != 0)
    return false;
  return runOpener(url);
}

bool shellOpenFile(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return false;
  return runOpener(file.string());
}

void setShellOpener(ShellOpener opener) {
  std::lock_guard lock(gOpenerMutex);
  gOpener = std::move(opener);
}

bool markDownloadedFromInternet(const std::filesystem::path&) { return true; }

}  // namespace vusk::platform
