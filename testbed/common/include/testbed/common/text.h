#pragma once

#include <string>
#include <string_view>

namespace vusk::testbed {

// ASCII lower case (header names, YAML keywords, DNS names).
std::string lowerAscii(std::string s);
// `s` without the leading and trailing characters listed in `blanks`.
std::string trimmed(const std::string& s, std::string_view blanks = " \t\r\n");
// Lower-case hex of the bytes.
std::string hexOf(const unsigned char* bytes, size_t size);

}  // namespace vusk::testbed
