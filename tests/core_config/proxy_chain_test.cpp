/*
 * Covers the two-hop proxy chain code from three sides. The injection tests hand a config to
 * injectProxyChains, which edits it in place and publishes its outcome through
 * proxyChainBuildState(). That state is shared by the whole process and replaced by the next call,
 * so it is read right after the injection it describes. The name and JSON tests check pure helpers
 * that settle labels, sequence numbers and indexes. The store tests write encrypted files under a
 * temporary directory and wait for the coroutine results through test::awaitTask.
 */
#include "core_config/proxy_chain.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <filesystem>
#include <fstream>

#include "support/await.h"
#include "support/temp_root.h"
#include "test_helpers.h"

namespace vusk {
namespace {

using test::Y;

// Must stay 16 bytes: legacyBlob passes the raw pointer to AES-128, which reads 16 bytes without
// checking a length.
const std::string kKey = "0123456789abcdef";

// The server address is what identifies a node here. A chain node copies its exit's server, so
// giving nodes different addresses shows which one was copied.
ConfigValue ssNode(const std::string& name, const std::string& server = "1.2.3.4") {
  ConfigValue n = Y("{type: ss, port: 8388, cipher: aes-128-gcm, password: pw}");
  n["name"] = name;
  n["server"] = server;
  return n;
}

ProxyChainTriple chain(std::optional<std::string> entry, std::optional<std::string> exit,
                       std::optional<std::string> label = std::nullopt) {
  return {std::move(entry), std::move(exit), std::move(label)};
}

// Holds leftovers on purpose: the bare 3 is not a node, and the last group bears the name of a
// hidden entry group from an earlier build. A successful build clears both, while a run with
// nothing to do must leave them. Main has to stay the first select group, since that is where the
// chain node is expected.
ConfigValue subscription() {
  ConfigValue c = ConfigValue::object();
  c["proxies"] = ConfigValue::array({ssNode("HK"), ssNode("JP", "5.6.7.8"), 3});
  c["proxy-groups"] = Y(R"([{name: Main, type: select, proxies: [HK, JP]},
    {name: All, type: url-test, include-all: true},
    {name: "🔗 链式入口 9", type: select, proxies: [HK]}])");
  return c;
}

// The first chain has no entry and the second uses HK at both ends, so neither is active. The
// config then stays equal to its copy, the bare 3 and the old entry group included.
TEST(ProxyChainInject, NothingToDoLeavesConfigAndStillPublishes) {
  ConfigValue c = subscription();
  const ConfigValue before = c;
  // Compared relative to the current value because other tests in the same process also advance
  // the counter.
  const auto gen = proxyChainBuildState().generation;
  injectProxyChains(
      c, {chain(std::nullopt, std::string("JP")), chain(std::string("HK"), std::string("HK"))},
      ConfigValue::array());
  EXPECT_EQ(c, before);
  EXPECT_EQ(proxyChainBuildState().generation, gen + 1);
  EXPECT_EQ(proxyChainBuildState().results,
            (std::vector<ProxyChainBuild>{ProxyChainBuild::notActive, ProxyChainBuild::notActive}));
  EXPECT_TRUE(proxyChainBuildState().nodeNames.empty());
  EXPECT_EQ(proxyChainBuildState().overall, ProxyChainBuild::notActive);
}

TEST(ProxyChainInject, BuiltChainGoesFirstInFirstSelectGroupAndIsExcludedFromIncludeAll) {
  ConfigValue c = subscription();
  injectProxyChains(c, {chain(std::string("HK"), std::string("JP"), std::string("Work"))},
                    ConfigValue::array());
  ASSERT_EQ(c["proxies"].size(), 3u);  // the non-map entry is dropped, the chain node added
  const ConfigValue& node = c["proxies"][2];
  EXPECT_EQ(node["name"], "🔗 Work");
  EXPECT_EQ(node["server"], "5.6.7.8");
  EXPECT_EQ(node["dialer-proxy"], "HK");
  EXPECT_EQ(c["proxy-groups"][0]["proxies"], Y(R"(["🔗 Work", HK, JP])"));
  // The anchors limit the exclusion to this exact name; without them a node called "🔗 Work 2"
  // would be filtered out of the include-all group too.
  EXPECT_EQ(c["proxy-groups"][1]["exclude-filter"], "^🔗 Work$");
  // Old hidden entry groups are gone.
  EXPECT_EQ(c["proxy-groups"].size(), 2u);
  EXPECT_EQ(proxyChainBuildState().results, (std::vector<ProxyChainBuild>{ProxyChainBuild::built}));
  EXPECT_EQ(proxyChainBuildState().overall, ProxyChainBuild::built);
}

TEST(ProxyChainInject, CustomNodeClashGetsBadgeAndChainsFollowIt) {
  // These text callbacks are global, so the test puts the defaults back at its end. The checks in
  // between are EXPECTs, which do not leave the test when they fail.
  setProxyChainTexts({[] { return std::optional<std::string>("Proxy Chain"); },
                      [] { return std::optional<std::string>("Custom"); }});
  ConfigValue c = subscription();
  // Two of the four entries survive. Both HK nodes clash with the subscription's HK and become "HK
  // (Custom)" and "HK (Custom 2)"; the entry without server and port and the one with an empty
  // name are left out.
  ConfigValue custom = ConfigValue::array(
      {ssNode("HK", "9.9.9.9"), ssNode("HK", "8.8.8.8"), Y("{name: bad, type: ss}"), ssNode("")});
  injectProxyChains(c, {chain(std::string("JP"), std::string("HK"))}, custom);
  std::vector<std::string> names;
  for (const auto& p : c["proxies"]) names.push_back(p["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"HK", "JP", "HK (Custom)", "HK (Custom 2)",
                                             "🔗 Proxy Chain"}));
  // The exit named the user's custom node (renamed on the clash): the chain copies that one.
  EXPECT_EQ(c["proxies"][4]["dialer-proxy"], "JP");
  EXPECT_EQ(c["proxies"][4]["server"], "9.9.9.9");
  setProxyChainTexts({});
}

