#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace vusk::helper {

// Trims ASCII white space (space, tab, CR, LF, VT, FF) at both ends.
std::string trimmed(std::string_view text);

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool isValidUtf8(std::string_view text);

// The text with every byte sequence that is not UTF-8 replaced by U+FFFD.
std::string utf8Lossy(std::string_view text);

std::string asciiUpper(std::string_view text);
std::string asciiLower(std::string_view text);
bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b);

// The text in double quotes with quotes, backslashes and control characters escaped by a
// backslash, as refusal texts show names taken from the configuration.
std::string quotedText(std::string_view text);

// The system's message for an errno value followed by " (os error <code>)", the code being
// the system error code the platform layer maps it to.
std::string osErrorText(const std::error_code& ec);
std::string osErrorText(int errnoValue);

// Replaces each "{}" of the template in turn by the next argument.
std::string formatText(std::string_view pattern, std::initializer_list<std::string_view> args);

}  // namespace vusk::helper
