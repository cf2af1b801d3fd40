// Texts that the rest of the client relies on, as the product's descriptions quote them: the
// English default of each key read by a getter, and the fixed Simplified Chinese, Russian and
// Japanese texts. The harvested lists live in data/quoted_*.tsv.
#include "l10n/message_catalogue.h"
#include "l10n/message_table.h"
#include "l10n_test_support.h"

namespace vusk {
namespace {

using test::L10nFixture;
using test::readTsv;
using test::testData;

// A template is checked by passing "{1}" and "{2}" as the arguments: the result then shows
// the template itself, so literal pieces and argument places are both compared.
const QStringList kPlaceholderArgs{QStringLiteral("{1}"), QStringLiteral("{2}")};

QString getterText(const QString& key, int arity, const QStringList& args) {
  const int index = detail::messageKeyIndex(key);
  EXPECT_GE(index, 0) << key.toStdString();
  if (index < 0) {
    return {};
  }
  EXPECT_EQ(detail::messageKeys()[static_cast<std::size_t>(index)].arity, arity)
      << key.toStdString();
  return detail::messageAt(index, args);
}

TEST_F(L10nFixture, QuotedEnglishTextsAreTheGetterDefaults) {
  const auto rows = readTsv(testData("quoted_english.tsv"));
  ASSERT_GT(rows.size(), 1000);
  for (int pass = 0; pass < 2; ++pass) {
    // Pass 0: no catalogue loaded (the getter's own default); pass 1: the English catalogue.
    if (pass == 1) {
      load(QStringLiteral("en"));
    }
    for (const auto& row : rows) {
      const QString& key = row[0];
      const int arity = row[1].toInt();
      const QString got = getterText(key, arity, kPlaceholderArgs.mid(0, arity));
      if (row[3] == QStringLiteral("prefix")) {
        EXPECT_TRUE(got.startsWith(row[2]) && got.size() > row[2].size())
            << key.toStdString() << ": " << got.toStdString();
      } else {
        EXPECT_EQ(got, row[2]) << key.toStdString() << " (pass " << pass << ")";
      }
    }
  }
}

TEST_F(L10nFixture, QuotedEnglishExamplesWithArguments) {
  for (const auto& row : readTsv(testData("quoted_english_examples.tsv"))) {
    EXPECT_EQ(getterText(row[0], 1, {row[1]}), row[2]) << row[0].toStdString();
  }
  load(QStringLiteral("en"));
  for (const auto& row : readTsv(testData("quoted_english_examples.tsv"))) {
    EXPECT_EQ(getterText(row[0], 1, {row[1]}), row[2]) << row[0].toStdString();
  }
}

class QuotedLanguageTexts : public L10nFixture,
                            public ::testing::WithParamInterface<const char*> {};

TEST_P(QuotedLanguageTexts, CatalogueHoldsTheQuotedTexts) {
  const QString locale = QString::fromUtf8(GetParam());
  const QString file = QStringLiteral("quoted_%1.tsv").arg(locale);
  const auto rows = readTsv(testData(file.toUtf8().constData()));
  ASSERT_GT(rows.size(), 100);
  load(locale);
  for (const auto& row : rows) {
    const int arity = row[1].toInt();
    EXPECT_EQ(getterText(row[0], arity, kPlaceholderArgs.mid(0, arity)), row[2])
        << locale.toStdString() << " " << row[0].toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, QuotedLanguageTexts, ::testing::Values("zh_CN", "ru", "ja"));

}  // namespace
}  // namespace vusk