TEST(ProxyChainInject, EntryOnlyInProviderGetsHiddenGroup) {
  ConfigValue c = subscription();
  c["proxy-providers"] = Y("{P1: {type: http, url: 'https://x'}, P2: {type: file}}");
  // Far.Node is not among the proxies, but providers exist that may supply it. The build therefore
  // makes a hidden group over both providers and lets its filter pick the node.
  injectProxyChains(c, {chain(std::string("Far.Node"), std::string("JP"))}, ConfigValue::array());
  // Index 2 is where the fixture's old entry group stood; that one is removed and the new one
  // appended.
  const ConfigValue& hidden = c["proxy-groups"][2];
  // Inside the raw string the doubled backslash is a YAML escape for a single one, so the filter
  // is ^Far\.Node$. Escaping the dot keeps a name such as FarXNode from matching.
  EXPECT_EQ(hidden, Y(R"({name: "🔗 链式入口", type: select, use: [P1, P2], filter: "^Far\\.Node$",
    hidden: true, empty-fallback: REJECT})"));
  // The chain node dials through the group, not through the node name the user chose.
  EXPECT_EQ(c["proxies"].back()["dialer-proxy"], "🔗 链式入口");
}

TEST(ProxyChainInject, MissingEndsAreReported) {
  ConfigValue c = subscription();
  // Without providers an unknown entry is simply missing. Main exists, but as a group: an exit has
  // to be a node whose fields can be copied, so it counts as missing as well.
  injectProxyChains(c,
                    {chain(std::string("Nope"), std::string("JP")),
                     chain(std::string("HK"), std::string("Main"))},
                    ConfigValue::array());
  EXPECT_EQ(
      proxyChainBuildState().results,
      (std::vector<ProxyChainBuild>{ProxyChainBuild::entryMissing, ProxyChainBuild::exitMissing}));
  EXPECT_EQ(proxyChainBuildState().overall, ProxyChainBuild::entryMissing);

  ConfigValue d = subscription();
  d["proxy-providers"] = Y("{P1: {type: file}}");
  // Once a provider exists, an exit not found among the proxies is reported as exitInProvider. The
  // entry "Far" would have needed a hidden group, yet none may be left behind when the chain is
  // not built.
  injectProxyChains(d, {chain(std::string("Far"), std::string("Elsewhere"))}, ConfigValue::array());
  EXPECT_EQ(proxyChainBuildState().results,
            (std::vector<ProxyChainBuild>{ProxyChainBuild::exitInProvider}));
  for (const auto& g : d["proxy-groups"]) EXPECT_NE(g["name"], "🔗 链式入口");
}

