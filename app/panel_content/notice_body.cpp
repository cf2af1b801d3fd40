/*
 * Prepares panel notices for display. A notice is first classed as HTML or markdown by looking for
 * known tags, and that choice decides whether its text is sanitised here or handed on as markdown
 * source. For the HTML form the theme is turned into CSS declarations per tag and joined into one
 * sheet; for the markdown form the same theme becomes Qt text formats and colours. Separate
 * helpers shrink and round pictures and turn the date values a panel may send into one display
 * format. The functions share no mutable state.
 */
#include "panel_content/notice_body.h"

#include <QDateTime>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include "foundation/user_messages.h"
#include "panel_content/html_sanitizer.h"

namespace vusk::content {

// Returns the render type, not a yes or no. One matching tag anywhere in the text is enough for
// HTML, and a blank text counts as markdown.
NoticeRenderType looksLikeHtml(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return NoticeRenderType::markdown;
  // The name must be followed by ">" or white space, so "<p>" and "<a href" match, while "a < b",
  // "</p>" and "<br/>" do not. Tags outside the list, such as "<b>", do not make a text HTML by
  // themselves.
  static const QRegularExpression tag(
      QStringLiteral("<(p|div|span|h[1-6]|ul|ol|li|br|hr|strong|em|a|img|table|tr|td|th|"
                     "blockquote|pre|code)[>\\s]"),
      QRegularExpression::CaseInsensitiveOption);
  return tag.match(trimmed).hasMatch() ? NoticeRenderType::html : NoticeRenderType::markdown;
}

// A missing content and an empty one both show the "noContent" message. Content made of blanks
// alone is not empty at that test, so it ends as markdown with an empty text. The HTML form is
// sanitised here, while the markdown form is trimmed source.
NoticeBody buildNoticeBody(const std::optional<QString>& content) {
  const QString text =
      content && !content->isEmpty() ? *content : userMessage("noContent", "No content");
  if (looksLikeHtml(text) == NoticeRenderType::html)
    return {NoticeRenderType::html, sanitizeHtml(text.trimmed())};
  return {NoticeRenderType::markdown, text.trimmed()};
}

QString colorToCssHex(const QColor& colour) {
  // The mask drops the alpha byte, so translucency is lost. The padding restores leading zeros
  // that the number loses: red 0, green 0x12, blue 0xff prints as "12ff" and becomes "#0012ff".
  return u'#' + QString::number(colour.rgb() & 0xFFFFFFu, 16).rightJustified(6, u'0');
}

namespace {

// A theme size as "<n>.<d>px": at least one digit after the point.
QString px(double size) {
  // Six decimals are written and trailing zeros cut until one digit is left after the point: 14
  // gives "14.0px" and 12.5 gives "12.5px".
  QString s = QString::number(size, 'f', 6);
  while (s.endsWith(u'0') && !s.endsWith(QStringLiteral(".0"))) s.chop(1);
  return s + QStringLiteral("px");
}

CssDeclarations heading(double size, const QString& weight, const NoticeTheme& t,
                        const char* margin) {
  return {{QStringLiteral("font-size"), px(size)},
          {QStringLiteral("font-weight"), weight},
          {QStringLiteral("color"), colorToCssHex(t.text)},
          {QStringLiteral("line-height"), QStringLiteral("1.3")},
          {QStringLiteral("margin"), QString::fromLatin1(margin)}};
}

// The tags noticeHtmlStyleSheet writes, in this order. A tag that gets a branch in
// noticeHtmlStyles must be added here too, or the sheet will not contain it.
const QStringList& styledTags() {
  static const QStringList tags{
      QStringLiteral("h1"),  QStringLiteral("h2"),         QStringLiteral("h3"),
      QStringLiteral("h4"),  QStringLiteral("h5"),         QStringLiteral("h6"),
      QStringLiteral("p"),   QStringLiteral("a"),          QStringLiteral("code"),
      QStringLiteral("pre"), QStringLiteral("blockquote"), QStringLiteral("ul"),
      QStringLiteral("ol"),  QStringLiteral("li"),         QStringLiteral("strong"),
      QStringLiteral("b"),   QStringLiteral("em"),         QStringLiteral("i"),
      QStringLiteral("hr"),  QStringLiteral("img")};
  return tags;
}

}  // namespace

// The tag name is matched without regard to case. A tag without a rule gives nullopt, not an empty
// list, so a caller can tell that there is nothing to apply.
std::optional<CssDeclarations> noticeHtmlStyles(const QString& tag, const NoticeTheme& t) {
  const QString name = tag.toLower();
  const QString bold = QStringLiteral("bold");
  // h1 and the pair h2 and h3 read the same theme size and differ in the fallback alone. With
  // headingSize set to 20 all three are 20 pixels; without it h1 is 22 and the others 16.
  const double heading1 = t.headingSize.value_or(22);
  const double headingRest = t.headingSize.value_or(16);
  const double small = t.smallHeadingSize.value_or(14);
  const double code = t.codeSize.value_or(12);
  if (name == u"h1") return heading(heading1, bold, t, "16px 0 12px 0");
  if (name == u"h2") return heading(headingRest, bold, t, "14px 0 10px 0");
  if (name == u"h3") return heading(headingRest, bold, t, "12px 0 8px 0");
  if (name == u"h4") return heading(small, bold, t, "10px 0 8px 0");
  if (name == u"h5" || name == u"h6")
    return heading(small, QStringLiteral("600"), t, "10px 0 8px 0");
  if (name == u"p")
    return CssDeclarations{{QStringLiteral("margin"), QStringLiteral("0 0 12px 0")},
                           {QStringLiteral("line-height"), QStringLiteral("1.6")}};
  if (name == u"a")
    return CssDeclarations{{QStringLiteral("color"), colorToCssHex(t.accent)},
                           {QStringLiteral("text-decoration"), QStringLiteral("underline")}};
  if (name == u"code")
    return CssDeclarations{{QStringLiteral("font-family"), QStringLiteral("monospace")},
                           {QStringLiteral("font-size"), px(code)},
                           {QStringLiteral("background-color"), colorToCssHex(t.codeSurface)},
                           {QStringLiteral("color"), colorToCssHex(t.codeText)},
                           {QStringLiteral("padding"), QStringLiteral("2px 4px")},
                           {QStringLiteral("border-radius"), QStringLiteral("4px")}};
  if (name == u"pre")
    return CssDeclarations{
        {QStringLiteral("font-family"), QStringLiteral("monospace")},
        {QStringLiteral("font-size"), px(code)},
        {QStringLiteral("background-color"), colorToCssHex(t.codeSurface)},
        {QStringLiteral("padding"), QStringLiteral("12px")},
        {QStringLiteral("margin"), QStringLiteral("8px 0")},
        {QStringLiteral("border"), QStringLiteral("1px solid ") + colorToCssHex(t.outline)},
        {QStringLiteral("border-radius"), QStringLiteral("8px")},
        {QStringLiteral("overflow"), QStringLiteral("auto")}};
  if (name == u"blockquote")
    return CssDeclarations{
        {QStringLiteral("color"), colorToCssHex(t.text)},
        {QStringLiteral("font-style"), QStringLiteral("italic")},
        {QStringLiteral("border-left"), QStringLiteral("4px solid ") + colorToCssHex(t.accent)},
        {QStringLiteral("padding-left"), QStringLiteral("12px")},
        {QStringLiteral("margin"), QStringLiteral("8px 0")}};
  if (name == u"ul" || name == u"ol")
    return CssDeclarations{{QStringLiteral("margin"), QStringLiteral("8px 0")},
                           {QStringLiteral("padding-left"), QStringLiteral("20px")}};
  if (name == u"li")
    return CssDeclarations{{QStringLiteral("margin-bottom"), QStringLiteral("4px")}};
  if (name == u"strong" || name == u"b")
    return CssDeclarations{{QStringLiteral("font-weight"), bold}};
  if (name == u"em" || name == u"i")
    return CssDeclarations{{QStringLiteral("font-style"), QStringLiteral("italic")}};
  if (name == u"hr")
    return CssDeclarations{
        {QStringLiteral("border"), QStringLiteral("none")},
        {QStringLiteral("border-top"), QStringLiteral("1px solid ") + colorToCssHex(t.outline)},
        {QStringLiteral("margin"), QStringLiteral("16px 0")}};
  if (name == u"img")
    return CssDeclarations{{QStringLiteral("margin"), QStringLiteral("8px 0")},
                           {QStringLiteral("max-width"), QStringLiteral("100%")},
                           {QStringLiteral("height"), QStringLiteral("auto")}};
  return std::nullopt;
}

// Writes one rule per line, for example "p { margin: 0 0 12px 0; line-height: 160%; }". The
// declarations from noticeHtmlStyles are adapted on the way, so the sheet differs from them for
// line heights and pictures.
QString noticeHtmlStyleSheet(const NoticeTheme& theme) {
  QString sheet;
  for (const QString& tag : styledTags()) {
    const std::optional<CssDeclarations> declarations = noticeHtmlStyles(tag, theme);
    if (!declarations) continue;
    sheet += tag + QStringLiteral(" {");
    for (const auto& [property, value] : *declarations) {
      QString v = value;
      // The rich-text renderer reads a line height as pixels or a percentage only, and sizes
      // pictures itself (the views fit them to their width).
      if (property == u"line-height") {
        bool number = false;
        const double factor = value.toDouble(&number);
        if (!number) continue;
        // A bare factor becomes a percentage, so 1.6 is written as "160%". A line height that is
        // not a plain number was skipped above.
        v = QString::number(factor * 100) + u'%';
      } else if (property == u"max-width" || (tag == u"img" && property == u"height")) {
        // After this skip an "img" rule has its margin left and nothing else.
        continue;
      }
      sheet += u' ' + property + QStringLiteral(": ") + v + u';';
    }
    sheet += QStringLiteral(" }\n");
  }
  return sheet;
}

namespace {

QColor faded(const QColor& c, double alpha) {
  QColor out = c;
  out.setAlphaF(c.alphaF() * alpha);
  return out;
}

QTextCharFormat charFormat(double size, int weight, const QColor& colour) {
  QTextCharFormat f;
  // Set as a property because theme sizes are in pixels, whereas setFontPointSize would read the
  // number as points.
  f.setProperty(QTextFormat::FontPixelSize, size);
  f.setFontWeight(weight);
  f.setForeground(colour);
  return f;
}

}  // namespace

NoticeMarkdownStyleSheet noticeMarkdownStyleSheet(const NoticeTheme& t) {
  NoticeMarkdownStyleSheet s;
  s.paragraph = charFormat(t.bodySize, QFont::Normal, t.text);
  const double fallback[3] = {22, 18, 16};
  // The first three levels have their own theme sizes, with 22, 18 and 16 as fallbacks. Levels
  // four to six use the body size and are told apart by weight alone.
  for (int i = 0; i < 3; ++i)
    s.headings[i] = charFormat(t.headingSizes[i].value_or(fallback[i]), QFont::Bold, t.text);
  s.headings[3] = charFormat(t.bodySize, QFont::Bold, t.text);
  s.headings[4] = charFormat(t.bodySize, QFont::DemiBold, t.text);
  s.headings[5] = charFormat(t.bodySize, QFont::Medium, t.text);
  // From here on the inline formats set no size.
  s.strong.setFontWeight(QFont::Bold);
  s.strong.setForeground(t.text);
  s.emphasis.setFontItalic(true);
  s.emphasis.setForeground(faded(t.text, 0.85));
  s.strikeThrough.setFontStrikeOut(true);
  s.strikeThrough.setForeground(faded(t.text, 0.6));
  s.link.setFontUnderline(true);
  s.link.setForeground(t.accent);
  s.inlineCode.setFontFamilies({QStringLiteral("monospace")});
  s.inlineCode.setFontFixedPitch(true);
  s.inlineCode.setBackground(t.codeSurface);
  s.inlineCode.setForeground(t.codeText);
  // Copied once inlineCode is complete, so later changes to inlineCode have to stay above this
  // line to reach code blocks. The background is then cleared, because a block's surface colour is
  // kept apart in codeBlockBackground.
  s.codeBlock = s.inlineCode;
  s.codeBlock.clearBackground();
  s.codeBlockBackground = t.codeSurface;
  s.codeBlockBorder = faded(t.outline, 0.2);
  s.blockQuote.setFontItalic(true);
  s.blockQuote.setForeground(faded(t.text, 0.7));
  s.blockQuoteBar = faded(t.accent, 0.5);
  s.ruleColour = faded(t.outline, 0.3);
  s.tableHead.setFontWeight(QFont::Bold);
  s.tableBorder = faded(t.outline, 0.2);
  return s;
}

// Returns a copy with rounded corners, scaled down to maxWidth when it is wider. A 600 by 400
// picture with a limit of 300 becomes 300 by 200. Smaller pictures are not enlarged, a limit of 0
// or less means no limit, and a null picture gives a null result.
QImage noticeMarkdownImage(const QImage& loaded, double maxWidth) {
  if (loaded.isNull()) return {};
  QImage image = loaded;
  if (maxWidth > 0 && image.width() > maxWidth)
    image = image.scaledToWidth(static_cast<int>(maxWidth), Qt::SmoothTransformation);
  // An alpha format is needed even for an opaque picture, so that the cut corners can be
  // transparent. A new QImage has undefined pixels, hence the fill before painting.
  QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath corners;
  corners.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(image.size())), 8, 8);
  painter.setClipPath(corners);
  painter.drawImage(0, 0, image);
  // Ends painting before the image is returned, so no painter is still active on it.
  painter.end();
  return out;
}

