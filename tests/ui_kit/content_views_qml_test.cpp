// The kit's HTML and markdown content views: they load clean in both brightnesses, show
// pictures only from the notice image cache (a loopback picture host here), leave a failed one
// out, never load a local file or apply a style element that a markdown text carries, style
// tables and code from the markdown style sheet and send link taps to their handler.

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
#include "ui_kit/theme/skin.h"
#include "ui_kit/theme/theme_singleton.h"

#include "support/kit_plugin_import.h"

namespace vusk::ui {
namespace {

QUrl contentViewUrl(const char* file) {
  return QUrl(QStringLiteral("qrc:/Vusk/UiKit/content/%1.qml").arg(QLatin1String(file)));
}

QByteArray png(QSize size, QColor colour) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

class ContentViewsQml : public test::TempDirFixture {
 protected:
  ContentViewsQml() {
    http = storage.addHttp();
    storage.putRaw("/pic.png", png(QSize(600, 300), Qt::blue).toStdString(), "image/png");
    board::ImageFetchDeps deps;
    deps.clock = &clock;
    deps.inner = &inner;
    deps.backoff = &backoff;
    fetcher = std::make_unique<board::ImageFetcher>(std::move(deps));
    engine.addImportPath(QStringLiteral("qrc:/"));
    content::NoticeImageCacheSettings settings;
    settings.folder = QString::fromStdString((root / "images").string());
    cache = std::make_unique<content::NoticeImageCache>(
        settings, clock, [this](ImageRequestSpec spec) -> QCoro::Task<board::ImageAnswer> {
          asked.push_back(spec.url);
          return fetcher->fetchImageWithFallback(std::move(spec));
        });
  }

  // The view with its document on the test's cache, then given `text`.
  struct Shown {
    std::unique_ptr<QObject> view;
    ContentDocument* doc = nullptr;
    QTextDocument* text = nullptr;
  };
  Shown show(const char* file, const char* property, const QString& text) {
    auto r = test::loadQml(engine, contentViewUrl(file), {{"width", 400}});
    EXPECT_TRUE(r.object) << r.problems.join('\n').toStdString();
    EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
    Shown s;
    s.view = std::move(r.object);
    s.doc = s.view->property("contentDocument").value<ContentDocument*>();
    EXPECT_TRUE(s.doc);
    s.doc->setImageCache(cache.get());
    s.view->setProperty(property, text);
    s.text = s.view->property("textDocument").value<QQuickTextDocument*>()->textDocument();
    int renders = 0;
    // Counted only while this waits: the document renders again as its pictures come.
    const QMetaObject::Connection counting =
        QObject::connect(s.doc, &ContentDocument::rendered, [&] { ++renders; });
    test::waitUntil([&] { return renders > 0; }, 2000);
    QObject::disconnect(counting);
    return s;
  }
  QUrl url(const char* path) const { return QUrl(QString::fromStdString(http.baseUrl() + path)); }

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
  test::waitUntil([&] { return s.doc->pendingImages() == 0 && !s.doc->imageNames().isEmpty(); },
                  5000);
  EXPECT_EQ(s.doc->imageNames(), QStringList{good}) << "the failed picture is left out";
  const QImage shown = s.text->resource(QTextDocument::ImageResource, QUrl(good)).value<QImage>();
  EXPECT_EQ(shown.width(), 400) << "fitted to the view's width";
  EXPECT_TRUE(s.text->toPlainText().contains(QStringLiteral("After")));
  EXPECT_TRUE(s.doc->refusedResources().isEmpty());

  // A second view shows it at once, from disk.
  Shown again = show("HtmlContentView", "html", QStringLiteral("<img src=\"%1\">").arg(good));
  EXPECT_EQ(again.doc->imageNames(), QStringList{good});
  EXPECT_EQ(storage.log().count("/pic.png"), 1u);
}

TEST_F(ContentViewsQml, MarkdownNeverLoadsALocalFileNorAppliesAStyleElement) {
  Shown s = show("MarkdownContentView", "markdown",
                 QStringLiteral("<img/src=\"file:///etc/hostname\">\n\n"
                                "<style>p { color: #ff0000 }</style>\n\n"
                                "![local](file:///etc/hostname) ![packaged](qrc:/Vusk/x.png)\n\n"
                                "Plain words"));
  const QString plain = s.text->toPlainText();
  EXPECT_TRUE(plain.contains(QStringLiteral("<img/src=\"file:///etc/hostname\">")))
      << "raw HTML shows as text: " << plain.toStdString();
  EXPECT_TRUE(plain.contains(QStringLiteral("<style>")));
  EXPECT_TRUE(s.doc->imageNames().isEmpty());
  EXPECT_TRUE(asked.empty()) << "nothing but http(s) is ever fetched";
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
  for (QTextFrame* f : s.text->rootFrame()->childFrames())
    if (auto* t = qobject_cast<QTextTable*>(f)) table = t;
  ASSERT_TRUE(table);
  EXPECT_EQ(table->format().border(), 1);
  EXPECT_EQ(table->format().cellPadding(), 8);
  const QTextCharFormat head = table->cellAt(0, 0).firstCursorPosition().charFormat();
  EXPECT_GE(head.fontWeight(), QFont::Bold);
  bool codeBlock = false, link = false;
  for (QTextBlock b = s.text->begin(); b.isValid(); b = b.next()) {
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
    QMetaObject::invokeMethod(s.view.get(), "linkActivated",
                              Q_ARG(QString, QStringLiteral("https://example.com/a")));
    EXPECT_EQ(tapped, QStringList{QStringLiteral("https://example.com/a")}) << file;
  }
}

TEST_F(ContentViewsQml, BothLoadCleanInEitherBrightness) {
  const bool before = isDarkActive();
  for (bool dark : {false, true}) {
    setDarkActive(dark);
    ThemeSingleton::refreshAll();
    for (const char* file : {"HtmlContentView", "MarkdownContentView"}) {
      auto r = test::loadQml(engine, contentViewUrl(file), {});
      ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
      EXPECT_TRUE(r.problems.isEmpty()) << file << dark << r.problems.join('\n').toStdString();
    }
  }
  setDarkActive(before);
  ThemeSingleton::refreshAll();
}

}  // namespace
}  // namespace vusk::ui