TEST(ProxyChainNames, LabelsAndNodeNames) {
  auto chains =
      normalizeProxyChains({{std::nullopt, std::nullopt, std::string(" Work "), std::nullopt},
                            {std::nullopt, std::nullopt, std::string("Work"), 3},
                            {std::nullopt, std::nullopt, std::string("   "), 5},
                            {std::nullopt, std::nullopt, std::string("Work"), std::nullopt}});
  EXPECT_EQ(chains[0].label, "Work");
  EXPECT_EQ(chains[1].label, "Work 2");
  EXPECT_EQ(chains[2].label, std::nullopt);
  EXPECT_EQ(chains[3].label, "Work 3");
  EXPECT_EQ(chains[0].seq, 1);
  EXPECT_EQ(chains[3].seq, 2);

  // The newline and the backtick each turn into a space.
  EXPECT_EQ(chainNodeName(std::string("a\nb`c")), "🔗 a b c");
  // The label is cut to 30 characters, not counting the emoji prefix.
  EXPECT_EQ(chainNodeName(std::string(40, 'x')), "🔗 " + std::string(30, 'x'));
  EXPECT_EQ(chainNodeName(std::nullopt), "🔗 链式代理");
  // A label starting like the hidden entry group's name falls back to the default, so a chain node
  // cannot be mistaken for such a group.
  EXPECT_EQ(chainNodeName(std::string("链式入口 x")), "🔗 链式代理");
  // The second argument lists names already in use. With "🔗 A" taken, the two equal labels move on
  // to 2 and 3.
  EXPECT_EQ(uniqueChainNodeNames({std::string("A"), std::string("A")}, {"🔗 A"}),
            (std::vector<std::string>{"🔗 A 2", "🔗 A 3"}));

  ProxyChainConfig cfg = makeProxyChainConfig(
      {.chains = std::vector<ProxyChainSpec>{{std::nullopt, std::nullopt, std::nullopt, 1},
                                             {std::nullopt, std::nullopt, std::nullopt, 3}}});
  const auto triples = chainTriples(cfg);
  // An unlabelled chain numbered 1 keeps a null label and so gets the plain default name; number 3
  // carries its number to stay distinguishable.
  EXPECT_EQ(triples[0].label, std::nullopt);
  EXPECT_EQ(triples[1].label, "链式代理 3");
}

