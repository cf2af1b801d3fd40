// The connections page: the endpoint, chain and age texts, the filter, and the page against the
// stand-in core: newest first, the header hidden without active connections, a swiped row gone at
// once and kept hidden while the core (refusing the close) still lists it, the recent tab from
// the app-wide list (newest first, no swipe), the process name copied with its toast, and row
// updates that leave unchanged rows in place.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "foundation/formatting.h"
#include "foundation/toasts.h"
#include "screens/tools/connections/connections_page.h"
#include "stand_in_fixture.h"
#include "state/app_holders.h"
#include "support/await.h"
#include "support/test_language.h"

namespace vusk::screens::tools {
namespace {

using namespace std::chrono_literals;

// The id is host, address and port joined, so "first.example" on port 443 becomes
// "first.example443". Two entries of one test that agree in these three would share an id, even
// with different networks.
Connection connection(const std::string& network, const std::string& host, const std::string& ip,
                      const std::string& port, std::vector<std::string> chains = {},
                      const std::string& process = {}) {
  Connection c;
  c.id = host + ip + port;
  c.metadata.network = network;
  c.metadata.host = host;
  c.metadata.destinationIP = ip;
  c.metadata.destinationPort = port;
  c.metadata.process = process;
  c.chains = std::move(chains);
  return c;
}

TEST(ConnectionTexts, TheEndpointLeavesOutWhatIsMissing) {
  EXPECT_EQ(connectionEndpointText(connection("tcp", "example.com", "1.1.1.1", "443")),
            QStringLiteral("tcp://example.com/1.1.1.1:443"));
  EXPECT_EQ(connectionEndpointText(connection("udp", "", "8.8.8.8", "53")),
            QStringLiteral("udp://8.8.8.8:53"));
  EXPECT_EQ(connectionEndpointText(connection("tcp", "example.com", "", "80")),
            QStringLiteral("tcp://example.com:80"));
  EXPECT_EQ(connectionEndpointText(connection("tcp", "", "", "443")), QStringLiteral("tcp://:443"));
}

// The chain is stored with the exit first and shown the other way round: {"HK 01", "Proxy"} reads
// "Proxy → HK 01".
TEST(ConnectionTexts, TheChainReadsFromTheEntryProxyAndADashWithoutOne) {
  EXPECT_EQ(connectionChainText(connection("tcp", "a", "", "1", {"HK 01", "Proxy"})),
            QStringLiteral("Proxy → HK 01"));
  EXPECT_EQ(connectionChainText(connection("tcp", "a", "", "1", {"DIRECT"})),
            QStringLiteral("DIRECT"));
  EXPECT_EQ(connectionChainText(connection("tcp", "a", "", "1")), QStringLiteral("-"));
}

TEST(ConnectionTexts, TheAgeInSecondsMinutesAndHoursWithoutLeadingZeros) {
  const QDateTime now = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
  // From an hour on the seconds are dropped: 7620 s is 2 × 3600 + 7 × 60, so "2h7m". Hours do not
  // roll over into days: 90061 s is 25 h 1 m 1 s and reads "25h1m". A start in the future, age
  // -30, is held at "0s".
  const std::pair<qint64, const char*> cases[] = {
      {0, "0s"},        {42, "42s"},    {59, "59s"},    {60, "1m0s"},     {185, "3m5s"},
      {3599, "59m59s"}, {3600, "1h0m"}, {7620, "2h7m"}, {90061, "25h1m"}, {-30, "0s"},
  };
  for (const auto& [age, text] : cases)
    EXPECT_EQ(connectionAgeText(now.addSecs(-age), now), QString::fromLatin1(text)) << age;
}

TEST(ConnectionFilter, EndpointProcessAndChainIgnoringCaseAndBlanks) {
  const std::vector<Connection> list = {
      connection("tcp", "video.example", "1.1.1.1", "443", {"HK 01", "Streaming Group"}),
      connection("tcp", "", "2.2.2.2", "443", {"DIRECT"}, "chrome.exe"),
      connection("udp", "dns.example", "", "53", {"DIRECT"}),
  };
  // Reduces the filter's result to ids, which differ between the three entries, so a check names
  // exactly the entries that are left.
  auto ids = [&](const QString& filter) {
    std::vector<std::string> out;
    for (const Connection& c : filterConnections(filter, list)) out.push_back(c.id);
    return out;
  };
  EXPECT_EQ(ids("").size(), 3u);
  // Blanks around the filter are cut off first, so a filter of nothing but blanks behaves like an
  // empty one and keeps the list whole.
  EXPECT_EQ(ids("   ").size(), 3u);
  EXPECT_EQ(ids("  CHROME  "), std::vector<std::string>{list[1].id});
  EXPECT_EQ(ids("streaming group"), std::vector<std::string>{list[0].id}) << "a group name";
  // The scheme belongs to the endpoint text that is searched, so the network can be filtered by
  // typing it with its "://".
  EXPECT_EQ(ids("UDP://"), std::vector<std::string>{list[2].id});
  EXPECT_EQ(ids("direct").size(), 2u);
  EXPECT_TRUE(ids("nowhere").empty());
}

TEST(ConnectionRows, UnchangedRowsStayInPlaceWhenRowsComeAndGo) {
  ConnectionRowsModel model;
  // The key is left empty in these rows, so it can play no part in telling them apart; the id does
  // that and doubles as the endpoint.
  auto row = [](const char* id, const char* age = "1s") {
    return ConnectionRow{QString(), id, id, "-", "0", "0", age, QString()};
  };
  model.replace({row("a"), row("b"), row("c")});
  // The spies are attached after the first replace, so filling the empty model is not counted.
  QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
  QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  // Going from a, b, c to n, a, c takes one removal (b), one insertion (n) and one change (a,
  // whose age moved from 1s to 2s); c gives no signal.
  model.replace({row("n"), row("a", "2s"), row("c")});
  EXPECT_EQ(resets.count(), 0);
  EXPECT_EQ(removed.count(), 1);
  EXPECT_EQ(inserted.count(), 1);
  EXPECT_EQ(changed.count(), 1) << "only the row whose age moved";
  std::vector<QString> ids;
  for (const auto& r : model.rows()) ids.push_back(r.id);
  EXPECT_EQ(ids, (std::vector<QString>{"n", "a", "c"}));
  // Here c and a have traded places compared with the rows before. The model does not move rows,
  // it resets once.
  model.replace({row("c"), row("a")});
  EXPECT_EQ(resets.count(), 1) << "a new order starts over";
  EXPECT_EQ(model.rows()[0].id, QStringLiteral("c"));
}

class ConnectionToasts : public ToastHost {
 public:
  bool showToastOnHost(const ToastRequest& r) override {
    shown.push_back(r.text);
    return true;
  }
  std::vector<QString> shown;
};

class ConnectionsStandIn : public test::StandInFixture {
 protected:
  void SetUp() override {
    StandInFixture::SetUp();
    test::useTestLanguage("en");
    setToastHost(&toasts);
  }
  void TearDown() override {
    // The toast host is a member of this fixture, so the global pointer to it has to be cleared
    // before the fixture is destroyed.
    setToastHost(nullptr);
    test::resetTestLanguage();
    StandInFixture::TearDown();
  }
  ConnectionsSources sources() {
    ConnectionsPageHooks h;
    h.fetchConnections = [this] { return fetchConnectionsText(source()); };
    // Ended connections go into the container's app-wide list, the same one that the recent tab
    // shows.
    h.recordEnded = [this](const std::vector<Connection>& ended) {
      addEndedConnectionsToRequests(container, ended);
    };
    ConnectionsSources s{clock, container, h};
    // The id is taken by value because a coroutine's parameters have to last across the co_await,
    // while a reference could dangle by then.
    s.closeConnection = [this](QString id) -> QCoro::Task<bool> {
      // Counted ahead of the client check, so a request made without a core shows up as well.
      ++closeRequests;
      ControllerClient* c = source()();
      if (!c) co_return false;
      QCoro::Task<bool> closing = c->closeConnection(id);
      const bool ok = co_await std::move(closing);
      closeAnswers.push_back(ok);
      // refuseClose alters what the page is told, while closeAnswers keeps the client's own
      // result. The row's behaviour after a refusal can thus be tested without a failing request.
      co_return ok && !refuseClose;
    };
    s.copyText = [this](const QString& t) { copied.push_back(t); };
    return s;
  }
  static std::vector<QString> shownIds(ConnectionsPage& page) {
    std::vector<QString> ids;
    for (const auto& r : page.rowsModel().rows()) ids.push_back(r.id);
    return ids;
  }

