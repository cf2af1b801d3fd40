/*
 * Turns the knowledge base's markdown into HTML by running a fixed sequence of pattern rewrites
 * over one string, so each step sees what the earlier ones wrote. Raw HTML and fenced code are
 * swapped for numbered placeholders before the inline rewrites start, then put back just ahead of
 * a last pass through sanitizeHtml. One pipeline serves both public converters, and a Markup value
 * picks between elements with inline styles and bare tags for a page with its own style sheet. The
 * fragment converter adds a finishing pass over the style values. When RegexGaveUp is thrown, both
 * converters drop the partial result and start again from the untouched input as escaped text.
 */
#include "panel_content/markdown.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <vector>

#include "panel_content/ecma_regex.h"
#include "panel_content/html_sanitizer.h"

namespace vusk::content {

namespace {

// --- the markup of the two forms --------------------------------------------------------------

struct Markup {
  // True puts inline styles on the elements built here, for markdownToStyledHtml. False writes
  // bare tags and leaves their look to the style sheet in page(). Admonitions carry inline styles
  // in both forms, because that sheet has no rule for them. The methods insert their arguments as
  // given, so escaping and sanitising are left to the callers.
  bool styled;

  QString admonition(const QString& background, const QString& accent, const QString& title,
                     const QString& body) const {
    // The two boxes differ in border width, padding and margin. `arg` runs on this constant alone,
    // and title and body are joined with `+` afterwards, so a "%1" typed in a notice is left as
    // text instead of being replaced by the colour.
    const QString box = styled ? QStringLiteral(
                                     "border-left:3px solid %1;border-radius:6px;"
                                     "padding:8px 12px;margin:8px 0")
                               : QStringLiteral(
                                     "border-left:4px solid %1;border-radius:6px;"
                                     "padding:12px 16px;margin:12px 0");
    return "<div style=\"background:" + background + u';' + box.arg(accent) +
           "\"><strong style=\"color:" + accent + "\">" + title + "</strong><br>" + body + "</div>";
  }
  QString codeBlock(const QString& escaped) const {
    if (!styled) return "<pre><code>" + escaped + "</code></pre>";
    return "<pre style=\"background:#f4f4f4;padding:10px;border-radius:6px;overflow-x:auto;"
           "margin:6px 0\"><code style=\"font-family:monospace;font-size:0.9em\">" +
           escaped + "</code></pre>";
  }
  QString rule() const {
    return styled ? QStringLiteral(
                        "<hr style=\"border:none;border-top:1px solid #e0e0e0;"
                        "margin:10px 0\">")
                  : QStringLiteral("<hr>");
  }
  QString heading(int level, const QString& text) const {
    // Indexed by level - 1, so level has to be 1 to 6. The heading loop in convert() keeps to that
    // range.
    static const char* const kStyles[] = {
        "margin:14px 0 4px;font-size:1.4em",  "margin:12px 0 4px;font-size:1.2em",
        "margin:10px 0 3px;font-size:1.08em", "margin:8px 0 3px;font-size:1em",
        "margin:8px 0 3px;font-size:0.95em",  "margin:8px 0 3px;font-size:0.9em"};
    const QString tag = u'h' + QString::number(level);
    const QString open =
        styled ? u'<' + tag + " style=\"" + QLatin1StringView(kStyles[level - 1]) + "\">"
               : u'<' + tag + u'>';
    return open + text + "</" + tag + u'>';
  }
  QString inlineCode(const QString& text) const {
    return (styled ? QStringLiteral("<code style=\"background:#f4f4f4;padding:2px 4px;"
                                    "border-radius:3px;font-size:0.9em\">")
                   : QStringLiteral("<code>")) +
           text + "</code>";
  }
  // Arguments come in the order the markdown has them, alt text first. link() below takes the
  // address first, although the markdown puts it second, so its caller swaps the captures.
  QString image(const QString& alt, const QString& src) const {
    return "<img alt=\"" + alt + "\" src=\"" + src +
           (styled ? QStringLiteral("\" style=\"max-width:100%;height:auto;border-radius:8px;"
                                    "margin:8px 0\">")
                   : QStringLiteral("\">"));
  }
  QString link(const QString& href, const QString& text) const {
    return "<a href=\"" + href + (styled ? "\" style=\"color:#1976D2\">" : "\">") + text + "</a>";
  }
  QString listItem(const QString& text) const {
    return (styled ? QStringLiteral("<li style=\"margin:2px 0\">") : QStringLiteral("<li>")) +
           text + "</li>";
  }
  QString list(const QString& items) const {
    return (styled ? QStringLiteral("<ul style=\"padding-left:22px;margin:4px 0\">")
                   : QStringLiteral("<ul>")) +
           items + "</ul>";
  }
  QString quote(const QString& text) const {
    return (styled ? QStringLiteral("<blockquote style=\"border-left:3px solid #1976D2;"
                                    "margin:6px 0;padding:2px 0 2px 12px;color:#555\">")
                   : QStringLiteral("<blockquote>")) +
           text + "</blockquote>";
  }
  QString tableOpen() const {
    return styled ? QStringLiteral("<table style=\"border-collapse:collapse;width:100%\">")
                  : QStringLiteral("<table>");
  }
  QString headerCell(const QString& text) const {
    return (styled ? QStringLiteral("<th style=\"border:1px solid #ddd;padding:8px;"
                                    "text-align:left;background:#f4f4f4\">")
                   : QStringLiteral("<th>")) +
           text + "</th>";
  }
  QString bodyCell(const QString& text) const {
    return (styled ? QStringLiteral("<td style=\"border:1px solid #ddd;padding:8px;"
                                    "text-align:left\">")
                   : QStringLiteral("<td>")) +
           text + "</td>";
  }
};

// The colours for one kind of admonition. `kind` has to be in lower case, because
// replaceAdmonitions lower-cases the word from the text before comparing.
struct AdmonitionColours {
  const char16_t* kind;
  const char16_t* background;
  const char16_t* accent;
};
constexpr AdmonitionColours kAdmonitions[] = {{u"tip", u"#e8f5e9", u"#2e7d32"},
                                              {u"warning", u"#fff8e1", u"#f57f17"},
                                              {u"danger", u"#fce4ec", u"#c62828"},
                                              {u"info", u"#e3f2fd", u"#1565c0"}};

// --- placeholders -----------------------------------------------------------------------------

// Raw HTML and code blocks set aside while the inline rewrites run: U+0000, "HTML_BLOCK_", the
// number, U+0000. The input holds no U+0000, so only these can.
class Placeholders {
 public:
  // The number in the key is the entry's index in entries_, taken before the push, so the first
  // key holds 0. Entries are not removed or reordered, which keeps keys already written into the
  // text valid. The key has no asterisk, back-quote or bracket, so the inline rewrites pass over
  // it.
  QString add(QString html, QString source) {
    const QString key =
        QChar(0) + QStringLiteral("HTML_BLOCK_") + QString::number(entries_.size()) + QChar(0);
    entries_.push_back({std::move(html), std::move(source)});
    return key;
  }
  // Every placeholder in `text` replaced by its HTML (html) or by the text it stood for.
  QString resolve(const QString& text, bool html) const {
    // Goes through the text once and does not scan what it inserts, so a key inside an entry's own
    // HTML or source would stay as it is. For example U+0000 "HTML_BLOCK_0" U+0000 between "a" and
    // "b" gives "a", entry 0, "b". A U+0000 that starts no valid key is copied, and the search
    // goes on from the next character.
    if (!text.contains(QChar(0))) return text;
    static const QLatin1StringView kPrefix("HTML_BLOCK_");
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
      const qsizetype open = text.indexOf(QChar(0), i);
      if (open < 0) break;
      out += QStringView(text).mid(i, open - i);
      const qsizetype close = text.indexOf(QChar(0), open + 1);
      bool ok = false;
      if (close > open && QStringView(text).mid(open + 1).startsWith(kPrefix)) {
        // The digits lie between the prefix and the closing U+0000. toLongLong clears `ok` when
        // they are empty or not a number, and the range check below keeps the index inside
        // entries_.
        const qsizetype n = QStringView(text)
                                .mid(open + 1 + kPrefix.size(), close - open - 1 - kPrefix.size())
                                .toLongLong(&ok);
        ok = ok && n >= 0 && n < qsizetype(entries_.size());
        if (ok) {
          out += html ? entries_[size_t(n)].html : entries_[size_t(n)].source;
          i = close + 1;
        }
      }
      if (!ok) {
        out += text[open];
        i = open + 1;
      }
    }
    out += QStringView(text).mid(i);
    return out;
  }

