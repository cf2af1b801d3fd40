#include "platform/url_protocol.h"

#include <cstdlib>

#include "platform/desktop_entry.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/process.h"

namespace vusk::platform {

namespace fs = std::filesystem;

fs::path desktopApplicationsDir() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && *data) return fs::path(data) / "applications";
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/") / ".local" / "share" / "applications";
}

std::string urlProtocolCommand(const fs::path& executable) {
  return "\"" + executable.string() + "\" \"%1\"";
}

std::string urlHandlerDesktopEntry(const std::string& scheme, const fs::path& executable) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Tolvi Tolvi\n"
         "Exec=" +
         desktopExecArgument(executable.string()) +
         " %u\n"
         "MimeType=x-scheme-handler/" +
         scheme +
         ";\n"
         "NoDisplay=true\n"
         "Terminal=false\n";
}

Status registerUrlProtocol(const std::string& scheme, const fs::path& executable, Registry& reg) {
  if (scheme.empty() || scheme.find_first_of("\\/;\n") != std::string::npos)
    return Status::error(win32::kInvalidParameter, "bad URL scheme \"" + scheme + "\"");
  const std::string key = std::string(regkeys::kClasses) + "\\" + scheme;
  if (Status s = reg.setString(RegHive::CurrentUser, key, "URL Protocol", ""); !s) return s;
  if (Status s = reg.setString(RegHive::CurrentUser, key + "\\shell\\open\\command", "",
                               urlProtocolCommand(executable));
      !s)
    return s;

  const fs::path dir = desktopApplicationsDir();
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return Status::fromErrno(ec.value(), "applications folder " + dir.string());
  const std::string entryName = scheme + ".desktop";
  if (Status s =
          writeFileAtomically(dir / entryName, urlHandlerDesktopEntry(scheme, executable), 0644);
      !s)
    return s;

  const std::optional<fs::path> xdgMime = findOnPath("xdg-mime");
  if (!xdgMime) {
    logLine("[url-protocol] xdg-mime not found; " + entryName +
            " written without making it the default handler");
    return Status::success();
  }
  const auto ran = runCommand(*xdgMime, {"default", entryName, "x-scheme-handler/" + scheme},
                              std::chrono::seconds(10));
  if (!ran || ran.value->exitCode != 0 || ran.value->timedOut)
    logLine("[url-protocol] xdg-mime default " + entryName +
            " failed: " + (ran ? ran.value->standardError : ran.status.message));
  return Status::success();
}

}  // namespace vusk::platform
