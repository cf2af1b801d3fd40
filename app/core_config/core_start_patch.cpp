/*
 * Works out which top-level keys a core launch must change, makes the changes in a copy and writes
 * the result to disk. coreStartChanges gathers node renames, controller, secret, TUN, DNS and
 * sniffer keys without touching its input; its DNS step reads through valueIn, so it sees a block
 * set a moment earlier. patchConfigForCoreStart makes those changes in a copy, which
 * writeRunningConfig can then store. renameClashingNodes does the renaming alone, in place.
 */
#include "core_config/core_start_patch.h"

#include <algorithm>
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

// The insert both tests and reserves a candidate, so two calls with the same base get different
// names. With "A (2)" already taken, base "A" gives "A (3)".
std::string freeName(const std::string& base, std::set<std::string>& taken) {
  for (long long n = 2;; ++n) {
    std::string candidate = base + " (" + std::to_string(n) + ")";
    if (taken.insert(candidate).second) return candidate;
  }
}

}  // namespace

// Sets no default-nameserver; coreStartChanges adds it afterwards, as the default DoH servers are
// host names that a plain resolver has to look up first.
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

namespace {

// The node list with clashing names changed, and the groups rewritten for repeated names; none
// for a list that stays as it is.
struct NodeRenames {
  // None when no node name clashes.
  std::optional<ConfigValue> proxies;
  // None unless a node name is repeated and the configuration has a group list.
  std::optional<ConfigValue> groups;
};

// Stops at the first clash, with a reserved name or an earlier node; entries without a name are
// passed over.
bool anyNodeNameClashes(const ConfigValue& proxies, const std::set<std::string>& reserved) {
  std::set<std::string> seen;
  for (const auto& p : proxies) {
    auto name = cfg::entryName(p);
    if (name && (reserved.count(*name) != 0 || !seen.insert(*name).second)) return true;
  }
  return false;
}

// Each key of renames is an original node name, its value the forms now in use, the original
// first. A member with several forms is expanded where it stands and repeated members are dropped:
// with A known as "A" and "A (2)", the members A, B, A become A, "A (2)", B.
ConfigValue groupsListingEveryForm(const ConfigValue& groups,
                                   const std::map<std::string, std::vector<std::string>>& renames) {
  ConfigValue rebuiltGroups = ConfigValue::array();
  for (const auto& g : groups) {
    const ConfigValue* members = g.is_object() ? cfg::get(g, "proxies") : nullptr;
    if (!cfg::isList(members)) {
      rebuiltGroups.push_back(g);
      continue;
    }
    std::set<std::string> seen;
    ConfigValue rebuilt = ConfigValue::array();
    for (const auto& m : *members) {
      // Nulls bypass the duplicate check and stay where they are.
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
    rebuiltGroups.push_back(std::move(copy));
  }
  return rebuiltGroups;
}

// Keeps two name sets: reserved holds what a node must not be called (built-in targets and
// groups), taken holds what freeName must not hand out. Built-in names are not put in taken
// because none of them ends in a number in brackets.
NodeRenames clashingNodeRenames(const ConfigValue& config) {
  NodeRenames out;
  const ConfigValue* proxies = cfg::get(config, "proxies");
  if (!cfg::isList(proxies)) return out;
  const ConfigValue* groups = cfg::get(config, "proxy-groups");
  std::set<std::string> reserved(builtInTargetNames().begin(), builtInTargetNames().end());
  std::set<std::string> taken;
  if (cfg::isList(groups)) {
    for (const auto& g : *groups) {
      if (auto n = cfg::entryName(g)) {
        taken.insert(*n);
        reserved.insert(*n);
      }
    }
  }
  // Most subscriptions have no clash: their lists are not copied.
  if (!anyNodeNameClashes(*proxies, reserved)) return out;
  // All node names are registered before the first rename, so a fresh name cannot hit a node
  // further down: for A, A, "A (2)" the second A becomes "A (3)".
  for (const auto& p : *proxies) {
    if (auto n = cfg::entryName(p)) taken.insert(*n);
  }
  std::map<std::string, std::vector<std::string>> renames;
  bool duplicates = false;
  ConfigValue list = ConfigValue::array();
  for (const auto& p : *proxies) {
    auto name = cfg::entryName(p);
    if (!name) {
      list.push_back(p);
      continue;
    }
    if (reserved.count(*name) != 0) {
      // References to the name keep meaning the group or the built-in target.
      ConfigValue copy = p;
      copy["name"] = freeName(*name, taken);
      list.push_back(std::move(copy));
      continue;
    }
    auto it = renames.find(*name);
    // The first node with a name keeps it; later ones get a number and are recorded, so that
    // groups can list them.
    if (it == renames.end()) {
      renames.emplace(*name, std::vector<std::string>{*name});
      list.push_back(p);
      continue;
    }
    ConfigValue copy = p;
    std::string fresh = freeName(*name, taken);
    it->second.push_back(fresh);
    copy["name"] = std::move(fresh);
    list.push_back(std::move(copy));
    // Set for repeated names alone: renaming a node that clashes with a reserved name leaves the
    // groups as they are.
    duplicates = true;
  }
  out.proxies = std::move(list);
  if (duplicates && cfg::isList(groups)) out.groups = groupsListingEveryForm(*groups, renames);
  return out;
}

}  // namespace

bool TopLevelChanges::removes(std::string_view key) const {
  return std::find(removed.begin(), removed.end(), key) != removed.end();
}

// The lookup order matches withTopLevelChanges, which erases first and sets afterwards: a key in
// both lists has its set value. The pointer leads into set or config, so use it before either is
// changed.
const ConfigValue* TopLevelChanges::valueIn(const ConfigValue& config, std::string_view key) const {
  if (const ConfigValue* value = cfg::get(set, key)) return value;
  if (removes(key)) return nullptr;
  return cfg::get(config, key);
}

void renameClashingNodes(ConfigValue& config) {
  NodeRenames r = clashingNodeRenames(config);
  if (r.proxies) config["proxies"] = std::move(*r.proxies);
  if (r.groups) config["proxy-groups"] = std::move(*r.groups);
}

// Anything but a map counts as an empty map, so the result is a map in every case.
ConfigValue withTopLevelChanges(const ConfigValue& config, const TopLevelChanges& changes) {
  ConfigValue out = config.is_object() ? config : ConfigValue::object();
  for (const auto& key : changes.removed) out.erase(key);
  for (auto it = changes.set.begin(); it != changes.set.end(); ++it) out[it.key()] = it.value();
  return out;
}

TopLevelChanges coreStartChanges(const ConfigValue& config, const CoreStartInputs& in,
                                 const CoreStartDefaults& defaults) {
  static const ConfigValue kEmpty = ConfigValue::object();
  const ConfigValue& c = config.is_object() ? config : kEmpty;
  TopLevelChanges out;
  NodeRenames renamed = clashingNodeRenames(c);
  if (renamed.proxies) out.set["proxies"] = std::move(*renamed.proxies);
  if (renamed.groups) out.set["proxy-groups"] = std::move(*renamed.groups);
  out.set["external-controller"] = "127.0.0.1:" + std::to_string(in.controllerPort);
  if (in.pipeName && !in.pipeName->empty()) {
    out.set["external-controller-pipe"] = *in.pipeName;
    if (in.pipeSddl && !in.pipeSddl->empty())
      out.set["external-controller-pipe-sddl"] = *in.pipeSddl;
    else
      out.removed.push_back("external-controller-pipe-sddl");
  } else {
    // Without a pipe name both keys go, so a pipe given by the configuration itself does not reach
    // the core.
    out.removed = {"external-controller-pipe", "external-controller-pipe-sddl"};
  }
  out.set["secret"] = in.secret;
  const ConfigValue* tun = cfg::get(c, "tun");
  // Covers a launch with TUN off. With viaHelper also set, the next block starts again from the
  // configuration's own tun map and replaces this value.
  if (!in.tunEnabled && cfg::isMap(tun)) {
    ConfigValue t = *tun;
    t["enable"] = false;
    out.set["tun"] = std::move(t);
  }
  if (in.tunEnabled || in.viaHelper) {
    ConfigValue t = cfg::isMap(tun) ? *tun : ConfigValue::object();
    t["enable"] = in.tunEnabled;
    // A missing or null key gets the default and a given value is kept. By contrast,
    // auto-detect-interface is overwritten in every case, and strict-route whenever auto-route is
    // true.
    if (cfg::isNone(cfg::get(t, "stack"))) t["stack"] = "gvisor";
    if (cfg::isNone(cfg::get(t, "auto-route"))) t["auto-route"] = true;
    // An auto-route given as false leaves strict-route and dns-mode untouched.
    if (cfg::isTrue(cfg::get(t, "auto-route"))) {
      t["strict-route"] = true;
      if (cfg::isNone(cfg::get(t, "dns-mode"))) t["dns-mode"] = "hijack";
    }
    t["auto-detect-interface"] = true;
    if (cfg::isNone(cfg::get(t, "dns-hijack"))) t["dns-hijack"] = ConfigValue::array({"any:53"});
    out.set["tun"] = std::move(t);
    if (cfg::isNone(cfg::get(c, "dns"))) out.set["dns"] = defaultCoreStartDns(defaults);
    if (cfg::isNone(cfg::get(c, "sniffer"))) out.set["sniffer"] = defaultCoreStartSniffer();
  }
  // Runs after the block above so that a default DNS map just put in set is completed too: it
  // lacks default-nameserver, which is filled here, while its proxy-server-nameserver is kept.
  if (const ConfigValue* dns = out.valueIn(c, "dns"); cfg::isMap(dns)) {
    // A text or any other non-list value counts as given and is kept.
    const bool fillDefault = isMissingOrEmptyList(cfg::get(*dns, "default-nameserver"));
    const bool fillProxy = isMissingOrEmptyList(cfg::get(*dns, "proxy-server-nameserver"));
    if (fillDefault || fillProxy) {
      // Copied before set is written, because dns may point into set itself.
      ConfigValue d = *dns;
      if (fillDefault) d["default-nameserver"] = textList(domesticFallbackPair());
      if (fillProxy) d["proxy-server-nameserver"] = textList(domesticFallbackPair());
      out.set["dns"] = std::move(d);
    }
  }
  return out;
}

ConfigValue patchConfigForCoreStart(const ConfigValue& config, const CoreStartInputs& in,
                                    const CoreStartDefaults& defaults) {
  return withTopLevelChanges(config, coreStartChanges(config, in, defaults));
}

std::filesystem::path writeRunningConfig(const std::filesystem::path& coreHome,
                                         const ConfigValue& patched, const LineLog& log) {
  const std::filesystem::path file = coreHome / kRunningConfigFileName;
  // Built once, before the disk is touched, and used for both attempts.
  const std::string text = configToJsonText(patched, log);
  std::error_code ec;
  // The error code is not examined; the status of the write decides whether the launch has its
  // file.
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
