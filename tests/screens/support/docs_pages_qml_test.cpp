// The documentation centre and the article page load offscreen without a QML warning over their
// view-models (on the stand-in panel's demo knowledge base) and show what those say: the
// sections and rows, the no-hit text of a search, the failure view; the article's header, its
// styled fragment and "No content yet".

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>
#include <QQuickItem>

#include "docs_panel_rig.h"
#include "screens/support/docs/doc_detail_page.h"
#include "screens/support/docs/docs_centre_page.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"

#include "support/kit_plugin_import.h"

namespace vusk::screens::support {
namespace {

using test::visualChild;

// Each test builds a page model over the fixture's container and clock, loads the QML page with
// that model as its "model" property, and finds items by name with visualChild. Data runs from the
// panel through a holder to the model and on to the items, so the tests wait on the model's state
// before they read item properties. The models are declared before the objects loaded over them
// and so are destroyed after them.
const QUrl kCentre(QStringLiteral("qrc:/Vusk/Screens/Support/qml/DocsCentrePage.qml"));
const QUrl kArticle(QStringLiteral("qrc:/Vusk/Screens/Support/qml/DocDetailPage.qml"));

// What the web engine's QML module prints as it registers, whatever the page shows.
QStringList pageProblems(QStringList seen) {
  // A line is dropped only when both parts match, so other warnings that start with "QWebEngine"
  // still fail a test. The list is taken by value, which leaves the caller's full list for the
  // failure message.
  seen.removeIf([](const QString& line) {
    return line.startsWith(QLatin1String("QWebEngine")) &&
           line.contains(QLatin1String("is neither a QObject"));
  });
  return seen;
}

// Stands in for the screen that would open an article and just records the ids.
class Opened final : public DocsCentreHost {
 public:
  void openArticle(const panel_api::KnowledgeArticle& a) override { ids.push_back(a.id); }
  std::vector<std::int64_t> ids;
};

class DocsQmlTest : public panel_api::DocsPanelRig {
 protected:
  // Gives up after 80 rounds without failing the test, so a check after the call has to tell
  // whether the state was reached.
  template <class P>
  void waitFor(P done) {
    for (int i = 0; i < 80 && !done(); ++i) panel_api::settle(25);
  }
  // The failure view's automatic retry runs on this clock. No test here advances it, so a failed
  // page stays failed while it is examined.
  VirtualClock clock;
};

TEST_F(DocsQmlTest, TheCentreShowsItsSectionsAndANoHitSearch) {
  Opened host;
  DocsCentrePageModel model(container, clock, host);
  QQmlEngine engine;
  auto r = test::loadQml(
      engine, kCentre,
      {{"model", QVariant::fromValue<QObject*>(&model)}, {"width", 400}, {"height", 700}});
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  waitFor([&] { return model.content() == "list"; });
  ASSERT_EQ(model.content(), "list") << "the page's first build started the load";
  auto* root = qobject_cast<QQuickItem*>(r.object.get());
  EXPECT_EQ(visualChild(root, "docsTitle")->property("text").toString(), "Documentation");
  EXPECT_TRUE(visualChild(root, "docsList")->isVisible());
  // Section headers are rows as well: two sections and four articles make six.
  EXPECT_EQ(visualChild(root, "docsList")->property("count").toInt(), 6);
  EXPECT_FALSE(visualChild(root, "docsEmpty")->isVisible());

  // The field's text and the model's query are set separately. The checks need no wait after
  // setQuery, because the search filters rows already loaded.
  visualChild(root, "docsSearchField")->setProperty("text", "printer");
  model.setQuery(QStringLiteral("printer"));
  EXPECT_TRUE(visualChild(root, "docsEmpty")->isVisible());
  EXPECT_EQ(visualChild(root, "docsEmptyText")->property("text").toString(), "No documents");
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
}

TEST_F(DocsQmlTest, AFailedLoadShowsTheFailureView) {
  // The fault has to be in place before the page is loaded, since building the page starts the
  // fetch.
  panel.setFault("/api/v1/user/knowledge/fetch", {.status = 500, .body = "{}"});
  Opened host;
  DocsCentrePageModel model(container, clock, host);
  QQmlEngine engine;
  auto r = test::loadQml(engine, kCentre, {{"model", QVariant::fromValue<QObject*>(&model)}});
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  waitFor([&] { return model.content() == "failed"; });
  ASSERT_EQ(model.content(), "failed");
  // The model already says "failed"; this extra turn of the event loop lets the page build its
  // failure view before it is looked up.
  panel_api::settle();
  auto* root = qobject_cast<QQuickItem*>(r.object.get());
  ASSERT_NE(visualChild(root, "docsLoadFailed"), nullptr);
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
}

TEST_F(DocsQmlTest, TheArticleShowsItsHeaderAndStyledBodyOrNoContent) {
  panel_api::KnowledgeArticle a;
  a.id = 904;
  a.title = QStringLiteral("Which devices are supported");
  a.category = QStringLiteral("Clients");
  a.body = QStringLiteral("Windows **10** and later. [Download](https://example.com/win)");
  a.updatedAt = 1767225600;
  DocsPageHooks hooks;
  // Without a web view runtime the article takes its styled form, and that form holds the
  // docStyledBody item looked up below.
  hooks.isWebViewInstalled = [] { return false; };
  // The hook keeps a reference to this list, so it is declared before the models that hold the
  // hook.
  QStringList opened;
  hooks.openLink = [&opened](const QString& link) { opened << link; };
  DocDetailPageModel model(container, clock, a, hooks);
  QQmlEngine engine;
  auto r = test::loadQml(engine, kArticle, {{"model", QVariant::fromValue<QObject*>(&model)}});
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  auto* root = qobject_cast<QQuickItem*>(r.object.get());
  EXPECT_EQ(visualChild(root, "docTitle")->property("text").toString(), a.title);
  EXPECT_EQ(visualChild(root, "docTime")->property("text").toString(), model.timeText());
  QQuickItem* styled = visualChild(root, "docStyledBody");
  ASSERT_NE(styled, nullptr);
  // A tap on the fragment's link goes through the article's link policy.
  QMetaObject::invokeMethod(styled->property("contentDocument").value<QObject*>(), "openLink",
                            Q_ARG(QString, QStringLiteral("https://example.com/win")));
  EXPECT_EQ(opened, QStringList{"https://example.com/win"});
  EXPECT_TRUE(pageProblems(r.problems).isEmpty()) << r.problems.join('\n').toStdString();

  // The copy has no body, so its model has to fetch article 902, whose answer has none either.
  // That is why this page needs a wait and the first one did not.
  panel_api::KnowledgeArticle none = a;
  none.id = 902;
  none.body.clear();
  DocDetailPageModel empty(container, clock, none, hooks);
  auto e = test::loadQml(engine, kArticle, {{"model", QVariant::fromValue<QObject*>(&empty)}});
  ASSERT_TRUE(e.object) << e.problems.join('\n').toStdString();
  waitFor([&] { return empty.body() == "empty"; });
  auto* emptyRoot = qobject_cast<QQuickItem*>(e.object.get());
  EXPECT_TRUE(visualChild(emptyRoot, "docNoContent")->isVisible());
  EXPECT_EQ(visualChild(emptyRoot, "docNoContent")->property("text").toString(), "No content yet");
  EXPECT_TRUE(pageProblems(e.problems).isEmpty()) << e.problems.join('\n').toStdString();
}

}  // namespace
}  // namespace vusk::screens::support
