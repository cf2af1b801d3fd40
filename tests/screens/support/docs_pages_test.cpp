// The documentation centre and the article page without a scene, over the stand-in panel's
// demo knowledge base: the navigation and link policy of the article view, the body forms (web
// page, styled fragment, served page over the inline limit, no content), the fetch by id of an
// article the list gave without a body, and the centre's list, search, refresh and failure.

#include <gtest/gtest.h>

#include "docs_panel_rig.h"
#include "screens/support/docs/doc_detail_page.h"
#include "screens/support/docs/doc_navigation.h"
#include "screens/support/docs/doc_page_scheme.h"
#include "screens/support/docs/docs_centre_page.h"
#include "state/app_holders.h"
#include "support/log_capture.h"

namespace vusk::screens::support {
namespace {

using namespace std::chrono_literals;
using panel_api::KnowledgeArticle;

// The first tests cover free functions: the verdict on a URL, the inline size limit and the
// removal of a repeated title. The fixture tests drive the article and centre models and play the
// view's part by calling navigationRequested, loadFailed or setQuery. An article model with a body
// starts as "web" or "styled", depending on isWebViewInstalled; one without a body starts as
// "loading" and fetches by id. Links that may open end in the fixture's openLink hook, which
// collects them in opened. The centre loads only after start(), and timed retries wait for
// clock.advance.
TEST(DocNavigation, VerdictsOfTheArticleView) {
  struct Case {
    const char* url;
    bool initial;
    WebViewNavAction action;
  };
  const std::vector<Case> cases = {
      {"about:blank", false, WebViewNavAction::stay},
      {"about:", true, WebViewNavAction::stay},
      {"about:srcdoc", true, WebViewNavAction::block},
      {"data:text/html;base64,PGI+", true, WebViewNavAction::stay},
      {"data:text/html;base64,PGI+", false, WebViewNavAction::block},
      {"DATA:text/html,x", false, WebViewNavAction::block},
      {"https://example.com/help", false, WebViewNavAction::openExternal},
      {"HTTP://example.com", true, WebViewNavAction::openExternal},
      {"https:///nohost", false, WebViewNavAction::block},
      {"mailto:help@example.com", false, WebViewNavAction::openExternal},
      {"tg://resolve?domain=x", false, WebViewNavAction::openExternal},
      {"javascript:alert(1)", false, WebViewNavAction::block},
      {"file:///etc/passwd", true, WebViewNavAction::block},
      {"vusk-doc://article-1/", true, WebViewNavAction::block},
  };
  for (const Case& c : cases)
    EXPECT_EQ(decideDocNavigation(navigationUri(QUrl(QString::fromUtf8(c.url))), c.initial),
              c.action)
        << c.url << " initial " << c.initial;
  // These two checks belong together: an empty QUrl gives no URI, and no URI is blocked even as
  // the initial load.
  EXPECT_EQ(decideDocNavigation(std::nullopt, true), WebViewNavAction::block);
  EXPECT_EQ(navigationUri(QUrl()), std::nullopt);
}

TEST(DocNavigation, InlineLimit) {
  // Base64 turns 3 bytes into 4. The 1,048,576 letters become 1,398,104 characters and fit;
  // 1,638,400 letters become 2,184,536 and do not.
  EXPECT_TRUE(fitsInlineLoad(QString(1024 * 1024, u'a')));
  EXPECT_FALSE(fitsInlineLoad(QString(1600 * 1024, u'a'))) << "Base64 grows it past 2 MB";
}

TEST(DocBody, AFirstHeadingThatOnlyRepeatsTheTitleGoes) {
  struct Case {
    const char* markdown;
    const char* shown;
  };
  // The comparison ignores case, extra spaces and closing # signs. The heading must equal the
  // whole title and be the first text of the body, so a longer heading or one after an intro
  // stays. "#How" has no space after the sign and is plain text in Markdown, so it stays too.
  const std::vector<Case> cases = {
      {"# How to connect\n\n1. Sign in.", "1. Sign in."},
      {"\n  ## how TO  connect ##\nPress **Connect**.", "Press **Connect**."},
      {"# How to connect, step by step\n\nText", "# How to connect, step by step\n\nText"},
      {"Intro\n\n# How to connect\n\nText", "Intro\n\n# How to connect\n\nText"},
      {"#How to connect\n\nText", "#How to connect\n\nText"},
      // A body that is the title alone keeps it: the page shows no empty body for it.
      {"# How to connect\n", "# How to connect\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(withoutRepeatedTitle(QString::fromUtf8(c.markdown), QStringLiteral("How to connect")),
              QString::fromUtf8(c.shown))
        << c.markdown;
  // An empty title matches no heading, so nothing is removed.
  EXPECT_EQ(withoutRepeatedTitle(QStringLiteral("# x\n\ny"), QString()), "# x\n\ny");
}

class DocsPageTest : public panel_api::DocsPanelRig {
 protected:
  void SetUp() override {
    DocsPanelRig::SetUp();
    // The signed-in user's subscription: links holding its address or token are never opened.
    DomainSubscription sub;
    sub.planId = 1;
    // The token is set inside the address and also on its own below, so a link can be recognised
    // by either.
    sub.subscribeUrl = "https://panel.example/api/v1/client/subscribe?token=" + kToken;
    sub.token = kToken;
    container.holder(board::domainSubscriptionProvider).set(sub);
    hooks.openLink = [this](const QString& link) { opened << link; };
    hooks.pageServer = &server;
  }
  DocsPageHooks webHooks(bool installed) {
    // Works on a copy, so a test can change one hook, such as isDark, without touching the
    // fixture's set. The copy still carries openLink and pageServer.
    DocsPageHooks h = hooks;
    h.isWebViewInstalled = [installed] { return installed; };
    h.isDark = [] { return false; };
    return h;
  }
  KnowledgeArticle article(std::int64_t id, QString body = {}) {
    KnowledgeArticle a;
    a.id = id;
    a.title = QStringLiteral("Article %1").arg(id);
    a.category = QStringLiteral("Getting started");
    a.body = std::move(body);
    a.updatedAt = 1767225600;
    return a;
  }
  // Lists and single articles are fetched from the same path. Only requests with an "id" parameter
  // are added up, so list requests do not count.
  size_t articleRequests() {
    size_t n = 0;
    for (const auto& r : panel.log().forPath("/api/v1/user/knowledge/fetch"))
      n += r.query.count("id");
    return n;
  }
  template <class P>
  void waitFor(P done) {
    for (int i = 0; i < 80 && !done(); ++i) panel_api::settle(25);
  }

  inline static const std::string kToken = "tok3n5ecret";
  VirtualClock clock;
  DocsPageHooks hooks;
  // The models reach this handler through a pointer in their hooks. They are locals of the tests,
  // so the fixture's handler outlives them.
  DocPageSchemeHandler server;
  QStringList opened;
};

TEST_F(DocsPageTest, ABodyFromTheListIsShownWithoutARequest) {
  // A short body is handed over as HTML in pageHtml and leaves pageUrl empty. The page uses one of
  // the two, never both; the large article further down shows the reverse.
  DocDetailPageModel web(container, clock, article(1, "# Hi\n\n[help](https://example.com/h)"),
                         webHooks(true));
  EXPECT_EQ(web.body(), "web");
  EXPECT_TRUE(web.pageHtml().startsWith("<!DOCTYPE html>"));
  EXPECT_TRUE(web.pageUrl().isEmpty());

  DocDetailPageModel styled(container, clock, article(1, "# Hi"), webHooks(false));
  EXPECT_EQ(styled.body(), "styled") << "no web view runtime: the fragment from the start";
  EXPECT_TRUE(styled.styledHtml().contains("style="));
  EXPECT_TRUE(styled.pageHtml().isEmpty());
  // The dark flag of the page form is read once, when the page starts.
  bool dark = true;
  // The flag is true when the model is built and false before the HTML is checked, so the dark
  // colours prove that the first value was kept.
  DocsPageHooks darkHooks = webHooks(true);
  darkHooks.isDark = [&dark] { return dark; };
  DocDetailPageModel night(container, clock, article(1, "# Hi"), darkHooks);
  dark = false;
  EXPECT_TRUE(night.pageHtml().contains("#1e1e1e")) << "the dark colour set";
  // Gives a request started by mistake the time to reach the panel, so that the count of zero
  // means something.
  panel_api::settle();
  EXPECT_EQ(articleRequests(), 0u);
}

TEST_F(DocsPageTest, TheUsersSubscriptionIsHiddenAndItsLinksNeverOpen) {
  // This is the same address that SetUp stored as the user's subscription.
  const QString link =
      QString::fromStdString("https://panel.example/api/v1/client/subscribe?token=" + kToken);
  DocDetailPageModel page(container, clock, article(1, "Import [this](" + link + ") now"),
                          webHooks(true));
  EXPECT_FALSE(page.content()->contains(QString::fromStdString(kToken)));
  EXPECT_FALSE(page.handleDocLinkTap(link));
  // The host differs from the panel's here, so the token alone is enough to refuse the link.
  EXPECT_FALSE(page.handleDocLinkTap(QString::fromStdString("https://x.example/?k=" + kToken)));
  // A navigation inside the view follows the same rule as a tap, so neither way leads around it.
  EXPECT_FALSE(page.navigationRequested(QUrl(link)));
  EXPECT_TRUE(opened.isEmpty()) << "a link with the token opens nothing";
  // An ordinary link on the same page does open, which shows that the refusals above come from the
  // token and not from a dead hook.
  page.linkTapped(QStringLiteral("https://example.com/help"));
  EXPECT_EQ(opened, QStringList{"https://example.com/help"});
}

TEST_F(DocsPageTest, OnlyTheFirstDocumentIsTaken) {
  test::LogCapture logs;
  DocDetailPageModel page(container, clock, article(1, "text"), webHooks(true));
  // True lets the view load the URL. The call also records that the initial load has happened,
  // which is why the same URL is refused two lines on.
  EXPECT_TRUE(page.navigationRequested(QUrl("data:text/html;base64,PGI+")));
  EXPECT_TRUE(page.initialLoadDone());
  EXPECT_FALSE(page.navigationRequested(QUrl("data:text/html;base64,PGI+")))
      << "a second data: navigation is blocked";
  EXPECT_TRUE(page.navigationRequested(QUrl("about:blank")));
  EXPECT_FALSE(page.navigationRequested(QUrl("javascript:alert(1)")));
  // False only keeps the view where it is. The link itself is handed to openLink, as the list of
  // opened links shows.
  EXPECT_FALSE(page.navigationRequested(QUrl("https://example.com/a")));
  // A request for a new window never gets a window: a web address goes to openLink, and a file:
  // address is dropped.
  page.newWindowRequested(QUrl("https://example.com/b"));
  page.newWindowRequested(QUrl("file:///etc/passwd"));
  EXPECT_EQ(opened, (QStringList{"https://example.com/a", "https://example.com/b"}));
  // A blocked navigation is logged by its scheme alone.
  EXPECT_TRUE(logs.contains(QStringLiteral("blocked navigation, scheme=javascript")));
  EXPECT_TRUE(logs.contains(QStringLiteral("blocked navigation, scheme=data")));
  // The script text after "javascript:" must not reach the log, since the address of a blocked
  // navigation may hold anything.
  EXPECT_FALSE(logs.contains(QStringLiteral("alert"))) << logs.joined().toStdString();
}

TEST_F(DocsPageTest, TheTitleIsNotRepeatedByTheBodysFirstHeadingInEitherForm) {
  // The helper names this article "Article 7", so the body's first heading equals the title.
  const QString body = QStringLiteral("# Article 7\n\nPick a **node**.");
  DocDetailPageModel web(container, clock, article(7, body), webHooks(true));
  EXPECT_FALSE(web.pageHtml().contains("<h1")) << web.pageHtml().toStdString();
  EXPECT_TRUE(web.pageHtml().contains("node"));
  EXPECT_EQ(*web.content(), body) << "the article's own text is kept";
  // The styled form can be reached in two ways: by a failed web page, as here, or from the start
  // without a runtime, as below. The heading has to be gone in both.
  web.loadFailed(true);
  EXPECT_FALSE(web.styledHtml().contains("<h1")) << web.styledHtml().toStdString();
  DocDetailPageModel styled(container, clock, article(7, body), webHooks(false));
  EXPECT_FALSE(styled.styledHtml().contains("<h1"));
  EXPECT_TRUE(styled.styledHtml().contains("node"));
}

TEST_F(DocsPageTest, AMainFrameLoadErrorSwitchesToTheFragment) {
  DocDetailPageModel page(container, clock, article(1, "**bold**"), webHooks(true));
  // The argument says whether the error hit the main frame. Only then is the page itself unusable
  // and the fragment needed.
  page.loadFailed(false);
  EXPECT_EQ(page.body(), "web") << "a sub-frame error changes nothing";
  page.loadFailed(true);
  EXPECT_EQ(page.body(), "styled");
  EXPECT_TRUE(page.styledHtml().contains("bold"));
}

TEST_F(DocsPageTest, AnArticleOverTheInlineLimitIsServedAsTheFirstDocument) {
  // The text is passed in directly, so the model has a body from the start and no fetch is
  // involved.
  const QString body = QString::fromStdString(testbed::PanelServer::largeKnowledgeBody());
  DocDetailPageModel page(container, clock, article(903, body), webHooks(true));
  ASSERT_EQ(page.body(), "web");
  EXPECT_TRUE(page.pageHtml().isEmpty()) << "not through the inline load";
  // For a body over the limit the model offers the page to the fixture's server and gives the view
  // this address instead of the HTML.
  const QUrl url = page.pageUrl();
  EXPECT_EQ(url.scheme(), QString::fromLatin1(kDocPageScheme));
  EXPECT_TRUE(server.isOffered(url));
  // In the verdict table above only about: and data: URLs may stay, so the model itself has to
  // admit the page it offered, and it does so once.
  EXPECT_TRUE(page.navigationRequested(url));
  EXPECT_FALSE(page.navigationRequested(url)) << "only as the initial load";
  // The served page has used up the initial load, so a data: URL that would pass as the first
  // document is now refused.
  EXPECT_FALSE(page.navigationRequested(QUrl("data:text/html;base64,PGI+")));
}

// The scheme answers a GET of an offered page's root with the page, and nothing else; a
// withdrawn page is gone.
TEST_F(DocsPageTest, TheSchemeAnswersOnlyAnOfferedPagesRoot) {
  const QUrl url = server.offer(QStringLiteral("<p>page</p>"));
  QUrl other = url;
  // The host part names the page, so a host that was never offered gets no answer even though
  // scheme and path are right.
  other.setHost(QStringLiteral("article-999"));
  QUrl deeper = url;
  deeper.setPath(QStringLiteral("/other"));
  QUrl bare = url;
  // An address with an empty path counts as the root, so the page is found with or without the
  // final slash.
  bare.setPath(QString());
  const struct {
    QByteArray method;
    QUrl url;
    bool answered;
  } cases[] = {{"GET", url, true},
               {"GET", bare, true},
               {"POST", url, false},
               {"GET", other, false},
               {"GET", deeper, false}};
  for (const auto& c : cases) {
    // The result is optional: a refused request yields no reply at all rather than an error page,
    // and body and type are checked only when there is one.
    const auto reply = server.answer(c.method, c.url);
    EXPECT_EQ(reply.has_value(), c.answered)
        << c.method.constData() << " " << qPrintable(c.url.toString());
    if (reply) {
      EXPECT_EQ(reply->body, "<p>page</p>");
      EXPECT_EQ(reply->mimeType, "text/html;charset=utf-8");
    }
  }
  server.withdraw(url);
  EXPECT_FALSE(server.answer("GET", url).has_value()) << "withdrawn";
  EXPECT_FALSE(server.isOffered(url));
}

TEST_F(DocsPageTest, AnArticleWithoutBodyIsFetchedOnce) {
  // The helper leaves the body empty by default, so building the model already starts the fetch
  // and "loading" can be checked without a wait.
  DocDetailPageModel page(container, clock, article(902), webHooks(true));
  EXPECT_EQ(page.body(), "loading");
  // content() has no value until the fetch is in. After that it has one even for an article
  // without text, which is how "empty" differs from "loading".
  waitFor([&] { return page.content().has_value(); });
  EXPECT_EQ(page.body(), "empty");
  EXPECT_EQ(page.noContentText(), "No content yet");
  // Nobody watches the article's holder once it is in: an invalidation then starts no run
  // (a watched holder would fetch again from the event loop).
  EXPECT_FALSE(panel_api::knowledgeArticleById.in(container, std::int64_t{902}).isWatched())
      << "the page no longer follows the holder";
  invalidate(container, panel_api::knowledgeArticleById, std::int64_t{902});
  EXPECT_EQ(articleRequests(), 1u) << "the page no longer follows the holder";

  // Article 901 is opened after the count above, because its own fetch would raise it. It has a
  // body on the panel, so the same path ends in "web".
  DocDetailPageModel full(container, clock, article(901), webHooks(true));
  waitFor([&] { return full.content().has_value(); });
  EXPECT_EQ(full.body(), "web");
  EXPECT_TRUE(full.content()->contains("How to connect"));
}

TEST_F(DocsPageTest, AFailedFetchShowsTheFailureViewAndRetries) {
  // The fault is used up by one answer, so the first fetch fails and the retry succeeds. It has to
  // be set before the model is built, since that starts the fetch.
  panel.setFault("/api/v1/user/knowledge/fetch", {.status = 500, .body = "{}", .times = 1});
  DocDetailPageModel page(container, clock, article(901), webHooks(true));
  waitFor([&] { return page.body() == "failed"; });
  ASSERT_EQ(page.body(), "failed");
  ASSERT_NE(page.failure(), nullptr);
  // Moving the virtual clock sets off the retry without a real wait. The request that follows does
  // run through the event loop, so a wait comes next.
  clock.advance(DocsFailureView::kAutoRetry);
  waitFor([&] { return page.content().has_value(); });
  EXPECT_EQ(page.body(), "web") << "the 20 s retry fetched it";
}

class Opened final : public DocsCentreHost {
 public:
  void openArticle(const KnowledgeArticle& a) override { articles.push_back(a); }
  std::vector<KnowledgeArticle> articles;
};

TEST_F(DocsPageTest, TheCentreListsByCategorySearchesAndOpens) {
  // The language is set before the model is built, so the first load already asks for the English
  // list.
  AppSettingProps props = container.read(holders::appSettingProvider);
  props.locale = "en";
  container.holder(holders::appSettingProvider).set(props);
  Opened host;
  DocsCentrePageModel centre(container, clock, host);
  centre.start();
  // The code stays "en" even though the list shown later is the zh-CN one: the fallback changes
  // the answer, not the language.
  EXPECT_EQ(centre.languageCode(), "en");
  EXPECT_EQ(centre.content(), "loading");
  EXPECT_TRUE(centre.refreshing());
  waitFor([&] { return !centre.refreshing(); });
  ASSERT_EQ(centre.content(), "list") << "the empty English list fell back";
  // The same rows object stays in place while queries change its contents, so this pointer can be
  // used through the whole test.
  auto* rows = static_cast<DocsRows*>(centre.rows());
  ASSERT_EQ(rows->rows().size(), 6u);  // two sections, four articles
  EXPECT_TRUE(rows->rows()[0].section);
  EXPECT_EQ(rows->rows()[0].text, "Clients");
  EXPECT_EQ(rows->rows()[2].text, "Getting started");
  EXPECT_EQ(rows->rows()[3].date, "2026-01-01");
  // Rows run Clients, one article, Getting started, three articles. Row 3 is the first article of
  // its section and row 4 is not.
  EXPECT_TRUE(rows->rows()[3].first);
  EXPECT_FALSE(rows->rows()[4].first);

  // The query is trimmed and compared without case, so this finds "Full configuration reference".
  // The hit keeps its section header, and the section without a hit disappears, which leaves two
  // rows.
  centre.setQuery(QStringLiteral("  REFERENCE "));
  ASSERT_EQ(rows->rows().size(), 2u);
  EXPECT_EQ(rows->rows()[1].text, "Full configuration reference");
  centre.open(0);
  EXPECT_TRUE(host.articles.empty()) << "a section row opens nothing";
  // The index counts the rows as shown, headers included and after filtering: row 0 is the header
  // and row 1 is article 903.
  centre.open(1);
  ASSERT_EQ(host.articles.size(), 1u);
  EXPECT_EQ(host.articles[0].id, 903);

  centre.setQuery(QStringLiteral("no such title"));
  EXPECT_EQ(centre.content(), "noMatch");
  EXPECT_EQ(centre.emptyText(), "No documents");
  // Clearing the query brings the list back at once, with no new load to wait for.
  centre.setQuery(QString());
  EXPECT_EQ(centre.content(), "list");
}

TEST_F(DocsPageTest, RefreshWhileLoadingDoesNothingAndAFailedRefreshKeepsTheList) {
  Opened host;
  DocsCentrePageModel centre(container, clock, host);
  centre.start();
  // Counts every request on the path. One load may take two of them, because an empty list leads
  // to the zh-CN one, so the check below asks for more than before and not for an exact number.
  const auto listRequests = [&] { return panel.log().count("/api/v1/user/knowledge/fetch"); };
  centre.refresh();  // the first load runs: no second fetch
  waitFor([&] { return !centre.refreshing(); });
  const size_t first = listRequests();
  // The fault is set only after the first load is done, so there is a list on screen for the
  // failed refresh to leave alone.
  panel.setFault("/api/v1/user/knowledge/fetch", {.status = 500, .body = "{}"});
  centre.refresh();
  // The model reports the refresh as soon as refresh() returns, so the wait below cannot end
  // before it has begun.
  EXPECT_TRUE(centre.refreshing());
  waitFor([&] { return !centre.refreshing(); });
  EXPECT_GT(listRequests(), first);
  EXPECT_EQ(centre.content(), "list") << "the earlier answer stays on screen";
  EXPECT_EQ(centre.failure(), nullptr);
}

TEST_F(DocsPageTest, AFailedFirstLoadShowsTheFailureViewAndALanguageChangeMoves) {
  // With zh_CN there is no fallback request, so the single faulty answer meets the only fetch of
  // the first load.
  AppSettingProps start = container.read(holders::appSettingProvider);
  start.locale = "zh_CN";
  container.holder(holders::appSettingProvider).set(start);
  panel.setFault("/api/v1/user/knowledge/fetch", {.status = 500, .body = "{}", .times = 1});
  Opened host;
  DocsCentrePageModel centre(container, clock, host);
  centre.start();
  waitFor([&] { return centre.content() == "failed"; });
  ASSERT_EQ(centre.content(), "failed");
  ASSERT_NE(centre.failure(), nullptr);
  clock.advance(DocsFailureView::kAutoRetry);
  waitFor([&] { return centre.content() == "list"; });
  EXPECT_EQ(centre.content(), "list");

  AppSettingProps props = container.read(holders::appSettingProvider);
  props.locale = "ja";
  container.holder(holders::appSettingProvider).set(props);
  // The code changes as soon as the setting is written, without start() being called again: a
  // started centre follows the app's locale.
  EXPECT_EQ(centre.languageCode(), "ja");
  waitFor([&] { return centre.content() == "list"; });
  EXPECT_EQ(centre.content(), "list");
}

}  // namespace
}  // namespace vusk::screens::support
