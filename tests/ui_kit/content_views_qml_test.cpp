// The kit's HTML and markdown content views: they load clean in both brightnesses, show
// pictures only from the notice image cache (a loopback picture host here), leave a failed one
// out, never load a local file or apply a style element that a markdown text carries, style
// tables and code from the markdown style sheet and send link taps to their handler; a text
// written for a light page is suited to a dark sheet (dark fills, inks that read on them).

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QBuffer>
#include <QNetworkAccessManager>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include "foundation/clock.h"
#include "foundation/toasts.h"
#include "net/download_backoff.h"
#include "panel/app_http.h"
#include "panel_content/notice_images.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/temp_root.h"
#include "testbed/storage/storage_server.h"
#include "ui_kit/content/content_document.h"
#include "ui_kit/theme/colour_math.h"
#include "ui_kit/theme/skin.h"
#include "ui_kit/theme/theme_singleton.h"

#include "support/kit_plugin_import.h"

namespace vusk::ui {
namespace {

// Loads the two content views from their resource URLs, gives them HTML or markdown, waits for the
// rendered QTextDocument and inspects its formats and pictures. Picture requests run from the
// document to the notice image cache, from there through a recording callback to the fetcher, and
// end at a local test server, so a test can see what was asked for and what was served. The dark
// sheet test needs none of this: it applies suitDarkSheet() to a plain QTextDocument and collects
// the resulting colours.
QUrl contentViewUrl(const char* file) {
  return QUrl(QStringLiteral("qrc:/Vusk/UiKit/content/%1.qml").arg(QLatin1String(file)));
}

QByteArray png(QSize size, QColor colour) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  // The buffer writes straight into `bytes`. The format has to be named in save(), because a
  // device has no file suffix to tell it from.
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

class ContentViewsQml : public test::TempDirFixture {
 protected:
  // Wires the chain from server to cache. The served picture is 600 px wide, more than the 400 px
  // views, so that fitting it can be seen; /missing.png is not put on the server.
  ContentViewsQml() {
    http = storage.addHttp();
    storage.putRaw("/pic.png", png(QSize(600, 300), Qt::blue).toStdString(), "image/png");
    board::ImageFetchDeps deps;
    // The fetcher is given addresses of members, which therefore have to outlive it.
    deps.clock = &clock;
    deps.inner = &inner;
    deps.backoff = &backoff;
    fetcher = std::make_unique<board::ImageFetcher>(std::move(deps));
    engine.addImportPath(QStringLiteral("qrc:/"));
    content::NoticeImageCacheSettings settings;
    settings.folder = QString::fromStdString((root / "images").string());
    cache = std::make_unique<content::NoticeImageCache>(
        settings, clock, [this](ImageRequestSpec spec) -> QCoro::Task<board::ImageAnswer> {
          // The address is noted before the request is moved on in the next statement; `asked`
          // stays empty as long as the cache fetches nothing.
          asked.push_back(spec.url);
          return fetcher->fetchImageWithFallback(std::move(spec));
        });
  }

  // The view with its document on the test's cache, then given `text`.
  struct Shown {
    // Owns the view; the two raw pointers below were obtained from it and are good only while it
    // lives.
    std::unique_ptr<QObject> view;
    ContentDocument* doc = nullptr;
    QTextDocument* text = nullptr;
  };
  // Uses EXPECT and not ASSERT, because a fatal assertion can only return from a void function.
  Shown show(const char* file, const char* property, const QString& text) {
    auto r = test::loadQml(engine, contentViewUrl(file), {{"width", 400}});
    EXPECT_TRUE(r.object) << r.problems.join('\n').toStdString();
    EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
    Shown s;
    s.view = std::move(r.object);
    s.doc = s.view->property("contentDocument").value<ContentDocument*>();
    EXPECT_TRUE(s.doc);
    // The cache has to be in place before the text is set, so that the first render already asks
    // it for pictures.
    s.doc->setImageCache(cache.get());
    s.view->setProperty(property, text);
    s.text = s.view->property("textDocument").value<QQuickTextDocument*>()->textDocument();
    int renders = 0;
    // Counted only while this waits: the document renders again as its pictures come.
    const QMetaObject::Connection counting =
        QObject::connect(s.doc, &ContentDocument::rendered, [&] { ++renders; });
    // The connection is made after the text is set, so this waits for a render that happens later,
    // from the event loop, for 2000 ms at most.
    test::waitUntil([&] { return renders > 0; }, 2000);
    // The lambda refers to the local counter, while the document lives on in the returned value; a
    // later render would otherwise write to a dead variable.
    QObject::disconnect(counting);
    return s;
  }
  QUrl url(const char* path) const { return QUrl(QString::fromStdString(http.baseUrl() + path)); }

