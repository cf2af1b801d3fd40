#pragma once

// Proxy chains: traffic goes to an entry node and through it to an exit node. The user's chains
// and custom nodes live in the store "proxy_chain.json" (always enciphered with the
// per-installation profile-file key); the generator turns them into configuration entries: each
// custom node goes into "proxies", each active chain becomes a copy of the exit node that dials
// through the entry ("dialer-proxy"), put at the top of the first select group.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core_config/config_value.h"
#include "models/enums.h"

namespace vusk {

inline constexpr std::string_view kProxyChainFileName = "proxy_chain.json";
inline constexpr std::string_view kChainNodePrefix = "🔗 ";
inline constexpr std::string_view kChainEntryGroupPrefix = "🔗 链式入口";
inline constexpr std::string_view kProfileBlobFormatMessage =
    "订阅文件解密失败：客户端将自动重新拉取订阅。";

struct ProxyChainSpec {
  std::optional<std::string> entry;
  std::optional<std::string> exit;
  std::optional<std::string> label;
  std::optional<long long> seq;
  bool operator==(const ProxyChainSpec&) const = default;
};

struct ProxyChainConfig {
  ConfigValue nodes = ConfigValue::array();  // custom node maps
  std::vector<ProxyChainSpec> chains;        // at least one, normalised
  int current = 0;                           // within the chains
  bool operator==(const ProxyChainConfig&) const = default;
};

const ProxyChainConfig& defaultProxyChainConfig();

struct ProxyChainConfigArgs {
  ConfigValue nodes = ConfigValue::array();
  std::optional<std::vector<ProxyChainSpec>> chains;
  std::optional<std::string> entry;
  std::optional<std::string> exit;
  std::optional<std::string> label;
  long long current = 0;
};
ProxyChainConfig makeProxyChainConfig(ProxyChainConfigArgs args);
std::vector<ProxyChainSpec> normalizeProxyChains(std::vector<ProxyChainSpec> chains);

ProxyChainSpec proxyChainSpecFromJson(const ConfigValue& json);
// Throws std::invalid_argument when "nodes" is neither absent, null nor a list.
ProxyChainConfig proxyChainConfigFromJson(const ConfigValue& json);
ConfigValue proxyChainSpecToJson(const ProxyChainSpec& spec);
ConfigValue proxyChainConfigToJson(const ProxyChainConfig& config);

// The texts the chain names use: the catalogue lookups (wired by the app; none = lookup failed).
struct ProxyChainTexts {
  std::function<std::optional<std::string>()> proxyChain;   // key proxyChain, "Proxy Chain"
  std::function<std::optional<std::string>()> customBadge;  // key customBadge, "Custom"
};
void setProxyChainTexts(ProxyChainTexts texts);
std::string proxyChainLabel();  // "链式代理" when the lookup fails
std::string customNodeBadge();  // "自建" when the lookup fails

std::string chainNodeName(const std::optional<std::string>& label);
std::vector<std::string> uniqueChainNodeNames(const std::vector<std::optional<std::string>>& labels,
                                              std::set<std::string> taken = {});

// --- the enciphered store ---
// A blob that does not open under the key (the profile files' format error).
class ProxyChainFormatError : public std::runtime_error {
 public:
  ProxyChainFormatError() : std::runtime_error(std::string(kProfileBlobFormatMessage)) {}
};

// "VUSK", version 2, a fresh 12-byte nonce, AES-128-GCM ciphertext and tag. Throws
// std::invalid_argument unless the key has 16 bytes.
std::string sealProfileBlob(std::string_view plaintext, std::string_view key);
// The version-2 opener; none when the blob does not open.
std::optional<std::string> openProfileBlob(std::string_view blob, std::string_view key);
// The read-only legacy version 1 ("VUSK", 1, 16-byte IV, AES-128-CBC with PKCS#7).
std::optional<std::string> openLegacyProfileBlob(std::string_view blob, std::string_view key);

struct ProxyChainText {
  std::string text;
  bool legacy = false;
};
// Opens the store's bytes (version 2, else the legacy form); throws ProxyChainFormatError when
// neither opens or the text is not UTF-8.
ProxyChainText openProxyChainBytes(std::string_view bytes, std::string_view key);

// The store file in the app data folder.
class ProxyChainStore {
 public:
  using KeyProvider = std::function<QCoro::Task<std::string>()>;
  ProxyChainStore(std::filesystem::path file, KeyProvider key);

  const std::filesystem::path& file() const { return file_; }
  // Throws ProxyChainFormatError, or std::runtime_error when the file cannot be read.
  QCoro::Task<ProxyChainText> readProxyChainText();
  // Never fails: a missing, blank, unopenable or malformed store gives the default store.
  QCoro::Task<ProxyChainConfig> loadProxyChainForBuild();
  // Written atomically in the current form with a fresh nonce. Throws on failure.
  QCoro::Task<void> save(ProxyChainConfig config);

 private:
  std::filesystem::path file_;
  KeyProvider key_;
};

// --- the generator step ---
struct ProxyChainTriple {
  std::optional<std::string> entry;
  std::optional<std::string> exit;
  std::optional<std::string> label;
};
// The triples of the stored chains: a chain's label, else none for seq none or 1, else
// proxyChainLabel(), " " and the seq.
std::vector<ProxyChainTriple> chainTriples(const ProxyChainConfig& config);

// What the last injection built (process-wide, replaced as a whole at the end of each run).
struct ProxyChainBuildState {
  std::uint64_t generation = 0;
  std::vector<ProxyChainBuild> results;
  std::vector<std::string> nodeNames;
  ProxyChainBuild overall = ProxyChainBuild::notActive;
};
const ProxyChainBuildState& proxyChainBuildState();
// Told when `overall` changes.
void setChainBuildOverallListener(std::function<void(ProxyChainBuild)> listener);

void injectProxyChains(ConfigValue& config, const std::vector<ProxyChainTriple>& chains,
                       const ConfigValue& customNodes);

// Maps become text-keyed maps, lists lists, other values as they are.
ConfigValue deepCopyValue(const ConfigValue& value);

}  // namespace vusk
