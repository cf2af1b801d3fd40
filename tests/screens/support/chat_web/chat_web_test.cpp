// The support chat in a real web engine, offscreen, against the stand-in chat services over
// HTTPS (their throw-away CA trusted through the panel's extra-roots check): the Chatwoot page
// hands the user over on "chatwoot:ready", reopening for the same user reuses the live view and
// reruns the scripts, another user gets a fresh one; SaleSmartly gets its login and chatOpen;
// Crisp gets its open step and the user data, also when $crisp comes late.

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include <QtQml/qqmlextensionplugin.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "foundation/clock.h"
#include "panel/board_config.h"
#include "screens/account/sign_in/captcha_dialog.h"
#include "screens/support/chat/customer_service.h"
#include "screens/support/chat/local_chat_server.h"
#include "screens/support/chat/support_chat_page.h"
#include "support/log_capture.h"
#include "support/qml_scene.h"
#include "support/qml_warnings.h"
#include "support/test_language.h"
#include "support/web_engine_main.h"
#include "testbed/chat/chat_services.h"
#include "ui_kit/controls/root_navigator.h"

#include "support/kit_plugin_import.h"

namespace vusk::screens::support {
namespace {

class ChatWebTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::useTestLanguage("en");
    ChatWebViewHolder::instance().resetForTest();
    https = chat.addHttps("https", "127.0.0.1", {"localhost"});
    base = QString::fromStdString(https.baseUrlFor("localhost"));
    installSupportChatPanel(navigator);
    engine.addImportPath(QStringLiteral("qrc:/"));
    // Watching begins before the scene is loaded, so warnings from the loading itself reach the
    // check in TearDown as well.
    warnings.watch(engine);
    loaded =
        test::loadQmlText(engine, test::kRootNavigatorScene, {{"nav", QVariant::fromValue<QObject*>(&navigator)}});
    ASSERT_TRUE(loaded.object) << loaded.problems.join('\n').toStdString();
    window = std::make_unique<QQuickWindow>();
    window->resize(900, 680);
    qobject_cast<QQuickItem*>(loaded.object.get())->setParentItem(window->contentItem());
    window->show();
    GlobalNavigator::instance().mount(&navigator);
  }
  void TearDown() override {
    // The desk goes first, while the navigator is still mounted. Remaining dialogs are then
    // dismissed and given 50 ms to finish before the holder lets go of the live view.
    desk.reset();
    GlobalNavigator::instance().unmount(&navigator);
    navigator.dismissAll();
    test::settle(50);
    ChatWebViewHolder::instance().resetForTest();
    // Lines the web engine writes at its start are filtered out, and what remains fails the test.
    // Scene and window are destroyed only after this check.
    const QStringList problems = test::withoutEngineStartLines(warnings.seen());
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    loaded.object.reset();
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    test::resetTestLanguage();
  }

