// The journeys, each a user's story in steps.

#include <sys/stat.h>

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "journey.h"
#include "l10n/message_catalogue.h"
#include "platform/launch_at_login.h"
#include "stories_app_logs.h"
#include "stories_bootstrap.h"
#include "stories_core_start.h"
#include "story_steps.h"
#include "testbed/chat/chat_services.h"
#include "testbed/geoip/geoip_server.h"
#include "testbed/image_host/image_host_server.h"
#include "testbed/panel/panel_server.h"

namespace vusk::journeys {

namespace {

// The demo account's credentials as Qt strings, for the steps that type them and for the logout
// step that looks for the e-mail left on the sign-in page. The registering journeys type kPassword
// for their new account as well. They are set up as the program starts, before main asks
// allJourneys() for the list whose steps use them.
const QString kEmail = QString::fromLatin1(kDemoEmail);
const QString kPassword = QString::fromLatin1(kDemoPassword);

}  // namespace

// Appends `more` to `steps`.
std::vector<Step> operator+(std::vector<Step> steps, const std::vector<Step>& more) {
  // `steps` is taken by value, so in a chain such as signedIn() + a + b each temporary result is
  // moved on and grown in place, and the operands given as names stay unchanged. A bare braced
  // list cannot stand beside +, which is why the journeys spell out std::vector<Step>{...}.
  steps.insert(steps.end(), more.begin(), more.end());
  return steps;
}

// The first start and the demo account's sign-in, up to home.
std::vector<Step> signedIn() { return signedInSteps(); }

namespace {

// The port of the proxy the client set on the desktop ("http://127.0.0.1 <port>"), 0 when it
// set none.
int desktopProxyPort(World& w) {
  // desktopProxy() gives an optional. An unset ProxyType compares unequal to "1", so a desktop
  // without the setting and one with another proxy type both end here as "no proxy of the
  // client's".
  if (w.desktopProxy("ProxyType") != "1") return 0;
  // The string needs a name of its own: the match result below holds iterators into it and is read
  // after the match, so the text must live as long as `m`.
  const std::string http = w.desktopProxy("httpProxy").value_or("");
  std::smatch m;
  if (!std::regex_match(http, m, std::regex(R"(http://127\.0\.0\.1 (\d+))"))) return 0;
  return std::stoi(m[1]);
}

}  // namespace

// The stand-in core's controller answer to GET `path` as JSON; null when there is none.
nlohmann::json coreJson(World& w, const std::string& path) {
  // Two kinds of failure stay apart from a good answer. Without an answer the result is a null
  // value; a body that is not JSON gives a discarded value, because the parse is told not to
  // throw. The discarded value is not null, so is_object() is the test that covers both.
  bool ok = false;
  const std::string body = w.coreGet(path, &ok);
  return ok ? nlohmann::json::parse(body, nullptr, false) : nlohmann::json();
}

namespace {

// The stand-in core's current node of `group` ("now"); empty when the core does not answer.
std::string coreNow(World& w, const std::string& group) {
  // The group name goes into the path as it stands, so it has to be one that needs no escaping,
  // such as "Proxy". A group without a "now" field also gives the empty string, so callers that
  // want some other node must rule out empty themselves.
  const nlohmann::json g = coreJson(w, "/proxies/" + group);
  return g.is_object() ? g.value("now", "") : std::string();
}

// The subscription downloads the panel has served so far: the account's own link and the server
// extension's plain and enciphered endpoints.
std::vector<std::string> subscriptionPulls(World& w) {
  // Goes through the panel's whole request log in its order and keeps "METHOD path" for every
  // match, whatever status was answered. The list grows over a run, so the journeys note its size
  // at one step and compare it at a later one; the texts themselves serve for the failure message.
  std::vector<std::string> pulls;
  for (const testbed::LoggedRequest& r : w.panel().log().all()) {
    if (r.path.find("/client/subscribe") != std::string::npos ||
        r.path.find("/vusk/subscribe") != std::string::npos)
      pulls.push_back(r.method + " " + r.path);
  }
  return pulls;
}

// The refused attempt comes first on purpose: it shows the dialog for wrong credentials and that
// the same form still works once the dialog is closed. The last check looks in the credential
// store, since reaching home alone would not show that the sign-in was kept.
Journey signIn() {
  Journey j;
  j.id = "sign-in";
  j.story =
      "first start: the sign-in page; a wrong password is refused, the right one reaches home";
  j.languages = catalogueLoaderNames();
  // The steps are only described here and run later against a World. A check given to expect()
  // answers an empty string when it is satisfied and otherwise the reason it is not; it may be
  // asked again until the step's limit, which within() sets, so a check has to bear being called
  // repeatedly.
  j.steps = {
      launch(),
      see("sign-in-page", t("xboardLogin")),
      // In the client's own frame: its title bar with the window's buttons.
      see("in-its-frame", t("close")),
      type("email", t("xboardEmail"), kEmail),
      type("wrong-password", t("xboardPassword"), QStringLiteral("not-the-password")),
      click("log-in", t("xboardLogin")),
      see("refused", t("loginFailedTitle")),
      click("understood", t("iUnderstand")),
      gone("dialog-closed", t("loginFailedTitle")),
      type("right-password", t("xboardPassword"), kPassword),
      click("log-in-again", t("xboardLogin")),
      see("home", t("uiConnect")).within(30s),
      expect("token-stored", "the sign-in is kept in the credential store",
             [](World& w) { return w.storedToken() ? "" : "no token stored"; }),
  };
  return j;
}

// The same first start against a panel of the other flavour.
Journey signInV2Board() {
  // Takes the finished journey and changes what differs, so both flavours go through the same
  // steps and a step added to signIn() is run here too. The id has to change with it: main runs
  // the first journey whose id matches and names the folder of pictures after it.
  Journey j = signIn();
  j.id = "sign-in-v2board";
  j.story += " (V2Board panel)";
  j.languages = {QStringLiteral("en")};
  j.flavour = "v2board";
  return j;
}

Journey connect() {
  Journey j;
  j.id = "connect";
  j.story =
      "connect from home: traffic passes the core's proxy port; disconnect puts the desktop's "
      "proxy back";
  // Connecting is checked from both ends: the desktop's setting names a port, the core says that
  // port is its own, a request through it arrives, and the core has counted the bytes. Each of
  // these could hold without the next, so the order also tells where a failure lies.
  j.languages = catalogueLoaderNames();
  j.steps =
      signedIn() +
      std::vector<Step>{
          expect("proxy-not-set", "the desktop's proxy is the user's own before connecting",
                 [](World& w) {
                   // "0" is the proxy type the desktop has before the client touches it, and the
                   // last step expects it back. Checked first, it shows that the later "1" is the
                   // client's doing.
                   return w.desktopProxy("ProxyType") == "0" ? "" : "the proxy type changed";
                 }),
          click("connect", t("uiConnect")),
          see("connected", t("uiDisconnect")).within(30s),
          expect("core-runs", "the stand-in core runs",
                 [](World& w) { return w.coreRunning() ? "" : "no core"; }),
          expect("proxy-set", "the desktop's proxy points at the core's port",
                 [](World& w) {
                   return desktopProxyPort(w) > 0
                              ? std::string()
                              : "httpProxy is \"" + w.desktopProxy("httpProxy").value_or("") + "\"";
                 }),
          expect("core-serves-that-port", "the port the desktop's proxy names is the core's own",
                 [](World& w) {
                   // The port is asked of the core itself. Comparing it with the desktop's setting
                   // catches a proxy entry that points at a port some other process serves, or at
                   // a port the core has since left.
                   const nlohmann::json configs = coreJson(w, "/configs");
                   // The default of -1 matters: desktopProxyPort() gives 0 when no proxy is set,
                   // and a configuration without a port would equal that if it also defaulted to
                   // 0. With -1 the two failures cannot add up to a pass.
                   return configs.value("mixed-port", -1) == desktopProxyPort(w)
                              ? std::string()
                              : "the core's configs: " + configs.dump();
                 }),
          expect("traffic-passes", "a request through the proxy port reaches the loopback server",
                 [](World& w) {
                   // fetchThroughProxy() reports through `ok` whether the request went through.
                   // When it did not, the returned text is handed on as the step's reason; when it
                   // did, the text is the body and must equal what the loopback server serves, so
                   // an answer from elsewhere does not count.
                   bool ok = false;
                   const std::string body = w.fetchThroughProxy(desktopProxyPort(w), &ok);
                   if (!ok) return body;
                   return body == w.targetBody() ? std::string() : "answered \"" + body + "\"";
                 }),
          expect("core-carried-it", "the core counts the request's traffic",
                 [](World& w) {
                   // This rests on the request of the step before, which is what gave the core
                   // something to count. The default is written 0LL so that the total is read as a
                   // 64-bit number.
                   const nlohmann::json connections = coreJson(w, "/connections");
                   return connections.value("downloadTotal", 0LL) > 0
                              ? std::string()
                              : "the core's connections: " + connections.dump();
                 }),
          // The connection's clock counts on: two seconds or more since it began.
          see("timer-runs", matching(QStringLiteral("00:(00:(0[2-9]|[1-5]\\d)|0\\d:\\d\\d)"))),
          click("disconnect", t("uiDisconnect")),
          see("disconnected", t("uiConnect")).within(20s),
          expect("proxy-back", "the desktop's proxy is the user's own again",
                 [](World& w) {
                   // Both parts of the setting are looked at. With the type back at "0" but
                   // httpProxy still present, the user's configuration would hold an address they
                   // did not enter, so a leftover value fails the step as well.
                   if (w.desktopProxy("ProxyType") != "0")
                     return "ProxyType is " + w.desktopProxy("ProxyType").value_or("unset");
                   if (w.desktopProxy("httpProxy"))
                     return "httpProxy is still " + *w.desktopProxy("httpProxy");
                   // A lambda without a stated return type needs the same type from each return.
                   // The two above give std::string, so success is spelt std::string() here; a
                   // plain "" would be a different type and would not compile.
                   return std::string();
                 }),
      };
  return j;
}

// The same connection with the client drawing through OpenGL, as Vusk does on a desktop.
Journey connectOpenGl() {
  // Starts from connect() and changes the renderer, so the OpenGL run covers the same steps as the
  // default one. One language is enough here, since the texts are already covered by the journey
  // it is copied from.
  Journey j = connect();
  j.id = "connect-opengl";
  j.story += " (drawn through OpenGL on an X display)";
  j.languages = {QStringLiteral("en")};
  j.renderer = "opengl";
  return j;
}

// The one order of the demo account, as the panel holds it; null when there is not exactly one.
nlohmann::json onlyOrder(World& w) {
  // Asking for exactly one order lets the later steps speak of "the order" without choosing. A
  // second order made by mistake, for instance by a purchase sent twice, turns up as null and
  // fails the step that asked.
  const nlohmann::json orders = w.panel().orders(w.email());
  return orders.size() == 1 ? orders[0] : nlohmann::json();
}

// The order is followed through a restart of the client: its number is noted from the panel, and
// after the second start the history must show that very number. Notes belong to the run and not
// to the client, so they survive terminate().
Journey orders() {
  Journey j;
  j.id = "orders";
  j.story =
      "buy a plan: the panel holds the order and the client waits for its payment; started again, "
      "the order history lists it pending; cancelling it cancels it at the panel";
  // The steps are built before there is any order, so noted("trade_no") names the note rather than
  // its value, and the number is looked up when the step runs. The check that writes the note
  // therefore has to come earlier in the list than the step that looks for it.
  j.steps = signedIn() +
            std::vector<Step>{
                click("plans", t("xboardPlans")),
                click("buy", t("xboardBuyNow")),
                see("purchase-page", t("xboardPurchaseSubscription")),
                click("confirm", t("xboardConfirmPurchase")),
                // Without a browser the client copies the payment link and says so.
                see("no-browser", partOf(t("xboardPaymentLinkCopied"))).within(20s),
                see("waiting", t("xboardWaitingPaymentCompletion")),
                expect("order-at-panel", "the panel holds one pending order",
                       [](World& w) {
                         // Status 0 is the pending state here. The number is noted before the
                         // status is judged, and a missing status reads as -1, so an order without
                         // one is not taken for pending.
                         const nlohmann::json o = onlyOrder(w);
                         if (o.is_null())
                           return std::string("orders: ") + w.panel().orders(w.email()).dump();
                         w.notes["trade_no"] = o.value("trade_no", "");
                         return o.value("status", -1) == 0 ? std::string() : "status " + o.dump();
                       }),
                // The user leaves the payment for later.
                terminate(),
                launch("start-again"),
                see("home-again", t("uiConnect")).within(30s),
                click("user-centre", t("userCenter")),
                click("order-history", t("mineOrderHistory")),
                see("pending", t("orderStatusPending")),
                see("its-number", partOf(noted("trade_no"))),
                click("cancel-order", t("orderCancelAction")),
                see("warned", partOf(t("cancelOrderWarning"))),
                click("cancel-anyway", t("continueCancel")),
                see("cancelled", t("orderStatusCancelled")),
                gone("no-longer-pending", t("orderStatusPending")),
                expect("cancelled-at-panel", "the panel has the order cancelled",
                       [](World& w) {
                         // The number must still be the one noted at the purchase. Otherwise an
                         // order cancelled and another made in its place would pass, because
                         // onlyOrder() looks at how many there are and not at which one it is.
                         const nlohmann::json o = onlyOrder(w);
                         if (o.is_null() || o.value("trade_no", "") != w.notes["trade_no"])
                           return std::string("orders changed");
                         // 2 is the cancelled state, as paymentCancel() expects too.
                         return o.value("status", -1) == 2 ? std::string() : "status " + o.dump();
                       }),
            };
  return j;
}

Journey delayTest() {
  Journey j;
  j.id = "delay-test";
  j.story = "the delay test from the home node list shows a delay on each node";
  // The node list is awaited before the test is started, so there are rows for the delays to
  // appear on. Three matches of "<digits> ms" are asked for, so one node that answers while the
  // others stay blank does not pass.
  j.steps =
      signedIn() + std::vector<Step>{
                       see("nodes-listed", literal("Demo HK 01")),
                       click("test-latency", t("xboardTestLatency")),
                       // The rows in sight: the group's Auto and the Hong Kong and Japan nodes.
                       seeCount("delays-shown", matching(QStringLiteral("\\d+ ms")), 3).within(20s),
                   };
  return j;
}

Journey tickets() {
  Journey j;
  j.id = "tickets";
  j.story = "a new ticket with a body is listed, opens, and takes a reply that the panel holds";
  // The client and the panel are compared after both writes. The texts typed are the ones looked
  // for later, on screen and at the panel, so a change to the subject, body or reply has to be
  // made in each place it appears.
  j.steps = signedIn() +
            std::vector<Step>{
                click("user-centre", t("userCenter")),
                click("my-tickets", t("mineMyTickets")),
                see("none-yet", t("noTicketRecords")),
                click("new-ticket", t("newTicket")),
                type("subject", t("describeIssueBriefly"), QStringLiteral("Cannot reach Japan")),
                type("body", t("describeIssueDetail"),
                     QStringLiteral("The Japan node times out since this morning.")),
                click("submit", t("submitTicket")),
                see("listed", literal("Cannot reach Japan")),
                expect("ticket-at-panel", "the panel holds the ticket with its body",
                       [](World& w) {
                         // The size is tested before all[0] is read, and it must be exactly 1: a
                         // submit sent twice would leave two tickets and fail here.
                         const nlohmann::json all = w.panel().tickets(w.email());
                         if (all.size() != 1 || all[0].value("subject", "") != "Cannot reach Japan")
                           return "tickets: " + all.dump();
                         // Notes are strings, so the id is stored as text and turned back with
                         // stoi when the reply is checked.
                         w.notes["ticket"] = std::to_string(all[0].value("id", 0));
                         const nlohmann::json messages =
                             w.panel().ticketMessages(w.email(), all[0].value("id", 0));
                         // A ticket's body is its first message, hence index 0. The empty test
                         // comes first, since indexing an empty list would not be valid.
                         if (messages.empty() || messages[0].value("message", "") !=
                                                     "The Japan node times out since this morning.")
                           return "messages: " + messages.dump();
                         return std::string();
                       }),
                click("open", literal("Cannot reach Japan")),
                see("conversation", literal("The Japan node times out since this morning.")),
                type("reply", t("typeReplyHint"), QStringLiteral("Still down after a restart.")),
                click("send", t("sendReply")),
                see("reply-shown", literal("Still down after a restart.")),
                expect("reply-at-panel", "the panel holds the reply",
                       [](World& w) {
                         const nlohmann::json messages =
                             w.panel().ticketMessages(w.email(), std::stoi(w.notes["ticket"]));
                         // The reply is searched for among all messages, not at a fixed position,
                         // because the ticket's body stands in the same list.
                         for (const auto& m : messages)
                           if (m.value("message", "") == "Still down after a restart.")
                             return std::string();
                         return "messages: " + messages.dump();
                       }),
            };
  return j;
}

Journey restart() {
  Journey j;
  j.id = "restart";
  j.story =
      "the session ends and the client quits; started again it is still signed in, in its language";
  j.languages = {QStringLiteral("en"), QStringLiteral("ja")};
  // That no core runs has to be checked between the end and the new start, because the second
  // client starts a core of its own and the check could not tell the two apart. The second start
  // goes straight to home: no step types credentials again, so reaching it shows that the stored
  // sign-in was used.
  j.steps =
      signedIn() + std::vector<Step>{
                       terminate(),
                       expect("core-stopped", "no core of the client runs once it ended",
                              [](World& w) { return w.coreRunning() ? "a core still runs" : ""; }),
                       launch("start-again"),
                       see("still-signed-in", t("uiConnect")).within(30s),
                       see("same-language", t("userCenter")),
                       expect("token-kept", "the sign-in is still stored",
                              [](World& w) { return w.storedToken() ? "" : "no token stored"; }),
                   };
  return j;
}

Journey logout() {
  Journey j;
  j.id = "logout";
  j.story =
      "logout with its confirmation: the sign-in page with the e-mail filled in, the token gone";
  // The row in the user centre and the button that confirms bear the same text, so the step that
  // waits for the question stands between the two clicks. At the end the e-mail must still be
  // filled in while the token is gone: logging out forgets the session but not who was signed in.
  j.steps = signedIn() +
            std::vector<Step>{
                click("user-centre", t("userCenter")),
                click("logout", t("logout")),
                see("asked", t("confirmLogout")),
                click("confirm", t("logout")),
                see("sign-in-page", t("xboardLogin")).within(20s),
                see("email-kept", literal(kEmail)),
                expect("token-gone", "the token is gone from the credential store",
                       [](World& w) { return w.storedToken() ? "a token is still stored" : ""; }),
            };
  return j;
}

Journey secondStartJourney() {
  Journey j;
  j.id = "second-start";
  j.story = "a second start of Vusk brings the running window back and ends with 0";
  // The window is minimised before the second start. If it stayed in view, finding it there
  // afterwards would say nothing about whether the second start had brought it back. The sign-in
  // page seen again shows it is the same client and not a new one at another page.
  j.steps = {
      launch(),     see("sign-in-page", t("xboardLogin")), minimise(), secondStart(),
      windowBack(), see("same-page", t("xboardLogin")),
  };
  return j;
}

Journey chooseNode() {
  Journey j;
  j.id = "choose-node";
  j.story =
      "a tap on another node of the home list selects it in the core and marks it, and its "
      "menu makes it a favourite; after a restart both still hold";
  j.languages = {QStringLiteral("en"), QStringLiteral("ru")};
  // Shared by the check after the tap and the one after the restart, so both mean the same by
  // "uses the node". An empty name in the message stands for a core that did not answer or a group
  // without a current node.
  const auto coreUsesJapan = [](World& w) {
    const std::string now = coreNow(w, "Proxy");
    return now == "Demo JP 01" ? std::string() : "the core's Proxy group uses \"" + now + "\"";
  };
  // Screen and core are checked separately, since the mark in the list could be set without the
  // core having switched. The favourite is proved through the menu: after the restart it offers
  // removal, which makes sense just for a node that is a favourite.
  j.steps =
      signedIn() +
      std::vector<Step>{
          see("nodes-listed", literal("Demo JP 01")),
          expect("core-starts-elsewhere", "the core's Proxy group starts on another node",
                 [](World& w) {
                   // The journey needs a starting point other than the node it is going to pick;
                   // otherwise the later checks would pass without any switch. An empty answer is
                   // refused too, so a core that is not up yet is not mistaken for one on another
                   // node.
                   const std::string now = coreNow(w, "Proxy");
                   return !now.empty() && now != "Demo JP 01" ? std::string()
                                                              : "now is \"" + now + "\"";
                 }),
          click("pick-japan", literal("Demo JP 01")),
          see("marked-current", checked(literal("Demo JP 01"))),
          expect("core-uses-it", "the core's Proxy group uses the node", coreUsesJapan).within(15s),
          secondaryClick("favourite-sheet", literal("Demo JP 01")),
          click("add-favourite", t("nodeFavoriteAdd")),
          gone("sheet-closed", t("nodeFavoriteAdd")),
          terminate(),
          launch("start-again"),
          see("home-again", t("uiConnect")).within(30s),
          see("still-marked", checked(literal("Demo JP 01"))).within(20s),
          expect("core-uses-it-again", "the new core's Proxy group uses it too", coreUsesJapan)
              .within(20s),
          secondaryClick("favourite-sheet-again", literal("Demo JP 01")),
          see("still-favourite", t("nodeFavoriteRemove")),
      };
  return j;
}

// The demo subscription with a Smart group of two nodes.
std::string subscriptionWithSmartGroup() {
  // Works on a copy of the demo subscription, so the other journeys keep the plain one.
  std::string yaml = testbed::PanelServer::demoSubscriptionYaml();
  // The two-space indent makes this one more item of the list it is put into. The names in
  // `proxies` have to be nodes of the demo subscription, written exactly as they are there.
  const std::string smart =
      "  - name: Smart\n"
      "    type: smart\n"
      "    proxies: [\"Demo HK 01\", \"Demo JP 01\"]\n";
  // The group goes in right before the "rules:" line and so becomes the last item of the list that
  // ends there. The text must contain that line: without it find() gives npos and insert() throws,
  // here while the list of journeys is being built.
  yaml.insert(yaml.find("rules:\n"), smart);
  return yaml;
}

Journey smartGroup() {
  Journey j;
  j.id = "smart-group";
  j.story =
      "a node of a Smart group cannot be pinned: its toast shows and the core is told nothing";
  j.subscriptionYaml = subscriptionWithSmartGroup();
  // The click must show the toast and leave the core alone, and the second half needs patience.
  // The core is asked once while the toast is up and again after it has gone, so that a switch
  // sent with a delay is caught as well.
  j.steps =
      signedIn() + std::vector<Step>{
                       click("smart-tab", literal("Smart")),
                       // The Smart group's own list: the other groups' nodes leave it.
                       gone("smart-list", literal("Demo US 01")),
                       see("smart-nodes", literal("Demo JP 01")),
                       click("pick-japan", literal("Demo JP 01")),
                       see("refused", t("smartCannotPin")),
                       expect("nothing-pinned", "the core's Smart group has no pinned node",
                              [](World& w) {
                                // A missing group has its own message: an object without the group
                                // would also have no pinned node, and the step would pass without
                                // testing anything.
                                const nlohmann::json g = coreJson(w, "/proxies/Smart");
                                if (!g.is_object())
                                  return std::string("no Smart group at the core");
                                // A pinned node would stand in "fixed". Both an absent field and
                                // an empty one mean that none is pinned.
                                return g.value("fixed", "").empty() ? std::string()
                                                                    : "pinned: " + g.dump();
                              }),
                       gone("toast-gone", t("smartCannotPin")).within(15s),
                       expect("still-nothing-pinned", "after the switch's debounce, still nothing",
                              [](World& w) {
                                const nlohmann::json g = coreJson(w, "/proxies/Smart");
                                // Both conditions are put in one test here, so a core that stopped
                                // answering in the meantime fails instead of counting as "nothing
                                // pinned".
                                return g.is_object() && g.value("fixed", "").empty()
                                           ? std::string()
                                           : "the core's Smart group: " + g.dump();
                              }),
                   };
  return j;
}

Journey updateNodes() {
  Journey j;
  j.id = "update-nodes";
  j.story = "Update Nodes downloads the subscription from the panel again";
  j.steps = signedIn() + std::vector<Step>{
                             see("nodes-listed", literal("Demo HK 01")),
                             expect("downloaded-once", "the sign-in downloaded the subscription",
                                    [](World& w) {
                                      // The number of downloads so far is noted rather than
                                      // assumed to be one, so the later step does not depend on
                                      // how many requests the sign-in makes. With none yet the
                                      // step does not pass, and the click on Update Nodes waits
                                      // for it.
                                      const size_t n = subscriptionPulls(w).size();
                                      w.notes["downloads"] = std::to_string(n);
                                      return n > 0 ? std::string() : "no download yet";
                                    }),
                             click("update-nodes", t("xboardUpdateNodes")),
                             expect("downloaded-again", "the panel served the subscription again",
                                    [](World& w) {
                                      const size_t before = std::stoul(w.notes["downloads"]);
                                      const size_t now = subscriptionPulls(w).size();
                                      // Strictly more than before, by any amount: with 2 noted, 3
                                      // or 4 pass and 2 does not. The message gives the present
                                      // count.
                                      return now > before ? std::string()
                                                          : "downloads: " + std::to_string(now);
                                    })
                                 .within(20s),
                             see("nodes-still-listed", literal("Demo HK 01")).within(20s),
                         };
  return j;
}

// The panel now hands out other nodes: after Update Nodes the list and the core show them, and
// none of the old ones is left on screen.
Journey updateNodesNewList() {
  Journey j;
  j.id = "update-nodes-new-list";
  j.story = "after Update Nodes brings other nodes, the node list shows them, not the old ones";
  // The panel's subscription is exchanged while the client runs with the old one, so the new names
  // can reach the screen just through the update. The old name has to vanish as well, which a list
  // that merely appended the new nodes would fail.
  j.steps = signedIn() +
            std::vector<Step>{
                see("old-nodes-listed", literal("Demo HK 01")),
                expect("panel-serves-new-nodes", "the panel hands out other nodes",
                       [](World& w) {
                         // The demo subscription is made again with another name prefix: "Demo HK
                         // 01" becomes "Next HK 01". Old and new nodes thus differ in name and
                         // cannot be confused on screen or in the core.
                         w.panel().setSubscriptionYaml(
                             w.email(), testbed::PanelServer::demoSubscriptionYaml("Next"));
                         return std::string();
                       }),
                click("update-nodes", t("xboardUpdateNodes")),
                see("new-nodes-listed", literal("Next HK 01")).within(30s),
                gone("old-nodes-gone", literal("Demo HK 01")),
                expect("core-uses-new-nodes", "the core's Proxy group holds the new nodes",
                       [](World& w) {
                         const nlohmann::json g = coreJson(w, "/proxies/Proxy");
                         // The group's node list is turned to text so that two searches suffice. A
                         // core that gives no group leaves the text empty; the first search then
                         // finds nothing and the step fails rather than passing for want of old
                         // names.
                         const std::string all =
                             g.is_object() ? g.value("all", nlohmann::json()).dump() : "";
                         return all.find("Next JP 01") != std::string::npos &&
                                        all.find("Demo JP 01") == std::string::npos
                                    ? std::string()
                                    : "the core's Proxy group: " + all;
                       }),
            };
  return j;
}

Journey proxyChainAction() {
  Journey j;
  j.id = "proxy-chain-action";
  j.story = "the proxy-chain quick action opens the proxy-chain page";
  // Either text is taken as the page being open: the one for a new chain or the one for adding a
  // node of one's own. The step therefore does not depend on which of them the page happens to
  // show for this account.
  j.steps = signedIn() + std::vector<Step>{
                             click("proxy-chain", t("proxyChain")),
                             seeAny("chain-page", {t("newChain"), t("addYourNode")}),
                         };
  return j;
}

Journey nodeSelectionPage() {
  Journey j;
  j.id = "node-selection";
  j.story =
      "on a skin with the node card: the card opens the node page, a pick there closes it once "
      "and the card and the core show the node";
  j.skin = "classic";
  j.languages = {QStringLiteral("en"), QStringLiteral("zh_CN")};
  // The protocol name on the node cards serves as the mark of the node page: seen, the page is
  // open, and gone, it has closed. The pick uses partOf() because a card's text holds more than
  // the node's name. Home must then show both the node and the connect button.
  j.steps = signedIn() + std::vector<Step>{
                             see("node-card", t("nodeSelection")),
                             click("open-node-page", t("nodeSelection")),
                             // The nodes page: a tab per group over its node cards.
                             see("node-page", literal("Shadowsocks")),
                             see("group-tabs", literal("Auto")),
                             click("pick-japan", partOf(literal("Demo JP 01"))),
                             gone("page-closed", literal("Shadowsocks")),
                             see("card-shows-it", literal("Demo JP 01")),
                             see("home-again", t("uiConnect")),
                             expect("core-uses-it", "the core's Proxy group uses the node",
                                    [](World& w) {
                                      // The card alone would show just what the client believes.
                                      // Asking the core confirms that the choice made on the node
                                      // page was carried out there, with time allowed for the
                                      // switch to arrive.
                                      const std::string now = coreNow(w, "Proxy");
                                      return now == "Demo JP 01" ? std::string()
                                                                 : "now is \"" + now + "\"";
                                    })
                                 .within(15s),
                         };
  return j;
}

// ---- The exit lookup, against the run's own geo-IP service.

std::int64_t millisSinceEpoch(std::chrono::system_clock::time_point at) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
}

// The exit line of a skin that shows one names the geo-IP service's country; the egress
// probe's verdict shows in its effect: a probe that cannot see the exit makes the plan guard
// pull the subscription again.
Journey exitCountry() {
  Journey j;
  j.id = "exit-country";
  j.story =
      "connected, the exit line shows the country the stand-in geo-IP service answers and no "
      "subscription re-pull follows the connect";
  j.skin = "classic";
  j.steps =
      signedIn() +
      std::vector<Step>{
          expect("pulls-noted", "the subscription is downloaded; the downloads so far are noted",
                 [](World& w) {
                   // While there is no download the check gives a reason and writes no notes, so
                   // the count is taken once the sign-in's own download has arrived. Noted too
                   // early, that download would later look like one caused by the connect.
                   const std::size_t pulls = subscriptionPulls(w).size();
                   if (pulls == 0) return std::string("no subscription download yet");
                   w.notes["pulls"] = std::to_string(pulls);
                   // The time is noted in the last step before the click, so any lookup stamped at
                   // or after it belongs to the connect. Lookups made while the client was still
                   // disconnected lie before it.
                   w.notes["connectAt"] =
                       std::to_string(millisSinceEpoch(std::chrono::system_clock::now()));
                   return std::string();
                 }),
          click("connect", t("uiConnect")),
          see("connected", t("uiDisconnect")).within(30s),
          expect("exit-looked-up", "the geo-IP service answered a lookup made after the connect",
                 [](World& w) {
                   const std::int64_t connectAt = std::stoll(w.notes["connectAt"]);
                   for (const testbed::LoggedRequest& r :
                        w.geoIp().log().forPath(testbed::GeoIpServer::kRoute)) {
                     // Both conditions matter: a lookup from before the connect shows nothing
                     // about the exit, and one that was refused gave the client no country. With
                     // the time noted as 5000, an answered lookup at 4990 is passed over and one
                     // at 5200 satisfies the step.
                     if (millisSinceEpoch(r.at) >= connectAt && r.status == 200)
                       return std::string();
                   }
                   return std::to_string(w.geoIp().log().size()) +
                          " lookups, none answered after the connect";
                 })
              .within(20s),
          see("exit-shown", partOf(literal("Germany"))).within(20s),
          // Margin for a late re-pull: the connection's clock reads eight seconds or more.
          see("margin", matching(QStringLiteral("00:(00:(0[89]|[1-5]\\d)|0\\d:\\d\\d)")))
              .within(20s),
          expect("no-repull", "no subscription download followed the connect",
                 [](World& w) {
                   const std::vector<std::string> pulls = subscriptionPulls(w);
                   // The count must be unchanged, compared as text since notes are strings. On a
                   // mismatch the message lists all the downloads and not just the extra ones, so
                   // the order in which they came can be read from it.
                   if (std::to_string(pulls.size()) == w.notes["pulls"]) return std::string();
                   std::string seen = w.notes["pulls"] + " before the connect, now:";
                   for (const std::string& p : pulls) seen += " " + p;
                   return seen;
                 }),
      };
  return j;
}

// The theme colour: the picker from the settings page; the orange swatch is chosen (its check
// shows) and confirmed, and the settings tile then names that colour.
Journey themeColour() {
  Journey j;
  j.id = "theme-colour";
  j.story =
      "the settings' theme colour: a palette swatch in the picker is checked when tapped, and "
      "once confirmed the tile names its colour";
  j.languages = catalogueLoaderNames();
  // The swatch is named with the hash sign and the picker's value without it, so the two steps
  // after the click look at different places. Before the choice the tile reads as the default,
  // which shows that the colour named at the end came from this journey.
  j.steps = signedIn() + std::vector<Step>{
                             click("user-centre", t("userCenter")),
                             click("settings", t("mineToolSettings")),
                             see("default-colour", t("defaultText")),
                             click("theme-colour", t("themeColor")),
                             see("picker", t("themeColorCustom")),
                             click("orange", literal(QStringLiteral("#FF7A1A"))),
                             see("orange-chosen", literal(QStringLiteral("FF7A1A"))),
                             click("confirm", t("confirm")),
                             gone("picker-closed", t("themeColorCustom")),
                             see("tile-names-it", literal(QStringLiteral("#FF7A1A"))),
                         };
  return j;
}

// The DNS-tools view as the header's TUN panel shows it, and under the network settings' TUN
// heading: the connected core resolves a name there. The header has its TUN tile only under a
// skin with an icon style of its own or under aurora (not under this build's shield): the
// journey runs as the aurora build does.
Journey headerDns() {
  Journey j;
  j.id = "header-dns";
  j.skin = "aurora";
  j.story =
      "connected, the header's TUN panel shows the DNS tools: a name resolves through the core; "
      "the network settings show the same tools under their TUN heading";
  j.languages = catalogueLoaderNames();
  // The panel is closed and its hint text gone before the settings are opened. The settings show
  // the same field with the same hint, and an answer left standing in the panel would satisfy the
  // second query's check.
  j.steps = signedIn() +
            std::vector<Step>{
                click("connect", t("uiConnect")),
                see("connected", t("uiDisconnect")).within(30s),
                click("tun-panel", t("tun")),
                see("dns-tools", t("domainHintExample")),
                see("leak-test", t("dnsLeakTest")),
                type("domain", t("domainHintExample"), QStringLiteral("localhost")),
                click("query", t("query")),
                see("answer", literal(QStringLiteral("127.0.0.1"))).within(20s),
                see("answer-ttl", literal(QStringLiteral("TTL 60s"))),
                press("close-panel", Qt::Key_Escape),
                gone("panel-closed", t("domainHintExample")),
                click("user-centre", t("userCenter")),
                click("tool-settings", t("mineToolSettings")),
                click("network-settings", t("basicConfig")),
                see("tun-heading", t("tunSettingTitle")),
                type("domain-in-settings", t("domainHintExample"), QStringLiteral("localhost")),
                click("query-in-settings", t("query")),
                see("answer-in-settings", literal(QStringLiteral("127.0.0.1"))).within(20s),
            };
  return j;
}

// ---- the captcha step of the registration ----

constexpr const char* kCaptchaToken = "journey-captcha-token";
constexpr const char* kNewUserEmail = "new-user@vusk.test";

// The panel asks for Turnstile before it sends mail or creates an account; its stand-in widget
// behaves as `mode` says.
Check askForCaptcha(testbed::CaptchaScriptMode mode) {
  // The mode is captured by value, since the check runs long after this function has returned. The
  // check changes the panel and reports success at once; using expect() for it puts the change at
  // a fixed place among the steps.
  return [mode](World& w) {
    // The other hurdles of a registration, mail verification, a forced invitation and the list of
    // allowed mail suffixes, are switched off, so the captcha is the one thing between the form
    // and the register request. Turnstile is chosen by its type, with the other provider's switch
    // at 0.
    w.panel().setGuestConfig({{"is_email_verify", 0},
                              {"is_invite_force", 0},
                              {"email_whitelist_suffix", 0},
                              {"is_captcha", 1},
                              {"captcha_type", "turnstile"},
                              {"turnstile_site_key", "journey-site-key"},
                              {"is_recaptcha", 0}});
    // The second call within the journey repeats the same configuration and token; the mode is
    // what changes, from a widget that waits for a click to one that solves itself.
    w.panel().setCaptchaScriptMode(mode);
    w.panel().setCaptchaToken(kCaptchaToken);
    return std::string();
  };
}

// The value of `field` in a request body, sent as JSON or as a form.
std::string bodyField(const std::string& body, const std::string& field) {
  // JSON is tried first and without exceptions. A form body such as "email=a&turnstile_token=x"
  // does not parse, gives no object and falls through to the search below, so the caller need not
  // know how the client encodes its request.
  const nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
  if (json.is_object()) {
    const auto it = json.find(field);
    // A field that is missing or not a string gives the empty string, as in the form case, so the
    // caller's comparison with the expected token fails instead of throwing.
    return it != json.end() && it->is_string() ? it->get<std::string>() : std::string();
  }
  std::smatch m;
  // The name must stand at the start or after "&", so "token" does not match inside
  // "turnstile_token". The name becomes part of the pattern unescaped and the value is returned
  // without percent-decoding; the token looked for here has just letters and hyphens, so both are
  // fine for it.
  if (std::regex_search(body, m, std::regex("(?:^|&)" + field + "=([^&]*)"))) return m[1];
  return {};
}

Journey registerCaptcha() {
  Journey j;
  j.id = "register-captcha";
  j.story =
      "registration while the panel asks for a captcha: the captcha page shows its widget; "
      "dismissed, nothing is sent; solved, its token reaches the register request";
  j.languages = catalogueLoaderNames();
  // The panel is set up before launch(), so the client meets the captcha requirement from its
  // first request. The form is then sent twice: dismissed the first time and solved the second,
  // with the same data still filled in, since nothing is typed again in between.
  j.steps = {
      expect("panel-asks-for-captcha", "the panel asks for a captcha, one that waits for a click",
             askForCaptcha(testbed::CaptchaScriptMode::Wait)),
      launch(),
      click("open-registration", t("xboardRegister")),
      see("registration", t("fillInfoToRegister")).within(20s),
      type("email", t("pleaseEnterYourEmailAddress"), QString::fromLatin1(kNewUserEmail)),
      type("password", t("pleaseEnterAtLeast8CharsPassword"), kPassword),
      type("confirmation", t("pleaseReEnterPassword"), kPassword),
      click("register", t("registerAccount")),
      see("captcha-page", t("captchaComplete")).within(20s),
      expect("widget-script-loaded", "the captcha page loaded the provider's script",
             [](World& w) {
               // The captcha page could open without its widget. A logged request for the
               // provider's script shows that the web content really started to load.
               return w.panel().log().count("/turnstile/v0/api.js") > 0
                          ? std::string()
                          : "no request for the Turnstile script";
             })
          .within(20s),
      press("dismiss", Qt::Key_Escape),
      gone("captcha-closed", t("captchaComplete")),
      expect("nothing-registered", "a dismissed captcha sends no register request",
             [](World& w) {
               // Asked after the captcha page has closed: dismissing it must end the attempt, not
               // send the request without a token. It also gives the later step a clean start, as
               // any register request found there stems from the second try.
               return w.panel().log().count("/passport/auth/register") == 0
                          ? std::string()
                          : "the panel received a register request";
             }),
      expect("panel-solves-captcha", "the captcha's widget now solves itself",
             askForCaptcha(testbed::CaptchaScriptMode::Solve)),
      click("register-again", t("registerAccount")),
      expect("token-in-register", "the register request carries the captcha's token",
             [](World& w) {
               // The last register request is read, not the count, because what matters is the
               // token inside it. The optional is empty until the request arrives, and the step
               // goes on waiting.
               const auto r = w.panel().log().last("/passport/auth/register");
               if (!r) return std::string("no register request");
               const std::string token = bodyField(r->body, "turnstile_token");
               return token == kCaptchaToken ? std::string()
                                             : "turnstile_token is \"" + token + "\"";
             })
          .within(30s),
      see("registered", t("xboardRegisterSuccess")),
      gone("back-on-sign-in", t("fillInfoToRegister")).within(10s),
  };
  return j;
}

// Connected, the plan ends at the panel; the next panel check (the egress lookup that finds no
// answer after a node switch asks the panel whether the plan ran out) disconnects once and shows
// the one block dialog, whose renew opens the plan's purchase page.
Journey planBlocked() {
  Journey j;
  j.id = "plan-blocked";
  j.story =
      "connected, the plan expires at the panel: the client disconnects and says so in one "
      "dialog; renew opens the plan's purchase page";
  j.languages = {QStringLiteral("en"), QStringLiteral("ru")};
  // The plan ends while the client is connected, and nothing tells the client so directly. The
  // click on another node sets off the exit lookup, which now fails and makes the client ask the
  // panel. The title is counted twice, because the plan card on the page bears it as well as the
  // dialog.
  j.steps =
      signedIn() +
      std::vector<Step>{
          click("connect", t("uiConnect")),
          see("connected", t("uiDisconnect")).within(30s),
          see("nodes-listed", literal("Demo JP 01")),
          expect("plan-expires", "the panel's plan ended an hour ago; the exit lookup fails",
                 [](World& w) {
                   const std::int64_t now = millisSinceEpoch(std::chrono::system_clock::now());
                   // The end is given in seconds, hence the division: 1,700,000,000,000 ms becomes
                   // 1,700,000,000 s, and 3600 less is an hour ago. 100LL << 30 is 107,374,182,400
                   // bytes; in plain int the shift would overflow. Usage stays at 0, so the date
                   // alone ends the plan.
                   w.panel().setUsage(w.email(), 0, 0, 100LL << 30, now / 1000 - 3600);
                   // With a 503 from the lookup service the client finds no exit, which is what
                   // sends it to the panel with its question. Without this fault the lookup would
                   // be answered and the expired plan would not be noticed through this road.
                   w.geoIp().setFault(testbed::GeoIpServer::kRoute,
                                      testbed::Fault::json(503, "unavailable"));
                   return std::string();
                 }),
          click("pick-japan", literal("Demo JP 01")),
          // The dialog's text (the plan card says it in its own words).
          see("blocked", t("xboardRenewToContinue")).within(30s),
          // Its title beside the plan card's own.
          seeCount("its-title", t("subscriptionExpired"), 2),
          see("disconnected", t("uiConnect")).within(20s),
          expect("proxy-back", "the desktop's proxy is the user's own again",
                 [](World& w) {
                   // Being disconnected by the panel's verdict must clean up just as the user's
                   // own disconnect does, or the desktop would go on sending its traffic to a port
                   // no connection stands behind.
                   return w.desktopProxy("ProxyType") == "0"
                              ? std::string()
                              : "ProxyType is " + w.desktopProxy("ProxyType").value_or("unset");
                 }),
          click("renew", t("xboardRenewPlan")),
          // One dialog: none is left under the one just closed.
          gone("dialog-closed", t("xboardRenewToContinue")),
          see("purchase-page", t("xboardConfirmPurchase")).within(20s),
          see("its-plan", literal("Standard")),
      };
  return j;
}

// ---- paying for a plan without a browser ----------------------------------------------------

// The plans the panel sells for the payment journeys: the account's Standard plan no longer on
// sale, and Premium, the one plan to buy.
Step premiumOnSale() {
  return expect("premium-on-sale", "the panel sells Premium only", [](World& w) {
    nlohmann::json standard = w.panel().plans().at(0);
    // Copied before Standard is hidden on the next line. The other way round Premium would inherit
    // show = 0 and the shop would be empty.
    nlohmann::json premium = standard;
    standard["show"] = 0;
    // The id is what the panel records on the account once the order is done; paymentPaid() looks
    // for 2 there.
    premium["id"] = 2;
    premium["name"] = "Premium";
    premium["content"] = "<p>300 GB per month</p>";
    premium["month_price"] = 3000;
    premium["sort"] = 2;
    // The list is rebuilt instead of changed. Standard goes back in, though hidden, because the
    // demo account is still on it and its name has to show on the plan card until the new plan
    // takes over.
    w.panel().clearPlans();
    w.panel().addPlan(standard);
    w.panel().addPlan(premium);
    return std::string();
  });
}

// Signed in with Premium on sale, the purchase confirmed: no browser opens the payment page and
// the client waits for the payment with the page to open or copy again.
std::vector<Step> waitingForPremium() {
  std::vector<Step> steps = signedIn();
  // The change of plans goes in behind the first step of the sign-in and ahead of the rest, so the
  // panel already sells Premium when the account's pages are loaded. The position needs signedIn()
  // to have at least one step.
  steps.insert(steps.begin() + 1, premiumOnSale());
  return steps + std::vector<Step>{
                     see("old-plan", literal(QStringLiteral("Standard"))),
                     click("plans", t("xboardPlans")),
                     click("buy", t("xboardBuyNow")),
                     see("purchase-page", t("xboardPurchaseSubscription")),
                     click("confirm", t("xboardConfirmPurchase")),
                     see("waiting", t("xboardWaitingPaymentCompletion")).within(20s),
                     see("link-copied", partOf(t("xboardPaymentLinkCopied"))),
                     see("paid-button", t("iHavePaid")),
                     see("open-again", t("openInBrowser")),
                     click("copy-again", t("copyLink")),
                     see("copied", t("copiedToClipboard")),
                 };
}

Journey paymentPaid() {
  Journey j;
  j.id = "payment-paid";
  j.story =
      "buy Premium with no browser: the client waits for the payment; once the panel has it, "
      "the payment succeeds and the plan card shows Premium";
  j.languages = {QStringLiteral("en"), QStringLiteral("ru")};
  j.steps =
      waitingForPremium() +
      std::vector<Step>{
          expect(
              "still-pending", "the panel holds the order unpaid",
              [](World& w) {
                // The order is tested for being unpaid before the payment is set going. The script
                // is the last thing done, so a check that fails here leaves the order as it was.
                const nlohmann::json o = onlyOrder(w);
                if (o.is_null()) return "orders: " + w.panel().orders(w.email()).dump();
                if (o.value("status", -1) != 0) return "status " + o.dump();
                // Paid now: the order reads pending twice more, then processing, then done.
                w.panel().setOrderStatusScript(o.value("trade_no", ""), {{0, 2}, {1, 1}, {3, 0}});
                // Each pair above is a status and the number of reads it lasts, with the last one
                // staying: the client's reads give 0, 0, 1 and then 3. It thus passes through
                // waiting and processing before it sees the order done, and must not take status 1
                // for success or for failure.
                return std::string();
              }),
          see("paid", t("xboardPaymentSuccess")).within(30s),
          gone("no-longer-waiting", t("xboardWaitingPaymentCompletion")),
          expect("plan-at-panel", "the panel has the order completed and the account on Premium",
                 [](World& w) {
                   const nlohmann::json o = onlyOrder(w);
                   // Status 3 is the completed order, the end of the script set when it was still
                   // pending.
                   if (o.value("status", -1) != 3) return "order " + o.dump();
                   const int plan = w.panel().userSeed(w.email()).planId;
                   // 2 is the id premiumOnSale() gave to Premium. The order could be marked done
                   // with the account still on its old plan, so the two are checked separately.
                   return plan == 2 ? std::string() : "plan " + std::to_string(plan);
                 }),
          gone("purchase-closed", t("xboardConfirmPurchase")).within(20s),
          click("home", t("xboardHome")),
          see("new-plan", literal(QStringLiteral("Premium"))).within(20s),
          gone("old-plan-gone", literal(QStringLiteral("Standard"))),
      };
  return j;
}

Journey paymentCancel() {
  Journey j;
  j.id = "payment-cancel";
  j.story =
      "buy Premium with no browser: while the client waits for the payment, the user cancels "
      "it and the panel has the order cancelled";
  // The cancel is asked from the waiting page and not from the order history, which orders()
  // covers. Both the waiting page and the purchase page behind it have to close.
  j.steps = waitingForPremium() +
            std::vector<Step>{
                click("cancel-payment", t("cancelPayment")),
                see("asked", t("confirmCancelOrder")),
                click("cancel-anyway", t("continueCancel")),
                gone("no-longer-waiting", t("xboardWaitingPaymentCompletion")).within(20s),
                expect("cancelled-at-panel", "the panel has the order cancelled",
                       [](World& w) {
                         // The client's page closing does not show that the panel was told. The
                         // order must still be the one and only, and now stand at 2, the cancelled
                         // state.
                         const nlohmann::json o = onlyOrder(w);
                         if (o.is_null()) return "orders: " + w.panel().orders(w.email()).dump();
                         return o.value("status", -1) == 2 ? std::string() : "status " + o.dump();
                       }),
                gone("purchase-closed", t("xboardConfirmPurchase")),
            };
  return j;
}

// ---- After logout: nothing of the account runs or asks the panel.

// The logout from the user centre, up to the sign-in page.
std::vector<Step> loggedOut() {
  // Callers put this behind steps that leave the client signed in with the user centre within
  // reach. signedOutQuiet() spells out the same clicks because it has to note the time between the
  // question and the confirmation.
  return {
      click("user-centre", t("userCenter")),
      click("logout", t("logout")),
      see("asked", t("confirmLogout")),
      click("confirm", t("logout")),
      see("sign-in-page", t("xboardLogin")).within(20s),
  };
}

Journey logoutCore() {
  Journey j;
  j.id = "logout-core";
  j.story =
      "signed in, the core serves its proxy port in the background; after logout that port no "
      "longer forwards through the account's nodes";
  // The first half makes sure there is something to end: port, node and forwarding are all seen to
  // work before the logout. Without it a core that never started would pass the second half.
  j.steps = signedIn() +
            std::vector<Step>{
                expect("core-serves", "the core runs the account's nodes on its mixed port",
                       [](World& w) {
                         // Three things in turn: the core has a port, it knows a node of the
                         // account, and a request through the port arrives. The port is noted
                         // last, after all three hold, since it is the one the check after the
                         // logout tries again.
                         const nlohmann::json configs = coreJson(w, "/configs");
                         const int port = configs.is_object() ? configs.value("mixed-port", 0) : 0;
                         if (port <= 0) return "the core's configs: " + configs.dump();
                         if (coreJson(w, "/proxies").dump().find("Demo HK 01") == std::string::npos)
                           return std::string("the core has no Demo HK 01");
                         bool ok = false;
                         const std::string body = w.fetchThroughProxy(port, &ok);
                         if (!ok) return body;
                         w.notes["mixedPort"] = std::to_string(port);
                         return std::string();
                       })
                    .within(30s),
            } +
            loggedOut() +
            std::vector<Step>{
                expect("old-port-quiet",
                       "the old mixed port no longer leaves through the account's nodes",
                       [](World& w) {
                         bool ok = false;
                         w.fetchThroughProxy(std::stoi(w.notes["mixedPort"]), &ok);
                         // A port that no longer forwards is the plain good case, and the check
                         // ends there, whether the core is gone or just refuses. What follows
                         // deals with a port that still answers.
                         if (!ok) return std::string();
                         bool answered = false;
                         const std::string proxies = w.coreGet("/proxies", &answered);
                         // The port forwards but the controller does not answer: what serves the
                         // port cannot be told, so this counts as a failure. coreGet()'s text goes
                         // into the message as the reason.
                         if (!answered) return "the old port still forwards (" + proxies + ")";
                         // A core may keep running after the logout as long as it has none of the
                         // account's nodes. One known node name stands for all of them.
                         return proxies.find("Demo HK 01") == std::string::npos
                                    ? std::string()
                                    : std::string("the core still holds Demo HK 01");
                       })
                    .within(20s),
            };
  return j;
}

// Signed out, no account request goes to the panel: none without the account's token from the
// confirmation on, and none at all once the sign-in page shows. 15 s of the real clock are
// watched; the account's periodic reads (notices, the plan guard, the user refresh) stop with the
// session, and a request the client would still start is held back before it is sent whatever
// its timer, which the request layer's own test shows.
Journey signedOutQuiet() {
  Journey j;
  j.id = "signed-out-quiet";
  j.story = "from the logout on, the client sends the panel no account request";
  // Makes a check that writes the present time under a given name. The name is captured by value
  // in the inner lambda, since the outer one has returned by the time the step runs.
  const auto noteNow = [](std::string name) {
    return [name](World& w) {
      w.notes[name] = std::to_string(millisSinceEpoch(std::chrono::system_clock::now()));
      return std::string();
    };
  };
  j.steps =
      signedIn() +
      std::vector<Step>{
          click("user-centre", t("userCenter")),
          click("logout", t("logout")),
          see("asked", t("confirmLogout")),
          expect("confirming", "the time of the confirmation is noted", noteNow("confirmAt")),
          click("confirm", t("logout")),
          see("sign-in-page", t("xboardLogin")).within(20s),
          expect("logout-done", "the time the logout completed is noted", noteNow("loggedOutAt")),
          expect("no-account-request", "15 s on, the panel received no account request",
                 [](World& w) {
                   // Two moments divide the log. Before the confirmation the account's requests
                   // are normal. Between the confirmation and the sign-in page a request with the
                   // account's token is allowed, as the logout itself may need it. From the
                   // sign-in page on none is.
                   const std::int64_t confirmAt = std::stoll(w.notes["confirmAt"]);
                   const std::int64_t since = std::stoll(w.notes["loggedOutAt"]);
                   std::string seen;
                   for (const testbed::LoggedRequest& r : w.panel().log().all()) {
                     const std::int64_t at = millisSinceEpoch(r.at);
                     if (r.path.find("/user/") == std::string::npos || at < confirmAt) continue;
                     // With the confirmation at 1000 and the sign-in page at 1800, a request at
                     // 1400 with an authorization header passes, one at 1400 without it is listed,
                     // and one at 1900 is listed with or without it.
                     if (at >= since || !r.hasHeader("authorization"))
                       seen +=
                           " " + r.method + " " + r.path + " (" + std::to_string(r.status) + ")";
                   }
                   // Judged before the time is looked at, so a request is reported as soon as it
                   // is seen. The log keeps it, so asking the check again cannot turn the failure
                   // into a pass.
                   if (!seen.empty()) return "account requests signed out:" + seen;
                   const std::int64_t now = millisSinceEpoch(std::chrono::system_clock::now());
                   // Success has to wait for the full 15 s after the logout. Until then the check
                   // gives a reason to go on, and the step's limit of 25 s leaves room for the
                   // watch to finish.
                   return now - since >= 15000 ? std::string() : std::string("still watching");
                 })
              .within(25s),
      };
  return j;
}

// ---- Still pages and a minimised window draw nothing.

long steadyMillis() {
  // The steady clock does not jump when the system time is set, so differences between two
  // readings are true durations. The value itself has no date in it and cannot be compared with
  // the times of logged requests; millisSinceEpoch() is for those.
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count());
}

