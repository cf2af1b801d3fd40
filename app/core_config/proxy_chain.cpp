#include "core_config/proxy_chain.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <utility>

#include "core_config/api_proxy.h"
#include "core_config/core_start_patch.h"
#include "core_config/node_validation.h"
#include "platform/files.h"

namespace vusk {

namespace {

constexpr std::string_view kMagic = "VUSK";

ProxyChainTexts& textsHook() {
  static ProxyChainTexts texts;
  return texts;
}

ProxyChainBuildState& buildState() {
  static ProxyChainBuildState state;
  return state;
}

std::function<void(ProxyChainBuild)>& overallListener() {
  static std::function<void(ProxyChainBuild)> listener;
  return listener;
}

bool isStrictUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
        cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

// The first n code points of UTF-8 text.
std::string firstCodePoints(const std::string& s, std::size_t n) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (count == n) return s.substr(0, i);
      ++count;
    }
  }
  return s;
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

}  // namespace

// --- records ---

const ProxyChainConfig& defaultProxyChainConfig() {
  static const ProxyChainConfig config{
      ConfigValue::array(), {ProxyChainSpec{std::nullopt, std::nullopt, std::nullopt, 1}}, 0};
  return config;
}

std::vector<ProxyChainSpec> normalizeProxyChains(std::vector<ProxyChainSpec> chains) {
  for (auto& c : chains) {
    if (c.label) {
      std::string t = cfg::trim(*c.label);
      c.label = t.empty() ? std::nullopt : std::optional<std::string>(t);
    }
  }
  std::set<long long> usedSeqs;
  for (const auto& c : chains) {
    if (c.seq) usedSeqs.insert(*c.seq);
  }
  for (auto& c : chains) {
    if (c.seq) continue;
    long long n = 1;
    while (usedSeqs.count(n) != 0) ++n;
    c.seq = n;
    usedSeqs.insert(n);
  }
  std::set<std::string> usedLabels;
  for (auto& c : chains) {
    if (!c.label) continue;
    if (usedLabels.insert(*c.label).second) continue;
    for (long long n = 2;; ++n) {
      std::string candidate = *c.label + " " + std::to_string(n);
      if (usedLabels.insert(candidate).second) {
        c.label = candidate;
        break;
      }
    }
  }
  return chains;
}

ProxyChainConfig makeProxyChainConfig(ProxyChainConfigArgs args) {
  ProxyChainConfig out;
  out.nodes = args.nodes.is_array() ? std::move(args.nodes) : ConfigValue::array();
  std::vector<ProxyChainSpec> chains;
  if (args.chains && !args.chains->empty()) {
    chains = std::move(*args.chains);
  } else {
    chains.push_back(ProxyChainSpec{args.entry, args.exit, args.label, std::nullopt});
  }
  out.chains = normalizeProxyChains(std::move(chains));
  const long long last = static_cast<long long>(out.chains.size()) - 1;
  out.current = static_cast<int>(std::clamp<long long>(args.current, 0, last));
  return out;
}

ProxyChainSpec proxyChainSpecFromJson(const ConfigValue& json) {
  ProxyChainSpec s;
  s.entry = cfg::textValue(cfg::get(json, "entry"));
  s.exit = cfg::textValue(cfg::get(json, "exit"));
  s.label = cfg::textValue(cfg::get(json, "label"));
  if (const ConfigValue* seq = cfg::get(json, "seq"); cfg::isInteger(seq))
    s.seq = seq->get<long long>();
  return s;
}

ProxyChainConfig proxyChainConfigFromJson(const ConfigValue& json) {
  ProxyChainConfigArgs args;
  const ConfigValue* nodes = cfg::get(json, "nodes");
  if (!cfg::isNone(nodes)) {
    if (!nodes->is_array())
      throw std::invalid_argument("proxy chain store: \"nodes\" is not a list");
    for (const auto& n : *nodes) {
      if (n.is_object()) args.nodes.push_back(deepCopyValue(n));
    }
  }
  const ConfigValue* chains = cfg::get(json, "chains");
  if (cfg::isList(chains) && !chains->empty()) {
    std::vector<ProxyChainSpec> specs;
    for (const auto& c : *chains) {
      if (c.is_object()) specs.push_back(proxyChainSpecFromJson(c));
    }
    args.chains = std::move(specs);
    if (const ConfigValue* cur = cfg::get(json, "current"); cfg::isInteger(cur))
      args.current = cur->get<long long>();
    return makeProxyChainConfig(std::move(args));
  }
  args.entry = cfg::textValue(cfg::get(json, "entry"));
  args.exit = cfg::textValue(cfg::get(json, "exit"));
  args.label = cfg::textValue(cfg::get(json, "label"));
  return makeProxyChainConfig(std::move(args));
}

