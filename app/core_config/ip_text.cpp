#include "core_config/ip_text.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core_config/config_value.h"

namespace vusk::cfg {

namespace {
bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
}  // namespace

bool isIpv4Text(std::string_view s) {
  int parts = 0;
  std::size_t i = 0;
  while (true) {
    std::size_t start = i;
    int value = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      value = value * 10 + (s[i] - '0');
      if (i - start >= 3 || value > 255) return false;
      ++i;
    }
    const std::size_t len = i - start;
    if (len == 0 || (len > 1 && s[start] == '0')) return false;
    ++parts;
    if (i == s.size()) break;
    if (s[i] != '.' || parts == 4) return false;
    ++i;
  }
  return parts == 4;
}

std::optional<std::array<std::uint16_t, 8>> parseIpv6(std::string_view s) {
  if (s.empty() || s.find('%') != std::string_view::npos) return std::nullopt;
  std::vector<std::uint16_t> tail;  // from a dotted IPv4 tail
  std::string_view head = s;
  const auto lastColon = s.rfind(':');
  if (lastColon == std::string_view::npos) return std::nullopt;
  if (s.find('.', lastColon) != std::string_view::npos) {
    const auto v4 = s.substr(lastColon + 1);
    if (!isIpv4Text(v4)) return std::nullopt;
    const auto p = split(v4, '.');
    tail = {static_cast<std::uint16_t>(std::stoi(p[0]) << 8 | std::stoi(p[1])),
            static_cast<std::uint16_t>(std::stoi(p[2]) << 8 | std::stoi(p[3]))};
    head = s.substr(0, lastColon + 1);
    // "::1.2.3.4" keeps its "::"; "a:...:1.2.3.4" leaves a single trailing ":" to drop.
    if (!(head.size() >= 2 && head.substr(head.size() - 2) == "::")) head.remove_suffix(1);
  }
  const auto dbl = head.find("::");
  if (dbl != std::string_view::npos && head.find("::", dbl + 1) != std::string_view::npos)
    return std::nullopt;
  auto readGroups = [](std::string_view part, std::vector<std::uint16_t>& out) {
    if (part.empty()) return true;
    for (const auto& g : split(part, ':')) {
      if (g.empty() || g.size() > 4) return false;
      unsigned v = 0;
      for (char c : g) {
        if (!isHex(c)) return false;
        v = v * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
      }
      out.push_back(static_cast<std::uint16_t>(v));
    }
    return true;
  };
  std::vector<std::uint16_t> front;
  std::vector<std::uint16_t> back;
  if (dbl == std::string_view::npos) {
    if (!readGroups(head, front)) return std::nullopt;
    front.insert(front.end(), tail.begin(), tail.end());
    if (front.size() != 8) return std::nullopt;
  } else {
    if (!readGroups(head.substr(0, dbl), front)) return std::nullopt;
    if (!readGroups(head.substr(dbl + 2), back)) return std::nullopt;
    back.insert(back.end(), tail.begin(), tail.end());
    if (front.size() + back.size() > 7) return std::nullopt;
    front.resize(8 - back.size(), 0);
    front.insert(front.end(), back.begin(), back.end());
  }
  std::array<std::uint16_t, 8> out{};
  std::copy(front.begin(), front.end(), out.begin());
  return out;
}

bool isIpv6Text(std::string_view s) { return parseIpv6(s).has_value(); }

bool isIpLiteral(std::string_view s) {
  if (isIpv4Text(s)) return true;
  return s.find(':') != std::string_view::npos && s.find('%') == std::string_view::npos &&
         isIpv6Text(s);
}

bool isLoopbackHost(std::string_view host) {
  std::string_view h = host;
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  if (iequals(h, "localhost")) return true;
  if (isIpv4Text(h)) return h.starts_with("127.");
  if (const auto a = parseIpv6(h)) {
    for (int i = 0; i < 7; ++i)
      if ((*a)[i] != 0) return false;
    return (*a)[7] == 1;
  }
  return false;
}

}  // namespace vusk::cfg
