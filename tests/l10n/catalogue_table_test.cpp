// The four catalogues, the generated key table and the repository table must describe the
// same keys with the same arguments; these tests look at the sets, not at slot positions.
#include <QRegularExpression>
#include <QSet>

#include <map>

#include "l10n/message_catalogue.h"
#include "l10n/message_table.h"
#include "l10n_test_support.h"

namespace vusk {
namespace {

using test::readTsv;
using test::testData;

const QStringList kLocales{QStringLiteral("en"), QStringLiteral("zh_CN"), QStringLiteral("ru"),
                           QStringLiteral("ja")};

// Returns the distinct placeholder numbers of a template, so "a{1}b{2}c{1}d{2}" gives {1, 2}. The
// pattern takes a single digit between the braces; "{10}" would not be seen.
QSet<int> placeholdersOf(const QString& text) {
  static const QRegularExpression re(QStringLiteral("\\{(\\d)\\}"));
  QSet<int> found;
  for (auto it = re.globalMatch(text); it.hasNext();) {
    found.insert(it.next().captured(1).toInt());
  }
  return found;
}

// The numbers 1 to arity: 2 gives {1, 2}, and 0 gives the empty set, which makes a placeholder in
// a message without arguments a failure.
QSet<int> expectedPlaceholders(int arity) {
  QSet<int> set;
  for (int i = 1; i <= arity; ++i) {
    set.insert(i);
  }
  return set;
}

// Reads one key per line, trimmed, so spaces or a carriage return at the line's end do not become
// part of a key. The open is checked with EXPECT because gtest's ASSERT macros need a function
// returning void; after a failed open the set is empty and the callers' comparisons fail too.
QSet<QString> listedKeys() {
  QFile file(QStringLiteral(VUSK_L10N_TESTDATA "/keys.txt"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  QSet<QString> keys;
  for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
    keys.insert(line.trimmed());
  }
  return keys;
}

// Maps a key to its argument count from the first two columns. A key that is not in the map takes
// no arguments, and a key listed twice would keep its last count, which the callers' check of the
// map's size would show.
std::map<QString, int> listedArities() {
  std::map<QString, int> arities;
  for (const auto& row : readTsv(testData("parameterised.tsv"))) {
    arities[row[0]] = row[1].toInt();
  }
  return arities;
}

// The size is checked besides the set because a set hides duplicates: a catalogue with one key
// twice would still compare equal. Adding or removing a message means changing the count 1282
// here, in the generated table's test and in the repository table's test.
TEST(CatalogueTable, EveryCatalogueHoldsExactlyTheListedKeys) {
  const QSet<QString> expected = listedKeys();
  ASSERT_EQ(expected.size(), 1282);
  for (const QString& locale : kLocales) {
    const MessageCatalogue* catalogue = catalogueForLocale(locale);
    ASSERT_NE(catalogue, nullptr) << locale.toStdString();
    EXPECT_EQ(catalogue->size(), 1282) << locale.toStdString();
    const QSet<QString> keys(catalogue->keys().begin(), catalogue->keys().end());
    EXPECT_EQ(keys, expected) << locale.toStdString();
    EXPECT_EQ(catalogue->localeName(), locale);
    EXPECT_EQ(catalogueLocaleName(*catalogue), locale);
  }
}

// A key's index must be its position in the generated table. The sets are compared as well, so an
// extra, missing or renamed key fails even when the count stays at 1282.
TEST(CatalogueTable, GeneratedKeyTableMatchesTheCatalogues) {
  const auto keys = detail::messageKeys();
  ASSERT_EQ(keys.size(), 1282u);
  QSet<QString> generated;
  for (const auto& info : keys) {
    generated.insert(detail::toQString(info.key));
    // The pointer difference is the position of info in the table. It needs the loop variable to
    // be a reference; with a copy the subtraction would have no meaning.
    EXPECT_EQ(detail::messageKeyIndex(detail::toQString(info.key)),
              static_cast<int>(&info - keys.data()));
  }
  EXPECT_EQ(generated, listedKeys());
  EXPECT_EQ(detail::messageKeyIndex(u"noSuchKey"), -1);
}

// Compares three sources of the argument count: the listed arities, the generated table and the
// four catalogues. The totals are fixed first, 97 messages with one argument and 12 with two, 109
// together, so a shortened list cannot pass by leaving keys out.
TEST(CatalogueTable, KindsAndArgumentCountsAgreeEverywhere) {
  const std::map<QString, int> arities = listedArities();
  ASSERT_EQ(arities.size(), 109u);
  int one = 0;
  int two = 0;
  // A count other than 1 lands in the second total, so a row with 0 or 3 arguments would upset the
  // numbers expected below.
  for (const auto& [key, count] : arities) {
    (count == 1 ? one : two) += 1;
  }
  EXPECT_EQ(one, 97);
  EXPECT_EQ(two, 12);

  for (const auto& info : detail::messageKeys()) {
    const QString key = detail::toQString(info.key);
    const auto it = arities.find(key);
    const int expected = it == arities.end() ? 0 : it->second;
    EXPECT_EQ(info.arity, expected) << key.toStdString();
    for (const QString& locale : kLocales) {
      const CatalogueMessage* message = catalogueForLocale(locale)->find(key);
      ASSERT_NE(message, nullptr) << key.toStdString() << " " << locale.toStdString();
      EXPECT_EQ(message->arity(), expected) << key.toStdString() << " " << locale.toStdString();
    }
  }
}

// Equality of the sets catches both directions. With an arity of 2, "{1} of {1}" fails because {2}
// is missing, and "{1} {2} {3}" fails because {3} has no argument.
TEST(CatalogueTable, EveryTemplateUsesExactlyItsArguments) {
  for (const auto& info : detail::messageKeys()) {
    const QString key = detail::toQString(info.key);
    for (const QString& locale : kLocales) {
      const CatalogueMessage* message = catalogueForLocale(locale)->find(key);
      ASSERT_NE(message, nullptr);
      const QString& text = message->templateText();
      EXPECT_FALSE(text.isEmpty()) << key.toStdString() << " " << locale.toStdString();
      EXPECT_EQ(placeholdersOf(text), expectedPlaceholders(message->arity()))
          << key.toStdString() << " " << locale.toStdString() << ": " << text.toStdString();
    }
  }
}

TEST(CatalogueTable, EnglishCatalogueMakesTheGettersDefault) {
  // With the English locale a text is the same whether or not the catalogue answers.
  const MessageCatalogue* en = catalogueForLocale(QStringLiteral("en"));
  for (const auto& info : detail::messageKeys()) {
    const QString key = detail::toQString(info.key);
    const CatalogueMessage* message = en->find(key);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->templateText(), detail::toQString(info.english)) << key.toStdString();
  }
}

// Looks for texts that ended up in the wrong language's column. Russian must hold no kana or
// Chinese characters, Chinese and Japanese no Cyrillic, and a Chinese text without arguments must
// hold at least one character of the CJK ranges.
TEST(CatalogueTable, LanguagesKeepTheirOwnScript) {
  static const QRegularExpression cjk(QStringLiteral("[\\x{3040}-\\x{30ff}\\x{4e00}-\\x{9fff}]"));
  static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04ff}]"));
  // These Chinese texts are legitimately without Chinese characters, as "Fallback" is. A new
  // message of that kind has to be added here.
  const QSet<QString> zhLatinOnly{QStringLiteral("blockQuic"), QStringLiteral("fallback"),
                                  QStringLiteral("url")};
  for (const auto& info : detail::messageKeys()) {
    const QString key = detail::toQString(info.key);
    const QString zh = catalogueForLocale(QStringLiteral("zh_CN"))->find(key)->templateText();
    const QString ru = catalogueForLocale(QStringLiteral("ru"))->find(key)->templateText();
    const QString ja = catalogueForLocale(QStringLiteral("ja"))->find(key)->templateText();
    EXPECT_FALSE(ru.contains(cjk)) << key.toStdString();
    EXPECT_FALSE(ja.contains(cyrillic)) << key.toStdString();
    EXPECT_FALSE(zh.contains(cyrillic)) << key.toStdString();
    // Messages with arguments are exempt, since such a text may be just Latin letters and a
    // number, like "HTTP 403".
    if (info.arity == 0 && !zhLatinOnly.contains(key)) {
      EXPECT_TRUE(zh.contains(cjk)) << key.toStdString() << ": " << zh.toStdString();
    }
    // A text equal to its key would mean that the key's name is shown in place of a translation.
    EXPECT_NE(ru, key);
    EXPECT_NE(ja, key);
  }
}