ConfigValue proxyChainSpecToJson(const ProxyChainSpec& spec) {
  ConfigValue j = ConfigValue::object();
  j["entry"] = spec.entry ? ConfigValue(*spec.entry) : ConfigValue(nullptr);
  j["exit"] = spec.exit ? ConfigValue(*spec.exit) : ConfigValue(nullptr);
  if (spec.label && !spec.label->empty()) j["label"] = *spec.label;
  if (spec.seq) j["seq"] = *spec.seq;
  return j;
}

ConfigValue proxyChainConfigToJson(const ProxyChainConfig& config) {
  ConfigValue j = ConfigValue::object();
  j["nodes"] = config.nodes.is_array() ? config.nodes : ConfigValue::array();
  ConfigValue chains = ConfigValue::array();
  for (const auto& c : config.chains) chains.push_back(proxyChainSpecToJson(c));
  j["chains"] = std::move(chains);
  j["current"] = config.current;
  return j;
}

ConfigValue deepCopyValue(const ConfigValue& value) { return toPlainValue(value); }

// --- names ---

void setProxyChainTexts(ProxyChainTexts texts) { textsHook() = std::move(texts); }

std::string proxyChainLabel() {
  try {
    if (textsHook().proxyChain) {
      if (auto t = textsHook().proxyChain()) return *t;
    }
  } catch (const std::exception&) {
  }
  return "链式代理";
}

std::string customNodeBadge() {
  try {
    if (textsHook().customBadge) {
      if (auto t = textsHook().customBadge()) return *t;
    }
  } catch (const std::exception&) {
  }
  return "自建";
}

std::string chainNodeName(const std::optional<std::string>& label) {
  std::string text = label.value_or("");
  for (char& c : text) {
    if (c == '\r' || c == '\n' || c == '`') c = ' ';
  }
  text = cfg::trim(text);
  if (text.empty()) return std::string(kChainNodePrefix) + proxyChainLabel();
  text = firstCodePoints(text, 30);
  std::string name = std::string(kChainNodePrefix) + text;
  if (cfg::startsWith(name, kChainEntryGroupPrefix))
    return std::string(kChainNodePrefix) + proxyChainLabel();
  return name;
}

std::vector<std::string> uniqueChainNodeNames(const std::vector<std::optional<std::string>>& labels,
                                              std::set<std::string> taken) {
  std::vector<std::string> out;
  for (const auto& label : labels) {
    const std::string base = chainNodeName(label);
    std::string name = base;
    for (long long n = 2; taken.count(name) != 0; ++n) name = base + " " + std::to_string(n);
    taken.insert(name);
    out.push_back(name);
  }
  return out;
}

// --- the envelope ---

std::string sealProfileBlob(std::string_view plaintext, std::string_view key) {
  if (key.size() != 16) throw std::invalid_argument("profile key must have 16 bytes");
  unsigned char nonce[12];
  if (RAND_bytes(nonce, sizeof nonce) != 1) throw std::runtime_error("no random bytes");
  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  std::string out(kMagic);
  out += static_cast<char>(2);
  out.append(reinterpret_cast<const char*>(nonce), sizeof nonce);
  std::string cipher(plaintext.size() + 16, '\0');
  int len = 0;
  int total = 0;
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) != 1 ||
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, k, nonce) != 1 ||
      EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()), &len,
                        reinterpret_cast<const unsigned char*>(plaintext.data()),
                        static_cast<int>(plaintext.size())) != 1)
    throw std::runtime_error("encryption failed");
  total = len;
  if (EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()) + total,
                          &len) != 1)
    throw std::runtime_error("encryption failed");
  total += len;
  unsigned char tag[16];
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, 16, tag) != 1)
    throw std::runtime_error("encryption failed");
  cipher.resize(static_cast<std::size_t>(total));
  out += cipher;
  out.append(reinterpret_cast<const char*>(tag), sizeof tag);
  return out;
}

