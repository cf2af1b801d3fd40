#include "platform/command_line.h"

namespace vusk::platform {

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

std::vector<std::string> splitWindowsCommandLine(std::string_view s) {
  std::vector<std::string> args;
  size_t i = 0;
  // program name
  std::string prog;
  bool quoted = false;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (!quoted && isBlank(c)) break;
    prog.push_back(c);
  }
  if (s.empty()) return args;
  args.push_back(prog);
  for (;;) {
    while (i < s.size() && isBlank(s[i])) ++i;
    if (i >= s.size()) break;
    std::string arg;
    bool inQuotes = false;
    while (i < s.size()) {
      char c = s[i];
      if (!inQuotes && isBlank(c)) break;
      if (c == '\\') {
        size_t n = 0;
        while (i < s.size() && s[i] == '\\') {
          ++n;
          ++i;
        }
        if (i < s.size() && s[i] == '"') {
          arg.append(n / 2, '\\');
          if (n % 2) {
            arg.push_back('"');
            ++i;
          }
        } else {
          arg.append(n, '\\');
        }
        continue;
      }
      if (c == '"') {
        if (inQuotes && i + 1 < s.size() && s[i + 1] == '"') {
          arg.push_back('"');
          i += 2;
          continue;
        }
        inQuotes = !inQuotes;
        ++i;
        continue;
      }
      arg.push_back(c);
      ++i;
    }
    args.push_back(arg);
  }
  return args;
}

std::string quoteWindowsArgument(std::string_view a) {
  if (!a.empty() && a.find_first_of(" \t\"") == std::string_view::npos) return std::string(a);
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : a) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out.push_back(c);
  }
  out.append(backslashes * 2, '\\');
  out.push_back('"');
  return out;
}

std::string joinWindowsCommandLine(const std::vector<std::string>& arguments) {
  std::string out;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i) out.push_back(' ');
    // the program name has no escapes: it is only ever quoted whole
    out += i == 0 && arguments[0].find_first_of(" \t") != std::string::npos
               ? "\"" + arguments[0] + "\""
               : (i == 0 ? arguments[0] : quoteWindowsArgument(arguments[i]));
  }
  return out;
}

}  // namespace vusk::platform
