/*
 * Pins down how run-time records are built, read from JSON, written back and shown as text. JSON
 * enters through fromJson or through a reader that takes an extra argument, such as an arrival
 * time or a key name, and records with required fields report a bad shape as JsonReadError. Round
 * trips through toJson and plain equality then show that nothing was lost. The tests share no
 * fixture, so their order does not matter.
 */
#include "models/app_state.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vusk {
namespace {

TEST(AppState, FreshAndBoundedLists) {
  const auto s = AppState::fresh(19045, 1000);
  EXPECT_TRUE(s.groups.empty());
  EXPECT_TRUE(s.delayMap.empty());
  EXPECT_EQ(s.totalTraffic.up.value, 0);
  EXPECT_EQ(s.totalTraffic.time, 1000);
  EXPECT_FALSE(s.runTime.has_value());
  EXPECT_EQ(s.version, 19045);

  BoundedList<Log, kMaxLogs> logs;
  // The cap is 500, so the 501st entry pushes out the oldest, "0", and "1" becomes the front.
  // added returns a new list, which is why its result is assigned back.
  for (int i = 0; i < 501; ++i) logs = logs.added(newAppLogEntry(std::to_string(i), "t"));
  ASSERT_EQ(logs.size(), 500u);
  EXPECT_EQ(logs.items.front().payload, "1");
  EXPECT_EQ(logs.items.back().payload, "500");
  BoundedList<TrafficSample, kMaxTraffics> traffics;
  for (int i = 0; i < 31; ++i) traffics = traffics.added(TrafficSample{i, {}, {}});
  ASSERT_EQ(traffics.size(), 30u);
  EXPECT_EQ(traffics.items.front().time, 1);
  // The copy never shares a changed list with the previous state.
  const auto before = traffics;
  // The list is already full here, so the addition also drops an entry from the front of the new
  // list, while before must still end at time 30.
  const auto after = traffics.added(TrafficSample{99, {}, {}});
  EXPECT_EQ(before.items.back().time, 30);
  EXPECT_EQ(after.items.back().time, 99);
}

TEST(ControllerRecords, GroupProxyDelay) {
  // A controller group uses type names such as "Selector" and "URLTest". The configuration
  // spelling "select" is refused, and a missing type is an error, not a default.
  EXPECT_THROW(fromJson<Group>(Json::parse(R"({"type": "select", "name": "G"})")), JsonReadError);
  EXPECT_THROW(fromJson<Group>(Json::parse(R"({"name": "G"})")), JsonReadError);
  const auto g = fromJson<Group>(Json::parse(R"({"type": "URLTest", "name": "G"})"));
  EXPECT_TRUE(g.all.empty());
  EXPECT_EQ(g.icon, "");
  const auto full = fromJson<Group>(Json::parse(
      R"({"type": "Selector", "name": "G", "now": "a", "all": [{"name": "a", "type": "Shadowsocks"}]})"));
  EXPECT_EQ(full.all[0].type, "Shadowsocks");
  // Seven keys come out although the input had four, so absent fields are written too.
  EXPECT_EQ(toJson(full).size(), 7u);
  EXPECT_EQ(toJson(full)["type"], "Selector");
  EXPECT_EQ(fromJson<Group>(toJson(full)), full);
  // rfind with position 0 can match only at the start, which makes this a prefix check that leaves
  // the rest of the text open.
  EXPECT_EQ(toString(full).rfind("Group(type: GroupType.Selector, all: [Proxy(name: a", 0), 0u);
  // Fractions are cut off, not rounded: 12.8 becomes 12.
  EXPECT_EQ(fromJson<Delay>(Json::parse(R"({"name": "a", "url": "u", "value": 12.8})")).value, 12);
  EXPECT_THROW(fromJson<Proxy>(Json::parse(R"({"name": "a"})")), JsonReadError);
}

TEST(ControllerRecords, GroupCopiesShareTheirMembersUntilOneChanges) {
  Group g;
  g.name = "G";
  for (int i = 0; i < 1000; ++i) g.all.push_back(Proxy{"n" + std::to_string(i), "ss", {}});
  const Group copy = g;
  // Copying a group shares its entry list, so the 1000 proxies are not duplicated until one side
  // changes.
  EXPECT_TRUE(copy.all.sharesEntriesWith(g.all));
  EXPECT_EQ(copy, g);
  EXPECT_TRUE(deepEqual(copy.all, g.all));
  // A change on one copy leaves the other as it was.
  g.all.push_back(Proxy{"extra", "ss", {}});
  EXPECT_FALSE(copy.all.sharesEntriesWith(g.all));
  EXPECT_EQ(copy.all.size(), 1000u);
  EXPECT_EQ(g.all.size(), 1001u);
  EXPECT_NE(copy, g);
  g.all.edit().front().name = "renamed";
  EXPECT_EQ(copy.all.front().name, "n0");
  // Equal entries in separate lists still compare equal.
  Group rebuilt = copy;
  // Going through a plain vector gives separate storage, so equality has to come from comparing
  // entries. The deep hash must agree with that equality.
  rebuilt.all = std::vector<Proxy>(copy.all.begin(), copy.all.end());
  EXPECT_FALSE(rebuilt.all.sharesEntriesWith(copy.all));
  EXPECT_EQ(rebuilt, copy);
  EXPECT_EQ(deepHash(rebuilt.all), deepHash(copy.all));
}

TEST(ControllerRecords, LogStampedOnArrival) {
  const auto l = logFromJson(
      Json::parse(R"({"LogLevel": "warning", "Payload": "p", "dateTime": "2000-01-01"})"), "now");
  EXPECT_EQ(l.logLevel, LogLevel::warning);
  EXPECT_EQ(l.payload, "p");
  // The time inside the message is ignored; the caller's stamp wins. A missing level reads as app,
  // but an unknown one such as "fatal" throws.
  EXPECT_EQ(l.dateTime, "now");
  EXPECT_EQ(logFromJson(Json::parse(R"({"Payload": "p"})"), "t").logLevel, LogLevel::app);
  EXPECT_THROW(logFromJson(Json::parse(R"({"LogLevel": "fatal"})"), "t"), JsonReadError);
  EXPECT_EQ(toJson(l).dump(), R"({"LogLevel":"warning","Payload":"p","dateTime":"now"})");
  EXPECT_EQ(logLineText(l), "Log(logLevel: warning, payload: p, dateTime: now)");
  EXPECT_EQ(logLineText(newAppLogEntry("a, b", "2026-12-31 23:00:00")),
            "Log(logLevel: app, payload: a, b, dateTime: 2026-12-31 23:00:00)");
}

TEST(ControllerRecords, ConnectionAndMetadata) {
  const char* meta = R"({"uid": 0, "network": "tcp", "sourceIP": "1.1.1.1", "sourcePort": "1",
    "destinationIP": "", "destinationPort": "443", "host": "h", "process": "p",
    "remoteDestination": ""})";
  const Json conn = Json::parse(std::string(R"({"id": "c", "upload": 10, "download": 2.5,
    "start": "2024-01-02T03:04:05.678Z", "chains": ["DIRECT"], "metadata": )") +
                                meta + "}");
  const auto c = fromJson<Connection>(conn);
  // The counters keep their JSON number kind, so 10 stays an integer and 2.5 a float.
  EXPECT_TRUE(c.upload.is_number_integer());
  EXPECT_TRUE(c.download.is_number_float());
  EXPECT_EQ(c.start.toMSecsSinceEpoch(), 1704164645678);
  EXPECT_EQ(toJson(c)["start"], "2024-01-02T03:04:05.678Z");
  EXPECT_EQ(fromJson<Connection>(toJson(c)), c);
  Json noProcess = conn;
  noProcess["metadata"].erase("process");
  EXPECT_THROW(fromJson<Connection>(noProcess), JsonReadError);
}

