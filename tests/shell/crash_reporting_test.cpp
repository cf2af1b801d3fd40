/*
 * Runs crash reporting end to end against a loopback collector: errors and issue reports enter
 * through the global reporting functions, pass the started client, and are read back as the JSON
 * events the collector received. The fixture cases share process-wide state (the pending queue,
 * the client, cached preferences, redaction names), which is reset before and after each of them.
 * Sending is asynchronous, so a case first waits for the collector's count and, where it needs an
 * exact total, until nothing is in flight. The plain cases at the end check the filter, the
 * network labels, the log tail and the address without a collector.
 */
#include "shell/boot/crash_reporting.h"

#include "net/raw_http.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSet>
#include <chrono>
#include <stdexcept>

#include "foundation/clock.h"
#include "foundation/file_log_sink.h"
#include "foundation/issue_reports.h"
#include "foundation/redaction.h"
#include "foundation/shared_preferences.h"
#include "foundation/uncaught_errors.h"
#include "net/controller_error.h"
#include "panel/panel_http.h"
#include "support/await.h"
#include "support/qml_scene.h"
#include "support/temp_root.h"
#include "testbed/collector/collector_server.h"

namespace vusk::shell {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Used both in the address given to the client and by the collector, so the key header of an
// arriving request can be compared with it.
constexpr const char* kKey = "3b7e1d90c4a25f6e8d0b9a17c2e4f368";

// Asks the condition once more after the wait, so a timeout comes back as false instead of failing
// here. The condition runs repeatedly and must have no side effects.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
  vusk::test::waitUntil(done, static_cast<int>(limit.count()));
  return done();
}

std::exception_ptr failure(const std::string& text) {
  return std::make_exception_ptr(std::runtime_error(text));
}

// Carries the cancel kind, which the event filter has to recognise among uncaught errors;
// failure() gives the ordinary kind that is sent.
std::exception_ptr cancelledRequest() {
  return std::make_exception_ptr(board::HttpFailure(board::HttpFailureKind::cancel, nullptr,
                                                    QStringLiteral("request cancelled")));
}

// A loopback collector, a preferences file in the test root and a virtual clock; each
// startReporting() is the crash-reporting start of a fresh process.
class CrashReportingTest : public test::TempDirFixture {
 protected:
  void SetUp() override {
    resetProcess();
    listener = collector.addHttp();
  }
  void TearDown() override {
    // Settling comes before the reset because it asks the current client for its in-flight count.
    settle();
    resetProcess();
  }
  void resetProcess() {
    detail::resetCrashReportingForTest();
    // Drops the cached stores, so a second start within one case has to go back to the preferences
    // file.
    SharedPreferences::forgetInstances();
    // A fresh process has no configured names to redact yet.
    vusk::detail::resetRedactionNamesForTest();
  }
  CrashReportingSetup setup() {
    CrashReportingSetup s;
    s.address = crashReportAddress(QString::fromStdString(listener.baseUrl()), kKey);
    s.package = PackageInfo{"Tolvi", "tolvi.client", "1.4.2", "142", ""};
    // A callback instead of a store, so a case can make opening the store fail by throwing from
    // it.
    s.preferences = [this] { return SharedPreferences::instanceFor(tempPath("prefs.json")); };
    // A plain pointer to the fixture's clock: TearDown() resets reporting while the clock still
    // exists.
    s.clock = &clock;
    return s;
  }
  // Returns only when the start task has finished, so a case can check the started state on the
  // next line.
  void startReporting(CrashReportingSetup s) { test::awaitTask(startCrashReporting(std::move(s))); }
  void startReporting() { startReporting(setup()); }
  // Waits until every event handed to the network has been answered.
  void settle() {
    // With reporting off there is no client, and settling returns at once.
    if (auto* client = crashReportClient()) {
      EXPECT_TRUE(pumpUntil([client] { return client->eventsInFlight() == 0; }));
    }
  }
  // The count is a lower bound. A case that must rule out extra events calls settle() afterwards
  // and then compares eventCount() exactly.
  bool collected(size_t count) {
    // The stand-in writes its request log after it answered: wait for both.
    return pumpUntil(
        [&] { return collector.eventCount() >= count && collector.log().all().size() >= count; });
  }
  // A set, because the order of arrival is not part of what the cases check; equal texts collapse
  // into one, so the number of events is checked separately. An event without exceptions adds
  // nothing.
  QSet<QString> exceptionValues() const {
    QSet<QString> out;
    for (const auto& e : collector.events())
      for (const auto& x : e.event.value("exception", json::array()))
        out.insert(QString::fromStdString(x.value("value", std::string())));
    return out;
  }

