// The built-in proxy: SOCKS URL grammar, the proxy text from the remote configuration,
// the API inbound's credentials (moved into the credential storage) and port.

#include <gtest/gtest.h>

#include <QTcpServer>
#include <memory>

#include "foundation/clock.h"
#include "foundation/started_task.h"
#include "panel/built_in_proxy.h"
#include "panel/panel_errors.h"
#include "panel_test_support.h"
#include "platform/credential_store.h"
#include "support/await.h"
#include "support/free_port.h"

namespace vusk::board {
namespace {

// Covers the way from a configured proxy text to an address that a client can use. First come the
// pure parts: parsing SOCKS URLs, resolving hosts and turning the contact section into a proxy
// text. The ApiInbound tests then run against temporary preferences and an in-memory credential
// store, often with a second object over the same stores to show what persists. The core is played
// by callbacks in runtime(), which tell whether an inbound is carried, whether the core runs and
// which port it holds.
TEST(SocksUrl, ParsesTheFullForm) {
  // Outer blanks, the case of the scheme, the IPv6 brackets and the trailing slashes drop away.
  // The credentials are split at the plain colon before decoding, so %3A can put a colon into the
  // user name.
  const auto a =
      parseBuiltInProxyUrl(QStringLiteral("  SOCKS5H://us%3Aer:pa%40ss@[2001:db8::1]:1080/// "));
  EXPECT_EQ(a.host, QStringLiteral("2001:db8::1"));
  EXPECT_EQ(a.port, 1080);
  EXPECT_EQ(a.username, QStringLiteral("us:er"));
  EXPECT_EQ(a.password, QStringLiteral("pa@ss"));
  // An @ with nothing before it means no credentials, not an empty user name.
  const auto b = parseBuiltInProxyUrl(QStringLiteral("socks5://@127.0.0.1:9"));
  EXPECT_FALSE(b.username);
  EXPECT_FALSE(b.password);
  const auto c = parseBuiltInProxyUrl(QStringLiteral("socks5://only@h.example:7"));
  EXPECT_EQ(c.username, QStringLiteral("only"));
  EXPECT_FALSE(c.password);
  // A percent sign without two hex digits is kept as it is and does not make the credential fail.
  EXPECT_EQ(decodeProxyCredential(QStringLiteral("100%")), QStringLiteral("100%"));
}

TEST(SocksUrl, BadFormsFail) {
  // In turn: no port, port 0, one past the largest port 65535, no host, and a port that is not a
  // number.
  for (const char* bad : {"socks5://h.example", "socks5://h.example:0", "socks5://h.example:65536",
                          "socks5://:1080", "socks5://h.example:x1"}) {
    try {
      parseBuiltInProxyUrl(QString::fromLatin1(bad));
      // Records the failure without leaving the function, so the remaining forms are still tried.
      ADD_FAILURE() << bad;
    } catch (const SocketError& e) {
      EXPECT_EQ(e.message(), QStringLiteral("内置代理地址格式不对")) << bad;
    }
  }
}

TEST(SocksUrl, ResolveHost) {
  VirtualClock clock;
  EXPECT_EQ(vusk::test::awaitTask(resolveProxyHost(QStringLiteral("127.0.0.1"), clock)),
            QHostAddress(QStringLiteral("127.0.0.1")));
  EXPECT_EQ(vusk::test::awaitTask(resolveProxyHost(QStringLiteral("::1"), clock)),
            QHostAddress(QStringLiteral("::1")));
  EXPECT_EQ(vusk::test::awaitTask(resolveProxyHost(QStringLiteral("localhost"), systemClock()))
                .isLoopback(),
            true);
}

TEST(ProxySpec, NodesAndUrls) {
  const Json two = {
      {"api_proxy_nodes", Json::array({"socks5://a:b@1.2.3.4:1080", " socks5://5.6.7.8:9 "})}};
  // Several nodes become one JSON object per line, named socks1, socks2 and so on. The blanks
  // around the second node must not spoil its parsing.
  const QStringList lines = apiProxySpecFromContact(two).split(u'\n');
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(Json::parse(lines[0].toStdString()), (Json{{"name", "socks1"},
                                                       {"type", "socks5"},
                                                       {"server", "1.2.3.4"},
                                                       {"port", 1080},
                                                       {"username", "a"},
                                                       {"password", "b"}}));
  EXPECT_EQ(Json::parse(lines[1].toStdString())["name"], "socks2");
  // A single node stays a plain URL and is not turned into JSON, so it can be used directly as a
  // proxy address.
  EXPECT_EQ(apiProxySpecFromContact(Json{{"api_proxy_nodes", Json::array({"socks5://1.2.3.4:1"})}}),
            QStringLiteral("socks5://1.2.3.4:1"));
  // An empty node list counts as absent, and the single address is used.
  EXPECT_EQ(apiProxySpecFromContact(Json{{"api_proxy_nodes", Json::array()},
                                         {"api_proxy_url", "socks5://h.example:2"}}),
            QStringLiteral("socks5://h.example:2"));
  EXPECT_EQ(apiProxySpecFromContact(Json::object()), QString());
  // A node object keeps its JSON form; a list text is read as a list.
  const QString mixed = builtInProxySpec(Json("[{\"type\":\"ss\"}, \"socks5://h.example:3\"]"));
  EXPECT_EQ(mixed.split(u'\n').size(), 2);
  // A text of several nodes has no single address, so the result is empty. One SOCKS URL comes
  // back unchanged, capitals included.
  EXPECT_EQ(configuredApiProxyUrl(mixed), QString());
  EXPECT_EQ(configuredApiProxyUrl(QStringLiteral("SOCKS5://h.example:3")),
            QStringLiteral("SOCKS5://h.example:3"));
}

class ApiInboundTest : public vusk::test::TempDirFixture {
 protected:
  // The base class is constructed first, so its root directory can already be used here.
  ApiInboundTest() : prefs(test::tempPreferences(root)) {}
  std::unique_ptr<PreferencesStore> prefs;
  platform::MemoryCredentialStore creds;
};

TEST_F(ApiInboundTest, CredentialsAreMadeOnceAndKeptInTheCredentialStorage) {
  ApiInbound a(*prefs, creds);
  const auto pair = vusk::test::awaitTask(a.apiInboundCredentials());
  EXPECT_EQ(pair.first.size(), 12);
  EXPECT_EQ(pair.second.size(), 32);
  // The pair is stored as one text, name and password joined by a colon. The check below makes
  // sure that no copy lands in the preferences.
  EXPECT_EQ(creds.read(kApiInboundAuthCredential), (pair.first + u':' + pair.second).toStdString());
  EXPECT_FALSE(
      vusk::test::awaitTask(prefs->prefsGetString(QString::fromLatin1(prefkey::kApiInboundAuth))));
  // A second object over the same stores has nothing in memory, so getting the same pair proves
  // that it was read back.
  ApiInbound again(*prefs, creds);
  EXPECT_EQ(vusk::test::awaitTask(again.apiInboundCredentials()), pair);
  const QString socksUrl = vusk::test::awaitTask(again.apiInboundSocksUrl());
  EXPECT_TRUE(socksUrl.startsWith(QStringLiteral("socks5://") + pair.first + u':' + pair.second +
                                  QStringLiteral("@127.0.0.1:")))
      << socksUrl.toStdString();
}

TEST_F(ApiInboundTest, ConcurrentFirstCallsEndWithOnePair) {
  ApiInbound a(*prefs, creds);
  // The coroutine reaches its captures through the closure, so the closure is kept in a variable
  // that lives until the await ends.
  auto both = [&]() -> QCoro::Task<void> {
    // Both calls are started before either result is awaited, while the store is still empty.
    // Without coordination each could make its own pair, and one caller would hold credentials
    // that differ from the stored ones.
    auto x = startTask<std::pair<QString, QString>>(a.apiInboundCredentials());
    auto y = startTask<std::pair<QString, QString>>(a.apiInboundCredentials());
    const auto px = co_await resultOf(x);
    const auto py = co_await resultOf(y);
    EXPECT_EQ(px, py);
    EXPECT_EQ(creds.read(kApiInboundAuthCredential), (px.first + u':' + px.second).toStdString());
  };
  vusk::test::awaitTask(both());
}

TEST_F(ApiInboundTest, OlderPreferenceCopyIsMovedAndDeleted) {
  // Well formed: 12 and 32 lower-case hex digits. An existing pair in the preferences must be
  // taken over unchanged, then removed from there.
  const QString old = QStringLiteral("0123456789ab:0123456789abcdef0123456789abcdef");
  vusk::test::awaitTask(prefs->prefsSetString(QString::fromLatin1(prefkey::kApiInboundAuth), old));
  ApiInbound a(*prefs, creds);
  const auto pair = vusk::test::awaitTask(a.apiInboundCredentials());
  EXPECT_EQ(pair.first + u':' + pair.second, old);
  EXPECT_EQ(creds.read(kApiInboundAuthCredential), old.toStdString());
  EXPECT_FALSE(
      vusk::test::awaitTask(prefs->prefsGetString(QString::fromLatin1(prefkey::kApiInboundAuth))));
}

TEST_F(ApiInboundTest, MalformedStoredPairsAreReplaced) {
  // The first has the right lengths but capital letters; the second is lower case but its name has
  // 11 characters instead of 12.
  for (const char* bad : {"0123456789AB:0123456789ABCDEF0123456789ABCDEF",
                          "0123456789a:0123456789abcdef0123456789abcdef"}) {
    // Each case gets its own store, so the pair made for the first one cannot be found by the
    // second.
    platform::MemoryCredentialStore store;
    store.write(kApiInboundAuthCredential, bad);
    ApiInbound a(*prefs, store);
    const auto pair = vusk::test::awaitTask(a.apiInboundCredentials());
    EXPECT_NE((pair.first + u':' + pair.second).toStdString(), std::string(bad));
    EXPECT_EQ(pair.first.size(), 12);
  }
}

TEST_F(ApiInboundTest, StoredPortIsUsedOnlyInsideTheRange) {
  struct Case {
    const char* stored;
    // The default range runs from 28910 to 28919. 28919 is its last port and is kept, while 28920
    // is one past the end and gives the first port, as does a text that is no number.
    int expected;
  } cases[] = {{"28919", 28919}, {"28920", 28910}, {"abc", 28910}, {"28912", 28912}};
  for (const auto& c : cases) {
    vusk::test::awaitTask(prefs->prefsSetString(QString::fromLatin1(prefkey::kApiInboundPort),
                                                QString::fromLatin1(c.stored)));
    ApiInbound a(*prefs, creds, ApiInboundPortRange{});
    EXPECT_EQ(vusk::test::awaitTask(a.loadApiInboundPort()), c.expected) << c.stored;
  }
}

TEST_F(ApiInboundTest, BusyPortsAreSkippedAndTheChangeAnnounced) {
  // A range of the test's own: its first two ports busy (held here), the next three free.
  const int first = vusk::test::freePortRun(5);
  QTcpServer busy0, busy1;
  ASSERT_TRUE(busy0.listen(QHostAddress::LocalHost, static_cast<quint16>(first)));
  ASSERT_TRUE(busy1.listen(QHostAddress::LocalHost, static_cast<quint16>(first + 1)));
  // Confirms that the probe sees the held ports as taken; otherwise the choice below would prove
  // nothing.
  ASSERT_FALSE(isLocalPortFree(first));
  ASSERT_FALSE(isLocalPortFree(first + 1));
  ApiInbound a(*prefs, creds, ApiInboundPortRange{first});
  std::vector<int> announced;
  a.setPortChangeListener([&](int p) { announced.push_back(p); });
  const int chosen = vusk::test::awaitTask(a.ensureUniqueApiInboundPort({}));
  EXPECT_EQ(chosen, first + 2);
  EXPECT_EQ(announced, std::vector<int>{first + 2});
  EXPECT_EQ(
      vusk::test::awaitTask(prefs->prefsGetString(QString::fromLatin1(prefkey::kApiInboundPort))),
      QString::number(first + 2));
  // The running inbound's own port is chosen again although it is bound.
  QTcpServer running;
  ASSERT_TRUE(running.listen(QHostAddress::LocalHost, static_cast<quint16>(first + 2)));
  // Tells the chooser that the listener on this port is the inbound itself. Without that the port
  // would look busy, and the inbound would move on every check.
  a.runtime().runningPort = [first] { return std::optional<int>(first + 2); };
  EXPECT_EQ(vusk::test::awaitTask(a.ensureUniqueApiInboundPort({})), first + 2);
  // Ports the configuration already uses are left out even when free.
  a.runtime().runningPort = [] { return std::optional<int>(); };
  // The first three ports are bound by now, and first + 3 is free but listed as used, which leaves
  // first + 4.
  EXPECT_EQ(vusk::test::awaitTask(a.pickFreeApiInboundPort({first + 3}, first + 3, std::nullopt)),
            first + 4);
  // Still one entry: choosing the same port again and merely picking a port announce nothing.
  EXPECT_EQ(announced.size(), 1u);
}

TEST_F(ApiInboundTest, ProxyUrlFallsBackToTheInboundWhileTheCoreRuns) {
  ApiInbound a(*prefs, creds);
  // A SOCKS URL is returned as it stands, without any of the runtime callbacks being set.
  EXPECT_EQ(vusk::test::awaitTask(a.apiInboundProxyUrl(QStringLiteral("socks5://h.example:1"))),
            QStringLiteral("socks5://h.example:1"));
  EXPECT_EQ(vusk::test::awaitTask(a.apiInboundProxyUrl(QStringLiteral("{\"type\":\"ss\"}"))),
            std::nullopt);
  a.runtime().carriesInbound = [] { return true; };
  bool running = false;
  // Reads the local flag at each call, so the test can start the core by changing the variable.
  a.runtime().coreRunning = [&]() -> QCoro::Task<bool> { co_return running; };
  EXPECT_EQ(vusk::test::awaitTask(a.apiInboundProxyUrl(QString())), std::nullopt);
  running = true;
  const auto url = vusk::test::awaitTask(a.apiInboundProxyUrl(QStringLiteral("{\"type\":\"ss\"}")));
  ASSERT_TRUE(url);
  // No port was stored or chosen in this test, so the first one of the range is used.
  EXPECT_TRUE(url->endsWith(QStringLiteral("@127.0.0.1:") + QString::number(a.range().first)));
  a.runtime().coreRunning = []() -> QCoro::Task<bool> {
    throw std::runtime_error("not set up");
    // Not reached, but it makes the lambda a coroutine. The exception is then kept in the task and
    // appears when the task is awaited, not at the call itself.
    co_return true;
  };
  // A failing state query counts as a core that is not running: the caller gets no address and no
  // exception.
  EXPECT_EQ(vusk::test::awaitTask(a.apiInboundProxyUrl(QString())), std::nullopt);
}

TEST(ApiInboundRange, EnvironmentMovesTheRange) {
  qputenv("VUSK_API_INBOUND_PORT_BASE", "39000");
  const auto r = ApiInboundPortRange::fromEnvironment();
  // Removed before the checks, so the last line reads the range again without the variable and
  // must find the default.
  qunsetenv("VUSK_API_INBOUND_PORT_BASE");
  EXPECT_EQ(r.first, 39000);
  // The range has ten ports, both ends included: 39000 + 9.
  EXPECT_EQ(r.last(), 39009);
  EXPECT_EQ(ApiInboundPortRange::fromEnvironment().first, 28910);
}

}  // namespace
}  // namespace vusk::board
