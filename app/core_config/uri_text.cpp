#include "core_config/uri_text.h"

#include "core_config/config_value.h"
#include "core_config/ip_text.h"

namespace vusk::cfg {

namespace {
bool isSchemeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}
bool isHostChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u >= 0x80) return true;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("-._~%!$&'()*+,;=").find(c) != std::string_view::npos;
}
}  // namespace

std::optional<UriParts> parseUri(std::string_view text) {
  const auto sep = text.find("://");
  if (sep == std::string_view::npos || sep == 0) return std::nullopt;
  UriParts u;
  u.scheme = std::string(text.substr(0, sep));
  const char first = u.scheme[0];
  if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))) return std::nullopt;
  for (char c : u.scheme)
    if (!isSchemeChar(c)) return std::nullopt;
  std::string_view rest = text.substr(sep + 3);
  const auto authorityEnd = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authorityEnd);
  std::string_view tail =
      authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    u.hasUserInfo = true;
    u.userInfo = std::string(authority.substr(0, at));
    authority = authority.substr(at + 1);
  }
  std::string_view portText;
  bool hasPort = false;
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view inner = authority.substr(1, close - 1);
    if (!isIpv6Text(inner)) return std::nullopt;
    u.host = lower(inner);
    u.ipv6Host = true;
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return std::nullopt;
      hasPort = true;
      portText = after.substr(1);
    }
  } else {
    const auto colon = authority.rfind(':');
    std::string_view host = authority.substr(0, colon);
    if (colon != std::string_view::npos) {
      hasPort = true;
      portText = authority.substr(colon + 1);
    }
    for (char c : host)
      if (!isHostChar(c)) return std::nullopt;
    u.host = lower(host);
  }
  if (hasPort && !portText.empty()) {
    if (portText.size() > 5) return std::nullopt;
    int p = 0;
    for (char c : portText) {
      if (c < '0' || c > '9') return std::nullopt;
      p = p * 10 + (c - '0');
    }
    if (p > 65535) return std::nullopt;
    u.port = p;
  }
  const auto q = tail.find('?');
  const auto h = tail.find('#');
  u.hasFragment = h != std::string_view::npos;
  u.hasQuery = q != std::string_view::npos && (h == std::string_view::npos || q < h);
  u.path = std::string(tail.substr(0, std::min(q, h)));
  return u;
}

std::string encodeUriComponent(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        std::string_view("-_.!~*'()").find(c) != std::string_view::npos) {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 0xF];
    }
  }
  return out;
}

}  // namespace vusk::cfg