  VirtualClock clock;
  testbed::CollectorServer collector{kKey};
  testbed::ListenerInfo listener;
};

TEST_F(CrashReportingTest, TenOfElevenEarlyErrorsReachTheCollectorAfterTheStart) {
  // One error more than the queue holds: 1 to 10 are kept and the eleventh is dropped, which the
  // expected set below confirms. Nothing may reach the collector before the start.
  for (int i = 1; i <= 11; ++i) reportUncaughtError(failure("early " + std::to_string(i)), {});
  EXPECT_EQ(pendingErrorQueue().size(), kPendingErrorLimit);
  EXPECT_TRUE(collector.log().all().empty());

  startReporting();
  EXPECT_TRUE(crashReportingStarted());
  EXPECT_TRUE(crashReportingEnabled());
  EXPECT_TRUE(pendingErrorQueue().isEmpty());
  ASSERT_TRUE(collected(10));
  // collected(10) would also accept an eleventh event, so everything in flight is finished before
  // the exact count.
  settle();
  EXPECT_EQ(collector.eventCount(), 10u);
  QSet<QString> expected;
  for (int i = 1; i <= 10; ++i) expected.insert(QStringLiteral("early %1").arg(i));
  EXPECT_EQ(exceptionValues(), expected);

  // The reference taken on the next line points into this local list, so the list must stay alive
  // while the fields are checked.
  const auto events = collector.events();
  const json& event = events.front().event;
  // The project is the last path part of the address that crashReportAddress() builds.
  EXPECT_EQ(events.front().project, "2");
  EXPECT_EQ(event["level"], "error");
  EXPECT_EQ(event["environment"], "production");
  // Put together from the package data in setup(): "tolvi.client", then "@" and the version 1.4.2,
  // then "+" and the build number 142.
  EXPECT_EQ(event["release"], "tolvi.client@1.4.2+142");
  EXPECT_EQ(event["dist"], "142");
  EXPECT_EQ(event["tags"]["brand"], "TolviClient");
  EXPECT_EQ(event["tags"]["core"], "official");
  EXPECT_EQ(event["tags"]["code_ref"], buildSourceRevision().toStdString());
  EXPECT_EQ(event["exception"][0]["type"], "runtime_error");
  EXPECT_EQ(event["event_id"].get<std::string>().size(), 32u);
  EXPECT_EQ(collector.log().all().front().header("x-report-key"), kKey);
}

TEST_F(CrashReportingTest, TheFortyFirstEventOfADayIsDroppedAndTheNextDaysIsSent) {
  startReporting();
  // The virtual clock stands still here, so all 41 errors fall on one day: 40 are sent and the
  // last is only counted as filtered.
  for (int i = 1; i <= 41; ++i) reportUncaughtError(failure("daily " + std::to_string(i)), {});
  ASSERT_TRUE(collected(40));
  settle();
  EXPECT_EQ(collector.eventCount(), 40u);
  EXPECT_EQ(crashReportClient()->eventsFiltered(), 1);
  EXPECT_FALSE(exceptionValues().contains(QStringLiteral("daily 41")));

  // The quota follows the virtual clock, and a full 24 hours reaches the next day from any time of
  // day. The collector then holds 40 + 1 events.
  clock.advance(24h);
  reportUncaughtError(failure("next day"), {});
  ASSERT_TRUE(collected(41));
  EXPECT_TRUE(exceptionValues().contains(QStringLiteral("next day")));
}

