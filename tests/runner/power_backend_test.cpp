#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>
#include <csignal>

#include "backends/logind_power.h"
#include "backends/power_relay.h"
#include "backends/termination_signal.h"
#include "foundation/clock.h"
#include "platform/method_channel.h"
#include "platform/power_events.h"
#include "shell/power/power_events.h"
#include "support/await.h"
#include "support/qml_scene.h"

namespace vusk::runner {
namespace {

// What reached the client's side of the two channels, in order ("channel method").
struct ClientSide {
  // The handlers keep a pointer to this object, so it must stay where it was built for as long as
  // the hub may call it.
  explicit ClientSide(platform::MethodChannelHub& hub) {
    for (const char* channel : {platform::channels::kPower, shell::kWindowExtChannel})
      hub.setHandler(channel, [this, channel](const std::string& method, const nlohmann::json& args,
                                              platform::MethodReply reply) {
        calls.push_back(std::string(channel) + " " + method);
        // These calls carry no arguments; if one did, the extra entry would break the exact list
        // comparisons in the tests.
        if (!args.is_null()) calls.push_back("unexpected arguments " + args.dump());
        // The success reply counts as the client's answer, which is what keeps the relay from
        // using its termination fallback.
        reply(platform::MethodResult::success());
      });
  }
  std::vector<std::string> calls;
};

class PowerRelayTest : public ::testing::Test {
 protected:
  platform::MethodChannelHub hub;
  platform::PowerEventSource source;
  ClientSide client{hub};
  int resets = 0;
  // Declared last, so it is built after the objects it uses and destroyed before them.
  PowerChannelRelay relay{source, hub, [this] {
                            // The reset runs before anything else hears of the end.
                            client.calls.push_back("reset");
                            ++resets;
                          }};
};

TEST_F(PowerRelayTest, SleepWakeAndPowerOffSendTheThreePowerMethods) {
  source.raiseSleep();
  source.raiseWake();
  source.raiseWake();  // a wake by the user after an automatic one
  // False means the session ends for a shutdown or logoff; true, as in the next test, means an
  // application is closed for an update.
  source.raiseSessionEndQuery(false);
  EXPECT_EQ(client.calls,
            (std::vector<std::string>{"vusk/power onSystemSleep", "vusk/power onSystemWake",
                                      "vusk/power onSystemWake", "vusk/power onSystemPowerOff"}));
}

TEST_F(PowerRelayTest, AClosureForAnUpdateIsNoPowerOff) {
  source.raiseSessionEndQuery(true);
  EXPECT_TRUE(client.calls.empty());
}

TEST_F(PowerRelayTest, ACancelledSessionEndResetsNothing) {
  source.raiseSessionEnd(false);
  EXPECT_EQ(resets, 0);
  EXPECT_TRUE(client.calls.empty());
  // Only a confirmed end runs the reset, and it sends nothing over the channels, so "reset" is the
  // whole list.
  source.raiseSessionEnd(true);
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(client.calls, std::vector<std::string>{"reset"});
}

TEST_F(PowerRelayTest, ATerminationRequestReachesTheShellsTerminateListeners) {
  VirtualClock clock;
  shell::TerminateChannel terminate(clock);
  int heard = 0;
  terminate.addListener([&heard]() -> QCoro::Task<void> {
    ++heard;
    co_return;
  });
  terminate.bind(hub);
  source.raiseTerminateRequest();
  // The listeners are counted only after the virtual clock has run what is due, so no real time
  // passes.
  clock.runDue();
  EXPECT_EQ(heard, 1);
}

// Without the client's terminate handler the request still ends the process's loop.
TEST(PowerRelay, AnUnansweredTerminationFallsBack) {
  platform::MethodChannelHub hub;
  platform::PowerEventSource source;
  int fallbacks = 0;
  // The empty function stands where the reset callback goes; this test raises no session end.
  PowerChannelRelay relay(source, hub, {}, [&fallbacks] { ++fallbacks; });
  source.raiseTerminateRequest();
  EXPECT_EQ(fallbacks, 1);
  ClientSide client(hub);
  // Now a handler answers, so the request is recorded by the client and the fallback count stays
  // at 1.
  source.raiseTerminateRequest();
  EXPECT_EQ(fallbacks, 1);
  EXPECT_EQ(client.calls, std::vector<std::string>{"window_ext shouldTerminate"});
}

TEST(PowerRelay, EndsItsListeningWithItself) {
  platform::MethodChannelHub hub;
  platform::PowerEventSource source;
  ClientSide client(hub);
  { PowerChannelRelay relay(source, hub, {}); }
  // The relay is gone but the source lives on. If its listener were still registered, these events
  // would call into a destroyed object.
  source.raiseSleep();
  source.raiseSessionEnd(true);
  EXPECT_TRUE(client.calls.empty());
}

// What the power source was told, in order.
struct Recorder {
  // The listener points back at this recorder and is not removed by it, so the source must raise
  // nothing after the recorder is gone.
  explicit Recorder(platform::PowerEventSource& source) {
    platform::PowerEventSource::Listener l;
    l.onSleep = [this] { seen.push_back("sleep"); };
    l.onWake = [this] { seen.push_back("wake"); };
    l.onSessionEndQuery = [this](bool closeApp) {
      seen.push_back(closeApp ? "query close-app" : "query");
    };
    l.onSessionEnd = [this](bool ending) { seen.push_back(ending ? "end" : "end cancelled"); };
    l.onTerminateRequest = [this] { seen.push_back("terminate"); };
    source.addListener(std::move(l));
  }
  std::vector<std::string> seen;
};

// Asks the condition once more after waiting, so a timeout comes back as false instead of passing
// unnoticed.
bool waitFor(const std::function<bool()>& done, int ms = 5000) {
  vusk::test::waitUntil(done, ms);
  return done();
}

// A private bus daemon stands in for the system bus; the signals come from another connection
// on it, as logind's would.
TEST(LogindPower, SleepAndShutDownSignalsBecomePowerEvents) {
  const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
  if (daemon.isEmpty()) GTEST_SKIP() << "no dbus-daemon on this machine";
  QProcess bus;
  // --nofork keeps the daemon as a direct child that terminate can end, and --print-address=1
  // writes its address to standard output, where the test reads it.
  bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                     QStringLiteral("--print-address=1")});
  ASSERT_TRUE(bus.waitForStarted());
  // Waits for a complete line, as a partial read would give a cut-off address.
  ASSERT_TRUE(waitFor([&] { return bus.canReadLine(); }));
  const QString address = QString::fromUtf8(bus.readLine()).trimmed();
  {
    // Two named connections to the same bus, so the signal really travels through the daemon from
    // sender to listener.
    QDBusConnection listener = QDBusConnection::connectToBus(address, QStringLiteral("listener"));
    QDBusConnection logind = QDBusConnection::connectToBus(address, QStringLiteral("logind"));
    ASSERT_TRUE(listener.isConnected());
    ASSERT_TRUE(logind.isConnected());
    platform::PowerEventSource source;
    Recorder recorder(source);
    LogindPowerBackend backend(source);
    // The sending connection does not own logind's name on this bus, so the backend must not
    // filter by that sender.
    backend.setService(QString());
    ASSERT_TRUE(backend.listen(listener));
    const auto emitSignal = [&](const char* name, bool start) {
      QDBusMessage m = QDBusMessage::createSignal(QString::fromLatin1(kLogindPath),
                                                  QString::fromLatin1(kLogindManager),
                                                  QString::fromLatin1(name));
      // The single flag is true when the sleep or shutdown is about to begin and false when it is
      // over or was called off.
      m << start;
      ASSERT_TRUE(logind.send(m));
    };
    emitSignal("PrepareForSleep", true);
    emitSignal("PrepareForSleep", false);
    emitSignal("PrepareForShutdown", false);
    emitSignal("PrepareForShutdown", true);
    // Four signals make five events, because a shutdown that begins is reported as both a query
    // and an end.
    EXPECT_TRUE(waitFor([&] { return recorder.seen.size() >= 5; }));
    EXPECT_EQ(recorder.seen,
              (std::vector<std::string>{"sleep", "wake", "end cancelled", "query", "end"}));
  }
  // Qt keeps connections by name after the objects are gone, so both are closed explicitly before
  // the daemon is stopped.
  QDBusConnection::disconnectFromBus(QStringLiteral("listener"));
  QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
  bus.terminate();
  bus.waitForFinished();
}