// Once what the steps before started has settled (no frame for half a second), not one frame is
// drawn over the next 2 s: a count of the client window's frames that must stay zero (the
// journey's own pictures of the window are not counted).
Step drawsNothing(std::string name, std::string what) {
  // The notes are kept under the step's own name. A journey may use this step more than once, as
  // idleStill() does, and with a shared key the second use would find the first one's phase and
  // frame count.
  const std::string key = "still:" + name;
  return expect(name, std::move(what),
                [key](World& w) -> std::string {
                  // The check is asked again and again and keeps its place in the notes: settling
                  // until the frame count has stood still for 500 ms, then counting for 2000 ms.
                  // If a frame is drawn while counting, the phase becomes "drew" and stays there.
                  const long frames = w.framesDrawn();
                  if (frames < 0) return "the client does not tell its frames";
                  const long now = steadyMillis();
                  auto& n = w.notes;
                  std::string& phase = n[key + ".phase"];
                  // A failed count is final. Without this line the check would measure again and a
                  // page that draws now and then could pass in a quiet spell before the limit.
                  if (phase == "drew") return n[key + ".verdict"];
                  if (phase.empty() || phase == "settling") {
                    // Any new frame restarts the half second. On the first call the phase is empty
                    // and the note has no number yet; the test for that comes first, so stol is
                    // not given an empty string, on which it would throw.
                    if (phase.empty() || std::stol(n[key + ".frames"]) != frames) {
                      phase = "settling";
                      n[key + ".frames"] = std::to_string(frames);
                      n[key + ".at"] = std::to_string(now);
                      return "not settled: " + std::to_string(frames) + " frames so far";
                    }
                    // For example 40 frames at 0 ms and 42 at 200 ms restart the wait at 200;
                    // still 42 at 700 ms, the counting begins, and with 42 again at 2700 ms the
                    // step passes.
                    if (now - std::stol(n[key + ".at"]) < 500) return "not settled yet";
                    phase = "counting";
                    // The time is set anew but the frame count is kept: at this point it equals
                    // the settled number, so each frame from here on shows as a difference.
                    n[key + ".at"] = std::to_string(now);
                    return "counting";
                  }
                  const long drawn = frames - std::stol(n[key + ".frames"]);
                  if (drawn > 0) {
                    phase = "drew";
                    n[key + ".verdict"] =
                        std::to_string(drawn) + " frames drawn in the 2 s after the page settled";
                    return n[key + ".verdict"];
                  }
                  // A pass needs the whole 2 s without a frame; before that the answer is a reason
                  // to wait. The limit of 15 s leaves about 12 s for a page that takes long to
                  // settle.
                  return now - std::stol(n[key + ".at"]) >= 2000 ? std::string() : "counting";
                })
      .within(15s);
}