TEST(ProxyChainJson, ReadingNormalises) {
  auto c = proxyChainConfigFromJson(Y(R"({nodes: [{name: n}, 5], current: 7,
    chains: [{entry: A, exit: B, seq: 3}, {entry: 1, label: L, seq: 5}, 9, {}, {}]})"));
  // Elements of the wrong type are dropped from both lists: the 5 from nodes and the 9 from
  // chains, which leaves four chains.
  EXPECT_EQ(c.nodes.size(), 1u);
  ASSERT_EQ(c.chains.size(), 4u);
  // An index past the end is clamped to the last chain, so 7 becomes 3; below, -2 becomes 0.
  EXPECT_EQ(c.current, 3);
  // The entry was the number 1, not a string, so it reads as absent.
  EXPECT_EQ(c.chains[1].entry, std::nullopt);
  // The two empty chains fill the gaps left by 3 and 5, taking 1 and 2.
  EXPECT_EQ(c.chains[2].seq, 1);
  EXPECT_EQ(c.chains[3].seq, 2);
  EXPECT_EQ(proxyChainConfigFromJson(Y("{chains: [{}, {}], current: -2}")).current, 0);
  // Legacy document: one chain from the top-level keys.
  auto legacy = proxyChainConfigFromJson(Y("{entry: A, exit: B, label: Old}"));
  ASSERT_EQ(legacy.chains.size(), 1u);
  EXPECT_EQ(legacy.chains[0], (ProxyChainSpec{"A", "B", "Old", 1}));
  // A list of the wrong type is an error, unlike a bad element inside a list.
  EXPECT_THROW(proxyChainConfigFromJson(Y("{nodes: 3}")), std::invalid_argument);
  // The missing entry is written as an explicit null, while the empty label and the unset number
  // are omitted.
  EXPECT_EQ(proxyChainSpecToJson({std::nullopt, std::string("B"), std::string(""), std::nullopt}),
            Y("{entry: null, exit: B}"));
}

// Builds a version 1 file: "VUSK", the byte 1, a 16-byte IV, then AES-128-CBC ciphertext with
// OpenSSL's default padding. The 24-character JSON used below pads to 32 bytes, so that file is 5
// + 16 + 32 = 53 bytes long.
std::string legacyBlob(const std::string& plain, const std::string& key) {
  unsigned char iv[16];
  RAND_bytes(iv, 16);
  std::string out = "VUSK";
  out += static_cast<char>(1);
  out.append(reinterpret_cast<char*>(iv), 16);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  // Padding adds at most one 16-byte block, so 32 spare bytes are enough; the resize below trims
  // the rest.
  std::string cipher(plain.size() + 32, '\0');
  int len = 0;
  int total = 0;
  EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr,
                     reinterpret_cast<const unsigned char*>(key.data()), iv);
  EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(cipher.data()), &len,
                    reinterpret_cast<const unsigned char*>(plain.data()),
                    static_cast<int>(plain.size()));
  // Saved before the final call, which overwrites len and must write its block behind the bytes
  // already produced.
  total = len;
  EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(cipher.data()) + total, &len);
  total += len;
  EVP_CIPHER_CTX_free(ctx);
  cipher.resize(static_cast<std::size_t>(total));
  return out + cipher;
}

