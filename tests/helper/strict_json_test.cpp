#include "service/transport/strict_json.h"

#include <gtest/gtest.h>

namespace vusk::helper {
namespace {

using json = nlohmann::ordered_json;

std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(StrictJson, Refusals) {
  struct Case {
    std::string text;
    bool ok;
  };
  const Case cases[] = {
      {R"({"b":1,"a":2})", true},
      {" [1] \n\t", true},
      {"\xEF\xBB\xBF{}", false},
      {"{} x", false},
      {"{}{}", false},
      {"", false},
      {"{\"a\":\"\xff\"}", false},  // not UTF-8
      {"// c\n{}", false},
      {nested(128), true},
      {nested(129), false},
      {"{\"a\":" + nested(127) + "}", true},
      {"{\"a\":" + nested(128) + "}", false},
      {R"({"a":1,"a":2})", true},  // duplicates pass unless asked
  };
  for (const auto& c : cases) {
    const auto r = parseStrictJson(c.text);
    EXPECT_EQ(std::holds_alternative<json>(r), c.ok) << c.text.substr(0, 40);
  }
}

TEST(StrictJson, KeepsKeyOrderAndRefusesDuplicatesWhenAsked) {
  const auto r = parseStrictJson(R"({"z":1,"a":{"y":2,"b":3}})");
  ASSERT_TRUE(std::holds_alternative<json>(r));
  EXPECT_EQ(std::get<json>(r).dump(), R"({"z":1,"a":{"y":2,"b":3}})");
  StrictJsonOptions strict;
  strict.refuseDuplicateKeys = true;
  EXPECT_EQ(std::get<std::string>(parseStrictJson(R"({"path":"a","path":"b"})", strict)),
            "duplicate key path");
  EXPECT_EQ(std::get<std::string>(parseStrictJson(R"({"a":{"k":1,"k":2}})", strict)),
            "duplicate key k");
  // The same key in sibling objects is no duplicate.
  EXPECT_TRUE(std::holds_alternative<json>(
      parseStrictJson(R"({"a":{"k":1},"b":[{"k":2},{"k":3}],"k":4})", strict)));
}

TEST(SwapRemoveKey, LastKeyTakesTheRemovedPlace) {
  auto j = json::parse(R"({"a":1,"b":2,"c":3,"d":4})");
  EXPECT_TRUE(swapRemoveKey(j, "b"));
  EXPECT_EQ(j.dump(), R"({"a":1,"d":4,"c":3})");
  EXPECT_TRUE(swapRemoveKey(j, "c"));
  EXPECT_EQ(j.dump(), R"({"a":1,"d":4})");
  EXPECT_FALSE(swapRemoveKey(j, "zz"));
  EXPECT_TRUE(swapRemoveKey(j, "a"));
  EXPECT_TRUE(swapRemoveKey(j, "d"));
  EXPECT_EQ(j.dump(), "{}");
  // Lookups still work after the rebuild.
  j["x"] = 1;
  EXPECT_EQ(j.at("x"), 1);
}

}  // namespace
}  // namespace vusk::helper
