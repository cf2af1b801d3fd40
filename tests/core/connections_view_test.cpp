// Connections and memory reads: the list parsing (a bad entry gives none), the page refresh
// with user-closed ids, newest first, and the memory text forms; the stand-in's list.

#include <gtest/gtest.h>

#include "core/connections_view.h"
#include "stand_in_fixture.h"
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

class ConnectionsStandIn : public test::StandInFixture {};

TEST_F(ConnectionsStandIn, TheStandInListReads) {
  startCore(test::standInConfig());
  const QString text = test::awaitTask(client_->fetchConnections());
  const auto list = readConnections(text);
  EXPECT_TRUE(list.has_value()) << text.toStdString();
}

}  // namespace
}  // namespace vusk