// The comparison runs both ways: a listed key must have a line break in all four languages, and a
// key outside the list must have none in any of them. A translation that loses its paragraphs
// fails just like a stray break.
TEST(CatalogueTable, LineBreaksOnlyWhereTheTextsHaveParagraphs) {
  const QSet<QString> multiLine{
      "appRoutingEmpty",          "cancelOrderWarning",        "captchaGateBody",
      "captchaUnreachable",       "mineKickOthersConfirmBody", "netCheckHelp",
      "renewNoResetBody",         "subFormatErrorGuide",       "tunInstallMessage",
      "tunInstallMessageWindows", "tunPeerSession0Message",    "tunPeerUserMismatchMessage",
      "tunUpgradeMessage",        "tunUpgradeMessageWindows",  "recentPendingOrderBody",
      "upgradeFailedDetail"};
  for (const QString& locale : kLocales) {
    const MessageCatalogue* catalogue = catalogueForLocale(locale);
    for (const QString& key : catalogue->keys()) {
      EXPECT_EQ(catalogue->find(key)->templateText().contains(u'\n'), multiLine.contains(key))
          << locale.toStdString() << " " << key.toStdString();
    }
  }
}

// The sign must stand directly before a placeholder. Its number is left open because the amount is
// not the same argument in each message: recentPendingOrderBody takes the minutes first and the
// amount second, while transferSuccessMsg takes the amount alone.
TEST(CatalogueTable, AmountsCarryTheCurrencySign) {
  for (const QString& locale : kLocales) {
    const MessageCatalogue* catalogue = catalogueForLocale(locale);
    for (const char* key : {"maxTransferable", "recentPendingOrderBody", "transferAmountExceeded",
                            "transferSuccessMsg"}) {
      const QString text = catalogue->find(QString::fromLatin1(key))->templateText();
      EXPECT_TRUE(text.contains(QStringLiteral("¥{")))
          << locale.toStdString() << " " << key << ": " << text.toStdString();
    }
    EXPECT_TRUE(catalogue->find(QStringLiteral("vipDiscountRow"))
                    ->templateText()
                    .contains(QStringLiteral("{1}%")))
        << locale.toStdString();
  }
}

