// The notice body: which texts are HTML, what each path hands its view, the style table by tag,
// the colour text, the date line for every kind of value, the picture fit and a refused link's
// toast.

#include <gtest/gtest.h>

#include <QTimeZone>

#include "foundation/toasts.h"
#include "panel_content/notice_body.h"
#include "platform/shell.h"
#include "support/await.h"

namespace vusk::content {
namespace {

TEST(NoticeBody, TellsHtmlFromMarkdown) {
  // A tag counts when its name is followed at once by white space or ">": a tab after "<span" will
  // do, the slash in "<br/>" and "<img/src" will not. Case is ignored and leading blanks are
  // skipped. "<style>" shows that being a well-formed tag is not enough; the name must be one that
  // counts.
  struct Case {
    const char* text;
    NoticeRenderType type;
  } cases[] = {
      {"<p>Hello</p>", NoticeRenderType::html},
      {"Plain **bold** and _em_ text", NoticeRenderType::markdown},
      {"<br/>", NoticeRenderType::markdown},  // a slash right after the name does not count
      {"   \n <DIV class=\"x\">Up</DIV>", NoticeRenderType::html},
      {"<br>", NoticeRenderType::html},
      {"<img src=\"https://x/a.png\">", NoticeRenderType::html},
      {"<img/src=\"file:///etc/hostname\">", NoticeRenderType::markdown},
      {"<style>p{color:red}</style>", NoticeRenderType::markdown},
      {"<span\tid=\"a\">x</span>", NoticeRenderType::html},
      {"a < b and c > d", NoticeRenderType::markdown},
      {"", NoticeRenderType::markdown},
      {"   ", NoticeRenderType::markdown},
  };
  for (const Case& c : cases) EXPECT_EQ(looksLikeHtml(QString::fromUtf8(c.text)), c.type) << c.text;
}

TEST(NoticeBody, HtmlIsSanitisedMarkdownIsTrimmedAndNoneSaysNoContent) {
  // A missing text and an empty one end in the same placeholder, which is typed as Markdown so
  // that the Markdown view shows it.
  const NoticeBody none = buildNoticeBody(std::nullopt);
  EXPECT_EQ(none.type, NoticeRenderType::markdown);
  EXPECT_EQ(none.text, QStringLiteral("No content"));
  EXPECT_EQ(buildNoticeBody(QString()).text, QStringLiteral("No content"));

  // Only the presence or absence of words is checked, so this test does not depend on the exact
  // spelling of sanitised HTML.
  const NoticeBody html =
      buildNoticeBody(QStringLiteral("  <p onclick=\"x()\">Hi<script>alert(1)</script></p>  "));
  EXPECT_EQ(html.type, NoticeRenderType::html);
  EXPECT_FALSE(html.text.contains(QStringLiteral("script")));
  EXPECT_FALSE(html.text.contains(QStringLiteral("onclick")));
  EXPECT_TRUE(html.text.contains(QStringLiteral("Hi")));

  // Trimming takes the line feed and blanks from both ends, which puts "#" at the very start; the
  // blank line inside, which separates heading and text, has to stay.
  const NoticeBody md = buildNoticeBody(QStringLiteral("\n  # Title\n\ntext  \n"));
  EXPECT_EQ(md.type, NoticeRenderType::markdown);
  EXPECT_EQ(md.text, QStringLiteral("# Title\n\ntext"));
}

// Sets the colours and leaves the sizes unset, so a style built from it uses the fallback sizes.
// Tests that need a size set it on their own copy.
NoticeTheme theme() {
  NoticeTheme t;
  t.text = QColor(0x11, 0x22, 0x33);
  t.accent = QColor(0x00, 0x80, 0xff, 0x40);  // the alpha is never written
  t.outline = QColor(0xcc, 0xcc, 0xcc);
  t.codeSurface = QColor(0xf0, 0xf0, 0xf0);
  t.codeText = QColor(0x20, 0x20, 0x20);
  return t;
}

TEST(NoticeBody, StylesByTagInTableOrderWithThemeSizesOrFallbacks) {
  NoticeTheme t = theme();
  t.headingSize = 24;
  const auto h1 = noticeHtmlStyles(QStringLiteral("h1"), t);
  ASSERT_TRUE(h1.has_value());
  // The order of the declarations is part of the comparison, and checks further down reach in by
  // position with front(), at(1) and at(5). Inserting a declaration shifts those positions.
  EXPECT_EQ(*h1, (CssDeclarations{{"font-size", "24.0px"},
                                  {"font-weight", "bold"},
                                  {"color", "#112233"},
                                  {"line-height", "1.3"},
                                  {"margin", "16px 0 12px 0"}}));
  // A tag without styles gives nullopt and not an empty list, so a caller can tell "nothing to
  // say" from a list of declarations.
  EXPECT_FALSE(noticeHtmlStyles(QStringLiteral("span"), t).has_value());
  EXPECT_FALSE(noticeHtmlStyles(QStringLiteral("table"), t).has_value());

  const NoticeTheme plain = theme();
  // The arrow reads the optional without a check, so it is used here on tags that are expected to
  // have styles.
  EXPECT_EQ(noticeHtmlStyles(QStringLiteral("h1"), plain)->front().second, "22.0px");
  EXPECT_EQ(noticeHtmlStyles(QStringLiteral("h2"), plain)->front().second, "16.0px");
  // The capital H shows that tag names are looked up without regard to case.
  EXPECT_EQ(noticeHtmlStyles(QStringLiteral("H4"), plain)->front().second, "14.0px");
  EXPECT_EQ(noticeHtmlStyles(QStringLiteral("h6"), plain)->at(1).second, "600");
  EXPECT_EQ(*noticeHtmlStyles(QStringLiteral("a"), plain),
            (CssDeclarations{{"color", "#0080ff"}, {"text-decoration", "underline"}}));
  EXPECT_EQ(noticeHtmlStyles(QStringLiteral("pre"), plain)->at(5).second, "1px solid #cccccc");
  NoticeTheme odd = theme();
  odd.codeSize = 12.5;
  // Sizes are written with one decimal: 12.5 stays "12.5px", and the whole number 24 above became
  // "24.0px".
  EXPECT_EQ(noticeHtmlStyles(QStringLiteral("code"), odd)->at(1).second, "12.5px");

  const QString sheet = noticeHtmlStyleSheet(plain);
  // The sheet is built for the same tags and in the same order of declarations, so the rule for h1
  // opens with its fallback size.
  EXPECT_TRUE(sheet.contains(QStringLiteral("h1 { font-size: 22.0px; font-weight: bold;")));
  EXPECT_FALSE(sheet.contains(QStringLiteral("span")));
}

TEST(NoticeBody, CssColoursAreSixLowerCaseDigits) {
  EXPECT_EQ(colorToCssHex(QColor(0, 0, 0)), "#000000");
  // 0x0C has to be padded to "0c"; without the zero the text would have five digits and be no
  // valid colour. The fourth number is the alpha, which is left out.
  EXPECT_EQ(colorToCssHex(QColor(0xAB, 0x0C, 0xEF, 0x10)), "#ab0cef");
  EXPECT_EQ(colorToCssHex(QColor(0xff, 0xff, 0xff)), "#ffffff");
}

TEST(NoticeBody, MarkdownStylesCarryTheTranslucentShades) {
  const NoticeMarkdownStyleSheet s = noticeMarkdownStyleSheet(theme());
  EXPECT_EQ(s.headings[0].fontWeight(), QFont::Bold);
  // The array counts from zero, so this is the fifth heading level, which is lighter than the
  // first.
  EXPECT_EQ(s.headings[4].fontWeight(), QFont::DemiBold);
  // The tolerance allows for alpha being rounded to eight bits, where one step is about 0.004:
  // 0.85 would come back as 217/255, roughly 0.851.
  EXPECT_NEAR(s.emphasis.foreground().color().alphaF(), 0.85, 0.01);
  EXPECT_NEAR(s.strikeThrough.foreground().color().alphaF(), 0.6, 0.01);
  EXPECT_NEAR(s.blockQuote.foreground().color().alphaF(), 0.7, 0.01);
  EXPECT_NEAR(s.tableBorder.alphaF(), 0.2, 0.01);
  EXPECT_TRUE(s.link.fontUnderline());
}

TEST(NoticeBody, DatesOfEveryKind) {
  // Built in the machine's own zone and turned back into text in that same zone, so the expected
  // text does not depend on where the test runs.
  const QDateTime local(QDate(2026, 3, 7), QTime(9, 5));
  const qint64 secs = local.toSecsSinceEpoch();
  EXPECT_EQ(formatNoticeDate(QVariant::fromValue<qint64>(secs)), "2026-03-07 09:05");
  // Only the size of the number can tell the units apart: this moment is about 1.77 thousand
  // million in seconds and a thousand times that in milliseconds.
  EXPECT_EQ(formatNoticeDate(QVariant::fromValue<qint64>(secs * 1000)), "2026-03-07 09:05")
      << "seconds and milliseconds give one text";
  // The count of seconds still fits a 32-bit int for this date, so the cast loses nothing.
  EXPECT_EQ(formatNoticeDate(QVariant(static_cast<int>(secs))), "2026-03-07 09:05");
  EXPECT_EQ(formatNoticeDate(QVariant()), "Unknown time");
  EXPECT_EQ(formatNoticeDate(QVariant(local)), "2026-03-07 09:05");

  // Texts and date-times keep their own zone; the year is not padded.
  struct Case {
    QVariant value;
    const char* text;
  };
  // "05:06:07+08:00" stays 05:06 and is not shifted to local time. An outer blank and a space
  // instead of "T" are accepted. What cannot be read as a date comes back as its own text, and
  // neither true nor 2.5 is taken for a number of seconds.
  const Case cases[] = {
      {QVariant(QStringLiteral("2026-12-01T23:04:00")), "2026-12-01 23:04"},
      {QVariant(QStringLiteral("2026-03-04T05:06:07+08:00")), "2026-03-04 05:06"},
      {QVariant(QStringLiteral(" 2026-03-04 05:06:07Z")), "2026-03-04 05:06"},
      {QVariant(QDateTime(QDate(812, 1, 2), QTime(3, 4), QTimeZone::utc())), "812-01-02 03:04"},
      {QVariant(QStringLiteral("next tuesday")), "next tuesday"},
      {QVariant(true), "true"},
      {QVariant(2.5), "2.5"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(formatNoticeDate(c.value), QString::fromUtf8(c.text)) << c.text;
}

TEST(NoticeBody, PicturesFitTheirBoxWholeWithRoundedCorners) {
  QImage wide(800, 400, QImage::Format_ARGB32);
  wide.fill(Qt::red);
  // The longer side decides the scale: 800 wide into a box of 400 halves both sides, which gives
  // 400 by 200.
  const QImage fitted = noticeMarkdownImage(wide, 400);
  EXPECT_EQ(fitted.size(), QSize(400, 200));
  // An alpha of 0 here also needs a result format with an alpha channel; the picture itself was
  // filled with opaque red.
  EXPECT_EQ(qAlpha(fitted.pixel(0, 0)), 0) << "the corner is clipped";
  // The middle of the picture, well away from the rounded corners, must keep its colour untouched.
  EXPECT_EQ(fitted.pixelColor(200, 100), QColor(Qt::red));
  EXPECT_EQ(noticeMarkdownImage(wide, 2000).size(), wide.size()) << "never enlarged";
  // A picture that could not be loaded stays null instead of becoming an empty canvas.
  EXPECT_TRUE(noticeMarkdownImage(QImage(), 400).isNull());
}

class RecordingToasts : public ToastHost {
 public:
  bool showToastOnHost(const ToastRequest& r) override {
    // Keeps a copy, so the request can still be examined after the call that showed it has ended.
    shown.push_back(r);
    return true;
  }
  std::vector<ToastRequest> shown;
};

TEST(NoticeBody, ARefusedLinkShowsItsToastAndNeverReachesTheOpener) {
  RecordingToasts toasts;
  setToastHost(&toasts);
  std::vector<std::string> opened;
  // Answers true, so a link that wrongly got this far would look like a success; the list of
  // opened links is what would give it away.
  platform::setShellOpener([&](const std::string& t) {
    opened.push_back(t);
    return true;
  });
  test::awaitTask(openNoticeLink(QStringLiteral("ftp://files.example/a.zip")));
  ASSERT_EQ(toasts.shown.size(), 1u);
  EXPECT_EQ(toasts.shown[0].text, QStringLiteral("Can't open this link"));
  EXPECT_EQ(toasts.shown[0].kind, ToastKind::error);
  // Gone from the screen meanwhile: no toast. An empty link does nothing at all.
  test::awaitTask(
      openNoticeLink(QStringLiteral("ftp://files.example/a.zip"), [] { return false; }));
  test::awaitTask(openNoticeLink(QString()));
  // Still the one toast from the first call: neither the call whose screen had gone nor the empty
  // link added another.
  EXPECT_EQ(toasts.shown.size(), 1u);
  EXPECT_TRUE(opened.empty());
  // The opener captures a local by reference and the toast host is a local itself, so both have to
  // be unhooked before these go out of scope; otherwise a later test could call into objects that
  // no longer exist.
  platform::setShellOpener(nullptr);
  setToastHost(nullptr);
}

}  // namespace
}  // namespace vusk::content
