// Six-digit hex colour texts: the one accepted form, and the near misses a number parser takes.

#include "foundation/colour_text.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "qstring_printer.h"

namespace vusk {
namespace {

// Checks both directions of the colour text conversion: a table of texts goes through
// parseHexColor, then two colour values go through colorToHex6. Parsing yields opaque ARGB, so
// 2563EB becomes 0xFF2563EB.
TEST(ColourText, SixHexDigitsAndNothingElse) {
  // Outer whitespace and one leading # are accepted, as in " #2563eb " and "ABCDEF\n". Entries
  // such as +12345 and 0x1234 are six characters long, so a length check alone would let them
  // through.
  const std::vector<std::pair<QString, std::optional<std::int64_t>>> cases = {
      {"2563EB", 0xFF2563EB},     {"#00ff00", 0xFF00FF00},   {"12345", std::nullopt},
      {"GGGGGG", std::nullopt},   {" #2563eb ", 0xFF2563EB}, {"##2563EB", std::nullopt},
      {"2563EB00", std::nullopt}, {"+12345", std::nullopt},  {"0x1234", std::nullopt},
      {"12 345", std::nullopt},   {"", std::nullopt},        {"#abcdef", 0xFFABCDEF},
      {"0xABCD", std::nullopt},   {"+ABCDE", std::nullopt},  {"# ABCDE", std::nullopt},
      {"ABCDE", std::nullopt},    {"-ABCDE", std::nullopt},  {"ABCDEF\n", 0xFFABCDEF},
      {"+abcde", std::nullopt},   {"0x12ab", std::nullopt},  {"#2563eb", 0xFF2563EB},
      {"#", std::nullopt}};
  for (const auto& [text, argb] : cases) EXPECT_EQ(parseHexColor(text), argb) << text.toStdString();
  EXPECT_EQ(colorToHex6(0xFF0A0B0C), "0A0B0C");
  // The alpha byte 0x80 is dropped.
  EXPECT_EQ(colorToHex6(0x802563EB), "2563EB");
}

}  // namespace
}  // namespace vusk