TEST(CatalogueTable, RepositoryTableIsTheCompiledOne) {
  // The data file in the source tree and the resource the catalogues read are the same table.
  QStringList header;
  const auto rows = readTsv(QStringLiteral(VUSK_L10N_TABLE), &header);
  // This has to stop the test on a mismatch, because the loop below uses the header's cells as
  // locale names and indexes the rows by the same columns.
  ASSERT_EQ(header, (QStringList{"key", "args", "kinds", "en", "zh_CN", "ru", "ja"}));
  ASSERT_EQ(rows.size(), 1282);
  for (const auto& row : rows) {
    // Columns 3 to 6 hold the texts; the key, args and kinds before them are not compared here.
    for (int column = 3; column < 7; ++column) {
      const CatalogueMessage* message = catalogueForLocale(header[column])->find(row[0]);
      ASSERT_NE(message, nullptr) << row[0].toStdString();
      EXPECT_EQ(message->templateText(), row[column]) << row[0].toStdString();
    }
  }
}

// Two lookups must give the same pointer. The build count covers the whole process, so it must
// still be 1 after other tests have used the catalogue.
TEST(CatalogueTable, EachCatalogueIsBuiltOnceAndShared) {
  for (const QString& locale : kLocales) {
    const MessageCatalogue* first = catalogueForLocale(locale);
    const MessageCatalogue* second = catalogueForLocale(locale);
    EXPECT_EQ(first, second);
    EXPECT_EQ(detail::catalogueBuildCount(locale), 1) << locale.toStdString();
  }
}

// A message without arguments hands out its stored text and ignores what is passed. Equal
// constData pointers show that both strings share one buffer; a and b are both kept alive, so the
// address cannot have been reused between the calls.
TEST(CatalogueTable, SimpleMessagesReturnTheSameTextObject) {
  const CatalogueMessage* message =
      catalogueForLocale(QStringLiteral("ru"))->find(QStringLiteral("about"));
  ASSERT_NE(message, nullptr);
  const QString a = message->apply({});
  const QString b = message->apply({QStringLiteral("ignored")});
  EXPECT_EQ(a, QStringLiteral("О нас"));
  EXPECT_EQ(a.constData(), b.constData());
}

