// Controller streams against the stand-in (websocket and pipe), their reconnect schedule, the
// TUN self-heal and the patch chain.
#include <gtest/gtest.h>

#include <QJsonDocument>

#include "core/config_patch_chain.h"
#include "core/core_streams.h"
#include "stand_in_fixture.h"
#include "support/log_capture.h"

namespace vusk {
namespace {

using namespace std::chrono_literals;

class StreamsStandIn : public test::StandInFixture {
 protected:
  VirtualClock clock;
};

TEST_F(StreamsStandIn, TrafficOverWebsocketParsesAndKeepsTheCountAtZero) {
  startCore(test::standInConfig());
  std::vector<CoreTrafficSample> samples;
  ControllerStream s(clock, StreamEndpoint::of(*client_), QStringLiteral("/traffic"),
                     [&](const QJsonObject& o) { samples.push_back(trafficSampleFromJson(o)); });
  s.listen();
  EXPECT_TRUE(test::spinUntil([&] { return samples.size() >= 3; }));
  // Samples that parse leave the count at zero; it grows when an attempt ends.
  EXPECT_EQ(s.attempts(), 0);
  ASSERT_TRUE(samples[0].upTotal.has_value());
  s.cancel();
  const auto n = samples.size();
  // The condition is never true, so this spins for its whole limit and gives a sample still on its
  // way the chance to arrive after the cancel.
  test::spinUntil([] { return false; }, 200);
  EXPECT_EQ(samples.size(), n);
}

TEST_F(StreamsStandIn, LogsOverThePipeAreNdjsonLines) {
  // The process id keeps test runs at the same time from sharing a pipe name.
  const QString pipe =
      QStringLiteral("vusk-core3-") + QString::number(QCoreApplication::applicationPid());
  startCore(test::standInConfig(), Json::object(), pipe);
  StreamEndpoint e = StreamEndpoint::of(*client_);
  e.pipeName = pipe;
  e.port = 1;  // the pipe carries it: a TCP attempt would fail
  std::vector<CoreLogEvent> events;
  ControllerStream s(clock, e, QStringLiteral("/logs?level=info"),
                     [&](const QJsonObject& o) { events.push_back(coreLogEventFromJson(o)); });
  s.listen();
  // Gives the stream time to connect before the lines are logged.
  test::spinUntil([] { return false; }, 200);
  for (int i = 0; i < 3; ++i) core_->log("error", "pipe line " + std::to_string(i));
  EXPECT_TRUE(test::spinUntil([&] { return events.size() >= 3; }));
  // The indexing below needs three events, so a shortfall must end the test here.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[0].level, QStringLiteral("error"));
  EXPECT_EQ(events[2].payload, QStringLiteral("pipe line 2"));
  EXPECT_EQ(s.attempts(), 0);
}

TEST_F(StreamsStandIn, PipeStatusOtherThan200EndsTheAttempt) {
  const QString pipe =
      QStringLiteral("vusk-core3b-") + QString::number(QCoreApplication::applicationPid());
  startCore(test::standInConfig(), Json::object(), pipe);
  StreamEndpoint e = StreamEndpoint::of(*client_);
  e.pipeName = pipe;
  ControllerStream s(clock, e, QStringLiteral("/logs?level=nonsense"), [](const QJsonObject&) {});
  s.listen();
  EXPECT_TRUE(test::spinUntil([&] { return s.attempts() == 1; }));
  EXPECT_EQ(s.lastError(), QStringLiteral("stream http 400"));
}

// After failure n the stream waits n seconds, at most 5. Ten waits add up to 40 s, and the
// eleventh failure closes the stream instead of setting another timer.
TEST(ControllerStreamSchedule, ReconnectsAfterOneToFiveSecondsAndClosesAfterTen) {
  VirtualClock clock;
  StreamEndpoint e;
  e.port = test::freePort();  // nobody listens
  int closed = 0;
  ControllerStream s(
      clock, e, QStringLiteral("/traffic"), [](const QJsonObject&) {}, [&] { ++closed; });
  s.listen();
  const int expected[] = {1, 2, 3, 4, 5, 5, 5, 5, 5, 5};
  for (int i = 0; i < 10; ++i) {
    // The refusal arrives in real time. The clock may move only after it is counted, as the
    // reconnect wait begins there.
    ASSERT_TRUE(test::spinUntil([&] { return s.attempts() == i + 1; })) << i;
    const int before = s.connectionsOpened();
    // Stops 1 ms short of the wait to pin its exact length: after the third failure nothing opens
    // at 2999 ms, and the fourth connection opens at 3000 ms.
    clock.advance(Millis(expected[i] * 1000 - 1));
    EXPECT_EQ(s.connectionsOpened(), before) << i;
    clock.advance(1ms);
    EXPECT_EQ(s.connectionsOpened(), before + 1) << i;
  }
  ASSERT_TRUE(test::spinUntil([&] { return s.closed(); }));
  EXPECT_EQ(s.attempts(), 11);
  EXPECT_EQ(closed, 1);
  // A long wait shows that a closed stream has no timer left.
  clock.advance(60s);
  EXPECT_EQ(s.connectionsOpened(), 11);
}

TEST(CoreStreamsRestart, ClosedTrafficStreamRestartsAllThreeSecondsLater) {
  VirtualClock clock;
  ControllerClientOptions o;
  o.port = test::freePort();
  ControllerClient client(systemClock(), o);
  CoreStreamHooks h;
  h.client = [&]() -> ControllerClient* { return &client; };
  CoreStreams streams(clock, h);
  streams.restartStreams();
  ASSERT_TRUE(streams.trafficStream());
  ASSERT_TRUE(streams.logStream());
  EXPECT_EQ(streams.logStream()->path(), QStringLiteral("/logs?level=info"));
  for (int i = 0; i < 11; ++i) {
    ASSERT_TRUE(test::spinUntil([&] { return streams.trafficStream()->attempts() == i + 1; })) << i;
    // The steps follow the reconnect waits: 1, 2, 3, 4, then 5 s. After the eleventh failure the
    // clock must not move, since the 3 s until the restart are measured from the close.
    if (i < 10) clock.advance(Millis(std::min(i + 1, 5) * 1000));
  }
  EXPECT_TRUE(streams.trafficStream()->closed());
  EXPECT_EQ(streams.restarts(), 1);
  clock.advance(2999ms);
  EXPECT_EQ(streams.restarts(), 1);
  clock.advance(1ms);
  EXPECT_EQ(streams.restarts(), 2);
  // After the restart the traffic stream counts from zero again. It is fetched anew through
  // streams each time, so the test holds no pointer across the restart.
  EXPECT_EQ(streams.trafficStream()->attempts(), 0);
  EXPECT_FALSE(streams.trafficStream()->closed());
}

TEST_F(StreamsStandIn, LogStreamFeedsSelfHealAndTheHubWhileForwarding) {
  startCore(test::standInConfig());
  int reapplies = 0;
  // The last two hooks stay empty: this test sends a single fault line, which leads to a reapply
  // and not to a report or disconnect.
  TunSelfHeal heal(clock, TunSelfHealHooks{[] { return true; }, [&] { ++reapplies; }, {}, {}});
  std::vector<QJsonObject> hub;
  std::vector<CoreLogEvent> events;
  CoreStreamHooks h;
  h.client = [this] { return client_.get(); };
  h.onLogEvent = [&](const CoreLogEvent& e) { events.push_back(e); };
  h.postEvent = [&](const QJsonObject& o) { hub.push_back(o); };
  h.appLogLevelIsDebug = [] { return true; };
  CoreStreams streams(clock, h, &heal);
  streams.restartStreams();
  EXPECT_EQ(streams.logLevel(), QStringLiteral("debug"));
  test::spinUntil([] { return false; }, 200);
  core_->log("error", "Start TUN listening error: boom");
  EXPECT_TRUE(test::spinUntil([&] { return reapplies == 1; }));
  // The fault line reached the self-heal, yet nothing went to the hub: forwarding is off until the
  // next line, and the self-heal does not depend on it.
  EXPECT_TRUE(hub.empty());
  streams.setForwardCoreLogs(true);
  core_->log("warning", "forward me");
  ASSERT_TRUE(test::spinUntil([&] { return !hub.empty(); }));
  // The bytes can be compared because QJsonObject keeps its keys sorted, so data comes before
  // type.
  EXPECT_EQ(QJsonDocument(hub.back()).toJson(QJsonDocument::Compact),
            QByteArray(R"({"data":{"LogLevel":"warning","Payload":"forward me"},"type":"log"})"));
  EXPECT_TRUE(streams.lastTraffic().has_value() ||
              test::spinUntil([&] { return streams.lastTraffic().has_value(); }));
}

// In virtual time, faults at 0, 75, 86 and 97 s each reapply, the one at 5 s is ignored, and the
// one at 108 s finds the series of three used up. It disconnects, reports once and sets the count
// back to 0.
TEST(TunSelfHeal, SeriesOfThreeThenStopAndReport) {
  test::LogCapture logs;
  VirtualClock clock;
  int reapplies = 0, disconnects = 0;
  std::vector<QString> reports;
  bool active = true;
  TunSelfHeal heal(clock, TunSelfHealHooks{[&] { return active; }, [&] { ++reapplies; },
                                           [&](const QString& t, const QString& m) {
                                             reports.push_back(t + ":" + m);
                                           },
                                           [&] { ++disconnects; }});
  const QString line = QStringLiteral("Start TUN listening error: x");
  heal.onLogPayload(QStringLiteral("unrelated"));
  heal.onLogPayload(line);
  EXPECT_EQ(reapplies, 1);
  clock.advance(5s);
  heal.onLogPayload(line);  // within 10 s: ignored
  EXPECT_EQ(reapplies, 1);
  clock.advance(70s);
  heal.onLogPayload(line);  // more than 60 s: a new series
  // The gap since the first fault is 75 s, so the count starts over at 1 instead of going to 2.
  EXPECT_EQ(heal.count(), 1);
  clock.advance(11s);
  heal.onLogPayload(QStringLiteral("TUN is off: y"));
  clock.advance(11s);
  heal.onLogPayload(line);
  EXPECT_EQ(heal.count(), 3);
  EXPECT_EQ(logs.count(QStringLiteral("全量重应用(第 3/3 次)")), 1);
  clock.advance(11s);
  heal.onLogPayload(line);
  EXPECT_EQ(disconnects, 1);
  EXPECT_EQ(reports, (std::vector<QString>{"tun_zero_speed:selfheal_exhausted x3"}));
  EXPECT_EQ(heal.count(), 0);
  // This line holds the usual fault text too, but a route conflict is only logged: the total stays
  // at four reapplies.
  heal.onLogPayload(QStringLiteral("Start TUN listening error: route already taken"));
  EXPECT_EQ(logs.count(QStringLiteral("[tun-selfheal] 路由被别的 VPN 占用,不自愈")), 1);
  active = false;
  // Moves well past the 10 s window, so only the inactive state can explain why no reapply
  // follows.
  clock.advance(100s);
  heal.onLogPayload(line);
  EXPECT_EQ(reapplies, 4);
}

// Each job notes its id at the start and the negative id at the end. Without the queue, jobs 2 and
// 3 would start and finish within the 300 ms of job 1.
TEST(ConfigPatchChain, QueuedWritersRunInOrderAndAFailureDoesNotStopTheNext) {
  VirtualClock clock;
  // The target has no instance and no path, as these jobs never touch a configuration.
  ConfigPatchChain chain(
      RunningConfigTarget{[]() -> CoreInstance* { return nullptr; }, [] { return QString(); }});
  std::vector<int> order;
  auto job = [&](int id, Millis wait, bool fail) {
    // The values are copied because the parameters of job are gone when the body runs. A coroutine
    // lambda reads its captures from the closure, so the chain has to keep the closure until the
    // job ends.
    return [&, id, wait, fail]() -> QCoro::Task<void> {
      order.push_back(id);
      co_await clock.sleep(wait);
      order.push_back(-id);
      if (fail) throw std::runtime_error("patch failed");
    };
  };
  auto a = chain.runQueued(job(1, 300ms, true));
  auto b = chain.runQueued(job(2, 10ms, false));
  auto c = chain.runQueued(job(3, 10ms, false));
  // A failed writer is not passed on: the chain itself never fails.
  EXPECT_NO_THROW(test::awaitTask(std::move(a), clock, 5s, 10ms));
  test::awaitTask(std::move(b), clock, 5s, 10ms);
  test::awaitTask(std::move(c), clock, 5s, 10ms);
  EXPECT_EQ(order, (std::vector<int>{1, -1, 2, -2, 3, -3}));
}

// A key in both objects takes the patch's value. In the TUN block the enable argument wins over
// the stored true, and a stored value that is no object is replaced by a fresh block.
TEST(StreamRecords, PatchMerges) {
  const QJsonObject merged =
      mergeIntoInstanceConfig(QJsonObject{{"a", 1}, {"b", 2}}, QJsonObject{{"b", 3}, {"c", 4}});
  EXPECT_EQ(merged, (QJsonObject{{"a", 1}, {"b", 3}, {"c", 4}}));
  EXPECT_EQ(tunBlockWithEnable(QJsonObject{{"stack", "gvisor"}, {"enable", true}},
                               QJsonObject{{"mtu", 9000}}, false),
            (QJsonObject{{"stack", "gvisor"}, {"mtu", 9000}, {"enable", false}}));
  EXPECT_EQ(tunBlockWithEnable(QJsonValue("bad"), {}, true), (QJsonObject{{"enable", true}}));
}

// A missing rate reads as 0, while a missing total stays empty and so can be told from a real 0.
TEST(StreamRecords, Defaults) {
  const auto t = trafficSampleFromJson(QJsonObject{{"up", 3}});
  EXPECT_EQ(t.up, 3);
  EXPECT_EQ(t.down, 0);
  EXPECT_FALSE(t.upTotal);
  const auto e = coreLogEventFromJson(QJsonObject{});
  EXPECT_EQ(e.level, QStringLiteral("info"));
  EXPECT_EQ(e.payload, QString());
}

}  // namespace
}  // namespace vusk