Journey idleStill() {
  Journey j;
  j.id = "idle-still";
  j.story =
      "left alone, the sign-in page and the disconnected home page draw no frame once settled";
  // The sign-in is written out instead of taken from signedIn(), because the still check on the
  // sign-in page has to come before anything is typed. At home the toast and the hint must be gone
  // first: while they move, the page draws for good reason.
  j.steps = {
      launch(),
      see("sign-in-page", t("xboardLogin")),
      drawsNothing("sign-in-still", "the sign-in page draws nothing"),
      type("email", t("xboardEmail"), kEmail),
      type("password", t("xboardPassword"), kPassword),
      click("log-in", t("xboardLogin")),
      see("home", t("uiConnect")).within(30s),
      gone("toast-gone", t("xboardLoginSuccess")),
      // The first-connect hint bobs while it shows; tapped, it is gone for good.
      click("hint-tapped", t("firstConnectHint")),
      gone("hint-gone", t("firstConnectHint")),
      drawsNothing("home-still", "the disconnected home page draws nothing"),
  };
  return j;
}

// Connected, the home page's pulse runs; minimised, the window draws nothing until it is back.
Journey minimisedStill() {
  Journey j;
  j.id = "minimised-still";
  j.story = "connected and minimised, the window draws no frame until it is restored";
  // The client is connected first because a connected home page has a running animation: a window
  // that had nothing to draw anyway would prove nothing about being minimised. The restore at the
  // end shows that drawing was paused and not broken.
  j.steps = signedIn() +
            std::vector<Step>{
                click("connect", t("uiConnect")),
                see("connected", t("uiDisconnect")).within(30s),
                gone("toast-gone", t("xboardLoginSuccess")),
                minimise(),
                // A frame the window had asked for before it went may still land; then the count.
                expect("frames-before", "the frames drawn so far are noted",
                       [](World& w) {
                         const long frames = w.framesDrawn();
                         if (frames < 0) return std::string("the client does not tell its frames");
                         // The moment is set on the first call and kept on later ones, while the
                         // frame count below is taken anew each time. The count that stays is thus
                         // the one of the last call, at least 300 ms after the minimise, and late
                         // frames from before are already in it.
                         if (!w.notes.count("minimisedAt"))
                           w.notes["minimisedAt"] = std::to_string(steadyMillis());
                         w.notes["minimisedFrames"] = std::to_string(frames);
                         return steadyMillis() - std::stol(w.notes["minimisedAt"]) >= 300
                                    ? std::string()
                                    : std::string("the minimise is settling");
                       }),
                expect("no-frames-minimised", "minimised for 6 s, the window draws no frame",
                       [](World& w) {
                         // Any frame beyond the noted count fails the step at once, while silence
                         // has to last until the time is up.
                         const long drawn = w.framesDrawn() - std::stol(w.notes["minimisedFrames"]);
                         if (drawn > 0)
                           return std::to_string(drawn) + " frames drawn while minimised";
                         // 6300 is the 300 ms of settling plus the 6 s named in the step, both
                         // measured from the minimise. As the step starts at about 300 ms, roughly
                         // 6 s are left to watch, which fits within its limit of 8 s.
                         return steadyMillis() - std::stol(w.notes["minimisedAt"]) >= 6300
                                    ? std::string()
                                    : std::string("watching");
                       })
                    .within(8s),
                // The user starts the client again from the desktop: the running window comes back.
                secondStart(),
                windowBack(),
                see("still-connected", t("uiDisconnect")),
                expect("drawing-again", "restored, the window draws again",
                       [](World& w) {
                         // Compared with the count from the minimise and not with a new one, so a
                         // single frame drawn since the restore is enough.
                         return w.framesDrawn() > std::stol(w.notes["minimisedFrames"])
                                    ? std::string()
                                    : std::string("no frame since the restore");
                       }),
            };
  return j;
}

