// Skin identifiers and the operating system's build number.

#include "foundation/client_helpers.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vusk {
namespace {

TEST(ClientHelpers, SkinIdentifiers) {
  for (std::string_view id : {"shield", "aurora", "ios", "plain", "brand", "orb", "classic"})
    EXPECT_EQ(activeSkin(id), id);
  // A name that is not in the list falls back to classic, and so does an empty one.
  EXPECT_EQ(activeSkin("neon"), "classic");
  EXPECT_EQ(activeSkin(""), "classic");
  // Surrounding blanks and letter case of the build setting do not matter; inner ones do.
  EXPECT_EQ(activeSkin("  Shield\t"), "shield");
  EXPECT_EQ(activeSkin("IOS"), "ios");
  EXPECT_EQ(activeSkin("shi eld"), "classic");
  EXPECT_EQ(activeSkin("   "), "classic");
}

TEST(ClientHelpers, BuildNumberFromVersionTexts) {
  // The number is the run of digits that starts the third dotted part, so "0-18-amd64" gives 0.
  // That differs from no value, which stands for a missing part, a part without digits or one too
  // large for an int.
  const std::vector<std::pair<QString, std::optional<int>>> cases = {
      {"10.0.19045", 19045},
      {"10.0.22631.3007", 22631},
      {"6.1.0-18-amd64", 0},
      {"10.0", std::nullopt},
      {"", std::nullopt},
      {"a.b.c", std::nullopt},
      {"10.0.99999999999", std::nullopt},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(buildNumberFromVersionText(text), expected) << text.toStdString();
}

TEST(ClientHelpers, OsBuildNumberFromTheBoundSource) {
  setOsVersionSource([] { return QStringLiteral("10.0.26100"); });
  EXPECT_EQ(osBuildNumber(), 26100);
  // An exception from the source must not reach the caller; like an unreadable text, it ends as 0.
  setOsVersionSource([]() -> QString { throw std::runtime_error("no device info"); });
  EXPECT_EQ(osBuildNumber(), 0);
  setOsVersionSource([] { return QStringLiteral("unknown"); });
  EXPECT_EQ(osBuildNumber(), 0);
  // Unbinds the test's source so that it does not stay for later tests. No exact number can be
  // expected then.
  setOsVersionSource(nullptr);
  EXPECT_GE(osBuildNumber(), 0);
}

}  // namespace
}  // namespace vusk
