// Connections and memory reads: the list parsing (a bad entry gives none), the page refresh
// with user-closed ids, newest first, and the memory text forms; the stand-in's list.

#include <gtest/gtest.h>

#include "core/connection_pages.h"
#include "core/connections_view.h"
#include "foundation/state/state_container.h"
#include "stand_in_fixture.h"
#include "state/app_holders.h"
#include "state/global_app_state.h"
#include "support/await.h"

namespace vusk {
namespace {

QString connectionsText(const std::vector<std::pair<std::string, std::string>>& idAndStart) {
  Json list = Json::array();
  for (const auto& [id, start] : idAndStart) {
    list.push_back(test::connectionEntry(id, start, 10, nullptr, Json::array({"Node A", "Proxy"})));
  }
  return QString::fromStdString(Json{{"connections", list}}.dump());
}

TEST(ConnectionsView, ReadTable) {
  EXPECT_EQ(readConnections(connectionsText({{"a", "2026-12-31T10:00:00Z"}}))->size(), 1u);
  EXPECT_TRUE(readConnections(R"({"connections":[]})")->empty());
  EXPECT_TRUE(readConnections(R"({})")->empty());
  EXPECT_FALSE(readConnections("{broken").has_value());
  EXPECT_FALSE(readConnections(R"({"connections":[{"id":"x"}]})").has_value());
  EXPECT_TRUE(readConnectionsOrEmpty("{broken").empty());
  EXPECT_EQ(memoryInUseFromText(R"({"inuse":1234,"oslimit":0})"), 1234);
  EXPECT_EQ(memoryInUseFromText("5678"), 5678);
  EXPECT_EQ(memoryInUseFromText(""), 0);
  EXPECT_EQ(memoryInUseFromText("\"abc\""), 0);
  EXPECT_EQ(memoryInUseFromText(R"({"oslimit":9})"), 0);
}

TEST(ConnectionsView, RefreshHidesUserClosedUntilTheCoreDropsThem) {
  ConnectionsPageState page;
  page.userClosed = {"b", "gone"};
  std::set<std::string> snapIds;
  applyConnectionsRefresh(
      page,
      readConnections(connectionsText({{"a", "2026-12-31T10:00:00Z"},
                                       {"b", "2026-12-31T11:00:00Z"},
                                       {"c", "2026-12-31T12:00:00Z"}})),
      [&](const std::set<std::string>& ids, const std::vector<Connection>&) { snapIds = ids; });
  EXPECT_FALSE(page.loading);
  ASSERT_EQ(page.shown.size(), 2u);
  EXPECT_EQ(page.shown[0].id, "c") << "newest first";
  EXPECT_EQ(page.shown[1].id, "a");
  EXPECT_EQ(page.userClosed, std::set<std::string>{"b"});
  EXPECT_EQ(snapIds, (std::set<std::string>{"a", "c"}));
  // A failed read keeps the list.
  applyConnectionsRefresh(page, std::nullopt);
  EXPECT_EQ(page.shown.size(), 2u);
}

// The core reports start times in RFC 3339 with nanoseconds and an offset; they read, and order
// to the millisecond (the digits below it are dropped, not refused).
TEST(ConnectionsView, NanosecondStartTimesReadAndOrder) {
  ConnectionsPageState page;
  applyConnectionsRefresh(page, readConnections(connectionsText({
                                    {"early", "2026-12-31T10:00:00.100000009+08:00"},
                                    {"late", "2026-12-31T10:00:00.900000001+08:00"},
                                    {"utc", "2026-12-31T02:00:00.5Z"},
                                    {"milli", "2026-12-31T02:00:00.501999999Z"},
                                })));
  std::vector<std::string> order;
  for (const auto& c : page.shown) order.push_back(c.id);
  EXPECT_EQ(order, (std::vector<std::string>{"late", "milli", "utc", "early"}));
}

// The records' JSON forms: a nanosecond start time reads and is written back as ISO-8601 text,
// the metadata keeps its nine keys in order and the uid is an integer; a metadata field missing
// or of the wrong type makes the whole list unreadable.
TEST(ConnectionsView, RecordJsonForms) {
  Json entry = test::connectionEntry("c-1", "2026-12-31T10:00:00.123456789+08:00", 5, nullptr,
                                     Json::array({"HK 01", "Proxy"}));
  entry["metadata"]["uid"] = 1000.0;
  const Connection c = fromJson<Connection>(entry);
  EXPECT_EQ(
      c.start.toMSecsSinceEpoch(),
      QDateTime::fromString("2026-12-31T02:00:00.123Z", Qt::ISODateWithMs).toMSecsSinceEpoch());
  EXPECT_EQ(c.metadata.uid, 1000);
  EXPECT_EQ(c.chains, (std::vector<std::string>{"HK 01", "Proxy"}));
  const Json written = toJson(c);
  EXPECT_EQ(written.at("start"), "2026-12-31T02:00:00.123Z");
  EXPECT_TRUE(written.at("download").is_null());
  std::vector<std::string> keys;
  for (auto it = written.at("metadata").begin(); it != written.at("metadata").end(); ++it)
    keys.push_back(it.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{"uid", "network", "sourceIP", "sourcePort", "destinationIP",
                                      "destinationPort", "host", "process", "remoteDestination"}));
  EXPECT_EQ(fromJson<Connection>(written).start, c.start) << "the written form reads back";