// A page pushed over the main shell (the settings page from the user centre) sits below the
// window's own title bar: its minimise button is there to click, and a start from the desktop
// brings the window back with the page still open.
Journey pushedPageTitleBar() {
  Journey j;
  j.id = "pushed-page-title-bar";
  j.story =
      "with the settings page pushed, the title bar's buttons are reachable: minimise sends the "
      "window away, and a second start shows it again on the same page";
  j.languages = catalogueLoaderNames();
  // The minimise button is found by its object name, since it has no text to look for.
  // windowAway() stands between the click and the second start, so windowBack() can be put down to
  // the second start. The settings page seen afterwards shows that the pushed page survived both.
  j.steps = signedIn() + std::vector<Step>{
                             click("user-centre", t("userCenter")),
                             click("settings", t("mineToolSettings")),
                             see("settings-page", t("themeColor")),
                             see("title-bar-close", t("close")),
                             click("title-bar-minimise", windowControl("minimizeButton")),
                             windowAway("minimised"),
                             secondStart(),
                             windowBack(),
                             see("still-on-settings", t("themeColor")),
                             see("title-bar-again", t("close")),
                         };
  return j;
}

// Signed in with the core running, the user closes the window by `close`; with no notification
// area to come back from (the journeys have none) that quits the client: it ends with 0 and
// takes its core with it.
std::vector<Step> quitsWithoutTray(Step close) {
  // That the core runs is awaited before the close, or finding no core at the end would also hold
  // for one that had not started yet. The client has to end by itself: there is no terminate()
  // here, and clientEnds() follows the closing step directly.
  return signedIn() +
         std::vector<Step>{
             expect("core-runs", "the stand-in core runs",
                    [](World& w) { return w.coreRunning() ? "" : "no core"; })
                 .within(30s),
             std::move(close),
             clientEnds("client-ended"),
             expect("core-stopped", "no stand-in core runs",
                    [](World& w) { return w.coreRunning() ? "the core still runs" : ""; }),
         };
}

