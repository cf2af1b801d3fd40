/*
 * Small string helpers that work byte by byte and return a new string.
 */
#include "testbed/common/text.h"

#include <algorithm>
#include <cctype>

namespace vusk::testbed {

std::string lowerAscii(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string trimmed(const std::string& s, std::string_view blanks) {
  const size_t b = s.find_first_not_of(blanks);
  if (b == std::string::npos) return {};
  const size_t e = s.find_last_not_of(blanks);
  // For " a b\n", b is 1 and e is 3, giving "a b".
  return s.substr(b, e - b + 1);
}

std::string hexOf(const unsigned char* bytes, size_t size) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    // High half first, so 0x0f becomes "0f".
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 0xf];
  }
  return out;
}

}  // namespace vusk::testbed