  // The order of the members matters: they are destroyed from the last to the first, so the cache
  // goes before the fetcher its callback uses, and the fetcher before the network manager, backoff
  // and clock it points to.
  testbed::StorageServer storage;
  testbed::ListenerInfo http;
  VirtualClock clock;
  DownloadBackoff backoff{clock};
  QNetworkAccessManager inner;
  std::unique_ptr<board::ImageFetcher> fetcher;
  std::unique_ptr<content::NoticeImageCache> cache;
  std::vector<QUrl> asked;
  QQmlEngine engine;
};

TEST_F(ContentViewsQml, HtmlPicturesComeFromTheCacheAndAFailedOneIsLeftOut) {
  const QString good = url("/pic.png").toString();
  const QString bad = url("/missing.png").toString();
  Shown s = show(
      "HtmlContentView", "html",
      QStringLiteral("<p>Before</p><img src=\"%1\"><img src=\"%2\"><p>After</p>").arg(good, bad));
  // No pending pictures is also true before the first request starts, so a picture that has
  // arrived is required as well.
  test::waitUntil([&] { return s.doc->pendingImages() == 0 && !s.doc->imageNames().isEmpty(); },
                  5000);
  EXPECT_EQ(s.doc->imageNames(), QStringList{good}) << "the failed picture is left out";
  // The picture is registered in the document under its original address, already scaled from 600
  // to 400 px.
  const QImage shown = s.text->resource(QTextDocument::ImageResource, QUrl(good)).value<QImage>();
  EXPECT_EQ(shown.width(), 400) << "fitted to the view's width";
  EXPECT_TRUE(s.text->toPlainText().contains(QStringLiteral("After")));
  EXPECT_TRUE(s.doc->refusedResources().isEmpty());

  // A second view shows it at once, from disk.
  Shown again = show("HtmlContentView", "html", QStringLiteral("<img src=\"%1\">").arg(good));
  EXPECT_EQ(again.doc->imageNames(), QStringList{good});
  // Still one request after two views: the second picture did not come from the server.
  EXPECT_EQ(storage.log().count("/pic.png"), 1u);
}

TEST_F(ContentViewsQml, MarkdownNeverLoadsALocalFileNorAppliesAStyleElement) {
  Shown s = show("MarkdownContentView", "markdown",
                 QStringLiteral("<img/src=\"file:///etc/hostname\">\n\n"
                                "<style>p { color: #ff0000 }</style>\n\n"
                                "![local](file:///etc/hostname) ![packaged](qrc:/Vusk/x.png)\n\n"
                                "Plain words"));
  // Markup that had been parsed would be missing from the plain text; finding the tags there shows
  // that they were treated as words.
  const QString plain = s.text->toPlainText();
  EXPECT_TRUE(plain.contains(QStringLiteral("<img/src=\"file:///etc/hostname\">")))
      << "raw HTML shows as text: " << plain.toStdString();
  EXPECT_TRUE(plain.contains(QStringLiteral("<style>")));
  EXPECT_TRUE(s.doc->imageNames().isEmpty());
  EXPECT_TRUE(asked.empty()) << "nothing but http(s) is ever fetched";
  // Had the style element been applied, the paragraph's fragments would carry its pure red as
  // their text colour.
  for (QTextBlock b = s.text->begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it)
      EXPECT_NE(it.fragment().charFormat().foreground().color(), QColor(0xff, 0, 0))
          << it.fragment().text().toStdString();
}

TEST_F(ContentViewsQml, MarkdownTablesAndCodeTakeTheStyleSheet) {
  Shown s = show("MarkdownContentView", "markdown",
                 QStringLiteral("# Title\n\n| Plan | Price |\n|---|---|\n| Pro | 9 |\n\n"
                                "```\nlet x = 1;\n```\n\nSee [the site](https://example.com)."));
  QTextTable* table = nullptr;
  // A QTextTable is a kind of QTextFrame, so the table turns up among the root frame's children;
  // the cast skips other frames.
  for (QTextFrame* f : s.text->rootFrame()->childFrames())
    if (auto* t = qobject_cast<QTextTable*>(f)) table = t;
  ASSERT_TRUE(table);
  EXPECT_EQ(table->format().border(), 1);
  EXPECT_EQ(table->format().cellPadding(), 8);
  const QTextCharFormat head = table->cellAt(0, 0).firstCursorPosition().charFormat();
  EXPECT_GE(head.fontWeight(), QFont::Bold);
  bool codeBlock = false, link = false;
  for (QTextBlock b = s.text->begin(); b.isValid(); b = b.next()) {
    // The fences are not part of the document, so the code block is found by its exact text and
    // must have a fill of its own.
    if (b.text() == QStringLiteral("let x = 1;"))
      codeBlock = b.blockFormat().background().style() != Qt::NoBrush;
    for (auto it = b.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isAnchor()) link = it.fragment().charFormat().fontUnderline();
  }
  EXPECT_TRUE(codeBlock);
  EXPECT_TRUE(link);
}

TEST_F(ContentViewsQml, LinkTapsGoToTheHandler) {
  for (const char* file : {"HtmlContentView", "MarkdownContentView"}) {
    Shown s = show(file, std::string(file) == "HtmlContentView" ? "html" : "markdown",
                   QStringLiteral("x"));
    QStringList tapped;
    s.doc->setLinkHandler([&](const QString& link) { tapped.append(link); });
    // Calls linkActivated by name in place of a tap at a position; the address need not occur in
    // the text, which is just "x".
    QMetaObject::invokeMethod(s.view.get(), "linkActivated",
                              Q_ARG(QString, QStringLiteral("https://example.com/a")));
    EXPECT_EQ(tapped, QStringList{QStringLiteral("https://example.com/a")}) << file;
  }
}

// The inks and fills of a text, each ink with the fill under it (span, block, cell or sheet).
struct Painted {
  std::vector<std::pair<QString, std::pair<QRgb, QRgb>>> inks;  // text -> (ink, fill under)
  std::vector<QRgb> fills;
};
// Finds the fill behind each piece of text from the outside in: the sheet, then the table cell,
// then the block, then the span, where the innermost one that has a brush wins. Code with its own
// fill inside a plain paragraph is thus judged against that fill and not against the sheet.
Painted paintedColours(QTextDocument& doc, QRgb sheet) {
  Painted p;
  const auto brushed = [](const QBrush& b) { return b.style() != Qt::NoBrush; };
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    QRgb under = sheet;
    QTextCursor at(b);
    if (QTextTable* t = at.currentTable()) {
      const QTextCharFormat cell = t->cellAt(at).format();
      if (brushed(cell.background())) under = cell.background().color().rgba();
      const QTextTableCellFormat f = cell.toTableCellFormat();
      // A border colour is listed with the fills, so a pale table line has to turn dark as well.
      if (brushed(f.leftBorderBrush())) p.fills.push_back(f.leftBorderBrush().color().rgba());
    }
    if (brushed(b.blockFormat().background())) {
      under = b.blockFormat().background().color().rgba();
      p.fills.push_back(under);
    }
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat cf = it.fragment().charFormat();
      QRgb here = under;
      if (brushed(cf.background())) {
        here = cf.background().color().rgba();
        p.fills.push_back(here);
      }
      // Text without a colour of its own is left out, since there is no explicit ink to judge.
      if (brushed(cf.foreground()))
        p.inks.push_back({it.fragment().text(), {cf.foreground().color().rgba(), here}});
    }
  }
  return p;
}