struct CatalogueNameCase {
  const char* name;
  bool exists;
  bool supported;
};

class CatalogueNames : public ::testing::TestWithParam<CatalogueNameCase> {};

// Names are matched by case and separator, with no fallback: "zh-CN" and "zh_cn" are not "zh_CN",
// and "en_US" does not lead to "en". An unsupported name yields a null catalogue, so callers must
// test the pointer before using it.
TEST_P(CatalogueNames, ExistAndSupportCompareExactly) {
  const auto& c = GetParam();
  const QString name = QString::fromUtf8(c.name);
  EXPECT_EQ(catalogueExists(name), c.exists);
  EXPECT_EQ(isLocaleSupported(name), c.supported);
  EXPECT_EQ(catalogueForLocale(name) != nullptr, c.supported);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CatalogueNames,
    ::testing::Values(CatalogueNameCase{"en", true, true}, CatalogueNameCase{"ja", true, true},
                      CatalogueNameCase{"ru", true, true}, CatalogueNameCase{"zh_CN", true, true},
                      CatalogueNameCase{"EN", false, false},
                      CatalogueNameCase{"zh-CN", false, false},
                      CatalogueNameCase{"zh", false, false},
                      CatalogueNameCase{"zh_cn", false, false},
                      CatalogueNameCase{"en_US", false, false}, CatalogueNameCase{"", false, false},
                      CatalogueNameCase{"de", false, false}));

// The loader names come in alphabetical order, unlike kLocales above. Running a loader for a name
// outside the table reports false.
TEST(CatalogueTable, LoaderTableInOrder) {
  EXPECT_EQ(catalogueLoaderNames(), (QStringList{"en", "ja", "ru", "zh_CN"}));
  EXPECT_TRUE(runCatalogueLoader(QStringLiteral("ja")));
  EXPECT_FALSE(runCatalogueLoader(QStringLiteral("fr")));
}

// Placeholders are filled by number, not by where they stand: with "one" and "two", "{2} then {1}"
// gives "two then one".
TEST(MessageTemplate, ArgumentsRepeatAndReorder) {
  const CatalogueMessage twice(QStringLiteral("a{1}b{2}c{1}d{2}"), 2);
  EXPECT_EQ(twice.apply({QStringLiteral("X"), QStringLiteral("Y")}), QStringLiteral("aXbYcXdY"));
  const CatalogueMessage reversed(QStringLiteral("{2} then {1}"), 2);
  EXPECT_EQ(reversed.apply({QStringLiteral("one"), QStringLiteral("two")}),
            QStringLiteral("two then one"));
  // An argument's own text is never read as a placeholder.
  const CatalogueMessage nested(QStringLiteral("[{1}]"), 1);
  // A second look at the filled-in text would find "{1}" there again and replace it.
  EXPECT_EQ(nested.apply({QStringLiteral("{1}{2}")}), QStringLiteral("[{1}{2}]"));
  // Missing arguments leave their places empty instead of failing.
  EXPECT_EQ(twice.apply({}), QStringLiteral("abcd"));
  // The third argument is missing, so {3} vanishes, but the space before it stays: "3/5 ".
  EXPECT_EQ(renderMessageTemplate(u"{1}/{2} {3}", {QStringLiteral("3"), QStringLiteral("5")}),
            QStringLiteral("3/5 "));
}

// Numbers are written without digit grouping, and a double drops a zero fraction: 2.0 gives "2".
// An amount that must show two decimals therefore has to be passed as text, as "12.00" is.
TEST(MessageTemplate, ArgumentTextForms) {
  EXPECT_EQ(MessageArg(7890).text(), QStringLiteral("7890"));
  EXPECT_EQ(MessageArg(-3L).text(), QStringLiteral("-3"));
  EXPECT_EQ(MessageArg(1234567890123LL).text(), QStringLiteral("1234567890123"));
  EXPECT_EQ(MessageArg(1.5).text(), QStringLiteral("1.5"));
  EXPECT_EQ(MessageArg(2.0).text(), QStringLiteral("2"));
  EXPECT_EQ(MessageArg("12.00").text(), QStringLiteral("12.00"));
  EXPECT_EQ(MessageArg(QStringLiteral("节点")).text(), QStringLiteral("节点"));
}

}  // namespace
}  // namespace vusk
