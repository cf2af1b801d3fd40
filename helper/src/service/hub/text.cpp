/*
 * Supplies the text helpers that the helper's checks and replies are built from: trimming, UTF-8
 * checking and repair, ASCII case mapping, quoting, system error texts and a small template
 * filler. The functions keep no state and return new strings, leaving their input as it was. Case
 * mapping touches only ASCII letters and so does not depend on the locale.
 */
#include "service/hub/text.h"

#include <cstdio>

#include "platform/error.h"

namespace vusk::helper {

// Text made up only of white space gives an empty string. For " ab\n" the first and last kept
// positions are 1 and 2, so two characters are copied.
std::string trimmed(std::string_view text) {
  const char* ws = " \t\r\n\v\f";
  const auto b = text.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  const auto e = text.find_last_not_of(ws);
  return std::string(text.substr(b, e - b + 1));
}

bool isValidUtf8(std::string_view s) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len = 0;
    char32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is invalid; this test also keeps the loop below
    // inside the text.
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Each length has a smallest value it may carry. C0 80 decodes to 0, which is below 0x80, so
    // it is refused as overlong.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000))
      return false;
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

std::string utf8Lossy(std::string_view s) {
  if (isValidUtf8(s)) return std::string(s);
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80             ? 1
                 : (c & 0xE0) == 0xC0 ? 2
                 : (c & 0xF0) == 0xE0 ? 3
                 : (c & 0xF8) == 0xF0 ? 4
                                      : 0;
    if (len && i + len <= s.size() && isValidUtf8(s.substr(i, len))) {
      out.append(s.substr(i, len));
      i += len;
    } else {
      // One replacement stands for one bad byte, and the scan resumes at the next byte. A lone E2
      // 82 therefore becomes two U+FFFD characters.
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

std::string asciiUpper(std::string_view text) {
  std::string out(text);
  for (auto& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string asciiLower(std::string_view text) {
  std::string out(text);
  for (auto& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && asciiLower(a) == asciiLower(b);
}

std::string quotedText(std::string_view text) {
  std::string out = "\"";
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[16];
          std::snprintf(buf, sizeof buf, "\\u{%x}", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
  return out;
}

std::string osErrorText(const std::error_code& ec) {
  // Values of these two categories are handled as errno values; an error of another category has
  // its own numbering and keeps its own message.
  if (ec.category() == std::system_category() || ec.category() == std::generic_category())
    return osErrorText(ec.value());
  return ec.message();
}

std::string osErrorText(int errnoValue) { return platform::Status::fromErrno(errnoValue).message; }

// Inserted text is not scanned again, so a "{}" inside an argument stays. When the arguments run
// out, the remaining "{}" are copied as they stand: "{} of {}" with only "a" gives "a of {}".
// Surplus arguments are ignored.
std::string formatText(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string out;
  auto it = args.begin();
  size_t i = 0;
  while (i < pattern.size()) {
    if (pattern.compare(i, 2, "{}") == 0 && it != args.end()) {
      out += *it++;
      i += 2;
    } else {
      out += pattern[i++];
    }
  }
  return out;
}

}  // namespace vusk::helper