TEST_F(CrashReportingTest, ACancelledRequestIsNeitherSentNorCounted) {
  startReporting();
  // Reported first on purpose: if it used up a place in the quota, only 39 of the next forty would
  // be sent and collected(40) would time out.
  reportUncaughtError(cancelledRequest(), QStringLiteral("#0 send"));
  for (int i = 1; i <= 40; ++i) reportUncaughtError(failure("after " + std::to_string(i)), {});
  ASSERT_TRUE(collected(40));
  settle();
  EXPECT_EQ(collector.eventCount(), 40u);
  for (const QString& value : exceptionValues())
    EXPECT_TRUE(value.startsWith(u"after ")) << value.toStdString();
  // The quota is now used up by the forty that were sent.
  reportUncaughtError(failure("one too many"), {});
  settle();
  EXPECT_EQ(collector.eventCount(), 40u);
  // Two were held back: the cancelled request and the one over the quota. Filtered events are
  // therefore counted together, whatever the reason.
  EXPECT_EQ(crashReportClient()->eventsFiltered(), 2);
}

TEST_F(CrashReportingTest, TheInstallationIdIsMadeOnceAndKeptForTheNextStart) {
  startReporting();
  reportUncaughtError(failure("first run"), {});
  ASSERT_TRUE(collected(1));
  settle();
  const std::string first = collector.events()[0].event["user"]["id"];
  // A UUID with its hyphens has 36 characters. The groups are 8, 4, 4, 4 and 12 long, so index 14
  // (8 + 1 + 4 + 1) is the first digit of the third group, which holds the version.
  EXPECT_EQ(first.size(), 36u);
  EXPECT_EQ(first[14], '4');  // a version-4 UUID
  EXPECT_EQ(SharedPreferences::load(tempPath("prefs.json"))
                ->getString(QString::fromLatin1(kCrashReportInstallationIdKey)),
            QString::fromStdString(first));

  // The client and the cached store go, while the preferences file stays in the test root, so an
  // equal id can only come from that file. The collector is not reset either, which makes the
  // second run's event number 1 in its list.
  resetProcess();
  startReporting();
  reportUncaughtError(failure("second run"), {});
  ASSERT_TRUE(collected(2));
  EXPECT_EQ(collector.events()[1].event["user"]["id"], first);
}

TEST_F(CrashReportingTest, WithoutAPreferenceStoreReportsCarryNoUser) {
  CrashReportingSetup s = setup();
  // A store that cannot be opened must not stop the start: the error is still sent, only without
  // an installation id.
  s.preferences = []() -> std::shared_ptr<SharedPreferences> {
    throw PreferencesFormatError("not JSON");
  };
  startReporting(std::move(s));
  reportUncaughtError(failure("no store"), {});
  ASSERT_TRUE(collected(1));
  EXPECT_FALSE(collector.events()[0].event.contains("user"));
}

TEST_F(CrashReportingTest, WithoutACollectorHostReportingStaysOffAndTheQueueIsDropped) {
  reportUncaughtError(failure("early"), {});
  CrashReportingSetup s = setup();
  // An empty host gives an empty address even though a key is present, and that is what switches
  // reporting off.
  s.address = crashReportAddress(QString(), kKey);
  EXPECT_TRUE(s.address.isEmpty());
  startReporting(std::move(s));
  // Started and enabled are two states. The start ran to its end and emptied the queue, but made
  // no client, so errors no longer have anywhere to wait.
  EXPECT_TRUE(crashReportingStarted());
  EXPECT_FALSE(crashReportingEnabled());
  EXPECT_FALSE(issueReporter().enabled());
  EXPECT_EQ(crashReportClient(), nullptr);
  EXPECT_TRUE(pendingErrorQueue().isEmpty());
  // Later errors are neither queued nor sent.
  reportUncaughtError(failure("late"), {});
  EXPECT_TRUE(pendingErrorQueue().isEmpty());
  // Lets already posted work run, so a request begun by mistake has a chance to show up before the
  // log is found empty.
  QCoreApplication::processEvents();
  EXPECT_TRUE(collector.log().all().empty());
}

