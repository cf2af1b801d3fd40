#pragma once

// A notice's body as the notice and ticket views render it. The panel sends HTML or markdown with
// no marker of which: a text with one of the common block or inline tags is HTML and passes the
// sanitiser; anything else is markdown, which the views render with raw HTML shown as text. The
// styles follow the app's theme, handed in as plain colours and sizes so that nothing here needs
// a scene.

#include <QColor>
#include <QImage>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QVariant>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

namespace vusk::content {

enum class NoticeRenderType { html, markdown };

// Html when the trimmed text holds one of the listed tags (any case) followed by ">" or white
// space; an empty text is markdown.
NoticeRenderType looksLikeHtml(const QString& text);

// The theme roles the notice styles use. A size of none takes the style's fallback.
struct NoticeTheme {
  QColor text;
  QColor accent;
  QColor outline;
  QColor codeSurface;
  QColor codeText;
  double bodySize = 14;
  std::optional<double> headingSize;       // h1..h3
  std::optional<double> smallHeadingSize;  // h4..h6
  std::optional<double> codeSize;
  // The theme's three heading styles of the markdown path (h1, h2, h3); none: 22, 18, 16.
  std::optional<double> headingSizes[3];
};

// The body of one notice: the sanitised HTML or the trimmed markdown, ready for its view.
struct NoticeBody {
  NoticeRenderType type = NoticeRenderType::markdown;
  QString text;
  bool operator==(const NoticeBody&) const = default;
};
// `content` none or empty: "No content" as markdown.
NoticeBody buildNoticeBody(const std::optional<QString>& content);

using CssDeclarations = std::vector<std::pair<QString, QString>>;
// The declarations of one element by tag name (lower case), in the order of the style table;
// none for a tag the table does not list.
std::optional<CssDeclarations> noticeHtmlStyles(const QString& tag, const NoticeTheme& theme);
// Every listed tag's declarations as one tag-selector style sheet, for the HTML renderer.
QString noticeHtmlStyleSheet(const NoticeTheme& theme);
// "#rrggbb" in lower case; the alpha is not written.
QString colorToCssHex(const QColor& colour);

// The markdown counterpart of the HTML styles, as text formats the renderer's one format pass
// lays over its blocks and fragments.
struct NoticeMarkdownStyleSheet {
  QTextCharFormat paragraph;
  double paragraphLineHeight = 1.6;
  QTextCharFormat headings[6];
  double headingLineHeight = 1.3;
  QTextCharFormat strong, emphasis, strikeThrough, link, inlineCode;
  QTextCharFormat codeBlock;
  QColor codeBlockBackground;
  QColor codeBlockBorder;
  double codeBlockPadding = 12;
  double codeBlockRadius = 8;
  QTextCharFormat blockQuote;
  double blockQuoteLineHeight = 1.5;
  double blockQuoteIndent = 12;
  double blockQuoteVerticalPadding = 4;
  QColor blockQuoteBar;
  QColor ruleColour;
  QTextCharFormat tableHead;
  QColor tableBorder;
  double tableCellPadding = 8;
};
NoticeMarkdownStyleSheet noticeMarkdownStyleSheet(const NoticeTheme& theme);

// A markdown image as the notice shows it: scaled to fit `maxWidth` whole (never enlarged),
// corners clipped to an 8 px radius. A null image (it failed to load) gives a null image: the
// view leaves it out.
QImage noticeMarkdownImage(const QImage& loaded, double maxWidth);

// Opens a tapped link through the link policy; a link it refuses or that cannot be opened shows
// "Can't open this link" while `stillShown` answers true. An empty link does nothing; never
// throws.
QCoro::Task<void> openNoticeLink(QString link, std::function<bool()> stillShown = {});

// "YYYY-MM-DD HH:mm" (the year unpadded) of a panel time, as the notices show it: an integer
// above 10^12 is epoch milliseconds, any other integer epoch seconds (both in local time); a
// date-time keeps its own zone; a text is read as an ISO-8601 date-time (also with a blank
// between date and time) in its own zone, else shown as it is; none is "Unknown time"; any
// other value its text form.
QString formatNoticeDate(const QVariant& value);

}  // namespace vusk::content