std::optional<std::string> openProfileBlob(std::string_view blob, std::string_view key) {
  if (key.size() != 16 || blob.size() < 5 + 12 + 16 || blob.substr(0, 4) != kMagic ||
      static_cast<unsigned char>(blob[4]) != 2)
    return std::nullopt;
  const auto* nonce = reinterpret_cast<const unsigned char*>(blob.data() + 5);
  const std::string_view body = blob.substr(17, blob.size() - 17 - 16);
  std::string tag(blob.substr(blob.size() - 16));
  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  std::string plain(body.size() + 16, '\0');
  int len = 0;
  int total = 0;
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) != 1 ||
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, k, nonce) != 1 ||
      EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len,
                        reinterpret_cast<const unsigned char*>(body.data()),
                        static_cast<int>(body.size())) != 1)
    return std::nullopt;
  total = len;
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, 16, tag.data()) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + total,
                          &len) != 1)
    return std::nullopt;
  total += len;
  plain.resize(static_cast<std::size_t>(total));
  return plain;
}

std::optional<std::string> openLegacyProfileBlob(std::string_view blob, std::string_view key) {
  if (key.size() != 16 || blob.size() < 37 || blob.substr(0, 4) != kMagic ||
      static_cast<unsigned char>(blob[4]) != 1)
    return std::nullopt;
  const std::string_view body = blob.substr(21);
  if (body.size() % 16 != 0) return std::nullopt;
  const auto* iv = reinterpret_cast<const unsigned char*>(blob.data() + 5);
  CipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  std::string plain(body.size() + 16, '\0');
  int len = 0;
  int total = 0;
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, k, iv) != 1 ||
      EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len,
                        reinterpret_cast<const unsigned char*>(body.data()),
                        static_cast<int>(body.size())) != 1)
    return std::nullopt;
  total = len;
  if (EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + total,
                          &len) != 1)
    return std::nullopt;
  total += len;
  plain.resize(static_cast<std::size_t>(total));
  return plain;
}

ProxyChainText openProxyChainBytes(std::string_view bytes, std::string_view key) {
  if (auto plain = openProfileBlob(bytes, key)) {
    if (!isStrictUtf8(*plain)) throw ProxyChainFormatError();
    return {std::move(*plain), false};
  }
  if (auto plain = openLegacyProfileBlob(bytes, key)) {
    if (!isStrictUtf8(*plain)) throw ProxyChainFormatError();
    return {std::move(*plain), true};
  }
  throw ProxyChainFormatError();
}

// --- the store ---

ProxyChainStore::ProxyChainStore(std::filesystem::path file, KeyProvider key)
    : file_(std::move(file)), key_(std::move(key)) {}

QCoro::Task<ProxyChainText> ProxyChainStore::readProxyChainText() {
  const std::string key = co_await key_();
  QFile f(QString::fromStdString(file_.string()));
  if (!f.open(QIODevice::ReadOnly))
    throw std::runtime_error("proxy chain store cannot be read: " + f.errorString().toStdString());
  const QByteArray bytes = f.readAll();
  co_return openProxyChainBytes(std::string_view(bytes.constData(), bytes.size()), key);
}

QCoro::Task<ProxyChainConfig> ProxyChainStore::loadProxyChainForBuild() {
  std::error_code ec;
  if (!std::filesystem::exists(file_, ec)) co_return defaultProxyChainConfig();
  try {
    ProxyChainText text = co_await readProxyChainText();
    if (cfg::isBlankText(text.text)) co_return defaultProxyChainConfig();
    ConfigValue json = ConfigValue::parse(text.text);
    if (!json.is_object()) co_return defaultProxyChainConfig();
    co_return proxyChainConfigFromJson(json);
  } catch (const std::exception&) {
    co_return defaultProxyChainConfig();
  }
}

QCoro::Task<void> ProxyChainStore::save(ProxyChainConfig config) {
  const std::string key = co_await key_();
  const std::string blob = sealProfileBlob(proxyChainConfigToJson(config).dump(), key);
  std::error_code ec;
  std::filesystem::create_directories(file_.parent_path(), ec);
  // Atomic and owner-only: readers see the old or the new store, never half of one.
  const platform::Status st = platform::writeFileAtomically(file_, blob, 0600);
  if (!st.ok()) throw std::runtime_error("proxy chain store cannot be written: " + st.message);
}