TEST_F(CrashReportingTest, TextsAreRedactedBeforeTheyLeave) {
  startReporting();
  reportUncaughtError(failure("connect to 10.2.3.4:443 refused"), {});
  ASSERT_TRUE(collected(1));
  // Only the IP address is replaced; the port and the words around it stay readable.
  EXPECT_EQ(exceptionValues(), QSet<QString>{QStringLiteral("connect to [ip]:443 refused")});
  // The whole event as it arrived (the request log may be written only after the answer).
  EXPECT_EQ(collector.events().front().event.dump().find("10.2.3.4"), std::string::npos);
}

TEST_F(CrashReportingTest, AnUncaughtErrorCarriesTheLogTail) {
  // The log sink is shared by the whole process, so it is reset before it gets this case's folder
  // and clock.
  resetFileLogSinkForTest();
  FileLogSinkEnvironment env;
  env.supportDir = [this] { return tempPath("support"); };
  setFileLogSinkEnvironment(env, &clock);
  test::awaitTask(fileLogSinkInstance().initFileLogSink(), clock, 10s);
  fileLogSinkInstance().appLogWrite(QStringLiteral("[init] core prepared"));
  // Flushed before the error is reported, so the result does not depend on when the sink would
  // write by itself.
  fileLogSinkInstance().flushLogFileNow();

  startReporting();
  reportUncaughtError(failure("after the log line"), {});
  ASSERT_TRUE(collected(1));
  const json contexts = collector.events()[0].event["contexts"];
  ASSERT_TRUE(contexts.contains("attachment_vusk_log")) << contexts.dump();
  const std::string text = contexts["attachment_vusk_log"]["text"];
  EXPECT_NE(text.find("[init] core prepared"), std::string::npos);
  EXPECT_EQ(contexts["attachment_vusk_log"]["bytes"], text.size());
  // Reports still on the way are finished first. The sink's settings refer to this fixture's
  // folder and clock, so they are dropped before the fixture ends.
  settle();
  resetFileLogSinkForTest();
}

TEST_F(CrashReportingTest, IssueReportsGoThroughTheStartedClient) {
  // The global reporter is off until a start switches it on. Unlike an uncaught error, an issue
  // arrives with level info and a message.
  EXPECT_FALSE(issueReporter().enabled());
  startReporting();
  EXPECT_TRUE(issueReporter().enabled());
  reportIssue(QStringLiteral("tray_update_failed"), QStringLiteral("StateError"));
  ASSERT_TRUE(collected(1));
  const json event = collector.events()[0].event;
  EXPECT_EQ(event["level"], "info");
  EXPECT_TRUE(event.contains("message"));
  EXPECT_EQ(event["tags"]["brand"], "TolviClient");
}

TEST(CrashReportFilter, CancelledRequestsAreToldByTypeAndText) {
  // Both parts must match. The three wordings of a cancelled request count only with the type
  // HttpFailure: the same text under runtime_error is kept, and so is an HttpFailure that tells of
  // a refused connection.
  struct Case {
    const char* type;
    const char* value;
    bool cancelled;
  } cases[] = {{"HttpFailure", "cancel: request cancelled", true},
               {"HttpFailure", "HttpFailure [request cancelled]: the page closed", true},
               {"HttpFailure", "the request was manually cancelled", true},
               {"HttpFailure", "connectionError: SocketException: Connection refused", false},
               {"runtime_error", "cancel: request cancelled", false},
               {"runtime_error", "[request cancelled]", false}};
  for (const auto& c : cases) {
    CrashEvent event;
    event.exceptions = {{QString::fromLatin1(c.type), QString::fromLatin1(c.value), {}}};
    EXPECT_EQ(isCancelledRequestEvent(event), c.cancelled) << c.type << " " << c.value;
  }
}