  void configure(board::Json contact) {
    config = std::make_unique<board::BoardConfig>(nullptr, clock, QStringLiteral("xboard"),
                                                  QStringLiteral("/api/v1"));
    config->applyRemoteConfigJson(
        board::Json{{"panelType", "xboard"},
                    {"panels",
                     {{"xboard", board::Json::array({{{"url", "https://panel.vusk.test"},
                                                      {"description", "main"}}})}}},
                    {"contact", std::move(contact)}},
        QStringLiteral("live"));
    CustomerServiceDesk::Parts parts;
    parts.clock = &clock;
    // The desk gets a plain pointer, so the configuration is kept in the fixture for as long as
    // the desk needs it.
    parts.config = config.get();
    parts.userInfo = [this] { return user; };
    // A fixed answer takes the place of the registry lookup, so an opening leads to the panel and
    // not to the browser.
    parts.webViewInstalled = [] { return true; };
    parts.launch = [this](QString url) {
      launched << url;
      return true;
    };
    // The certificate text is copied into a list that the callback captures by value, so the check
    // does not reach back into the fixture when the engine calls it. Chain and host still have to
    // verify against that root.
    const QStringList roots{QString::fromStdString(chat.ca().certPem())};
    parts.trustExtra = [roots](const QList<QSslCertificate>& chain, const QString& host) {
      return account::chainVerifiesAgainst(chain, host, roots);
    };
    desk = std::make_unique<CustomerServiceDesk>(std::move(parts));
  }
  // Opens the panel and waits for the stand-in to hear `event`.
  bool openAndHear(const std::string& event, size_t atLeast = 1, int ms = 20000) {
    // Calls are counted from the start of the test, so a second opening has to ask for a higher
    // number, such as 2 for setUser. The count is read again after the wait, because the wait may
    // also end by its time limit.
    desk->openCustomerService();
    test::waitUntil([&] { return chat.calls(event).size() >= atLeast; }, ms);
    return chat.calls(event).size() >= atLeast;
  }
  // A round trip through the live chat page: it reports its mark (set by `setMark`, null on a
  // page loaded since) to the stand-in, and the report is waited for.
  std::optional<std::string> pageMark(const QString& setMark = QString()) {
    QObject* page = ChatWebViewHolder::instance().controller();
    if (!page) return std::nullopt;
    // Counted before the script runs, so that a report arriving quickly is still seen as new.
    const size_t before = chat.calls("mark").size();
    QString script;
    if (!setMark.isEmpty()) script = QStringLiteral("window.__chatMark='%1';").arg(setMark);
    // no-cors lets the page send the request to another origin without that server's consent. The
    // page cannot read the reply, but only the recorded call matters here.
    script += QStringLiteral(
                  "fetch('%1/record?e=mark&d='+encodeURIComponent(JSON.stringify("
                  "window.__chatMark||null)),{mode:'no-cors'});")
                  .arg(base);
    if (!evaluateChatScript(page, script)) return std::nullopt;
    test::waitUntil([&] { return chat.calls("mark").size() > before; }, 10000);
    const auto marks = chat.calls("mark");
    if (marks.size() <= before) return std::nullopt;
    // The data is JSON, so a mark comes back with its quotes, and a page without one reports null.
    return marks.back().data;
  }
  void closePanel() {
    ASSERT_TRUE(desk->openPanel());
    desk->openPanel()->close();
    // Closing is not finished when close returns. The panel must be gone, and queued deletions
    // run, before a test opens the chat again.
    test::waitUntil([&] { return desk->openPanel() == nullptr; }, 3000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  testbed::ChatServices chat;
  testbed::ListenerInfo https;
  QString base;
  VirtualClock clock;
  std::unique_ptr<board::BoardConfig> config;
  std::unique_ptr<CustomerServiceDesk> desk;
  std::optional<ChatUserInfo> user =
      ChatUserInfo{QStringLiteral("o'neil\"x\\@example.com"), QStringLiteral("Pro"), {}, {}, {}};
  QStringList launched;
  ui::RootNavigatorState navigator;
  QQmlEngine engine;
  test::QmlWarningCollector warnings;
  test::QmlLoadResult loaded;
  std::unique_ptr<QQuickWindow> window;
};

TEST_F(ChatWebTest, ChatwootHandsTheUserOverAndReopensWithoutReload) {
  configure({{"chatwoot_base_url", base.toStdString()}, {"chatwoot_website_token", "tok-1"}});
  test::LogCapture log;
  ASSERT_TRUE(openAndHear("setUser")) << log.joined().toStdString();
  // Reports may arrive in another order than they were made.
  test::waitUntil([&] { return !chat.calls("toggle").empty() && !chat.calls("run").empty() &&
                               !chat.calls("setCustomAttributes").empty(); }, 5000);
  EXPECT_EQ(chat.calls("run").at(0).data, "[\"tok-1\",\"" + base.toStdString() + "\"]");
  EXPECT_EQ(chat.calls("toggle").at(0).data, "[\"open\"]");
  EXPECT_NE(chat.calls("setUser").at(0).data.find("o'neil\\\"x\\\\@example.com"), std::string::npos)
      << chat.calls("setUser").at(0).data;
  EXPECT_EQ(chat.calls("setCustomAttributes").at(0).data, "[{\"plan\":\"Pro\"}]");
  ASSERT_TRUE(desk->openPanel());
  test::waitUntil([&] { return !desk->openPanel()->isLoading(); }, 5000);
  EXPECT_FALSE(desk->openPanel()->hasError());
  // Marks the loaded document. A reload would lose the mark, so finding it after the second
  // opening proves that the page is the same one.
  ASSERT_EQ(pageMark(QStringLiteral("first")), "\"first\"");
  const size_t sdkLoads = chat.log().count("/packs/js/sdk.js");
  const int keepAlive = ChatWebViewHolder::instance().keepAlive();
  closePanel();

  ASSERT_TRUE(openAndHear("setUser", 2));
  EXPECT_TRUE(log.contains(QStringLiteral("[WindowsChat] 复用常驻 WebView(会话保活)")));
  EXPECT_FALSE(desk->openPanel()->isLoading());
  EXPECT_EQ(ChatWebViewHolder::instance().serversStarted(), 1);
  EXPECT_EQ(ChatWebViewHolder::instance().keepAlive(), keepAlive);
  // A reload asked for by the reopening would have begun before this round trip through the
  // page: by its end the view would be loading, or the page answering would be a new one.
  EXPECT_EQ(pageMark(), "\"first\"") << "the page the first opening loaded still answers";
  QQuickItem* view = ChatWebViewHolder::instance().view();
  ASSERT_TRUE(view);
  EXPECT_FALSE(view->property("loading").toBool()) << "no reload";
  EXPECT_EQ(chat.log().count("/packs/js/sdk.js"), sdkLoads) << "no reload";
  closePanel();

  // The new identity drops the live view. A second "run" call means that a fresh page has loaded
  // the SDK and started it.
  user->identity = QStringLiteral("b@example.com");
  ASSERT_TRUE(openAndHear("run", 2));
  EXPECT_NE(ChatWebViewHolder::instance().keepAlive(), keepAlive);
  EXPECT_EQ(ChatWebViewHolder::instance().serversStarted(), 2);
}

TEST_F(ChatWebTest, SalesmartlyGetsItsLoginAndOpens) {
  // The single quotes in the script address have to survive being placed into the page's own
  // script.
  configure({{"salesmartly_token", (base + QStringLiteral("/ss/chat.js?v='1'")).toStdString()}});
  ASSERT_TRUE(openAndHear("ssq", 3));
  // The reports are searched as a whole, since their order of arrival is not fixed.
  bool login = false, open = false;
  for (const auto& c : chat.calls("ssq")) {
    if (c.data.find("setLoginInfo") != std::string::npos &&
        c.data.find("\"user_id\":\"o'neil") != std::string::npos)
      login = true;
    if (c.data.find("chatOpen") != std::string::npos) open = true;
  }
  EXPECT_TRUE(login);
  EXPECT_TRUE(open);
}

TEST_F(ChatWebTest, CrispGetsOpenAndUserDataAlsoWhenLate) {
  // Holds $crisp back for 1.5 seconds, so a script that tried only once at the end of the load
  // could come too early.
  chat.setCrispDelay(std::chrono::milliseconds(1500));
  configure({{"crisp_website_id", "site-1"}, {"crisp_proxy_url", (base + "/").toStdString()}});
  ASSERT_TRUE(openAndHear("crisp", 4)) << [&] {
    std::string all;
    for (const auto& c : chat.calls()) all += c.event + " " + c.data + "\n";
    for (const auto& r : chat.log().all()) all += r.method + " " + r.target + "\n";
    return all;
  }();
  // Four calls need not include the two looked for, so this goes on waiting for the open step and
  // the e-mail themselves.
  test::waitUntil([&] {
    bool open = false, email = false;
    for (const auto& c : chat.calls("crisp")) {
      open = open || c.data == "[\"do\",\"chat:open\"]";
      email = email || c.data.find("user:email") != std::string::npos;
    }
    return open && email;
  }, 8000);
  bool open = false, email = false;
  for (const auto& c : chat.calls("crisp")) {
    if (c.data == "[\"do\",\"chat:open\"]") open = true;
    if (c.data.find("user:email") != std::string::npos) email = true;
  }
  EXPECT_TRUE(open);
  EXPECT_TRUE(email);
  // One load of the embed page: the late data came from trying again within that page, not from
  // loading it anew.
  EXPECT_EQ(chat.calls("embed").size(), 1u);
}

}  // namespace
}  // namespace vusk::screens::support

// Qt WebEngine has to be initialised before the application object is created, hence a main of its
// own in place of the one gtest supplies.
int main(int argc, char** argv) { return vusk::test::runWebEngineTests(argc, argv); }