  for (const char* key : {"process", "remoteDestination", "uid"}) {
    Json broken = entry;
    broken["metadata"].erase(key);
    EXPECT_FALSE(
        readConnections(QString::fromStdString(Json{{"connections", Json::array({broken})}}.dump()))
            .has_value())
        << key;
  }
  Json wrongType = entry;
  wrongType["metadata"]["sourcePort"] = 443;
  EXPECT_FALSE(readConnections(
                   QString::fromStdString(Json{{"connections", Json::array({wrongType})}}.dump()))
                   .has_value())
      << "ports are texts as the core sends them";
  Json badTime = entry;
  badTime["start"] = "yesterday";
  EXPECT_FALSE(
      readConnections(QString::fromStdString(Json{{"connections", Json::array({badTime})}}.dump()))
          .has_value());
}

std::vector<std::string> idsOf(const std::vector<Connection>& list) {
  std::vector<std::string> out;
  for (const auto& c : list) out.push_back(c.id);
  return out;
}

// A connection reaches the request list once, in its last reported state, at the first refresh
// that no longer sees it; the first refresh records nothing; hidden ones never do.
TEST(ConnectionsView, EndedConnectionsAreRecordedOnce) {
  const std::string t = "2026-12-31T10:00:00.123456789Z";
  ConnectionsPageState page;
  EXPECT_TRUE(applyConnectionsRefresh(page, readConnections(connectionsText({{"a", t}, {"b", t}})))
                  .empty());
  // b ends; a is reported again with new counters.
  Json list = Json::array({test::connectionEntry("a", t, 99, nullptr, Json::array())});
  std::vector<Connection> ended = applyConnectionsRefresh(
      page, readConnections(QString::fromStdString(Json{{"connections", list}}.dump())));
  EXPECT_EQ(idsOf(ended), std::vector<std::string>{"b"});
  EXPECT_TRUE(applyConnectionsRefresh(page, readConnections(connectionsText({{"a", t}, {"c", t}})))
                  .empty());
  // The user hides c; the core drops it later: it is not recorded while hidden.
  page.userClosed.insert("c");
  EXPECT_TRUE(applyConnectionsRefresh(page, readConnections(connectionsText({{"a", t}, {"c", t}})))
                  .empty());
  // The core restarts: one empty answer ends everything that was shown.
  page.userClosed.clear();
  applyConnectionsRefresh(page, readConnections(connectionsText({{"a", t}, {"d", t}, {"a", t}})));
  EXPECT_EQ(idsOf(page.lastSeen), (std::vector<std::string>{"a", "d"})) << "one per id";
  ended = applyConnectionsRefresh(page, readConnections(R"({"connections":[]})"));
  EXPECT_EQ(idsOf(ended), (std::vector<std::string>{"a", "d"}));
  // A failed read records nothing and keeps what was seen.
  EXPECT_TRUE(applyConnectionsRefresh(page, std::nullopt).empty());
}

TEST(ConnectionsView, EndedConnectionsJoinTheBoundedRequestList) {
  globalAppState().appState = AppState{};
  state::Container container;
  int published = 0;
  auto sub = container.holder(holders::requestsProvider).listen([&](const auto&, const auto&) {
    ++published;
  });
  addEndedConnectionsToRequests(container, {});
  EXPECT_EQ(published, 0);
  std::vector<Connection> many;
  const std::string t = "2026-12-31T10:00:00Z";
  const auto parsed = readConnections(connectionsText({{"x", t}}));
  ASSERT_TRUE(parsed.has_value());
  for (std::size_t i = 0; i < kMaxRequests + 2; ++i) {
    Connection c = parsed->front();
    c.id = "r" + std::to_string(i);
    many.push_back(c);
  }
  addEndedConnectionsToRequests(container, many);
  EXPECT_EQ(published, 1);
  const auto& requests = container.read(holders::requestsProvider);
  ASSERT_EQ(requests.size(), kMaxRequests);
  EXPECT_EQ(requests.items.front().id, "r2") << "the oldest dropped out";
  EXPECT_EQ(requests.items.back().id, "r" + std::to_string(kMaxRequests + 1));
}

class ConnectionsStandIn : public test::StandInFixture {};

TEST_F(ConnectionsStandIn, TheStandInListReads) {
  startCore(test::standInConfig());
  const QString text = test::awaitTask(client_->fetchConnections());
  const auto list = readConnections(text);
  EXPECT_TRUE(list.has_value()) << text.toStdString();
}

}  // namespace
}  // namespace vusk