TEST(LogindPower, WithoutABusNothingIsHeard) {
  platform::PowerEventSource source;
  LogindPowerBackend backend(source);
  // A connection name Qt does not know gives an unconnected object; listen has to report that
  // instead of claiming to be active.
  EXPECT_FALSE(backend.listen(QDBusConnection(QStringLiteral("never connected"))));
  EXPECT_FALSE(backend.listening());
}

TEST(TerminationSignal, SigtermBecomesOneTerminationRequestOnTheLoop) {
  platform::PowerEventSource source;
  Recorder recorder(source);
  {
    TerminationSignal signal(source);
    // Must succeed before the raises below, since an unhandled SIGTERM would end the test program.
    ASSERT_TRUE(signal.install());
    ::raise(SIGTERM);
    ::raise(SIGTERM);
    // raise returns after the handler has run, so an empty list here shows that the event is left
    // for the event loop to deliver.
    EXPECT_TRUE(recorder.seen.empty()) << "the handler itself tells nobody";
    EXPECT_TRUE(waitFor([&] { return !recorder.seen.empty(); }));
    // One more pass gives a second request the chance to arrive; the two signals must have become
    // a single event.
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.seen, std::vector<std::string>{"terminate"});
  }
  // Released: a second handler can take over.
  TerminationSignal again(source);
  EXPECT_TRUE(again.install());
}

}  // namespace
}  // namespace vusk::runner
