#include "core_config/node_fingerprint.h"

#include <openssl/evp.h>

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core_config/yaml_reader.h"

namespace vusk {

std::string nodeContentKey(const ConfigValue& node) {
  std::vector<std::pair<std::string, std::string>> parts;
  if (node.is_object()) {
    for (auto it = node.begin(); it != node.end(); ++it) {
      if (it.key() == "name") continue;
      parts.emplace_back(it.key(), cfg::textForm(it.value()));
    }
  }
  std::sort(parts.begin(), parts.end());
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i != 0) out += '\x01';
    out += parts[i].first;
    out += '=';
    out += parts[i].second;
  }
  return out;
}

std::set<std::string> duplicateNodeNamesByContent(const ConfigValue& proxies) {
  std::set<std::string> out;
  if (!proxies.is_array()) return out;
  // Each content's last name, and each counted node's name beside the slot of its content
  // (slots of an unordered map stay where they are as it grows); the names are the list's own.
  std::unordered_map<std::string, std::string_view> lastByKey;
  std::vector<std::pair<std::string_view, const std::string_view*>> counted;
  counted.reserve(proxies.size());
  for (const auto& node : proxies) {
    if (!node.is_object()) continue;
    const ConfigValue* name = cfg::get(node, "name");
    if (!cfg::isText(name)) continue;
    const std::string_view n = name->get_ref<const std::string&>();
    if (isHiddenApiName(n)) continue;
    auto slot = lastByKey.try_emplace(nodeContentKey(node), n).first;
    slot->second = n;
    counted.emplace_back(n, &slot->second);
  }
  for (const auto& [n, last] : counted) {
    if (*last != n) out.emplace(n);
  }
  return out;
}

std::string sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(len * 2);
  for (unsigned int i = 0; i < len; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 0xF];
  }
  return out;
}

namespace {
// Unicode code points of UTF-8 text (a stray continuation byte counts as one character).
std::size_t characterCount(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++n;
  }
  return n;
}
}  // namespace

std::string nodeFingerprint(std::string_view text, const SubscriptionNormaliser& normalise) {
  std::string normalised = normalise ? normalise(text) : std::string();
  std::string_view measured = normalised.empty() ? text : std::string_view(normalised);
  return std::to_string(characterCount(measured)) + ":" + sha256Hex(measured);
}

}  // namespace vusk
