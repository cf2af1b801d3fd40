#include "panel_api/client/reachability.h"
#include "foundation/started_task.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QTcpServer>

#include "foundation/user_messages.h"
#include "support/await.h"

namespace vusk::panel_api {
namespace {

using namespace std::chrono_literals;

// A loopback port with nothing listening: connections are refused at once.
quint16 closedPort() {
  QTcpServer server;
  EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  const quint16 port = server.serverPort();
  server.close();
  return port;
}

// A loopback listener that never accepts, with its backlog filled: further connection attempts
// get no answer at all and hang until their own limits end them.
class SilentListener {
 public:
  SilentListener() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener_, 0);
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Fill the accept queue until a connection stays unanswered.
    for (int i = 0; i < 16 && !full_; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      ::fcntl(fd, F_SETFL, O_NONBLOCK);
      ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
      fillers_.push_back(fd);
      pollfd p{fd, POLLOUT, 0};
      full_ = ::poll(&p, 1, 200) == 0;
    }
  }
  ~SilentListener() {
    for (int fd : fillers_) ::close(fd);
    ::close(listener_);
  }
  quint16 port() const { return port_; }
  bool hangs() const { return full_; }

 private:
  int listener_ = -1;
  quint16 port_ = 0;
  bool full_ = false;
  std::vector<int> fillers_;
};

ProbeEndpoint local(quint16 port) { return {QStringLiteral("127.0.0.1"), port}; }

// Lets the attempts still running after the answer end, so no socket outlives the test.
void drain(VirtualClock& clock) {
  clock.advance(kProbeAttemptLimit);
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(ProbeInternetTest, OneOpenEndpointAnswersTrueWhileTheOthersStillWait) {
  VirtualClock clock;
  QTcpServer open;
  ASSERT_TRUE(open.listen(QHostAddress::LocalHost, 0));
  SilentListener silent;
  ASSERT_TRUE(silent.hangs());
  const auto start = clock.monotonic();
  const bool reachable =
      test::awaitTask(probeInternet(clock, {local(silent.port()), local(closedPort()),
                                            local(silent.port()), local(open.serverPort())}));
  EXPECT_TRUE(reachable);
  EXPECT_EQ(clock.monotonic(), start);  // no timer had to run
  drain(clock);
}

TEST(ProbeInternetTest, AllRefusedAnswersFalseWithoutWaitingForTheTimers) {
  VirtualClock clock;
  const quint16 port = closedPort();
  EXPECT_FALSE(
      test::awaitTask(probeInternet(clock, {local(port), local(port), local(port), local(port)})));
  EXPECT_EQ(clock.pendingTimers(), 0u);  // each ended attempt cancelled its timers
}

// The probe's owner stops it (a stop before the start too): the attempts still out end at
// once, with their timers, so nothing is left on a clock that may go next.
TEST(ProbeInternetTest, AStopEndsTheAttemptsStillOutAtOnce) {
  for (const bool before : {false, true}) {
    SCOPED_TRACE(before ? "stopped before the start" : "stopped while waiting");
    VirtualClock clock;
    SilentListener silent;
    ASSERT_TRUE(silent.hangs());
    auto stop = newCancelToken();
    if (before) stop->cancel();
    auto probing =
        startTask<bool>(probeInternet(clock, {local(silent.port()), local(silent.port())}, stop));
    QCoreApplication::processEvents();
    if (!before) {
      EXPECT_FALSE(probing->done);
      EXPECT_GT(clock.pendingTimers(), 0u);
      stop->cancel();
    }
    EXPECT_EQ(clock.pendingTimers(), 0u);
    for (int i = 0; i < 10 && !probing->done; ++i) QCoreApplication::processEvents();
    ASSERT_TRUE(probing->done && probing->value);
    EXPECT_FALSE(*probing->value);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST(ProbeInternetTest, UnansweredEndpointsAnswerFalseWithinFourSeconds) {
  VirtualClock clock;
  SilentListener silent;
  ASSERT_TRUE(silent.hangs());
  const auto start = clock.monotonic();
  const bool reachable =
      test::awaitTask(probeInternet(clock, {local(silent.port()), local(closedPort()),
                                            local(silent.port()), local(silent.port())}),
                      clock, 10s, 100ms);
  EXPECT_FALSE(reachable);
  const auto spent = clock.monotonic() - start;
  EXPECT_GE(spent, kProbeConnectTimeout);
  EXPECT_LE(spent, kProbeAttemptLimit);
  EXPECT_EQ(clock.pendingTimers(), 0u);
  drain(clock);
}

TEST(ProbeInternetTest, DefaultEndpointsAreFourOn443) {
  const auto& endpoints = internetProbeEndpoints();
  ASSERT_EQ(endpoints.size(), 4u);
  for (const auto& e : endpoints) EXPECT_EQ(e.port, 443);
}

TEST(FakeIpTest, OnlyDottedQuadsIn198_18Slash15) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"198.18.0.1", true}, {"198.19.255.254", true}, {"198.20.0.1", false},
      {"198.18.1", false},  {"10.198.18.1", false},   {"198.17.0.1", false},
      {"", false},          {"198.18.0.1.5", false},
  };
  for (const auto& [text, fake] : cases)
    EXPECT_EQ(isFakeIpAddress(QString::fromUtf8(text)), fake) << text;
}

