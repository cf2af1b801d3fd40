#pragma once

// A small reader of absolute URI texts ("scheme://user@host:port/path?query#fragment") for the
// configuration checks, and the component percent-encoding of rule and DNS parameters.

#include <optional>
#include <string>
#include <string_view>

namespace vusk::cfg {

struct UriParts {
  std::string scheme;    // as written
  std::string userInfo;  // without "@"
  bool hasUserInfo = false;
  std::string host;  // lower-cased, IPv6 without brackets
  bool ipv6Host = false;
  std::optional<int> port;
  std::string path;
  bool hasQuery = false;
  bool hasFragment = false;
};

// None when the text has no "://" after a non-empty scheme, or its authority does not read (a
// bad port, an unclosed bracket, characters that cannot stand in a host).
std::optional<UriParts> parseUri(std::string_view text);

// Every byte but letters, digits and -_.!~*'() as %XX (upper-case hexadecimal).
std::string encodeUriComponent(std::string_view text);

}  // namespace vusk::cfg
