#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vusk::platform {

// Windows command-line rules (those of the Microsoft C runtime since 2008), used where a
// stored command line (a service's binary path) becomes a program and its arguments.
// The first argument runs to the first blank outside quotes, quotes toggle and backslashes are
// literal in it; later arguments follow the backslash-quote rules: 2n backslashes + quote give
// n backslashes and a quote character, 2n+1 give n backslashes and a literal quote; "" inside
// quotes gives a literal quote.
std::vector<std::string> splitWindowsCommandLine(std::string_view commandLine);

// One argument quoted so that splitWindowsCommandLine gives it back unchanged.
std::string quoteWindowsArgument(std::string_view argument);
std::string joinWindowsCommandLine(const std::vector<std::string>& arguments);

}  // namespace vusk::platform
