#pragma once

#include <optional>
#include <string>
#include <vector>

#include "service/hub/text.h"

namespace vusk::helper {

// Splits a command line the way the Microsoft C runtime (2008 and later) does. The first
// argument (the program name) runs to the first blank outside quotes, backslashes ordinary.
// An empty command line gives `fallbackProgram` as the only argument.
std::vector<std::string> splitWindowsCommandLine(const std::string& commandLine,
                                                 const std::string& fallbackProgram = {});

// The process's arguments, program name first. main() records them once; the readers below
// take them anew on every call.
void setProcessArguments(std::vector<std::string> args);
std::vector<std::string> processArguments();

// The argument after the first occurrence of `flag` (exact, case-sensitive match). None when
// the flag is absent or only the very last argument.
std::optional<std::string> commandLineFlagValue(const std::string& flag);
std::optional<std::string> commandLineFlagValue(const std::vector<std::string>& args,
                                                const std::string& flag);

// `--service-name` trimmed; none when absent or blank.
std::optional<std::string> serviceNameArg();

// The flag's trimmed value when the flag is present (none when blank; the environment is
// then not consulted), else the trimmed environment variable (none when unset, blank or not
// valid UTF-8).
std::optional<std::string> flagOrEnv(const std::string& flag, const std::string& envName);

}  // namespace vusk::helper