TEST(ControllerRecords, TrafficTexts) {
  struct Case {
    std::int64_t bytes;
    const char* text;
  };
  // The unit moves up only above 1024, not at it: 1024 stays "1024B", while 1025 divides to about
  // 1.001 and shows as "1KB".
  for (const auto& c : std::vector<Case>{{0, "0B"},
                                         {512, "512B"},
                                         {1024, "1024B"},
                                         {1025, "1KB"},
                                         {1536, "1.5KB"},
                                         {1048576, "1024KB"},
                                         {1572864, "1.5MB"},
                                         {1099511627776LL * 2, "2TB"}})
    EXPECT_EQ(toString(TrafficAmount{c.bytes}), c.text) << c.bytes;
  const auto s = trafficSampleFromJson(Json::parse(R"({"up": 1536, "time": 5})"), 77);
  // The time of 5 in the message gives way to the 77 passed in, and the missing down counter reads
  // as zero.
  EXPECT_EQ(s.time, 77);
  EXPECT_EQ(s.down.value, 0);
  EXPECT_EQ(toString(s), "1.5KB↑ 0B↓");
  EXPECT_EQ(s, (TrafficSample{77, {1536}, {0}}));
}

TEST(ControllerRecords, IpInfoAndMessages) {
  // The last argument names the key that holds the country code, so one reader serves replies that
  // spell it differently.
  EXPECT_EQ(ipInfoFromJson(Json::parse(R"({"ip": "1.2.3.4", "country": "JP"})"), "country"),
            (IpInfo{"1.2.3.4", "JP"}));
  try {
    (void)ipInfoFromJson(Json::parse(R"({"ip": "1.2.3.4"})"), "country_code");
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "invalid json");
  }
  EXPECT_EQ(toString(IpInfo{"1.2.3.4", "JP"}), "IpInfo{ip: 1.2.3.4, countryCode: JP}");
  const auto m = fromJson<AppMessage>(Json::parse(R"({"type": "delay", "data": {"a": 1}})"));
  EXPECT_EQ(m.type, AppMessageType::delay);
  EXPECT_THROW(fromJson<AppMessage>(Json::parse(R"({"data": 1})")), JsonReadError);
  EXPECT_EQ(
      (DialFailure{DialTransport::tcp, DialOutbound::proxy, DialReason::ioTimeout}).summaryText(),
      "tcp/proxy/io_timeout");
  EXPECT_EQ(toString(TrafficUsage{1, 2, TrafficSource::api}),
            "TrafficUsage(used: 1, total: 2, source: api)");
  // Usage equal to the total still counts as within quota, but a total of zero does not.
  EXPECT_TRUE((TrafficUsage{2, 2, TrafficSource::api}).withinQuota());
  EXPECT_FALSE((TrafficUsage{0, 0, TrafficSource::none}).withinQuota());
}

