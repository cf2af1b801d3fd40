// Countries in node names: codes, flags and names in the app language.

#include <gtest/gtest.h>

#include <QString>
#include <optional>
#include <vector>

#include "l10n/message_lookup.h"
#include "ui_kit/text/countries.h"

namespace vusk::ui {
namespace {

// Flag letters lie beyond the 16-bit range, so they are written as UTF-32 and converted; in a
// QString each takes two units and a whole flag four.
QString countryU(const char32_t* s) { return QString::fromUcs4(s); }
// A flag is two regional indicators, counted from U+1F1E6 for A. J is 9 further on, U+1F1EF, and P
// is 15 further on, U+1F1F5.
const QString kJapan = countryU(U"\U0001F1EF\U0001F1F5");
const QString kKorea = countryU(U"\U0001F1F0\U0001F1F7");
const QString kSingapore = countryU(U"\U0001F1F8\U0001F1EC");
const QString kFrance = countryU(U"\U0001F1EB\U0001F1F7");

class Countries : public ::testing::Test {
 protected:
  // The default locale is shared by the whole process, so it is saved here and put back
  // afterwards; a test that changes it would otherwise affect the ones that follow.
  void SetUp() override { saved_ = defaultLocale(); }
  void TearDown() override { setDefaultLocale(saved_); }
  QString saved_;
};

TEST_F(Countries, TheTokenTableHasItsPairsInOrder) {
  const auto tokens = countryTokens();
  ASSERT_EQ(tokens.size(), 98u);
  EXPECT_EQ(QString::fromUtf8(tokens.front().token), QStringLiteral("香港"));
  EXPECT_EQ(QString::fromUtf8(tokens.back().token), QStringLiteral("China"));
}

TEST_F(Countries, FlagFromCode) {
  EXPECT_EQ(flagFromCode(u"hk"), countryU(U"\U0001F1ED\U0001F1F0"));
  EXPECT_EQ(flagFromCode(u"JP"), kJapan);
  // Exactly two letters are wanted: a digit, a third letter, nothing at all and a leading space
  // each give an empty string. Only the trimming variant forgives spaces.
  for (const char16_t* bad : {u"H1", u"HKG", u"", u" JP"}) EXPECT_EQ(flagFromCode(bad), QString());
  EXPECT_EQ(flagFromCodeTrimmed(u" jp "), kJapan);
}

TEST_F(Countries, FlagsInNames) {
  EXPECT_TRUE(hasFlagEmoji(countryU(U"x \U0001F1EF")));  // a single indicator is enough
  EXPECT_FALSE(hasFlagEmoji(u"HK 01"));
  EXPECT_EQ(flagCodeInName(kJapan + QStringLiteral(" Node")), QStringLiteral("JP"));
  // With two flags in a row the first pair counts. In the next check the two indicators are
  // separated by text and so form no flag.
  EXPECT_EQ(flagCodeInName(countryU(U"Node \U0001F1FA\U0001F1F8\U0001F1ED\U0001F1F0")),
            QStringLiteral("US"));
  EXPECT_EQ(flagCodeInName(countryU(U"\U0001F1EF x \U0001F1F5")), std::nullopt);

  EXPECT_EQ(stripLeadingFlag(kSingapore + QStringLiteral(" SG 01")), QStringLiteral("SG 01"));
  EXPECT_EQ(stripLeadingFlag(kSingapore), QString());
  // Only a flag at the very start is removed. The single letter checked next is shorter than a
  // flag's four units, so the length has to be looked at before the comparison.
  EXPECT_EQ(stripLeadingFlag(QStringLiteral("SG ") + kSingapore),
            QStringLiteral("SG ") + kSingapore);
  EXPECT_EQ(stripLeadingFlag(QStringLiteral("S")), QStringLiteral("S"));
  EXPECT_EQ(stripLeadingFlag(QString()), QString());
}

TEST_F(Countries, CodeFromTheTable) {
  // Short codes need a boundary: HK matches in "HK-01" but not in "HKBN", and US not in "AUSx",
  // while the longer USA is found even inside "xUSA". GB after a number is a data volume, so "UK
  // 100GB" gets its GB from UK alone. Longer names match as parts of a word, which is why 印度尼西亚
  // yields IN through its first two characters.
  const std::vector<std::pair<QString, std::optional<QString>>> cases = {
      {QStringLiteral("HK-01"), QStringLiteral("HK")},
      {QStringLiteral("HKBN 01"), std::nullopt},
      {QStringLiteral("Tokyo 02"), QStringLiteral("JP")},
      {QStringLiteral("Japanese line"), QStringLiteral("JP")},
      {QStringLiteral("GB 01"), QStringLiteral("GB")},
      {QStringLiteral("100GB plan"), std::nullopt},
      {QStringLiteral("100 GB plan"), std::nullopt},
      {QStringLiteral("UK 100GB"), QStringLiteral("GB")},
      {QStringLiteral("印度尼西亚"), QStringLiteral("IN")},
      {QStringLiteral("香港 US"), QStringLiteral("HK")},
      {QStringLiteral("美西"), QStringLiteral("US")},
      {QStringLiteral("xUSA"), QStringLiteral("US")},  // through "USA"
      {QStringLiteral("AUSx"), std::nullopt},
      {kFrance + QStringLiteral(" Node"), QStringLiteral("FR")},  // no token: the flag's code
      {QString(), std::nullopt},
  };
  for (const auto& [name, code] : cases)
    EXPECT_EQ(countryCodeFromTable(name), code) << name.toStdString();
  // This lookup asks the flag first and the table second, the reverse of countryCodeFromTable,
  // where the flag is the fallback.
  EXPECT_EQ(countryCodeOfName(kJapan + QStringLiteral(" Node")), QStringLiteral("JP"));
  EXPECT_EQ(countryCodeOfName(kJapan + QStringLiteral(" HK")),
            QStringLiteral("JP"));  // the flag comes first
}

TEST_F(Countries, LabelsInTheAppLanguage) {
  setDefaultLocale(QStringLiteral("en"));
  EXPECT_EQ(countryLabelForNodeName(QStringLiteral("Tokyo 01")), kJapan + QStringLiteral(" Japan"));
  // Here the flag is followed by the rest of the node's own name, not by the name of the country.
  EXPECT_EQ(countryLabelForNodeName(kFrance + QStringLiteral(" Paris")),
            kFrance + QStringLiteral(" Paris"));
  EXPECT_EQ(countryLabelForNodeName(QStringLiteral("Node 7")), QString());
  EXPECT_EQ(countryLabelForNodeName(QString()), QString());
  // An unknown code serves as its own name. The next line shows that case is ignored and that UK
  // and GB share one entry.
  EXPECT_EQ(countryNameOf(u"XX"), QStringLiteral("XX"));
  EXPECT_EQ(countryNameOf(u"uk"), countryNameOf(u"GB"));
  EXPECT_EQ(countryNameOf(u"TR"), QStringLiteral("Türkiye"));
  EXPECT_EQ(countryLabelOfCode(u"GBR"), QStringLiteral("GBR"));  // no flag: the name alone
  EXPECT_EQ(countryLabelOfCode(u""), QString());

  setDefaultLocale(QStringLiteral("zh_CN"));
  EXPECT_EQ(countryLabelForNodeName(QStringLiteral("Tokyo 01")), kJapan + QStringLiteral(" 日本"));
  setDefaultLocale(QStringLiteral("ja"));
  EXPECT_EQ(countryNameOf(u"KR"), QStringLiteral("韓国"));
  setDefaultLocale(QStringLiteral("ru"));
  EXPECT_EQ(countryNameOf(u"UK"), QStringLiteral("Великобритания"));
  // There is no German name for this country here, so the English one is used.
  setDefaultLocale(QStringLiteral("de_DE"));
  EXPECT_EQ(countryNameOf(u"DE"), QStringLiteral("Germany"));
}

TEST_F(Countries, FlagPrefix) {
  EXPECT_EQ(flagPrefixedName(QStringLiteral("Seoul 3")), kKorea + QStringLiteral(" Seoul 3"));
  // A name that already starts with its flag must not get a second one, so applying the prefix
  // twice changes nothing.
  EXPECT_EQ(flagPrefixedName(kKorea + QStringLiteral(" Seoul 3")),
            kKorea + QStringLiteral(" Seoul 3"));
  EXPECT_EQ(flagPrefixedName(QStringLiteral("Node 7")), QStringLiteral("Node 7"));
  EXPECT_EQ(flagForName(QString()), QString());
}

}  // namespace
}  // namespace vusk::ui
