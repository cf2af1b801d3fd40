#include "platform/desktop_entry.h"

#include <sstream>

namespace vusk::platform {

std::string desktopExecArgument(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  out += '"';
  std::string value;
  for (char c : out) {
    if (c == '\\') value += '\\';
    value += c;
  }
  return value;
}

namespace {

// Undoes the string escaping of a value: \s, \n, \t, \r and \\.
std::optional<std::string> unescapeValue(const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      out += value[i];
      continue;
    }
    if (++i == value.size()) return std::nullopt;
    switch (value[i]) {
      case 's':
        out += ' ';
        break;
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        return std::nullopt;
    }
  }
  return out;
}

}  // namespace

std::optional<std::vector<std::string>> parseDesktopExec(const std::string& value) {
  const std::optional<std::string> line = unescapeValue(value);
  if (!line) return std::nullopt;
  std::vector<std::string> args;
  std::string current;
  bool inArg = false;
  for (std::size_t i = 0; i < line->size(); ++i) {
    const char c = (*line)[i];
    if (c == ' ' || c == '\t') {
      if (inArg) args.push_back(std::move(current));
      current.clear();
      inArg = false;
      continue;
    }
    inArg = true;
    if (c == '"') {
      for (++i;; ++i) {
        if (i == line->size()) return std::nullopt;
        const char q = (*line)[i];
        if (q == '"') break;
        if (q == '\\') {
          if (++i == line->size()) return std::nullopt;
          current += (*line)[i];
        } else if (q == '%' && i + 1 < line->size() && (*line)[i + 1] == '%') {
          current += '%';
          ++i;
        } else {
          current += q;
        }
      }
      continue;
    }
    current += c;
  }
  if (inArg) args.push_back(std::move(current));
  return args;
}

std::map<std::string, std::string> desktopEntryKeys(const std::string& text) {
  std::map<std::string, std::string> keys;
  std::istringstream lines(text);
  std::string line;
  bool inGroup = false;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      inGroup = line == "[Desktop Entry]";
      continue;
    }
    if (!inGroup) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    if (key.find('[') != std::string::npos) continue;
    std::size_t start = eq + 1;
    while (start < line.size() && line[start] == ' ') ++start;
    keys.emplace(std::move(key), line.substr(start));  // the first of a repeated key wins
  }
  return keys;
}

}  // namespace vusk::platform
