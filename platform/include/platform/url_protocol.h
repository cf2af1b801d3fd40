#pragma once

#include <filesystem>
#include <string>

#include "platform/error.h"
#include "platform/registry.h"

namespace vusk::platform {

// The client's URL scheme ("<scheme>:..." links open the client).
//
// Windows keeps the handler under HKCU "Software\Classes\<scheme>": the value "URL Protocol"
// (empty) and the default value of "shell\open\command", the command line
// "\"<exe>\" \"%1\"". Those keys are written on the registry emulation as they are. This
// desktop finds handlers through desktop entries instead, so the same call also writes
// "<scheme>.desktop" into the user's applications folder (MimeType
// "x-scheme-handler/<scheme>;", Exec "\"<exe>\" %u") and makes it the default handler with
// `xdg-mime default` when that tool is on the PATH; without it one log line says so and the
// entry is still written. A failure of the registry or the entry is returned; nothing throws.
Status registerUrlProtocol(const std::string& scheme, const std::filesystem::path& executable,
                           Registry& reg = registry());

// "$XDG_DATA_HOME/applications", else "~/.local/share/applications".
std::filesystem::path desktopApplicationsDir();

// The text of the desktop entry for the scheme's handler.
std::string urlHandlerDesktopEntry(const std::string& scheme,
                                   const std::filesystem::path& executable);

// The command line Windows runs for a link: the executable and %1, each in double quotes.
std::string urlProtocolCommand(const std::filesystem::path& executable);

}  // namespace vusk::platform
