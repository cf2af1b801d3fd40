// The router: the redirect on every navigation and on a refresh, the shell's branches and the
// full pages above it; the app links and which subscription urls they may import.

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QThread>
#include <thread>

#include "panel/board_config.h"
#include "shell/boot/window_setup.h"
#include "shell/router/app_links.h"
#include "shell/router/app_router.h"
#include "shell/router/panel_hosts.h"
#include "support/log_capture.h"

namespace vusk::shell {
namespace {

// The router reads this object again on later redirects, so a test can flip `in` after building
// the router and must keep the flag alive as long as the router.
struct FlagSignIn : SignInState {
  bool in = false;
  bool signedIn() const override { return in; }
};

TEST(RouterRedirect, Table) {
  struct Case {
    const char* path;
    bool signedIn;
    std::optional<QString> want;
  };
  // An empty optional means "stay here". The pair for "/login" guards against a loop: signed out
  // it stays put, signed in it goes to "/", which in turn stays put.
  const Case cases[] = {
      {"/", false, QStringLiteral("/login")},
      {"/plans", false, QStringLiteral("/login")},
      {"/mine/invite", false, QStringLiteral("/login")},
      {"/login", false, std::nullopt},
      {"/login", true, QStringLiteral("/")},
      {"/mine/invite", true, std::nullopt},
      {"/", true, std::nullopt},
  };
  for (const Case& c : cases) {
    const QString path = QString::fromLatin1(c.path);
    // Both fields of the state get the same text, since no case here carries a query.
    EXPECT_EQ(routerRedirect({path, path}, c.signedIn), c.want) << c.path << " " << c.signedIn;
  }
}

TEST(AppRoutes, EightRoutesInOrderWithFiveBranches) {
  QStringList paths, names;
  for (const RouteDef& r : appRoutes()) {
    paths << r.path;
    names << r.name;
  }
  // Order is part of the contract: the branch list below follows it, and branch indexes in the
  // other tests count positions in that list.
  EXPECT_EQ(paths, (QStringList{"/", "/plans", "/docs", "/mine", "/mine/invite", "/logs",
                                "/subscription", "/login"}));
  EXPECT_EQ(names, (QStringList{"home", "plans", "docs", "mine", "invite", "logs", "subscription",
                                "login"}));
  // "/mine/invite", "/subscription" and "/login" are missing here because they open as full pages
  // above the shell. The list gives "/plans" index 1 and "/mine" index 3.
  EXPECT_EQ(branchPaths(appRoutes()), (QStringList{"/", "/plans", "/docs", "/mine", "/logs"}));
  EXPECT_EQ(locationPath(QStringLiteral("/plans?planId=3")), QStringLiteral("/plans"));
  // An empty location counts as the root, so a missing start location still matches a route.
  EXPECT_EQ(locationPath(QString()), QStringLiteral("/"));
}

TEST(AppRouter, StartsAtLoginForTheDefaultRouteAndSendsASignedInUserHome) {
  FlagSignIn signIn;
  // The redirect already runs while the router is built: the start location "/" becomes "/login"
  // with no call to go() or refresh().
  auto out = makeAppRouter(signIn, initialLocation(QStringLiteral("/")));
  EXPECT_EQ(out->location(), QStringLiteral("/login"));
  EXPECT_EQ(out->pages(), QStringList{"login"});

  signIn.in = true;
  // A second router is built because the first one has already settled on "/login". With the flag
  // set, "/" passes the redirect unchanged.
  auto in = makeAppRouter(signIn, initialLocation(QStringLiteral("/")));
  EXPECT_EQ(in->location(), QStringLiteral("/"));
  // pages() lists what lies above the shell, so it is empty while a branch itself is showing.
  EXPECT_TRUE(in->pages().isEmpty());
  EXPECT_EQ(in->branchIndex(), 0);
  EXPECT_TRUE(isFirstRoute(in->currentRoute()));
}

TEST(AppRouter, BranchesFullPagesAndTheirStack) {
  FlagSignIn signIn;
  signIn.in = true;
  auto router = makeAppRouter(signIn, QStringLiteral("/"));
  // Attached after construction, so the redirect and placement done while building the router are
  // not counted.
  QSignalSpy changed(router.get(), &AppRouter::changed);
  EXPECT_EQ(router->branchNames(), (QStringList{"home", "plans", "docs", "mine", "logs"}));

  // The route is matched on "/plans" alone, yet location() keeps the query for the page to read.
  ASSERT_TRUE(router->go(QStringLiteral("/plans?planId=3")));
  EXPECT_EQ(router->branchIndex(), 1);
  EXPECT_EQ(router->location(), QStringLiteral("/plans?planId=3"));
  ASSERT_TRUE(router->go(QStringLiteral("/mine")));
  // push() stacks on top of what is shown, while go() chooses the place anew. Two pushes over
  // "/mine" give two pages, and the second does not replace the first even though "/mine/invite"
  // belongs to the "/mine" branch.
  ASSERT_TRUE(router->push(QStringLiteral("/subscription")));
  ASSERT_TRUE(router->push(QStringLiteral("/mine/invite")));
  EXPECT_EQ(router->pages(), (QStringList{"subscription", "invite"}));
  EXPECT_EQ(router->routeName(), QStringLiteral("invite"));
  EXPECT_FALSE(isFirstRoute(router->currentRoute()));
  // Dropping both pages brings back the location of the branch underneath, "/mine", which the
  // pushes left as it was.
  router->popToFirst();
  EXPECT_TRUE(router->pages().isEmpty());
  EXPECT_EQ(router->location(), QStringLiteral("/mine"));
  EXPECT_FALSE(router->pop()) << "the shell is the navigator's first route";

  // A branch keeps its own location while another one is shown.
  router->go(QStringLiteral("/logs"));
  // Going to "/plans" by name replaces the location that branch kept, so the earlier "?planId=3"
  // does not come back.
  router->go(QStringLiteral("/plans"));
  EXPECT_EQ(router->location(), QStringLiteral("/plans"));
  // The child page opens over its own branch.
  router->go(QStringLiteral("/mine/invite"));
  // Index 3 is "/mine", the parent of the invite page. The branch shown before was "/plans", so
  // go() has to change the branch as well as open the page.
  EXPECT_EQ(router->branchIndex(), 3);
  EXPECT_EQ(router->pages(), QStringList{"invite"});

  // The count is taken after the earlier navigations, so the comparison below measures the failed
  // go() alone.
  const int before = changed.count();
  EXPECT_FALSE(router->go(QStringLiteral("/nowhere")));
  EXPECT_EQ(changed.count(), before) << "a location without a route changes nothing";
  EXPECT_EQ(router->location(), QStringLiteral("/mine/invite"));
}

// The router does not notice a changed sign-in state by itself here; refresh() is what applies it
// to the current location.
TEST(AppRouter, RefreshRunsTheRedirectAgain) {
  FlagSignIn signIn;
  signIn.in = true;
  auto router = makeAppRouter(signIn, QStringLiteral("/docs"));
  EXPECT_EQ(router->location(), QStringLiteral("/docs"));
  signIn.in = false;
  router->refresh();
  EXPECT_EQ(router->location(), QStringLiteral("/login"));
  // Refreshing on "/login" while signed out finds nothing to redirect. The location stays the
  // same, but the call still counts, which is why refreshCount() ends at 3.
  router->refresh();
  EXPECT_EQ(router->location(), QStringLiteral("/login"));
  signIn.in = true;
  router->refresh();
  // Signing in leads from "/login" to "/", not back to "/docs": the location held before signing
  // out is not restored.
  EXPECT_EQ(router->location(), QStringLiteral("/"));
  EXPECT_EQ(router->refreshCount(), 3);
}

TEST(AppRouter, ARedirectChainLongerThanTheLimitIsRefused) {
  // Each step sends the next: "/" -> "/plans" -> ... ; five steps are allowed, six are not.
  const QStringList chain{"/", "/plans", "/docs", "/mine", "/logs", "/subscription", "/login"};
  // The last entry and unknown paths give no redirect, so the chain ends at "/login" instead of
  // running in a circle.
  auto next = [chain](const RouterState& s) -> std::optional<QString> {
    const auto i = chain.indexOf(s.path);
    if (i < 0 || i + 1 >= chain.size()) return std::nullopt;
    return chain[i + 1];
  };
  // The capture must exist before the routers, because it has to see the line logged by the
  // refused go() further down.
  test::AppLogCapture log;
  AppRouter five(appRoutes(), next, 5, QStringLiteral("/plans"));  // 5 redirects to "/login"
  EXPECT_EQ(five.location(), QStringLiteral("/login"));
  // From "/docs" the steps are "/mine", "/logs", "/subscription", "/login": exactly four, so the
  // limit is reached but not passed.
  AppRouter four(appRoutes(), next, 4, QStringLiteral("/docs"));
  EXPECT_EQ(four.location(), QStringLiteral("/login")) << "4 redirects from /docs";
  // Starting at "/plans" adds a fifth step to a router that allows four. go() then returns false,
  // and the log names the location that was asked for, not the one where the chain stopped.
  EXPECT_FALSE(four.go(QStringLiteral("/plans")));
  EXPECT_TRUE(log.contains(QStringLiteral("[router] redirect limit reached: /plans")));
}

// ---- app links ----

TEST(AppLinks, InstallConfigHandsOverItsUrlAndOtherHostsAreLoggedAndDropped) {
  test::AppLogCapture log;
  QStringList got;
  auto cb = [&](const QString& url) { got << url; };
  // The inner address is percent-encoded so that its own "?" and "=" stay inside the outer "url"
  // value. Decoding turns "%3Ftoken%3Dsecret" back into "?token=secret".
  onAppLink(QUrl(QStringLiteral(
                "vusk://install-config?url=https%3A%2F%2Fpanel.example%2Fs%3Ftoken%3Dsecret")),
            cb);
  EXPECT_EQ(got, QStringList{"https://panel.example/s?token=secret"});
  EXPECT_TRUE(log.contains(QStringLiteral("onAppLink: ")));
  // The link is logged for diagnosis, but a subscription token must not reach the log. The whole
  // captured text is searched, not just the onAppLink line.
  EXPECT_FALSE(log.joined().contains(QStringLiteral("secret"))) << log.joined().toStdString();

  onAppLink(QUrl(QStringLiteral("vusk://settings?url=https%3A%2F%2Fpanel.example")), cb);
  // The in-app list shows the line redacted; its start is what the user sees.
  EXPECT_TRUE(log.contains(QStringLiteral("onAppLink: ignored unknown host=")));
  // A missing url and an empty one are both dropped before the callback, so it need not check for
  // empty text.
  handleAppLink(QUrl(QStringLiteral("vusk://install-config")), cb);
  handleAppLink(QUrl(QStringLiteral("vusk://install-config?url=")), cb);
  // Scheme and path are not looked at.
  handleAppLink(QUrl(QStringLiteral("other://install-config/x?url=https://b.example")), cb);
  EXPECT_EQ(got, (QStringList{"https://panel.example/s?token=secret", "https://b.example"}));
  // Five links were handled, but the line appears for "settings" alone. The two without a usable
  // url have a known host and are dropped without it.
  EXPECT_EQ(log.count(QStringLiteral("ignored unknown host")), 1);
}

TEST(AppLinks, TwoListensHandleEachLinkOnceAndCancelStopsThem) {
  AppLinkChannel channel;
  AppLinkService service(channel);
  test::AppLogCapture log;
  QStringList first, second;
  // The free function and the member call below do the same job. The second listen replaces the
  // first callback, so one link cannot be imported twice.
  listenAppLinks(service, [&](const QString& u) { first << u; });
  service.listenAppLinks([&](const QString& u) { second << u; });
  EXPECT_EQ(log.count(QStringLiteral("initAppLinksListen")), 2);
  EXPECT_EQ(channel.listeners(), 1);
  channel.deliver(QStringLiteral("vusk://install-config?url=https://a.example/s"));
  EXPECT_TRUE(first.isEmpty());
  EXPECT_EQ(second, QStringList{"https://a.example/s"});
  cancelAppLinks(service);
  // After the cancel the callback must not run again, as it refers to lists owned by the caller.
  // The next delivery therefore leaves `second` at one entry.
  EXPECT_FALSE(service.listening());
  channel.deliver(QStringLiteral("vusk://install-config?url=https://b.example/s"));
  EXPECT_EQ(second.size(), 1);
}

TEST(AppLinks, LinksBeforeTheListenerWaitForItAndArgumentsAreSorted) {
  AppLinkChannel channel;
  const QStringList args = appLinksInArguments(
      {"--silent", "VUSK://install-config?url=https://a.example/s", "vusk:x", "vuskx:y"},
      QStringLiteral("vusk"));
  EXPECT_EQ(args, (QStringList{"VUSK://install-config?url=https://a.example/s", "vusk:x"}));
  for (const QString& a : args) channel.deliver(a);
  // The channel holds links without judging them, so "vusk:x" waits too, although it names nothing
  // to import.
  EXPECT_EQ(channel.waiting().size(), 2);
  AppLinkService service(channel);
  QStringList got;
  // Listening hands over the waiting links within the call itself. Both are taken from the queue,
  // but "vusk:x" yields no url, so one callback results from two links.
  listenAppLinks(service, [&](const QString& u) { got << u; });
  EXPECT_EQ(got, QStringList{"https://a.example/s"});
  EXPECT_TRUE(channel.waiting().isEmpty());
}

TEST(AppLinks, TheStartUpArgumentsReachTheProcessService) {
  // Built from the client's own scheme, so the argument filter accepts the link whatever that
  // scheme is set to.
  const QString link =
      clientUrlScheme() + QStringLiteral("://install-config?url=https://a.example/s");
  deliverStartupAppLinks({QStringLiteral("--silent"), link});
  QStringList got;
  appLinkService().listenAppLinks([&](const QString& u) { got << u; });
  EXPECT_EQ(got, QStringList{"https://a.example/s"});
  // The service and channel are shared by the whole process. Without the cancel, the callback
  // would keep a reference to the local `got` and could run in a later test.
  cancelAppLinks(appLinkService());
  EXPECT_TRUE(appLinkChannel().waiting().isEmpty());
}

TEST(AppLinks, AHandedOverLinkArrivesOnTheUiThreadLater) {
  QStringList got;
  Qt::HANDLE where = nullptr;
  appLinkService().listenAppLinks([&](const QString& u) {
    got << u;
    where = QThread::currentThreadId();
  });
  // The link is posted from another thread, which is joined first. The post is thus complete
  // before the check below, and an empty list shows that delivery waits for the event loop.
  std::thread other(
      [] { postAppLink(QStringLiteral("vusk://install-config?url=https://h.example")); });
  other.join();
  EXPECT_TRUE(got.isEmpty()) << "never inside the caller";
  // The loop stops at the first delivery and gives up after ten rounds, so a lost link fails the
  // test instead of hanging it.
  for (int i = 0; i < 10 && got.isEmpty(); ++i) QCoreApplication::processEvents();
  EXPECT_EQ(got, QStringList{"https://h.example"});
  EXPECT_EQ(where, QThread::currentThreadId());
  cancelAppLinks(appLinkService());
}

TEST(PanelHosts, OnlyThePanelsHostsWithTheirSchemes) {
  const QStringList entries{"panel.example", "https://sub.example/api",
                            "http://plain.example:8080/x", "not a url"};
  struct Case {
    const char* url;
    bool want;
  };
  // An http entry admits https as well, but an https entry does not admit http. The host is
  // compared by itself, so a listed name that appears in the path of another host does not count.
  const Case cases[] = {
      {"https://panel.example/s?token=1", true},
      {"https://sub.example/s", true},
      {"http://plain.example/s", true},  // listed with an http address
      {"https://plain.example/s", true},
      {"http://panel.example/s", false},  // listed without http
      {"http://sub.example/s", false},    // listed only with https
      {"https://other.example/s", false},
      {"https://evil.example/panel.example", false},
      {"ftp://panel.example/s", false},
      {"", false},
      {"not a url", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(isOwnPanelHost(QString::fromLatin1(c.url), entries), c.want) << c.url;
  EXPECT_FALSE(isOwnPanelHost(QStringLiteral("https://panel.example/s"), QStringList{}))
      << "no entries: every url is refused";
}

TEST(PanelHosts, EntriesFromThePanelAddressesAndTheSubscriptionSection) {
  VirtualClock clock;
  board::BoardConfig config(nullptr, clock, QStringLiteral("xboard"), QStringLiteral("/api/v1"));
  // Before a configuration is applied there are no entries, so every url is refused until the
  // panel addresses are known.
  EXPECT_TRUE(ownPanelHostEntries(config).isEmpty());
  config.applyRemoteConfigJson(
      board::Json{{"panelType", "xboard"},
                  {"panels",
                   {{"xboard",
                     board::Json::array({{{"url", "https://p1.example"}, {"description", "p"}}})}}},
                  {"subscription",
                   {{"urls", board::Json::array({{{"url", "http://s.example"},
                                                  {"endpoints", {{"a", {{"path", "/x"}}}}}}})}}}},
      QStringLiteral("test"));
  const QStringList entries = ownPanelHostEntries(config);
  EXPECT_TRUE(entries.contains(QStringLiteral("http://s.example")))
      << entries.join(',').toStdString();
  EXPECT_TRUE(isOwnPanelHost(QStringLiteral("http://s.example/sub?token=1"), entries));
  EXPECT_TRUE(isOwnPanelHost(QStringLiteral("https://p1.example/sub"), entries));
  // The scheme of each source carries through: s.example was given with http and accepts it,
  // p1.example was given with https and refuses http.
  EXPECT_FALSE(isOwnPanelHost(QStringLiteral("http://p1.example/sub"), entries));
}

}  // namespace
}  // namespace vusk::shell