TEST(DeviceSessions, ParseAndOrder) {
  const Json map = Json::parse(R"({
    "s1": {"ip": "1.1.1.1", "ua": "A", "login_at": 1700000000},
    "s2": {"login_at": "1700000000", "auth_data": "tok"},
    "": {"ip": "x"},
    "s3": "junk",
    "s4": {"login_at": "0"},
    "s5": {"login_at": "  "}})");
  const auto sessions = parseDeviceSessions(map, std::nullopt, std::string("tok"));
  // Six entries give five sessions: the one with an empty id is dropped, while "s3", which is not
  // even an object, stays without a login time.
  ASSERT_EQ(sessions.size(), 5u);
  // login_at may be a number or numeric text; both forms of 1700000000 give the same moment.
  EXPECT_EQ(sessions[0].loginAt, sessions[1].loginAt);
  // s2 is the current session because its auth_data equals the token passed as the third argument.
  EXPECT_TRUE(*sessions[1].isCurrent);
  EXPECT_FALSE(*sessions[0].isCurrent);
  EXPECT_FALSE(sessions[2].loginAt.has_value());  // s3
  EXPECT_FALSE(sessions[3].loginAt.has_value());  // "0"
  EXPECT_FALSE(sessions[4].loginAt.has_value());  // blank
  auto sorted = parseDeviceSessions(
      Json::parse(R"({"old": {"login_at": 1}, "new": {"login_at": 1800000000}, "none": {}})"),
      std::string("old"), std::nullopt);
  std::sort(sorted.begin(), sorted.end(), compareDeviceSessions);
  EXPECT_EQ(sorted[0].id, "old");
  EXPECT_EQ(sorted[1].id, "new");
  // A session without a login time sorts behind those that have one.
  EXPECT_EQ(sorted[2].id, "none");
  EXPECT_TRUE(parseSessionTime(Json("2024-01-01T00:00:00Z")).has_value());
  EXPECT_FALSE(parseSessionTime(Json(0)).has_value());
  EXPECT_FALSE(parseSessionTime(Json(nullptr)).has_value());
}

}  // namespace
}  // namespace vusk