TEST(CrashReportLabels, NetworkLayerErrorsAreLabelledAndPanelClientErrorsAreNot) {
  EXPECT_EQ(uncaughtNetworkErrorLabel(std::make_exception_ptr(SocketError("no free local port"))),
            QStringLiteral("SocketException"));
  // The panel client's own error gets no label although its text begins with "SocketException":
  // here the type outweighs the text.
  EXPECT_EQ(uncaughtNetworkErrorLabel(std::make_exception_ptr(board::HttpFailure(
                board::HttpFailureKind::connectionError, nullptr, std::nullopt,
                board::CauseKind::socket, QStringLiteral("SocketException: Connection refused")))),
            std::nullopt);
  // A plain runtime_error is labelled by the name at the start of its text. The two Tls names
  // below are mapped to other labels, and an unlisted name such as StateError gives none.
  EXPECT_EQ(uncaughtNetworkErrorLabel(failure("HandshakeException: bad certificate")),
            QStringLiteral("HandshakeException"));
  EXPECT_EQ(uncaughtNetworkErrorLabel(std::make_exception_ptr(
                WireProtocolError(QStringLiteral("connection closed before the status line")))),
            QStringLiteral("HttpException"));
  EXPECT_EQ(uncaughtNetworkErrorLabel(failure("TlsHandshakeError: alert 40")),
            QStringLiteral("HandshakeException"));
  EXPECT_EQ(uncaughtNetworkErrorLabel(failure("TlsError: bad record")),
            QStringLiteral("TlsException"));
  EXPECT_EQ(uncaughtNetworkErrorLabel(failure("StateError: closed")), std::nullopt);
}

TEST(CrashReportLogTail, TheTailIsOneNamedEntryWithItsTextAndSize) {
  CrashReportScope scope;
  attachLogTail(scope, std::nullopt);
  EXPECT_TRUE(scope.contexts.isEmpty());
  // 17 bytes: 9 for the first line with its break, 5 for "zwei ", 2 for the umlaut and a last byte
  // that is not valid UTF-8. The size counts the raw bytes, while the text is compared only up to
  // the umlaut.
  const QByteArray tail = QByteArray("line one\nzwei \xC3\xBC\xFF");
  attachLogTail(scope, tail);
  ASSERT_EQ(scope.contexts.keys(), QStringList{QStringLiteral("attachment_vusk_log")});
  const QVariantMap entry = scope.contexts.value(QStringLiteral("attachment_vusk_log"));
  EXPECT_EQ(entry.value(QStringLiteral("bytes")).toLongLong(), tail.size());
  EXPECT_TRUE(entry.value(QStringLiteral("text"))
                  .toString()
                  .startsWith(QStringLiteral("line one\nzwei \u00FC")));
}

TEST(CrashReportAddress, HostAndKeyMakeTheAddressAndItsEventsUrl) {
  EXPECT_EQ(crashReportAddress(QString(), QString::fromLatin1(kKey)), QString());
  const QString address =
      crashReportAddress(QStringLiteral("crash.example.net"), QStringLiteral("k1"));
  // A bare host gets the https scheme, the key goes in front of it as the user part, and the
  // project number becomes the path.
  EXPECT_EQ(address, QStringLiteral("https://k1@crash.example.net/2"));
  const auto endpoint = parseCrashReportAddress(address);
  ASSERT_TRUE(endpoint);
  EXPECT_EQ(endpoint->eventsUrl.toString(),
            QStringLiteral("https://crash.example.net/api/2/events"));
  EXPECT_EQ(endpoint->key, QStringLiteral("k1"));
  // A host that brings its own scheme and port keeps both, and its trailing slash is not doubled
  // in the events URL.
  const auto local = parseCrashReportAddress(
      crashReportAddress(QStringLiteral("http://127.0.0.1:9000/"), QStringLiteral("k2")));
  ASSERT_TRUE(local);
  EXPECT_EQ(local->eventsUrl.toString(), QStringLiteral("http://127.0.0.1:9000/api/2/events"));
  // Refused in turn: an empty address, one without a key, a scheme other than http or https, and a
  // project that is not a number.
  for (const char* bad : {"", "https://crash.example.net/2", "ftp://k@host/2", "https://k@host/x"})
    EXPECT_FALSE(parseCrashReportAddress(QString::fromLatin1(bad))) << bad;
}

}  // namespace
}  // namespace vusk::shell