Journey closeQuitsWithoutTray() {
  Journey j;
  j.id = "close-quits-without-tray";
  j.story = "with no tray, the title bar's close ends the client and its core";
  j.languages = {QStringLiteral("en"), QStringLiteral("ja")};
  // Here the window's own button is the way out; the rest is shared with the Ctrl+W journey, so
  // both have to leave the machine in the same state.
  j.steps = quitsWithoutTray(click("title-bar-close", t("close")));
  return j;
}

// Ctrl+W follows the title bar's close: hidden, the window could not be brought back.
Journey ctrlWQuitsWithoutTray() {
  Journey j;
  j.id = "ctrl-w-quits-without-tray";
  j.story = "with no tray, Ctrl+W ends the client and its core, as the title bar's close does";
  j.languages = {QStringLiteral("en"), QStringLiteral("ru")};
  // press() is given one number for key and modifier together; toCombined() packs Ctrl and W into
  // it. The single keys used elsewhere, such as Escape, need no packing.
  j.steps = quitsWithoutTray(press("ctrl-w", (Qt::CTRL | Qt::Key_W).toCombined()));
  return j;
}

// The sign-in side's pages: the e-mail login sheet closes by its close button, by Escape and by
// a tap beside it; the registration and reset pages sit below the title bar, whose minimise
// answers, and Escape takes the user back to sign-in.
Journey mailLinkSheetCloses() {
  Journey j;
  j.id = "mail-link-sheet-closes";
  j.story =
      "the e-mail login sheet closes by its close button, by Escape and by a tap beside it";
  j.languages = {QStringLiteral("en"), QStringLiteral("ru")};
  // Three rounds of open, close and look. After the close button the sign-in page is looked for,
  // because a click that reached the title bar's close instead would have ended the client. The
  // last round taps near the left edge at half height, outside the sheet.
  j.steps = {
      launch(),
      see("sign-in-page", t("xboardLogin")),
      click("mail-login", t("mailLoginEntry")),
      see("sheet", t("mailLoginTitle")),
      // The sheet's own close lies over the title bar's, which the sheet's barrier covers.
      click("close-control", t("close")),
      gone("closed-by-button", t("mailLoginTitle")),
      see("still-running", t("xboardLogin")),
      click("mail-login-again", t("mailLoginEntry")),
      see("sheet-again", t("mailLoginTitle")),
      press("escape", Qt::Key_Escape),
      gone("closed-by-escape", t("mailLoginTitle")),
      click("mail-login-third", t("mailLoginEntry")),
      see("sheet-third", t("mailLoginTitle")),
      clickAt("beside-the-sheet", 0.01, 0.5),
      gone("closed-by-tap-beside", t("mailLoginTitle")),
      see("sign-in-left", t("xboardLogin")),
  };
  return j;
}

// One of the sign-in page's full pages, opened by `link` and known by `shown`: the title bar
// above it answers, and Escape goes back to sign-in.
std::vector<Step> entryPageLeft(const std::string& name, Text link, Text shown) {
  // The steps carry `name` in front, so the pictures and results of the two pages stay apart when
  // one journey goes through both. `shown` has to be a text that stands on the page but not on the
  // sign-in page, because its vanishing is what tells that Escape worked.
  return {
      click(name, link),
      see(name + "-page", shown),
      see(name + "-title-bar", t("close")),
      click(name + "-minimise", windowControl("minimizeButton")),
      windowAway(name + "-minimised"),
      secondStart(name + "-second-start"),
      windowBack(name + "-window-back"),
      see(name + "-still-there", shown),
      press(name + "-escape", Qt::Key_Escape),
      gone(name + "-left", shown),
      see(name + "-sign-in-again", t("xboardLogin")),
  };
}

Journey entryPagesTitleBar() {
  Journey j;
  j.id = "entry-pages-title-bar";
  j.story =
      "the registration and password-reset pages sit below the title bar, whose minimise "
      "answers; Escape returns to sign-in";
  j.languages = {QStringLiteral("en"), QStringLiteral("zh_CN")};
  // The first part must be a std::vector<Step> by name for operator+ to apply. Each page ends back
  // on sign-in, which is where the next one's link is found, so the two can be put in either
  // order.
  j.steps = std::vector<Step>{launch(), see("sign-in-page", t("xboardLogin"))} +
            entryPageLeft("register", t("xboardRegister"), t("createAccount")) +
            entryPageLeft("reset", t("xboardForgotPassword"), t("enterEmailForResetLink"));
  return j;
}

// The user centre scrolled down to its end (the logout row, asked and cancelled): the settings
// row is noted where it lies, the settings page is pushed over it and closed again, and the
// row is back at that very place.
Journey userCentreKeepsItsPlace() {
  Journey j;
  j.id = "user-centre-keeps-its-place";
  j.story =
      "scrolled down the user centre, a pushed page opened and closed leaves every row where "
      "it was";
  j.languages = {QStringLiteral("en"), QStringLiteral("ru")};
  // The question about logging out is opened and cancelled just to bring the end of the list into
  // view. The two placeOf() steps share the key "settingsRow": the first notes where the row lies,
  // the second holds the row against that note.
  j.steps = signedIn() + std::vector<Step>{
                             click("user-centre", t("userCenter")),
                             click("logout-row", t("logout")),
                             see("asked", t("confirmLogout")),
                             click("cancelled", t("cancel")),
                             gone("dialog-closed", t("confirmLogout")),
                             placeOf("settings-row", t("mineToolSettings"), "settingsRow"),
                             click("settings", t("mineToolSettings")),
                             see("settings-page", t("themeColor")),
                             press("settings-closed", Qt::Key_Escape),
                             gone("settings-left", t("themeColor")),
                             placeOf("row-in-place", t("mineToolSettings"), "settingsRow"),
                         };
  return j;
}

// The colour distance between two colours (the largest of the three channels' differences).
int colourDistance(const QColor& a, const QColor& b) {
  // For example (10, 20, 30) and (12, 60, 25) differ by 2, 40 and 5, which gives 40. One channel
  // that differs clearly is enough to call the colours different, and small shifts in all three do
  // not add up.
  return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                   std::abs(a.blue() - b.blue())});
}

// A ticket's conversation covers the ticket list whole: the list's New Ticket button, whose
// fill was sampled beside its label while the list showed, leaves no trace at that place, and
// neither the list's title nor its button is left on screen.
Journey ticketConversationCovers() {
  Journey j;
  j.id = "ticket-conversation-covers";
  j.story = "a ticket's conversation hides the ticket list under it completely";
  j.languages = {QStringLiteral("en"), QStringLiteral("zh_CN")};
  // Points in the button's fill before its label and above it, as noted from the list's picture
  // (its right end lies where the conversation has a send button of the same accent).
  const auto fillPoints = [](World& w) {
    // placeOf() has left the button's box as a JSON list of x, y, width and height. The step with
    // the key "newTicket" must have run first; an empty note would not parse.
    const nlohmann::json r = nlohmann::json::parse(w.notes["place:newTicket"]);
    const double x = r.at(0), y = r.at(1), width = r.at(2), height = r.at(3);
    // A box at (100, 200) of 80 by 32 gives the points (106, 216) and (140, 204): one near the
    // left end at half height, one near the top in the middle. Both checks call this with the same
    // note, so they look at the same points in the same order.
    return std::vector<QPoint>{QPoint(int(x + 6), int(y + height / 2)),
                               QPoint(int(x + width / 2), int(y + 4))};
  };
  // The button's colour is sampled while the list shows, and the same points are looked at again
  // once the conversation lies over it. The texts are checked too, but a see-through page could
  // hide them and still let the fill shine through.
  j.steps =
      signedIn() +
      std::vector<Step>{
          click("user-centre", t("userCenter")),
          click("my-tickets", t("mineMyTickets")),
          click("new-ticket", t("newTicket")),
          type("subject", t("describeIssueBriefly"), QStringLiteral("Cannot reach Japan")),
          type("body", t("describeIssueDetail"), QStringLiteral("Times out since this morning.")),
          click("submit", t("submitTicket")),
          see("listed", literal("Cannot reach Japan")),
          // The button's own item (its label's box lies inside it).
          placeOf("button-place", windowControl("newTicketButton"), "newTicket"),
          expect("button-fill", "the list's New Ticket button is sampled",
                 [fillPoints](World& w) -> std::string {
                   const QImage picture = w.picture();
                   if (picture.isNull()) return "no picture of the window";
                   std::string fill;
                   for (const QPoint& p : fillPoints(w)) {
                     // A point outside the picture has no colour to read, so this is reported as a
                     // fault of the measurement and not of the page.
                     if (!picture.rect().contains(p)) return "the button lies off the picture";
                     // Each colour is written as "#rrggbb" with a space behind it, which lets the
                     // later check read them back one by one with >>.
                     fill += picture.pixelColor(p).name().toStdString() + " ";
                   }
                   w.notes["newTicketFill"] = fill;
                   return {};
                 }),
          click("open", literal("Cannot reach Japan")),
          see("conversation", literal("Times out since this morning.")),
          gone("list-title-gone", t("mineMyTickets")),
          gone("list-button-gone", t("newTicket")),
          expect("nothing-shows-through", "none of the list's button shows under the conversation",
                 [fillPoints](World& w) -> std::string {
                   const QImage picture = w.picture();
                   if (picture.isNull()) return "no picture of the window";
                   // The colours come out in the order they were written, one for each point, so
                   // the loop below needs no index.
                   std::istringstream was(w.notes["newTicketFill"]);
                   for (const QPoint& p : fillPoints(w)) {
                     std::string name;
                     was >> name;
                     const QColor before(QString::fromStdString(name));
                     const QColor now = picture.pixelColor(p);
                     // Less than 24 in the strongest channel counts as the same colour. #3366cc
                     // against #3060c0 differs by 3, 6 and 12, so it is reported; against white it
                     // differs by 204 and passes. The conversation's own colour at these points
                     // therefore has to be well away from the button's.
                     if (colourDistance(before, now) < 24)
                       return "at " + std::to_string(p.x()) + "," + std::to_string(p.y()) +
                              " the button's fill " + before.name().toStdString() +
                              " still shows (" + now.name().toStdString() + ")";
                   }
                   return {};
                 }),
      };
  return j;
}

// Under this build's shield skin a pushed page lies on the skin's gradient backdrop: down the
// page's left edge, below the title bar, the picture runs from the dark top of the gradient to
// its lighter blue foot instead of one flat colour.
Journey pushedPageBackdrop() {
  Journey j;
  j.id = "pushed-page-backdrop";
  j.story = "the settings page, pushed under the shield skin, shows the gradient backdrop";
  // The return type is stated because the returns mix plain text, joined strings and {}, from
  // which none could be deduced.
  const auto onGradient = [](World& w) -> std::string {
    const QImage picture = w.picture();
    if (picture.isNull()) return "no picture of the window";
    // The left edge, clear of the page's cards, from just under the 40 px title bar down.
    const double top = 48.0 / picture.height();
    std::vector<QColor> column;
    // Six equal steps from below the title bar to just above the foot. At a top of 0.06 the step
    // is about 0.156, and the samples lie near 0.06, 0.22, 0.37 and so on to the foot.
    for (double f = top; f <= 0.995; f += (0.995 - top) / 6)
      column.push_back(pixelAt(picture, 0.002, f));
    // Starts at 1 because each sample is held against the one above it. Blue may fall by up to 2
    // from one to the next, for rounding in the picture: 50 under 52 passes, 49 under 52 does not.
    for (size_t i = 1; i < column.size(); ++i)
      if (column[i].blue() + 2 < column[i - 1].blue())
        return "the edge darkens downwards at sample " + std::to_string(i) + " (" +
               column[i - 1].name().toStdString() + " over " + column[i].name().toStdString() + ")";
    const QColor first = column.front(), last = column.back();
    // The rise over the whole page must be clear in both channels, at least 40 in blue and 15 in
    // red. A flat colour passes the loop above, since it does not darken, and is caught here.
    if (last.blue() - first.blue() < 40 || last.red() - first.red() < 15)
      return "no gradient down the page: " + first.name().toStdString() + " at the top, " +
             last.name().toStdString() + " at the foot";
    // A page that runs from a light tone to a still lighter one would have passed so far. The top
    // therefore has to be dark as well, with a blue of at most 0x40, that is 64.
    if (first.blue() > 0x40)
      return "the top is not the backdrop's dark " + first.name().toStdString();
    return {};
  };
  j.steps = signedIn() +
            std::vector<Step>{
                click("user-centre", t("userCenter")),
                click("settings", t("mineToolSettings")),
                see("settings-page", t("themeColor")),
                expect("backdrop", "the pushed page shows the gradient backdrop", onGradient),
            };
  return j;
}

// Signed in, the home header's support entry opens the chat panel; the stand-in chat service's
// window is read in the panel's web view (its page loads the service's script over the run's
// own certificate authority, trusted for the chat's host only).
Journey supportChat() {
  Journey j;
  j.id = "support-chat";
  j.story = "the home header's support entry opens the chat: the chat service's window shows";
  j.steps = signedIn() +
            std::vector<Step>{
                click("support", t("onlineSupport")),
                see("chat-panel", t("onlineSupportTitle")),
                see("chat-window", partOf(literal(QString::fromLatin1(testbed::kChatWindowText))))
                    .within(30s),
                click("close", t("close")),
                gone("chat-closed", t("onlineSupportTitle")),
            };
  return j;
}

// Faults as a user meets them: the client or its core killed, the settings folder damaged.