  // 2026-01-01 00:00:00 UTC.
  VirtualClock clock;
  state::Container container;
  ConnectionToasts toasts;
  std::vector<QString> copied;
  int closeRequests = 0;
  bool refuseClose = false;
  std::vector<bool> closeAnswers;
};

TEST_F(ConnectionsStandIn, WithoutACoreOnlyTheEmptyTextShows) {
  running_ = false;
  ConnectionsPage page(sources());
  // Loading has to end without a client too; otherwise the page would never get to its empty text.
  ASSERT_TRUE(test::spinUntil([&] { return !page.loading(); }));
  EXPECT_EQ(page.rowCount(), 0);
  EXPECT_FALSE(page.headerShown());
  EXPECT_EQ(page.texts()["empty"].toString(), QStringLiteral("No Connections at the moment"));
  page.setTab(1);
  EXPECT_TRUE(page.headerShown()) << "the recent tab keeps its switch";
}

TEST_F(ConnectionsStandIn, ASwipedRowGoesAtOnceAndStaysHiddenWhileTheCoreListsIt) {
  // Measured from the clock's start at midnight, 23:00:00 is 3600 s ago and reads "1h0m", and
  // 23:59:18 is 42 s ago and reads "42s". The newer entry has a null count and no host, which
  // covers the missing values in one row.
  Json older = test::connectionEntry("c-old", "2025-12-31T23:00:00Z", 1536, 2048,
                                     Json::array({"HK 01", "Proxy"}));
  older["metadata"]["process"] = "chrome.exe";
  Json newer =
      test::connectionEntry("c-new", "2025-12-31T23:59:18Z", 0, nullptr, Json::array({"DIRECT"}));
  newer["metadata"]["host"] = "";
  // The core lists the older connection first, so finding c-new in row 0 shows that the page does
  // the sorting.
  startCore(test::standInConfig(), {{"connections", {older, newer}}});
  ConnectionsPage page(sources());
  ASSERT_TRUE(test::spinUntil([&] { return page.rowCount() == 2; }));
  EXPECT_TRUE(page.headerShown());
  EXPECT_TRUE(page.swipeEnabled());
  // A reference into the model, not a copy: the wait for "43s" further down reads the refreshed
  // row through it.
  const auto& rows = page.rowsModel().rows();
  EXPECT_EQ(rows[0].key, QStringLiteral("0-c-new-0"));
  EXPECT_EQ(rows[0].endpoint, QStringLiteral("tcp://1.1.1.1:443"));
  EXPECT_EQ(rows[0].age, QStringLiteral("42s"));
  EXPECT_EQ(rows[0].download, QString::fromStdString(formatSpeed(0))) << "no count reads 0";
  EXPECT_EQ(rows[1].chain, QStringLiteral("Proxy → HK 01"));
  EXPECT_EQ(rows[1].age, QStringLiteral("1h0m"));
  EXPECT_EQ(rows[1].upload, QString::fromStdString(formatSpeed(1536)));
  EXPECT_EQ(rows[1].process, QStringLiteral("chrome.exe"));

  page.setFilterText("  CHROME ");
  // The blanks are cut from the stored filter but its case is kept; ignoring case is left to the
  // comparison.
  EXPECT_EQ(page.filter(), QStringLiteral("CHROME"));
  EXPECT_EQ(shownIds(page), std::vector<QString>{"c-old"});
  page.setFilterText("");

  // The core refuses the close and goes on listing the connection.
  refuseClose = true;
  page.closeConnection("c-old");
  // Checked without spinning the event loop, so the row has to vanish inside the call and not when
  // the core answers.
  EXPECT_EQ(shownIds(page), std::vector<QString>{"c-new"});
  EXPECT_EQ(closeRequests, 1);
  // The answer has to be in before the clock moves, so that the next refresh comes after the
  // refusal.
  ASSERT_TRUE(test::spinUntil([&] { return closeAnswers.size() == 1; }));
  clock.advance(1s);
  // The age going from 42s to 43s is the sign that a refresh has reached the rows; checking the
  // hidden row earlier would prove nothing.
  ASSERT_TRUE(test::spinUntil([&] { return rows[0].age == QStringLiteral("43s"); }));
  EXPECT_EQ(shownIds(page), std::vector<QString>{"c-new"}) << "hidden while the core lists it";

  page.copyProcessName("chrome.exe");
  EXPECT_EQ(copied, std::vector<QString>{"chrome.exe"});
  EXPECT_EQ(toasts.shown.back(), QStringLiteral("Package name copied: chrome.exe"));
}

TEST_F(ConnectionsStandIn, TheRecentTabShowsEndedConnectionsNewestFirstWithoutSwipe) {
  running_ = false;
  Connection first = connection("tcp", "first.example", "", "443");
  Connection second = connection("tcp", "second.example", "", "443", {"Proxy"});
  // `second` comes later in the list of ended connections and therefore counts as the newer one,
  // so it is expected on top.
  addEndedConnectionsToRequests(container, {first, second});
  ConnectionsPage page(sources());
  ASSERT_TRUE(test::spinUntil([&] { return !page.loading(); }));
  page.setTab(1);
  EXPECT_FALSE(page.swipeEnabled());
  EXPECT_EQ(shownIds(page), (std::vector<QString>{QString::fromStdString(second.id),
                                                  QString::fromStdString(first.id)}));
  // The key begins with the tab's number, so rows of the recent tab have other keys than the
  // active ones, which begin with "0-".
  EXPECT_EQ(page.rowsModel().rows()[0].key.left(2), QStringLiteral("1-"));
  page.closeConnection(QString::fromStdString(second.id));
  // The page ignores the call on this tab: both rows stay and no close request goes out.
  EXPECT_EQ(page.rowCount(), 2) << "recent rows cannot be swiped away";
  EXPECT_EQ(closeRequests, 0);
  // A connection that ends later joins the tab at once.
  addEndedConnectionsToRequests(container, {connection("udp", "third.example", "", "53")});
  EXPECT_EQ(page.rowCount(), 3);
  EXPECT_EQ(page.rowsModel().rows()[0].endpoint, QStringLiteral("udp://third.example:53"));
  // Of the three rows one has "Proxy" in its chain, so the filter reaches the chain text on this
  // tab too.
  page.setFilterText("proxy");
  EXPECT_EQ(page.rowCount(), 1);
}

TEST_F(ConnectionsStandIn, TheClearAllActionAsksFirstThenClosesEverythingAndReloads) {
  startCore(test::standInConfig());
  std::vector<QString> asked;
  // The confirm hook reads this variable when it is called, so the same page is first declined
  // and, after the change to true below, accepted.
  std::optional<bool> answer = false;
  int closedAll = 0;
  ConnectionsSources s = sources();
  s.hooks.confirm = [&](QString title, QString text) -> QCoro::Task<std::optional<bool>> {
    asked.push_back(title + " / " + text);
    co_return answer;
  };
  s.hooks.closeAllConnections = [&, this]() -> QCoro::Task<bool> {
    ++closedAll;
    QCoro::Task<bool> closing = client_->closeAllConnections();
    const bool ok = co_await std::move(closing);
    co_return ok;
  };
  ConnectionsPage page(s);
  ASSERT_TRUE(test::spinUntil([&] { return !page.loading(); }));
  page.resetConnections();
  // The question being recorded marks the point where the declined answer is given; the counter of
  // closings has to be still at 0 then.
  ASSERT_TRUE(test::spinUntil([&] { return asked.size() == 1; }));
  EXPECT_EQ(asked[0], QStringLiteral("Tip / Make sure to reset"));
  EXPECT_EQ(closedAll, 0) << "declined";
  answer = true;
  page.resetConnections();
  ASSERT_TRUE(test::spinUntil([&] { return closedAll == 1; }));
  // The reload after the close leaves the page as the core lists it: empty.
  ASSERT_TRUE(test::spinUntil([&] { return page.rowCount() == 0 && !page.headerShown(); }));
}

}  // namespace
}  // namespace vusk::screens::tools
