#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vusk::testbed {

using Json = nlohmann::ordered_json;

struct UserPass {
  std::string username;
  std::string password;
  bool operator==(const UserPass&) const = default;
};

// A named inbound listener of the configuration ("listeners:").
struct InboundSpec {
  std::string name;
  std::string type;  // "socks", "http" or "mixed"
  std::string listen = "127.0.0.1";
  int port = 0;
  std::string proxy;
  std::vector<UserPass> users;
};

struct ProxySpec {
  std::string name;
  std::string type;      // controller form: "Shadowsocks", "Vmess", ...
  std::string provider;  // empty for nodes of the configuration itself
  bool udp = false;
};

struct GroupSpec {
  std::string name;
  std::string type;  // controller form: "Selector", "URLTest", ...
  std::vector<std::string> members;
  bool hidden = false;
  std::string testUrl;
  std::string icon;
};

struct ProviderSpec {
  std::string name;
  std::string vehicle;  // "HTTP", "File", "Inline"
  std::string testUrl;
  std::vector<ProxySpec> proxies;
};

struct RuleSpec {
  std::string type;  // controller form: "DomainSuffix", "Match", ...
  std::string payload;
  std::string target;
  bool noResolve = false;
};

// The part of a configuration the stand-in acts on. Every other key is kept in `raw` and
// otherwise ignored.
struct CoreConfig {
  Json raw = Json::object();
  std::string controller;  // "host:port"; empty = no TCP controller
  std::string secret;
  std::string pipe;  // Windows pipe path as written, empty = none
  std::string pipeSddl;
  int mixedPort = 0;
  bool allowLan = false;
  std::string mode = "rule";
  std::string logLevel = "info";
  bool ipv6 = false;
  Json tun = Json::object();
  std::vector<ProxySpec> proxies;  // configuration nodes, then provider nodes
  std::vector<GroupSpec> groups;
  std::vector<ProviderSpec> providers;
  std::vector<RuleSpec> rules;
  // "sub-rules:": named rule lists a SUB-RULE rule sends the connections it matches through.
  std::map<std::string, std::vector<RuleSpec>> subRules;
  std::vector<InboundSpec> listeners;
  // "hosts:": names (lower-case) the inbound ports dial at a fixed address instead of looking
  // them up, as the real core's static hosts do.
  std::map<std::string, std::string> hosts;
};

struct ConfigResult {
  std::optional<CoreConfig> config;
  std::string error;  // set when config is empty
};

// Reads configuration text (JSON or YAML). Provider files are read only from inside `home`.
ConfigResult parseConfigText(const std::string& text, const std::filesystem::path& home);
ConfigResult loadConfigFile(const std::filesystem::path& file, const std::filesystem::path& home);

// Parses JSON or YAML text into a JSON value; throws std::runtime_error with the reason.
Json parseJsonOrYaml(const std::string& text);

// True when `j` nests maps and lists deeper than `limit` levels.
bool nestedDeeperThan(const Json& j, int limit);

// Resolves a path named by a configuration against `home`; none when it leaves `home`.
std::optional<std::filesystem::path> pathInsideHome(const std::filesystem::path& home,
                                                    const std::string& path);

// Lower-case mode / level checks shared by the controller's PATCH.
std::optional<std::string> normaliseMode(const std::string& mode);
std::optional<std::string> normaliseLogLevel(const std::string& level);

// Names the core itself owns; no node may take one.
bool isBuiltinProxyName(const std::string& name);
const std::vector<std::string>& builtinProxyNames();

}  // namespace vusk::testbed
