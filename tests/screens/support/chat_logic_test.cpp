// The support chat without a web view: the runtime detection over the stand-in registry, the
// channel choice, the user data and the scripts (checked in a JavaScript engine), the loopback
// page servers over real sockets, the navigation verdicts, and the chat page's state on the
// virtual clock with a recording script runner standing in for the web view's controller.

#include <gtest/gtest.h>

#include <QJSEngine>
#include <QRegularExpression>
#include <QTcpSocket>

#include "foundation/clock.h"
#include "panel/board_config.h"
#include "platform/registry.h"
#include "screens/support/chat/chat_navigation.h"
#include "screens/support/chat/chat_scripts.h"
#include "screens/support/chat/customer_service.h"
#include "screens/support/chat/local_chat_server.h"
#include "screens/support/chat/support_chat_page.h"
#include "screens/support/chat/webview_runtime.h"
#include "support/await.h"
#include "support/log_capture.h"
#include "support/qml_scene.h"
#include "support/temp_root.h"
#include "testbed/chat/chat_services.h"

namespace vusk::screens::support {
namespace {

using platform::RegHive;
using platform::Registry;

// Tests the support chat's logic through plain calls and small fakes, with no web view built.
// Settings lead to a channel and the channel to a page, which is checked as text, compiled or run
// in a QJSEngine, or fetched over a loopback socket. The page-state tests share one process-wide
// ChatWebViewHolder, so their fixture resets it on both sides of each test. The chat's own time
// moves only when a test advances its VirtualClock, while sockets are waited for in real time. Log
// lines count as results too: some texts must appear, and some values must stay out.
const std::string kRuntimeKey =
    std::string("SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\") + kWebViewRuntimeClientId;
// WOW6432Node is where 64-bit Windows keeps the machine-wide entries of 32-bit programs. Both
// paths end in the same client id, so hive and path alone tell the places apart.
const std::string kRuntimeKey32 =
    std::string("SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\Clients\\") +
    kWebViewRuntimeClientId;

class ChatRuntimeTest : public test::TempDirFixture {};

TEST_F(ChatRuntimeTest, DetectionReadsTheThreePlacesInOrder) {
  struct Case {
    const char* name;
    std::function<void(Registry&)> fill;
    bool installed;
  } cases[] = {
      {"nothing", [](Registry&) {}, false},
      {"per-user only", [](Registry& r) { r.setString(RegHive::CurrentUser, kRuntimeKey, "pv", "120.0.1"); }, true},
      {"32-bit removed, 64-bit present",
       [](Registry& r) {
         // The 32-bit key holds the version of a removed runtime, so the answer has to come from
         // the 64-bit key. A detection that stopped at the first pv it found would return false
         // here.
         r.setString(RegHive::LocalMachine, kRuntimeKey32, "pv", "0.0.0.0");
         r.setString(RegHive::LocalMachine, kRuntimeKey, "pv", "119.0.5");
       },
       true},
      {"only removed", [](Registry& r) { r.setString(RegHive::LocalMachine, kRuntimeKey32, "pv", "0.0.0.0"); }, false},
      {"number kind", [](Registry& r) { r.setDword(RegHive::CurrentUser, kRuntimeKey, "pv", 120); }, false},
      {"empty text", [](Registry& r) { r.setString(RegHive::CurrentUser, kRuntimeKey, "pv", ""); }, false},
  };
  int i = 0;
  for (const Case& c : cases) {
    // The counter gives every row its own path, reg0 for "nothing", reg1 for "per-user only" and
    // so on, so that a pv written for one row cannot decide the answer of the next.
    Registry reg(tempPath("reg" + std::to_string(i++)));
    c.fill(reg);
    EXPECT_EQ(detectWebView2Runtime(reg), c.installed) << c.name;
  }
  Registry failing(tempPath("failing"));
  failing.setString(RegHive::CurrentUser, kRuntimeKey, "pv", "120.0.1");
  // Set after the write, so that the two failures fall on the detection's reads. They use up the
  // first two places; a true answer therefore shows that a failed read is passed over like a
  // missing value and that the per-user key is looked at last.
  failing.failNext(2);
  EXPECT_TRUE(detectWebView2Runtime(failing)) << "access denied at two places, found at the third";
}

TEST_F(ChatRuntimeTest, TheFirstAnswerIsKeptForTheProcess) {
  // The answer is kept for the whole process. This reset drops whatever an earlier test left, and
  // the one at the end keeps this test's true from reaching a later one.
  detail::resetWebView2AnswerForTest();
  EXPECT_FALSE(isWebView2Installed());
  // Written to the shared registry that isWebView2Installed reads, unlike the local Registry
  // objects of the test above. The false stored by the first question hides it until the reset.
  platform::registry().setString(RegHive::CurrentUser, kRuntimeKey, "pv", "120.0.1");
  EXPECT_FALSE(isWebView2Installed()) << "installed later: seen only after a restart";
  detail::resetWebView2AnswerForTest();
  EXPECT_TRUE(isWebView2Installed());
  detail::resetWebView2AnswerForTest();
}

// --- channel choice ---

SupportChatSettings settings(QString sales, QString crisp, QString cwBase, QString cwToken,
                             QStringList order = {}) {
  // Sets the three channels' own fields and the order. crispProxyUrl stays at its default, and a
  // test that needs a relay sets it on the result.
  SupportChatSettings s;
  s.salesmartlyScriptUrl = sales;
  s.crispWebsiteId = crisp;
  s.chatwootBaseUrl = cwBase;
  s.chatwootWebsiteToken = cwToken;
  s.order = order;
  return s;
}

// Without an order SaleSmartly comes before Crisp. A given order is walked from the left and skips
// what is not configured: {crisp, chatwoot} with only Chatwoot set gives chatwoot. Chatwoot needs
// both its base address and its token. Choice and availability are separate answers: an order
// naming only telegram chooses nothing, yet the configured SaleSmartly keeps availability true.
TEST(ChatChannelTest, ChoiceTable) {
  struct Case {
    SupportChatSettings s;
    std::optional<QString> channel;
    bool available;
  } cases[] = {
      {settings("", "", "", ""), std::nullopt, false},
      {settings("https://ss/x.js", "site", "", ""), QStringLiteral("salesmartly"), true},
      {settings("", "site", "", ""), QStringLiteral("crisp"), true},
      {settings("", "", "https://cw", "tok", {"crisp", "chatwoot"}), QStringLiteral("chatwoot"), true},
      {settings("", "", "https://cw", "", {}), std::nullopt, false},
      {settings("https://ss/x.js", "", "", "", {"telegram"}), std::nullopt, true},
      {settings("https://ss/x.js", "site", "https://cw", "tok", {"chatwoot", "crisp"}),
       QStringLiteral("chatwoot"), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(chooseSupportChannel(c.s), c.channel) << c.s.order.join(',').toStdString();
    EXPECT_EQ(isCustomerServiceAvailable(c.s), c.available);
  }
}

// Notes each request instead of opening anything, so a test can tell the three ways out apart: the
// panel in the app, an outside address, and the browser page for SaleSmartly.
class RecordingOpeners : public SupportChatOpeners {
 public:
  void showSupportChatPanel(SupportChatPage page) override { panels.push_back(page); }
  void openExternal(QString url) override { external << url; }
  void openSalesmartlyInBrowser(QString scriptUrl) override { browser << scriptUrl; }
  std::vector<SupportChatPage> panels;
  QStringList external, browser;
};

// The bool passed to openCustomerService says whether a web view can be used: true leads to the
// panel, false to the browser. One log capture spans the three blocks, because the checks at the
// end look at what all the openings wrote together.
TEST(ChatChannelTest, OpenersAndTheirFallbacksLogLengthsOnly) {
  const QString ssUrl = QStringLiteral("https://secret-ss.example/chat.js?k=abc");
  test::LogCapture log;
  {
    RecordingOpeners o;
    openCustomerService(settings(ssUrl, "crisp-site-id", "", ""), true, o);
    ASSERT_EQ(o.panels.size(), 1u);
    EXPECT_EQ(o.panels[0].salesmartlyScriptUrl, ssUrl);
    // Crisp was configured as well, but the page handed to the panel carries the chosen channel
    // only.
    EXPECT_FALSE(o.panels[0].crispWebsiteId);
    openCustomerService(settings(ssUrl, "", "", ""), false, o);
    EXPECT_EQ(o.browser, QStringList{ssUrl});
  }
  {
    RecordingOpeners o;
    SupportChatSettings s = settings("", "crisp-site-id", "", "");
    s.crispProxyUrl = QStringLiteral(" https://mirror.example// ");
    openCustomerService(s, false, o);
    EXPECT_EQ(o.external,
              QStringList{"https://mirror.example//chat/embed/?website_id=crisp-site-id"});
    // Chatwoot without a web view opens its bare base address; the website token is not part of
    // what goes to the browser.
    openCustomerService(settings("", "", "https://cw.example", "tok"), false, o);
    EXPECT_EQ(o.external.last(), QStringLiteral("https://cw.example"));
  }
  {
    RecordingOpeners o;
    // The order names no configured channel, so nothing opens even with a web view at hand. The
    // line logged is the same one that the desk writes when no channel is configured at all, as
    // the warm-up test shows.
    openCustomerService(settings(ssUrl, "", "", "", {"telegram"}), true, o);
    EXPECT_TRUE(o.panels.empty() && o.external.isEmpty() && o.browser.isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("[客服] 无可用客服渠道，三类配置均为空")));
  }
  EXPECT_FALSE(log.joined().contains(ssUrl)) << log.joined().toStdString();
  EXPECT_FALSE(log.joined().contains(QStringLiteral("crisp-site-id")));
  // The script address is logged as present, with its length in characters. The Chatwoot base is
  // written in full, but its token again only as a length, 3 for "tok".
  EXPECT_TRUE(log.contains(QStringLiteral("salesmartlyToken=有(") + QString::number(ssUrl.size())));
  EXPECT_TRUE(log.contains(QStringLiteral("[客服] 使用 Chatwoot，base=https://cw.example, token长度=3")));
}

// Blanks are trimmed first, then at most one trailing slash is cut, so an address ending in two
// keeps one. An address with nothing left after trimming gives the default Crisp host, and so does
// a null argument to crispBaseUrl.
TEST(ChatChannelTest, CrispHostAddress) {
  EXPECT_EQ(crispBaseUrlOf(""), QStringLiteral("https://client.crisp.chat"));
  EXPECT_EQ(crispBaseUrlOf("   "), QStringLiteral("https://client.crisp.chat"));
  EXPECT_EQ(crispBaseUrlOf(" https://m.example/ "), QStringLiteral("https://m.example"));
  EXPECT_EQ(crispBaseUrlOf("https://m.example//"), QStringLiteral("https://m.example/"));
  EXPECT_EQ(crispBaseUrl(nullptr), QStringLiteral("https://client.crisp.chat"));
}

// --- user data and scripts ---

TEST(ChatUserInfoTest, FieldsFromTheAccount) {
  // Amounts are in whole currency units and lose trailing zeros together with a bare decimal
  // point: 12 stays "12", while 0.05 keeps both decimals.
  EXPECT_EQ(formatBalanceAmount(12.5), QStringLiteral("12.5"));
  EXPECT_EQ(formatBalanceAmount(12), QStringLiteral("12"));
  EXPECT_EQ(formatBalanceAmount(0.05), QStringLiteral("0.05"));
  ChatUserSources none;
  // With no user, no subscription and a null e-mail string there is no identity, and without an
  // identity no info is built at all. The login map likewise needs an info to exist.
  none.accountEmail = QString();
  EXPECT_FALSE(buildChatUserInfo(none));
  EXPECT_FALSE(salesmartlyLoginInfo(std::nullopt));

  ChatUserSources s;
  s.user = DomainUser{};
  // Balances are kept in cents: 1250 turns into 12.5 and is shown as "¥12.5".
  s.user->balanceInCents = 1250;
  s.subscription = DomainSubscription{};
  s.subscription->email = "sub@example.com";
  s.subscription->planName = std::string();
  s.subscription->transferLimit = 0;
  // Noon UTC is still 7 March in zones from UTC-12 up to just below UTC+12, so the expected date
  // holds there whether or not the text is made in local time. Month and day have no leading zero.
  s.subscription->expiredAt = QDateTime(QDate(2025, 3, 7), QTime(12, 0), Qt::UTC);
  const auto info = buildChatUserInfo(s);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->identity, QStringLiteral("sub@example.com"));
  EXPECT_EQ(info->balance, QStringLiteral("¥12.5"));
  EXPECT_EQ(info->expiry, QStringLiteral("2025/3/7"));
  EXPECT_FALSE(info->remaining) << "a traffic total of 0 has no remaining text";
  // Expiry and balance are left, in that fixed order, because neither the traffic nor the plan has
  // a text to show.
  const OrderedTexts attrs = chatUserAttributes(*info);
  ASSERT_EQ(attrs.size(), 2u) << "the empty plan is left out";
  EXPECT_EQ(attrs[0].first, QStringLiteral("expiry"));
  const auto login = salesmartlyLoginInfo(info);
  ASSERT_TRUE(login);
  // The last entry of the login map joins the same texts into one line with Chinese labels, parted
  // by " | ". A field without a text leaves no empty label behind.
  EXPECT_EQ(login->back().second, QStringLiteral("到期:2025/3/7 | 余额:¥12.5"));

  s.subscription->planName = "Pro";
  // 1LL << 30 is one GiB in bytes, so 100 in total less 40 downloaded leaves 60, or 60.0%. The LL
  // suffix is needed: 100 << 30 does not fit into a 32-bit int.
  s.subscription->transferLimit = 100LL << 30;
  s.subscription->downloadedBytes = 40LL << 30;
  const auto withTraffic = buildChatUserInfo(s);
  EXPECT_EQ(withTraffic->remaining, QStringLiteral("60GB (60.0%)"));
  EXPECT_EQ(withTraffic->plan, QStringLiteral("Pro"));
}

// The inline scripts of a page, in order.
QStringList inlineScripts(const QString& html) {
  QStringList out;
  // The lazy match ends at the first closing tag, so a value that ended its script early would
  // change the number of matches or cut one short. Tags with attributes, such as src, do not
  // match. Without the dot option a script that spans lines would be missed.
  static const QRegularExpression re(QStringLiteral("<script>(.*?)</script>"),
                                     QRegularExpression::DotMatchesEverythingOption);
  for (auto it = re.globalMatch(html); it.hasNext();) out << it.next().captured(1);
  return out;
}

// True when `script` is valid JavaScript (compiled, not run).
bool validScript(QJSEngine& js, const QString& script, QString* why = nullptr) {
  // Inside a function expression the text is parsed but its body does not run. The line break
  // before the closing brace keeps a // comment at the script's end from swallowing the brace.
  const QJSValue r = js.evaluate(QStringLiteral("(function(){") + script + QStringLiteral("\n})"));
  if (r.isError() && why) *why = r.toString();
  return !r.isError();
}

TEST(ChatScriptTest, HostileValuesLeaveEveryScriptValidAndInert) {
  // Gathers characters that can end a JavaScript string or the element around it: both quotes, a
  // backslash, a closing script tag, CR, LF, and the separators U+2028 and U+2029, which older
  // JavaScript also treats as line ends within a string.
  const QString evil = QStringLiteral("a'b\"c\\d</script><script>window.pwned=1</script>\r\n") +
                       QChar(0x2028) + QChar(0x2029) + QStringLiteral("e");
  ChatUserInfo info;
  info.identity = QStringLiteral("o'neil\"x\\y</script>@example.com");
  info.plan = evil;
  QJSEngine js;
  const QString pages[] = {chatwootPageHtml(evil, evil, info),
                           salesmartlyPageHtml(evil, salesmartlyLoginInfo(info)),
                           salesmartlyPageHtml(evil, std::nullopt)};
  for (const QString& page : pages) {
    const QStringList scripts = inlineScripts(page);
    ASSERT_EQ(scripts.size(), 1) << page.toStdString();
    // The closing bracket is left out of the search text because HTML also ends a script element
    // at this name followed by a blank or a slash. The one hit allowed is the page's own closing
    // tag.
    EXPECT_EQ(page.count(QStringLiteral("</script")), 1) << "nothing else ends the element";
    QString why;
    EXPECT_TRUE(validScript(js, scripts[0], &why)) << why.toStdString();
    // These characters must arrive as escapes. The check covers the whole script, so a line break
    // added to the page's own code would fail here as well.
    for (QChar c : {QChar('\r'), QChar('\n'), QChar(0x2028), QChar(0x2029)})
      EXPECT_FALSE(scripts[0].contains(c));
  }
  // In this page the address sits in a src attribute, so HTML escaping is needed in place of
  // JavaScript escaping. The quote and the angle brackets turn into entities, and the address
  // cannot leave its attribute.
  const QString browser = salesmartlyBrowserPageHtml(QStringLiteral("https://x/\"><script>a()</script>"));
  EXPECT_TRUE(browser.contains(
      QStringLiteral("src=\"https://x/&quot;&gt;&lt;script&gt;a()&lt;/script&gt;\"")))
      << browser.toStdString();

  // The values arrive unchanged: the Chatwoot base address and the user's e-mail.
  QString script = inlineScripts(chatwootPageHtml(evil, QStringLiteral("tok"), info))[0];
  // Only the part from "var BASE_URL" up to "var FAILED" is run, so nothing else in the script has
  // to work outside a browser. The appended name makes the value the result of the evaluation, and
  // comparing it with the raw sample shows that the escapes decode to the same characters.
  const qsizetype cut = script.indexOf(QLatin1String("var FAILED"));
  const QJSValue base = js.evaluate(script.mid(script.indexOf(QLatin1String("var BASE_URL")),
                                               cut - script.indexOf(QLatin1String("var BASE_URL"))) +
                                    QStringLiteral("BASE_URL"));
  EXPECT_EQ(base.toString(), evil);
}

// Runs the scripts against fakes that note each call, since compiling alone would not show what
// arrives. One engine serves the whole test: fakes and arrays stay defined from step to step, so
// the order of the steps matters.
TEST(ChatScriptTest, UserScriptsHandTheDataOverAsValidJson) {
  ChatUserInfo info;
  info.identity = QStringLiteral("o'neil\"x\\y@example.com");
  info.balance = QStringLiteral("¥12");
  QJSEngine js;
  // A plain QJSEngine has no console object; without the extension, a script that logs would stop
  // with a ReferenceError.
  js.installExtensions(QJSEngine::ConsoleExtension);
  // At the top level "this" is the global object, so window.$chatwoot set here can also be reached
  // as plain $chatwoot. calls[0] then holds the setUser call with id, e-mail and name, and
  // calls[1] the attribute map as JSON.
  js.evaluate(QStringLiteral(
      "var window=this;var calls=[];window.$chatwoot={setUser:function(a,b){calls.push(['u',a,b.email,b.name]);},"
      "setCustomAttributes:function(m){calls.push(['a',JSON.stringify(m)]);}};"));
  QJSValue r = js.evaluate(chatwootUserScript(info));
  ASSERT_FALSE(r.isError()) << r.toString().toStdString();
  EXPECT_EQ(js.evaluate("calls[0][1]").toString(), info.identity);
  // Index 3 is the name; with only an identity known, it carries the identity too.
  EXPECT_EQ(js.evaluate("calls[0][3]").toString(), info.identity);
  EXPECT_EQ(js.evaluate("calls[1][1]").toString(), QStringLiteral("{\"balance\":\"¥12\"}"));
  // No user info gives an empty script, not one that would hand over blank fields.
  EXPECT_TRUE(chatwootUserScript(std::nullopt).isEmpty());
  EXPECT_TRUE(crispUserScript(std::nullopt).isEmpty());

  // Crisp: pushes at once when $crisp is there.
  js.evaluate(QStringLiteral(
      "var pushed=[];window.$crisp={push:function(a){pushed.push(JSON.stringify(a));}};"
      "var setInterval=function(){return 1;};var clearInterval=function(){};"));
  // QJSEngine has no timers, hence the stubs set up just before. The stubbed setInterval does not
  // call its function, so the three pushes counted next come from the script's immediate attempt
  // and not from a later try.
  r = js.evaluate(crispUserScript(info));
  ASSERT_FALSE(r.isError()) << r.toString().toStdString();
  EXPECT_EQ(js.evaluate("pushed.length").toInt(), 3);
  EXPECT_EQ(js.evaluate("JSON.parse(pushed[0])[2][0]").toString(), info.identity);
  // Crisp takes session data as a list of name and value pairs inside the argument list, which is
  // why a single pair sits this deep in brackets.
  EXPECT_EQ(js.evaluate("pushed[2]").toString(),
            QStringLiteral("[\"set\",\"session:data\",[[[\"balance\",\"¥12\"]]]]"));

  // SaleSmartly reuse: nothing without ssq; the login map and chatOpen with it.
  js.evaluate(QStringLiteral("var sq=[];"));
  // ssq is not defined at this point, so the script has to look for it before use; calling it
  // directly would come back as an error.
  r = js.evaluate(salesmartlyReuseScript(salesmartlyLoginInfo(info)));
  EXPECT_FALSE(r.isError());
  // The fake keeps the command and the e-mail of its argument. chatOpen comes without an argument,
  // and JSON.stringify writes the undefined in its place as null.
  js.evaluate(QStringLiteral(
      "window.ssq=function(){};window.ssq.push=function(c,a){sq.push([c,a&&a.email]);};var ssq=window.ssq;"));
  js.evaluate(salesmartlyReuseScript(salesmartlyLoginInfo(info)));
  EXPECT_EQ(js.evaluate("JSON.stringify(sq)").toString(),
            QStringLiteral("[[\"setLoginInfo\",\"o'neil\\\"x\\\\y@example.com\"],[\"chatOpen\",null]]"));
  QString why;
  // Syntax only; that a finished Crisp load runs an open step is checked with the recording
  // controller further down.
  EXPECT_TRUE(validScript(js, crispOpenScript(), &why)) << why.toStdString();
}

// --- local page servers ---

QByteArray fetch(quint16 port, const QByteArray& request) {
  // Returns the raw answer, head and body together. A port that takes no connection gives the text
  // "no connection", which tests compare with, while a connection closed without a reply gives an
  // empty array. The two must stay distinct.
  QTcpSocket s;
  s.connectToHost(QHostAddress::LocalHost, port);
  if (!s.waitForConnected(3000)) return "no connection";
  s.write(request);
  QByteArray got;
  // The server closing the connection marks the end of the answer, so no length has to be parsed.
  // A connection kept open would hold this up for the full five seconds.
  test::waitUntil([&] {
    got += s.readAll();
    return s.state() == QAbstractSocket::UnconnectedState;
  }, 5000);
  return got + s.readAll();
}

TEST(ChatServerTest, HostCheckAndHeadLimit) {
  // The page holds a character of three UTF-8 bytes, so the check on the end of the answer also
  // catches a body cut short by a length counted in characters.
  LocalChatServer server(QStringLiteral("<p>页</p>"));
  const auto port = server.start();
  ASSERT_TRUE(port);
  const QByteArray ok = fetch(*port, "GET / HTTP/1.1\r\nHost: localhost:" +
                                         QByteArray::number(*port) + "\r\n\r\n");
  EXPECT_TRUE(ok.startsWith("HTTP/1.1 200 OK")) << ok.toStdString();
  EXPECT_TRUE(ok.contains("Cache-Control: no-cache"));
  EXPECT_TRUE(ok.endsWith(QStringLiteral("<p>页</p>").toUtf8()));
  EXPECT_TRUE(fetch(*port, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").startsWith("HTTP/1.1 200"));
  // "localhost.evil.example" shows that the name is compared as a whole and not by its start.
  // "[::1]" is refused here, although the navigation table accepts it as a loopback address.
  for (const char* host : {"evil", "localhost.evil.example", "[::1]"}) {
    const QByteArray no = fetch(*port, QByteArray("GET / HTTP/1.1\r\nHost: ") + host + "\r\n\r\n");
    EXPECT_TRUE(no.startsWith("HTTP/1.1 403")) << host << ": " << no.toStdString();
    EXPECT_FALSE(no.contains("页"));
  }
  EXPECT_TRUE(fetch(*port, "GET / HTTP/1.1\r\n\r\n").startsWith("HTTP/1.1 403")) << "no Host";
  // 9000 filler bytes push the head over the limit. The Host is an accepted one, so the missing
  // answer comes from the size; a wrong host would have got a 403.
  const QByteArray big = "GET / HTTP/1.1\r\nHost: localhost\r\nX-Fill: " + QByteArray(9000, 'a') +
                         "\r\n\r\n";
  EXPECT_TRUE(fetch(*port, big).isEmpty()) << "over the cap: closed without an answer";
  server.closeNow();
  EXPECT_FALSE(server.isListening());
}

TEST(ChatServerTest, BrowserPageServesThirtySecondsWithTheHostCheck) {
  // The page's thirty seconds run on this clock, so the two requests before the advance fall
  // within them however long the sockets take.
  VirtualClock clock;
  QString launched;
  // The launcher reports whether the browser opened. It returns true here, so the last argument,
  // the fallback address, is not used and the port is returned.
  const auto port = openSalesmartlyInBrowser(
      QStringLiteral("https://ss.example/x.js?a=1&b=\"2\""), clock,
      [&](QString url) {
        launched = url;
        return true;
      },
      QStringLiteral("https://www.salesmartly.com"));
  ASSERT_TRUE(port);
  EXPECT_EQ(launched, QStringLiteral("http://localhost:") + QString::number(*port));
  const QByteArray page = fetch(*port, "GET / HTTP/1.1\r\nHost: localhost\r\n\r\n");
  EXPECT_TRUE(page.contains("src=\"https://ss.example/x.js?a=1&amp;b=&quot;2&quot;\""))
      << page.toStdString();
  EXPECT_TRUE(fetch(*port, "GET / HTTP/1.1\r\nHost: evil\r\n\r\n").startsWith("HTTP/1.1 403"));
  // At 30000 ms the service ends. The next line runs deletions that are still queued, which would
  // otherwise wait for an event loop, and only then must the port refuse a connection.
  clock.advance(Millis(30000));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(fetch(*port, "GET / HTTP/1.1\r\nHost: localhost\r\n\r\n"), QByteArray("no connection"));

  QStringList opened;
  test::LogCapture log;
  // The first launch fails and the second succeeds, since the list then holds two entries. The
  // website is opened in place of the chat page, yet the result stays empty because the page
  // itself was not shown.
  EXPECT_FALSE(openSalesmartlyInBrowser(
      QStringLiteral("https://ss.example/x.js"), clock,
      [&](QString url) {
        opened << url;
        return opened.size() > 1;
      },
      QStringLiteral("https://www.salesmartly.com")));
  ASSERT_EQ(opened.size(), 2);
  EXPECT_EQ(opened[1], QStringLiteral("https://www.salesmartly.com"));
  EXPECT_TRUE(log.contains(QStringLiteral("[SalesSmartly] 浏览器打开失败")));
}

// --- navigation ---

TEST(ChatNavigationTest, VerdictTable) {
  using A = WebViewNavAction;
  const std::optional<QString> local = QStringLiteral("localhost");
  const std::optional<QString> crisp = QStringLiteral("client.crisp.chat");
  // "main" tells the main frame from a sub-frame, and "page" is the host now shown. In the main
  // frame a web address stays if its host is the page's own, ignoring case, or a loopback one;
  // other hosts open outside, as they do when no page host is known. In a sub-frame a foreign
  // https address stays, while mailto is blocked there.
  struct Case {
    const char* target;
    bool main;
    std::optional<QString> page;
    A action;
  } cases[] = {
      {"about:blank", true, local, A::stay},
      {"about:", true, local, A::stay},
      {"about:srcdoc", true, local, A::block},
      {"mailto:help@example.com", true, local, A::openExternal},
      {"mailto:help@example.com", false, local, A::block},
      {"tg://resolve?domain=x", true, local, A::openExternal},
      {"javascript:alert(1)", true, local, A::block},
      {"file:///etc/passwd", true, local, A::block},
      {"https://app.chatwoot.com/widget", false, local, A::stay},
      {"https://other.example/", true, local, A::openExternal},
      {"http://127.0.0.1:9/x", true, crisp, A::stay},
      {"http://[::1]:9/x", true, crisp, A::stay},
      {"https://CLIENT.crisp.chat/chat", true, crisp, A::stay},
      {"https://crisp.help/x", true, crisp, A::openExternal},
      {"https://x.example/", true, std::nullopt, A::openExternal},
      {"https://x.example/", true, QString(), A::openExternal},
  };
  for (const Case& c : cases)
    EXPECT_EQ(decideChatNavigation(QUrl(QString::fromLatin1(c.target)), c.main, c.page), c.action)
        << c.target << " main=" << c.main;
  // A request without an address is blocked, even in the main frame.
  EXPECT_EQ(decideChatNavigation(std::nullopt, true, local), A::block);
}

// --- the page's state ---

// Stands in for the web view's controller: records what the page runs in it.
class ScriptRecorder : public QObject {
  Q_OBJECT
 public:
  // Callable by name through Qt's meta-object system, so the page can treat this as a plain
  // QObject controller. Q_OBJECT inside a .cpp file also needs the .moc include at the end of the
  // file.
  Q_INVOKABLE void runJavaScript(const QString& script) { scripts << script; }
  QStringList scripts;
};

class ChatPageStateTest : public ::testing::Test {
 protected:
  // The holder outlives each page model. A server or view left in it could be reused by the next
  // test that happens to have the same identity.
  void SetUp() override { ChatWebViewHolder::instance().resetForTest(); }
  void TearDown() override {
    ChatWebViewHolder::instance().resetForTest();
    // Runs deletions that are still queued, so that they do not carry over into the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Builds and starts a model on the fixture's clock. The user is read when the callback runs, so
  // changing the member is enough to make a later model see another account. The callbacks capture
  // this, so a model must not outlive the fixture.
  std::unique_ptr<SupportChatPageModel> page(SupportChatPage p) {
    SupportChatPageModel::Deps deps;
    deps.clock = &clock;
    deps.userInfo = [this] { return user; };
    deps.openExternal = [this](QString url) { opened << url; };
    auto m = std::make_unique<SupportChatPageModel>(std::move(p), std::move(deps));
    m->start();
    return m;
  }
  static SupportChatPage chatwoot() {
    SupportChatPage p;
    // The two trailing blanks matter: the page served has to trim them, while the identity string
    // keeps the address exactly as given.
    p.chatwootBaseUrl = QStringLiteral("https://cw.example  ");
    p.chatwootWebsiteToken = QStringLiteral("tok");
    return p;
  }
  VirtualClock clock;
  std::optional<ChatUserInfo> user = ChatUserInfo{QStringLiteral("a@example.com"), {}, {}, {}, {}};
  QStringList opened;
  ChatWebViewHolder& holder = ChatWebViewHolder::instance();
};

TEST_F(ChatPageStateTest, NothingPreparedEndsInTheTimeOutAfterTwentySeconds) {
  test::LogCapture log;
  // No channel is set, so there is no request that could finish loading, and only the watchdog can
  // end the waiting.
  auto m = page(SupportChatPage{});
  EXPECT_TRUE(m->isLoading());
  EXPECT_FALSE(m->hasPage());
  EXPECT_TRUE(log.contains(QStringLiteral("[WindowsChat] initState: salesmartly=空, crisp=空, chatwoot=空")));
  // One millisecond short of the limit there is no error yet, and the next one brings it, which
  // fixes the limit at 20000 ms.
  clock.advance(Millis(19999));
  EXPECT_FALSE(m->hasError());
  clock.advance(Millis(1));
  EXPECT_TRUE(m->hasError());
  EXPECT_FALSE(m->isLoading());
  EXPECT_TRUE(m->errorMessage().startsWith(QStringLiteral("WebView failed to load\nWebView loading timed out")));
  EXPECT_TRUE(log.contains(QStringLiteral("加载 watchdog 触发 (20s 未完成)")));
}

// Opens the chat three times. The first opening starts a server and loads, the second has the same
// identity and takes over the live view, and the third differs only in the user's e-mail, which is
// enough for a new server and handle. Each model dies with its block, so whatever carries over is
// kept by the holder.
TEST_F(ChatPageStateTest, SameIdentityReusesAnotherUserStartsAfresh) {
  test::LogCapture log;
  // Declared outside the blocks because it is still used after the first model is gone: the second
  // opening runs its scripts in this same controller.
  ScriptRecorder controller;
  quint16 firstPort = 0;
  int keepAlive = 0;
  {
    auto m = page(chatwoot());
    ASSERT_TRUE(m->hasPage());
    ASSERT_TRUE(holder.server());
    firstPort = holder.server()->port();
    EXPECT_EQ(m->pageRequest()->toString(), QStringLiteral("http://localhost:") + QString::number(firstPort));
    // These two calls stand in for the web view, first handing over the controller and then
    // reporting the finished load of the requested address.
    m->webViewCreated(&controller);
    m->loadStopped(&controller, *m->pageRequest());
    EXPECT_FALSE(m->isLoading());
    clock.advance(Millis(20000));
    EXPECT_FALSE(m->hasError()) << "the watchdog was cancelled by the load";
    keepAlive = holder.keepAlive();
    // The page served carries the trimmed base address.
    const QByteArray served = fetch(firstPort, "GET / HTTP/1.1\r\nHost: localhost\r\n\r\n");
    EXPECT_TRUE(served.contains("var BASE_URL='https://cw.example'"));
  }
  {
    auto m = page(chatwoot());
    EXPECT_TRUE(log.contains(QStringLiteral("[WindowsChat] 复用常驻 WebView(会话保活)")));
    EXPECT_FALSE(m->isLoading()) << "the spinner goes at once";
    EXPECT_EQ(holder.serversStarted(), 1) << "no new server";
    EXPECT_EQ(holder.server()->port(), firstPort);
    EXPECT_EQ(holder.keepAlive(), keepAlive);
    // The list is not cleared between openings, so this counts both. The ssq script runs on a
    // Chatwoot page too, which works because it does nothing where ssq is missing.
    ASSERT_EQ(controller.scripts.size(), 2);
    EXPECT_TRUE(controller.scripts[0].contains(QLatin1String("window.ssq")));
    EXPECT_TRUE(controller.scripts[1].contains(QLatin1String("$chatwoot.setUser(\"a@example.com\"")));
  }
  // The next model asks for the user again and gets this identity. The channel fields stay the
  // same, so the e-mail alone causes the fresh start.
  user->identity = QStringLiteral("b@example.com");
  {
    auto m = page(chatwoot());
    EXPECT_NE(holder.keepAlive(), keepAlive) << "the old handle is disposed";
    EXPECT_EQ(holder.serversStarted(), 2);
    EXPECT_NE(holder.server()->port(), firstPort);
    // Runs the queued deletions first, so that the old server is really gone when its port is
    // tried.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(fetch(firstPort, "GET / HTTP/1.1\r\nHost: localhost\r\n\r\n"), QByteArray("no connection"));
    // The key joins the channel fields and the user's e-mail with "|" and writes an unset channel
    // as null. The base address keeps its two blanks here.
    EXPECT_EQ(holder.chatIdentity(),
              QStringLiteral("null|null|https://cw.example  |tok|b@example.com"));
  }
}

TEST_F(ChatPageStateTest, LoadErrorsRetryAndCrispInjection) {
  SupportChatPage crisp;
  crisp.crispWebsiteId = QStringLiteral("site-1");
  auto m = page(crisp);
  // A Crisp page is requested straight from the Crisp host, here the default one as no relay is
  // set, and not from a local server.
  EXPECT_EQ(m->pageRequest()->toString(),
            QStringLiteral("https://client.crisp.chat/chat/embed/?website_id=site-1"));
  m->loadFailed(false, QStringLiteral("a frame failed"));
  EXPECT_FALSE(m->hasError()) << "sub-frame errors are ignored";
  ScriptRecorder controller;
  test::LogCapture log;
  // Two finished loads, as after a reload. A new document has lost what was injected before, so
  // each load runs one script that holds both the open step and the user's e-mail.
  m->loadStopped(&controller, *m->pageRequest());
  m->loadStopped(&controller, *m->pageRequest());
  EXPECT_FALSE(log.joined().contains(QStringLiteral("site-1"))) << "the Crisp id is not logged";
  ASSERT_EQ(controller.scripts.size(), 2) << "the scripts run again after every load";
  EXPECT_TRUE(controller.scripts[0].contains(QLatin1String("chat:open")));
  EXPECT_TRUE(controller.scripts[0].contains(QLatin1String("user:email")));
  m->loadFailed(true, QStringLiteral("net::ERR_CONNECTION_REFUSED"));
  EXPECT_TRUE(m->hasError());
  // The text shown is a general one and leaves out the engine's own error name.
  EXPECT_EQ(m->errorText(), QStringLiteral("Loading failed, please check your network"));
  const int keepAlive = holder.keepAlive();
  m->retry();
  EXPECT_FALSE(m->hasError());
  EXPECT_TRUE(m->isLoading());
  EXPECT_EQ(holder.keepAlive(), keepAlive) << "the retry keeps the handle";
  EXPECT_TRUE(m->hasPage());
  // No load is reported after the retry, so without a fresh watchdog the page would go on loading
  // for good.
  clock.advance(Millis(20000));
  EXPECT_TRUE(m->hasError()) << "the retry started a new watchdog";
}

TEST_F(ChatPageStateTest, NavigationOpensOutsideOrBlocksNamingTheSchemeOnly) {
  auto m = page(chatwoot());
  test::LogCapture log;
  // The verdict is returned as a number for the view: 1 when the address was opened outside, 0 to
  // stay, 2 for a block. The page's own host is localhost here, so even the Chatwoot address in
  // the next call stays only because it is asked for by a sub-frame.
  EXPECT_EQ(m->navigationRequested(QUrl(QStringLiteral("https://elsewhere.example/a")), true), 1);
  EXPECT_EQ(opened, QStringList{QStringLiteral("https://elsewhere.example/a")});
  EXPECT_EQ(m->navigationRequested(QUrl(QStringLiteral("https://cw.example/widget")), false), 0);
  EXPECT_EQ(m->navigationRequested(QUrl(QStringLiteral("javascript:secret-thing()")), true), 2);
  // Only the scheme of a blocked address is logged, as the rest may hold anything a page put
  // there.
  EXPECT_TRUE(log.contains(QStringLiteral("[WindowsChat] 拦截导航: javascript:")));
  EXPECT_FALSE(log.joined().contains(QStringLiteral("secret-thing")));
}

// The host the extra trust is limited to: the chosen channel's address.
TEST(ChatChannelTest, TheChatsHostIsTheChosenChannelsHost) {
  SupportChatSettings crisp = settings("", "site", "", "");
  crisp.crispProxyUrl = QStringLiteral("https://crisp-relay.example:8443/");
  struct Case {
    const char* name;
    SupportChatSettings s;
    QString host;
  } cases[] = {
      {"chatwoot", settings("", "", " https://cw.example:8443  ", "tok"),
       QStringLiteral("cw.example")},
      {"salesmartly", settings("https://ss.example/chat.js", "", "", ""),
       QStringLiteral("ss.example")},
      {"crisp through its relay", crisp, QStringLiteral("crisp-relay.example")},
      {"the order picks the channel",
       settings("https://ss.example/chat.js", "", "https://cw.example", "tok",
                {QStringLiteral("chatwoot")}),
       QStringLiteral("cw.example")},
      {"no complete channel", settings("", "", "https://cw.example", ""), QString()},
  };
  for (const Case& c : cases) EXPECT_EQ(supportChatHost(c.s), c.host) << c.name;
}

// --- warm-up ---

TEST(ChatPrewarmTest, OneHeadRequestToTheChosenService) {
  testbed::ChatServices chat;
  const auto l = chat.addHttp("http");
  SupportChatSettings s = settings("", "", QString::fromStdString(l.baseUrl()) + "  ", "tok");
  // Chatwoot is warmed through its SDK script. SaleSmartly goes by robots.txt on the website
  // passed as second argument, without doubling its slash, and its own script address plays no
  // part. With no channel there is no address to ask.
  EXPECT_EQ(prewarmAddress(s, "https://www.salesmartly.com"),
            QString::fromStdString(l.baseUrl()) + QStringLiteral("/packs/js/sdk.js"));
  EXPECT_EQ(prewarmAddress(settings("x", "", "", ""), "https://www.salesmartly.com/"),
            QStringLiteral("https://www.salesmartly.com/robots.txt"));
  EXPECT_FALSE(prewarmAddress(settings("", "", "", ""), ""));

  // The desk's warm-up: one HEAD to the chosen service, its status logged; a dead host is a
  // warning and nothing else.
  VirtualClock clock;
  // Builds a board configuration around a contact block, which is where the desk's chat settings
  // come from; the panel entry is the same each time. The clock is captured by reference and has
  // to outlive the configurations.
  auto configWith = [&clock](board::Json contact) {
    auto config = std::make_unique<board::BoardConfig>(nullptr, clock, QStringLiteral("xboard"),
                                                       QStringLiteral("/api/v1"));
    config->applyRemoteConfigJson(
        board::Json{{"panelType", "xboard"},
                    {"panels", {{"xboard", board::Json::array({{{"url", "https://panel.vusk.test"},
                                                                {"description", "main"}}})}}},
                    {"contact", std::move(contact)}},
        QStringLiteral("live"));
    return config;
  };
  auto config = configWith({{"chatwoot_base_url", l.baseUrl()}, {"chatwoot_website_token", "t"}});
  // Clock and configuration go in as plain pointers. They stay owned by the test and must live as
  // long as the desk that uses them.
  CustomerServiceDesk::Parts parts;
  parts.clock = &clock;
  parts.config = config.get();
  CustomerServiceDesk desk(parts);
  EXPECT_TRUE(desk.isCustomerServiceAvailable());
  test::LogCapture log;
  // The task yields the HTTP status, 200 here, or no value when the request fails, as with the
  // dead host below.
  EXPECT_EQ(test::awaitTask(desk.prewarm()), 200);
  // One request in all, and by HEAD, so the script itself is not transferred.
  ASSERT_EQ(chat.log().count("/packs/js/sdk.js"), 1u);
  EXPECT_EQ(chat.log().last("/packs/js/sdk.js")->method, "HEAD");
  EXPECT_TRUE(log.contains(QStringLiteral("[客服] 预热完成 (chatwoot): 200")));

  // Nothing is expected to listen on port 1 of the loopback address, so the connection fails
  // quickly and without any outside network.
  auto dead = configWith({{"chatwoot_base_url", "http://127.0.0.1:1"}, {"chatwoot_website_token", "t"}});
  parts.config = dead.get();
  CustomerServiceDesk deadDesk(parts);
  EXPECT_FALSE(test::awaitTask(deadDesk.prewarm()));
  EXPECT_TRUE(log.contains(QStringLiteral("[客服] 预热失败（忽略）")));

  // An empty contact block configures no channel, so opening the chat ends at the log line.
  auto none = configWith(board::Json::object());
  parts.config = none.get();
  CustomerServiceDesk quiet(parts);
  EXPECT_FALSE(quiet.isCustomerServiceAvailable());
  quiet.openCustomerService();
  EXPECT_TRUE(log.contains(QStringLiteral("[客服] 无可用客服渠道，三类配置均为空")));
}

}  // namespace
}  // namespace vusk::screens::support

#include "chat_logic_test.moc"
