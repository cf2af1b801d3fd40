// The article page in a real web engine, offscreen: an article over the inline load's 2 MB
// limit loads whole through the app's scheme as the view's first document; after it, a script's
// data: navigation is blocked and an ordinary web link leaves for the system's opener instead
// of loading in the view; an inline article loads the same way.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "foundation/clock.h"
#include "foundation/state/state_container.h"
#include "screens/support/docs/doc_detail_page.h"
#include "screens/support/docs/doc_page_scheme.h"
#include "support/qml_scene.h"
#include "support/qml_warnings.h"
#include "support/test_language.h"
#include "support/web_engine_main.h"
#include "testbed/panel/panel_server.h"

#include "support/kit_plugin_import.h"

namespace vusk::screens::support {
namespace {

const QUrl kArticle(QStringLiteral("qrc:/Vusk/Screens/Support/qml/DocDetailPage.qml"));

// What the web engine prints besides its start lines: its own refusal of a script's data
// navigation comes before the page's policy is asked.
QStringList pageProblems(QStringList seen) {
  // Lines are dropped by their beginning, and only this one refusal besides the start lines.
  // Whatever else was printed makes TearDown fail the test.
  seen = test::withoutEngineStartLines(std::move(seen));
  seen.removeIf([](const QString& line) {
    return line.startsWith(QLatin1String("Not allowed to navigate top frame to data URL"));
  });
  return seen;
}

class DocsWebTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::useTestLanguage("en");
    engine.addImportPath(QStringLiteral("qrc:/"));
    // The collector is attached before a page is loaded, so warnings from the loading are caught
    // as well.
    warnings.watch(engine);
  }
  // Waits a little for late warnings and checks them before anything is taken down. The page goes
  // first, then its window, then the model it reads from. The posted deletions are run by hand
  // because no event loop follows that would do it.
  void TearDown() override {
    test::settle(50);
    const QStringList problems = pageProblems(warnings.seen());
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    loaded.object.reset();
    window.reset();
    model.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    test::resetTestLanguage();
  }
  // Builds the article's model, loads the page over it and shows it in a window. The hooks replace
  // the surroundings: a web view is available, the theme is light, and opened links are only noted
  // in a list. The body's size decides whether the article is served or loaded inline.
  void show(const QString& body) {
    panel_api::KnowledgeArticle a;
    a.id = 903;
    a.title = QStringLiteral("Full configuration reference");
    a.category = QStringLiteral("Getting started");
    a.body = body;
    DocsPageHooks hooks;
    hooks.isWebViewInstalled = [] { return true; };
    hooks.isDark = [] { return false; };
    hooks.openLink = [this](const QString& link) { opened << link; };
    model = std::make_unique<DocDetailPageModel>(container, clock, a, hooks);
    loaded =
        test::loadQml(engine, kArticle, {{"model", QVariant::fromValue<QObject*>(model.get())}});
    ASSERT_TRUE(loaded.object) << loaded.problems.join('\n').toStdString();
    window = std::make_unique<QQuickWindow>();
    window->resize(900, 680);
    auto* root = qobject_cast<QQuickItem*>(loaded.object.get());
    root->setParentItem(window->contentItem());
    root->setSize(QSizeF(900, 680));
    window->show();
    web = test::visualChild(root, "docWebView");
    ASSERT_NE(web, nullptr);
  }
  // Runs `script` in the page; its result is written to the document's title.
  QString titleAfter(const QString& script) {
    const QString before = web->property("title").toString();
    QMetaObject::invokeMethod(web, "runJavaScript", Q_ARG(QString, script));
    test::waitUntil([&] { return web->property("title").toString() != before; }, 20000);
    return web->property("title").toString();
  }
  // Waits for the model and the view to be done. It also returns when the 30 s run out, so the
  // tests check initialLoadDone themselves afterwards.
  void waitLoaded() {
    test::waitUntil([&] { return model->initialLoadDone() && !web->property("loading").toBool(); },
                    30000);
  }

  VirtualClock clock;
  state::Container container;
  QQmlEngine engine;
  test::QmlWarningCollector warnings;
  test::QmlLoadResult loaded;
  std::unique_ptr<DocDetailPageModel> model;
  std::unique_ptr<QQuickWindow> window;
  QQuickItem* web = nullptr;
  QStringList opened;
};

TEST_F(DocsWebTest, AnArticleOverTwoMegabytesLoadsWholeThroughTheScheme) {
  show(QString::fromStdString(testbed::PanelServer::largeKnowledgeBody()));
  ASSERT_FALSE(model->pageUrl().isEmpty()) << "served, not loaded inline";
  waitLoaded();
  ASSERT_TRUE(model->initialLoadDone());
  EXPECT_FALSE(model->webViewFailed());
  // Looks for the first section and for the end marker; an article cut short would lack the
  // marker.
  EXPECT_EQ(titleAfter(QStringLiteral(
                "document.title = document.body.innerText.indexOf('END OF REFERENCE') >= 0 "
                "&& document.body.innerText.indexOf('Section 1') >= 0 ? 'whole' : 'cut'")),
            "whole");

  // A second data: document is refused; the article stays.
  titleAfter(QStringLiteral("document.title = 'before'"));
  // Not sent through titleAfter: a refused navigation leaves the title alone, and the wait would
  // run to its end.
  QMetaObject::invokeMethod(
      web, "runJavaScript",
      Q_ARG(QString, QStringLiteral("location.href = "
                                    "'data:text/html,<title>swapped</title>'")));
  // Leaves the navigation time to happen if it were let through, so the next check does not come
  // too early.
  test::settle(1500);
  // Both answers differ from the title "before" set earlier, so the wait can end. In a swapped
  // document the marker would be missing and the answer would be "gone".
  EXPECT_EQ(titleAfter(QStringLiteral("document.title = document.body.innerText.indexOf('END OF "
                                      "REFERENCE') >= 0 ? 'still' : 'gone'")),
            "still");
  EXPECT_FALSE(model->webViewFailed()) << "a refused navigation is no load failure";
}

TEST_F(DocsWebTest, AnInlineArticleLoadsAndItsWebLinksLeaveTheApp) {
  show(QStringLiteral("# Help\n\n[our help page](https://example.com/help)"));
  // An empty page address means that the article was small enough to load inline.
  EXPECT_TRUE(model->pageUrl().isEmpty());
  waitLoaded();
  ASSERT_TRUE(model->initialLoadDone());
  // Confirms that the Markdown link became a real anchor before it is clicked.
  EXPECT_EQ(titleAfter(QStringLiteral("document.title = document.querySelector('a') ? "
                                      "document.querySelector('a').href : 'none'")),
            "https://example.com/help");
  QMetaObject::invokeMethod(web, "runJavaScript",
                            Q_ARG(QString, QStringLiteral("document.querySelector('a').click()")));
  test::waitUntil([&] { return !opened.isEmpty(); }, 10000);
  // The list must hold exactly this one address, so a link handed over twice fails as well.
  EXPECT_EQ(opened, QStringList{"https://example.com/help"});
  EXPECT_EQ(titleAfter(QStringLiteral("document.title = 'here'")), "here")
      << "the view did not leave the article";
  EXPECT_FALSE(model->webViewFailed());
}

}  // namespace
}  // namespace vusk::screens::support

// The suite needs its own main because Qt WebEngine accepts custom schemes only before the
// application object exists. The registration is therefore handed to the runner and not done in a
// fixture.
int main(int argc, char** argv) {
  return vusk::test::runWebEngineTests(argc, argv, &vusk::screens::support::registerDocPageScheme);
}