TEST(SystemProxyPortTextTest, ThePortOfTheServerTextOrNone) {
  EXPECT_EQ(systemProxyPortText({true, QStringLiteral("127.0.0.1:7890")}), QStringLiteral("7890"));
  EXPECT_EQ(systemProxyPortText({true, QStringLiteral("http=127.0.0.1:8080;https=x:1")}),
            QStringLiteral("8080"));
  EXPECT_EQ(systemProxyPortText({true, QStringLiteral("proxy.lan")}), std::nullopt);
  EXPECT_EQ(systemProxyPortText({false, QString()}), std::nullopt);
}

TEST(BoardSdkBaseUrlTest, NoneWhileTheSdkIsNotInitialised) {
  board::BoardSdk sdk;
  EXPECT_EQ(boardSdkBaseUrl(sdk), std::nullopt);
}

// A probe that answers when the test lets it: after `delay` on the clock, or fails.
class ScriptedProbe : public ConnectivityProbe {
 public:
  explicit ScriptedProbe(Clock& clock) : clock_(clock) {}
  QCoro::Task<NetVerdict> probeConnectivity() override {
    ++probes;
    co_await clock_.sleep(1s);
    if (fail) throw std::runtime_error("probe could not decide");
    co_return NetVerdict::hijacked;
  }
  int probes = 0;
  bool fail = false;

 private:
  Clock& clock_;
};

struct RecordedView {
  std::unique_ptr<QObject> object = std::make_unique<QObject>();
  std::vector<NetVerdict> verdicts;
  std::vector<bool> checking;
  VerdictView view() {
    return {object.get(), [this](NetVerdict v) { verdicts.push_back(v); },
            [this](bool on) { checking.push_back(on); }};
  }
};

TEST(LoadFailedProbeTest, ErrorCodeNotesAndSignInFirstSkipTheProbe) {
  VirtualClock clock;
  ScriptedProbe probe(clock);
  const QStringList skipped = {
      QStringLiteral("登录失败（错误码：12）"), QStringLiteral("failed (code: 3)"),
      QStringLiteral("failed ( CODE : 44 )"), QStringLiteral("失败(错误码:7)"),
      userMessage("loginFirst", "Please log in first")};
  for (const QString& text : skipped) {
    RecordedView v;
    test::awaitTask(startLoadFailedProbe(text, probe, v.view()), clock, 5s);
    EXPECT_TRUE(v.verdicts.empty()) << text.toStdString();
  }
  EXPECT_EQ(probe.probes, 0);

  RecordedView v;
  test::awaitTask(startLoadFailedProbe(QStringLiteral("connection reset"), probe, v.view()), clock,
                  5s);
  EXPECT_EQ(probe.probes, 1);
  EXPECT_EQ(v.verdicts, std::vector<NetVerdict>{NetVerdict::hijacked});
}

TEST(LoadFailedProbeTest, AVerdictAfterTheViewIsGoneOrAFailedProbeChangesNothing) {
  VirtualClock clock;
  ScriptedProbe probe(clock);
  RecordedView gone;
  auto task = startLoadFailedProbe(QStringLiteral("timeout"), probe, gone.view());
  gone.object.reset();
  test::awaitTask(std::move(task), clock, 5s);
  EXPECT_TRUE(gone.verdicts.empty());

  probe.fail = true;
  RecordedView failed;
  test::awaitTask(startLoadFailedProbe(QStringLiteral("timeout"), probe, failed.view()), clock, 5s);
  EXPECT_TRUE(failed.verdicts.empty());
}

TEST(ErrorViewProbeTest, ChecksWhileThePendingCheckRunsThenShowsItsVerdict) {
  VirtualClock clock;
  ScriptedProbe probe(clock);
  RecordedView none;
  test::awaitTask(startErrorViewProbe(std::nullopt, none.view()));
  EXPECT_TRUE(none.checking.empty());

  RecordedView v;
  test::awaitTask(startErrorViewProbe(probe.probeConnectivity(), v.view()), clock, 5s);
  EXPECT_EQ(v.checking, (std::vector<bool>{true, false}));
  EXPECT_EQ(v.verdicts, std::vector<NetVerdict>{NetVerdict::hijacked});

  probe.fail = true;
  RecordedView failed;
  test::awaitTask(startErrorViewProbe(probe.probeConnectivity(), failed.view()), clock, 5s);
  EXPECT_EQ(failed.checking, (std::vector<bool>{true, false}));
  EXPECT_TRUE(failed.verdicts.empty());

  probe.fail = false;
  RecordedView gone;
  auto task = startErrorViewProbe(probe.probeConnectivity(), gone.view());
  gone.object.reset();
  test::awaitTask(std::move(task), clock, 5s);
  EXPECT_EQ(gone.checking, std::vector<bool>{true});
  EXPECT_TRUE(gone.verdicts.empty());
}

}  // namespace
}  // namespace vusk::panel_api