// Connected: the desktop's proxy names the core's port, the core serves it and carries a
// request; the port and the core's process are noted.
std::vector<Step> connectedAndNoted() {
  // Shared by the journeys that then break something. They compare against its two notes,
  // "mixedPort" and "corePid", so these steps have to come before the fault.
  return {
      click("connect", t("uiConnect")),
      see("connected", t("uiDisconnect")).within(30s),
      expect("core-serves-the-proxy", "the desktop's proxy names the core's port and it forwards",
             [](World& w) {
               const int port = desktopProxyPort(w);
               if (port <= 0) return std::string("the desktop's proxy is not set");
               bool ok = false;
               const std::string body = w.fetchThroughProxy(port, &ok);
               if (!ok) return body;
               // Exactly one core must run: with two, the noted process might be the wrong one,
               // and the later checks for "the old core" would be about a process that was not in
               // use.
               const std::vector<int> pids = w.corePids();
               if (pids.size() != 1) return std::to_string(pids.size()) + " cores run";
               // The notes are written after everything above has held, so a call that fails on
               // the way does not leave half of them behind.
               w.notes["mixedPort"] = std::to_string(port);
               w.notes["corePid"] = std::to_string(pids.front());
               return std::string();
             })
          .within(20s),
  };
}

Journey killedWhileConnected() {
  Journey j;
  j.id = "killed-while-connected";
  j.story =
      "the client is killed while connected; started again, the core it left behind is gone, a "
      "new one serves the usual proxy port and the desktop's proxy is the user's own again";
  // Between the kill and the new start the old core is seen to run on. This is what gives the
  // later steps their meaning: the core has to be cleared away by the new client, and the
  // desktop's proxy too, as the killed one had no chance to do either.
  j.steps =
      signedIn() + connectedAndNoted() +
      std::vector<Step>{
          expect("client-killed", "the client ends at once, as a crash would",
                 [](World& w) { return w.killClient(); }),
          expect("core-left-behind", "its core still runs on its own",
                 [](World& w) {
                   const std::vector<int> pids = w.corePids();
                   // One process, and the very one noted while connected. A different number would
                   // mean that something had restarted the core, and the journey would no longer
                   // test a core left behind.
                   return pids.size() == 1 && std::to_string(pids.front()) == w.notes["corePid"]
                              ? std::string()
                              : std::string("the old core is not the only one running");
                 }),
          launch("start-again"),
          see("home-again", t("uiConnect")).within(30s),
          expect("old-core-gone", "the core of the killed run is gone and a new one runs",
                 [](World& w) {
                   const std::vector<int> pids = w.corePids();
                   // The old process is looked for first, so its message is given even when a new
                   // core runs beside it. After that exactly one core may be left; none yet means
                   // waiting on, within the step's limit.
                   for (int pid : pids)
                     if (std::to_string(pid) == w.notes["corePid"])
                       return std::string("the old core still runs");
                   return pids.size() == 1 ? std::string()
                                           : std::to_string(pids.size()) + " cores run";
                 })
              .within(30s),
          expect("usual-port", "the new core serves the proxy port the settings name",
                 [](World& w) {
                   const nlohmann::json configs = coreJson(w, "/configs");
                   // A core that has just started may not answer yet. This gives a reason to ask
                   // again rather than reading a port out of nothing.
                   if (!configs.is_object()) return std::string("the new core does not answer");
                   const int port = configs.value("mixed-port", 0);
                   // The port must be the same as before the kill. A new core that found it still
                   // taken and moved to another one would fail here, even if it worked otherwise.
                   if (std::to_string(port) != w.notes["mixedPort"])
                     return "the new core serves " + std::to_string(port) + ", not " +
                            w.notes["mixedPort"];
                   return std::string();
                 })
              .within(20s),
          expect("desktop-proxy-restored", "the desktop's proxy is the user's own again",
                 [](World& w) {
                   return w.desktopProxy("ProxyType") == "0"
                              ? std::string()
                              : "ProxyType is " + w.desktopProxy("ProxyType").value_or("unset");
                 })
              .within(20s),
      };
  return j;
}

// The client's data folder and its settings file in the run's data root.
std::filesystem::path dataFolder(World& w) { return w.dataRoot() / "platform/AppData"; }
std::filesystem::path settingsFile(World& w) { return dataFolder(w) / "shared_preferences.json"; }

Journey settingsFolder() {
  Journey j;
  j.id = "settings-folder";
  j.story =
      "the settings file has become a folder: the client starts all the same, says its settings "
      "were reset, and the folder is kept aside";
  // Reset settings speak the client's own default language.
  j.languages = {QStringLiteral("zh_CN")};
  // The function itself, held as a pointer so that the lambdas below can capture it. The path is
  // worked out when a step runs, because it depends on the run's data root.
  const auto prefs = settingsFile;
  // The folder is put in place before the first start, so the client meets it when it loads its
  // settings. The second start has to be quiet about it: by then the settings are a file again,
  // and the notice would have no cause.
  j.steps = {
      expect("settings-made-a-folder", "the settings file is a folder with a file in it",
             [prefs](World& w) {
               std::error_code ec;
               std::filesystem::remove_all(prefs(w), ec);
               // The inner folder makes the damaged path a folder with content, and it is also the
               // mark by which the check after the start recognises it. The calls report through
               // `ec` instead of throwing; whether they worked is judged by looking at the path
               // itself.
               std::filesystem::create_directories(prefs(w) / "inside", ec);
               return std::filesystem::is_directory(prefs(w)) ? std::string()
                                                              : "no folder: " + ec.message();
             }),
      launch(),
      see("settings-reset-said", t("prefsResetNotice")),
      see("sign-in-page", t("xboardLogin")),
      expect("folder-set-aside", "the folder is kept aside and the settings are a file again",
             [prefs](World& w) {
               std::filesystem::path aside = prefs(w);
               // += on a path adds to the name without a separator, so this gives
               // "shared_preferences.json.corrupt" beside the original. / would have looked inside
               // it.
               aside += ".corrupt";
               // Looking for the inner folder shows that the damaged one was moved with its
               // content, not replaced by an empty one of the same name.
               if (!std::filesystem::is_directory(aside / "inside"))
                 return std::string("no folder set aside as ") + aside.filename().string();
               return std::filesystem::is_directory(prefs(w))
                          ? std::string("the settings path is still a folder")
                          : std::string();
             }),
      terminate(),
      launch("start-again"),
      see("sign-in-again", t("xboardLogin")),
      gone("said-only-once", t("prefsResetNotice")).within(2s),
  };
  return j;
}

Journey coreKeepsDying() {
  Journey j;
  j.id = "core-keeps-dying";
  j.story =
      "connected, the core dies and dies again at every restart: once the last restart has "
      "died the client ends the connection at once, with one message, and puts the desktop's "
      "proxy back; connecting again works";
  // The limits tell what "at once" means: the restarts may take 40 s, but once the last has died
  // the message, the button and the proxy each get 2 s. The later connect, with a healthy core,
  // shows that giving up was not final.
  j.steps =
      signedIn() + connectedAndNoted() +
      std::vector<Step>{
          expect("core-dies-on-each-start", "the core is killed, and each restart dies at once",
                 [](World& w) {
                   const std::filesystem::path home = w.coreHome();
                   if (home.empty()) return std::string("no core home");
                   std::ofstream(home / "testbed-core-faults.json")
                       << R"({"exitAfterMs": 300, "recordInvocation": true})";
                   // Exactly one core has to be hit. None would mean that it had already gone by
                   // itself, and the restarts counted next would have another cause.
                   return w.killCores() == 1 ? std::string() : std::string("no core to kill");
                 }),
          // Each start records its process: three restarts, and the last one is gone too.
          expect("restarts-run-out", "three restarts have run and died",
                 [](World& w) {
                   std::ifstream in(w.coreHome() / "testbed-core-invocation.json");
                   const nlohmann::json started = nlohmann::json::parse(in, nullptr, false);
                   // An unreadable or half-written record gives no object and so an empty text,
                   // which the test below passes over until the next call.
                   const std::string pid =
                       started.is_object() ? std::to_string(started.value("pid", 0)) : "";
                   std::string& seen = w.notes["restartPids"];
                   // The record holds one process at a time, so the different ones are collected
                   // over many calls. The core killed first is left out, as it was not a restart.
                   // The spaces around both texts keep 81 from being found inside "811 829".
                   if (!pid.empty() && pid != w.notes["corePid"] &&
                       (" " + seen + " ").find(" " + pid + " ") == std::string::npos)
                     seen += (seen.empty() ? "" : " ") + pid;
                   // The processes are parted by single spaces, so the count is the spaces plus
                   // one: "811 829 840" has two and gives 3. The empty text needs its own case, or
                   // it would count as 1.
                   const size_t restarts =
                       seen.empty() ? 0 : std::count(seen.begin(), seen.end(), ' ') + 1;
                   if (restarts < 3) return "restarts seen: " + std::to_string(restarts);
                   // Three restarts seen is not yet the end, because the third may still be within
                   // its 300 ms. The step passes once that one has died as well, which is the
                   // moment the client has to react to.
                   return w.corePids().empty() ? std::string() : std::string("a core runs");
                 })
              .within(40s),
          see("one-message", t("coreStoppedConnectionEnded")).within(2s),
          see("disconnected", t("uiConnect")).within(2s),
          expect("proxy-restored", "the desktop's proxy is the user's own again",
                 [](World& w) {
                   return w.desktopProxy("ProxyType") == "0" ? std::string()
                                                             : std::string("still set");
                 })
              .within(2s),
          expect("core-healthy-again", "the core no longer dies at its start",
                 [](World& w) {
                   std::error_code ec;
                   // A failed removal is not reported here; the connect that follows would show
                   // it, since the core would go on dying.
                   std::filesystem::remove(w.coreHome() / "testbed-core-faults.json", ec);
                   return std::string();
                 }),
          gone("message-gone", t("coreStoppedConnectionEnded")).within(20s),
          click("connect-again", t("uiConnect")),
          see("connected-again", t("uiDisconnect")).within(30s),
          expect("traffic-passes-again", "a request through the proxy port reaches the server",
                 [](World& w) {
                   // The port is read from the desktop again and not taken from the note, so this
                   // also shows that the second connect has set the proxy anew.
                   bool ok = false;
                   const std::string body = w.fetchThroughProxy(desktopProxyPort(w), &ok);
                   if (!ok) return body;
                   return body == w.targetBody() ? std::string() : "answered \"" + body + "\"";
                 })
              .within(20s),
      };
  return j;
}

Journey panelSignsOut() {
  Journey j;
  j.id = "panel-signs-out";
  j.story =
      "connected, the panel no longer knows the sign-in (it answers 401): the user is told the "
      "login expired, the connection ends, the core stops, the desktop's proxy is the user's own "
      "again and the sign-in page shows";
  // The client is connected before the panel forgets it, so there is a connection, a core and a
  // proxy setting to be taken back. The steps then ask for the right message and for the absence
  // of the one about a failed refresh, as a 401 could be mistaken for an ordinary failure.
  j.steps = signedIn() + connectedAndNoted() +
            std::vector<Step>{
                expect("panel-forgets-the-sign-in", "the panel answers 401 to the account's token",
                       [](World& w) {
                         // Nothing is sent to the client by this. It learns of it with its next
                         // account request, which is why the following steps have a generous
                         // limit.
                         w.panel().revokeSessions(w.email());
                         return std::string();
                       }),
                // Any account read now meets the 401: the user centre's, or one the client makes
                // on its own first (the notices').
                clickUnless("user-centre", t("userCenter"), t("xboardLogin")),
                // The user hears why: the sign-in expired, not that a refresh failed.
                see("login-expired", t("xboardTokenExpiredContent")).within(30s),
                gone("no-refresh-failure", t("refreshFailedShowingCached")).within(2s),
                click("login-again", t("xboardRelogin")),
                see("sign-in-page", t("xboardLogin")).within(30s),
                expect("core-stopped", "no core forwards through the account's nodes",
                       [](World& w) {
                         // Asked until the core has gone: the sign-in page may show before the
                         // process has ended.
                         return w.coreRunning() ? std::string("a core still runs") : std::string();
                       })
                    .within(20s),
                expect("desktop-proxy-restored", "the desktop's proxy is the user's own again",
                       [](World& w) {
                         return w.desktopProxy("ProxyType") == "0" ? std::string()
                                                                   : std::string("still set");
                       }),
            };
  return j;
}

Journey refreshFails() {
  Journey j;
  j.id = "refresh-fails";
  j.story =
      "the panel answers a refresh with 500, then with malformed JSON: each time the user hears "
      "the refresh failed and keeps what was shown; the next good answer is used";
  // Builds the step that sets the panel's behaviour. `fault` is optional: with a value the routes
  // answer with it, without one they are just cleared. It is captured by value, since the step
  // outlives this call.
  const auto panelAnswers = [](std::string what, std::optional<testbed::Fault> fault) {
    return expect("panel-" + what, "the panel's account routes answer " + what, [fault](World& w) {
      // Cleared first, so that the second kind of fault replaces the first instead of lying beside
      // it.
      w.panel().clearFaults();
      // Both routes the account page reads from get the same fault, so a refresh cannot half
      // succeed and update one part of what is shown.
      if (fault)
        for (const char* route : {"/user/info", "/user/getSubscribe"})
          w.panel().setFault(route, *fault);
      return std::string();
    });
  };
  // After each failure the journey waits for the message to go before it provokes the next. The
  // same text is looked for both times, and one still standing from the first round would satisfy
  // the second.
  j.steps = signedIn() +
            std::vector<Step>{
                click("user-centre", t("userCenter")),
                see("account-shown", matching(QStringLiteral("0 B / 100(\\.0+)? ?GB"))),
                panelAnswers("500", testbed::Fault::json(500, "internal error")),
                click("refresh", t("refresh")),
                see("refresh-failed", t("refreshFailedShowingCached")).within(30s),
                see("account-kept", matching(QStringLiteral("0 B / 100(\\.0+)? ?GB"))),
                gone("message-gone", t("refreshFailedShowingCached")).within(20s),
                panelAnswers("malformed-json", testbed::Fault::malformedJson()),
                click("refresh-again", t("refresh")),
                see("refresh-failed-again", t("refreshFailedShowingCached")).within(30s),
                see("account-still-kept", matching(QStringLiteral("0 B / 100(\\.0+)? ?GB"))),
                gone("message-gone-again", t("refreshFailedShowingCached")).within(20s),
                expect("panel-good-again", "the panel answers again, with more traffic used",
                       [](World& w) {
                         w.panel().clearFaults();
                         // The usage changes together with the repair: 3 x 1024^3 bytes are used
                         // out of 100 x 1024^3. The page has shown "0 B" until now, so "3 GB" can
                         // come just from the new answer and not from what was kept.
                         w.panel().setUsage(w.email(), 0, 3LL * 1024 * 1024 * 1024,
                                            100LL * 1024 * 1024 * 1024, 0);
                         return std::string();
                       }),
                click("refresh-good", t("refresh")),
                see("new-usage-shown", matching(QStringLiteral("3(\\.0+)? ?GB / 100(\\.0+)? ?GB")))
                    .within(30s),
                gone("no-failure", t("refreshFailedShowingCached")).within(2s),
            };
  return j;
}

// ---- the settings in the running client: the colour picker, a whole language switch, the DNS
// page's fake-ip check and the held window close ----

// The theme colour picker opens over the settings page; Escape closes it alone (the page stays,
// and no scrim is left to catch the next click); a picked colour is kept across a restart.
Journey themeColourKept() {
  Journey j;
  j.id = "theme-colour-kept";
  j.story =
      "the theme colour picker: Escape closes it and leaves the settings page open and usable; "
      "a picked colour is still the theme colour after a restart";
  // The colour's tile is clicked a second time right after Escape, which would fail if the closed
  // picker had left something lying over the page. The restart comes after the tile has named the
  // colour, so what is tested is that it was saved and not that it was applied.
  j.steps = signedIn() + std::vector<Step>{
                             click("user-centre", t("userCenter")),
                             click("settings", t("mineToolSettings")),
                             click("theme-colour", t("themeColor")),
                             see("picker", t("themeColorCustom")),
                             press("escape", Qt::Key_Escape),
                             gone("picker-closed", t("themeColorCustom")),
                             see("settings-still-open", t("tools")),
                             // A scrim left behind would take this click.
                             click("theme-colour-again", t("themeColor")),
                             see("picker-again", t("themeColorCustom")),
                             click("orange", literal(QStringLiteral("#FF7A1A"))),
                             click("confirm", t("confirm")),
                             gone("confirmed", t("themeColorCustom")),
                             see("tile-names-it", literal(QStringLiteral("#FF7A1A"))),
                             terminate(),
                             launch("restart"),
                             see("home-again", t("uiConnect")).within(30s),
                             click("user-centre-again", t("userCenter")),
                             click("settings-again", t("mineToolSettings")),
                             see("colour-kept", literal(QStringLiteral("#FF7A1A"))),
                         };
  return j;
}