 private:
  struct Entry {
    QString html;
    QString source;
  };
  std::vector<Entry> entries_;
};

// ASCII on purpose, to agree with the [a-zA-Z] classes of the start tag pattern. QChar::isLetter
// would also accept letters such as "é" and index end tags that the pattern could not pair.
bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isAsciiLetterOrDigit(QChar c) { return isAsciiLetter(c) || (c >= u'0' && c <= u'9'); }

// Step 1: "<([a-zA-Z][a-zA-Z0-9]*)\b[^>]*>[\s\S]*?</\1>|<([a-zA-Z][a-zA-Z0-9]*)\b[^>]*/?>".
// The start tag is found by its pattern; the lazy run to the first end tag of the same name is
// looked up in an index of the text's end tags instead of being scanned for from every start tag,
// so that thousands of unclosed tags cost one pass, not one pass each. The matches are the same.
QString setAsideRawHtml(const QString& text, Placeholders& table) {
  // Only start tags match, since a letter must follow "<". An end tag left without its start tag
  // therefore stays in the text until the final sanitising.
  static const QRegularExpression kStartTag = ecmaRegex("<([a-zA-Z][a-zA-Z0-9]*)\\b[^>]*>");
  const qsizetype lastClose = text.lastIndexOf(u'>');
  if (lastClose < 0) return text;
  // No match reaches past the last ">": the search never looks further.
  const QString searched = text.left(lastClose + 1);

  // Positions of "</name>" for each name, in ascending order because the text is scanned forward;
  // the binary search below depends on that. Names are kept as written, so "<B>" is not closed by
  // "</b>". An end tag with a blank before its ">" is not indexed, just as the pattern's "</\1>"
  // would not match it.
  QHash<QString, std::vector<qsizetype>> endTags;
  for (qsizetype p = text.indexOf(u"</"); p >= 0; p = text.indexOf(u"</", p + 2)) {
    qsizetype j = p + 2;
    if (j >= text.size() || !isAsciiLetter(text[j])) continue;
    while (j < text.size() && isAsciiLetterOrDigit(text[j])) ++j;
    if (j < text.size() && text[j] == u'>') endTags[text.mid(p + 2, j - p - 2)].push_back(p);
  }

  QString out;
  qsizetype copied = 0;
  for (;;) {
    const QRegularExpressionMatch m = firstMatch(searched, kStartTag, copied);
    if (!m.hasMatch()) break;
    const qsizetype start = m.capturedStart();
    qsizetype end = m.capturedEnd();
    const auto found = endTags.constFind(m.captured(1));
    if (found != endTags.cend()) {
      // The first end tag at or after the end of the start tag. The 3 counts "</" and ">": in
      // "<b>x</b>" the start tag ends at 3, the end tag begins at 4, and the match ends at 4 + 1 +
      // 3 = 8. With no end tag left, the start tag alone is set aside. Nesting is not counted, so
      // "<div><div>a</div>b</div>" is cut after the first "</div>".
      const auto at = std::lower_bound(found->begin(), found->end(), end);
      if (at != found->end()) end = *at + m.capturedLength(1) + 3;
    }
    const QString source = text.mid(start, end - start);
    out += QStringView(text).mid(copied, start - copied);
    // The block is sanitised on its own, while the untouched source is kept beside it for the case
    // where it turns out to sit inside a code fence.
    out += table.add(sanitizeHtml(source), source);
    copied = end;
  }
  // A match is at least three characters long, so `copied` is still 0 only when nothing was set
  // aside.
  if (copied == 0) return text;
  out += QStringView(text).mid(copied);
  return out;
}

// The four line terminators of ECMAScript, so that the hand-made search for closing lines agrees
// with "^" and "$" in the patterns.
bool isLineEnd(QChar c) { return c == u'\n' || c == u'\r' || c == u'\x2028' || c == u'\x2029'; }

// Step 2: "^:::[ \t]*(\w+)[ \t]*(.*?)\n([\s\S]*?)\n?^:::[ \t]*$" (multi-line). The opening line
// is found by its pattern; the lazy body ends at the first closing line (":::" and blanks alone)
// after it, looked up in a list of the closing lines made in one pass, so that many unclosed
// admonitions cost one pass instead of one pass each. The matches are the same.
QString replaceAdmonitions(const QString& text, const Markup& m) {
  static const QRegularExpression kOpening = ecmaRegex("^:::[ \\t]*(\\w+)[ \\t]*(.*?)\\n", true);
  // Starts of the closing lines, and where each one's ":::[ \t]*" ends.
  std::vector<qsizetype> closingStarts;
  // Runs parallel to closingStarts: the same index describes the same closing line.
  std::vector<qsizetype> closingEnds;
  // Advances by one character, not three, because runs of colons overlap. The line-start test then
  // drops each hit that does not begin a line.
  for (qsizetype p = text.indexOf(QStringLiteral(":::")); p >= 0;
       p = text.indexOf(QStringLiteral(":::"), p + 1)) {
    if (p > 0 && !isLineEnd(text[p - 1])) continue;
    qsizetype e = p + 3;
    while (e < text.size() && (text[e] == u' ' || text[e] == u'\t')) ++e;
    if (e < text.size() && !isLineEnd(text[e])) continue;
    closingStarts.push_back(p);
    closingEnds.push_back(e);
  }
  // Without a closing line no admonition can match, so the search for opening lines is skipped.
  if (closingStarts.empty()) return text;

  QString out;
  qsizetype copied = 0;
  qsizetype offset = 0;
  bool replaced = false;
  for (;;) {
    const QRegularExpressionMatch open = firstMatch(text, kOpening, offset);
    if (!open.hasMatch()) break;
    const qsizetype bodyStart = open.capturedEnd();
    // Searching from bodyStart keeps the opening line from closing itself. In ":::tip Hi", line
    // feed, "Body", line feed, ":::", the body starts at 10 and the closing line at 15. The line
    // feed at 14 is left out, so the body is 10 to 14 and the match ends at 18. For an empty body
    // q equals bodyStart, and the check below keeps the opening line's own line feed out of it.
    const auto at = std::lower_bound(closingStarts.begin(), closingStarts.end(), bodyStart);
    if (at == closingStarts.end()) break;  // no closing line after this one or any later one
    const qsizetype q = *at;
    // "\n?" takes the line feed before the closing line when it is part of the body's run
    const qsizetype bodyEnd = (q - 1 >= bodyStart && text[q - 1] == u'\n') ? q - 1 : q;
    const qsizetype end = closingEnds[size_t(at - closingStarts.begin())];

    const QString kind = open.captured(1).toLower();
    QString title = ecmaTrim(open.captured(2));
    // An untitled admonition shows its kind in capitals: ":::tip" gets the title "TIP".
    if (title.isEmpty()) title = kind.toUpper();
    QString body = ecmaTrim(QStringView(text).mid(bodyStart, bodyEnd - bodyStart));
    // With its line feeds gone, the body sits on the line that begins with "<div". The later
    // rewrites anchored to a line start, such as headings and bullets, then do not match after
    // those breaks, while emphasis, links and other inline forms still do.
    body.replace(u'\n', QStringLiteral("<br>"));
    // A kind that is not in kAdmonitions keeps these neutral colours and is still drawn as a box.
    QString background = QStringLiteral("#f5f5f5");
    QString accent = QStringLiteral("#333");
    for (const auto& a : kAdmonitions) {
      if (kind == QStringView(a.kind)) {
        background = QString::fromUtf16(a.background);
        accent = QString::fromUtf16(a.accent);
      }
    }
    out += QStringView(text).mid(copied, open.capturedStart() - copied);
    out += m.admonition(background, accent, title, body);
    // The search resumes behind the closing line, so that line cannot be used again and a ":::"
    // opening inside a body is not treated as a nested admonition.
    copied = offset = end;
    replaced = true;
  }
  if (!replaced) return text;
  out += QStringView(text).mid(copied);
  return out;
}

QString escapeCode(QString text) {
  // The ampersand has to go first. Done last, it would turn the "&lt;" made from "<" into
  // "&amp;lt;", and the reader would see the reference instead of the sign.
  text.replace(u'&', QStringLiteral("&amp;"));
  text.replace(u'<', QStringLiteral("&lt;"));
  text.replace(u'>', QStringLiteral("&gt;"));
  return text;
}

// A row's outer bars yield empty pieces, which are dropped here along with blank cells: "| a || b
// |" gives "a" and "b". A row with a blank cell therefore has fewer cells than its header.
QStringList cellsOf(const QString& row) {
  QStringList cells;
  for (const QString& piece : row.split(u'|')) {
    const QString cell = ecmaTrim(piece);
    if (!cell.isEmpty()) cells << cell;
  }
  return cells;
}

QString convert(const QString& markdown, const Markup& m) {
  using Match = QRegularExpressionMatch;
  // Must come before the first placeholder is made, because a U+0000 from the input could
  // otherwise be read as part of a key.
  QString text = withoutNulAndLoneSurrogates(markdown);
  Placeholders table;

  // 1. raw HTML
  text = setAsideRawHtml(text, table);

  // 2. admonitions
  text = replaceAdmonitions(text, m);

  // 3. fenced code: what step 1 set aside inside the fence shows as its source
  static const QRegularExpression kFence = ecmaRegex("```[\\w]*\\n?([\\s\\S]*?)```", true);
  // Runs before the inline rewrites, so asterisks or brackets in code stay as typed. For a fence
  // holding "<b>x</b>", step 1 has already left a key there; resolving it to the source and then
  // escaping gives "&lt;b&gt;x&lt;/b&gt;". A language word after the opening marks is outside the
  // capture and is dropped.
  text = replaceEvery(text, kFence, [&](const Match& x) {
    const QString source = table.resolve(x.captured(1), false);
    const QString code = ecmaTrim(escapeCode(source));
    return table.add(m.codeBlock(code), x.captured(0));
  });

  // 4. horizontal rule
  static const QRegularExpression kRule = ecmaRegex("^---+$", true);
  text = replaceEvery(text, kRule, [&](const Match&) { return m.rule(); });

  // 5. headings, deepest first
  static const std::vector<QRegularExpression> kHeadings = [] {
    // Index 0 holds the pattern for six marks and index 5 the one for a single mark, hence the 6 -
    // n below. Each pattern needs a blank right after its marks, so "## A" matches level 2 and not
    // level 1.
    std::vector<QRegularExpression> list;
    for (int n = 6; n >= 1; --n)
      list.push_back(ecmaRegex(u'^' + QString(n, u'#') + " (.+)$", true));
    return list;
  }();
  for (int n = 6; n >= 1; --n) {
    text = replaceEvery(text, kHeadings[size_t(6 - n)],
                        [&](const Match& x) { return m.heading(n, x.captured(1)); });
  }

  // 6-8. emphasis
  static const QRegularExpression kBoldItalic = ecmaRegex("\\*\\*\\*(.*?)\\*\\*\\*");
  text = replaceEvery(text, kBoldItalic, [](const Match& x) {
    return "<strong><em>" + x.captured(1) + "</em></strong>";
  });
  static const QRegularExpression kBold = ecmaRegex("\\*\\*(.*?)\\*\\*");
  text = replaceEvery(text, kBold,
                      [](const Match& x) { return "<strong>" + x.captured(1) + "</strong>"; });
  static const QRegularExpression kItalic = ecmaRegex("\\*(.*?)\\*");
  text =
      replaceEvery(text, kItalic, [](const Match& x) { return "<em>" + x.captured(1) + "</em>"; });

  // 9. inline code
  static const QRegularExpression kInlineCode = ecmaRegex("`([^`]+)`");
  text =
      replaceEvery(text, kInlineCode, [&](const Match& x) { return m.inlineCode(x.captured(1)); });

  // 10-11. images and links
  static const QRegularExpression kImage = ecmaRegex("!\\[([^\\]]*)\\]\\(([^)]+)\\)");
  // Images must go before links, since "![a](u)" contains "[a](u)". The link pattern would
  // otherwise take that part and leave a lone "!" in front of it. Addresses are inserted as
  // captured, and the closing sanitizeHtml checks their schemes.
  text = replaceEvery(text, kImage,
                      [&](const Match& x) { return m.image(x.captured(1), x.captured(2)); });
  static const QRegularExpression kLink = ecmaRegex("\\[([^\\]]+)\\]\\(([^)]+)\\)");
  text = replaceEvery(text, kLink,
                      [&](const Match& x) { return m.link(x.captured(2), x.captured(1)); });

  // 12-14. lists: bullet items, their runs, then numbered items (never wrapped)
  static const QRegularExpression kBullet = ecmaRegex("^[-*+] (.+)$", true);
  // Each bullet line becomes an item here, and the next step wraps neighbouring items: "- a" and
  // "- b" on two lines end up in one "<ul>". Numbered items are made after the wrapping, which is
  // why they stay outside it.
  text = replaceEvery(text, kBullet, [&](const Match& x) { return m.listItem(x.captured(1)); });
  static const QRegularExpression kStyledRun = ecmaRegex("(<li[^>]*>.*?</li>\\n?)+");
  static const QRegularExpression kPlainRun = ecmaRegex("(<li>.*?</li>\\n?)+");
  // In the styled form listItem() writes a style attribute into the tag, so its run pattern has to
  // allow attributes.
  text = replaceEvery(text, m.styled ? kStyledRun : kPlainRun,
                      [&](const Match& x) { return m.list(x.captured(0)); });
  static const QRegularExpression kNumbered = ecmaRegex("^\\d+\\. (.+)$", true);
  text = replaceEvery(text, kNumbered, [&](const Match& x) { return m.listItem(x.captured(1)); });

  // 15. block quotes
  static const QRegularExpression kQuote = ecmaRegex("(^> .+(\\n> .+)*)", true);
  static const QRegularExpression kQuoteMark = ecmaRegex("^> ", true);
  text = replaceEvery(text, kQuote, [&](const Match& x) {
    // Strips the mark from each line before the lines are joined, because "^" finds the marks only
    // while the line feeds are there. "> a" followed by "> b" gives "a<br>b".
    QString inner = replaceEvery(x.captured(0), kQuoteMark, [](const Match&) { return QString(); });
    inner.replace(u'\n', QStringLiteral("<br>"));
    return m.quote(inner);
  });

  // 16. tables (the separator row is dropped; empty cells disappear)
  static const QRegularExpression kTable =
      ecmaRegex("(^\\|.+\\|[ \\t]*\\n)(^\\|[-| :]+\\|[ \\t]*\\n)((?:^\\|.+\\|[ \\t]*\\n?)+)", true);
  text = replaceEvery(text, kTable, [&](const Match& x) {
    QString html = m.tableOpen() + "<thead><tr>";
    for (const QString& cell : cellsOf(ecmaTrim(x.captured(1)))) html += m.headerCell(cell);
    html += "</tr></thead><tbody>";
    // Trimming removes the line feed after the last row, which would otherwise split off an empty
    // piece and add an empty "<tr>".
    for (const QString& row : ecmaTrim(x.captured(3)).split(u'\n')) {
      html += "<tr>";
      for (const QString& cell : cellsOf(ecmaTrim(row))) html += m.bodyCell(cell);
      html += "</tr>";
    }
    return html + "</tbody></table>";
  });

  // 17-18. paragraphs and line breaks
  static const QRegularExpression kParagraph = ecmaRegex("\\n\\n+");
  text = replaceEvery(text, kParagraph, [](const Match&) { return QStringLiteral("\n</p><p>\n"); });
  // Leaves a line feed alone when a tag or a placeholder follows, so block elements do not get an
  // extra break above them: "a" and "b" on two lines get a "<br>", "a" above a heading does not.
  // It has to run while the placeholders are still in the text, or the line feeds inside code
  // blocks would be rewritten too.
  static const QRegularExpression kLineBreak = ecmaRegex("(?<!</p>)\\n(?!<|\\x{0})");
  text = replaceEvery(text, kLineBreak, [](const Match&) { return QStringLiteral("<br>\n"); });

  // 19-20. placeholders back, then the whole through the sanitiser
  return sanitizeHtml(table.resolve(text, true));
}

// What a failed input shows: its text, escaped, line by line.
QString plainText(const QString& markdown) {
  QString text = escapeCode(withoutNulAndLoneSurrogates(markdown));
  // Added after the escaping, so that the break tags themselves are not escaped.
  text.replace(u'\n', QStringLiteral("<br>\n"));
  return sanitizeHtml(text);
}

// Expects output of sanitizeHtml, whose double-quoted attribute values the link pattern relies on.
// The gradient steps come before the link step, so a link that had a gradient has a
// background-color by the time it is looked at.
QString finishFragment(QString text) {
  using Match = QRegularExpressionMatch;
  static const QRegularExpression kLinearGradient = ecmaRegex(
      "background\\s*:\\s*linear-gradient\\([^)]*?(?:,\\s*)(#[0-9a-fA-F]{3,8}|\\w+)", false, true);
  text = replaceEvery(text, kLinearGradient,
                      [](const Match& x) { return "background-color:" + x.captured(1); });
  static const QRegularExpression kGradient =
      ecmaRegex("background\\s*:\\s*(?:linear|radial|conic)-gradient\\([^)]+\\)", false, true);
  static const QRegularExpression kHex = ecmaRegex("#[0-9a-fA-F]{3,8}");
  // Replaces the whole gradient by its first hex colour: "background:radial-gradient(circle, #abc,
  // #def)" becomes "background-color:#abc". A gradient with named colours alone gets the fixed
  // #6c63ff.
  text = replaceEvery(text, kGradient, [](const Match& x) {
    const QRegularExpressionMatch hex = firstMatch(x.captured(0), kHex);
    return "background-color:" + (hex.hasMatch() ? hex.captured(0) : QStringLiteral("#6c63ff"));
  });
  static const QRegularExpression kStyledLink =
      ecmaRegex("(<a\\b[^>]*style=\"[^\"]*?)(\")", false, true);
  // A link with a background colour is given "display:inline-block" unless its style already
  // mentions "display". Links written by Markup::link have a text colour alone and come back
  // unchanged.
  text = replaceEvery(text, kStyledLink, [](const Match& x) {
    const QString head = x.captured(1);
    if (head.contains(u"background-color") && !head.contains(u"display"))
      return head + ";display:inline-block" + x.captured(2);
    return x.captured(0);
  });
  // The finishing only edits style values; one more pass keeps its result inside the rules.
  return "<p>" + sanitizeHtml(text) + "</p>";
}

// Places `body` in the page as it is; both calls in markdownToHtmlPage pass text that sanitizeHtml
// returned. The dark flag changes the text, page, code and rule colours, and the scroll bar thumb
// follows the rule colour. Link, quote and table border colours are the same in both modes.
QString page(const QString& body, bool dark) {
  const QString text = dark ? QStringLiteral("#e0e0e0") : QStringLiteral("#1a1a1a");
  const QString background = dark ? QStringLiteral("#1e1e1e") : QStringLiteral("#ffffff");
  const QString code = dark ? QStringLiteral("#2d2d2d") : QStringLiteral("#f4f4f4");
  const QString rule = dark ? QStringLiteral("#444") : QStringLiteral("#e0e0e0");
  QString html = QStringLiteral(
      "<!DOCTYPE html><html><head>\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0\">\n"
      "<style>\n");
  html +=
      "body{font-family:-apple-system,BlinkMacSystemFont,\"Segoe UI\",sans-serif;"
      "padding:12px 14px;line-height:1.5;word-wrap:break-word;color:" +
      text + ";background:" + background + ";max-width:100%}\n";
  html += "img{max-width:100%;height:auto;border-radius:8px;margin:6px 0}\n";
  html +=
      "pre{background:" + code + ";padding:10px;border-radius:6px;overflow-x:auto;margin:8px 0}\n";
  html += "code{background:" + code +
          ";padding:2px 4px;border-radius:3px;font-size:.9em;font-family:monospace}\n";
  html += "a{color:#1976D2;text-decoration:none}\n";
  html += "a:hover{text-decoration:underline}\n";
  html +=
      "blockquote{border-left:3px solid #1976D2;margin:6px 0;padding:2px 0 2px 12px;"
      "color:#555}\n";
  html += "h1{font-size:1.4em;margin:14px 0 4px}\n";
  html += "h2{font-size:1.2em;margin:12px 0 4px}\n";
  html += "h3{font-size:1.08em;margin:10px 0 3px}\n";
  html += "h4{font-size:1em;margin:8px 0 3px}\n";
  html += "hr{border:none;border-top:1px solid " + rule + ";margin:10px 0}\n";
  html += "ul,ol{padding-left:22px;margin:4px 0}\n";
  html += "li{margin:2px 0}\n";
  html += "table{border-collapse:collapse;width:100%;margin:6px 0}\n";
  html += "th,td{border:1px solid #ddd;padding:6px 8px;text-align:left}";
  html += "th{background:" + code + "}\n";
  html += "p{margin:4px 0}\n";
  html += "::-webkit-scrollbar{width:8px;height:8px}\n";
  html += "::-webkit-scrollbar-thumb{background:" + rule + ";border-radius:4px}\n";
  html += "</style></head><body>" + body + "\n</body></html>";
  return html;
}

}  // namespace

QString markdownToStyledHtml(const QString& markdown) {
  try {
    // finishFragment runs inside the try as well, so a pattern that gives up during the finishing
    // also leads to the plain text form.
    return finishFragment(convert(markdown, Markup{true}));
  } catch (const RegexGaveUp&) {
    return "<p>" + plainText(markdown) + "</p>";
  }
}

QString markdownToHtmlPage(const QString& markdown, bool dark) {
  try {
    return page(convert(markdown, Markup{false}), dark);
  } catch (const RegexGaveUp&) {
    return page(plainText(markdown), dark);
  }
}

}  // namespace vusk::content
