/*
 * Answers two questions by scanning text instead of parsing it in full: whether a configuration
 * turns TUN on, and whether a line of core output is worth logging. For the first,
 * configEnablesTun reads the file named in the arguments, and configTextEnablesTun skips leading
 * marks and white space, then picks jsonScan or yamlScan by the first character. For the second,
 * isNotableCoreLine looks for a level field, then a timestamped layout, then telling words. The
 * functions share no changing state.
 */
#include "service/hub/tun_detection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "service/hub/text.h"

namespace vusk::helper {
namespace {

// The configuration is read in full by the confinement too, with the same bound.
constexpr size_t kConfigReadLimit = 32 * 1024 * 1024;

bool isJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Reads a regular file as text without blocking on special files; none on any failure.
std::optional<std::string> readConfigText(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<std::string> text;
  // The type is taken from the open descriptor, so it describes the very file that is read. An
  // empty regular file gives empty text, not none.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    text.emplace();
    char buf[8192];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        text.reset();
        break;
      }
      if (n == 0) break;
      text->append(buf, static_cast<size_t>(n));
      // Tested after each append, so exactly 32 MiB is still accepted and anything larger gives
      // none.
      if (text->size() > kConfigReadLimit) {
        text.reset();
        break;
      }
    }
  }
  ::close(fd);
  return text;
}

// Walks the tokens while counting open brackets. In {"tun":{"enable":true}} the key "tun" at depth
// 1 sets mark, the next brace raises depth to 2 and sets inTun, and "enable" followed by true ends
// the scan. Any other value of "enable" lets the scan go on.
bool jsonScan(std::string_view t) {
  int depth = 0;
  bool mark = false;   // just saw the key "tun" at depth 1
  bool inTun = false;  // inside the top-level tun object
  size_t i = 0;
  const size_t n = t.size();
  auto skipSpace = [&](size_t j) {
    while (j < n && isJsonSpace(t[j])) ++j;
    return j;
  };
  while (i < n) {
    const char c = t[i];
    if (isJsonSpace(c)) {
      ++i;
      continue;
    }
    if (c == '"') {
      // A backslash skips two characters, so an escaped quote does not end the string. That step
      // can carry j past the end, hence the clamping below for an unclosed string.
      size_t j = i + 1;
      while (j < n && t[j] != '"') j += t[j] == '\\' ? 2 : 1;
      const std::string_view content = t.substr(i + 1, (j < n ? j : n) - (i + 1));
      i = j < n ? j + 1 : n;
      const size_t after = skipSpace(i);
      // Only a colon after the string makes it a key; a string value such as "tun" in
      // {"mode":"tun"} must not set mark.
      const bool isKey = after < n && t[after] == ':';
      mark = false;
      if (!isKey) continue;
      if (depth == 1 && content == "tun") {
        mark = true;
        // Continues behind the colon, because the colon itself would reach the end of the loop and
        // clear mark again.
        i = after + 1;
        continue;
      }
      if (inTun && depth == 2 && content == "enable") {
        const size_t v = skipSpace(after + 1);
        if (t.substr(v, 4) == "true") return true;
      }
      i = after + 1;
      continue;
    }
    if (c == '{' || c == '[') {
      const bool enter = mark && c == '{';
      mark = false;
      // Arrays count towards the depth as well. In {"tun":{"x":[{"enable":true}]}} the inner key
      // sits at depth 4 and is ignored.
      ++depth;
      if (enter) inTun = true;
      ++i;
      continue;
    }
    if (c == '}' || c == ']') {
      // At depth 2 this bracket closes the tun object itself, so it has to be tested before depth
      // is lowered.
      if (inTun && depth == 2) inTun = false;
      if (depth > 0) --depth;
      ++i;
      continue;
    }
    // Any other value byte after the mark means "tun" holds no object.
    mark = false;
    ++i;
  }
  return false;
}

// Removes every leading and trailing quote of either kind, without asking whether they match.
std::string stripQuotes(std::string s) {
  while (!s.empty() && (s.front() == '"' || s.front() == '\'')) s.erase(0, 1);
  while (!s.empty() && (s.back() == '"' || s.back() == '\'')) s.pop_back();
  return s;
}

// Drops the outer braces, splits at commas and looks at each "key: value" item. "{stack: system,
// enable: true}" gives the items "stack: system" and " enable: true", and the second one decides.
// Keys may be quoted; the value has to be a bare true.
bool yamlFlowMap(std::string rest) {
  while (!rest.empty() && rest.front() == '{') rest.erase(0, 1);
  while (!rest.empty() && rest.back() == '}') rest.pop_back();
  size_t start = 0;
  while (start <= rest.size()) {
    size_t comma = rest.find(',', start);
    if (comma == std::string::npos) comma = rest.size();
    const std::string item = rest.substr(start, comma - start);
    const size_t colon = item.find(':');
    if (colon != std::string::npos) {
      const std::string key = stripQuotes(trimmed(item.substr(0, colon)));
      const std::string value = trimmed(item.substr(colon + 1));
      if (key == "enable" && value == "true") return true;
    }
    start = comma + 1;
  }
  return false;
}

