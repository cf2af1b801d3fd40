/*
 * Supplies the default server and filter lists for the sections, and reads and writes single
 * sections outside the full settings document. The readers swallow failures and hand back a
 * default section, while the TUN writer adapts the stored form to what the core accepts.
 */
#include "models/clash_sections.h"

namespace vusk {

std::vector<std::string> defaultFallbackFilterDomains() {
  return {"+.google.com", "+.facebook.com", "+.youtube.com"};
}

std::vector<std::string> defaultFakeIpFilter() {
  return {"+.lan",
          "+.local",
          "localhost.ptlogin2.qq.com",
          "+.msftconnecttest.com",
          "+.msftncsi.com",
          "captive.apple.com",
          "connectivitycheck.gstatic.com",
          "+.push.apple.com",
          "time.*.com",
          "ntp.*.com",
          "stun.*.*",
          "stun.*.*.*",
          "+.stun.*.*"};
}

std::vector<std::string> defaultNameservers() {
  return {"https://dns.alidns.com/dns-query", "https://doh.pub/dns-query",
          "tls://dns.alidns.com:853", "tls://dot.pub:853"};
}

std::vector<std::string> defaultFallbackNameservers() {
  return {"https://cloudflare-dns.com/dns-query", "https://dns.google/dns-query",
          "tls://1.1.1.1:853", "tls://8.8.8.8:853"};
}

std::vector<std::string> defaultPlainNameservers() { return {"223.5.5.5", "119.29.29.29"}; }

// An absent section and an unreadable one give the same result, so the caller cannot tell them
// apart. Nothing read before the failure is kept.
Tun tunFromJsonOrDefault(const std::optional<Json>& json) {
  if (!json) return Tun{};
  try {
    return fromJson<Tun>(*json);
  } catch (const std::exception&) {
    return Tun{};
  }
}

std::optional<std::string> coreTunStackName(TunStack stack) {
  switch (stack) {
    case TunStack::gvisor:
    case TunStack::system:
    case TunStack::mixed:
      return std::string(enumName(stack));
    // Any other member lands here, including mips, the default of Tun::stack.
    default:
      return std::nullopt;
  }
}

Json tunToJson(const Tun& t) {
  // The full stored form is written first and then trimmed. A default Tun, whose stack is mips,
  // therefore comes out without a "stack" key, while one set to gvisor keeps it.
  Json out = toJson(t);
  if (!coreTunStackName(t.stack)) out.erase("stack");
  return out;
}

Dns dnsConfigFromJsonOrDefault(const Json& json) {
  // One bad value anywhere in the object discards the whole section, not just that key.
  try {
    return fromJson<Dns>(json);
  } catch (const std::exception&) {
    return Dns{};
  }
}

GeoXUrl geoXUrlFromJsonOrDefault(const std::optional<Json>& json) {
  if (!json) return GeoXUrl{};
  try {
    return fromJson<GeoXUrl>(*json);
  } catch (const std::exception&) {
    return GeoXUrl{};
  }
}

Json fallbackFilterToJson(const FallbackFilter& f) { return toJson(f); }
Json geoXUrlToJson(const GeoXUrl& g) { return toJson(g); }

}  // namespace vusk