// The name of the stand-in panel's plan and of a group of its subscription.
const Text kDemoPlanName = literal(QStringLiteral("Standard"));
// These words come from the panel and the subscription, so they stay the same in each language.
// They are handed to oldLanguageGone() as exceptions, because the catalogue has entries that read
// just like them.
const Text kDemoAutoGroup = literal(QStringLiteral("Auto"));
// The shield mode bar's TUN segment reads "TUN" in every language.
const Text kShieldTunSegment = literal(QStringLiteral("TUN"));

// From each language to the next one in the settings: the open settings page (its title too),
// the user centre, the plans with their cards and home then show no text of the old language.
Journey languageSwitch() {
  Journey j;
  j.id = "language-switch";
  j.story =
      "the settings' language: the picker names each language by its own name; after a switch "
      "no text of the old language is left on the settings page, the user centre, the plans "
      "and home";
  j.languages = catalogueLoaderNames();
  // The plans page is opened before the switch so that its cards already exist in the old
  // language; a page built afterwards would have the new one anyway. From the switch on, texts are
  // looked up through inNext(), since the run's own language is now the old one.
  j.steps =
      signedIn() + std::vector<Step>{
                       click("plans-first", t("xboardPlans")),
                       see("plan-cards", t("xboardBuyNow")).within(20s),
                       click("user-centre", t("userCenter")),
                       click("settings", t("mineToolSettings")),
                       click("language", t("language")),
                       click("next-language", nextLanguageName()),
                       see("settings-switched", inNext(t("language"))),
                       see("title-switched", inNext(t("tools"))),
                       see("named-by-its-own-name", nextLanguageName()),
                       oldLanguageGone("settings-page"),
                       press("back", Qt::Key_Escape),
                       see("user-centre-switched", inNext(t("userCenter"))),
                       // The demo plan's name and a group of the subscription are words
                       // of the catalogue.
                       oldLanguageGone("user-centre", {kDemoPlanName}),
                       click("plans", inNext(t("xboardPlans"))),
                       see("cards-switched", inNext(t("xboardBuyNow"))).within(20s),
                       oldLanguageGone("plans", {kDemoPlanName}),
                       click("home", inNext(t("xboardHome"))),
                       see("home-switched", inNext(t("uiConnect"))),
                       oldLanguageGone("home", {kDemoPlanName, kDemoAutoGroup, kShieldTunSegment}),
                   };
  return j;
}

// Connected, with an adapter whose address lies in the core's fake-ip range: the DNS query page
// names the conflict.
Journey dnsConflict() {
  Journey j;
  j.id = "dns-conflict";
  j.story =
      "connected with an adapter address inside the fake-ip range: the DNS query page shows the "
      "conflict with that address in its error colour";
  j.networkAdapters = "eth9=198.18.5.9;wlan0=10.0.0.5";
  // The two messages take the same pair in opposite order: the notice has the address first and
  // then the range, the DNS page the range first and then the address. Swapped arguments would
  // give a text that is not on screen.
  j.steps =
      signedIn() +
      std::vector<Step>{
          click("connect", t("uiConnect")),
          see("connected", t("uiDisconnect")).within(30s),
          // The connect-time check of the same adapters tells the user once.
          see("conflict-notice", t("fakeIpConflictWarning", {QStringLiteral("198.18.5.9"),
                                                             QStringLiteral("198.18.0.1/16")})),
          click("user-centre", t("userCenter")),
          click("settings", t("mineToolSettings")),
          click("dns-query", t("dnsQuery")),
          see("conflict-in-error-colour",
              inErrorColour(t("fakeIpRangeConflict",
                              {QStringLiteral("198.18.0.1/16"), QStringLiteral("198.18.5.9")}))),
      };
  return j;
}

}  // namespace

// Expects to start signed in, with the user centre within reach, and ends on the settings page
// with the capture on. It stands outside the unnamed namespace, as does logsPageWithCapture(), so
// other story files can use it.
std::vector<Step> logCaptureOn() {
  // The row's pattern is a word, a space and a version, as in "App v1.2.3". The header tapped
  // below has the build in brackets behind the version, as in "v1.2.3 (45)", so the two patterns
  // tell the row and the header apart.
  std::vector<Step> steps = {
      click("user-centre", t("userCenter")),
      click("settings", t("mineToolSettings")),
      // The About row, by its version line (the section above it bears the same title).
      click("about", matching(QStringLiteral(R"(\S+ v\d\S*)"))),
  };
  // Seven taps on the about header turn the developer mode on.
  for (int i = 1; i <= 7; ++i)
    steps.push_back(
        click("header-tap-" + std::to_string(i), matching(QStringLiteral(R"(v\d[^ ]* \(.*\))"))));
  // The confirmation is awaited before the page is closed: the log capture row is clicked next and
  // belongs to the developer mode, so the taps must have counted by then.
  return steps + std::vector<Step>{
                     see("developer-mode", t("devModeEnabled")),
                     press("about-closed", Qt::Key_Escape),
                     click("log-capture", t("logCapture")),
                 };
}

// Capture is on before the logs page is opened. Escape leaves the settings page first, since the
// tab that leads to the logs lies under it.
std::vector<Step> logsPageWithCapture() {
  return signedIn() + logCaptureOn() +
         std::vector<Step>{
             press("settings-closed", Qt::Key_Escape),
             click("logs-tab", t("logs")),
         };
}

namespace {

// While the logs page searches, Ctrl+W leaves the window where it is; once search is closed it
// closes the window, which with no tray to come back from (the journeys have none) quits.
Journey heldClose() {
  Journey j;
  j.id = "held-close";
  j.story =
      "the logs page in search: Ctrl+W does nothing; with search closed Ctrl+W closes the "
      "window (with no tray, the client ends)";
  // The same key is pressed twice, and the search is the one thing that differs. The first time
  // the window has to stay for 2 s, long enough for a delayed close to show. The "back" text marks
  // the search: its vanishing tells that the second press meets a page no longer searching.
  j.steps = logsPageWithCapture() +
            std::vector<Step>{
                click("search", t("search")),
                see("searching", t("back")),
                press("ctrl-w-held", (Qt::CTRL | Qt::Key_W).toCombined()),
                windowStays("window-stays", 2s),
                click("search-left", t("back")),
                gone("search-closed", t("back")),
                press("ctrl-w", (Qt::CTRL | Qt::Key_W).toCombined()),
                clientEnds("client-ended"),
            };
  return j;
}

// ---- the web engine's libraries, mapped only once a web page shows ----

// Whether the client maps a library of the web engine, from its /proc maps.
Check webEngineMapped(bool want) {
  // Gives a check for either case, so that the same reading of the process serves both the "not
  // loaded" and the "loaded" steps.
  return [want](World& w) -> std::string {
    const long pid = w.clientPid();
    if (pid < 0) return "no client runs";
    // Linux lists each mapping of a process as a line here, with the file's path at its end. It is
    // read anew on each call, so a library loaded in the meantime is seen.
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    // Unreadable maps fail in both cases. Taken as "no line found", they would pass the check that
    // no library is mapped.
    if (!maps) return "the client's maps cannot be read";
    std::string line;
    std::string seen;
    while (std::getline(maps, line))
      if (line.find("libQt6WebEngine") != std::string::npos) {
        // Cuts the addresses and flags from the line and keeps the path for the message. The first
        // hit is enough, as one mapped library already settles the question.
        const size_t path = line.find('/');
        seen = path == std::string::npos ? line : line.substr(path);
        break;
      }
    if (want) return seen.empty() ? "no library of the web engine is mapped" : std::string();
    return seen.empty() ? std::string() : "the web engine's library is mapped: " + seen;
  };
}

// The sign-in and home pages leave the web engine's libraries unloaded; the support chat, a web
// page, loads them.
Journey webEngineOnDemand() {
  Journey j;
  j.id = "web-engine-on-demand";
  j.story =
      "the web engine's libraries stay out of the client until a web page shows: not on the "
      "sign-in page nor at home, but once the support chat opens";
  // The last check is the counterpart of the first two: it shows that the libraries are found by
  // this name when they are loaded. Without it the two "not loaded" steps would also pass if the
  // name searched for were wrong.
  j.steps = {
      launch(),
      see("sign-in-page", t("xboardLogin")),
      expect("sign-in-without-engine", "no web engine library on the sign-in page",
             webEngineMapped(false)),
      type("email", t("xboardEmail"), kEmail),
      type("password", t("xboardPassword"), kPassword),
      click("log-in", t("xboardLogin")),
      see("home", t("uiConnect")).within(30s),
      expect("home-without-engine", "no web engine library on the home page",
             webEngineMapped(false)),
      click("support", t("onlineSupport")),
      see("chat-window", partOf(literal(QString::fromLatin1(testbed::kChatWindowText))))
          .within(30s),
      expect("chat-with-engine", "the chat's web view brought the web engine's libraries",
             webEngineMapped(true)),
      click("close", t("close")),
      gone("chat-closed", t("onlineSupportTitle")),
  };
  return j;
}

// Auto launch from the settings: switched on, the login item is written at once; switched off,
// it is gone again, without a restart between.
Journey autoLaunchFromSettings() {
  Journey j;
  j.id = "auto-launch";
  j.story =
      "auto launch switched on in the settings writes the login item, switched off removes it, "
      "while the client keeps running";
  // One maker for both states of the login item. World is not needed, because the path comes from
  // the platform code; the journey's own process asks for it, so it has to come out the same there
  // as in the client.
  const auto entryState = [](bool wanted) {
    return [wanted](World&) {
      const std::filesystem::path entry = platform::autostartEntryFile();
      const bool exists = std::filesystem::exists(entry);
      // Compares the two truths instead of testing for existence, so the same line serves "must be
      // there" and "must be gone". The path goes into the message in both cases.
      if (exists == wanted) return std::string();
      return (wanted ? "no login item at " : "the login item is still at ") + entry.string();
    };
  };
  // That there is no login item is checked first, or one already present would pass for written by
  // the switch. The same row is clicked to switch on and off, with 5 s each for the file to
  // follow.
  j.steps = signedIn() + std::vector<Step>{
                             click("user-centre", t("userCenter")),
                             click("settings", t("mineToolSettings")),
                             see("auto-launch-row", t("autoLaunch")),
                             expect("no-login-item", "no login item before", entryState(false)),
                             click("switch-on", t("autoLaunch")),
                             expect("login-item-written", "the login item is written",
                                    entryState(true))
                                 .within(5s),
                             click("switch-off", t("autoLaunch")),
                             expect("login-item-gone", "the login item is gone",
                                    entryState(false))
                                 .within(5s),
                         };
  return j;
}

// A pasted share link without a host is no node: the sheet says nothing could be parsed and
// the own nodes stay as they were (the chain store is not written).
Journey pasteEmptyHostLink() {
  Journey j;
  j.id = "paste-empty-host";
  j.story =
      "an own-node link without a host, pasted into the sheet, stores no node and the sheet says "
      "no valid node was parsed";
  // The chain store's file and its last change; "none" while there is none.
  const auto chainStore = [](World& w) {
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(w.dataRoot(), ec)) {
      if (e.path().filename() != "proxy_chain.json") continue;
      return e.path().string() + " " +
             std::to_string(std::filesystem::last_write_time(e.path(), ec).time_since_epoch().count());
    }
    // A store that does not exist yet is a valid state: "none" before and "none" after means that
    // nothing was written.
    return std::string("none");
  };
  // The link pasted has a password, a port and a name, and just the host between "@" and ":" is
  // empty, so it fails for that reason and no other. The sheet has to stay open, so the user can
  // correct what was pasted.
  j.steps = signedIn() + std::vector<Step>{
                             click("proxy-chain", t("proxyChain")),
                             click("exit-slot", t("tapToSelectSlotNode", {QStringLiteral("Exit")})),
                             click("add-own-node", t("addYourNode")),
                             see("paste-tab", t("pasteLink")),
                             expect("chain-store-before", "the chain store as it was",
                                    [chainStore](World& w) {
                                      w.notes["chain"] = chainStore(w);
                                      return std::string();
                                    }),
                             type("paste", literal(QStringLiteral(
                                               "vless://…  ss://…  vmess://…  trojan://…  "
                                               "hysteria2://…")),
                                  QStringLiteral("trojan://secret@:443#No host")),
                             click("parse-and-add", t("parseAndAdd")),
                             see("nothing-parsed", t("noValidNodesParsed")),
                             see("sheet-still-open", t("parseAndAdd")),
                             expect("no-node-stored", "the chain store is untouched",
                                    [chainStore](World& w) {
                                      // Any difference fails, including a file that appears where
                                      // there was none. Both fingerprints are put into the
                                      // message.
                                      const std::string now = chainStore(w);
                                      return now == w.notes["chain"]
                                                 ? std::string()
                                                 : "written: " + w.notes["chain"] + " -> " + now;
                                    }),
                         };
  return j;
}

// A reply with a picture: the user picks a picture in the desktop's open dialog, it goes up to
// the image host, its link lands in the reply, and the ticket at the panel holds the link.
Journey ticketPicture() {
  Journey j;
  j.id = "ticket-picture";
  j.story =
      "a ticket reply takes a picture picked in the open dialog, which speaks the client's "
      "language: the image host gets it and the ticket its link";
  j.languages = {QStringLiteral("en"), QStringLiteral("zh_CN")};
  // The name is used twice: for writing the file and for choosing it in the open dialog. The
  // lambda holds a copy of it for when the step runs.
  const QString picture = QStringLiteral("screenshot.png");
  j.steps = signedIn() +
            std::vector<Step>{
                expect("picture-on-disk", "the user has a picture to send",
                       [picture](World& w) -> std::string {
                         // A plain one-colour picture will do, as its content is not looked at
                         // later. QImage takes the format from the file's ending, so the name has
                         // to end in one it can write, here .png.
                         QImage image(320, 200, QImage::Format_RGB32);
                         image.fill(QColor(0x33, 0x66, 0xCC));
                         const std::string path = (w.dataRoot() / picture.toStdString()).string();
                         return image.save(QString::fromStdString(path)) ? std::string()
                                                                         : "not written: " + path;
                       }),
                click("user-centre", t("userCenter")),
                click("my-tickets", t("mineMyTickets")),
                click("new-ticket", t("newTicket")),
                type("subject", t("describeIssueBriefly"), QStringLiteral("Speed test result")),
                type("body", t("describeIssueDetail"), QStringLiteral("The speed drops at night.")),
                click("submit", t("submitTicket")),
                click("open", literal("Speed test result")),
                see("conversation", literal("The speed drops at night.")),
                click("pick-picture", t("uploadImage")),
                openFile("open-dialog", picture, t("uploadImage")).within(20s),
                expect("at-image-host", "the image host received the picture",
                       [](World& w) -> std::string {
                         const auto uploads = w.imageHost().uploads();
                         // Exactly one upload: none yet means waiting on, and more than one would
                         // mean that a single choice was sent twice.
                         if (uploads.size() != 1)
                           return std::to_string(uploads.size()) + " uploads";
                         // The link is noted from the image host itself. The ticket is then
                         // searched for this very address and not just for any link.
                         w.notes["link"] = w.imageHost().pictureUrl("http", 0);
                         return {};
                       })
                    .within(30s),
                click("send", t("sendReply")),
                expect("link-at-panel", "the ticket at the panel holds the picture's link",
                       [](World& w) -> std::string {
                         const nlohmann::json all = w.panel().tickets(w.email());
                         if (all.empty()) return "no ticket";
                         const nlohmann::json messages =
                             w.panel().ticketMessages(w.email(), all[0].value("id", 0));
                         // The link stands in the message in Markdown's form for a picture. find()
                         // is used rather than equality, so the message may hold other text around
                         // it.
                         const std::string line = "![image](" + w.notes["link"] + ")";
                         for (const auto& m : messages)
                           if (m.value("message", "").find(line) != std::string::npos) return {};
                         return "no message with " + line + ": " + messages.dump();
                       }),
            };
  return j;
}

