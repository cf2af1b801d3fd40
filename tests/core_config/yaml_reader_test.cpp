#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "core_config/yaml_reader.h"
#include "support/await.h"
#include "test_helpers.h"

namespace vusk {
namespace {

using test::LogLines;

std::string readFixture(const std::string& name) {
  std::ifstream in(std::string(VUSK_CORE_CONFIG_FIXTURES) + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// --- scalar typing: the YAML 1.2 core schema, ints kept apart from reals ---

struct ScalarCase {
  std::string yaml;      // the value as written after "v: "
  std::string expected;  // the JSON of the read value
};

class ScalarTyping : public ::testing::TestWithParam<ScalarCase> {};

TEST_P(ScalarTyping, ReadsAsTheCoreSchema) {
  const auto& c = GetParam();
  const ConfigValue doc = parseYamlText("v: " + c.yaml);
  EXPECT_EQ(doc.at("v").dump(), c.expected) << "v: " << c.yaml;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScalarTyping,
    ::testing::Values(
        ScalarCase{"true", "true"}, ScalarCase{"True", "true"}, ScalarCase{"FALSE", "false"},
        // YAML 1.1 truth words stay texts.
        ScalarCase{"yes", "\"yes\""}, ScalarCase{"no", "\"no\""}, ScalarCase{"on", "\"on\""},
        ScalarCase{"off", "\"off\""}, ScalarCase{"y", "\"y\""}, ScalarCase{"null", "null"},
        ScalarCase{"~", "null"}, ScalarCase{"", "null"}, ScalarCase{"NULL", "null"},
        // Integers: decimal (a leading zero stays decimal), 0x, 0o.
        ScalarCase{"443", "443"}, ScalarCase{"0443", "443"}, ScalarCase{"-5", "-5"},
        ScalarCase{"+5", "5"}, ScalarCase{"0x1bb", "443"}, ScalarCase{"0o17", "15"},
        ScalarCase{"18446744073709551615", "18446744073709551615"},
        // Too large for any integer: kept as written rather than rounded.
        ScalarCase{"99999999999999999999", "\"99999999999999999999\""},
        // Forms of other schemas stay texts.
        ScalarCase{"1_000", "\"1_000\""}, ScalarCase{"0b101", "\"0b101\""},
        ScalarCase{"017_1", "\"017_1\""}, ScalarCase{"0x", "\"0x\""},
        ScalarCase{"1.2.3", "\"1.2.3\""}, ScalarCase{"12:30", "\"12:30\""},
        // Reals stay reals, 443.0 apart from 443.
        ScalarCase{"443.0", "443.0"}, ScalarCase{"1e3", "1000.0"}, ScalarCase{".5", "0.5"},
        ScalarCase{"-2.5E-1", "-0.25"}, ScalarCase{"1.", "1.0"},
        // Quoted and tagged scalars.
        ScalarCase{"'443'", "\"443\""}, ScalarCase{"\"true\"", "\"true\""},
        ScalarCase{"'null'", "\"null\""}, ScalarCase{"!!str 443", "\"443\""},
        ScalarCase{"!!int '443'", "443"}, ScalarCase{"!!float '2'", "2.0"},
        ScalarCase{"!!bool 'true'", "true"}, ScalarCase{"|\n  block\n", "\"block\\n\""}));

TEST(ScalarTyping, InfinityAndNanAreReals) {
  const ConfigValue doc = parseYamlText("a: .inf\nb: -.Inf\nc: .nan");
  ASSERT_TRUE(doc.at("a").is_number_float());
  EXPECT_TRUE(std::isinf(doc.at("a").get<double>()));
  EXPECT_LT(doc.at("b").get<double>(), 0);
  EXPECT_TRUE(std::isnan(doc.at("c").get<double>()));
}

// Reals outside the double range read as the nearest double: too large an infinity, too small a
// zero of the same sign (never an infinity).
TEST(ScalarTyping, RealsBeyondTheDoubleRangeReadAsTheNearestDouble) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string yaml;
    double expected;
  };
  const Case cases[] = {
      {"1e400", inf},
      {"-1e400", -inf},
      {"1" + std::string(400, '0') + ".0e-10", inf},  // large despite a negative exponent
      {"1e-400", 0.0},
      {"-1e-400", -0.0},
      {"5e-199999999999999", 0.0},  // found by fuzzing: read as an infinity
      {"0." + std::string(400, '0') + "1", 0.0},
      {"0." + std::string(400, '0') + "1e+10", 0.0},
      {"4e-320", 4e-320},  // subnormal, in range
  };
  for (const auto& c : cases) {
    const ConfigValue doc = parseYamlText("v: " + c.yaml);
    ASSERT_TRUE(doc.at("v").is_number_float()) << c.yaml;
    const double got = doc.at("v").get<double>();
    EXPECT_EQ(got, c.expected) << c.yaml;
    EXPECT_EQ(std::signbit(got), std::signbit(c.expected)) << c.yaml;
  }
}

// --- "<<" merge keys ---

struct MergeCase {
  std::string name;
  std::string yaml;
  std::string expected;  // JSON of key "x"
};

class MergeKeys : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeKeys, OwnKeysWinThenEarlierSources) {
  const auto& c = GetParam();
  const ConfigValue doc = parseYamlText(c.yaml);
  EXPECT_EQ(doc.at("x").dump(), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, MergeKeys,
    ::testing::Values(
        MergeCase{"own key before merge", "b: &b {port: 7, host: a}\nx:\n  port: 1\n  <<: *b",
                  R"({"port":1,"host":"a"})"},
        MergeCase{"own key after merge", "b: &b {port: 7, host: a}\nx:\n  <<: *b\n  port: 1",
                  R"({"port":1,"host":"a"})"},
        MergeCase{"first of two sources wins",
                  "a: &a {k: 1, a: 1}\nb: &b {k: 2, b: 2}\nx:\n  <<: [*a, *b]\n  own: 0",
                  R"({"own":0,"k":1,"a":1,"b":2})"},
        MergeCase{"later merge key replaces earlier", "x: {<<: {a: 1}, <<: {b: 2}, c: 3}",
                  R"({"c":3,"b":2})"},
        MergeCase{"scalar merge source ignored", "x: {<<: 5, a: 1}", R"({"a":1})"},
        MergeCase{"list items that are not maps ignored", "x: {<<: [1, {a: 1}], b: 2}",
                  R"({"b":2,"a":1})"},
        MergeCase{"nested maps are not deep-merged",
                  "b: &b {opts: {x: 1, y: 2}}\nx:\n  <<: *b\n  opts: {x: 9}",
                  R"({"opts":{"x":9}})"},
        MergeCase{"merged values are read with their types", "b: &b {p: 0x10, q: '1'}\nx: {<<: *b}",
                  R"({"p":16,"q":"1"})"}));

TEST(MergeKeys, FixtureOfNodes) {
  const ConfigValue doc = parseYamlText(readFixture("merge_keys.yaml"));
  const auto& proxies = doc.at("proxies");
  ASSERT_EQ(proxies.size(), 3u);
  EXPECT_EQ(proxies[0].at("port"), 1);
  EXPECT_EQ(proxies[0].at("password"), "shared");
  EXPECT_EQ(proxies[1].at("port"), 8388);  // defaults come first
  EXPECT_EQ(proxies[1].at("udp"), true);
  EXPECT_EQ(proxies[2].at("password"), "own");
  EXPECT_FALSE(proxies[0].contains("<<"));
}

// --- keys, order, documents ---

TEST(YamlReader, KeysBecomeTextsAndKeepDocumentOrder) {
  const ConfigValue doc = parseYamlText("z: 1\n80: http\n0x50: hex\ntrue: t\n~: n\na: 2\nz: 3");
  std::vector<std::string> keys;
  for (auto it = doc.begin(); it != doc.end(); ++it) keys.push_back(it.key());
  // A repeated key keeps its first place and takes the later value; 0x50 reads as 80.
  EXPECT_EQ(keys, (std::vector<std::string>{"z", "80", "true", "null", "a"}));
  EXPECT_EQ(doc.at("z"), 3);
  EXPECT_EQ(doc.at("80"), "hex");
}

// The room is made by moving the values: a large node list stays where it is (the same
// storage), the keys keep their order, and later keys no longer make the map grow.
TEST(ConfigMap, RoomForMoreKeysMovesTheValues) {
  ConfigValue m =
      parseYamlText("{mode: rule, proxies: [{name: a}, {name: b}], dns: {enable: true}}");
  const ConfigValue before = m;
  const ConfigValue* firstNode = &m["proxies"][0];
  cfg::makeRoom(m, 64);
  EXPECT_EQ(m, before);
  EXPECT_EQ(&m["proxies"][0], firstNode);
  EXPECT_GE(m.get_ref<ConfigValue::object_t&>().capacity(), 64u);
  for (int i = 0; i < 60; ++i) m["key" + std::to_string(i)] = i;
  EXPECT_EQ(&m["proxies"][0], firstNode);
  EXPECT_EQ(m.size(), 63u);
  ConfigValue list = ConfigValue::array({1, 2});
  cfg::makeRoom(list, 10);  // not a map: left as it is
  EXPECT_EQ(list, ConfigValue::array({1, 2}));
}

TEST(YamlReader, LargeMappingsAndAliasesReadAsSmallOnes) {
  // Past a handful of keys a mapping looks its keys up through an index: the same rule holds.
  std::string text = "m:\n";
  for (int i = 0; i < 40; ++i) text += "  k" + std::to_string(i) + ": " + std::to_string(i) + "\n";
  text += "  k3: again\n  k0: last\n";
  // An alias is a copy of the anchored value: a merge into one use leaves the others as they were.
  text += "a: &a {x: 1}\nb: *a\nc: {<<: *a, y: 2}\n";
  const ConfigValue doc = parseYamlText(text);
  const ConfigValue& m = doc.at("m");
  ASSERT_EQ(m.size(), 40u);
  EXPECT_EQ(m.begin().key(), "k0");
  EXPECT_EQ(m.at("k0"), "last");
  EXPECT_EQ(m.at("k3"), "again");
  EXPECT_EQ(m.at("k39"), 39);
  EXPECT_EQ(doc.at("b").dump(), R"({"x":1})");
  EXPECT_EQ(doc.at("c").dump(), R"({"y":2,"x":1})");
  EXPECT_EQ(doc.at("a").dump(), R"({"x":1})");
}

TEST(YamlReader, ProfileParseNamesNonMapDocuments) {
  EXPECT_EQ(parseProfileYaml("- a\n- b").typeName, "YamlList");
  EXPECT_FALSE(parseProfileYaml("- a").map.has_value());
  EXPECT_EQ(parseProfileYaml("just text").typeName, "YamlScalar");
  EXPECT_EQ(parseProfileYaml("").typeName, "Null");
  const auto ok = parseProfileYaml("mixed-port: 7890");
  EXPECT_EQ(ok.typeName, "YamlMap");
  ASSERT_TRUE(ok.map.has_value());
  EXPECT_EQ(ok.map->at("mixed-port"), 7890);
}

TEST(YamlReader, SyntaxErrorsAreParseErrorsWithAPosition) {
  try {
    parseYamlText("a: [1, 2\nb: c");
    FAIL() << "no error";
  } catch (const YamlParseError& e) {
    EXPECT_NE(std::string(e.what()).find("line"), std::string::npos) << e.what();
  }
}

TEST(YamlReader, HostileDocumentsAreRefusedNotExpanded) {
  // A self-referencing alias and a ten-fold alias expansion over nine levels.
  EXPECT_THROW(parseYamlText("a: &a [*a]"), YamlParseError);
  auto bomb = [](int levels) {
    std::string text = "l0: &l0 [x, x, x, x, x, x, x, x, x, x]\n";
    for (int i = 1; i < levels; ++i) {
      text += "l" + std::to_string(i) + ": &l" + std::to_string(i) + " [";
      for (int k = 0; k < 10; ++k) text += (k ? ", *l" : "*l") + std::to_string(i - 1);
      text += "]\n";
    }
    return text;
  };
  const YamlReadLimits small{.maxDepth = 256, .maxValues = 100'000};
  EXPECT_THROW(parseYamlText(bomb(9), small), YamlParseError);
  // The same shape within the budget reads (three levels: about a thousand values).
  EXPECT_EQ(parseYamlText(bomb(3), small).at("l2").size(), 10u);
  EXPECT_THROW(parseYamlText(std::string(400, '[') + std::string(400, ']')), YamlParseError);
  // Within the limits the same shapes read.
  EXPECT_NO_THROW(parseYamlText(std::string(100, '[') + std::string(100, ']')));
}

// --- the JSON writer and invalid UTF-8 ---

TEST(ConfigJsonWriter, InvalidUtf8IsReplacedAndLoggedOnce) {
  const ConfigValue doc = parseYamlText(readFixture("invalid_utf8.yaml"));
  LogLines log;
  std::string out;
  ASSERT_NO_THROW(out = configToJsonText(doc, log.sink()));
  EXPECT_EQ(log.lines.size(), 1u);
  const ConfigValue back = ConfigValue::parse(out);
  const std::string name = back.at("proxies")[0].at("name");
  EXPECT_NE(name.find("\xEF\xBF\xBD"), std::string::npos);
  EXPECT_EQ(name.substr(0, 6), "\xe9\xa6\x99\xe6\xb8\xaf");  // valid text around it is kept
  EXPECT_EQ(back.at("proxies")[0].at("port"), 443);
  EXPECT_EQ(back.at("rules")[0], "MATCH,Proxy");
}

TEST(ConfigJsonWriter, ValidTextIsWrittenAsItIsWithoutLog) {
  const ConfigValue doc = parseYamlText("name: \"香港 01\"\nport: 443\nratio: 1.0");
  LogLines log;
  EXPECT_EQ(configToJsonText(doc, log.sink()), R"({"name":"香港 01","port":443,"ratio":1.0})");
  EXPECT_TRUE(log.lines.empty());
}

// --- node presence and the background workers ---

TEST(NodePresence, RealEntriesAndProviders) {
  EXPECT_TRUE(isHiddenApiName("__vusk_api_1__"));
  EXPECT_FALSE(isHiddenApiName("__vusk_api_1"));
  EXPECT_FALSE(isHiddenApiName("vusk_api__"));
  EXPECT_TRUE(isRealNodeEntry(test::Y("{name: HK}")));
  EXPECT_TRUE(isRealNodeEntry(test::Y("{type: ss}")));  // no name still counts
  EXPECT_FALSE(isRealNodeEntry(test::Y("{name: __vusk_api_0__}")));
  EXPECT_FALSE(isRealNodeEntry(ConfigValue("HK")));

  EXPECT_TRUE(yamlHasNodes("proxies:\n  - {name: a, type: ss}"));
  EXPECT_FALSE(yamlHasNodes("proxies:\n  - {name: __vusk_api_0__, type: socks5}"));
  EXPECT_TRUE(yamlHasNodes("proxy-providers: {p: {type: http}}"));
  EXPECT_FALSE(yamlHasNodes("proxy-providers: {}\nproxies: []"));
  EXPECT_FALSE(yamlHasNodes("proxies: [a"));  // parse error
  EXPECT_FALSE(yamlHasNodes("- a"));
}

TEST(BackgroundParse, LargeTextParsesOffTheCallingThread) {
  std::string text = "proxies:\n";
  for (int i = 0; i < 3000; ++i)
    text += "  - {name: n" + std::to_string(i) + ", type: ss, server: s, port: 1}\n";
  const auto parsed = test::awaitTask(parseProfileYamlTask(text));
  ASSERT_TRUE(parsed.map.has_value());
  EXPECT_EQ(parsed.map->at("proxies").size(), 3000u);
}

TEST(BackgroundParse, ParseErrorReachesTheAwaitingCaller) {
  EXPECT_THROW(test::awaitTask(parseProfileYamlTask("a: [1,")), YamlParseError);
}

}  // namespace
}  // namespace vusk