TEST(SuitDarkSheet, PaleFillsTurnDarkAndEveryInkReadsOnWhatLiesUnderIt) {
  const QRgb sheet = 0xFF1E1E1E;
  QTextDocument doc;
  // Mixes pale fills, dark inks, and colours that already suit a dark sheet and must survive. #555
  // on the sheet has a contrast of only about 2.2 and has to change, while #e0e0e0 has about 12.6
  // and stays.
  doc.setHtml(QStringLiteral(
      "<pre style=\"background:#f4f4f4\"><code>let x = 1;</code></pre>"
      "<blockquote style=\"color:#555\">quoted</blockquote>"
      "<div style=\"background:#e8f5e9\"><strong style=\"color:#2e7d32\">TIP</strong></div>"
      "<p><code style=\"background:#f4f4f4\">code</code> <a style=\"color:#1976D2\" "
      "href=\"https://example.com\">link</a> <span style=\"color:#e0e0e0\">light</span> "
      "<span style=\"color:#333\">dark ink</span></p>"
      "<p style=\"background:#2d2d2d\"><span style=\"color:#ffffff\">kept</span></p>"
      "<table><tr><th style=\"border:1px solid #ddd;background:#f4f4f4\">head</th></tr></table>"));
  suitDarkSheet(doc, sheet);
  const Painted p = paintedColours(doc, sheet);
  // The minimum counts keep the loops from passing on empty lists, for example if the import had
  // dropped the styles.
  ASSERT_GE(p.fills.size(), 4u);
  // #f4f4f4 has a luminance of about 0.90, so an untouched pale fill fails this clearly; #2d2d2d,
  // at about 0.03, passes as it is.
  for (QRgb fill : p.fills) EXPECT_LT(relativeLuminance(fill), 0.1) << std::hex << fill;
  ASSERT_GE(p.inks.size(), 5u);
  for (const auto& [text, colours] : p.inks)
    EXPECT_GE(contrastRatio(colours.first, colours.second), 4.5) << text.toStdString();
  for (const auto& [text, colours] : p.inks) {
    // Inks that already read are left as they were.
    if (text == QStringLiteral("light")) {
      EXPECT_EQ(colours.first, 0xFFE0E0E0u);
    }
    if (text == QStringLiteral("kept")) {
      EXPECT_EQ(colours.first, 0xFFFFFFFFu);
    }
  }
  // A fill that is already dark keeps its colour.
  bool keptFill = false;
  // Matches the text and the fill together, so the colour must still be on the block that had it.
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
    keptFill |= b.text() == QStringLiteral("kept") &&
                b.blockFormat().background().color().rgba() == 0xFF2D2D2Du;
  EXPECT_TRUE(keptFill);
}

TEST_F(ContentViewsQml, BothLoadCleanInEitherBrightness) {
  const bool before = isDarkActive();
  for (bool dark : {false, true}) {
    setDarkActive(dark);
    // Follows each change of brightness, so that the theme objects show the new value before the
    // views load on the shared engine.
    ThemeSingleton::refreshAll();
    for (const char* file : {"HtmlContentView", "MarkdownContentView"}) {
      auto r = test::loadQml(engine, contentViewUrl(file), {});
      ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
      EXPECT_TRUE(r.problems.isEmpty()) << file << dark << r.problems.join('\n').toStdString();
    }
  }
  // Brightness is shared beyond this test, so the earlier value is put back and the theme objects
  // are refreshed once more.
  setDarkActive(before);
  ThemeSingleton::refreshAll();
}

}  // namespace
}  // namespace vusk::ui
