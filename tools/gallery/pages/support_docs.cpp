// The documentation centre over the stand-in panel's demo knowledge base (two categories, the
// empty English list falling back to Simplified Chinese), and with a search that finds nothing;
// an article in the web view and in the styled fallback without a web view runtime.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <memory>

#include <qcoro/qcorotimer.h>

#include "gallery_client.h"
#include "gallery_fixture.h"
#include "pages/all.h"
#include "pages/page_support.h"
#include "pages/until.h"
#include "screens/support/docs/doc_detail_page.h"
#include "screens/support/docs/docs_centre_page.h"
#include "testbed/panel/panel_server.h"

namespace vusk::gallery {

namespace {

using screens::support::DocDetailPageModel;
using screens::support::DocsCentreHost;
using screens::support::DocsCentrePageModel;
using screens::support::DocsPageHooks;

// The demo articles on the stand-in panel, seeded once per panel.
void seedKnowledge(testbed::PanelServer* panel) {
  static testbed::PanelServer* seeded = nullptr;
  if (!panel || seeded == panel) return;
  seeded = panel;
  panel->addDemoKnowledge();
}

struct NoArticle final : DocsCentreHost {
  void openArticle(const panel_api::KnowledgeArticle&) override {}
};

// The stand-in panel's list answer for the demo articles (grouped by category, no bodies).
Json demoListAnswer() {
  return Json::parse(R"({"success":true,"data":{
    "Clients":[{"id":904,"category":"Clients","title":"Which devices are supported",
                "updated_at":1767232800}],
    "Getting started":[
      {"id":901,"category":"Getting started","title":"How to connect","updated_at":1767225600},
      {"id":902,"category":"Getting started","title":"An article still being written",
       "created_at":1767139200},
      {"id":903,"category":"Getting started","title":"Full configuration reference",
       "updated_at":1767229200}]}})");
}

struct CentreParts : OwnContainer {
  explicit CentreParts(ShotContext& ctx) {
    seedKnowledge(ctx.fixture.panel());
    CompositionClient* client = ctx.fixture.ownClient();
    store = client ? &client->container() : &ownContainer;
    if (client) return;
    // Without a client of its own the page draws the demo answer held here, the same on every
    // run: the holder's own fetch (which has no panel here) is overtaken before it starts.
    auto& holder = panel_api::knowledgeListByLanguage.in(
        ownContainer, panel_api::panelLanguageForLocale(ownContainer));
    keep = holder.listen([](const auto&, const auto&) {});
    holder.setProperty(state::detail::kAsyncRunProperty,
                       QVariant::fromValue(state::detail::nextAsyncRun()));
    state::AsyncValue<Json> held;
    held.phase = state::AsyncPhase::data;
    held.data = demoListAnswer();
    holder.set(held);
  }
  state::Container* store;
  state::Subscription keep;
  NoArticle host;
};

class GalleryCentre : private CentreParts, public DocsCentrePageModel {
 public:
  explicit GalleryCentre(ShotContext& ctx)
      : CentreParts(ctx), DocsCentrePageModel(*store, ctx.clock, host) {
    start();
  }
};

GalleryCentre& centreOf(ShotContext& c) { return *static_cast<GalleryCentre*>(c.model); }

// The demo article of the "Clients" category, as the list would carry it with its body, which
// opens with the title again as a panel's articles often do.
panel_api::KnowledgeArticle demoArticle() {
  panel_api::KnowledgeArticle a;
  a.id = 904;
  a.category = QStringLiteral("Clients");
  a.title = QStringLiteral("Which devices are supported");
  a.body = QStringLiteral(
      "# Which devices are supported\n\nWindows 10 and later, macOS 12 and later.\n\n"
      "## Download\n\n- [Windows](https://example.com/win)\n- [macOS](https://example.com/mac)\n\n"
      "> Tip: keep the client up to date for the newest lines.\n\n"
      "Run `ipconfig /flushdns` if pages stop loading after a switch.");
  a.updatedAt = 1767232800;
  return a;
}

struct ArticleParts : OwnContainer {};

class GalleryArticle : private ArticleParts, public DocDetailPageModel {
 public:
  GalleryArticle(ShotContext& ctx, bool webView)
      : DocDetailPageModel(ownContainer, ctx.clock, demoArticle(), hooksFor(ctx, webView)) {}

 private:
  static DocsPageHooks hooksFor(const ShotContext&, bool webView) {
    DocsPageHooks h;
    h.isWebViewInstalled = [webView] { return webView; };
    h.openLink = [](const QString&) {};
    return h;
  }
};

}  // namespace

void registerSupportDocsPages(GalleryRegistry& registry) {
  GalleryState categories{.name = QStringLiteral("categories"),
                          .needs = Needs::signedIn,
                          .prepare = [](ShotContext& c) -> QCoro::Task<void> {
                            auto shown = until([&c] { return centreOf(c).content() == "list"; });
                            co_await std::move(shown);
                            auto settled = until([] { return false; }, 300);
                            co_await std::move(settled);
                          }};
  GalleryState noHit{.name = QStringLiteral("search-no-hit"),
                     .needs = Needs::signedIn,
                     .prepare = [](ShotContext& c) -> QCoro::Task<void> {
                       auto shown = until([&c] { return centreOf(c).content() == "list"; });
                       co_await std::move(shown);
                       centreOf(c).setQuery(QStringLiteral("printer"));
                       auto settled = until([] { return false; }, 300);
                       co_await std::move(settled);
                     }};
  registry.add({
      .id = QStringLiteral("docs-centre"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Screens/Support/qml/DocsCentrePage.qml")),
      .factory = [](ShotContext& ctx) -> std::unique_ptr<QObject> {
        return std::make_unique<GalleryCentre>(ctx);
      },
      .states = {categories, noHit},
  });

  const auto article = [](bool webView) {
    return [webView](ShotContext& ctx) -> std::unique_ptr<QObject> {
      return std::make_unique<GalleryArticle>(ctx, webView);
    };
  };
  // The web view draws its page some time after it was created; its page shows on the rhi
  // backend only (the software scene graph grabs no web content).
  GalleryState web{.name = QStringLiteral("web-view"),
                   .prepare = [](ShotContext&) -> QCoro::Task<void> {
                     auto settled = until([] { return false; }, 2500);
                     co_await std::move(settled);
                   }};
  GalleryState fallback{.name = QStringLiteral("fallback"),
                        .prepare = [](ShotContext&) -> QCoro::Task<void> {
                          auto settled = until([] { return false; }, 300);
                          co_await std::move(settled);
                        }};
  registry.add({
      .id = QStringLiteral("doc-article-web"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Screens/Support/qml/DocDetailPage.qml")),
      .factory = article(true),
      .states = {web},
      .webContent = true,
  });
  registry.add({
      .id = QStringLiteral("doc-article-fallback"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Screens/Support/qml/DocDetailPage.qml")),
      .factory = article(false),
      .states = {fallback},
  });
}

}  // namespace vusk::gallery
