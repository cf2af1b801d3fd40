/*
 * Defines each section as a struct whose initialisers are its defaults and whose fields() table
 * drives the generic JSON conversion. The longer default lists come from functions declared ahead
 * of the structs that call them, so every new object gets its own copy to edit. Two paths lead to
 * the core's format: the table alone gives the stored form, while tunToJson also drops a stack
 * name the core would refuse.
 */
#pragma once

// The TUN, DNS and geo-data sections of the core-configuration overrides, in the core's own
// kebab-case keys.

#include <optional>
#include <string>
#include <vector>

#include "models/enums.h"
#include "models/record.h"

namespace vusk {

// `dns-mode`: the member name; auto has no JSON form (the key is left out) and anything
// unreadable reads as auto.
struct TunDnsModeCodec {
  // Leaving the key out loses nothing, because TunDnsMode::auto_ is also the initialiser of
  // Tun::dnsMode. Changing that initialiser would break the round trip.
  bool omit(const TunDnsMode& m) const { return m == TunDnsMode::auto_; }
  Json write(const TunDnsMode& m, const JsonOptions&) const { return std::string(enumName(m)); }
  // A number, a null or an unknown name all end as auto_ without an exception, so a bad dns-mode
  // does not cost the rest of the TUN section.
  void read(const Json& j, TunDnsMode& out, const JsonOptions&) const {
    out = j.is_string() ? enumFromName<TunDnsMode>(j.get<std::string>()).value_or(TunDnsMode::auto_)
                        : TunDnsMode::auto_;
  }
};

struct Tun {
  bool enable = false;
  std::string device = "Tolvi";
  bool autoRoute = false;
  // This default is not among the names the core reads, so tunToJson omits the key and the core
  // picks the stack until the user chooses gvisor, system or mixed.
  TunStack stack = TunStack::mips;
  // Port 53 is the standard DNS port, and "any" stands for whatever address the query was sent to.
  std::vector<std::string> dnsHijack = {"any:53"};
  TunDnsMode dnsMode = TunDnsMode::auto_;
  std::vector<std::string> routeAddress;
  // In bytes, far above Ethernet's usual 1500.
  std::int64_t mtu = 9000;
  static constexpr std::string_view kName = "Tun";
  // The order and names here define the stored form, so renaming a JSON key makes values saved
  // under the old key unreadable.
  static constexpr auto fields() {
    return std::tuple{field("enable", &Tun::enable),
                      field("device", &Tun::device),
                      field("autoRoute", "auto-route", &Tun::autoRoute),
                      field("stack", &Tun::stack),
                      field("dnsHijack", "dns-hijack", &Tun::dnsHijack),
                      fieldWith("dnsMode", "dns-mode", &Tun::dnsMode, TunDnsModeCodec{}),
                      field("routeAddress", "route-address", &Tun::routeAddress),
                      field("mtu", &Tun::mtu)};
  }
};

// Must be declared before FallbackFilter, whose initialiser for domain calls it.
std::vector<std::string> defaultFallbackFilterDomains();

struct FallbackFilter {
  bool geoip = true;
  std::string geoipCode = "CN";
  std::vector<std::string> geosite = {"gfw"};
  // A /4 covers one sixteenth of the IPv4 space, here first octets 240 to 255. That block is
  // reserved and holds no ordinary public host.
  std::vector<std::string> ipcidr = {"240.0.0.0/4"};
  std::vector<std::string> domain = defaultFallbackFilterDomains();
  static constexpr std::string_view kName = "FallbackFilter";
  static constexpr auto fields() {
    return std::tuple{field("geoip", &FallbackFilter::geoip),
                      field("geoipCode", "geoip-code", &FallbackFilter::geoipCode),
                      field("geosite", &FallbackFilter::geosite),
                      field("ipcidr", &FallbackFilter::ipcidr),
                      field("domain", &FallbackFilter::domain)};
  }
};

// These four feed the initialisers in Dns and return a fresh vector on each call, so editing one
// object's list leaves later defaults unchanged.
std::vector<std::string> defaultFakeIpFilter();
std::vector<std::string> defaultNameservers();
std::vector<std::string> defaultFallbackNameservers();
std::vector<std::string> defaultPlainNameservers();

struct Dns {
  bool enable = true;
  // Listens on all IPv4 interfaces. Port 1053 is above 1023, so it needs no special privilege on
  // Unix-like systems.
  std::string listen = "0.0.0.0:1053";
  bool preferH3 = false;
  bool useHosts = true;
  bool useSystemHosts = true;
  bool respectRules = false;
  bool ipv6 = false;
  // These are bare IP addresses that need no lookup themselves, whereas several entries in
  // nameserver and fallback name their server by host name, which must be resolved before it can
  // be asked.
  std::vector<std::string> defaultNameserver = defaultPlainNameservers();
  DnsMode enhancedMode = DnsMode::fakeIp;
  // A /16 holds 65,536 addresses. The range lies in a block reserved for benchmark tests, so the
  // made-up answers do not collide with public hosts.
  std::string fakeIpRange = "198.18.0.1/16";
  std::vector<std::string> fakeIpFilter = defaultFakeIpFilter();
  TextMap<std::string> nameserverPolicy;
  std::vector<std::string> nameserver = defaultNameservers();
  std::vector<std::string> fallback = defaultFallbackNameservers();
  // Starts with the same plain list as defaultNameserver, but as a separate copy, so the two can
  // be edited independently.
  std::vector<std::string> proxyServerNameserver = defaultPlainNameservers();
  // Has no guard of its own: if this nested object cannot be read, the failure reaches the reader
  // of the whole DNS section, which then falls back to its defaults.
  FallbackFilter fallbackFilter;
  static constexpr std::string_view kName = "Dns";
  static constexpr auto fields() {
    return std::tuple{
        field("enable", &Dns::enable),
        field("listen", &Dns::listen),
        field("preferH3", "prefer-h3", &Dns::preferH3),
        field("useHosts", "use-hosts", &Dns::useHosts),
        field("useSystemHosts", "use-system-hosts", &Dns::useSystemHosts),
        field("respectRules", "respect-rules", &Dns::respectRules),
        field("ipv6", &Dns::ipv6),
        field("defaultNameserver", "default-nameserver", &Dns::defaultNameserver),
        field("enhancedMode", "enhanced-mode", &Dns::enhancedMode),
        field("fakeIpRange", "fake-ip-range", &Dns::fakeIpRange),
        field("fakeIpFilter", "fake-ip-filter", &Dns::fakeIpFilter),
        field("nameserverPolicy", "nameserver-policy", &Dns::nameserverPolicy),
        field("nameserver", &Dns::nameserver),
        field("fallback", &Dns::fallback),
        field("proxyServerNameserver", "proxy-server-nameserver", &Dns::proxyServerNameserver),
        field("fallbackFilter", "fallback-filter", &Dns::fallbackFilter)};
  }
};

// The common download prefix of the geo databases.
inline constexpr std::string_view kGeoDataUrlPrefix =
    "https://testingcf.jsdelivr.net/gh/MetaCubeX/meta-rules-dat@release/";

// The prefix ends in a slash, so file names are appended directly. It is turned into a std::string
// first because a string_view cannot be joined to a literal with +. Each address is stored in
// full, so later changes to the prefix do not touch addresses already saved.
struct GeoXUrl {
  std::string mmdb = std::string(kGeoDataUrlPrefix) + "geoip.metadb";
  std::string asn = std::string(kGeoDataUrlPrefix) + "GeoLite2-ASN.mmdb";
  std::string geoip = std::string(kGeoDataUrlPrefix) + "geoip.dat";
  std::string geosite = std::string(kGeoDataUrlPrefix) + "geosite.dat";
  static constexpr std::string_view kName = "GeoXUrl";
  static constexpr auto fields() {
    return std::tuple{field("mmdb", &GeoXUrl::mmdb), field("asn", &GeoXUrl::asn),
                      field("geoip", &GeoXUrl::geoip), field("geosite", &GeoXUrl::geosite)};
  }
};

// Readers that give the section's default when it is absent or cannot be read.
Tun tunFromJsonOrDefault(const std::optional<Json>& json);
// Takes the value itself and not an optional, so a caller without a DNS section has to handle that
// case first.
Dns dnsConfigFromJsonOrDefault(const Json& json);
GeoXUrl geoXUrlFromJsonOrDefault(const std::optional<Json>& json);
// The core's "tun" map. The stored form keeps every stack name, but the core reads only gvisor,
// system and mixed and refuses the whole file for any other: for those the key is left out and the
// core takes its own default.
std::optional<std::string> coreTunStackName(TunStack stack);
Json tunToJson(const Tun& t);
Json fallbackFilterToJson(const FallbackFilter& f);
Json geoXUrlToJson(const GeoXUrl& g);

}  // namespace vusk