class ProxyChainStoreTest : public test::TempDirFixture {
 protected:
  std::filesystem::path file() const { return tempPath("data/proxy_chain.json"); }
  // Each call makes a new store over the same file and key. The key coroutine captures nothing and
  // reads a namespace constant, so it does not depend on the lifetime of the lambda object.
  ProxyChainStore store() {
    return ProxyChainStore(file(), []() -> QCoro::Task<std::string> { co_return kKey; });
  }
  // Gives an empty string when the file does not exist.
  std::string bytes() const {
    std::ifstream in(file(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void writeBytes(const std::string& b) {
    // An ofstream does not create directories. The temporary stream closes at the end of its
    // statement, so the bytes are on file before a test loads them.
    std::filesystem::create_directories(file().parent_path());
    std::ofstream(file(), std::ios::binary) << b;
  }
};

TEST_F(ProxyChainStoreTest, RoundTripWithFreshNonceEachWrite) {
  auto s = store();
  ProxyChainConfig config =
      makeProxyChainConfig({.nodes = ConfigValue::array({ssNode("Mine")}),
                            .chains = std::vector<ProxyChainSpec>{
                                {std::string("HK"), std::string("Mine"), std::string("W"), 2}}});
  test::awaitTask(s.save(config));
  const std::string first = bytes();
  // The explicit length matches the five header bytes: four letters and the format version 2.
  EXPECT_EQ(first.substr(0, 5), std::string("VUSK\x02", 5));
  EXPECT_EQ(first.find("Mine"), std::string::npos) << "the store is never plain text";
  const ProxyChainConfig loaded = test::awaitTask(s.loadProxyChainForBuild());
  EXPECT_EQ(loaded, config);
  test::awaitTask(s.save(config));
  const std::string second = bytes();
  // The 12 bytes after the header are the nonce. Saving the same config twice must change them,
  // because reusing a nonce under one key breaks the encryption.
  EXPECT_NE(first.substr(5, 12), second.substr(5, 12));
  EXPECT_FALSE(test::awaitTask(s.readProxyChainText()).legacy);
}

TEST_F(ProxyChainStoreTest, LegacyFileOpens) {
  writeBytes(legacyBlob(R"({"entry":"A","exit":"B"})", kKey));
  auto s = store();
  const ProxyChainText text = test::awaitTask(s.readProxyChainText());
  EXPECT_TRUE(text.legacy);
  // The old document has top-level entry and exit keys, which loading turns into the first chain.
  const ProxyChainConfig loaded = test::awaitTask(s.loadProxyChainForBuild());
  EXPECT_EQ(loaded.chains[0].entry, "A");
  EXPECT_EQ(loaded.chains[0].exit, "B");
}

TEST_F(ProxyChainStoreTest, PlainJsonWrongKeyAndMissingGiveDefault) {
  auto s = store();
  // No file has been written yet, so this is the missing-file case.
  EXPECT_EQ(test::awaitTask(s.loadProxyChainForBuild()), defaultProxyChainConfig());
  writeBytes(R"({"chains":[{"entry":"A","exit":"B"}]})");
  // Loading for a build falls back to the default when the file cannot be opened, so a bad file
  // does not stop the build. readProxyChainText reports the same file as a format error.
  EXPECT_EQ(test::awaitTask(s.loadProxyChainForBuild()), defaultProxyChainConfig());
  EXPECT_THROW(test::awaitTask(s.readProxyChainText()), ProxyChainFormatError);
  writeBytes(sealProfileBlob("{\"chains\":[]}", "fedcba9876543210"));
  EXPECT_EQ(test::awaitTask(s.loadProxyChainForBuild()), defaultProxyChainConfig());
  writeBytes(sealProfileBlob("   ", kKey));
  EXPECT_EQ(test::awaitTask(s.loadProxyChainForBuild()), defaultProxyChainConfig());
  // The blob opens with the right key, but its content is not valid UTF-8, which counts as a
  // format error too.
  writeBytes(sealProfileBlob("\xff\xfe", kKey));
  EXPECT_THROW(test::awaitTask(s.readProxyChainText()), ProxyChainFormatError);
}

TEST(ProfileBlob, TamperedOrShortBlobsDoNotOpen) {
  std::string blob = sealProfileBlob("hello", kKey);
  EXPECT_EQ(openProfileBlob(blob, kKey), "hello");
  // One flipped bit at the end is enough: opening must fail rather than return altered text.
  blob[blob.size() - 1] ^= 1;
  EXPECT_EQ(openProfileBlob(blob, kKey), std::nullopt);
  EXPECT_EQ(openProfileBlob("VUSK\x02", kKey), std::nullopt);
  // After the header, 33 bytes leave 17 behind the 16-byte IV, which is not a whole number of AES
  // blocks.
  EXPECT_EQ(openLegacyProfileBlob(std::string("VUSK\x01", 5) + std::string(33, 'a'), kKey),
            std::nullopt);
  EXPECT_THROW(sealProfileBlob("x", "short"), std::invalid_argument);
}

}  // namespace
}  // namespace vusk
