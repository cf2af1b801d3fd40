#include "core_config/core_start_patch.h"

#include <map>
#include <set>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "core_config/dns_rewrites.h"
#include "core_config/yaml_reader.h"
#include "platform/files.h"

namespace vusk {

const std::vector<std::string>& builtInTargetNames() {
  static const std::vector<std::string> names = {"DIRECT",     "REJECT",    "REJECT-DROP", "PASS",
                                                 "COMPATIBLE", "PASS-RULE", "GLOBAL"};
  return names;
}

const CoreStartDefaults& coreStartDefaults() {
  static const CoreStartDefaults d;
  return d;
}

namespace {

ConfigValue textList(const std::vector<std::string>& v) {
  ConfigValue out = ConfigValue::array();
  for (const auto& s : v) out.push_back(s);
  return out;
}

bool isMissingOrEmptyList(const ConfigValue* v) {
  return cfg::isNone(v) || (v->is_array() && v->empty());
}

std::string freeName(const std::string& base, std::set<std::string>& taken) {
  for (long long n = 2;; ++n) {
    std::string candidate = base + " (" + std::to_string(n) + ")";
    if (taken.insert(candidate).second) return candidate;
  }
}

}  // namespace

ConfigValue defaultCoreStartDns(const CoreStartDefaults& d) {
  ConfigValue dns = ConfigValue::object();
  dns["enable"] = true;
  dns["enhanced-mode"] = "fake-ip";
  dns["fake-ip-range"] = "198.18.0.1/16";
  ConfigValue filter = ConfigValue::array({"*.lan", "+.local"});
  for (const auto& domain : d.connectivityDomains) filter.push_back("+." + domain);
  dns["fake-ip-filter"] = std::move(filter);
  dns["nameserver"] = textList(d.dohNameservers);
  dns["proxy-server-nameserver"] = textList(domesticFallbackPair());
  return dns;
}

ConfigValue defaultCoreStartSniffer() {
  ConfigValue sniffer = ConfigValue::object();
  sniffer["enable"] = true;
  ConfigValue sniff = ConfigValue::object();
  sniff["HTTP"] = ConfigValue::object({{"ports", ConfigValue::array({80, 8080})}});
  sniff["TLS"] = ConfigValue::object({{"ports", ConfigValue::array({443, 8443})}});
  sniffer["sniff"] = std::move(sniff);
  return sniffer;
}

void renameClashingNodes(ConfigValue& config) {
  ConfigValue* proxies = cfg::get(config, "proxies");
  if (!cfg::isList(proxies)) return;
  const ConfigValue* groups = cfg::get(config, "proxy-groups");
  std::set<std::string> taken;
  std::set<std::string> reserved(builtInTargetNames().begin(), builtInTargetNames().end());
  for (const auto& p : *proxies) {
    if (auto n = cfg::entryName(p)) taken.insert(*n);
  }
  if (cfg::isList(groups)) {
    for (const auto& g : *groups) {
      if (auto n = cfg::entryName(g)) {
        taken.insert(*n);
        reserved.insert(*n);
      }
    }
  }
  std::map<std::string, std::vector<std::string>> renames;
  bool duplicates = false;
  ConfigValue out = ConfigValue::array();
  for (const auto& p : *proxies) {
    auto name = cfg::entryName(p);
    if (!name) {
      out.push_back(p);
      continue;
    }
    if (reserved.count(*name) != 0) {
      ConfigValue copy = p;
      copy["name"] = freeName(*name, taken);
      out.push_back(std::move(copy));
      continue;
    }
    auto it = renames.find(*name);
    if (it == renames.end()) {
      renames.emplace(*name, std::vector<std::string>{*name});
      out.push_back(p);
      continue;
    }
    ConfigValue copy = p;
    std::string fresh = freeName(*name, taken);
    it->second.push_back(fresh);
    copy["name"] = std::move(fresh);
    out.push_back(std::move(copy));
    duplicates = true;
  }
  config["proxies"] = std::move(out);
  if (!duplicates) return;
  ConfigValue* groupList = cfg::get(config, "proxy-groups");
  if (!cfg::isList(groupList)) return;
  ConfigValue newGroups = ConfigValue::array();
  for (const auto& g : *groupList) {
    const ConfigValue* members = g.is_object() ? cfg::get(g, "proxies") : nullptr;
    if (!cfg::isList(members)) {
      newGroups.push_back(g);
      continue;
    }
    std::set<std::string> seen;
    ConfigValue rebuilt = ConfigValue::array();
    for (const auto& m : *members) {
      if (m.is_null()) {
        rebuilt.push_back(m);
        continue;
      }
      std::string text = cfg::textForm(m);
      auto r = renames.find(text);
      if (r != renames.end() && r->second.size() >= 2) {
        for (const auto& n : r->second) {
          if (seen.insert(n).second) rebuilt.push_back(n);
        }
      } else if (seen.insert(text).second) {
        rebuilt.push_back(m);
      }
    }
    ConfigValue copy = g;
    copy["proxies"] = std::move(rebuilt);
    newGroups.push_back(std::move(copy));
  }
  config["proxy-groups"] = std::move(newGroups);
}

ConfigValue patchConfigForCoreStart(const ConfigValue& config, const CoreStartInputs& in,
                                    const CoreStartDefaults& defaults) {
  // A deep copy: the caller's map (the instance's stored configuration) stays as it was.
  ConfigValue m = config.is_object() ? config : ConfigValue::object();
  renameClashingNodes(m);
  m["external-controller"] = "127.0.0.1:" + std::to_string(in.controllerPort);
  if (in.pipeName && !in.pipeName->empty()) {
    m["external-controller-pipe"] = *in.pipeName;
    if (in.pipeSddl && !in.pipeSddl->empty()) {
      m["external-controller-pipe-sddl"] = *in.pipeSddl;
    } else {
      cfg::erase(m, "external-controller-pipe-sddl");
    }
  } else {
    cfg::erase(m, "external-controller-pipe");
    cfg::erase(m, "external-controller-pipe-sddl");
  }
  m["secret"] = in.secret;
  if (!in.tunEnabled) {
    if (ConfigValue* tun = cfg::get(m, "tun"); cfg::isMap(tun)) (*tun)["enable"] = false;
  }
  if (in.tunEnabled || in.viaHelper) {
    const ConfigValue* old = cfg::get(m, "tun");
    ConfigValue t = cfg::isMap(old) ? *old : ConfigValue::object();
    t["enable"] = in.tunEnabled;
    if (cfg::isNone(cfg::get(t, "stack"))) t["stack"] = "gvisor";
    if (cfg::isNone(cfg::get(t, "auto-route"))) t["auto-route"] = true;
    if (cfg::isTrue(cfg::get(t, "auto-route"))) {
      t["strict-route"] = true;
      if (cfg::isNone(cfg::get(t, "dns-mode"))) t["dns-mode"] = "hijack";
    }
    t["auto-detect-interface"] = true;
    if (cfg::isNone(cfg::get(t, "dns-hijack"))) t["dns-hijack"] = ConfigValue::array({"any:53"});
    m["tun"] = std::move(t);
    if (cfg::isNone(cfg::get(m, "dns"))) m["dns"] = defaultCoreStartDns(defaults);
    if (cfg::isNone(cfg::get(m, "sniffer"))) m["sniffer"] = defaultCoreStartSniffer();
  }
  if (ConfigValue* dns = cfg::get(m, "dns"); cfg::isMap(dns)) {
    // A text or any other non-list value counts as given and is kept.
    if (isMissingOrEmptyList(cfg::get(*dns, "default-nameserver")))
      (*dns)["default-nameserver"] = textList(domesticFallbackPair());
    if (isMissingOrEmptyList(cfg::get(*dns, "proxy-server-nameserver")))
      (*dns)["proxy-server-nameserver"] = textList(domesticFallbackPair());
  }
  return m;
}

std::filesystem::path writeRunningConfig(const std::filesystem::path& coreHome,
                                         const ConfigValue& patched, const LineLog& log) {
  const std::filesystem::path file = coreHome / kRunningConfigFileName;
  const std::string text = configToJsonText(patched, log);
  std::error_code ec;
  std::filesystem::create_directories(coreHome, ec);
  platform::Status st = platform::writeFileAtomically(file, text, 0600);
  if (!st.ok()) {
    std::filesystem::remove(file, ec);
    st = platform::writeFileAtomically(file, text, 0600);
  }
  if (!st.ok()) throw std::runtime_error("running configuration not written: " + st.message);
  return file;
}

}  // namespace vusk