namespace {

// "2026-01-05 09:03": the year unpadded, the rest padded to two digits.
QString formatDateTime(const QDateTime& t) {
  // An empty result tells formatNoticeDate that the value was no valid time, and it then shows the
  // raw value instead.
  if (!t.isValid()) return {};
  const QDate d = t.date();
  const QTime h = t.time();
  const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
  return QString::number(d.year()) + u'-' + two(d.month()) + u'-' + two(d.day()) + u' ' +
         two(h.hour()) + u':' + two(h.minute());
}

}  // namespace

// Integers count as Unix time and are shown in local time. A QDateTime or a text is shown with the
// clock time it carries, without conversion. What cannot be read as a time is returned as text, so
// an odd value still shows something.
QString formatNoticeDate(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return userMessage("unknownTime", "Unknown time");
  const int type = value.metaType().id();
  switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: {
      const qlonglong n = value.toLongLong();
      // Tells seconds from milliseconds by size: 1'700'000'000 is taken as seconds and multiplied
      // by 1000, and 1'700'000'000'000 is used as it is. The limit, read as milliseconds, falls in
      // September 2001, so earlier millisecond stamps are read as seconds.
      const qlonglong ms = n > 1'000'000'000'000LL ? n : n * 1000;
      const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms).toLocalTime();
      const QString text = formatDateTime(t);
      return text.isEmpty() ? QString::number(n) : text;
    }
    case QMetaType::QDateTime: {
      const QString text = formatDateTime(value.toDateTime());
      return text.isEmpty() ? value.toString() : text;
    }
    case QMetaType::QString: {
      const QString s = value.toString();
      QString iso = s.trimmed();
      // Panels also write the date and the time apart by a blank.
      if (iso.size() > 10 && iso.at(10) == u' ') iso[10] = u'T';
      // Tries the form with milliseconds first, then plain ISO. Index 10 above is the place right
      // after "2026-01-05", where ISO expects the "T". If both attempts fail, the text comes back
      // as received, with its outer blanks.
      QDateTime t = QDateTime::fromString(iso, Qt::ISODateWithMs);
      if (!t.isValid()) t = QDateTime::fromString(iso, Qt::ISODate);
      if (!t.isValid()) return s;
      return formatDateTime(t);
    }
    // Other types, floating point numbers among them, are not read as times and show their own
    // text form.
    default:
      return value.toString();
  }
}

}  // namespace vusk::content
