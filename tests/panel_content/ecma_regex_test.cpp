/*
 * Checks that patterns compiled by ecmaRegex follow ECMAScript where plain QRegularExpression
 * would differ: line ends, anchors, white space and ASCII classes. Those checks go through
 * matches(), which cleans the subject of NULs and lone surrogates before firstMatch sees it.
 * ecmaTrim, replaceEvery and the engine-failure path are called directly.
 */
#include "panel_content/ecma_regex.h"

#include <gtest/gtest.h>

#include "qstring_print.h"

namespace vusk::content {
namespace {

bool matches(const QString& pattern, const QString& text, bool multiline = false) {
  return firstMatch(withoutNulAndLoneSurrogates(text), ecmaRegex(pattern, multiline)).hasMatch();
}

TEST(EcmaRegex, DotStopsAtTheFourLineEnds) {
  EXPECT_TRUE(matches("^a.b$", "a\u0085b"));  // NEL is no line end in ECMAScript
  for (const char16_t* text : {u"a\nb", u"a\rb", u"a\u2028b", u"a\u2029b"})
    EXPECT_FALSE(matches("a.b", QString::fromUtf16(text)))
        << QString::fromUtf16(text).toStdString();
}

TEST(EcmaRegex, AnchorsFollowTheMultiLineMark) {
  // CR and U+2028 both end a line here, so b has a line to itself; without the mark the pattern
  // would have to cover all five characters.
  EXPECT_TRUE(matches("^b$", "a\rb\u2028c", true));
  EXPECT_FALSE(matches("^b$", "a\rb\u2028c", false));
  EXPECT_FALSE(matches("a$", "a\n", false));  // without the mark "$" is the very end only
  EXPECT_TRUE(matches("a$", "a\n", true));
}

TEST(EcmaRegex, WhiteSpaceIsEcmaScripts) {
  for (const char16_t* text : {u"a b", u"a\u00a0b", u"a\ufeffb", u"a\u3000b", u"a\u2028b", u"a\vb"})
    EXPECT_TRUE(matches("a\\sb", QString::fromUtf16(text)));
  EXPECT_FALSE(matches("a\\sb", "a\u0085b"));
  EXPECT_FALSE(matches("a\\sb", "a\u180eb"));
  // "[\s\S]" has to accept whatever it meets, so "\S" must be the exact complement of the adjusted
  // "\s": U+0085 falls to "\S", LF to "\s".
  EXPECT_TRUE(matches("a[\\s\\S]b", "a\u0085b"));
  EXPECT_TRUE(matches("a[\\s\\S]b", "a\nb"));
  EXPECT_TRUE(matches("a\\Sb", "a\u0085b"));
  EXPECT_FALSE(matches("a\\Sb", "a\u00a0b"));
  EXPECT_EQ(ecmaTrim(u"\u00a0\ufeff x \u2029"), QStringLiteral("x"));
  EXPECT_EQ(ecmaTrim(u"\u0085x"), QStringLiteral("\u0085x"));
}

TEST(EcmaRegex, WordAndDigitClassesAreAscii) {
  EXPECT_FALSE(matches("^\\w$", "\u00e9"));
  EXPECT_FALSE(matches("^\\d$", "\u0663"));  // Arabic-Indic three
  // é is no word character here, so a boundary lies on each side of x; with Unicode classes there
  // would be none.
  EXPECT_TRUE(matches("\\bx\\b", "\u00e9x\u00e9"));
}

TEST(EcmaRegex, ReplaceEveryAndEngineFailure) {
  EXPECT_EQ(
      replaceEvery(QStringLiteral("a1b22"), ecmaRegex("\\d+"),
                   [](const QRegularExpressionMatch& m) { return "<" + m.captured(0) + ">"; }),
      QStringLiteral("a<1>b<22>"));
  // Nested repetition over a long run: the engine gives up, which must not read as "no match".
  const QString text = QString(60, u'a') + QStringLiteral("bc");
  // The b keeps the run from ever reaching c. The c must still be in the text, since PCRE can
  // refuse at once a subject that lacks a required character, and then nothing would be thrown.
  EXPECT_THROW(firstMatch(text, ecmaRegex("(a+)+c")), RegexGaveUp);
}

}  // namespace
}  // namespace vusk::content
