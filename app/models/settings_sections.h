#pragma once

// The smaller sections of the settings document: system proxy, tunnel switches, theme, window
// geometry and the backup target; and the options handed to a native tunnel.

#include <optional>
#include <string>
#include <vector>

#include "models/enums.h"
#include "models/record.h"

namespace vusk {

// The built-in bypass list: the domestic patterns this client was built with, then the local
// and private addresses.
std::vector<std::string> defaultBypassDomains();
// The same list headed by the patterns of a comma separated text (blanks trimmed, empty
// entries dropped) in place of the built-in ones.
std::vector<std::string> bypassDomainsWith(std::string_view domesticPatterns);

struct NetworkProps {
  bool systemProxy = true;
  std::vector<std::string> bypassDomain = defaultBypassDomains();
  RouteMode routeMode = RouteMode::config;
  bool autoSetSystemDns = true;
  static constexpr std::string_view kName = "NetworkProps";
  static constexpr auto fields() {
    return std::tuple{field("systemProxy", &NetworkProps::systemProxy),
                      field("bypassDomain", &NetworkProps::bypassDomain),
                      field("routeMode", &NetworkProps::routeMode),
                      field("autoSetSystemDns", &NetworkProps::autoSetSystemDns)};
  }
};

struct AccessControl {
  bool enable = false;
  AccessControlMode mode = AccessControlMode::rejectSelected;
  std::vector<std::string> acceptList;
  std::vector<std::string> rejectList;
  AccessSortType sort = AccessSortType::none;
  bool isFilterSystemApp = true;
  bool isFilterNonInternetApp = true;
  static constexpr std::string_view kName = "AccessControl";
  static constexpr auto fields() {
    return std::tuple{field("enable", &AccessControl::enable),
                      field("mode", &AccessControl::mode),
                      field("acceptList", &AccessControl::acceptList),
                      field("rejectList", &AccessControl::rejectList),
                      field("sort", &AccessControl::sort),
                      field("isFilterSystemApp", &AccessControl::isFilterSystemApp),
                      field("isFilterNonInternetApp", &AccessControl::isFilterNonInternetApp)};
  }
};

struct VpnProps {
  bool enable = true;
  bool systemProxy = true;
  bool ipv6 = true;
  bool allowBypass = true;
  AccessControl accessControl;
  static constexpr std::string_view kName = "VpnProps";
  static constexpr auto fields() {
    return std::tuple{field("enable", &VpnProps::enable),
                      field("systemProxy", &VpnProps::systemProxy), field("ipv6", &VpnProps::ipv6),
                      field("allowBypass", &VpnProps::allowBypass),
                      field("accessControl", &VpnProps::accessControl)};
  }
};

// The seven default accent colours (32-bit ARGB).
std::vector<std::int64_t> defaultPrimaryColors();

struct ThemeProps {
  std::optional<std::int64_t> primaryColor;
  std::vector<std::int64_t> primaryColors = defaultPrimaryColors();
  ThemeMode themeMode = ThemeMode::light;
  SchemeVariant schemeVariant = SchemeVariant::content;
  bool pureBlack = false;
  static constexpr std::string_view kName = "ThemeProps";
  static constexpr auto fields() {
    return std::tuple{field("primaryColor", &ThemeProps::primaryColor),
                      field("primaryColors", &ThemeProps::primaryColors),
                      field("themeMode", &ThemeProps::themeMode),
                      field("schemeVariant", &ThemeProps::schemeVariant),
                      field("pureBlack", &ThemeProps::pureBlack)};
  }
};

struct WindowProps {
  double width = 0;
  double height = 0;
  std::optional<double> top;
  std::optional<double> left;
  static constexpr std::string_view kName = "WindowProps";
  static constexpr auto fields() {
    return std::tuple{field("width", &WindowProps::width), field("height", &WindowProps::height),
                      field("top", &WindowProps::top), field("left", &WindowProps::left)};
  }
};

// A WebDAV backup target. The password is kept protected at rest and never shown.
struct DAV {
  std::string uri;
  std::string user;
  std::string password;
  std::string fileName = "backup.zip";
  static constexpr std::string_view kName = "DAV";
  static constexpr auto fields() {
    return std::tuple{
        field("uri", &DAV::uri, kRequired | kMaskUrl), field("user", &DAV::user, kRequired),
        fieldWith("password", "password", &DAV::password, ProtectedText{}, kRequired | kSecret),
        field("fileName", &DAV::fileName)};
  }
};

struct AndroidVpnOptions {
  bool enable = true;
  std::int64_t port = 0;
  std::optional<AccessControl> accessControl;
  bool allowBypass = false;
  bool systemProxy = false;
  std::vector<std::string> bypassDomain;  // always empty
  std::string ipv4Address = "172.19.0.1/30";
  std::string ipv6Address;
  std::vector<std::string> routeAddress;
  std::string dnsServerAddress = "172.19.0.2";
  std::int64_t mtu = 9000;
  static constexpr std::string_view kName = "AndroidVpnOptions";
  static constexpr auto fields() {
    return std::tuple{field("enable", &AndroidVpnOptions::enable),
                      field("port", &AndroidVpnOptions::port),
                      field("accessControl", &AndroidVpnOptions::accessControl),
                      field("allowBypass", &AndroidVpnOptions::allowBypass),
                      field("systemProxy", &AndroidVpnOptions::systemProxy),
                      field("bypassDomain", &AndroidVpnOptions::bypassDomain),
                      field("ipv4Address", &AndroidVpnOptions::ipv4Address),
                      field("ipv6Address", &AndroidVpnOptions::ipv6Address),
                      field("routeAddress", &AndroidVpnOptions::routeAddress),
                      field("dnsServerAddress", &AndroidVpnOptions::dnsServerAddress),
                      field("mtu", &AndroidVpnOptions::mtu)};
  }
};

// The 49 IPv4 blocks outside the reserved ranges, then the tunnel's own network and three IPv6
// ranges (53 entries).
std::vector<std::string> buildVpnRouteList();

// Options for the native tunnel; the route list only when LAN bypass is on.
AndroidVpnOptions vpnOptionsFor(const AccessControl& accessControl, bool ipv6, std::int64_t mtu,
                                bool lanBypassEnabled);
// The JSON text with the eleven keys in order and "stack" last.
std::string vpnOptionsJson(const AndroidVpnOptions& options, TunStack stack);

}  // namespace vusk
