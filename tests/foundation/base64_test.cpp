// Base64 under the three sets of rules its readers use.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "foundation/base64.h"

namespace vusk {
namespace {

std::string show(const std::optional<std::string>& s) { return s ? "\"" + *s + "\"" : "none"; }

TEST(Base64, EachRuleSetOnTheInputsItsReadersMeet) {
  const Base64Rules strict;  // keys in a configuration
  const Base64Rules stored{
      .urlSafeToo = false, .padding = Base64Padding::optional, .canonical = true};
  const Base64Rules link{.urlSafeToo = true, .padding = Base64Padding::partial, .canonical = false};
  const std::optional<std::string> none;
  const struct {
    const char* text;
    std::optional<std::string> strict, stored, link;
  } rows[] = {
      {"", "", "", ""},
      {"aGk=", "hi", "hi", "hi"},
      {"aGk", none, "hi", "hi"},  // padding left out
      {"YQ==", "a", "a", "a"},
      {"YQ=", none, none, "a"},       // padding half left out
      {"YR==", "a", none, "a"},       // stray low bits
      {"Pz8_", none, none, "???"},    // URL-safe alphabet
      {"Pz8/", "???", "???", "???"},  // standard alphabet
      {"aGk==", none, none, none},    // more "=" than the group needs
      {"YQ===", none, none, none},
      {"====", none, none, none},
      {"Y===", none, none, none},
      {"YWJjZ", none, none, none},     // one character over whole groups
      {"YQ==YQ==", none, none, none},  // "=" inside
      {"Y=Q=", none, none, none},
      {" aGk=", none, none, none},  // white space is the caller's to trim
      {"aG k=", none, none, none},
      {"aGk=\n", none, none, none},
      {"YW.J", none, none, none},         // outside the alphabet
      {"YWJ\xc3\xa9", none, none, none},  // non-ASCII
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(show(base64Decode(row.text, strict)), show(row.strict));
    EXPECT_EQ(show(base64Decode(row.text, stored)), show(row.stored));
    EXPECT_EQ(show(base64Decode(row.text, link)), show(row.link));
  }
  EXPECT_EQ(show(base64Decode("aGk=")), show(std::string("hi")));  // the default is strict
}

TEST(Base64, EncodingRoundTripsEveryByteAndEveryTail) {
  std::string bytes;
  for (int b = 0; b < 256; ++b) bytes += static_cast<char>(b);
  for (std::size_t n : {0u, 1u, 2u, 3u, 256u}) {
    const std::string part = bytes.substr(0, n);
    const std::string text = base64Encode(part);
    EXPECT_EQ(text.size() % 4, 0u);
    EXPECT_EQ(base64Decode(text), part);
    EXPECT_EQ(
        base64Decode(text,
                     {.urlSafeToo = false, .padding = Base64Padding::optional, .canonical = true}),
        part);
  }
  EXPECT_EQ(base64Encode("hi"), "aGk=");
  EXPECT_EQ(base64Encode("\xfb\xff"), "+/8=");
}

}  // namespace
}  // namespace vusk
