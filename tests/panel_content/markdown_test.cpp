/*
 * Compares the HTML made from Markdown in its two forms: the fragment, which carries its styles
 * inline, and the whole page, which leaves nearly all of them to a style sheet. A table pins the
 * fragment form construct by construct and also checks that each result passes sanitizeHtml
 * unchanged. Page tests cut out the body with pageBody() and look at the sheet separately for the
 * light and dark themes. The last tests feed very large inputs, one that makes a pattern give up
 * and one that would expose a quadratic scan.
 */
#include "panel_content/markdown.h"

#include <gtest/gtest.h>

#include "qstring_print.h"

#include <QString>

#include "panel_content/html_sanitizer.h"

namespace vusk::content {
namespace {

// These constants repeat the renderer's inline styles letter for letter, blanks included. Changing
// a style there means changing it here too, or the rows built from it fail.
const QString kLi = QStringLiteral("<li style=\"margin:2px 0\">");
const QString kUl = QStringLiteral("<ul style=\"padding-left:22px;margin:4px 0\">");
const QString kTh = QStringLiteral(
    "<th style=\"border:1px solid #ddd;padding:8px;text-align:left;background:#f4f4f4\">");
const QString kTd =
    QStringLiteral("<td style=\"border:1px solid #ddd;padding:8px;text-align:left\">");
// A fence gives "code" inside "pre" with its own style; inline code uses the one in kInline, with
// a background of its own because no "pre" surrounds it.
const QString kPre = QStringLiteral(
    "<pre style=\"background:#f4f4f4;padding:10px;border-radius:6px;overflow-x:auto;margin:6px "
    "0\"><code style=\"font-family:monospace;font-size:0.9em\">");
const QString kInline = QStringLiteral(
    "<code style=\"background:#f4f4f4;padding:2px 4px;border-radius:3px;font-size:0.9em\">");

// The page's body: what stands between "<body>" and the final LF.
QString pageBody(const QString& page) {
  // Six is the length of "<body>". The page has to hold both marks: a failed search gives -1, and
  // the cut would then be made at a meaningless place instead of reporting an error.
  const qsizetype start = page.indexOf(QStringLiteral("<body>")) + 6;
  // Searched from the end, so that the page's own closing tags are found even if the body holds
  // the same text.
  const qsizetype end = page.lastIndexOf(QStringLiteral("\n</body></html>"));
  return page.mid(start, end - start);
}

struct FragmentCase {
  const char* name;
  // A QString rather than a literal, so that a row can splice in a raw NUL with QChar(0), as
  // "nul_cannot_forge_a_placeholder" does.
  QString markdown;
  QString fragment;  // the styled form, without its outer "<p>" … "</p>"
};

// Several rows pin the order of the steps. In "* a *b*" the first two stars pair up as emphasis
// before the line can be taken for a bullet, leaving "b*". In the table row with "`a|b`" the code
// span is already markup when the row is split at its pipes, so the opening tag lands in one cell
// and the closing tag in the next; the parser then closes the first and drops the stray second.
// Swapping such steps changes the output for ordinary texts.
std::vector<FragmentCase> fragmentCases() {
  // Code fences and inline code treat markup differently: a fence escapes its content, so "<b>"
  // shows as source, while "`<b>bold</b>`" stays a bold element. Outside a fence "<" is left to
  // the HTML parser, which starts a tag only when a letter follows: "x < y" comes out escaped, but
  // "x<y then z>w" becomes an element y whose attributes are dropped. A link's target ends at the
  // first ")", so "[x](javascript:alert(1))" leaves one ")" behind, and the link loses its href
  // but keeps its style.
  return {
      {"two_lines", QStringLiteral("x\ny"), QStringLiteral("x<br>\ny")},
      {"tip", QStringLiteral(":::tip\nSave **time**\n:::"),
       QStringLiteral("<div style=\"background:#e8f5e9;border-left:3px solid #2e7d32;"
                      "border-radius:6px;padding:8px 12px;margin:8px 0\"><strong "
                      "style=\"color:#2e7d32\">TIP</strong><br>Save <strong>time</strong></div>")},
      {"warning_title", QStringLiteral(":::warning Heads up\nline one\nline two\n:::"),
       QStringLiteral("<div style=\"background:#fff8e1;border-left:3px solid #f57f17;"
                      "border-radius:6px;padding:8px 12px;margin:8px 0\"><strong "
                      "style=\"color:#f57f17\">Heads up</strong><br>line one<br>line two</div>")},
      {"unknown_kind", QStringLiteral(":::note\nn\n:::"),
       QStringLiteral("<div style=\"background:#f5f5f5;border-left:3px solid #333;"
                      "border-radius:6px;padding:8px 12px;margin:8px 0\"><strong "
                      "style=\"color:#333\">NOTE</strong><br>n</div>")},
      {"bullet_list", QStringLiteral("- a\n- b"),
       kUl + kLi + QStringLiteral("a</li>\n") + kLi + QStringLiteral("b</li></ul>")},
      {"numbered_items_bare", QStringLiteral("1. a\n2. b"),
       kLi + QStringLiteral("a</li>\n") + kLi + QStringLiteral("b</li>")},
      {"italic_before_bullet", QStringLiteral("* a *b*"), QStringLiteral("<em> a </em>b*")},
      {"four_stars", QStringLiteral("****"), QStringLiteral("<strong></strong>")},
      {"underscores_stay", QStringLiteral("_a_ __a__"), QStringLiteral("_a_ __a__")},
      {"emphasis_inside_inline_code", QStringLiteral("`a*b*c`"),
       kInline + QStringLiteral("a<em>b</em>c</code>")},
      {"table_empty_cell_dropped", QStringLiteral("| h1 | h2 |\n|:---|---:|\n| a |  | c |"),
       QStringLiteral("<table style=\"border-collapse:collapse;width:100%\"><thead><tr>") + kTh +
           QStringLiteral("h1</th>") + kTh + QStringLiteral("h2</th></tr></thead><tbody><tr>") +
           kTd + QStringLiteral("a</td>") + kTd + QStringLiteral("c</td></tr></tbody></table>")},
      {"table_pipe_in_code_splits", QStringLiteral("| h |\n|---|\n| `a|b` |\n| d |\nafter"),
       QStringLiteral("<table style=\"border-collapse:collapse;width:100%\"><thead><tr>") + kTh +
           QStringLiteral("h</th></tr></thead><tbody><tr>") + kTd + kInline +
           QStringLiteral("a</code></td>") + kTd + QStringLiteral("b</td></tr><tr>") + kTd +
           QStringLiteral("d</td></tr></tbody></table>after")},
      {"code_fence_escaped", QStringLiteral("```\na < b && c > d\n```"),
       kPre + QStringLiteral("a &lt; b &amp;&amp; c &gt; d</code></pre>")},
      {"code_fence_keeps_newlines", QStringLiteral("```js\nl1\n\nl2\n```"),
       kPre + QStringLiteral("l1\n\nl2</code></pre>")},
      {"html_in_code_fence_shows_source", QStringLiteral("```\n<b>x</b> <img src=x>\n```"),
       kPre + QStringLiteral("&lt;b&gt;x&lt;/b&gt; &lt;img src=x&gt;</code></pre>")},
      {"lone_lt_left_to_parser", QStringLiteral("x < y"), QStringLiteral("x &lt; y")},
      {"lt_then_gt_is_a_tag", QStringLiteral("x<y then z>w"), QStringLiteral("x<y></y>w")},
      {"raw_html_in_inline_code_is_markup", QStringLiteral("`<b>bold</b>`"),
       kInline + QStringLiteral("<b>bold</b></code>")},
      {"raw_script_removed", QStringLiteral("<script>alert(1)</script>hi"), QStringLiteral("hi")},
      {"script_link_loses_href", QStringLiteral("[x](javascript:alert(1))"),
       QStringLiteral("<a style=\"color:#1976D2\">x</a>)")},
      {"link_and_image", QStringLiteral("[d](https://x.org/d) ![a](https://x.org/a.png)"),
       QStringLiteral("<a href=\"https://x.org/d\" style=\"color:#1976D2\">d</a> <img "
                      "alt=\"a\" src=\"https://x.org/a.png\" style=\"max-width:100%;height:auto;"
                      "border-radius:8px;margin:8px 0\">")},
      {"quote", QStringLiteral("> a\n> b"),
       QStringLiteral(
           "<blockquote style=\"border-left:3px solid #1976D2;margin:6px 0;padding:2px 0 "
           "2px 12px;color:#555\">a<br>b</blockquote>")},
      {"rule", QStringLiteral("---"),
       QStringLiteral("<hr style=\"border:none;border-top:1px solid #e0e0e0;margin:10px 0\">")},
      {"seven_hashes_and_no_blank", QStringLiteral("####### x\n#x"),
       QStringLiteral("####### x<br>\n#x")},
      {"h6", QStringLiteral("###### six"),
       QStringLiteral("<h6 style=\"margin:8px 0 3px;font-size:0.9em\">six</h6>")},
      {"linear_gradient_button",
       QStringLiteral("<a href=\"https://x.org\" style=\"background: linear-gradient(135deg, "
                      "#667eea 0%, #764ba2 100%)\">Go</a>"),
       QStringLiteral("<a href=\"https://x.org\" style=\"background-color:#667eea 0%, #764ba2 "
                      "100%);display:inline-block\">Go</a>")},
      {"radial_gradient_button",
       QStringLiteral("<a href=\"https://x.org\" style=\"background: radial-gradient(circle, red, "
                      "blue)\">Go</a>"),
       QStringLiteral("<a href=\"https://x.org\" style=\"background-color:#6c63ff;display:inline-"
                      "block\">Go</a>")},
      {"nul_cannot_forge_a_placeholder",
       QStringLiteral("<i>a</i>") + QChar(0) + QStringLiteral("HTML_BLOCK_0") + QChar(0),
       QStringLiteral("<i>a</i>HTML_BLOCK_0")},
  };
}

TEST(Markdown, StyledFragmentTable) {
  // The fragment is sanitised without its outer "<p>" on purpose. An HTML parser closes a
  // paragraph when a block such as "<ul>" or "<table>" opens, so the wrapped text would not come
  // back unchanged. For the same reason the wrapping has to happen after sanitising and not
  // before.
  for (const FragmentCase& c : fragmentCases()) {
    const QString out = markdownToStyledHtml(c.markdown);
    EXPECT_EQ(out, "<p>" + c.fragment + "</p>") << c.name;
    // What is inside the paragraph already passes the sanitiser unchanged.
    EXPECT_EQ(sanitizeHtml(c.fragment), c.fragment) << c.name;
  }
}

TEST(Markdown, EmptyText) {
  // The fragment form wraps even empty text in a paragraph, whereas the page form below leaves its
  // body empty.
  EXPECT_EQ(markdownToStyledHtml(QString()), QStringLiteral("<p></p>"));
  const QString page = markdownToHtmlPage(QString(), false);
  EXPECT_TRUE(page.endsWith(QStringLiteral("</style></head><body>\n</body></html>")));
}

TEST(Markdown, BlankLineStartsAParagraphThatOpensWithABreak) {
  const QString out = markdownToStyledHtml(QStringLiteral("a\n\nb"));
  // Of the two line feeds one still shows as a "<br>" at the head of the new paragraph. How the
  // first paragraph closes is not pinned here.
  EXPECT_TRUE(out.contains(QStringLiteral("<p><br>\nb</p>"))) << out.toStdString();
}

TEST(Markdown, TableInThePageForm) {
  // The same table rules as in the fragment form, but with bare tags, since the sheet styles them.
  // The empty middle cell is dropped, so "| a |  | c |" gives two cells under two headings.
  const QString page =
      markdownToHtmlPage(QStringLiteral("| h1 | h2 |\n|---|---|\n| a |  | c |\n| d | e |"), false);
  EXPECT_EQ(pageBody(page),
            QStringLiteral("<table><thead><tr><th>h1</th><th>h2</th></tr></thead><tbody><tr><td>a"
                           "</td><td>c</td></tr><tr><td>d</td><td>e</td></tr></tbody></table>"));
}

TEST(Markdown, CrLfHeadingHoldsNoCarriageReturn) {
  const QString out = markdownToStyledHtml(QStringLiteral("# Title\r\nbody"));
  EXPECT_TRUE(
      out.contains(QStringLiteral("<h1 style=\"margin:14px 0 4px;font-size:1.4em\">Title</h1>")))
      << out.toStdString();
  // Looks at the whole output and not just the heading: a CR left anywhere, for instance before
  // the "<br>" of the next line, would fail too.
  EXPECT_FALSE(out.contains(u'\r'));
  const QString page = markdownToHtmlPage(QStringLiteral("## Two\r\n"), true);
  EXPECT_TRUE(page.contains(QStringLiteral("<h2>Two</h2>")));
  EXPECT_FALSE(page.contains(u'\r'));
}

TEST(Markdown, OtherLineEndsEndAHeadingToo) {
  // "." stops at U+2028 and U+2029 as it does at LF and CR.
  const QString out = markdownToStyledHtml(QStringLiteral("# a\u2028b"));
  // The separator itself survives after the closing tag and is not turned into a "<br>". Matching
  // from ">a" keeps the heading's style out of this check.
  EXPECT_TRUE(out.contains(QStringLiteral(">a</h1>\u2028b"))) << out.toStdString();
}

TEST(Markdown, PageFormMarkupAndStyleSheet) {
  // One text with a sample of each construct on neighbouring lines, so a step that needs a blank
  // line before its block would show up here.
  const QString md = QStringLiteral(
      "# T\n:::info\nx\n:::\n- a\n`c`\n> q\n---\n[l](https://x.org) ![i](https://x.org/i.png)\n"
      "```\nk\n```");
  const QString light = markdownToHtmlPage(md, false);
  // Pins the start of the page verbatim, up to the end of the body rule; the checks after it
  // sample single rules from the rest of the sheet.
  EXPECT_TRUE(light.startsWith(QStringLiteral(
      "<!DOCTYPE html><html><head>\n<meta name=\"viewport\" content=\"width=device-width, "
      "initial-scale=1.0\">\n<style>\nbody{font-family:-apple-system,BlinkMacSystemFont,\"Segoe "
      "UI\",sans-serif;padding:12px 14px;line-height:1.5;word-wrap:break-word;color:#1a1a1a;"
      "background:#ffffff;max-width:100%}\n")));
  EXPECT_TRUE(light.contains(QStringLiteral(
      "th,td{border:1px solid #ddd;padding:6px 8px;text-align:left}th{background:#f4f4f4}\n")));
  EXPECT_TRUE(light.contains(QStringLiteral(
      "::-webkit-scrollbar-thumb{background:#e0e0e0;border-radius:4px}\n</style></head><body>")));
  EXPECT_EQ(light.count(QStringLiteral("<style>")), 1);
  const QString body = pageBody(light);
  // Each piece is searched for by itself, so the breaks between blocks are not fixed. The
  // admonition box is the exception that keeps its inline style in the page form, with wider
  // spacing than in the fragment form.
  for (const char* piece :
       {"<h1>T</h1>", "<ul><li>a</li>", "<code>c</code>", "<blockquote>q</blockquote>", "<hr>",
        "<a href=\"https://x.org\">l</a>", "<img alt=\"i\" src=\"https://x.org/i.png\">",
        "<pre><code>k</code></pre>",
        "<div style=\"background:#e3f2fd;border-left:4px solid #1565c0;border-radius:6px;"
        "padding:12px 16px;margin:12px 0\"><strong style=\"color:#1565c0\">INFO</strong><br>x"
        "</div>"})
    EXPECT_TRUE(body.contains(QString::fromUtf8(piece))) << piece << "\n" << body.toStdString();
  // Headings and list items in the fragment form have styles that begin with "margin", so this
  // finds them leaking into the page. It cannot simply look for "style=", because the admonition
  // box has one that begins with "background".
  EXPECT_FALSE(body.contains(QStringLiteral("style=\"margin")));

  const QString dark = markdownToHtmlPage(md, true);
  EXPECT_TRUE(dark.contains(QStringLiteral("color:#e0e0e0;background:#1e1e1e;max-width:100%}")));
  EXPECT_TRUE(dark.contains(QStringLiteral("pre{background:#2d2d2d;")));
  EXPECT_TRUE(dark.contains(QStringLiteral("hr{border:none;border-top:1px solid #444;")));
  // The theme changes the sheet and nothing else. The admonition box, whose colours stand in the
  // body, therefore looks the same in both themes.
  EXPECT_EQ(pageBody(dark), body);
}

TEST(Markdown, InputOnWhichAPatternGivesUpIsShownAsPlainSanitisedText) {
  // A hundred thousand quoted lines: the quote pattern's repeated group runs out of the engine's
  // stack, which must not read as "no quote here".
  QString md;
  for (int i = 0; i < 100000; ++i) md += QStringLiteral("> **a** <i>\n");
  const QString out = markdownToStyledHtml(md);
  // The fallback covers the whole text and not just the quotes: the stars stay as typed, "<i>" is
  // escaped and line ends still become "<br>". The message is cut to 200 characters, as the output
  // is huge.
  EXPECT_TRUE(out.startsWith(QStringLiteral("<p>&gt; **a** &lt;i&gt;<br>\n&gt; **a**")))
      << out.left(200).toStdString();
  EXPECT_TRUE(out.endsWith(QStringLiteral("</p>")));
  // No half-finished result may get through: had another step's output been kept, the bold text
  // would appear here.
  EXPECT_FALSE(out.contains(QStringLiteral("<strong>")));
  const QString page = markdownToHtmlPage(md, false);
  // The page form falls back in the same way, but without the surrounding paragraph.
  EXPECT_TRUE(pageBody(page).startsWith(QStringLiteral("&gt; **a** &lt;i&gt;<br>\n")));
}

TEST(Markdown, ManyUnclosedTagsAndAdmonitionsStayLinear) {
  QString md;
  // No ":::" stands at the start of a line until the very end, and no "<div>" is ever closed. At
  // 14 characters a round the text has some 280,000 characters, so a scan running from each of the
  // 20,000 openings to the end would take about 2.8 thousand million steps. No time limit is
  // asserted; a slow scan shows in the running time alone.
  for (int i = 0; i < 20000; ++i) md += QStringLiteral("<div>:::tip\nx ");
  md += QStringLiteral("\n:::\n");
  const QString out = markdownToStyledHtml(md);  // seconds, were either scan quadratic
  EXPECT_TRUE(out.startsWith(QStringLiteral("<p><div>"))) << out.left(100).toStdString();
}

}  // namespace
}  // namespace vusk::content
