/*
 * Runs markup through sanitizeHtml and compares the text it writes back, character by character.
 * Each row of the first table is sanitised twice, because output that changes on the second pass
 * would be read by a browser as a different tree from the one that was checked. A second table
 * covers cleanAttributeValue, which decodes references, drops blanks and control characters and
 * lower-cases a value so that a disguised scheme shows. The remaining tests cover empty input,
 * very deep nesting and references that name no valid character.
 */
#include "panel_content/html_sanitizer.h"

#include <gtest/gtest.h>

#include "qstring_print.h"

#include <QString>

namespace vusk::content {
namespace {

struct SanitizeCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold nothing
  // but ASCII letters, digits and underscores, as GoogleTest requires.
  const char* name;
  // Both texts are read up to their terminating NUL, so a row cannot hold a raw NUL; it has to
  // spell one as a reference, as "nul_reference_in_text" does.
  const char16_t* input;
  const char16_t* expected;
};

// Edge cases of the rules, and every input the fuzz target once found to differ when sanitised
// twice.
const SanitizeCase kSanitizeCases[] = {
    {"handler_dropped_title_kept", u"<p onclick=x title=t>Hi</p>", u"<p title=\"t\">Hi</p>"},
    {"tab_inside_script_scheme", u"<a href='JaVa&#x09;Script:alert(1)'>x</a>", u"<a>x</a>"},
    {"reference_spelled_with_amp", u"<a href='&amp;amp;#106;avascript:x'>x</a>", u"<a>x</a>"},
    {"colon_reference", u"<a href='javascript&colon;x'>x</a>", u"<a>x</a>"},
    {"path_kept", u"<a href='/docs/1'>d</a>", u"<a href=\"/docs/1\">d</a>"},
    {"fragment_kept", u"<a href='#top'>t</a>", u"<a href=\"#top\">t</a>"},
    {"scheme_relative_kept", u"<img src='//cdn/a.png'>", u"<img src=\"//cdn/a.png\">"},
    {"data_src_dropped", u"<img src='data:image/png;base64,AAAA'>", u"<img>"},
    {"tg_kept", u"<a href='tg://resolve?domain=x'>t</a>",
     u"<a href=\"tg://resolve?domain=x\">t</a>"},
    {"mailto_kept", u"<a href='mailto:a'>m</a>", u"<a href=\"mailto:a\">m</a>"},
    {"capital_https_kept", u"<a href='HTTPS://x.org/'>m</a>", u"<a href=\"HTTPS://x.org/\">m</a>"},
    {"ftp_dropped", u"<a href='ftp://x.org/'>f</a>", u"<a>f</a>"},
    {"empty_href_kept", u"<a href=''>e</a>", u"<a href=\"\">e</a>"},
    {"plain_style_kept", u"<div style='color:red'>r</div>", u"<div style=\"color:red\">r</div>"},
    {"expression_with_blank", u"<div style='width:expression (alert(1))'>e</div>", u"<div>e</div>"},
    {"data_html_style", u"<div style='background:url(data:text/html,x)'>b</div>", u"<div>b</div>"},
    {"import_style", u"<div style='@IMPORT x'>b</div>", u"<div>b</div>"},
    {"script_style", u"<p style='x:java&#115;cript:y'>b</p>", u"<p>b</p>"},
    {"script_removed", u"<script>alert(1)</script>ok", u"ok"},
    {"capital_script_removed", u"<SCRIPT>alert(1)</SCRIPT>ok", u"ok"},
    {"svg_removed_whole", u"<svg><a href='/a'>y</a></svg>", u""},
    {"math_removed_whole", u"a<math><mi>x</mi></math>b", u"ab"},
    {"comment_removed", u"<!-- note -->text", u"text"},
    {"style_element_removed", u"<style>p{}</style>t", u"t"},
    {"form_parts_removed", u"<form><input name=a><button>b</button></form>c", u"c"},
    {"iframe_removed", u"<iframe src='https://x'></iframe>d", u"d"},
    {"template_removed", u"<template><b>x</b></template>y", u"y"},
    {"portal_removed", u"<portal src='https://x'>p</portal>q", u"q"},
    {"unknown_element_kept", u"<my-card lang=en data-x=1>z</my-card>",
     u"<my-card lang=\"en\">z</my-card>"},
    {"text_escaped", u"a &lt;b&gt; &amp; \u00a0c", u"a &lt;b&gt; &amp; &nbsp;c"},
    {"quote_in_value", u"<p title='a\"b&c'>x</p>", u"<p title=\"a&quot;b&amp;c\">x</p>"},
    {"angle_in_value", u"<p title='<b>'>x</p>", u"<p title=\"&lt;b&gt;\">x</p>"},
    {"void_element", u"a<br>b<hr/>", u"a<br>b<hr>"},
    {"table_repaired", u"<table><tr><td>x</td></tr></table>",
     u"<table><tbody><tr><td>x</td></tr></tbody></table>"},
    {"unbalanced_paragraphs", u"a</p><p>b", u"a<p></p><p>b</p>"},
    {"pre_leading_newline_kept", u"<pre>\n\nx</pre>", u"<pre>\n\nx</pre>"},
    {"raw_text_kept_raw", u"<xmp>a<b>&amp;</xmp>", u"<xmp>a<b>&amp;</xmp>"},
    {"nul_reference_in_text", u"a&#0;b", u"a\ufffdb"},
    // Found by the fuzz target: trees that do not read back as they were written.
    {"link_in_link_through_table", u"<a><table><a>x</a></table></a>",
     u"<a></a><a>x</a><table></table>"},
};

class SanitizeTable : public ::testing::TestWithParam<SanitizeCase> {};

// The second check matters where the parser moves nodes. In "link_in_link_through_table" it lifts
// the inner link out of the table and into the outer link; written out as it stands, that tree
// would read back as two sibling links. The expected text is already that second reading, so
// another pass finds nothing to change.
TEST_P(SanitizeTable, GivesTheExpectedFragmentAndIsStable) {
  const SanitizeCase& c = GetParam();
  const QString once = sanitizeHtml(QString::fromUtf16(c.input));
  EXPECT_EQ(once, QString::fromUtf16(c.expected));
  EXPECT_EQ(sanitizeHtml(once), once);
}

// Takes the test's name from the row instead of its index, so a failure names the rule that broke
// and a single row can be run with a filter.
INSTANTIATE_TEST_SUITE_P(HtmlSanitizer, SanitizeTable, ::testing::ValuesIn(kSanitizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HtmlSanitizer, EmptyTextComesBackUnchanged) {
  EXPECT_TRUE(sanitizeHtml(QString()).isEmpty());
  // QString's == treats null and empty as equal, so this pins emptiness and not which of the two
  // comes back.
  EXPECT_EQ(sanitizeHtml(QStringLiteral("")), QString());
}

// 200,000 open elements: far deeper than the stack would allow a recursive walk or free.
TEST(HtmlSanitizer, DeepNestingNeitherRecursesNorLosesText) {
  QString html;
  for (int i = 0; i < 200000; ++i) html += QStringLiteral("<span>");
  html += QStringLiteral("end");
  const QString out = sanitizeHtml(html);
  EXPECT_TRUE(out.contains(QStringLiteral("end")));
  EXPECT_EQ(out.count(QStringLiteral("<span>")), 200000);
  // The input has no end tags at all, so these 200,000 are written by the serialiser for elements
  // that were still open when the text ended.
  EXPECT_EQ(out.count(QStringLiteral("</span>")), 200000);
}

struct CleanCase {
  const char16_t* input;
  const char16_t* expected;
};

// Each pass takes off one layer of escaping: "&amp;#106;" becomes "&#106;" and then "j". With
// three layers of "amp" the three passes are used up when "&#106;" appears, so it stays. Names are
// matched in either case, as "&COLON;" shows, but a hexadecimal number needs a small x.
// Lower-casing therefore has to come after decoding: done earlier, it would turn "&#X41;" into a
// reference that decodes.
const CleanCase kCleanCases[] = {
    {u"&amp;#106;avascript:x", u"javascript:x"},  // two passes
    {u"&amp;amp;amp;#106;", u"&#106;"},           // at most three passes
    {u"JaVa&#x09;Script:", u"javascript:"},
    {u"&#106&#x61;", u"ja"},         // the semicolon is optional after a number
    {u"&colon&COLON;", u"&colon:"},  // and required after a name
    {u"&Tab;&NewLine;&lpar;&rpar;&quot;&apos;&sol;&nbsp;", u"()\"'/"},
    {u"&unknown;&#X41;", u"&unknown;&#x41;"},  // unknown name, capital X: as written
    {u"&#x110000;", u"&#x110000;"},            // above U+10FFFF: as written
    {u"&#99999999999999999999;", u"&#99999999999999999999;"},
    {u"&#0;", u"\ufffd"},
    {u"&#xD800;", u"\ufffd"},
    {u"&#xdfff;&#57343;", u"\ufffd\ufffd"},
    {u"&#x1F600;", u"\U0001F600"},
    {u" a\u0001b\u007fc\u0020 ", u"abc"},
};

TEST(HtmlSanitizer, CleanAttributeValueTable) {
  // One test walks the whole table; EXPECT lets it go on after a failing row, and the streamed
  // input tells which row that was.
  for (const CleanCase& c : kCleanCases) {
    EXPECT_EQ(cleanAttributeValue(QString::fromUtf16(c.input)), QString::fromUtf16(c.expected))
        << QString::fromUtf16(c.input).toStdString();
  }
}

TEST(HtmlSanitizer, ReferencesToNothingAndToHalfACharacterBecomeTheReplacementCharacter) {
  // In text and in attribute values alike the parser gives U+FFFD; the sanitiser keeps it.
  EXPECT_EQ(sanitizeHtml(QStringLiteral("x&#0;y&#xD800;z")), QStringLiteral("x\ufffdy\ufffdz"));
  // Two adjacent references give two replacement characters, not one merged, and they are written
  // as characters rather than as references.
  EXPECT_EQ(sanitizeHtml(QStringLiteral("<p title='&#0;&#xD800;'>t</p>")),
            QStringLiteral("<p title=\"\ufffd\ufffd\">t</p>"));
}

}  // namespace
}  // namespace vusk::content