bool yamlScan(std::string_view t) {
  bool inTun = false;
  // The indentation of the first line inside the tun block. Only lines at this same indentation
  // are its direct children, so an "enable:" nested deeper, say at 4 under a child at 2, does not
  // count.
  std::optional<size_t> childIndent;
  size_t pos = 0;
  while (pos <= t.size()) {
    size_t end = t.find('\n', pos);
    if (end == std::string_view::npos) end = t.size();
    std::string line(t.substr(pos, end - pos));
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Cuts a trailing comment, so "enable: true # on" is compared as "enable: true". A '#' without
    // a space before it stays part of the value.
    if (const auto cut = line.find(" #"); cut != std::string::npos) line.erase(cut);
    const std::string body = trimmed(line);
    if (body.empty() || body[0] == '#') {
      if (end == t.size()) break;
      continue;
    }
    size_t indent = 0;
    while (indent < line.size() &&
           (line[indent] == ' ' || line[indent] == '\t' || line[indent] == '\r' ||
            line[indent] == '\v' || line[indent] == '\f'))
      ++indent;
    if (indent == 0) {
      // An unindented line ends the tun block, and no enable line was found in it.
      if (inTun) return false;
      if (body.rfind("tun:", 0) == 0) {
        const std::string rest = trimmed(body.substr(4));
        if (rest.empty()) {
          inTun = true;
          childIndent.reset();
        } else if (rest[0] == '{') {
          return yamlFlowMap(rest);
        }
      }
    } else if (inTun) {
      if (!childIndent) childIndent = indent;
      if (indent == *childIndent && body.rfind("enable:", 0) == 0)
        return trimmed(body.substr(7)) == "true";
    }
    if (end == t.size()) break;
  }
  return false;
}

// Recognises white space by its UTF-8 bytes and sets len to the bytes it takes up. On false len is
// 1, so callers move on one byte at a time. The index has to be inside the text; the bytes after
// it may run out, and at() then yields 0.
bool isUnicodeSpaceAt(std::string_view s, size_t i, size_t& len) {
  const auto c = static_cast<unsigned char>(s[i]);
  len = 1;
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return true;
  auto at = [&](size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0; };
  if (c == 0xC2 && (at(1) == 0x85 || at(1) == 0xA0)) {
    len = 2;
    return true;
  }
  if (c == 0xE1 && at(1) == 0x9A && at(2) == 0x80) {  // U+1680
    len = 3;
    return true;
  }
  if (c == 0xE2 && at(1) == 0x80 &&
      ((at(2) >= 0x80 && at(2) <= 0x8A) || at(2) == 0xA8 || at(2) == 0xA9 || at(2) == 0xAF)) {
    len = 3;  // U+2000..U+200A, U+2028, U+2029, U+202F
    return true;
  }
  if (c == 0xE2 && at(1) == 0x81 && at(2) == 0x9F) {  // U+205F
    len = 3;
    return true;
  }
  if (c == 0xE3 && at(1) == 0x80 && at(2) == 0x80) {  // U+3000
    len = 3;
    return true;
  }
  return false;
}

std::vector<std::string> splitUnicodeSpace(std::string_view s) {
  std::vector<std::string> parts;
  std::string current;
  size_t i = 0;
  while (i < s.size()) {
    size_t len = 1;
    if (isUnicodeSpaceAt(s, i, len)) {
      // A run of white space yields no empty parts, because a part is stored only if it has text.
      if (!current.empty()) parts.push_back(std::move(current));
      current.clear();
    } else {
      current.append(s.substr(i, len));
    }
    i += len;
  }
  if (!current.empty()) parts.push_back(std::move(current));
  return parts;
}

}  // namespace

bool configTextEnablesTun(std::string_view text) {
  // Leading U+FEFF characters, then leading white space.
  while (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  size_t skip = 0;
  while (skip < text.size()) {
    size_t len = 1;
    if (!isUnicodeSpaceAt(text, skip, len)) break;
    skip += len;
  }
  text.remove_prefix(skip);
  // A leading brace means JSON. Everything else, empty text included, goes to yamlScan, which
  // answers false for empty text.
  if (!text.empty() && text[0] == '{') return jsonScan(text);
  return yamlScan(text);
}

// Only the first "-f" that has a value after it is used. Without one the answer is yes, just as
// for a file that cannot be read.
bool configEnablesTun(const std::vector<std::string>& args) {
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] != "-f") continue;
    const auto text = readConfigText(args[i + 1]);
    if (!text || !isValidUtf8(*text)) return true;
    return configTextEnablesTun(*text);
  }
  return true;
}

bool isNotableCoreLine(std::string_view line) {
  const std::string lower = asciiLower(line);
  if (lower.find("level=warning") != std::string::npos ||
      lower.find("level=error") != std::string::npos ||
      lower.find("level=fatal") != std::string::npos)
    return true;
  // A level= field that is none of the three above settles the matter, so an info line that
  // mentions "error" in its message is left out.
  if (lower.find("level=") != std::string::npos) return false;
  const auto parts = splitUnicodeSpace(lower);
  // Matches lines laid out as "YYYY-MM-DD HH:MM:SS LEVEL ...". The size tests come before the
  // indexing they protect. A third word that is no known level falls through to the word search
  // below.
  if (parts.size() >= 3 && parts[0].size() == 10 && parts[0][4] == '-' && parts[1].size() >= 8 &&
      parts[1][2] == ':') {
    const std::string& level = parts[2];
    if (level == "warn" || level == "warning" || level == "error" || level == "fatal") return true;
    if (level == "info" || level == "debug") return false;
  }
  return lower.find("panic") != std::string::npos || lower.find("fatal") != std::string::npos ||
         lower.find("error") != std::string::npos;
}

}  // namespace vusk::helper
