#include "core_config/tun_sniffer.h"

#include <algorithm>
#include <set>

#include "core_config/ip_text.h"

namespace vusk {

using namespace cfg;

Tun tunForRouteMode(const Tun& tun, RouteMode /*routeMode*/) {
  Tun out = tun;
  out.autoRoute = true;
  out.routeAddress.clear();
  return out;
}

bool isCoreTunStack(const ConfigValue& stack) {
  if (!stack.is_string()) return false;
  const std::string s = lower(stack.get_ref<const std::string&>());
  return s == "gvisor" || s == "system" || s == "mixed";
}

void setTunStack(ConfigValue& tunMap, const std::optional<std::string>& stackName) {
  if (stackName) tunMap["stack"] = *stackName;
  // The core refuses the whole file for a stack it does not know; without the key it takes its
  // own default.
  if (const ConfigValue* stack = get(tunMap, "stack"); stack && !isCoreTunStack(*stack))
    erase(tunMap, "stack");
}

void setStrictRouteWithAutoRoute(ConfigValue& tunMap) {
  if (isTrue(get(tunMap, "auto-route"))) tunMap["strict-route"] = true;
}

void setTunDnsModeHijack(ConfigValue& tunMap) {
  if (isTrue(get(tunMap, "auto-route")) && get(tunMap, "dns-mode") == nullptr)
    tunMap["dns-mode"] = "hijack";
}

std::optional<std::string> tunDnsModeText(TunDnsMode mode) {
  if (mode == TunDnsMode::auto_) return std::nullopt;
  return std::string(enumName(mode));
}

ConfigValue defaultSniffer(bool quicBlocked) {
  ConfigValue sniff = ConfigValue::object();
  sniff["HTTP"] = {{"ports", {80, 8080}}};
  sniff["TLS"] = {{"ports", {443, 8443}}};
  if (!quicBlocked) sniff["QUIC"] = {{"ports", ConfigValue::array({443})}};
  ConfigValue out = ConfigValue::object();
  out["enable"] = true;
  out["sniff"] = std::move(sniff);
  out["skip-domain"] = ConfigValue::array({"+.push.apple.com", "Mijia Cloud"});
  return out;
}

const std::vector<std::string>& builtInFakeIpExclusions() {
  static const std::vector<std::string> list = {"+.lan",
                                                "+.local",
                                                "+.localhost",
                                                "+.home.arpa",
                                                "+.msftconnecttest.com",
                                                "+.msftncsi.com",
                                                "time.*.com",
                                                "time.*.gov",
                                                "time.*.apple.com",
                                                "ntp.*.com",
                                                "+.pool.ntp.org",
                                                "+.ntp.org.cn",
                                                "time1.cloud.tencent.com",
                                                "+.stun.*.*",
                                                "+.stun.*.*.*",
                                                "+.srv.nintendo.net",
                                                "+.stun.playstation.net",
                                                "xbox.*.microsoft.com",
                                                "+.xboxlive.com",
                                                "localhost.ptlogin2.qq.com",
                                                "localhost.sec.qq.com",
                                                "+.market.xiaomi.com"};
  return list;
}

int appendUserFakeIpExclusions(ConfigValue& dns, const std::vector<std::string>& list) {
  if (list.empty() || !dns.is_object() || isFalse(get(dns, "enable"))) return 0;
  const ConfigValue* mode = get(dns, "enhanced-mode");
  if (isNone(mode) || lower(trim(textForm(*mode))) != "fake-ip") return 0;
  if (const ConfigValue* fm = get(dns, "fake-ip-filter-mode"); !isNone(fm)) {
    const std::string m = lower(trim(textForm(*fm)));
    if (!m.empty() && m != "blacklist") return 0;
  }
  const ConfigValue* filter = get(dns, "fake-ip-filter");
  if (!isNone(filter) && !filter->is_array()) return 0;
  ConfigValue f = isList(filter) ? *filter : ConfigValue::array();
  std::set<std::string> seen;
  for (const auto& e : f)
    if (e.is_string()) seen.insert(trim(e.get_ref<const std::string&>()));
  int count = 0;
  for (const auto& entry : list)
    if (seen.insert(entry).second) {
      f.push_back(entry);
      ++count;
    }
  if (count > 0) dns["fake-ip-filter"] = std::move(f);
  return count;
}

int appendFakeIpFilterDefaults(ConfigValue& dns) {
  return appendUserFakeIpExclusions(dns, builtInFakeIpExclusions());
}

void carryFakeIpFilterMode(ConfigValue& newDns, const ConfigValue& profileDns) {
  const ConfigValue* mode = get(profileDns, "fake-ip-filter-mode");
  const std::optional<std::string> r =
      isNone(mode) ? std::nullopt : std::optional(lower(trim(textForm(*mode))));
  if (r == "whitelist" || r == "rule") {
    newDns["fake-ip-filter-mode"] = *r;
    const ConfigValue* filter = get(profileDns, "fake-ip-filter");
    newDns["fake-ip-filter"] = isList(filter) ? *filter : ConfigValue::array();
  } else {
    newDns["fake-ip-filter-mode"] = "blacklist";
  }
}

void localizeDnsListen(ConfigValue& dns, bool allowLan) {
  const ConfigValue* listen = get(dns, "listen");
  if (!isText(listen) || isBlankText(listen->get_ref<const std::string&>())) return;
  const std::string t = trim(listen->get_ref<const std::string&>());
  const auto i = t.rfind(':');
  if (i == std::string::npos) return;
  const std::string host = t.substr(0, i);
  static const std::set<std::string> kWildcards = {"", "0.0.0.0", "::", "[::]", "*"};
  const bool wildcard = kWildcards.count(host) > 0;
  if (wildcard || (!allowLan && !isLoopbackHost(host)))
    dns["listen"] = "127.0.0.1:" + t.substr(i + 1);
}

bool configAllowsLan(const ConfigValue& config) { return isTrue(get(config, "allow-lan")); }

}  // namespace vusk
