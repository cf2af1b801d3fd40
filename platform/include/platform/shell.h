#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vusk::platform {

// Opening things with the desktop's handler (ShellExecute "open", the URL launcher).

// The schemes the client ever hands to the system; callers pass a narrower list where they
// may open fewer (the update link: http and https only).
inline const std::vector<std::string> kDefaultUrlSchemes = {"http", "https", "mailto", "tg"};

// The scheme of a URL, lower-cased; empty when the text has none.
std::string urlScheme(const std::string& url);

// Opens the URL when its scheme is one of `allowed` and it holds no control characters;
// false otherwise or when the launcher fails. The target is passed as one argument, never
// through a shell.
bool openUrl(const std::string& url, const std::vector<std::string>& allowed = kDefaultUrlSchemes);
// Opens a file that exists (the downloaded installer); false when it is missing.
bool shellOpenFile(const std::filesystem::path& file);

// Who opens things: by default the program named by VUSK_SHELL_OPENER, else "xdg-open",
// started detached with the target as its only argument. Tests and the runner replace it.
using ShellOpener = std::function<bool(const std::string& target)>;
void setShellOpener(ShellOpener opener);  // empty restores the default

// The Internet-zone mark Windows keeps in the file's "Zone.Identifier" stream. This file system
// has no alternate streams, so marking is a no-op that reports success.
inline constexpr const char* kZoneIdentifierText = "[ZoneTransfer]\r\nZoneId=3\r\n";
bool markDownloadedFromInternet(const std::filesystem::path& file);

}  // namespace vusk::platform