// The compact tab on the window's right edge shrinks the window to the compact width, and a
// second tap brings it back to the size it had.
Journey compactWindow() {
  Journey j;
  j.id = "compact-window";
  j.story = "the compact tab shrinks the window and a second tap brings it back to its size";
  // Width and height as one text, for example "1200x800", which can be noted and compared as a
  // whole. Without a picture both are 0, which matches neither the compact width nor a noted size.
  const auto size = [](World& w) {
    const QImage picture = w.picture();
    return std::to_string(picture.width()) + "x" + std::to_string(picture.height());
  };
  j.steps = signedIn() +
            std::vector<Step>{
                expect("wide", "the window is wider than the compact one",
                       [size](World& w) -> std::string {
                         const QImage picture = w.picture();
                         if (picture.isNull()) return "no picture of the window";
                         // The window must start clearly wider than the 400 expected after the
                         // tap. Starting near that width, the shrinking could not be told from no
                         // change.
                         if (picture.width() <= 600) return "the window is " + size(w);
                         w.notes["wide"] = size(w);
                         return {};
                       }),
                click("compact-tab", t("compactWindow")),
                expect("compact", "the window is 400 wide", [size](World& w) -> std::string {
                  // Asked again until it fits, since the window may still be on its way to the new
                  // size when the picture is taken.
                  if (w.picture().width() != 400) return "the window is " + size(w);
                  return {};
                }),
                see("home-still", t("uiConnect")),
                click("wide-tab", t("wideWindow")),
                expect("back", "the window has its size again", [size](World& w) -> std::string {
                  // Width and height must both be back, not just a width above the compact one:
                  // the second tap has to restore the size the user had.
                  if (size(w) != w.notes["wide"])
                    return "the window is " + size(w) + ", was " + w.notes["wide"];
                  return {};
                }),
                see("compact-tab-again", t("compactWindow")),
            };
  return j;
}

}  // namespace

Journey readOnlyDataFolder() {
  Journey j;
  j.id = "read-only-data-folder";
  j.story =
      "the data folder cannot be written: the client says so, naming the folder, instead of "
      "ending silently, and ends with a code other than 0 once the message is closed";
  // The story rests on the permission bits being obeyed. Under Linux the root user may write to a
  // read-only folder all the same, and then there would be no failure to report.
  j.filePermissionsHold = true;
  j.steps = {
      expect("folder-made-read-only", "the data folder exists and cannot be written",
             [](World& w) {
               std::error_code ec;
               // The folder is made first, as on a fresh run it does not exist and there would be
               // nothing to take the right from. Read and enter stay allowed, so the client finds
               // its folder and fails just at writing.
               std::filesystem::create_directories(dataFolder(w), ec);
               std::filesystem::permissions(dataFolder(w), std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::owner_exec,
                                            ec);
               return ec ? "not made read-only: " + ec.message() : std::string();
             }),
      startError("told", matching("The data folder .* cannot be written.*")),
      expect("folder-named", "the message names the data folder",
             [](World& w) {
               const std::string folder = dataFolder(w).string();
               // The text of the message was left in the notes by the step before. The full path
               // is looked for in it, so that the user can tell which folder is meant.
               return w.notes["errorBox"].find(folder) != std::string::npos
                          ? std::string()
                          : "\"" + w.notes["errorBox"] + "\" does not name " + folder;
             }),
      expect("folder-writable-again", "the data folder is the user's to write again",
             [](World& w) {
               std::error_code ec;
               // Gives the right back at the end, so that the run's data root can be written to
               // and cleared again.
               std::filesystem::permissions(dataFolder(w), std::filesystem::perms::owner_all, ec);
               return ec ? ec.message() : std::string();
             }),
  };
  return j;
}

Journey settingsNeverRead() {
  Journey j;
  j.id = "settings-never-read";
  j.story =
      "the settings file is a named pipe whose read never ends: within the load's limit the "
      "client says it cannot read the file, instead of hanging before its window, and ends";
  // Without its settings the client speaks its own default language.
  j.languages = {QStringLiteral("zh_CN")};
  // A pipe without a writer blocks whoever opens it for reading, so a load without a limit of its
  // own would hang here. The text expected names 5 seconds; the step allows 15, which leaves time
  // for the start around it.
  j.steps = {
      expect("settings-made-a-pipe", "the settings file is a named pipe without a writer",
             [](World& w) {
               std::error_code ec;
               std::filesystem::create_directories(dataFolder(w), ec);
               // mkfifo() fails when something of that name exists, so an older settings file has
               // to go first. The mode 0600 lets the user read and write, so the client is held up
               // by the missing writer and not refused for lack of rights.
               std::filesystem::remove(settingsFile(w), ec);
               return ::mkfifo(settingsFile(w).c_str(), 0600) == 0 ? std::string()
                                                                  : std::string("no pipe");
             }),
      startError("told", matching(QString::fromUtf8(
                             "设置文件 .*shared_preferences\\.json 在 5 秒内未能读取.*")))
          .within(15s),
  };
  return j;
}

Journey updateNodesRefused() {
  Journey j;
  j.id = "update-nodes-refused";
  j.story =
      "Update Nodes against a subscription without usable nodes: the user hears the nodes could "
      "not be updated and why, and the nodes they had stay listed";
  // The nodes are seen before and after. In between the panel serves a subscription that is
  // well-formed, so the refusal has to come from its emptiness and not from a failed read. The
  // reason is expected inside the translated sentence, word for word.
  j.steps = signedIn() +
            std::vector<Step>{
                see("nodes-listed", literal("Demo HK 01")),
                expect("subscription-without-nodes", "the panel now serves no usable node",
                       [](World& w) {
                         w.panel().setSubscriptionYaml(
                             w.email(), "mixed-port: 7890\nproxies: []\nrules: []\n");
                         return std::string();
                       }),
                click("update-nodes", t("xboardUpdateNodes")),
                see("told-why", t("nodesNotUpdatedKept", {QStringLiteral(
                                    "The subscription has no usable nodes. Please contact your "
                                    "provider.")}))
                    .within(20s),
                see("old-nodes-still-listed", literal("Demo HK 01")),
            };
  return j;
}

Journey registerThenSignIn() {
  Journey j;
  j.id = "register-then-sign-in";
  j.story =
      "a new account registers, then signs in without ticking Remember Password: the box stays "
      "unticked and the password is never stored";
  // Looks in both places where a copy could lie: the text of the settings file and the secure
  // storage. A settings file that does not exist reads as empty, which means there is no copy in
  // it.
  const auto passwordStored = [](World& w) -> std::string {
    std::ifstream in(settingsFile(w));
    const std::string prefs((std::istreambuf_iterator<char>(in)), {});
    if (prefs.find("xboard_pwd_obf_v1") != std::string::npos) return "a copy is in the settings";
    if (w.storedSecret("xboard_saved_password_v2")) return "the password is in secure storage";
    return {};
  };
  // The check is made twice, since both registering and signing in have the password in hand and
  // either could keep it. No step touches the box for remembering it, so its state is the client's
  // own choice.
  j.steps = {
      launch(),
      click("open-registration", t("xboardRegister")),
      see("registration", t("fillInfoToRegister")).within(20s),
      type("email", t("pleaseEnterYourEmailAddress"), QString::fromLatin1(kNewUserEmail)),
      type("password", t("pleaseEnterAtLeast8CharsPassword"), kPassword),
      type("confirmation", t("pleaseReEnterPassword"), kPassword),
      click("register", t("registerAccount")),
      see("registered", t("xboardRegisterSuccess")).within(30s),
      gone("back-on-sign-in", t("fillInfoToRegister")).within(10s),
      expect("not-stored-after-registering", "the new password is not stored", passwordStored),
      type("password-again", t("xboardPassword"), kPassword),
      click("log-in", t("xboardLogin")),
      see("home", t("uiConnect")).within(30s),
      expect("not-stored-after-signing-in", "the password is still not stored", passwordStored),
  };
  return j;
}

// A phone's browser that signed in to the same account.
constexpr const char* kPhoneUserAgent =
    "Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like "
    "Gecko) Version/17.4 Mobile/15E148 Safari/604.1";

Journey signedInDevices() {
  Journey j;
  j.id = "signed-in-devices";
  j.story =
      "the user centre's signed-in devices list this computer, marked as this device, and a "
      "phone signed in to the same account; the user signs the phone out and it is gone, at the "
      "panel too, while this computer stays signed in";
  j.languages = catalogueLoaderNames();
  // The label the device list is expected to make from the phone's browser line: the system, a
  // middle dot and the browser.
  const QString phone = QStringLiteral("iOS \u00B7 Safari");
  // The phone's session is opened at the panel directly, with no second client. The button in the
  // list and the one that confirms bear the same text, so the question is awaited between the two
  // clicks.
  j.steps = signedIn() +
            std::vector<Step>{
                expect("phone-signs-in", "a phone signs in to the same account",
                       [](World& w) {
                         // The check may be asked more than once, and each issueAuth() opens
                         // another session. The note makes sure that it happens once; otherwise a
                         // retry would raise the count past the 2 expected below.
                         if (!w.notes.count("phone"))
                           w.notes["phone"] = w.panel().issueAuth(w.email(), kPhoneUserAgent);
                         const int open = w.panel().sessionCount(w.email());
                         // Two sessions: the one of this client and the one of the phone.
                         return open == 2 ? std::string()
                                          : "sessions open at the panel: " + std::to_string(open);
                       }),
                click("user-centre", t("userCenter")),
                click("devices", t("mineLoginDevices")),
                see("this-device-marked", t("mineSessionCurrent")).within(20s),
                see("the-phone-listed", literal(phone)),
                click("sign-out-the-phone", t("mineSessionKick")),
                see("asked", t("mineSessionKickConfirmTitle")),
                click("confirmed", t("mineSessionKick")),
                see("signed-out", t("mineSessionKickSuccess")).within(20s),
                gone("the-phone-gone", literal(phone)),
                see("this-device-still-listed", t("mineSessionCurrent")),
                expect("only-this-device-at-panel", "the panel holds this computer's session alone",
                       [](World& w) {
                         const int open = w.panel().sessionCount(w.email());
                         if (open != 1)
                           return "sessions open at the panel: " + std::to_string(open);
                         // One session left could also be the wrong one. The token still in the
                         // store, together with the mark for this device seen in the step before,
                         // shows that the computer was not signed out.
                         return w.storedToken() ? std::string() : std::string("no token stored");
                       }),
            };
  return j;
}

// These stories are defined in other files and declared here, so that the list below can call
// them. Name and signature have to agree with the definition, which must not stand in an unnamed
// namespace, or the program will not link.
Journey fullDataDisk();
Journey docsArticleReadsDark();  // stories_pages_fit.cpp
// The helper service's road (stories_helper.cpp).
Journey tunThroughHelper();
Journey coreAsTheUser();
Journey tunInstallCancelled();
Journey signInGreeting();  // stories_account_screens.cpp
Journey signInGreetingUnset();
Journey signInGreetingBlank();
Journey signInGreetingNotBase64();
Journey remindersFollowTheAccount();
Journey entryPagesOnTheBackdrop();
// stories_tray.cpp
Journey trayIconMenuExit();
Journey trayExitWhileConnected();
Journey trayCloseHides();
// stories_sheets_bar.cpp
Journey chainSheetCloses();
Journey glassBarEdgeClick();
// Gives a whole set of journeys and not one, so it cannot stand in the braced list below and is
// added to it separately.
std::vector<Journey> glassBarHidesThePage();
Journey clearConnections();  // stories_tool_pages.cpp

// The list main works from: it prints the journeys from here and looks up the one named on the
// command line, so a story takes part once it is entered. Ids must differ, as the first match is
// run. The list is built at the first call and kept, so the reference stays valid.
const std::vector<Journey>& allJourneys() {
  // One journey a line, so that journeys added side by side merge cleanly.
  // clang-format off
  static const std::vector<Journey> all = {
      signIn(),
      signInV2Board(),
      connect(),
      connectOpenGl(),
      delayTest(),
      orders(),
      tickets(),
      restart(),
      logout(),
      secondStartJourney(),
      chooseNode(),
      smartGroup(),
      updateNodes(),
      updateNodesNewList(),
      proxyChainAction(),
      nodeSelectionPage(),
      exitCountry(),
      themeColour(),
      headerDns(),
      registerCaptcha(),
      planBlocked(),
      paymentPaid(),
      paymentCancel(),
      logoutCore(),
      signedOutQuiet(),
      idleStill(),
      minimisedStill(),
      pushedPageTitleBar(),
      closeQuitsWithoutTray(),
      ctrlWQuitsWithoutTray(),
      mailLinkSheetCloses(),
      entryPagesTitleBar(),
      pushedPageBackdrop(),
      userCentreKeepsItsPlace(),
      ticketConversationCovers(),
      supportChat(),
      killedWhileConnected(),
      settingsFolder(),
      coreKeepsDying(),
      panelSignsOut(),
      refreshFails(),
      themeColourKept(),
      languageSwitch(),
      dnsConflict(),
      heldClose(),
      webEngineOnDemand(),
      readOnlyDataFolder(),
      settingsNeverRead(),
      updateNodesRefused(),
      registerThenSignIn(),
      signedInDevices(),
      autoLaunchFromSettings(),
      pasteEmptyHostLink(),
      compactWindow(),
      ticketPicture(),
      fullDataDisk(),
      docsArticleReadsDark(),
      signInGreeting(),
      signInGreetingUnset(),
      signInGreetingBlank(),
      signInGreetingNotBase64(),
      remindersFollowTheAccount(),
      entryPagesOnTheBackdrop(),
      clashingNodeNames(),
      debugCoreLogs(),
      updateNodesCoreRefuses(),
      tunThroughHelper(),
      coreAsTheUser(),
      tunInstallCancelled(),
      trayIconMenuExit(),
      trayExitWhileConnected(),
      trayCloseHides(),
      chainSheetCloses(),
      glassBarEdgeClick(),
      clearConnections(),
      appLogsListed(),
      signedOutBuiltInProxyCore(),
  };
  // clang-format on
  // Journeys made from a table (one per skin), after the others.
  static const std::vector<Journey> everyOne = [] {
    // A copy, since `all` is constant. Its entries keep their order and the ones from the table go
    // behind them.
    std::vector<Journey> list = all;
    // The vector returned by the call lives until the loop ends, so its journeys can be moved out
    // of it instead of being copied with all their steps.
    for (Journey& j : glassBarHidesThePage()) list.push_back(std::move(j));
    return list;
  }();
  return everyOne;
}

}  // namespace vusk::journeys