// --- the generator step ---

std::vector<ProxyChainTriple> chainTriples(const ProxyChainConfig& config) {
  std::vector<ProxyChainTriple> out;
  for (const auto& c : config.chains) {
    std::optional<std::string> label;
    if (c.label && !c.label->empty()) {
      label = c.label;
    } else if (c.seq && *c.seq != 1) {
      label = proxyChainLabel() + " " + std::to_string(*c.seq);
    }
    out.push_back(ProxyChainTriple{c.entry, c.exit, label});
  }
  return out;
}

const ProxyChainBuildState& proxyChainBuildState() { return buildState(); }

void setChainBuildOverallListener(std::function<void(ProxyChainBuild)> listener) {
  overallListener() = std::move(listener);
}

namespace {

void publishChainBuild(const std::vector<ProxyChainBuild>& results,
                       const std::vector<std::string>& names) {
  ProxyChainBuildState next = buildState();
  next.generation += 1;
  next.results = results;
  next.nodeNames = names;
  ProxyChainBuild overall = ProxyChainBuild::notActive;
  bool anyBuilt = false;
  bool found = false;
  for (auto r : results) {
    if (r == ProxyChainBuild::built) anyBuilt = true;
    if (!found && r != ProxyChainBuild::notActive && r != ProxyChainBuild::built) {
      overall = r;
      found = true;
    }
  }
  if (!found && anyBuilt) overall = ProxyChainBuild::built;
  const bool changed = overall != buildState().overall;
  next.overall = overall;
  buildState() = std::move(next);
  if (changed && overallListener()) overallListener()(overall);
}

bool isNonEmpty(const std::optional<std::string>& s) { return s && !s->empty(); }

}  // namespace

