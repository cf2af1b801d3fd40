#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vusk::platform {

// Desktop entry files (".desktop"), the way this desktop names programs to start.

// One argument of an Exec key, as the entry's text holds it: in double quotes, with ", `, $
// and \ escaped by a backslash and % written twice; the entry's string escaping then doubles
// every backslash once more.
std::string desktopExecArgument(const std::string& text);

// The arguments of an Exec value as written in the file (field codes such as %u kept as they
// are); none when a quote is left open or an escape is incomplete.
std::optional<std::vector<std::string>> parseDesktopExec(const std::string& value);

// The keys of the "[Desktop Entry]" group, their values as written. Lines of other groups,
// comments and localised keys ("Name[de]") are left out.
std::map<std::string, std::string> desktopEntryKeys(const std::string& text);

}  // namespace vusk::platform