void injectProxyChains(ConfigValue& config, const std::vector<ProxyChainTriple>& chains,
                       const ConfigValue& customNodes) {
  std::vector<ProxyChainBuild> results(chains.size(), ProxyChainBuild::notActive);
  auto active = [](const ProxyChainTriple& t) {
    return isNonEmpty(t.entry) && isNonEmpty(t.exit) && *t.entry != *t.exit;
  };
  const bool hasCustom = customNodes.is_array() && !customNodes.empty();
  if (!hasCustom && std::none_of(chains.begin(), chains.end(), active)) {
    publishChainBuild(results, {});
    return;
  }

  ConfigValue proxies = ConfigValue::array();
  if (const ConfigValue* old = cfg::get(config, "proxies"); cfg::isList(old)) {
    for (const auto& p : *old) {
      if (p.is_object()) proxies.push_back(deepCopyValue(p));
    }
  }
  std::set<std::string> taken;
  for (const auto& p : proxies) {
    if (auto n = cfg::entryName(p)) taken.insert(*n);
  }
  for (const auto& b : builtInTargetNames()) taken.insert(b);
  const ConfigValue* oldGroups = cfg::get(config, "proxy-groups");
  if (cfg::isList(oldGroups)) {
    for (const auto& g : *oldGroups) {
      if (!g.is_object()) continue;
      if (auto n = cfg::entryName(g)) taken.insert(*n);
    }
  }

  std::vector<std::optional<std::string>> labels;
  for (const auto& c : chains) labels.push_back(c.label);
  const std::vector<std::string> names = uniqueChainNodeNames(labels, taken);
  for (const auto& n : names) taken.insert(n);

  std::map<std::string, std::string> renamed;
  if (hasCustom) {
    const std::string badge = customNodeBadge();
    for (const auto& node : customNodes) {
      if (!node.is_object()) continue;
      auto name = cfg::entryName(node);
      if (!name || name->empty() || !isUsableProxyNode(node)) continue;
      std::string finalName = *name;
      if (taken.count(finalName) != 0) {
        finalName = *name + " (" + badge + ")";
        for (long long n = 2; taken.count(finalName) != 0; ++n)
          finalName = *name + " (" + badge + " " + std::to_string(n) + ")";
      }
      ConfigValue copy = deepCopyValue(node);
      copy["name"] = finalName;
      proxies.push_back(std::move(copy));
      taken.insert(finalName);
      if (finalName != *name) renamed.emplace(*name, finalName);
    }
  }

  std::vector<std::string> providerNames;
  if (const ConfigValue* providers = cfg::get(config, "proxy-providers"); cfg::isMap(providers)) {
    for (auto it = providers->begin(); it != providers->end(); ++it)
      providerNames.push_back(it.key());
  }

  ConfigValue groups = ConfigValue::array();
  std::set<std::string> groupNames;
  if (cfg::isList(oldGroups)) {
    for (const auto& g : *oldGroups) {
      if (!g.is_object()) continue;
      auto n = cfg::entryName(g);
      if (n) groupNames.insert(*n);
      if (n && cfg::startsWith(*n, kChainEntryGroupPrefix)) continue;
      groups.push_back(g);
    }
  }
  std::set<std::string> known = taken;
  for (const auto& n : names) known.erase(n);

  const std::size_t exitSearchEnd = proxies.size();
  bool appendedHidden = false;
  std::vector<std::string> builtNames;
  for (std::size_t j = 0; j < chains.size(); ++j) {
    if (!active(chains[j])) continue;
    std::string entry = *chains[j].entry;
    std::string exit = *chains[j].exit;
    if (auto r = renamed.find(entry); r != renamed.end()) entry = r->second;
    if (auto r = renamed.find(exit); r != renamed.end()) exit = r->second;
    const std::string hiddenName =
        j == 0 ? std::string(kChainEntryGroupPrefix)
               : std::string(kChainEntryGroupPrefix) + " " + std::to_string(j + 1);
    std::optional<std::string> dialer;
    bool appendedHere = false;
    if (known.count(entry) != 0 || groupNames.count(entry) != 0) {
      dialer = entry;
    } else if (!providerNames.empty()) {
      ConfigValue g = ConfigValue::object();
      g["name"] = hiddenName;
      g["type"] = "select";
      g["use"] = providerNames;
      g["filter"] = "^" + escapeRegex(entry) + "$";
      g["hidden"] = true;
      g["empty-fallback"] = "REJECT";
      groups.push_back(std::move(g));
      appendedHidden = true;
      appendedHere = true;
      dialer = hiddenName;
    }
    const ConfigValue* exitNode = nullptr;
    for (std::size_t i = 0; i < exitSearchEnd; ++i) {
      const ConfigValue* n = cfg::get(proxies[i], "name");
      if (cfg::isText(n) && n->get<std::string>() == exit) {
        exitNode = &proxies[i];
        break;
      }
    }
    if (!dialer) {
      results[j] = ProxyChainBuild::entryMissing;
    } else if (exitNode != nullptr) {
      ConfigValue copy = deepCopyValue(*exitNode);
      copy["name"] = names[j];
      copy["dialer-proxy"] = *dialer;
      proxies.push_back(std::move(copy));
      results[j] = ProxyChainBuild::built;
      builtNames.push_back(names[j]);
    } else {
      results[j] =
          providerNames.empty() ? ProxyChainBuild::exitMissing : ProxyChainBuild::exitInProvider;
      if (appendedHere) groups.erase(groups.size() - 1);
    }
  }

  if (appendedHidden || cfg::get(config, "proxy-groups") != nullptr)
    config["proxy-groups"] = groups;

  if (!builtNames.empty()) {
    ConfigValue* gl = cfg::get(config, "proxy-groups");
    if (cfg::isList(gl)) {
      bool selectDone = false;
      for (auto& g : *gl) {
        if (!g.is_object()) continue;
        const std::string gname = cfg::entryName(g).value_or("");
        if (cfg::startsWith(gname, kChainEntryGroupPrefix)) continue;
        const ConfigValue* type = cfg::get(g, "type");
        if (!selectDone && cfg::isText(type) && type->get<std::string>() == "select") {
          selectDone = true;
          ConfigValue members = ConfigValue::array();
          for (const auto& n : builtNames) members.push_back(n);
          const std::set<std::string> builtSet(builtNames.begin(), builtNames.end());
          if (const ConfigValue* old = cfg::get(g, "proxies"); cfg::isList(old)) {
            for (const auto& m : *old) {
              if (m.is_string() && builtSet.count(m.get<std::string>()) != 0) continue;
              members.push_back(m);
            }
          }
          g["proxies"] = std::move(members);
        }
        for (const auto& n : builtNames) excludeFromIncludeAllGroup(g, n);
      }
    }
  }
  publishChainBuild(results, names);
  config["proxies"] = std::move(proxies);
}

}  // namespace vusk
